/*
 * Runs the app binary named at build time as a child process with the given environment, stdout
 * and stderr merged. Calls go start(), then waitForOutput() or waitForExit(); every read goes
 * through output(), which adds to output_, so text read once stays there for later calls. The
 * destructor kills a child still running, so no test leaves one behind.
 */
#include "AppProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace quilm::test {

AppProcess::AppProcess(QProcessEnvironment environment) {
    process_.setProcessEnvironment(environment);
    // Merged so that the one readAll() in output() takes both streams in the order the app wrote
    // them.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

AppProcess::~AppProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QProcessEnvironment AppProcess::environment(const QString& runtimeDir, const QString& dataDir) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    environment.insert("XDG_DATA_HOME", dataDir);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The discard port: every call fails at once, nothing waits on a server.
    environment.insert("QUILM_SERVER", "http://127.0.0.1:9");
    return environment;
}

QString AppProcess::screenshotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(QUILM_SCREENSHOT_DIR));
    const QString path = QStringLiteral(QUILM_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    QFile::remove(path);
    return path;
}

void AppProcess::start() {
    process_.start(QStringLiteral(QUILM_APP_BINARY), {});
}

QString AppProcess::output() {
    // readAll() empties the process's buffer, so output_ is the only place the text stays; each
    // call adds what arrived since the last.
    output_ += QString::fromLocal8Bit(process_.readAll());
    return output_;
}

bool AppProcess::waitForOutput(const QString& text, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    // Between checks it waits for data for at most 100 ms or the time left, whichever is less.
    // Once time is up or the app ended, one last read decides, so text written just before exit
    // still counts.
    while (!output().contains(text)) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return output().contains(text);
        process_.waitForReadyRead(
            static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        QCoreApplication::processEvents();
    }
    return true;
}

std::optional<int> AppProcess::waitForExit(std::chrono::milliseconds limit) {
    // waitForFinished() says false for a process that has already ended.
    if (process_.state() != QProcess::NotRunning &&
        !process_.waitForFinished(static_cast<int>(limit.count())))
        return std::nullopt;
    // The last output is read before the exit status is judged, so output() still holds it
    // afterwards.
    output();
    // A killed or crashed process gives nothing rather than an exit code.
    if (process_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_.exitCode();
}

void AppProcess::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

} // namespace quilm::test

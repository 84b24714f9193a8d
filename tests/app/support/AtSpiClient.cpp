/*
 * Starts the AT-SPI client script under the system interpreter and reads its stdout, with its
 * stderr passed through to this process's. dump, describe and drive each run their own client and
 * wait for a closing "end" or "done" line; the walking client lives in process_, and its output
 * piles up in output_, which passes() and waitForReading() parse. Every wait also turns this
 * process's event loop, since the client queries this process's own accessibility tree. The
 * destructor calls stop(), which ends a walk still running.
 */
#include "AtSpiClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

namespace quilm::test {

namespace {

// Debian's own interpreter: the python3 first on PATH may lack pyatspi.
constexpr char interpreter[] = "/usr/bin/python3";

// An empty name means this test program, by its application name.
QString applicationOrSelf(const QString& application) {
    return application.isEmpty() ? QCoreApplication::applicationName() : application;
}

} // namespace

AtSpiClient::~AtSpiClient() {
    stop();
}

bool AtSpiClient::bridgeExpected() {
    // Both must hold exactly: the variable set to "1" and the xcb platform; offscreen or any other
    // value gives false.
    return qEnvironmentVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == u"1" &&
           qEnvironmentVariable("QT_QPA_PLATFORM") == u"xcb";
}

void AtSpiClient::start(QProcess& process, const QString& mode, const QString& application,
                        const QStringList& more) {
    // Only stdout is read here; stderr goes straight to the test's own stderr, so the client's
    // errors show in the log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(
        QString::fromLatin1(interpreter),
        QStringList{QStringLiteral(QUILM_ATSPI_CLIENT), mode, applicationOrSelf(application)} +
            more);
}

bool AtSpiClient::drive(const QStringList& steps, const QString& application, QString* transcript,
                        std::chrono::milliseconds limit) {
    QProcess process;
    start(process, QStringLiteral("drive"), application, steps);
    QString output;
    // The client gets 10 s to start, then up to `limit` for its "done" line; done is false if
    // either fails.
    const bool done = process.waitForStarted(10000) &&
                      waitForLine(process, output, QStringLiteral("done"), limit);
    // The client gets 5 s to exit by itself before it is killed; the second wait reaps it either
    // way. Anything still unread is added after what waitForLine collected.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
    if (transcript)
        *transcript = output + QString::fromUtf8(process.readAllStandardOutput());
    return done;
}

bool AtSpiClient::waitForLine(QProcess& process, QString& output, const QString& line,
                              std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    for (;;) {
        output += QString::fromUtf8(process.readAllStandardOutput());
        // The line must stand whole, at the start of the output or between two newlines: "done"
        // matches "done\n" but not "undone\n", nor a "done" whose newline has not come yet.
        if (output.startsWith(line + u'\n') || output.contains(u'\n' + line + u'\n'))
            return true;
        // Checked after the read, so output written just before the client ended is still searched
        // once.
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        // The client's calls are answered by this process: keep its event loop turning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForReadyRead(5);
    }
}

bool AtSpiClient::startWalking(const QString& application, std::chrono::milliseconds limit) {
    start(process_, QStringLiteral("walk"), application);
    if (!process_.waitForStarted(10000))
        return false;
    // The client prints "found <application>" once it has reached the tree; the name waited for is
    // the resolved one, so the default matches too.
    return waitForLine(process_, output_, QStringLiteral("found ") + applicationOrSelf(application),
                       limit);
}

QString AtSpiClient::output() {
    output_ += QString::fromUtf8(process_.readAllStandardOutput());
    return output_;
}

int AtSpiClient::passes() {
    static const QRegularExpression walked(QStringLiteral("walked (\\d+)\\n"));
    int count = 0;
    // The count is the number in the last "walked N" line: "walked 1\nwalked 2\n" gives 2, and no
    // such line gives 0.
    for (auto match = walked.globalMatch(output()); match.hasNext();)
        count = match.next().captured(1).toInt();
    return count;
}

bool AtSpiClient::waitForPasses(int count, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (passes() < count) {
        // On time-out or exit one last read decides, so a walk finished just before the end still
        // counts.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return passes() >= count;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForReadyRead(5);
    }
    return true;
}

bool AtSpiClient::waitForReading(std::chrono::milliseconds limit) {
    static const QRegularExpression progress(QStringLiteral("(read|walked) \\d+\\n"));
    QDeadlineTimer deadline(limit);
    for (;;) {
        const QString text = output();
        // Only a progress line after seen_ counts; on success seen_ moves to the end of everything
        // read, so the same line never satisfies two calls.
        const qsizetype found = text.indexOf(progress, seen_);
        if (found >= 0) {
            seen_ = text.size();
            return true;
        }
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForReadyRead(5);
    }
}

bool AtSpiClient::stop() {
    // A client never started, or one that already ended, gives false with nothing done.
    if (process_.state() == QProcess::NotRunning)
        return false;
    // Closing its input ends the walk after the pass under way.
    process_.closeWriteChannel();
    QDeadlineTimer deadline(30000);
    // Up to 30 s for the pass under way to finish, events turning meanwhile; then the client is
    // killed and given 5 s more. The last output() keeps what it wrote before ending.
    while (process_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process_.waitForFinished(5);
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
    output();
    return true;
}

std::optional<QStringList> AtSpiClient::dump(const QString& application,
                                             std::chrono::milliseconds limit) {
    return readTree(QStringLiteral("dump"), application, limit);
}

std::optional<QStringList> AtSpiClient::describe(const QString& application,
                                                 std::chrono::milliseconds limit) {
    return readTree(QStringLiteral("describe"), application, limit);
}

std::optional<QStringList> AtSpiClient::readTree(const QString& mode, const QString& application,
                                                 std::chrono::milliseconds limit) {
    QProcess process;
    start(process, mode, application);
    QString output;
    // On a failed start or no "end" line in time, the client is killed and reaped and nothing
    // comes back, even if it printed part of a tree.
    if (!process.waitForStarted(10000) ||
        !waitForLine(process, output, QStringLiteral("end"), limit)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    process.waitForFinished(5000);
    // Empty lines are dropped, and every "end" line with them; the rest are the tree lines in the
    // order the client printed them.
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("end"));
    return lines;
}

} // namespace quilm::test

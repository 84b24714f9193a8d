#pragma once

// The real app binary (build/Quilm/quilm) as a child process with an environment of the test's
// choosing: its own runtime and data folders, the platform to draw on, the server to talk to.
//
//   AppProcess app(AppProcess::environment(runtime.path(), data.path()));
//   app.start();
//   ASSERT_TRUE(app.waitForOutput("first frame: mainView"));

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <optional>

namespace quilm::test {

class AppProcess {
public:
    explicit AppProcess(QProcessEnvironment environment);
    ~AppProcess();

    // The test process's environment with these folders, the offscreen platform and a server
    // address that refuses at once.
    static QProcessEnvironment environment(const QString& runtimeDir, const QString& dataDir);

    // <build>/screenshots/<name>.png, the folder made and any old picture removed.
    static QString screenshotPath(const QString& name);

    void start();
    // Waits until stdout or stderr holds the text; false when the time is up or the app ended
    // without it.
    bool waitForOutput(const QString& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The exit code, or nothing when it does not end in time or crashed.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool finished() const { return process_.state() == QProcess::NotRunning; }
    // SIGKILL: the app leaves its lock and socket behind, as after a crash.
    void kill();
    // Everything the app wrote so far, stdout and stderr.
    QString output();

private:
    QProcess process_;
    QString output_;
};

} // namespace quilm::test

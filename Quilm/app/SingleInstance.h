#pragma once

// One running app per user. Two processes on one account would overwrite each other's snapshot
// and outbox, so the first launch holds a lock file in the runtime folder and listens on a local
// socket beside it; a later launch asks that process for one more window and leaves.

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

namespace quilm {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Start {
        primary,    // this process is the app; call listen() once the event loop can run
        handedOver, // the running app opened a window for this launch
        failed,     // the lock is held, but its holder never answered
    };

    // The lock and socket live in `folder` (the runtime folder when empty), named per user.
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);

    // Becomes the app, or hands over to the one already running. Blocks for at most `patience`
    // while a running app that is still starting, or busy, cannot answer yet. A launch that
    // fails leaves the running app no request to act on later.
    Start start(std::chrono::milliseconds patience = std::chrono::seconds(10));
    // Accepts the requests of later launches; each one emits windowRequested.
    bool listen();
    QString socketPath() const { return socketPath_; }

signals:
    void windowRequested();

private:
    enum class Answer { opened, silent, unreachable };
    Answer askForWindow(QDeadlineTimer deadline);
    void serve(class QLocalSocket* socket);

    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
};

} // namespace quilm

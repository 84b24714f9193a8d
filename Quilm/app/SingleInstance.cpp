#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <unistd.h>

namespace quilm {

namespace {

// The hand-over is a two-step exchange, so that a launch that gave up leaves nothing behind: the
// running app answers "window" with "ready" and opens the window only on the "open" that a
// launch still waiting sends back. A request read after its launch left is never confirmed.
constexpr QByteArrayView request = "window\n";
constexpr QByteArrayView ready = "ready\n";
constexpr QByteArrayView commit = "open\n";
constexpr QByteArrayView confirmation = "ok\n";

QString instanceBase(QString folder) {
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/quilm-%1").arg(::getuid());
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), socketPath_(instanceBase(std::move(folder))),
      lock_(socketPath_ + QStringLiteral(".lock")) {
    // A lock is stale only when its process is gone, never because it is old.
    lock_.setStaleLockTime(0);
}

SingleInstance::Start SingleInstance::start(std::chrono::milliseconds patience) {
    QDeadlineTimer deadline(patience);
    for (;;) {
        if (lock_.tryLock(0))
            return Start::primary;
        switch (askForWindow(deadline)) {
        case Answer::opened:
            return Start::handedOver;
        case Answer::silent:
            // The running app took the request but is busy: asking again would only queue
            // more requests for it.
            return Start::failed;
        case Answer::unreachable:
            break;
        }
        if (deadline.hasExpired())
            return Start::failed;
        // The running app may be between taking the lock and listening.
        QThread::msleep(50);
    }
}

SingleInstance::Answer SingleInstance::askForWindow(QDeadlineTimer deadline) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(1000))
        return Answer::unreachable;
    const auto readLine = [&socket](QDeadlineTimer until) {
        QByteArray answer;
        while (!answer.endsWith('\n') && socket.waitForReadyRead(static_cast<int>(
                                             std::max<qint64>(until.remainingTime(), 0))))
            answer += socket.readAll();
        return answer;
    };
    socket.write(request.data(), request.size());
    if (!socket.waitForBytesWritten(1000))
        return Answer::unreachable;
    // A running app busy with something else (a keychain prompt) answers late or never.
    if (readLine(deadline) != ready.toByteArray())
        return Answer::silent;
    // From here on the window is ours: the app opens it on reading the commit.
    socket.write(commit.data(), commit.size());
    socket.waitForBytesWritten(5000);
    readLine(QDeadlineTimer(5000));
    return Answer::opened;
}

bool SingleInstance::listen() {
    // Holding the lock, any socket file left there belongs to a process that is gone.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection())
            serve(socket);
    });
    return server_.listen(socketPath_);
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            if (line == request.toByteArray() && !socket->property("asked").toBool()) {
                socket->setProperty("asked", true);
                socket->write(ready.data(), ready.size());
                continue;
            }
            if (line == commit.toByteArray() && socket->property("asked").toBool()) {
                emit windowRequested();
                socket->write(confirmation.data(), confirmation.size());
            }
            socket->disconnectFromServer();
            return;
        }
        // A peer that never ends its line gets nothing.
        if (socket->bytesAvailable() > 64)
            socket->abort();
    });
}

} // namespace quilm

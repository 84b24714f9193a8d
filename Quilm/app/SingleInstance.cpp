#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace quilm {

namespace {

constexpr QByteArrayView request = "window\n";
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
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock_.tryLock(0))
            return Start::primary;
        if (askForWindow())
            return Start::handedOver;
        if (waited.elapsed() >= patience.count())
            return Start::failed;
        // The running app may be between taking the lock and listening.
        QThread::msleep(50);
    }
}

bool SingleInstance::askForWindow() {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(request.data(), request.size());
    if (!socket.waitForBytesWritten(1000))
        return false;
    // Opening a window takes the running app a moment.
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer == confirmation.toByteArray();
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
        if (!socket->canReadLine()) {
            // A peer that never ends its line gets nothing.
            if (socket->bytesAvailable() > 64)
                socket->abort();
            return;
        }
        if (socket->readLine() == request.toByteArray()) {
            emit windowRequested();
            socket->write(confirmation.data(), confirmation.size());
        }
        socket->disconnectFromServer();
    });
}

} // namespace quilm

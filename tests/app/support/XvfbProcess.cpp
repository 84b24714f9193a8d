/*
 * Starts a private Xvfb server on the first display from 90 up to 189 that has neither a socket
 * nor a lock file. start records the display or an error text, and the destructor stops the
 * server.
 */
#include "XvfbProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace quilm::test {

// terminate lets Xvfb exit on its own. If it is still running after 5 s, it is killed.
XvfbProcess::~XvfbProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

bool XvfbProcess::start() {
    for (int number = 90; number < 190; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x900x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
        // A failed start means the program could not be launched at all, so other display numbers
        // are not tried.
        if (!process_.waitForStarted(5000)) {
            error_ = QStringLiteral("Xvfb does not start: ") + process_.errorString();
            return false;
        }
        // Another test may have taken the display in the meantime; Xvfb then exits.
        QDeadlineTimer deadline(10000);
        // waitForFinished(50) works as a short sleep that returns early if Xvfb exits.
        while (!QFile::exists(socket) && process_.state() == QProcess::Running &&
               !deadline.hasExpired())
            process_.waitForFinished(50);
        if (process_.state() == QProcess::Running && QFile::exists(socket)) {
            display_ = QStringLiteral(":%1").arg(number);
            return true;
        }
        // Output and errors are merged, so this holds Xvfb's own reason for failing. The last such
        // reason is carried into the final message.
        error_ = QString::fromLocal8Bit(process_.readAll());
        process_.kill();
        process_.waitForFinished(5000);
    }
    error_ = QStringLiteral("no free display: ") + error_;
    return false;
}

} // namespace quilm::test

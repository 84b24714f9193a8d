#include "API/NetworkTransport.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

namespace quilm {

namespace {

constexpr int defaultIdleTimeoutMs = 60'000;

// Owns a reply for the life of one send(). When the coroutine ends early (its task was
// dropped) the reply's signals are cut before the abort, so nothing resumes a dead frame.
class ReplyGuard {
public:
    explicit ReplyGuard(QNetworkReply* reply) : reply_(reply) {}
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;
    ~ReplyGuard() {
        if (!reply_)
            return;
        QObject::disconnect(reply_, nullptr, nullptr, nullptr);
        if (reply_->isRunning())
            reply_->abort();
        reply_->deleteLater();
    }

private:
    QPointer<QNetworkReply> reply_;
};

// Errors of the connection itself, as opposed to statuses that the server chose to send.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return (code >= 1 && code <= 99) || error == QNetworkReply::ProtocolFailure;
}

std::string tooLargeText(std::int64_t limit) {
    constexpr std::int64_t mebibyte = 1024 * 1024;
    constexpr std::int64_t gibibyte = 1024 * mebibyte;
    const std::string size = limit % gibibyte == 0 ? std::to_string(limit / gibibyte) + " GiB"
                                                   : std::to_string(limit / mebibyte) + " MiB";
    return "The server's reply is larger than " + size + ".";
}

} // namespace

QNetworkAccessManager* sharedNetworkAccessManager() {
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        shared->setTransferTimeout(defaultIdleTimeoutMs);
        shared->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return shared;
}

NetworkTransport::NetworkTransport(QNetworkAccessManager* manager)
    : manager_(manager ? manager : sharedNetworkAccessManager()) {}

QCoro::Task<TransportResult> NetworkTransport::send(HTTPRequest request) {
    if (!manager_)
        co_return std::unexpected(
            TransportError{TransportError::Kind::failed, "The network is not available."});

    QNetworkRequest outgoing(request.url);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    const std::chrono::milliseconds idle = idleTimeout_.value_or(request.timeout);
    outgoing.setTransferTimeout(static_cast<int>(idle.count()));
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    // Qt frames a body-less POST without Content-Length, and some servers (cpp-httplib among
    // them) then wait for a body until their read time-out.
    if (!request.body &&
        (request.method == "POST" || request.method == "PUT" || request.method == "PATCH"))
        outgoing.setRawHeader("Content-Length", "0");

    QNetworkReply* reply =
        request.body ? manager_->sendCustomRequest(outgoing, request.method,
                                                   QByteArray::fromStdString(*request.body))
                     : manager_->sendCustomRequest(outgoing, request.method);
    ReplyGuard guard(reply);

    const std::int64_t limit = maxReplyBytes_;
    std::string received;
    bool tooLarge = false;
    bool abortedHere = false;
    // Reading as the bytes come keeps Qt's own buffer small and lets an oversized reply stop
    // early instead of filling memory.
    auto take = [&] {
        if (tooLarge)
            return;
        const QByteArray chunk = reply->readAll();
        if (static_cast<std::int64_t>(received.size() + chunk.size()) > limit) {
            tooLarge = true;
            received.clear();
            abortedHere = true;
            reply->abort(); // may resume the coroutine at once: nothing may follow this line
            return;
        }
        received.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && length.isValid() && length.toLongLong() > limit) {
            tooLarge = true;
            abortedHere = true;
            reply->abort(); // as above
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    if (!tooLarge && reply->isOpen())
        take();

    if (tooLarge)
        co_return std::unexpected(
            TransportError{TransportError::Kind::replyTooLarge, tooLargeText(limit)});

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isConnectionFailure(error) || !status.isValid()) {
        std::string text;
        if ((error == QNetworkReply::OperationCanceledError && !abortedHere) ||
            error == QNetworkReply::TimeoutError)
            text = "The request timed out.";
        else if (error == QNetworkReply::NoError)
            text = "The server's reply is not an HTTP reply.";
        else
            text = reply->errorString().toStdString();
        co_return std::unexpected(TransportError{TransportError::Kind::failed, std::move(text)});
    }

    HTTPResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.emplace_back(name, value);
    response.body = std::move(received);
    co_return response;
}

} // namespace quilm

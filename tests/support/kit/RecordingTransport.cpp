/*
 * Forwards each request to the network transport and, once the request settles, appends one
 * Exchange to the shared log. The entry holds the client number, method, URL path, the JSON body
 * when it decodes, and the reply status.
 */
#include "RecordingTransport.h"

namespace quilm::test {

QCoro::Task<TransportResult> RecordingTransport::send(HTTPRequest request) {
    if (onSend)
        onSend(request);
    Exchange exchange;
    exchange.client = client_;
    exchange.method = request.method.toStdString();
    exchange.path = request.url.path().toStdString();
    if (request.body)
        if (Decoded<JSONValue> body = decodeJSON<JSONValue>(*request.body))
            exchange.body = std::move(*body);
    // The log may outlive this transport's caller, not the other way round.
    std::shared_ptr<ExchangeLog> log = log_;
    // The entry is logged only after the reply, so the log follows completion order, not sending
    // order.
    TransportResult result = co_await inner_.send(std::move(request));
    exchange.status = result ? result->status : 0;
    log->push_back(std::move(exchange));
    co_return result;
}

} // namespace quilm::test

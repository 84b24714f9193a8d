#pragma once

// The HTTP face of the server: the routes under /v1/, bearer-token checks, the JSON error body
// for every failure (ours and cpp-httplib's), the body size limit and one log line per request
// (method, path, status, time; never a header, a query or a body).

#include "Accounts.h"
#include "Records.h"

#include "Log.h"

#include "Model/Limits.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <string_view>

namespace quilm::server {

class HTTPAPI {
public:
    static constexpr std::size_t maxBodyBytes = 1024 * 1024;
    // Writes of one record: above the largest record that the shared limits allow, so that no
    // valid record is ever refused for its size.
    static constexpr std::size_t maxRecordBodyBytes = 16 * 1024 * 1024;
    static_assert(maxRecordBodyBytes > limits::maxRecordBodyBytes);

    HTTPAPI(Accounts& accounts, Records& records, LogSink log);

    void install(httplib::Server& server);

private:
    enum class Access { open, token };
    // A reply body: a whole text, or one written as it is sent.
    struct Answer {
        Answer(std::string text) : text(std::move(text)) {}
        Answer(std::unique_ptr<PieceWriter> pieces) : pieces(std::move(pieces)) {}
        std::string text;
        std::unique_ptr<PieceWriter> pieces;
    };
    // What a route answers: `body` is the request body ("" without one); `caller` is set on
    // routes with Access::token, which answer 401 without a known token.
    using Call = std::function<APIResult<Answer>(const httplib::Request& req,
                                                 const std::string& body, const Caller* caller)>;

    void reply(httplib::Response& res, APIResult<Answer> result);

    void route(httplib::Server& server, const char* method, const std::string& pattern,
               Access access, Call call, std::size_t bodyLimit = maxBodyBytes);
    void installAccountRoutes(httplib::Server& server);
    void installDataRoutes(httplib::Server& server);

    Accounts& accounts_;
    Records& records_;
    LogSink log_;
};

} // namespace quilm::server

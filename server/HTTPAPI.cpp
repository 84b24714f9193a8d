/*
 * Connects the account and record services to a cpp-httplib server. install sets four hooks:
 * before routing, it stamps the start time, tells ConnectionGuard that a head arrived and refuses
 * ambiguous framing; the error and exception handlers give library failures the app's JSON error
 * shape; the logger writes one line per reply. Each endpoint goes through route(), which
 * authenticates before reading any body, counts the body against the route's limit and a
 * process-wide ceiling, calls the handler and sends its APIResult whole or in chunks. Replies
 * after which the connection cannot be trusted go through closeAfter.
 */
#include "HTTPAPI.h"

#include "ConnectionGuard.h"

#include "Model/Enums.h"
#include "Model/JSON.h"
#include "Model/Wire.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>

namespace quilm::server {

namespace {

using httplib::Request;
using httplib::Response;

// With the charset cpp-httplib leaves replies uncompressed: its Brotli runs at the slowest
// quality and takes seconds for a large pull, and over loopback even gzip only costs time.
constexpr const char* jsonType = "application/json; charset=utf-8";

// Every error body has the shape {"error":{"code":…,"message":…}}.
void writeError(Response& res, const APIError& error) {
    JSONWriter out;
    out.beginObject().key("error").beginObject();
    out.key("code").value(error.code);
    out.key("message").value(error.message);
    out.endObject().endObject();
    res.status = error.status;
    res.set_content(out.take(), jsonType);
}

// Sends the reply, then drops the connection: after a body left unread, whatever follows on it
// cannot be told apart from a new request. cpp-httplib closes a connection only when a reply
// fails, so the reply's one provider call writes all of it and then reports failure.
void closeAfter(Response& res) {
    // The body moves into a shared_ptr so the provider lambda, which the library may copy, keeps
    // it alive until it is sent.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    // set_content_provider sets the type again; erasing it first keeps a single Content-Type
    // header.
    res.headers.erase("Content-Type");
    res.set_header("Connection", "close");
    res.set_content_provider(
        body->size(), type,
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            sink.write(body->data() + offset, length);
            return false;
        });
}

APIError bodyTooLarge(std::size_t limit) {
    // Integer division: a 1.5 MiB limit reads "1 MiB", and one under 1 MiB reads "0 MiB".
    return {413, "payload_too_large",
            "The request body is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB."};
}

// Request bodies held in memory by all requests together: with a thread per connection, the
// per-request limit alone would let many connections take the machine's memory.
constexpr std::size_t maxBufferedBytes = 512 * 1024 * 1024;
// The running total over all threads, raised and lowered only through BufferedBytes.
std::atomic<std::size_t> bufferedBytes{0};

// One request's share of the bodies held, given back when it ends.
class BufferedBytes {
public:
    BufferedBytes() = default;
    BufferedBytes(const BufferedBytes&) = delete;
    BufferedBytes& operator=(const BufferedBytes&) = delete;
    // Gives back everything this request took, including when route() returns early.
    ~BufferedBytes() { bufferedBytes -= held_; }

    // False, taking nothing, when all bodies together would pass the ceiling.
    bool add(std::size_t bytes) {
        // fetch_add returns the old total, so the bytes are reserved before the check and two
        // racing requests cannot both pass a check made before either added. With 500 MiB held, 16
        // MiB more gives 516 > 512: the add is undone and false returned.
        if (bufferedBytes.fetch_add(bytes) + bytes > maxBufferedBytes) {
            bufferedBytes -= bytes;
            return false;
        }
        held_ += bytes;
        return true;
    }

private:
    // This request's bytes, so the destructor returns exactly its share.
    std::size_t held_ = 0;
};

APIError serverBusy() {
    return {503, "server_busy", "The server is busy. Try again in a moment."};
}

// The errors cpp-httplib answers by itself, before any route runs.
APIError libraryError(int status) {
    // A known status gets its usual code and message; any other keeps its status under
    // "http_error".
    switch (status) {
    case 400:
        return APIError::invalidRequest("The request could not be read.");
    case 404:
        return APIError::notFound("There is no such endpoint.");
    case 413:
        return bodyTooLarge(HTTPAPI::maxRecordBodyBytes);
    case 500:
        return APIError::internal();
    default:
        return {status, "http_error", "The request was refused."};
    }
}

std::optional<std::int64_t> parseRevision(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "5" gives 5, while "", "+5", "5x" and "-1" give nothing, as
    // does a number too large for int64.
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// "METHOD path" as it goes into the log: one line, whatever the client sent.
std::string loggedRequest(const Request& req) {
    return loggable(req.method, 20) + " " + loggable(req.path);
}

// A Content-Length of digits only, given once (or repeated with the same value).
bool plainLength(const Request& req) {
    const std::size_t count = req.get_header_value_count("Content-Length");
    if (count == 0)
        return true;
    const std::string first = req.get_header_value("Content-Length");
    // At most 19 digits, as many as the largest int64 has, so "+5", " 5" and "" are refused.
    if (first.empty() || first.size() > 19 ||
        !std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Repeats must match byte for byte: "5" and "05" are refused together.
    for (std::size_t i = 1; i < count; ++i) {
        if (req.get_header_value("Content-Length", i) != first)
            return false;
    }
    return true;
}

// Why the request's framing or headers cannot be trusted, or nothing. A body whose length is
// ambiguous could smuggle a second request past a proxy.
std::optional<APIError> framingProblem(const Request& req) {
    for (const auto& [name, value] : req.headers) {
        if (value.find('\0') != std::string::npos || name.find('\0') != std::string::npos)
            return APIError::invalidRequest("A header holds a NUL character.");
    }
    if (!plainLength(req))
        return APIError::invalidRequest("Content-Length must be one whole number.");
    const std::size_t codings = req.get_header_value_count("Transfer-Encoding");
    // Compared exactly, so "Chunked" or "gzip, chunked" is refused.
    if (codings > 1 || (codings == 1 && req.get_header_value("Transfer-Encoding") != "chunked"))
        return APIError::invalidRequest("The only transfer coding understood is chunked.");
    if (codings == 1 && req.has_header("Content-Length"))
        return APIError::invalidRequest("Content-Length and Transfer-Encoding exclude each other.");
    // A GET may carry Content-Length: 0 but nothing larger and no chunked body.
    if (req.method == "GET" && (codings == 1 || (req.has_header("Content-Length") &&
                                                 req.get_header_value("Content-Length") != "0")))
        return APIError::invalidRequest("A GET request has no body.");
    // The app never compresses; inflating a body is how a small request grows without limit.
    if (req.has_header("Content-Encoding"))
        return APIError{415, "unsupported_media_type", "Send the body without Content-Encoding."};
    return std::nullopt;
}

// The moment the current request started, per worker thread.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

// One record collection: its path, its kind, and whether it gets a restore route.
struct KindRoute {
    std::string_view collection;
    RecordKind kind;
    bool restorable;
};

// Only tasks and projects are restorable, so only they get a ".../restore" route.
constexpr KindRoute kindRoutes[] = {
    {paths::tasks, RecordKind::task, true},
    {paths::projects, RecordKind::project, true},
    {paths::areas, RecordKind::area, false},
    {paths::headings, RecordKind::heading, false},
};

// cpp-httplib waits for a body until its read time-out when a POST, PATCH or DELETE comes
// without Content-Length (as Qt sends a body-less DELETE); such a request has no body.
bool announcesBody(const Request& req) {
    return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

} // namespace

HTTPAPI::HTTPAPI(Accounts& accounts, Records& records, LogSink log)
    : accounts_(accounts), records_(records), log_(std::move(log)) {}

void HTTPAPI::install(httplib::Server& server) {
    // The library's cap is the larger of the two limits; route() then holds each route to its own
    // as the body arrives.
    server.set_payload_max_length(std::max(maxBodyBytes, maxRecordBodyBytes));
    server.set_pre_routing_handler([](const Request& req, Response& res) {
        requestStart = std::chrono::steady_clock::now();
        ConnectionGuard::headArrived(announcesBody(req));
        // A framing problem is answered here, before any route runs, and the connection closed.
        if (std::optional<APIError> problem = framingProblem(req)) {
            writeError(res, *problem);
            closeAfter(res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
            // Our own failures carry their body already.
            if (!res.body.empty() || res.content_provider_)
                return httplib::Server::HandlerResponse::Unhandled;
            // A request whose framing failed was read no further: nothing after it on the
            // connection can be trusted.
            if (const std::string fault = ConnectionGuard::framingFault(); !fault.empty()) {
                writeError(res, APIError::invalidRequest(fault));
                closeAfter(res);
                return httplib::Server::HandlerResponse::Handled;
            }
            // Other library errors, such as 404 for an unknown path, get the JSON shape and keep
            // the connection open.
            writeError(res, libraryError(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // The exception's text goes to the log only; the client sees a generic internal error.
    server.set_exception_handler([this](const Request& req, Response& res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
            // With a null pointer nothing is rethrown and "unknown exception" is logged.
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log_("error in " + loggedRequest(req) + ": " + what);
        writeError(res, APIError::internal());
    });
    server.set_logger([this](const Request& req, const Response& res) {
        // Runs once per reply, so ConnectionGuard learns that the request ended.
        ConnectionGuard::replied();
        std::string took = "-";
        // Unset when this thread's pre-routing handler did not run for the request; the time then
        // shows as "-".
        if (requestStart) {
            const auto elapsed = std::chrono::steady_clock::now() - *requestStart;
            char text[32];
            std::snprintf(text, sizeof text, "%.1fms",
                          std::chrono::duration<double, std::milli>(elapsed).count());
            took = text;
            requestStart.reset();
        }
        // One line per request: time stamp, method and path, status and duration, e.g. "… POST
        // /v1/… 200 3.2ms".
        log_(isoStamp(std::chrono::system_clock::now()) + " " + loggedRequest(req) + " " +
             std::to_string(res.status) + " " + took);
    });
    installAccountRoutes(server);
    installDataRoutes(server);
}

void HTTPAPI::reply(Response& res, APIResult<Answer> result) {
    if (!result) {
        writeError(res, result.error());
        return;
    }
    res.status = 200;
    // Without pieces the handler's text is sent whole.
    if (!result->pieces) {
        res.set_content(std::move(result->text), jsonType);
        return;
    }
    // Sent in chunks as it is read from the database; failures past this point can only cut
    // the reply short, which the client sees as a broken transfer.
    std::shared_ptr<PieceWriter> pieces = std::move(result->pieces);
    res.set_chunked_content_provider(
        jsonType, [this, pieces](std::size_t, httplib::DataSink& sink) {
            constexpr std::size_t pieceBytes = 64 * 1024;
            std::string piece;
            piece.reserve(pieceBytes + 4096);
            bool more = false;
            try {
                more = pieces->next(piece, pieceBytes);
            } catch (const std::exception& e) {
                log_(std::string("error while sending a reply: ") + e.what());
                // Returning false ends the transfer without a final chunk, so the client sees an
                // incomplete reply.
                return false;
            }
            if (!sink.write(piece.data(), piece.size()))
                return false;
            // The last piece is written before done(), so nothing is lost when next() reports no
            // more.
            if (!more)
                sink.done();
            return true;
        });
}

void HTTPAPI::route(httplib::Server& server, const char* method, const std::string& pattern,
                    Access access, Call call, std::size_t bodyLimit) {
    auto handle = [this, access, call, bodyLimit](const Request& req, Response& res,
                                                  const httplib::ContentReader* reader) {
        // GET routes pass no reader; a request with neither Content-Length nor Transfer-Encoding
        // is treated as bodiless and its reader is never called.
        const bool hasBody = reader != nullptr && announcesBody(req);
        // The token first: only a signed-in caller gets a body read on a signed-in route.
        std::optional<Caller> caller;
        if (access == Access::token) {
            APIResult<Caller> found = accounts_.authenticate(req.get_header_value("Authorization"));
            if (!found) {
                writeError(res, found.error());
                // An announced body that is left unread would be read as the next request, so the
                // connection is closed.
                if (hasBody)
                    closeAfter(res);
                return;
            }
            caller = *found;
        }
        std::string body;
        // Outlives the body read and returns its share when this handler returns.
        BufferedBytes buffered;
        if (hasBody) {
            // Counted here as it arrives, whatever the framing: chunks have no length up front.
            bool tooLarge = false;
            bool busy = false;
            const bool read = (*reader)([&](const char* data, std::size_t length) {
                // The total so far counts: with a 1 MiB limit and 900 KiB read, a 200 KiB chunk
                // stops the read as too large.
                tooLarge = body.size() + length > bodyLimit;
                // The global ceiling is tried only for chunks within the limit, and bytes count
                // only when added.
                busy = !tooLarge && !buffered.add(length);
                if (!tooLarge && !busy)
                    body.append(data, length);
                return !tooLarge && !busy;
            });
            // Reported whether or not the read succeeded.
            ConnectionGuard::bodyArrived();
            if (!read) {
                // The library sets 413 itself for a Content-Length over the limit.
                const std::string fault = ConnectionGuard::framingFault();
                // Precedence: the global ceiling first, then either body limit, then a framing
                // fault from ConnectionGuard, then the library's status, or 400 when none was set.
                writeError(res, busy                            ? serverBusy()
                                : tooLarge || res.status == 413 ? bodyTooLarge(bodyLimit)
                                : !fault.empty()
                                    ? APIError::invalidRequest(fault)
                                    : libraryError(res.status >= 400 ? res.status : 400));
                // The body was only partly read, so the connection must not be reused.
                closeAfter(res);
                return;
            }
        }
        // caller is non-null only on token routes, which is why their handlers dereference it
        // without a check.
        reply(res, call(req, body, caller ? &*caller : nullptr));
    };
    const std::string_view verb = method;
    if (verb == "GET") {
        server.Get(pattern,
                   [handle](const Request& req, Response& res) { handle(req, res, nullptr); });
        return;
    }
    const auto withBody = [handle](const Request& req, Response& res,
                                   const httplib::ContentReader& reader) {
        handle(req, res, &reader);
    };
    // A verb other than GET, POST, PATCH or DELETE registers no route.
    if (verb == "POST")
        server.Post(pattern, withBody);
    else if (verb == "PATCH")
        server.Patch(pattern, withBody);
    else if (verb == "DELETE")
        server.Delete(pattern, withBody);
}

void HTTPAPI::installAccountRoutes(httplib::Server& server) {
    // Builds one handler per sign-in mode; the three routes below differ only in that mode.
    const auto signIn = [this](SignInMode mode) {
        return [this, mode](const Request& req, const std::string& body, const Caller*) {
            // The client's address goes to Accounts along with the body.
            return accounts_.signIn(mode, body, req.remote_addr);
        };
    };
    route(server, "POST", paths::enter, Access::open, signIn(SignInMode::enter));
    route(server, "POST", paths::signup, Access::open, signIn(SignInMode::signup));
    route(server, "POST", paths::login, Access::open, signIn(SignInMode::login));
    route(server, "POST", paths::passwordForgot, Access::open,
          [this](const Request& req, const std::string& body, const Caller*) {
              return accounts_.forgotPassword(body, req.remote_addr);
          });
    route(server, "POST", paths::passwordReset, Access::open,
          [this](const Request& req, const std::string& body, const Caller*) {
              return accounts_.resetPassword(body, req.remote_addr);
          });

    route(server, "GET", paths::me, Access::token,
          [this](const Request&, const std::string&, const Caller* c) { return accounts_.me(*c); });
    route(server, "PATCH", paths::me, Access::token,
          [this](const Request&, const std::string& body, const Caller* c) {
              return accounts_.updateMe(*c, body);
          });
    route(server, "DELETE", paths::me, Access::token,
          [this](const Request&, const std::string&, const Caller* c) {
              return accounts_.deleteMe(*c);
          });
    route(server, "GET", paths::tokens, Access::token,
          [this](const Request&, const std::string&, const Caller* c) {
              return accounts_.tokens(*c);
          });
    route(server, "POST", paths::tokens, Access::token,
          [this](const Request&, const std::string& body, const Caller* c) {
              return accounts_.createToken(*c, body);
          });
    // The captured path segment, which holds no slash, is passed as the token to revoke.
    route(server, "DELETE", R"(/v1/tokens/([^/]+))", Access::token,
          [this](const Request& req, const std::string&, const Caller* c) {
              return accounts_.revokeToken(*c, req.matches[1].str());
          });
    route(server, "POST", paths::logout, Access::token,
          [this](const Request&, const std::string&, const Caller* c) {
              return accounts_.logout(*c);
          });
}

void HTTPAPI::installDataRoutes(httplib::Server& server) {
    route(server, "GET", paths::sync, Access::token,
          [this](const Request& req, const std::string&, const Caller* c) -> APIResult<Answer> {
              std::optional<std::int64_t> since;
              // Without since, pull receives nullopt; with it, "5" passes, while "", "-1" or "5x"
              // get 400.
              if (req.has_param("since")) {
                  since = parseRevision(req.get_param_value("since"));
                  if (!since)
                      return std::unexpected(APIError::invalidRequest(
                          "since: expected a revision, a whole number of 0 or more"));
              }
              auto pull = records_.pull(c->accountId, since);
              if (!pull)
                  return std::unexpected(pull.error());
              return Answer(std::move(*pull));
          });
    route(server, "GET", paths::tasks, Access::token,
          [this](const Request& req, const std::string&, const Caller* c) -> APIResult<Answer> {
              std::optional<ListKind> list;
              if (req.has_param("view")) {
                  const std::string view = req.get_param_value("view");
                  // A view name enumFrom does not know gets 400 naming the value sent.
                  list = enumFrom<ListKind>(view);
                  if (!list)
                      return std::unexpected(
                          APIError::invalidRequest("view: unknown list \"" + view + "\""));
              }
              // The tasks call takes the caller's current day from Accounts; its error is passed
              // on unchanged.
              APIResult<Day> today = accounts_.today(*c);
              if (!today)
                  return std::unexpected(today.error());
              auto pieces = records_.tasks(c->accountId, list, *today);
              if (!pieces)
                  return std::unexpected(pieces.error());
              return Answer(std::move(*pieces));
          });
    // Tasks and projects get four routes here, areas and headings three.
    for (const KindRoute& kindRoute : kindRoutes) {
        const std::string collection(kindRoute.collection);
        const std::string one = collection + "/([^/]+)";
        const RecordKind kind = kindRoute.kind;
        route(
            server, "POST", collection, Access::token,
            [this, kind](const Request&, const std::string& body, const Caller* c) {
                return records_.create(kind, c->accountId, body);
            },
            maxRecordBodyBytes);
        route(
            server, "PATCH", one, Access::token,
            [this, kind](const Request& req, const std::string& body, const Caller* c) {
                return records_.update(kind, c->accountId, req.matches[1].str(), body);
            },
            maxRecordBodyBytes);
        route(server, "DELETE", one, Access::token,
              [this, kind](const Request& req, const std::string&, const Caller* c) {
                  return records_.trash(kind, c->accountId, req.matches[1].str());
              });
        if (kindRoute.restorable)
            route(server, "POST", one + "/restore", Access::token,
                  [this, kind](const Request& req, const std::string&, const Caller* c) {
                      return records_.restore(kind, c->accountId, req.matches[1].str());
                  });
    }
    route(server, "POST", paths::emptyTrash, Access::token,
          [this](const Request&, const std::string&, const Caller* c) {
              // Empties the caller's trash; this handler takes no arguments from the request
              // itself.
              return records_.emptyTrash(c->accountId);
          });
}

} // namespace quilm::server

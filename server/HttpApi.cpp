/*
 * Puts the account and record services onto a cpp-httplib server and gives every reply a JSON
 * body. install() first sets the body limit and four hooks, then adds the routes. The pre-routing
 * hook stamps requestStart on the worker thread. The error hook gives failures made by the library
 * a JSON error body. The exception hook logs the fault and answers 500. The logger reads and
 * clears the stamp, then prints one line per request. Routes that need a token go through
 * authed(), which checks the Authorization header before the service runs; open routes call the
 * service directly.
 */
#include "HttpApi.h"

#include "Model/Enums.h"
#include "Model/JSON.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace quilm::server {

namespace {

using httplib::Request;
using httplib::Response;

// With the charset cpp-httplib leaves replies uncompressed: its Brotli runs at the slowest
// quality and takes seconds for a large pull, and over loopback even gzip only costs time.
constexpr const char* jsonType = "application/json; charset=utf-8";

// Builds {"error":{"code":…,"message":…}} and takes the status from the error, so every failure
// has the same shape whether a route or the library produced it.
void writeError(Response& res, const ApiError& error) {
    JsonWriter out;
    out.beginObject().key("error").beginObject();
    out.key("code").value(error.code);
    out.key("message").value(error.message);
    out.endObject().endObject();
    res.status = error.status;
    res.set_content(out.take(), jsonType);
}

// An error goes out with its own status through writeError. A value is sent unchanged as a 200
// JSON body, so a service must already return finished JSON text.
void reply(Response& res, const ApiResult<std::string>& result) {
    if (!result) {
        writeError(res, result.error());
        return;
    }
    res.status = 200;
    res.set_content(*result, jsonType);
}

// The errors cpp-httplib answers by itself, before any route runs.
ApiError libraryError(int status) {
    // Turns the status that cpp-httplib already chose into an error body. A status not listed
    // keeps its number under the generic "http_error" code: a 405, for example, becomes {405,
    // "http_error", "The request was refused."}.
    switch (status) {
    case 400:
        return ApiError::invalidRequest("The request could not be read.");
    case 404:
        return ApiError::notFound("There is no such endpoint.");
    case 413:
        return {413, "payload_too_large", "The request body is larger than 1 MiB."};
    case 500:
        return ApiError::internal();
    default:
        return {status, "http_error", "The request was refused."};
    }
}

// Takes only a whole decimal that is not negative and that fills the whole text. "12" gives 12.
// "12a", "-1", "+5", "" and numbers too large for int64 give nullopt, because from_chars then
// reports an error or stops early.
std::optional<std::int64_t> parseRevision(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// A path as it goes into the log: one line, at most 200 bytes, whatever the client sent.
std::string loggedPath(const std::string& path) {
    // Keeps the first 200 bytes and turns control bytes and DEL into '?', so one request stays on
    // one log line. A 250-byte path is logged as 200 bytes plus "...". Bytes from 0x80 up pass
    // through as they are.
    std::string clean = path.substr(0, 200);
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return path.size() > clean.size() ? clean + "..." : clean;
}

// The moment the current request started, per worker thread.
thread_local std::optional<std::chrono::steady_clock::time_point> requestStart;

// One record collection: its URL segment, the kind handed to Records, and whether a /restore route
// is added for it.
struct KindRoute {
    std::string_view plural;
    RecordKind kind;
    bool restorable;
};

// The routes are registered in this order. Only tasks and projects get a restore route.
constexpr KindRoute kindRoutes[] = {
    {"tasks", RecordKind::task, true},
    {"projects", RecordKind::project, true},
    {"areas", RecordKind::area, false},
    {"headings", RecordKind::heading, false},
};

// A handler for calls that need a bearer token: the call runs only for a known caller.
template <class Call> httplib::Server::Handler authed(Accounts& accounts, Call call) {
    // Holds accounts by reference, so the Accounts object must outlive the server's handlers; the
    // call is copied into the handler. When authentication fails, its error is written as it is
    // and the call never runs.
    return [&accounts, call](const Request& req, Response& res) {
        ApiResult<Caller> caller = accounts.authenticate(req.get_header_value("Authorization"));
        if (!caller) {
            writeError(res, caller.error());
            return;
        }
        reply(res, call(*caller, req));
    };
}

} // namespace

// Writes each line under one mutex shared by the whole process and flushes it at once, so lines
// from parallel worker threads never mix.
LogSink stderrLog() {
    return [](std::string_view line) {
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    };
}

// The routes capture this object and its two references, so both services must outlive the server
// that install() configures.
HttpApi::HttpApi(Accounts& accounts, Records& records, LogSink log)
    : accounts_(accounts), records_(records), log_(std::move(log)) {}

void HttpApi::install(httplib::Server& server) {
    // The limit holds for every route. cpp-httplib answers a larger body with 413 before any
    // handler runs, and the error hook turns that into the payload_too_large body.
    server.set_payload_max_length(maxBodyBytes);
    // Returns Unhandled so that routing goes on. Its only effect is the start time that the logger
    // reads.
    server.set_pre_routing_handler([](const Request&, Response&) {
        requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called for error statuses. A body already set by a route's writeError is left alone;
    // otherwise the library's status gets a JSON body from libraryError.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
            // Our own failures carry their body already.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            writeError(res, libraryError(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Rethrows only to read the message; an exception not derived from std::exception keeps
    // "unknown exception". The message goes to the log alone, and the client gets the generic
    // internal error.
    server.set_exception_handler([this](const Request& req, Response& res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log_("error in " + req.method + " " + loggedPath(req.path) + ": " + what);
        writeError(res, ApiError::internal());
    });
    // Runs after each reply. The time reads like "3.2ms", or "-" when no start was stamped on this
    // thread. Clearing the stamp stops a later request on the same thread from reusing it.
    server.set_logger([this](const Request& req, const Response& res) {
        std::string took = "-";
        if (requestStart) {
            const auto elapsed = std::chrono::steady_clock::now() - *requestStart;
            char text[32];
            std::snprintf(text, sizeof text, "%.1fms",
                          std::chrono::duration<double, std::milli>(elapsed).count());
            took = text;
            requestStart.reset();
        }
        // The line holds only the time of day, method, cleaned path, status and duration; queries,
        // headers and bodies are left out.
        log_(isoStamp(std::chrono::system_clock::now()) + " " + req.method + " " +
             loggedPath(req.path) + " " + std::to_string(res.status) + " " + took);
    });
    installAccountRoutes(server);
    installDataRoutes(server);
}

void HttpApi::installAccountRoutes(httplib::Server& server) {
    // Makes one handler per sign-in mode. These routes need no token and pass the client address
    // on with the body.
    const auto signIn = [this](SignInMode mode) {
        return [this, mode](const Request& req, Response& res) {
            reply(res, accounts_.signIn(mode, req.body, req.remote_addr));
        };
    };
    server.Post("/v1/enter", signIn(SignInMode::enter));
    server.Post("/v1/signup", signIn(SignInMode::signup));
    server.Post("/v1/login", signIn(SignInMode::login));
    // The password routes are open as well; only the reset passes the client address.
    server.Post("/v1/password/forgot", [this](const Request& req, Response& res) {
        reply(res, accounts_.forgotPassword(req.body));
    });
    server.Post("/v1/password/reset", [this](const Request& req, Response& res) {
        reply(res, accounts_.resetPassword(req.body, req.remote_addr));
    });

    // Every /v1/me, /v1/tokens and /v1/logout route needs a token, and the Caller from authed
    // tells the service which account to act on.
    server.Get("/v1/me", authed(accounts_, [this](const Caller& c, const Request&) {
                   return accounts_.me(c);
               }));
    server.Patch("/v1/me", authed(accounts_, [this](const Caller& c, const Request& req) {
                     return accounts_.updateMe(c, req.body);
                 }));
    server.Delete("/v1/me", authed(accounts_, [this](const Caller& c, const Request&) {
                      return accounts_.deleteMe(c);
                  }));
    server.Get("/v1/tokens", authed(accounts_, [this](const Caller& c, const Request&) {
                   return accounts_.tokens(c);
               }));
    server.Post("/v1/tokens", authed(accounts_, [this](const Caller& c, const Request& req) {
                    return accounts_.createToken(c, req.body);
                }));
    // The capture takes one path segment, which cannot contain a slash, and hands it to
    // revokeToken as the token to revoke.
    server.Delete(R"(/v1/tokens/([^/]+))",
                  authed(accounts_, [this](const Caller& c, const Request& req) {
                      return accounts_.revokeToken(c, req.matches[1].str());
                  }));
    server.Post("/v1/logout", authed(accounts_, [this](const Caller& c, const Request&) {
                    return accounts_.logout(c);
                }));
}

void HttpApi::installDataRoutes(httplib::Server& server) {
    // Without since the caller gets a full pull. A since that is present but malformed is refused
    // with 400 rather than treated as absent.
    server.Get("/v1/sync", authed(accounts_, [this](const Caller& c, const Request& req) {
                   std::optional<std::int64_t> since;
                   if (req.has_param("since")) {
                       since = parseRevision(req.get_param_value("since"));
                       if (!since)
                           return ApiResult<std::string>(std::unexpected(ApiError::invalidRequest(
                               "since: expected a revision, a whole number of 0 or more")));
                   }
                   return records_.sync(c.accountId, since);
               }));
    // Without view no list filter applies, and an unknown view name is refused. The day the list
    // is judged against comes from accounts_.today for the caller, and a failure there is passed
    // on as it is.
    server.Get("/v1/tasks", authed(accounts_, [this](const Caller& c, const Request& req) {
                   std::optional<ListKind> list;
                   if (req.has_param("view")) {
                       const std::string view = req.get_param_value("view");
                       list = enumFrom<ListKind>(view);
                       if (!list)
                           return ApiResult<std::string>(std::unexpected(
                               ApiError::invalidRequest("view: unknown list \"" + view + "\"")));
                   }
                   ApiResult<Day> today = accounts_.today(c);
                   if (!today)
                       return ApiResult<std::string>(std::unexpected(today.error()));
                   return records_.tasks(c.accountId, list, *today);
               }));
    // For each kind: POST /v1/<plural> creates, PATCH and DELETE on /v1/<plural>/<id> update and
    // trash, and restorable kinds add POST …/restore. For "areas" this gives /v1/areas and
    // /v1/areas/([^/]+), with no restore route.
    for (const KindRoute& route : kindRoutes) {
        const std::string collection = "/v1/" + std::string(route.plural);
        const std::string one = collection + "/([^/]+)";
        // The kind is copied into each lambda by value, because the loop's route reference ends
        // with the loop.
        const RecordKind kind = route.kind;
        server.Post(collection,
                    authed(accounts_, [this, kind](const Caller& c, const Request& req) {
                        return records_.create(kind, c.accountId, req.body);
                    }));
        server.Patch(one, authed(accounts_, [this, kind](const Caller& c, const Request& req) {
                         return records_.update(kind, c.accountId, req.matches[1].str(), req.body);
                     }));
        server.Delete(one, authed(accounts_, [this, kind](const Caller& c, const Request& req) {
                          return records_.trash(kind, c.accountId, req.matches[1].str());
                      }));
        if (route.restorable)
            server.Post(one + "/restore",
                        authed(accounts_, [this, kind](const Caller& c, const Request& req) {
                            return records_.restore(kind, c.accountId, req.matches[1].str());
                        }));
    }
    // Empties the caller's Trash in one request, whatever kind each trashed record is.
    server.Post("/v1/trash/empty", authed(accounts_, [this](const Caller& c, const Request&) {
                    return records_.emptyTrash(c.accountId);
                }));
}

} // namespace quilm::server

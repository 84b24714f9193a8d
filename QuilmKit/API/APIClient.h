#pragma once

// The client of the server's HTTP JSON API. Every call goes through request(), runs as a QCoro
// coroutine on the main thread and reports failure as an APIError value, never as an exception.
// A client is an immutable value: copy it freely; each coroutine keeps its own copy, so a call
// may outlive the client it was started from.

#include "API/APIError.h"
#include "API/DeviceToken.h"
#include "API/HTTPTransport.h"
#include "Model/Enums.h"
#include "Model/JSONValue.h"
#include "Model/Records.h"
#include "Model/Snapshot.h"

#include <QUrl>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilm {

template <class T> using APIResult = std::expected<T, APIError>;

// What a sign-in call gives.
struct SignedIn {
    std::string accountID;
    std::optional<std::string> email;
    std::string token;

    bool operator==(const SignedIn&) const = default;
};

class APIClient {
public:
    // The input of the combined sign-in and sign-up call.
    struct Entry {
        std::string email;
        std::string password;
        bool create = false; // create the account when there is none
        std::string timezone;
        std::string device;

        bool operator==(const Entry&) const = default;
    };

    using Query = std::map<std::string, std::string>;

    APIClient(QUrl baseURL, std::optional<std::string> token,
              std::shared_ptr<HTTPTransport> transport);

    const QUrl& baseURL() const { return baseURL_; }
    const std::optional<std::string>& token() const { return token_; }
    const std::shared_ptr<HTTPTransport>& transport() const { return transport_; }

    // The one road to the server: the path goes after the base address's own path, the query
    // is sent sorted by name, the body as compact JSON. Gives the body of a 2xx reply.
    QCoro::Task<APIResult<std::string>> request(std::string method, std::string path,
                                                Query query = {},
                                                std::optional<JSONValue> body = std::nullopt) const;

    // Before sign-in: these build their own client without a token.
    static QCoro::Task<APIResult<SignedIn>> enter(Entry entry, QUrl baseURL,
                                                  std::shared_ptr<HTTPTransport> transport);
    static QCoro::Task<APIResult<SignedIn>> signUp(QUrl baseURL, std::string email,
                                                   std::string password, std::string timezone,
                                                   std::string device,
                                                   std::shared_ptr<HTTPTransport> transport);
    static QCoro::Task<APIResult<SignedIn>> logIn(QUrl baseURL, std::string email,
                                                  std::string password, std::string device,
                                                  std::shared_ptr<HTTPTransport> transport);
    static QCoro::Task<APIResult<void>> forgotPassword(QUrl baseURL, std::string email,
                                                       std::shared_ptr<HTTPTransport> transport);
    static QCoro::Task<APIResult<void>> resetPassword(QUrl baseURL, std::string code,
                                                      std::string password,
                                                      std::shared_ptr<HTTPTransport> transport);

    // With the client's bearer token.
    QCoro::Task<APIResult<std::vector<DeviceToken>>> tokens() const;
    QCoro::Task<APIResult<void>> revokeToken(std::string id) const;
    QCoro::Task<APIResult<void>> logout() const;
    QCoro::Task<APIResult<void>> deleteAccount() const;
    QCoro::Task<APIResult<Account>> me() const;
    QCoro::Task<APIResult<Account>> updateMe(std::string timezone) const;

    // A pull of every change after `since`; 0 or less asks for everything.
    QCoro::Task<APIResult<SyncResponse>> sync(std::int64_t since) const;
    // The tasks of one list, or of every list.
    QCoro::Task<APIResult<std::vector<QuilmTask>>> tasks(std::optional<ListKind> list) const;
    // Sends one queued write; gives the reply body undecoded.
    QCoro::Task<APIResult<std::string>> perform(PendingWrite write) const;

private:
    friend struct APIClientCalls;

    HTTPRequest makeRequest(const std::string& method, const std::string& path, const Query& query,
                            const std::optional<JSONValue>& body) const;
    static APIResult<std::string> checkReply(TransportResult reply);
    static APIError httpError(int status, std::string_view data);

    template <class T> static APIResult<T> decode(std::string_view data) {
        Decoded<T> value = decodeJSON<T>(data);
        if (!value)
            return std::unexpected(invalidReply(value.error()));
        return std::move(*value);
    }
    static APIError invalidReply(const DecodeError& error);

    QUrl baseURL_;
    std::optional<std::string> token_;
    std::shared_ptr<HTTPTransport> transport_;
};

} // namespace quilm

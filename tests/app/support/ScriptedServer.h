#pragma once

// A session on a scripted server for the sign-in views' tests: replies by route ("POST
// /v1/enter"), each route answering its queued steps in turn and then repeating its last one;
// an unrouted request fails like a lost connection.

#include "AppHarness.h"
#include "MemoryCredentialStore.h"
#include "ScriptedTransport.h"

#include "Model/JSON.h"
#include "Model/JSONValue.h"

#include <QCoreApplication>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quilm::test {

class ScriptedServer {
public:
    static constexpr char signedInJSON[] =
        R"({"user":{"id":"acct-1","email":"ann@example.com"},"token":{"token":"tok-new"}})";
    static constexpr char offlineText[] = "Can't reach Quilm. Check your connection and try again.";

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    SessionEnvironment environment = AppHarness::memoryEnvironment(transport);
    std::map<std::string, std::deque<ScriptedTransport::Step>> routes;

    ScriptedServer() {
        transport->setHandler([this](const HTTPRequest& request) {
            auto found = routes.find(route(request));
            if (found == routes.end() || found->second.empty())
                return ScriptedTransport::fault(ScriptedTransport::Fault::drop);
            ScriptedTransport::Step step = found->second.front();
            if (found->second.size() > 1)
                found->second.pop_front();
            return step;
        });
    }

    MemoryCredentialStore& keychain() {
        return static_cast<MemoryCredentialStore&>(*environment.credentialStore);
    }

    // A server error with its code and message, as the server sends it.
    static ScriptedTransport::Step error(int status, const std::string& code,
                                         const std::string& message = "Server says no.") {
        return ScriptedTransport::json(status, R"({"error":{"code":")" + code + R"(","message":")" +
                                                   message + R"("}})");
    }
    static ScriptedTransport::Step hang() {
        return ScriptedTransport::fault(ScriptedTransport::Fault::hang);
    }

    static std::string route(const HTTPRequest& request) {
        return request.method.toStdString() + " " + request.url.path().toStdString();
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> routes;
        for (const HTTPRequest& request : transport->requests())
            routes.push_back(route(request));
        return routes;
    }
    // One field of the last request's JSON body; a text saying so when it is missing.
    JSONValue lastField(std::string_view key) const {
        const JSONValue body = lastBody();
        const JSONValue* field = body.kind() == JSONValue::Kind::object ? body.find(key) : nullptr;
        return field ? *field : JSONValue("<missing " + std::string(key) + ">");
    }
    JSONValue lastBody() const {
        const auto& requests = transport->requests();
        if (requests.empty() || !requests.back().body)
            return JSONValue("<no body>");
        Decoded<JSONValue> value = decodeJSON<JSONValue>(*requests.back().body);
        return value ? *value : JSONValue("<not JSON>");
    }

    // Lets replies and queued signals through without waiting for any timer.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace quilm::test

#include "ServerClient.h"

#include "Model/JSON.h"

namespace quilm::test {

namespace {
const JSONValue nullValue;
} // namespace

std::string Reply::errorCode() const {
    const JSONValue* error = json.find("error");
    const JSONValue* code = error != nullptr ? error->find("code") : nullptr;
    return code != nullptr && code->kind() == JSONValue::Kind::string ? code->asString() : "";
}

const JSONValue& Reply::operator[](std::string_view key) const {
    const JSONValue* member = json.find(key);
    return member != nullptr ? *member : nullValue;
}

ServerClient::ServerClient(const std::string& baseUrl, std::string token)
    : client_(baseUrl), token_(std::move(token)) {
    client_.set_connection_timeout(std::chrono::seconds(10));
    client_.set_read_timeout(std::chrono::seconds(30));
    client_.set_tcp_nodelay(true);
}

Reply ServerClient::call(const std::string& method, const std::string& path,
                         const std::optional<std::string>& body) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    if (!token_.empty())
        request.set_header("Authorization", "Bearer " + token_);
    if (body) {
        request.set_header("Content-Type", "application/json");
        request.body = *body;
    }
    Reply reply;
    httplib::Result result = client_.send(request);
    if (!result)
        return reply;
    reply.status = result->status;
    reply.body = result->body;
    if (auto json = decodeJSON<JSONValue>(reply.body))
        reply.json = std::move(*json);
    return reply;
}

std::string ServerClient::signUp(const std::string& email, const std::string& password) {
    JSONValue::Object body{{"email", email},
                           {"password", password},
                           {"create", true},
                           {"timezone", "UTC"},
                           {"device", "Test"}};
    Reply reply = post("/v1/enter", jsonText(body));
    const JSONValue* token = reply["token"].find("token");
    const JSONValue* id = reply["user"].find("id");
    if (reply.status != 200 || token == nullptr || id == nullptr)
        return {};
    token_ = token->asString();
    return id->asString();
}

std::string jsonText(const JSONValue& value) {
    return encodeJSON(value).value_or("null");
}

} // namespace quilm::test

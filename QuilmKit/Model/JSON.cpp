#include "Model/JSON.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quilm {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void appendEscaped(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c))
            continue;
        out.append(text.data() + start, i - start);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            out.append("\\u00");
            out.push_back(hexDigits[c >> 4]);
            out.push_back(hexDigits[c & 0xf]);
        }
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
    out.push_back('"');
}

} // namespace

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_.push_back('{');
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_.push_back('}');
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_.push_back('[');
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_.push_back(']');
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendEscaped(out_, name);
    out_.push_back(':');
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_.append("null");
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out_.append(flag ? "true" : "false");
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    if (!std::isfinite(number)) {
        failed_ = true;
        return null();
    }
    separate();
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, end);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    separate();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, end);
    needComma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    appendEscaped(out_, text);
    needComma_ = true;
    return *this;
}

// Reading.

std::string JsonIn::path() const {
    if (!parent_)
        return {};
    std::string prefix = parent_->path();
    if (isIndex_)
        return prefix + "[" + std::to_string(index_) + "]";
    if (prefix.empty())
        return std::string(key_);
    return prefix + "." + std::string(key_);
}

void JsonIn::fail(std::string_view what) const {
    std::string where = path();
    if (where.empty())
        throw DecodeError{std::string(what)};
    throw DecodeError{where + ": " + std::string(what)};
}

void JsonIn::failAt(std::string_view name, std::string_view what) const {
    JsonIn(element_, this, name, 0, false).fail(what);
}

void JsonIn::failType(std::string_view expected) const {
    std::string_view found;
    switch (element_.type()) {
    case simdjson::dom::element_type::ARRAY: found = "an array"; break;
    case simdjson::dom::element_type::OBJECT: found = "an object"; break;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE: found = "a number"; break;
    case simdjson::dom::element_type::STRING: found = "a string"; break;
    case simdjson::dom::element_type::BOOL: found = "a boolean"; break;
    case simdjson::dom::element_type::NULL_VALUE: found = "null"; break;
    }
    fail("expected " + std::string(expected) + ", found " + std::string(found));
}

std::string_view JsonIn::strView() const {
    std::string_view text;
    if (element_.get_string().get(text) != simdjson::SUCCESS)
        failType("a string");
    return text;
}

double JsonIn::number() const {
    switch (element_.type()) {
    case simdjson::dom::element_type::DOUBLE: return element_.get_double().value_unsafe();
    case simdjson::dom::element_type::INT64:
        return static_cast<double>(element_.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
        return static_cast<double>(element_.get_uint64().value_unsafe());
    default: failType("a number");
    }
}

std::int64_t JsonIn::integer() const {
    switch (element_.type()) {
    case simdjson::dom::element_type::INT64: return element_.get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64: fail("integer out of range");
    case simdjson::dom::element_type::DOUBLE: {
        // An integral number written with a fraction or an exponent (5.0, 1e3) still counts.
        const double value = element_.get_double().value_unsafe();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::trunc(value) != value || value < -limit || value >= limit)
            fail("expected an integer");
        return static_cast<std::int64_t>(value);
    }
    default: failType("an integer");
    }
}

bool JsonIn::boolean() const {
    bool flag = false;
    if (element_.get_bool().get(flag) != simdjson::SUCCESS)
        failType("a boolean");
    return flag;
}

void JsonIn::requireObject() const {
    if (!element_.is_object())
        failType("an object");
}

std::vector<JsonIn> JsonIn::items() const {
    simdjson::dom::array array;
    if (element_.get_array().get(array) != simdjson::SUCCESS)
        failType("an array");
    std::vector<JsonIn> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (simdjson::dom::element item : array)
        result.push_back(JsonIn(item, this, {}, index++, true));
    return result;
}

std::vector<std::pair<std::string_view, JsonIn>> JsonIn::members() const {
    simdjson::dom::object object;
    if (element_.get_object().get(object) != simdjson::SUCCESS)
        failType("an object");
    std::vector<std::pair<std::string_view, JsonIn>> result;
    result.reserve(object.size());
    for (auto field : object)
        result.emplace_back(field.key, JsonIn(field.value, this, field.key, 0, false));
    return result;
}

std::optional<JsonIn> JsonIn::member(std::string_view name) const {
    simdjson::dom::object object;
    if (element_.get_object().get(object) != simdjson::SUCCESS)
        failType("an object");
    if (!cursorSet_) {
        cursor_ = object.begin();
        cursorSet_ = true;
    }
    // Search from the cursor to the end, then from the start up to the cursor.
    const auto end = object.end();
    for (auto it = cursor_; it != end; ++it) {
        if (it.key() == name) {
            JsonIn found(it.value(), this, it.key(), 0, false);
            cursor_ = it;
            ++cursor_;
            return found;
        }
    }
    for (auto it = object.begin(); it != cursor_; ++it) {
        if (it.key() == name) {
            JsonIn found(it.value(), this, it.key(), 0, false);
            cursor_ = it;
            ++cursor_;
            return found;
        }
    }
    return std::nullopt;
}

namespace json_detail {

Decoded<simdjson::dom::element> parseRoot(std::string_view bytes) {
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto error = parser.parse(bytes.data(), bytes.size(), true).get(root))
        return std::unexpected(DecodeError{std::string("Not valid JSON: ") +
                                           simdjson::error_message(error)});
    return root;
}

} // namespace json_detail

} // namespace quilm

#pragma once

// Any JSON document as a plain value: the body of a pending write and of the account calls.

#include "Model/JSON.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quilm {

class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, std::less<>>;

    // In the order that hashing mixes in.
    enum class Kind { null, boolean, number, string, array, object };

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool flag) : value_(flag) {}
    JSONValue(double number) : value_(number) {}
    JSONValue(int number) : value_(static_cast<double>(number)) {}
    JSONValue(std::int64_t number) : value_(static_cast<double>(number)) {}
    JSONValue(const char* text) : value_(std::string(text)) {}
    JSONValue(std::string_view text) : value_(std::string(text)) {}
    JSONValue(std::string text) : value_(std::move(text)) {}
    JSONValue(Array items) : value_(std::move(items)) {}
    JSONValue(Object members) : value_(std::move(members)) {}

    static JSONValue stringArray(const std::vector<std::string>& texts);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Accessors for the matching kind; asking for another kind is a programming error.
    bool asBool() const { return std::get<bool>(value_); }
    double asNumber() const { return std::get<double>(value_); }
    const std::string& asString() const { return std::get<std::string>(value_); }
    const Array& asArray() const { return std::get<Array>(value_); }
    const Object& asObject() const { return std::get<Object>(value_); }
    Array& asArray() { return std::get<Array>(value_); }
    Object& asObject() { return std::get<Object>(value_); }

    // The member under `key` of an object, or nullptr (also for values that are not objects).
    const JSONValue* find(std::string_view key) const;

    // Numbers compare by value (0 equals -0; NaN equals nothing); objects regardless of key order.
    friend bool operator==(const JSONValue&, const JSONValue&) = default;

    std::size_t hash() const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

template <> struct JSONCodec<JSONValue> {
    static JSONValue read(const JSONIn& in);
    static void write(JSONWriter& out, const JSONValue& value);
};

} // namespace quilm

template <> struct std::hash<quilm::JSONValue> {
    std::size_t operator()(const quilm::JSONValue& value) const noexcept { return value.hash(); }
};

#pragma once

// The JSON core shared by the app, the kit and the server: a compact streaming writer that keeps
// keys in the order they are written, and a reader over simdjson's DOM that remembers where it is,
// so that every decoding error names the key path at fault.

#include <simdjson.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilm {

class JsonWriter {
public:
    explicit JsonWriter(std::size_t reserve = 0) { out_.reserve(reserve); }

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& null();
    JsonWriter& value(bool flag);
    // Shortest text that reads back as the same double. A number that is not finite cannot be
    // written: it is written as null and marks the writer failed().
    JsonWriter& value(double number);
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }

    bool failed() const { return failed_; }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void separate() {
        if (needComma_)
            out_.push_back(',');
    }

    std::string out_;
    bool needComma_ = false;
    bool failed_ = false;
};

// The message names the key path at fault, for example
// `tasks[2].status: unknown value "done"`.
struct DecodeError {
    std::string message;
    bool operator==(const DecodeError&) const = default;
};

struct EncodeError {
    std::string message;
    bool operator==(const EncodeError&) const = default;
};

template <class T>
using Decoded = std::expected<T, DecodeError>;

template <class T>
struct JsonCodec;

// A position in a parsed document. Its reading methods throw DecodeError; decodeJSON() catches it,
// so the exception never leaves the decoder.
class JsonIn {
public:
    explicit JsonIn(simdjson::dom::element element) : element_(element) {}

    bool isNull() const { return element_.is_null(); }
    std::string_view strView() const;
    std::string str() const { return std::string(strView()); }
    double number() const;
    std::int64_t integer() const;
    bool boolean() const;
    void requireObject() const;
    std::vector<JsonIn> items() const;
    // Every member of an object in document order, duplicates included.
    std::vector<std::pair<std::string_view, JsonIn>> members() const;

    // The member under `name`, or nothing when the key is missing. Keys are usually read in the
    // order they were written, so the search starts after the last member found.
    std::optional<JsonIn> member(std::string_view name) const;

    template <class T>
    T get() const {
        return JsonCodec<T>::read(*this);
    }

    // A missing key, a null or a wrong type fails.
    template <class T>
    T required(std::string_view name) const {
        std::optional<JsonIn> child = member(name);
        if (!child)
            failAt(name, "missing");
        if (child->isNull())
            child->fail("null where a value is required");
        return child->get<T>();
    }

    // A missing key or a null reads as absent; a present value of the wrong type fails.
    template <class T>
    std::optional<T> optional(std::string_view name) const {
        std::optional<JsonIn> child = member(name);
        if (!child || child->isNull())
            return std::nullopt;
        return child->get<T>();
    }

    // A flag that reads false when its key is missing or holds null.
    bool defaultFalse(std::string_view name) const {
        std::optional<JsonIn> child = member(name);
        if (!child || child->isNull())
            return false;
        return child->boolean();
    }

    std::string path() const;
    [[noreturn]] void fail(std::string_view what) const;

    simdjson::dom::element element() const { return element_; }

private:
    JsonIn(simdjson::dom::element element, const JsonIn* parent, std::string_view key,
           std::size_t index, bool isIndex)
        : element_(element), parent_(parent), key_(key), index_(index), isIndex_(isIndex) {}

    [[noreturn]] void failAt(std::string_view name, std::string_view what) const;
    [[noreturn]] void failType(std::string_view expected) const;

    simdjson::dom::element element_;
    const JsonIn* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
    mutable simdjson::dom::object::iterator cursor_{};
    mutable bool cursorSet_ = false;
};

namespace json_detail {
// Parses into a per-thread parser; the root stays valid until the next parse on this thread.
Decoded<simdjson::dom::element> parseRoot(std::string_view bytes);
} // namespace json_detail

template <class T>
Decoded<T> decodeJSON(std::string_view bytes) {
    Decoded<simdjson::dom::element> root = json_detail::parseRoot(bytes);
    if (!root)
        return std::unexpected(root.error());
    try {
        return JsonCodec<T>::read(JsonIn(*root));
    } catch (const DecodeError& error) {
        return std::unexpected(error);
    }
}

template <class T>
std::expected<std::string, EncodeError> encodeJSON(const T& value, std::size_t reserve = 0) {
    JsonWriter writer(reserve);
    JsonCodec<T>::write(writer, value);
    if (writer.failed())
        return std::unexpected(EncodeError{"A number that is not finite cannot be written as JSON."});
    return writer.take();
}

// Codecs of the plain types.

template <>
struct JsonCodec<std::string> {
    static std::string read(const JsonIn& in) { return in.str(); }
    static void write(JsonWriter& out, const std::string& value) { out.value(value); }
};

template <>
struct JsonCodec<bool> {
    static bool read(const JsonIn& in) { return in.boolean(); }
    static void write(JsonWriter& out, bool value) { out.value(value); }
};

template <>
struct JsonCodec<double> {
    static double read(const JsonIn& in) { return in.number(); }
    static void write(JsonWriter& out, double value) { out.value(value); }
};

template <>
struct JsonCodec<std::int64_t> {
    static std::int64_t read(const JsonIn& in) { return in.integer(); }
    static void write(JsonWriter& out, std::int64_t value) { out.value(value); }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static std::vector<T> read(const JsonIn& in) {
        std::vector<JsonIn> items = in.items();
        std::vector<T> result;
        result.reserve(items.size());
        for (const JsonIn& item : items)
            result.push_back(JsonCodec<T>::read(item));
        return result;
    }
    static void write(JsonWriter& out, const std::vector<T>& values) {
        out.beginArray();
        for (const T& value : values)
            JsonCodec<T>::write(out, value);
        out.endArray();
    }
};

} // namespace quilm

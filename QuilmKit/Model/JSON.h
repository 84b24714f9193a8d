#pragma once

// The JSON core shared by the app, the kit and the server: a compact streaming writer that keeps
// keys in the order they are written, and a reader over simdjson's DOM that remembers where it is,
// so that every decoding error names the key path at fault. simdjson itself stays in JSON.cpp, so
// that the many files that include the records do not compile it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace simdjson::dom {
class element;
class array;
class object;
} // namespace simdjson::dom

namespace quilm {

class JSONWriter {
public:
    explicit JSONWriter(std::size_t reserve = 0) { out_.resize(reserve); }
    // Writes into an earlier text's buffer, so that a big document written again and again
    // reuses memory that is already mapped.
    JSONWriter(std::string&& buffer, std::size_t reserve) : out_(std::move(buffer)) {
        out_.resize(reserve);
    }

    JSONWriter& beginObject() { return open('{'); }
    JSONWriter& endObject() { return close('}'); }
    JSONWriter& beginArray() { return open('['); }
    JSONWriter& endArray() { return close(']'); }
    JSONWriter& key(std::string_view name);
    // A key known to need no escaping, such as a record's field name. Inline, so that the
    // copy of a constant name is a few stores.
    JSONWriter& plainKey(std::string_view name) {
        char* p = room(name.size() + 4);
        if (needComma_)
            *p++ = ',';
        *p++ = '"';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        size_ = static_cast<std::size_t>(p - out_.data());
        needComma_ = false;
        return *this;
    }

    JSONWriter& null();
    JSONWriter& value(bool flag);
    // Shortest text that reads back as the same double. A number that is not finite cannot be
    // written: it is written as null and marks the writer failed().
    JSONWriter& value(double number);
    JSONWriter& value(std::int64_t number);
    JSONWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
    JSONWriter& value(std::string_view text);
    JSONWriter& value(const char* text) { return value(std::string_view(text)); }
    JSONWriter& value(const std::string& text) { return value(std::string_view(text)); }

    bool failed() const { return failed_; }

    // From now on the text goes to `sink` in pieces of about `piece` bytes, instead of the buffer
    // growing; flush() hands over the rest. Once the sink returns false it is not called again,
    // and flush() returns false.
    void streamTo(std::function<bool(std::string_view)> sink, std::size_t piece);
    bool flush();

    // The text written (with a sink: what was not handed over yet).
    const std::string& text() const {
        out_.resize(size_);
        return out_;
    }
    std::string take() {
        out_.resize(size_);
        size_ = 0;
        return std::move(out_);
    }

private:
    // Room for n more bytes at the end of the text; the buffer is kept at its full size and
    // size_ marks the end of the text, so appending is a plain store.
    char* room(std::size_t n) {
        if (out_.size() - size_ < n)
            grow(n);
        return out_.data() + size_;
    }
    void grow(std::size_t n);
    // A comma when a value came before, then c.
    JSONWriter& open(char c) {
        char* p = room(2);
        if (needComma_)
            *p++ = ',';
        *p++ = c;
        size_ = static_cast<std::size_t>(p - out_.data());
        needComma_ = false;
        return *this;
    }
    JSONWriter& close(char c) {
        *room(1) = c;
        ++size_;
        needComma_ = true;
        return *this;
    }
    void string(std::string_view text);
    void escapedTail(std::string_view text, std::size_t from);

    mutable std::string out_;
    std::size_t size_ = 0;
    bool needComma_ = false;
    bool failed_ = false;
    std::function<bool(std::string_view)> sink_;
    bool sinkFailed_ = false;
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

template <class T> using Decoded = std::expected<T, DecodeError>;

template <class T> struct JSONCodec;

// The kinds of JSON value.
enum class JSONType { null, boolean, number, string, array, object };

// A position in a parsed document. Its reading methods throw DecodeError; decodeJSON() catches it,
// so the exception never leaves the decoder.
class JSONIn {
public:
    JSONType type() const { return type_; }
    bool isNull() const { return type_ == JSONType::null; }
    std::string_view strView() const;
    std::string str() const { return std::string(strView()); }
    double number() const;
    std::int64_t integer() const;
    bool boolean() const;
    void requireObject() const;
    std::vector<JSONIn> items() const;
    // Every member of an object in document order, duplicates included.
    std::vector<std::pair<std::string_view, JSONIn>> members() const;

    // The number of elements of an array (throws unless array).
    std::size_t count() const;
    // Calls visit(const JSONIn& item) for each element of an array, without allocating.
    template <class F> void forEachItem(F&& visit) const {
        using Visit = std::remove_reference_t<F>;
        eachItem([](void* context, const JSONIn& item) { (*static_cast<Visit*>(context))(item); },
                 const_cast<void*>(static_cast<const void*>(&visit)));
    }
    // Calls visit(std::string_view key, const JSONIn& value) for each member of an object in
    // document order, duplicates included, without allocating.
    template <class F> void forEachMember(F&& visit) const {
        using Visit = std::remove_reference_t<F>;
        eachMember([](void* context, std::string_view key,
                      const JSONIn& value) { (*static_cast<Visit*>(context))(key, value); },
                   const_cast<void*>(static_cast<const void*>(&visit)));
    }

    // The member under `name`, or nothing when the key is missing. Keys are usually read in the
    // order they were written, so the search starts after the last member found.
    std::optional<JSONIn> member(std::string_view name) const;

    template <class T> T get() const { return JSONCodec<T>::read(*this); }

    // A missing key, a null or a wrong type fails.
    template <class T> T required(std::string_view name) const {
        std::optional<JSONIn> child = member(name);
        if (!child)
            failAt(name, "missing");
        if (child->isNull())
            child->fail("null where a value is required");
        return child->get<T>();
    }

    // A missing key or a null reads as absent; a present value of the wrong type fails.
    template <class T> std::optional<T> optional(std::string_view name) const {
        std::optional<JSONIn> child = member(name);
        if (!child || child->isNull())
            return std::nullopt;
        return child->get<T>();
    }

    // A flag that reads false when its key is missing or holds null.
    bool defaultFalse(std::string_view name) const {
        std::optional<JSONIn> child = member(name);
        if (!child || child->isNull())
            return false;
        return child->boolean();
    }

    std::string path() const;
    [[noreturn]] void fail(std::string_view what) const;
    // Fails at the member `name` of this object, which need not exist ("tasks[2].title: missing").
    [[noreturn]] void failAt(std::string_view name, std::string_view what) const;

private:
    // simdjson's element and object iterator, each a document pointer and a tape index, kept as
    // bytes; JSON.cpp checks that they fit.
    struct Opaque {
        alignas(8) unsigned char bytes[16]{};
    };

    friend Decoded<JSONIn> parseJSONRoot(std::string_view bytes, bool padded);
    explicit JSONIn(const simdjson::dom::element& element);
    JSONIn(const simdjson::dom::element& element, const JSONIn* parent, std::string_view key,
           std::size_t index, bool isIndex);

    simdjson::dom::element element() const;
    simdjson::dom::array array() const;
    simdjson::dom::object object() const;
    void eachItem(void (*visit)(void*, const JSONIn&), void* context) const;
    void eachMember(void (*visit)(void*, std::string_view, const JSONIn&), void* context) const;
    [[noreturn]] void failType(std::string_view expected) const;

    Opaque element_;
    JSONType type_ = JSONType::null;
    const JSONIn* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
    mutable Opaque cursor_;
    mutable bool cursorSet_ = false;
};

// Parses into a per-thread parser; the root stays valid until the next parse on this thread.
// Unpadded bytes are first copied into a padded buffer.
Decoded<JSONIn> parseJSONRoot(std::string_view bytes, bool padded);

// Gives back this thread's parser buffers, which stay sized for the longest text it parsed
// (several times that text); roots parsed before are no longer valid.
void releaseJSONParser();

namespace json_detail {
template <class T> Decoded<T> decodeRoot(std::string_view bytes, bool padded) {
    Decoded<JSONIn> root = parseJSONRoot(bytes, padded);
    if (!root)
        return std::unexpected(root.error());
    try {
        return JSONCodec<T>::read(*root);
    } catch (const DecodeError& error) {
        return std::unexpected(error);
    }
}
} // namespace json_detail

template <class T> Decoded<T> decodeJSON(std::string_view bytes) {
    return json_detail::decodeRoot<T>(bytes, false);
}

// How many readable bytes the parser wants behind the text to parse it where it is.
inline constexpr std::size_t jsonPadding = 64;

// For bytes followed by `readable` - bytes.size() readable bytes (a string's spare capacity, say):
// with at least jsonPadding of them, parsed where they are.
template <class T> Decoded<T> decodeJSON(std::string_view bytes, std::size_t readable) {
    return json_detail::decodeRoot<T>(bytes, readable >= bytes.size() + jsonPadding);
}

template <class T>
std::expected<std::string, EncodeError> encodeJSON(const T& value, std::size_t reserve = 0) {
    JSONWriter writer(reserve);
    JSONCodec<T>::write(writer, value);
    if (writer.failed())
        return std::unexpected(
            EncodeError{"A number that is not finite cannot be written as JSON."});
    return writer.take();
}

// Codecs of the plain types.

template <> struct JSONCodec<std::string> {
    static std::string read(const JSONIn& in) { return in.str(); }
    static void write(JSONWriter& out, const std::string& value) { out.value(value); }
};

template <> struct JSONCodec<bool> {
    static bool read(const JSONIn& in) { return in.boolean(); }
    static void write(JSONWriter& out, bool value) { out.value(value); }
};

template <> struct JSONCodec<double> {
    static double read(const JSONIn& in) { return in.number(); }
    static void write(JSONWriter& out, double value) { out.value(value); }
};

template <> struct JSONCodec<std::int64_t> {
    static std::int64_t read(const JSONIn& in) { return in.integer(); }
    static void write(JSONWriter& out, std::int64_t value) { out.value(value); }
};

// A codec may also offer `static void readInto(const JSONIn&, T&)`, which fills a
// default-constructed value in place; lists then build their elements where they live.
template <class T>
concept ReadsInPlace = requires(const JSONIn& in, T& value) {
    JSONCodec<T>::readInto(in, value);
};

template <class T> struct JSONCodec<std::vector<T>> {
    static std::vector<T> read(const JSONIn& in) {
        std::vector<T> result;
        result.reserve(in.count());
        in.forEachItem([&](const JSONIn& item) {
            if constexpr (ReadsInPlace<T>)
                JSONCodec<T>::readInto(item, result.emplace_back());
            else
                result.push_back(JSONCodec<T>::read(item));
        });
        return result;
    }
    static void write(JSONWriter& out, const std::vector<T>& values) {
        out.beginArray();
        for (const T& value : values)
            JSONCodec<T>::write(out, value);
        out.endArray();
    }
};

} // namespace quilm

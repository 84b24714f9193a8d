#include "Model/JSON.h"

#include <simdjson.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace quilm {

static_assert(jsonPadding == simdjson::SIMDJSON_PADDING);

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

constexpr std::array<bool, 256> escapeTable = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// Whether any of the eight bytes at p is below 0x20, a quote or a backslash.
bool wordNeedsEscape(const char* p) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // (word - 0x20..) & ~word & 0x80.. is non-zero exactly when some byte is below 0x20.
    return (((word - ones * 0x20) & ~word & highs) | hasZero(word ^ (ones * '"')) |
            hasZero(word ^ (ones * '\\'))) != 0;
}

// The index of the first character from `from` on that needs an escape, or the text's size.
// Looks at eight bytes at a time: most texts need no escape at all.
std::size_t nextEscape(std::string_view text, std::size_t from) {
    const char* data = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    if (n - i >= 8) {
        while (i + 8 <= n && !wordNeedsEscape(data + i))
            i += 8;
        // The tail as one more word overlapping bytes already found clean.
        if (i + 8 > n && (i == n || !wordNeedsEscape(data + n - 8)))
            return n;
    }
    for (; i < n; ++i)
        if (escapeTable[static_cast<unsigned char>(data[i])])
            return i;
    return n;
}

} // namespace

void JSONWriter::grow(std::size_t n) {
    if (sink_) {
        flush();
        // Only as big as this one value needs: pieces stay about the size asked for.
        if (out_.size() < n)
            out_.resize(n);
        return;
    }
    out_.resize(std::max(out_.size() * 2, size_ + n + 4096));
}

void JSONWriter::streamTo(std::function<bool(std::string_view)> sink, std::size_t piece) {
    sink_ = std::move(sink);
    // A smaller size keeps the capacity: the buffer's memory stays for the next writer.
    out_.resize(std::max(piece, size_ + 64));
}

bool JSONWriter::flush() {
    if (sink_ && !sinkFailed_ && size_ > 0)
        sinkFailed_ = !sink_(std::string_view(out_.data(), size_));
    size_ = 0;
    return !sinkFailed_;
}

void JSONWriter::string(std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    // A comma, the quotes, and slack for the whole-word stores below.
    char* p = room(n + 16);
    if (needComma_)
        *p++ = ',';
    *p++ = '"';
    // Copy eight bytes at a time while checking them: most texts need no escape at all.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (wordNeedsEscape(s + i))
            break;
        std::memcpy(p + i, s + i, 8);
    }
    if (i + 8 > n && n >= 8 && i < n && !wordNeedsEscape(s + n - 8)) {
        // The tail as one more word overlapping bytes already copied.
        std::memcpy(p + n - 8, s + n - 8, 8);
        i = n;
    }
    for (; i < n; ++i) {
        if (escapeTable[static_cast<unsigned char>(s[i])])
            break;
        p[i] = s[i];
    }
    if (i < n) {
        // What is written so far becomes part of the text before the buffer may grow or be
        // handed to a sink.
        size_ = static_cast<std::size_t>(p + i - out_.data());
        escapedTail(text, i);
        return;
    }
    p[n] = '"';
    size_ = static_cast<std::size_t>(p + n + 1 - out_.data());
}

// The text from `from` on, where the first byte needs an escape; the bytes before it are
// already part of the text.
void JSONWriter::escapedTail(std::string_view text, std::size_t from) {
    // Worst case: six bytes (\u00XX) for each byte left, and the closing quote.
    char* p = room((text.size() - from) * 6 + 1);
    std::size_t copied = from;
    for (std::size_t i = from; i < text.size(); i = nextEscape(text, i + 1)) {
        std::memcpy(p, text.data() + copied, i - copied);
        p += i - copied;
        const auto c = static_cast<unsigned char>(text[i]);
        *p++ = '\\';
        switch (c) {
        case '"':
            *p++ = '"';
            break;
        case '\\':
            *p++ = '\\';
            break;
        case '\n':
            *p++ = 'n';
            break;
        case '\r':
            *p++ = 'r';
            break;
        case '\t':
            *p++ = 't';
            break;
        case '\b':
            *p++ = 'b';
            break;
        case '\f':
            *p++ = 'f';
            break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hexDigits[c >> 4];
            *p++ = hexDigits[c & 0xf];
        }
        copied = i + 1;
    }
    std::memcpy(p, text.data() + copied, text.size() - copied);
    p += text.size() - copied;
    *p++ = '"';
    size_ = static_cast<std::size_t>(p - out_.data());
}

JSONWriter& JSONWriter::key(std::string_view name) {
    string(name);
    *room(1) = ':';
    ++size_;
    needComma_ = false;
    return *this;
}

JSONWriter& JSONWriter::null() {
    char* p = room(5);
    if (needComma_)
        *p++ = ',';
    std::memcpy(p, "null", 4);
    size_ = static_cast<std::size_t>(p + 4 - out_.data());
    needComma_ = true;
    return *this;
}

JSONWriter& JSONWriter::value(bool flag) {
    char* p = room(6);
    if (needComma_)
        *p++ = ',';
    const std::string_view word = flag ? "true" : "false";
    std::memcpy(p, word.data(), word.size());
    size_ = static_cast<std::size_t>(p + word.size() - out_.data());
    needComma_ = true;
    return *this;
}

JSONWriter& JSONWriter::value(double number) {
    if (!std::isfinite(number)) {
        failed_ = true;
        return null();
    }
    char* p = room(33);
    if (needComma_)
        *p++ = ',';
    // Shortest text could be a run of 20 or more digits, which readers that keep integers in
    // 64 bits (simdjson among them) refuse; from 2^63 on, the exponent form is used.
    p = std::fabs(number) < 9223372036854775808.0
            ? std::to_chars(p, p + 32, number).ptr
            : std::to_chars(p, p + 32, number, std::chars_format::scientific).ptr;
    size_ = static_cast<std::size_t>(p - out_.data());
    needComma_ = true;
    return *this;
}

JSONWriter& JSONWriter::value(std::int64_t number) {
    char* p = room(21);
    if (needComma_)
        *p++ = ',';
    p = std::to_chars(p, p + 20, number).ptr;
    size_ = static_cast<std::size_t>(p - out_.data());
    needComma_ = true;
    return *this;
}

JSONWriter& JSONWriter::value(std::string_view text) {
    string(text);
    needComma_ = true;
    return *this;
}

// Reading.

namespace {

template <class To, class From> To opaqueCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
                  std::is_trivially_copyable_v<From>);
    return std::bit_cast<To>(from);
}

} // namespace

namespace {

JSONType typeOf(const simdjson::dom::element& element) {
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY:
        return JSONType::array;
    case simdjson::dom::element_type::OBJECT:
        return JSONType::object;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        return JSONType::number;
    case simdjson::dom::element_type::STRING:
        return JSONType::string;
    case simdjson::dom::element_type::BOOL:
        return JSONType::boolean;
    case simdjson::dom::element_type::NULL_VALUE:
        return JSONType::null;
    }
    return JSONType::null;
}

} // namespace

JSONIn::JSONIn(const simdjson::dom::element& element)
    : element_(opaqueCast<Opaque>(element)), type_(typeOf(element)) {}

JSONIn::JSONIn(const simdjson::dom::element& element, const JSONIn* parent, std::string_view key,
               std::size_t index, bool isIndex)
    : element_(opaqueCast<Opaque>(element)), type_(typeOf(element)), parent_(parent), key_(key),
      index_(index), isIndex_(isIndex) {}

simdjson::dom::element JSONIn::element() const {
    return opaqueCast<simdjson::dom::element>(element_);
}

std::size_t JSONIn::count() const {
    return array().size();
}

void JSONIn::eachItem(void (*visit)(void*, const JSONIn&), void* context) const {
    std::size_t index = 0;
    for (simdjson::dom::element item : array())
        visit(context, JSONIn(item, this, {}, index++, true));
}

void JSONIn::eachMember(void (*visit)(void*, std::string_view, const JSONIn&),
                        void* context) const {
    for (auto field : object())
        visit(context, field.key, JSONIn(field.value, this, field.key, 0, false));
}

std::string JSONIn::path() const {
    if (!parent_)
        return {};
    std::string prefix = parent_->path();
    if (isIndex_)
        return prefix + "[" + std::to_string(index_) + "]";
    if (prefix.empty())
        return std::string(key_);
    return prefix + "." + std::string(key_);
}

void JSONIn::fail(std::string_view what) const {
    std::string where = path();
    if (where.empty())
        throw DecodeError{std::string(what)};
    throw DecodeError{where + ": " + std::string(what)};
}

void JSONIn::failAt(std::string_view name, std::string_view what) const {
    JSONIn(element(), this, name, 0, false).fail(what);
}

void JSONIn::failType(std::string_view expected) const {
    std::string_view found;
    switch (element().type()) {
    case simdjson::dom::element_type::ARRAY:
        found = "an array";
        break;
    case simdjson::dom::element_type::OBJECT:
        found = "an object";
        break;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        found = "a number";
        break;
    case simdjson::dom::element_type::STRING:
        found = "a string";
        break;
    case simdjson::dom::element_type::BOOL:
        found = "a boolean";
        break;
    case simdjson::dom::element_type::NULL_VALUE:
        found = "null";
        break;
    }
    fail("expected " + std::string(expected) + ", found " + std::string(found));
}

std::string_view JSONIn::strView() const {
    std::string_view text;
    if (element().get_string().get(text) != simdjson::SUCCESS)
        failType("a string");
    return text;
}

double JSONIn::number() const {
    switch (element().type()) {
    case simdjson::dom::element_type::DOUBLE:
        return element().get_double().value_unsafe();
    case simdjson::dom::element_type::INT64:
        return static_cast<double>(element().get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
        return static_cast<double>(element().get_uint64().value_unsafe());
    default:
        failType("a number");
    }
}

std::int64_t JSONIn::integer() const {
    switch (element().type()) {
    case simdjson::dom::element_type::INT64:
        return element().get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64:
        fail("integer out of range");
    case simdjson::dom::element_type::DOUBLE: {
        // An integral number written with a fraction or an exponent (5.0, 1e3) still counts.
        const double value = element().get_double().value_unsafe();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::trunc(value) != value || value < -limit || value >= limit)
            fail("expected an integer");
        return static_cast<std::int64_t>(value);
    }
    default:
        failType("an integer");
    }
}

bool JSONIn::boolean() const {
    bool flag = false;
    if (element().get_bool().get(flag) != simdjson::SUCCESS)
        failType("a boolean");
    return flag;
}

void JSONIn::requireObject() const {
    if (!element().is_object())
        failType("an object");
}

simdjson::dom::array JSONIn::array() const {
    simdjson::dom::array array;
    if (element().get_array().get(array) != simdjson::SUCCESS)
        failType("an array");
    return array;
}

simdjson::dom::object JSONIn::object() const {
    simdjson::dom::object object;
    if (element().get_object().get(object) != simdjson::SUCCESS)
        failType("an object");
    return object;
}

std::vector<JSONIn> JSONIn::items() const {
    std::vector<JSONIn> result;
    result.reserve(count());
    forEachItem([&](const JSONIn& item) { result.push_back(item); });
    return result;
}

std::vector<std::pair<std::string_view, JSONIn>> JSONIn::members() const {
    std::vector<std::pair<std::string_view, JSONIn>> result;
    forEachMember(
        [&](std::string_view key, const JSONIn& value) { result.emplace_back(key, value); });
    return result;
}

std::optional<JSONIn> JSONIn::member(std::string_view name) const {
    simdjson::dom::object object;
    if (element().get_object().get(object) != simdjson::SUCCESS)
        failType("an object");
    using Iterator = simdjson::dom::object::iterator;
    Iterator cursor = cursorSet_ ? opaqueCast<Iterator>(cursor_) : object.begin();
    const auto found = [&](Iterator it) {
        JSONIn value(it.value(), this, it.key(), 0, false);
        cursor_ = opaqueCast<Opaque>(++it);
        cursorSet_ = true;
        return value;
    };
    // Search from the cursor to the end, then from the start up to the cursor.
    const auto end = object.end();
    for (auto it = cursor; it != end; ++it) {
        if (it.key() == name)
            return found(it);
    }
    for (auto it = object.begin(); it != cursor; ++it) {
        if (it.key() == name)
            return found(it);
    }
    return std::nullopt;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether an integer's text is beyond what a 64-bit integer (signed below zero, unsigned above)
// holds.
bool beyondSixtyFourBits(std::string_view integer) {
    const char* first = integer.data();
    const char* last = first + integer.size();
    std::errc error;
    if (integer.starts_with('-')) {
        std::int64_t value = 0;
        error = std::from_chars(first, last, value).ec;
    } else {
        std::uint64_t value = 0;
        error = std::from_chars(first, last, value).ec;
    }
    return error == std::errc::result_out_of_range;
}

// The text with every integer beyond 64 bits given a fraction, so that it is read as a double,
// or nothing when the text has no such integer. Text inside strings is left alone.
std::optional<std::string> widenHugeIntegers(std::string_view bytes) {
    std::string widened;
    std::size_t copied = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (c == '"') {
            for (++at; at < bytes.size() && bytes[at] != '"'; ++at) {
                if (bytes[at] == '\\')
                    ++at;
            }
            ++at;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < bytes.size() && isDigit(bytes[end]))
            ++end;
        const bool fraction =
            end < bytes.size() && (bytes[end] == '.' || bytes[end] == 'e' || bytes[end] == 'E');
        if (!fraction && beyondSixtyFourBits(bytes.substr(at, end - at))) {
            widened.append(bytes.substr(copied, end - copied));
            widened += ".0";
            copied = end;
        }
        // The rest of the number (fraction, exponent) holds no integer of its own.
        while (end < bytes.size() &&
               (isDigit(bytes[end]) || bytes[end] == '.' || bytes[end] == 'e' ||
                bytes[end] == 'E' || bytes[end] == '+' || bytes[end] == '-'))
            ++end;
        at = end;
    }
    if (copied == 0)
        return std::nullopt;
    widened.append(bytes.substr(copied));
    return widened;
}

} // namespace

namespace {
// Kept from parse to parse: its buffers are sized for the longest text this thread parsed.
thread_local simdjson::dom::parser parser;
} // namespace

void releaseJSONParser() {
    parser = simdjson::dom::parser{};
}

Decoded<JSONIn> parseJSONRoot(std::string_view bytes, bool padded) {
    simdjson::dom::element root;
    auto error = parser.parse(bytes.data(), bytes.size(), !padded).get(root);
    // simdjson refuses integers beyond 64 bits; they are read as doubles instead, as other
    // readers do, so that one such number does not make a whole reply unreadable. Only texts
    // that failed on a number pay for the second look.
    if (error == simdjson::NUMBER_ERROR) {
        if (const std::optional<std::string> widened = widenHugeIntegers(bytes))
            error = parser.parse(widened->data(), widened->size(), true).get(root);
    }
    if (error)
        return std::unexpected(
            DecodeError{std::string("Not valid JSON: ") + simdjson::error_message(error)});
    return JSONIn(root);
}

} // namespace quilm

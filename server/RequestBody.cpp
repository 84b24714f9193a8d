/*
 * Checks the fields of a request body: calendar days, record ids and text lengths, and shortens
 * long messages. textOf, idOf and clearableIdOf read one member through a JSONIn reader and report
 * problems with that member's own fail, so the error names the member. A missing key yields
 * nullopt rather than an error. Only clearableIdOf accepts null, returning an engaged optional
 * that holds no id.
 */
#include "RequestBody.h"

#include <QDate>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quilm::server {

// The first dash must come after at least four characters, and two digits, a dash and two digits
// must follow it. "12345-01-09" passes, but "2023-02-30" fails because QDate rejects 30 February.
bool isCalendarDay(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || dash < 4 || text.size() != dash + 6 ||
        text[dash + 3] != '-')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != dash && i != dash + 3 && std::isdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    // The digits were already checked, so a failed parse here can only be a year too large for
    // int.
    const auto number = [&](std::size_t from, std::size_t to) {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data() + from, text.data() + to, value);
        return error == std::errc() && end == text.data() + to ? value : 0;
    };
    // A year that overflows reads as 0, which no calendar has.
    return QDate::isValid(number(0, dash), number(dash + 1, dash + 3),
                          number(dash + 4, text.size()));
}

bool isRecordId(std::string_view id) {
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// A 400-byte message becomes at most 300 bytes plus "...".
std::string shortened(std::string message) {
    constexpr std::size_t most = 300;
    if (message.size() <= most)
        return message;
    std::size_t cut = most;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80)
        --cut;
    message.resize(cut);
    return message + "...";
}

void checkText(const JSONIn& at, std::string_view text, std::size_t maxChars) {
    // The limit counts characters, while checkId limits bytes.
    if (characterCount(text) > maxChars)
        at.fail("longer than " + std::to_string(maxChars) + " characters");
}

void checkId(const JSONIn& at, std::string_view id) {
    if (id.empty())
        at.fail("must not be empty");
    if (id.size() > limits::idBytes)
        at.fail("longer than " + std::to_string(limits::idBytes) + " bytes");
    // Anything else could never be named in a path again, so the record could not be changed.
    if (!isRecordId(id))
        at.fail("use only letters, digits, \"-\" and \"_\"");
}

namespace {

// The text under `key` with its reader, or nothing when the key is missing; null fails.
std::optional<std::pair<JSONIn, std::string>> presentText(const JSONIn& in, std::string_view key) {
    std::optional<JSONIn> child = in.member(key);
    if (!child)
        return std::nullopt;
    if (child->isNull())
        child->fail("must not be null");
    std::string text = child->str();
    return std::pair{*child, std::move(text)};
}

} // namespace

std::optional<std::string> textOf(const JSONIn& in, std::string_view key, std::size_t maxChars) {
    auto found = presentText(in, key);
    if (!found)
        return std::nullopt;
    checkText(found->first, found->second, maxChars);
    return std::move(found->second);
}

std::optional<std::string> idOf(const JSONIn& in, std::string_view key) {
    auto found = presentText(in, key);
    if (!found)
        return std::nullopt;
    checkId(found->first, found->second);
    return std::move(found->second);
}

// Outer nullopt means the key is missing, an empty inner optional means null, and anything else is
// a checked id.
std::optional<std::optional<std::string>> clearableIdOf(const JSONIn& in, std::string_view key) {
    std::optional<JSONIn> child = in.member(key);
    if (!child)
        return std::nullopt;
    if (child->isNull())
        return std::optional<std::string>();
    std::string id = child->str();
    checkId(*child, id);
    return std::optional<std::string>(std::move(id));
}

} // namespace quilm::server

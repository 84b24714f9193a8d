#pragma once

// Reading request bodies: helpers over the model's JSON reader that tell "missing" (leave the
// field as it is), "null" (clear it, where that is allowed) and a value apart, and that check
// lengths. Every failure throws DecodeError with the key path, which becomes a 400 answer.

#include "APIError.h"

#include "Model/JSON.h"
#include "Model/Limits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quilm::server {

// The record limits are the model's, shared with the app; the account ones are the server's.
namespace limits {
using namespace quilm::limits;
constexpr std::size_t email = 254;
constexpr std::size_t passwordBytes = 4096;
constexpr std::size_t name = 200;
constexpr std::size_t timezone = 100;
} // namespace limits

// The program's day form, a year of four or more digits, a two-digit month and day, naming a
// day that the calendar has (no "2026-02-30", no year 0).
bool isCalendarDay(std::string_view text);

// Record ids: ASCII letters, digits, "-" and "_" (makeID() uses a subset).
bool isRecordId(std::string_view id);

// The member under `key`: nothing when missing; a null fails, since the field cannot be cleared.
template <class T> std::optional<T> changeOf(const JSONIn& in, std::string_view key) {
    std::optional<JSONIn> child = in.member(key);
    if (!child)
        return std::nullopt;
    if (child->isNull())
        child->fail("must not be null");
    return child->get<T>();
}

// The member under `key`: nothing when missing; an empty optional for null (clear the field).
template <class T>
std::optional<std::optional<T>> clearableOf(const JSONIn& in, std::string_view key) {
    std::optional<JSONIn> child = in.member(key);
    if (!child)
        return std::nullopt;
    if (child->isNull())
        return std::optional<T>();
    return std::optional<T>(child->get<T>());
}

// Text members with a length limit in characters.
std::optional<std::string> textOf(const JSONIn& in, std::string_view key, std::size_t maxChars);
// An identifier: not empty, at most limits::idBytes bytes, isRecordId().
std::optional<std::string> idOf(const JSONIn& in, std::string_view key);
std::optional<std::optional<std::string>> clearableIdOf(const JSONIn& in, std::string_view key);
// Checks text already read from `at` (which names the key in the error).
void checkText(const JSONIn& at, std::string_view text, std::size_t maxChars);
void checkId(const JSONIn& at, std::string_view id);

// A message that quotes a value from the request stays short.
std::string shortened(std::string message);

// A request body read by `Read`, which sees the body's top-level object.
template <class T, T (*Read)(const JSONIn&)> struct BodyOf { T value; };

// Reads a body; anything unreadable becomes 400 "invalid_request" with the key path at fault.
template <class T, T (*Read)(const JSONIn&)> APIResult<T> parseBody(std::string_view body) {
    Decoded<BodyOf<T, Read>> decoded = decodeJSON<BodyOf<T, Read>>(body);
    if (!decoded)
        return std::unexpected(APIError::invalidRequest(shortened(decoded.error().message)));
    return std::move(decoded->value);
}

} // namespace quilm::server

template <class T, T (*Read)(const quilm::JSONIn&)>
struct quilm::JSONCodec<quilm::server::BodyOf<T, Read>> {
    static quilm::server::BodyOf<T, Read> read(const JSONIn& in) {
        in.requireObject();
        return {Read(in)};
    }
};

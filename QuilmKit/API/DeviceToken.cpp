/*
 * Reads and writes a device token and parses its lastUsedAt timestamp. The timestamp parser is a
 * strict scanner: readDigits and expect advance one shared cursor field by field. QDate and QTime
 * then reject impossible values, and the time is shifted to UTC. The codec accepts only the two
 * kind names, and the hash covers the same six fields that operator== compares, so equal tokens
 * hash equally.
 */
#include "API/DeviceToken.h"

#include "Model/Hashing.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace quilm {

namespace {

// Reads exactly `count` ASCII digits at `at`, moving past them.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& out) {
    // The bounds are checked first, so a short text fails without reading past its end. at moves
    // only after all count digits have matched.
    if (at + count > text.size())
        return false;
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

std::string_view toString(DeviceToken::Kind kind) {
    // Any kind other than api gives "session".
    return kind == DeviceToken::Kind::api ? "api" : "session";
}

std::optional<QDateTime> parseTimestamp(std::string_view text) {
    std::size_t at = 0;
    int year, month, day, hour, minute, second;
    // Every field up to the dot after the seconds has a fixed width and is required. "9:30" or a
    // time without a fraction fails.
    if (!readDigits(text, at, 4, year) || !expect(text, at, '-') ||
        !readDigits(text, at, 2, month) || !expect(text, at, '-') ||
        !readDigits(text, at, 2, day) || !expect(text, at, 'T') || !readDigits(text, at, 2, hour) ||
        !expect(text, at, ':') || !readDigits(text, at, 2, minute) || !expect(text, at, ':') ||
        !readDigits(text, at, 2, second) || !expect(text, at, '.'))
        return std::nullopt;

    // Any number of fraction digits; milliseconds are kept.
    int millis = 0;
    std::size_t digits = 0;
    // ".5" gives millis 5, which the padding below turns into 500. ".123456" keeps 123 and skips
    // the rest.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (digits < 3)
            millis = millis * 10 + (text[at] - '0');
        ++digits;
        ++at;
    }
    if (digits == 0)
        return std::nullopt;
    for (std::size_t i = digits; i < 3; ++i)
        millis *= 10;

    int offsetSeconds = 0;
    // The zone is "Z" or a sign with four digits and no colon. "+05:30" fails at the colon, and
    // "+0530" gives offsetSeconds 19800.
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offsetHours, offsetMinutes;
        if (!readDigits(text, at, 2, offsetHours) || !readDigits(text, at, 2, offsetMinutes) ||
            offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    // Any character left after the zone fails the parse.
    if (at != text.size())
        return std::nullopt;

    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    // Month 13, day 31 of a 30-day month and hour 24 are rejected here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Local time minus the offset: 10:00:00.000+0530 becomes 04:30:00.000 UTC.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

std::optional<QDateTime> DeviceToken::lastUsed() const {
    // An absent value and an unparseable one both give nothing, and the two cases cannot be told
    // apart.
    if (!lastUsedAt)
        return std::nullopt;
    return parseTimestamp(*lastUsedAt);
}

DeviceToken JSONCodec<DeviceToken>::read(const JSONIn& in) {
    in.requireObject();
    DeviceToken token;
    token.id = in.required<std::string>("id");
    token.name = in.required<std::string>("name");
    const std::string kind = in.required<std::string>("kind");
    // Any other kind string fails the whole token.
    if (kind == "session")
        token.kind = DeviceToken::Kind::session;
    else if (kind == "api")
        token.kind = DeviceToken::Kind::api;
    else
        in.member("kind")->fail("unknown value \"" + kind + "\"");
    token.createdAt = in.required<std::string>("createdAt");
    token.lastUsedAt = in.optional<std::string>("lastUsedAt");
    // A missing or null "current" reads as false.
    token.current = in.defaultFalse("current");
    return token;
}

void JSONCodec<DeviceToken>::write(JSONWriter& out, const DeviceToken& value) {
    out.beginObject();
    out.key("id").value(value.id);
    out.key("name").value(value.name);
    out.key("kind").value(toString(value.kind));
    out.key("createdAt").value(value.createdAt);
    // lastUsedAt is written only when present, while current is always written.
    if (value.lastUsedAt)
        out.key("lastUsedAt").value(*value.lastUsedAt);
    out.key("current").value(value.current);
    out.endObject();
}

} // namespace quilm

std::size_t
std::hash<quilm::DeviceToken>::operator()(const quilm::DeviceToken& token) const noexcept {
    // Hashes all six fields that the defaulted operator== compares.
    return quilm::hashAll(token.id, token.name, token.kind, token.createdAt, token.lastUsedAt,
                          token.current);
}

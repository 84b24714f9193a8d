#pragma once

// One signed-in device or API token of the account, as the server lists it.

#include "Model/JSON.h"

#include <QDateTime>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quilm {

struct DeviceToken {
    enum class Kind {
        session, // "session": a signed-in device
        api,     // "api": an API token for agents and scripts
    };

    std::string id;
    std::string name;
    Kind kind = Kind::session;
    std::string createdAt;
    std::optional<std::string> lastUsedAt;
    bool current = false; // missing or null reads as false

    // lastUsedAt as a UTC date; nothing when absent or not of the form
    // 2024-05-01T09:30:00.250Z (fractional seconds required; zone Z or +hhmm).
    std::optional<QDateTime> lastUsed() const;

    bool operator==(const DeviceToken&) const = default;
};

std::string_view toString(DeviceToken::Kind kind);

// Parses the timestamp form that DeviceToken::lastUsed() accepts.
std::optional<QDateTime> parseTimestamp(std::string_view text);

template <> struct JSONCodec<DeviceToken> {
    static DeviceToken read(const JSONIn& in);
    static void write(JSONWriter& out, const DeviceToken& value);
};

} // namespace quilm

template <> struct std::hash<quilm::DeviceToken> {
    std::size_t operator()(const quilm::DeviceToken& token) const noexcept;
};

// Device tokens: their JSON form and the date of their last use.

#include "API/DeviceToken.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <unordered_set>

namespace quilm {
namespace {

// Builds the expected instant in UTC from its parts, milliseconds last.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

TEST(DeviceTokenTest, LastUsed) {
    struct Case {
        std::optional<std::string> text;
        std::optional<QDateTime> date;
    };
    // The rows expect lastUsed to require a fraction of one or more digits, cut to milliseconds
    // (".123456" gives 123). The zone must be "Z" or a colon-free ±hhmm offset, applied to reach
    // UTC: 23:30 at -0100 becomes 00:30 on the next day and year. A lowercase "z", a space
    // separator, trailing text and impossible dates all give nothing.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"2024-05-01T09:30:00.250Z", utc(2024, 5, 1, 9, 30, 0, 250)},
        {"2024-05-01T09:30:00.1Z", utc(2024, 5, 1, 9, 30, 0, 100)},
        {"2024-05-01T09:30:00.123456Z", utc(2024, 5, 1, 9, 30, 0, 123)},
        {"2024-05-01T09:30:00.000+0200", utc(2024, 5, 1, 7, 30, 0, 0)},
        {"2024-12-31T23:30:00.000-0100", utc(2025, 1, 1, 0, 30, 0, 0)},
        {"2024-02-29T00:00:00.000Z", utc(2024, 2, 29, 0, 0, 0, 0)},
        {"2024-05-01T09:30:00Z", std::nullopt}, // no fraction
        {"2024-05-01T09:30:00.000+02:00", std::nullopt},
        {"2024-05-01T09:30:00.000", std::nullopt},
        {"2024-05-01T09:30:00.000z", std::nullopt},
        {"2024-05-01 09:30:00.000Z", std::nullopt},
        {"2023-02-29T00:00:00.000Z", std::nullopt},
        {"2024-05-01T24:00:00.000Z", std::nullopt},
        {"2024-05-01T09:30:00.000Z ", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Only the last-used text differs between rows; the other fields are fixed.
        DeviceToken token{"k", "Mac", DeviceToken::Kind::session, "c", c.text, false};
        // value_or lets an absent text still be shown in the failure message.
        EXPECT_EQ(token.lastUsed(), c.date) << c.text.value_or("<absent>");
    }
}

// Kind is written as its lowercase name, current as a JSON boolean, and an absent lastUsedAt
// leaves out the key.
TEST(DeviceTokenTest, JSONForm) {
    const DeviceToken used{"k1", "cli", DeviceToken::Kind::api, "c1", "l1", false};
    EXPECT_EQ(encodeJSON(used),
              std::string(R"({"id":"k1","name":"cli","kind":"api","createdAt":"c1",)"
                          R"("lastUsedAt":"l1","current":false})"));
    const DeviceToken fresh{"k2", "Mac", DeviceToken::Kind::session, "c2", std::nullopt, true};
    EXPECT_EQ(encodeJSON(fresh), std::string(R"({"id":"k2","name":"Mac","kind":"session",)"
                                             R"("createdAt":"c2","current":true})"));
    for (const DeviceToken& token : {used, fresh})
        EXPECT_EQ(decodeJSON<DeviceToken>(*encodeJSON(token)), token);
}

// Changing only current makes the tokens unequal, so the set keeps both a and b but drops the
// repeated a, giving 2.
TEST(DeviceTokenTest, EqualTokensHashAlike) {
    const DeviceToken a{"k1", "cli", DeviceToken::Kind::api, "c1", "l1", false};
    DeviceToken b = a;
    EXPECT_EQ(std::hash<DeviceToken>{}(a), std::hash<DeviceToken>{}(b));
    b.current = true;
    EXPECT_NE(a, b);
    std::unordered_set<DeviceToken> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace quilm

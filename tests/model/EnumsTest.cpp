/*
 * Checks the model's enumerations: their case lists in order, their exact text forms in both
 * directions and in JSON, and that ListKind and WhenInput work as hash keys. Parameterised cases
 * turn each WhenInput into a bucket and an optional scheduled day against a given today. The
 * identifier tests draw many IDs from makeID, on one thread and on several, and check their
 * length, alphabet, spread and uniqueness.
 */
#include "Model/Enums.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <unordered_set>

using namespace quilm;

// allCases lists the cases in declaration order, and every ListKind's text reads back as the same
// case.
TEST(Enums, CasesComeInOrderWithTheirTexts) {
    EXPECT_EQ(allCases<TaskStatus>.size(), 3u);
    std::vector<std::string_view> lists;
    for (ListKind list : allCases<ListKind>) {
        lists.push_back(toString(list));
        EXPECT_EQ(enumFrom<ListKind>(toString(list)), list);
    }
    EXPECT_EQ(lists, (std::vector<std::string_view>{"inbox", "today", "upcoming", "anytime",
                                                    "someday", "logbook", "trash"}));
    EXPECT_EQ(toString(TaskStatus::canceled), "canceled");
    EXPECT_EQ(toString(Bucket::someday), "someday");
    EXPECT_EQ(toString(EntityKind::trash), "trash");
    // Bucket's second case is anytime.
    EXPECT_EQ(allCases<Bucket>[1], Bucket::anytime);
}

// enumFrom takes only the exact text: a different spelling, capitals or surrounding spaces are
// refused.
TEST(Enums, OnlyTheExactTextsAreAccepted) {
    for (const char* text : {"cancelled", "Open", "OPEN", " open", "open ", ""}) {
        EXPECT_FALSE(enumFrom<TaskStatus>(text)) << text;
    }
    // Bucket has no today case even though ListKind has one.
    EXPECT_FALSE(enumFrom<Bucket>("today"));
    EXPECT_FALSE(enumFrom<ListKind>("Logbook"));
    EXPECT_FALSE(enumFrom<EntityKind>("tag"));
    EXPECT_EQ(encodeJSON(ListKind::logbook).value(), R"("logbook")");
    EXPECT_EQ(decodeJSON<Bucket>(R"("anytime")").value(), Bucket::anytime);
    // JSON decoding reports the rejected text in its error message, and a number is refused.
    EXPECT_EQ(decodeJSON<Bucket>(R"("Anytime")").error().message, "unknown value \"Anytime\"");
    EXPECT_FALSE(decodeJSON<Bucket>("1"));
}

// Inserting logbook a second time leaves the set at the seven distinct cases.
TEST(Enums, ListKindsHashByCase) {
    std::unordered_set<ListKind> lists(allCases<ListKind>.begin(), allCases<ListKind>.end());
    lists.insert(ListKind::logbook);
    EXPECT_EQ(lists.size(), 7u);
}

// input is resolved against today; when and scheduledFor are the expected bucket and day, and
// nullopt means no day.
struct WhenCase {
    const char* name;
    WhenInput input;
    const char* today;
    Bucket when;
    std::optional<Day> scheduledFor;
};

class WhenInputTest : public ::testing::TestWithParam<WhenCase> {};

// resolved turns today, tomorrow and on into anytime plus a day. Tomorrow from 2025-12-31 is
// 2026-01-01, and a past day is kept, not moved forward.
TEST_P(WhenInputTest, ResolvesToABucketAndADay) {
    const WhenCase& c = GetParam();
    EXPECT_EQ(c.input.resolved(Day(c.today)), (ResolvedWhen{c.when, c.scheduledFor}));
}

INSTANTIATE_TEST_SUITE_P(
    Enums, WhenInputTest,
    ::testing::Values(
        WhenCase{"inbox", WhenInput::inbox(), "2026-03-05", Bucket::inbox, std::nullopt},
        WhenCase{"today", WhenInput::today(), "2026-03-05", Bucket::anytime, Day("2026-03-05")},
        WhenCase{"tomorrow", WhenInput::tomorrow(), "2026-03-05", Bucket::anytime,
                 Day("2026-03-06")},
        WhenCase{"tomorrowAtNewYear", WhenInput::tomorrow(), "2025-12-31", Bucket::anytime,
                 Day("2026-01-01")},
        WhenCase{"anytime", WhenInput::anytime(), "2026-03-05", Bucket::anytime, std::nullopt},
        WhenCase{"someday", WhenInput::someday(), "2026-03-05", Bucket::someday, std::nullopt},
        WhenCase{"onAPastDay", WhenInput::on(Day("2020-01-01")), "2026-03-05", Bucket::anytime,
                 Day("2020-01-01")},
        WhenCase{"onAFutureDay", WhenInput::on(Day("2027-01-01")), "2026-03-05", Bucket::anytime,
                 Day("2027-01-01")}),
    [](const auto& info) { return std::string(info.param.name); });

// Equality and hashing include the day, so two on() values differ by their date; day() is set only
// for on().
TEST(Enums, WhenInputsEqualByCaseAndDay) {
    EXPECT_EQ(WhenInput::today(), WhenInput::today());
    EXPECT_NE(WhenInput::today(), WhenInput::tomorrow());
    EXPECT_EQ(WhenInput::on(Day("2026-03-05")), WhenInput::on(Day("2026-03-05")));
    EXPECT_NE(WhenInput::on(Day("2026-03-05")), WhenInput::on(Day("2026-03-06")));
    EXPECT_EQ(WhenInput::on(Day("2026-03-05")).day(), Day("2026-03-05"));
    EXPECT_FALSE(WhenInput::today().day());
    std::unordered_set<WhenInput> set{WhenInput::inbox(), WhenInput::on(Day("2026-03-05")),
                                      WhenInput::on(Day("2026-03-05")),
                                      WhenInput::on(Day("2026-03-06"))};
    EXPECT_EQ(set.size(), 3u);
}

// All 4000 IDs must be distinct and made only from idAlphabet, which leaves out i, l, o and u.
TEST(Identifiers, AreTwelveCharactersOfTheAlphabetDrawnEvenly) {
    EXPECT_EQ(idAlphabet.size(), 32u);
    std::set<std::string> ids;
    std::map<char, int> counts;
    constexpr int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const std::string id = makeID();
        ASSERT_EQ(id.size(), 12u);
        for (char c : id) {
            ASSERT_NE(idAlphabet.find(c), std::string_view::npos) << id;
            ++counts[c];
        }
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(draws));
    for (char c : std::string_view("ilou")) {
        EXPECT_EQ(counts.count(c), 0u);
    }
    // 48000 characters over 32 symbols: 1500 each expected; a skew of a whole bit (a symbol
    // never or twice as often drawn) is far outside these bounds.
    ASSERT_EQ(counts.size(), 32u);
    for (const auto& [c, n] : counts) {
        EXPECT_GT(n, 1300) << c;
        EXPECT_LT(n, 1700) << c;
    }
}

// Each thread fills its own set, so the test shares nothing between threads; a union of exactly
// 2000 means no ID was made twice, on one thread or across threads.
TEST(Identifiers, CanBeMadeFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<std::set<std::string>> made(4);
    for (auto& set : made) {
        threads.emplace_back([&set] {
            for (int i = 0; i < 500; ++i) {
                set.insert(makeID());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> all;
    for (const auto& set : made) {
        all.insert(set.begin(), set.end());
    }
    EXPECT_EQ(all.size(), 2000u);
}

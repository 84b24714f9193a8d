// The rules that depend on time (token life, code life, rate-limit window, tombstone life),
// driven in-process with a clock the test moves.

#include "ServerProcess.h"

#include "Accounts.h"
#include "Crypto.h"
#include "Mailer.h"
#include "RateLimiter.h"
#include "Records.h"
#include "SQLiteStorage.h"

#include "Model/JSON.h"
#include "Model/JSONValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>

namespace quilm::server {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Storage, hasher, mailer, accounts and records are built in a temporary folder, in-process, each
// given clock(), which reads the member now. A test moves time by changing now. Members are built
// in declaration order, so now and folder exist before storage needs folder.
class TimeRulesTest : public ::testing::Test {
protected:
    TimeRulesTest()
        : folder(makeFolder()), storage(folder / "quilm.sqlite3"), hasher(1, 8192),
          mailer(folder / "mail", clock()), accounts(storage, hasher, mailer, clock()),
          records(storage, clock()) {}

    ~TimeRulesTest() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // mkdtemp rewrites the XXXXXX in place, so the pattern must sit in a writable buffer, here a
    // non-const string's data().
    static fs::path makeFolder() {
        std::string pattern = (fs::temp_directory_path() / "quilm-time-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    // The lambda captures this, not a copy of now, so each call reads now as it stands at that
    // moment.
    Clock clock() {
        return [this] { return now; };
    }

    // On an error the EXPECT records the message and an empty string comes back. json() then
    // decodes that to a null value instead of stopping the test.
    static std::string text(const APIResult<std::string>& reply) {
        EXPECT_TRUE(reply) << (reply ? "" : reply.error().message);
        return reply.value_or("");
    }

    static JSONValue json(const APIResult<std::string>& reply) {
        return decodeJSON<JSONValue>(text(reply)).value_or(JSONValue());
    }

    // Signs up and gives the bearer text.
    std::string signUp(const std::string& email) {
        // The signup reply nests the bearer text at token.token.
        const JSONValue reply = json(accounts.signIn(
            SignInMode::signup, R"({"email":")" + email + R"(","password":"correct horse"})",
            "127.0.0.1"));
        return reply.find("token")->find("token")->asString();
    }

    bool accepted(const std::string& token) {
        return accounts.authenticate("Bearer " + token).has_value();
    }

    TimePoint now = std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + 9h;
    fs::path folder;
    SQLiteStorage storage;
    PasswordHasher hasher;
    Mailer mailer;
    Accounts accounts;
    Records records;
};

// After 59 idle days the session is accepted, and that use renews it. The next 59 days pass the
// same way, 118 in total, and 61 more exceed the limit. The API token made at the start is still
// accepted at 179 days.
TEST_F(TimeRulesTest, SessionTokensLapseAfterSixtyIdleDaysApiTokensDoNot) {
    const std::string session = signUp("a@example.com");
    const Caller caller = *accounts.authenticate("Bearer " + session);
    const std::string api =
        json(accounts.createToken(caller, R"({"name":"script"})")).find("token")->asString();

    // Use keeps a session alive, however long in total.
    now += 59 * 24h;
    EXPECT_TRUE(accepted(session));
    now += 59 * 24h;
    EXPECT_TRUE(accepted(session));
    now += 61 * 24h;
    EXPECT_FALSE(accepted(session));
    EXPECT_FALSE(accepted(session)) << "a lapsed token stays lapsed";
    EXPECT_TRUE(accepted(api));
}

TEST_F(TimeRulesTest, LastUsedAtFollowsUseToTheMinute) {
    const std::string session = signUp("b@example.com");
    const Caller caller = *accounts.authenticate("Bearer " + session);
    const auto lastUsed = [&] {
        return json(accounts.tokens(caller))
            .find("tokens")
            ->asArray()[0]
            .find("lastUsedAt")
            ->asString();
    };
    // lastUsedAt starts at the sign-up time, 09:00. Use at 09:10 moves it, but use 30 seconds
    // later does not. At 31 seconds more, 61 seconds after the stored 09:10, it moves to 09:11:01.
    // So it is rewritten only once a minute has passed, and holds the exact second.
    EXPECT_EQ(lastUsed(), "2026-03-05T09:00:00.000Z");
    now += 10min;
    ASSERT_TRUE(accepted(session));
    EXPECT_EQ(lastUsed(), "2026-03-05T09:10:00.000Z");
    now += 30s;
    ASSERT_TRUE(accepted(session));
    EXPECT_EQ(lastUsed(), "2026-03-05T09:10:00.000Z");
    now += 31s;
    ASSERT_TRUE(accepted(session));
    EXPECT_EQ(lastUsed(), "2026-03-05T09:11:01.000Z");
}

TEST_F(TimeRulesTest, AResetCodeWorksForThirtyMinutes) {
    signUp("early@example.com");
    signUp("late@example.com");
    ASSERT_TRUE(accounts.forgotPassword(R"({"email":"early@example.com"})", "127.0.0.1"));
    ASSERT_TRUE(accounts.forgotPassword(R"({"email":"late@example.com"})", "127.0.0.1"));
    // Both codes are issued at the same moment and read back from the mailed files.
    const std::string early = *quilm::test::latestResetCodeIn(folder / "mail", "early@example.com");
    const std::string late = *quilm::test::latestResetCodeIn(folder / "mail", "late@example.com");

    const auto reset = [&](const std::string& code) {
        return accounts.resetPassword(R"({"token":")" + code + R"(","password":"new password"})",
                                      "127.0.0.1");
    };
    // At 29 minutes the early code still works. At 31 minutes the late code, issued at the same
    // moment, is refused as invalid_token.
    now += 29min;
    EXPECT_TRUE(reset(early));
    now += 2min;
    APIResult<std::string> expired = reset(late);
    ASSERT_FALSE(expired);
    EXPECT_EQ(expired.error().code, "invalid_token");
}

TEST_F(TimeRulesTest, TheRateLimitLiftsWhenTheWindowHasPassed) {
    // The limit is 3 failures in a 15-minute window. Failures are recorded at minutes 0, 1 and 2,
    // and the loop ends at minute 3.
    RateLimiter limiter(3, std::chrono::minutes(15), clock());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(limiter.blocked("k"));
        limiter.recordFailure("k");
        now += 1min;
    }
    EXPECT_TRUE(limiter.blocked("k"));
    // Each key is counted on its own.
    EXPECT_FALSE(limiter.blocked("other"));
    // The first failure leaves the window 15 minutes after it happened.
    now += 12min - 1s;
    EXPECT_TRUE(limiter.blocked("k"));
    now += 1s;
    EXPECT_FALSE(limiter.blocked("k"));
    limiter.recordFailure("k");
    EXPECT_TRUE(limiter.blocked("k"));
    limiter.clear("k");
    EXPECT_FALSE(limiter.blocked("k"));
}

TEST_F(TimeRulesTest, FloodsOfSignUpsResetMailsAndProbesAreCutOffForAnHour) {
    const auto status = [](const APIResult<std::string>& reply) {
        return reply ? 200 : reply.error().status;
    };
    const auto enter = [&](const std::string& email, bool create, const std::string& from) {
        return status(accounts.signIn(SignInMode::enter,
                                      R"({"email":")" + email +
                                          R"(","password":"correct horse","create":)" +
                                          (create ? "true" : "false") + "}",
                                      from));
    };
    const auto forgot = [&](const std::string& email, const std::string& from) {
        return status(accounts.forgotPassword(R"({"email":")" + email + R"("})", from));
    };
    // Sign-ups per address.
    for (std::size_t i = 0; i < Accounts::maxSignUps; ++i)
        ASSERT_EQ(enter("new" + std::to_string(i) + "@example.com", true, "10.0.0.1"), 200);
    // The limit counts sign-ups per address, so another address still gets in. Signing in to an
    // existing account from the limited address is not counted as a sign-up.
    EXPECT_EQ(enter("one.more@example.com", true, "10.0.0.1"), 429);
    EXPECT_EQ(enter("one.more@example.com", true, "10.0.0.2"), 200);
    EXPECT_EQ(enter("new0@example.com", false, "10.0.0.1"), 200) << "signing in is not a sign-up";

    // Reset e-mails per e-mail, whatever the address, and per address, whatever the e-mail.
    for (std::size_t i = 0; i < Accounts::maxResetMailsPerEmail; ++i)
        ASSERT_EQ(forgot("new1@example.com", "10.1.0." + std::to_string(i)), 200);
    // The per-e-mail limit holds across addresses. The mail count equalling the limit shows the
    // refused request sent no mail.
    EXPECT_EQ(forgot("new1@example.com", "10.1.1.1"), 429);
    EXPECT_EQ(quilm::test::mailsIn(folder / "mail").size(), Accounts::maxResetMailsPerEmail);
    for (std::size_t i = 0; i < Accounts::maxResetMailsPerAddress; ++i)
        ASSERT_EQ(forgot("anyone" + std::to_string(i) + "@example.com", "10.2.0.1"), 200);
    EXPECT_EQ(forgot("new2@example.com", "10.2.0.1"), 429);
    EXPECT_EQ(forgot("new2@example.com", "10.2.0.2"), 200);

    // Asking after e-mails that have no account counts against the address.
    for (std::size_t i = 0; i < Accounts::maxFailures; ++i)
        ASSERT_EQ(enter("ghost" + std::to_string(i) + "@example.com", false, "10.3.0.1"), 404);
    // After maxFailures lookups of missing accounts, the address gets 429 for any e-mail,
    // including an account that exists.
    EXPECT_EQ(enter("ghost@example.com", false, "10.3.0.1"), 429);
    EXPECT_EQ(enter("new3@example.com", false, "10.3.0.1"), 429);

    // After one floodWindow, all three limits lift together.
    now += Accounts::floodWindow;
    EXPECT_EQ(enter("later@example.com", true, "10.0.0.1"), 200);
    EXPECT_EQ(forgot("new1@example.com", "10.1.1.1"), 200);
    EXPECT_EQ(enter("new3@example.com", false, "10.3.0.1"), 200);
}

TEST_F(TimeRulesTest, AnIpv6HostCountsByItsSlash64AndMappedIpv4AsIpv4) {
    const auto probe = [&](const std::string& from) {
        auto reply = accounts.signIn(
            SignInMode::login, R"({"email":"ghost@example.com","password":"correct horse"})", from);
        return reply ? 200 : reply.error().status;
    };
    // Every address of one /64 is one client.
    for (std::size_t i = 0; i < Accounts::maxFailures; ++i)
        ASSERT_EQ(probe("2001:db8:0:7::" + std::to_string(i + 1)), 404);
    // The loop used ::1 onward inside one /64, so the highest address of that /64 is already
    // blocked. 2001:db8:0:8::1 lies in the next /64 and is counted apart.
    EXPECT_EQ(probe("2001:db8:0:7:ffff:ffff:ffff:ffff"), 429);
    EXPECT_EQ(probe("2001:db8:0:8::1"), 404) << "the next /64 is another client";
    for (std::size_t i = 0; i < Accounts::maxFailures; ++i)
        ASSERT_EQ(probe("::ffff:192.0.2.7"), 404);
    // Failures from the IPv4-mapped IPv6 form count against the plain IPv4 address.
    EXPECT_EQ(probe("192.0.2.7"), 429);
}

TEST_F(TimeRulesTest, OldPurgesAreForgottenAndPullsFromBeforeThemBecomeFull) {
    signUp("c@example.com");
    const std::string account = storage.accountsByEmailKey("c@example.com").at(0).id;
    const auto sync = [&](std::int64_t since) {
        return decodeJSON<SyncResponse>(text(records.sync(account, since))).value();
    };
    text(records.create(RecordKind::task, account, R"({"id":"old"})"));
    text(records.trash(RecordKind::task, account, "old"));
    text(records.emptyTrash(account));
    // While the first purge is still remembered, a pull from rev 1 is answered as a delta.
    const std::int64_t afterFirstPurge = sync(0).rev;
    EXPECT_FALSE(sync(1).full);

    // One hour past tombstoneLife, a second purge happens. A pull from rev 1 now predates a
    // forgotten purge and gets a full reply. A pull from afterFirstPurge is still a delta, holding
    // only the new purge.
    now += Records::tombstoneLife + 1h;
    text(records.create(RecordKind::task, account, R"({"id":"new"})"));
    text(records.trash(RecordKind::task, account, "new"));
    text(records.emptyTrash(account));

    EXPECT_TRUE(sync(1).full) << "the first purge is forgotten";
    const SyncResponse delta = sync(afterFirstPurge);
    EXPECT_FALSE(delta.full);
    ASSERT_EQ(delta.tasks.size(), 1u);
    EXPECT_EQ(delta.tasks[0].id, "new");
    EXPECT_TRUE(delta.tasks[0].purged);
}

// The clock stands still: a task trashed on its own in the same millisecond as its project's
// trash must still stay in the Trash when the project comes back.
TEST_F(TimeRulesTest, ARestoredProjectBringsBackOnlyTheTasksItsTrashTook) {
    signUp("d@example.com");
    const std::string account = storage.accountsByEmailKey("d@example.com").at(0).id;
    text(records.create(RecordKind::project, account, R"({"id":"p","title":"P"})"));
    for (const char* id : {"own", "taken"}) {
        text(records.create(RecordKind::task, account,
                            std::string(R"({"id":")") + id + R"(","projectId":"p"})"));
    }
    // "own" is trashed on its own, then the project's trash takes "taken". The clock does not
    // move, so both carry the same deletedAt, and restore must tell them apart by something other
    // than time.
    text(records.trash(RecordKind::task, account, "own"));
    text(records.trash(RecordKind::project, account, "p"));
    text(records.restore(RecordKind::project, account, "p"));

    const SyncResponse state = decodeJSON<SyncResponse>(text(records.sync(account, 0))).value();
    for (const QuilmTask& task : state.tasks)
        EXPECT_EQ(task.deletedAt.has_value(), task.id == "own") << task.id;
}

// Tasks tying on a list's key are listed as the app lists them, not as their rows are stored:
// by position, then the older first, then by id; finished or trashed at one moment, the older
// first, then by id. The clock stands still for the ties and steps back for an older task.
TEST_F(TimeRulesTest, TiedTasksAreListedInTheAppsOrder) {
    // The cases cover inbox, the unfiltered list, upcoming (dated after today), logbook
    // (completed) and trash. In every case the four tasks tie on position.
    const Day today("2026-03-05");
    struct Case {
        std::optional<ListKind> list;
        const char* fields;
        // After all are made, at one moment.
        std::function<void(const std::string& account, const std::string& id)> then;
    };
    const auto complete = [&](const std::string& account, const std::string& id) {
        text(records.update(RecordKind::task, account, id, R"({"status":"completed"})"));
    };
    const auto trash = [&](const std::string& account, const std::string& id) {
        text(records.trash(RecordKind::task, account, id));
    };
    const std::vector<Case> cases{
        {ListKind::inbox, R"("position":1)", nullptr},
        {std::nullopt, R"("position":1)", nullptr},
        {ListKind::upcoming, R"("position":1,"when":"2026-03-10")", nullptr},
        {ListKind::logbook, R"("position":1)", complete},
        {ListKind::trash, R"("position":1)", trash},
    };
    const TimePoint start = now;
    for (const Case& c : cases) {
        const std::string name = c.list ? std::string(toString(*c.list)) : "all";
        SCOPED_TRACE(name);
        signUp(name + "@example.com");
        const std::string account = storage.accountsByEmailKey(name + "@example.com").at(0).id;
        // Stored in this order; "old" last, though stamped an hour before the others.
        const std::vector<std::string> stored{"m", "z", "a", "old"};
        for (const std::string& id : stored) {
            now = id == "old" ? start - 1h : start;
            text(records.create(RecordKind::task, account,
                                R"({"id":")" + id + R"(",)" + c.fields + "}"));
        }
        // The completion or trash step runs for every task at start+1h, so those times tie too.
        now = start + 1h;
        if (c.then) {
            for (const std::string& id : stored)
                c.then(account, id);
        }
        now = start;

        std::unique_ptr<PieceWriter> writer = records.tasks(account, c.list, today).value();
        std::string out;
        // next() appends pieces to out until it returns false. The maximum size lets each call add
        // as much as it will.
        while (writer->next(out, std::numeric_limits<std::size_t>::max())) {
        }
        const JSONValue reply = json(out);
        ASSERT_NE(reply.find("tasks"), nullptr) << out;
        std::vector<std::string> listed;
        for (const JSONValue& task : reply.find("tasks")->asArray())
            listed.push_back(task.find("id")->asString());
        // The tasks tie on position, so old comes first as the oldest. a, m and z tie on time too,
        // so they follow in id order, not in their stored order m, z, a.
        EXPECT_EQ(listed, (std::vector<std::string>{"old", "a", "m", "z"}));
    }
}

} // namespace
} // namespace quilm::server

// Revisions, full and delta pulls, purges from emptying the Trash, and the list views.

#include "DataFixture.h"
#include "SeededAccount.h"

#include <algorithm>
#include <set>

namespace quilm::test {
namespace {

using SyncTest = DataFixture;

// The body is compared as exact text, so key order and compact formatting are pinned along with
// the content: rev 0 and full true for an account with no writes.
TEST_F(SyncTest, AFreshAccountPullsAnEmptyFullReply) {
    Reply reply = api->get("/v1/sync");
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body,
              R"({"rev":0,"full":true,"tasks":[],"projects":[],"areas":[],"headings":[]})");
}

// Revisions rise with each write across record kinds, so the area's rev is above both tasks'. A
// full pull reports the newest record's rev.
TEST_F(SyncTest, EveryChangeRaisesTheRevisionAndDeltasCarryOnlyNewerRecords) {
    const QuilmTask a = task(R"({"id":"a"})");
    const QuilmTask b = task(R"({"id":"b"})");
    const Area area = write<Area>("POST", "/v1/areas", R"({"id":"ar","title":"A"})");
    EXPECT_LT(a.rev, b.rev);
    EXPECT_LT(b.rev, area.rev);

    const SyncResponse full = pull();
    EXPECT_TRUE(full.full);
    EXPECT_EQ(full.rev, area.rev);
    EXPECT_EQ(full.tasks.size(), 2u);

    // The PATCH gives task a a rev above full.rev. The delta from full.rev therefore holds only
    // that task, field for field as the PATCH returned it, and no areas.
    const QuilmTask changed = write<QuilmTask>("PATCH", "/v1/tasks/a", R"({"title":"A!"})");
    const SyncResponse delta = pull(full.rev);
    EXPECT_FALSE(delta.full);
    EXPECT_EQ(delta.rev, changed.rev);
    ASSERT_EQ(delta.tasks.size(), 1u);
    EXPECT_EQ(delta.tasks[0], changed);
    EXPECT_TRUE(delta.areas.empty());

    // A delta from the newest rev is empty and keeps the same rev, so an up-to-date client sees
    // nothing change.
    const SyncResponse nothing = pull(delta.rev);
    EXPECT_FALSE(nothing.full);
    EXPECT_TRUE(nothing.tasks.empty());
    EXPECT_EQ(nothing.rev, delta.rev);
}

TEST_F(SyncTest, FullRepliesKeepTrashedTasksAndProjectsButNotTrashedAreasAndHeadings) {
    task(R"({"id":"t"})");
    project(R"({"id":"p","title":"P"})");
    write<Area>("POST", "/v1/areas", R"({"id":"ar","title":"A"})");
    write<Heading>("POST", "/v1/headings", R"({"id":"h","projectId":"p","title":"H"})");
    // beforeTrash is taken after all four creates, so the later delta holds only what the four
    // deletes changed.
    const std::int64_t beforeTrash = pull().rev;
    write<QuilmTask>("DELETE", "/v1/tasks/t");
    write<Project>("DELETE", "/v1/projects/p");
    write<Area>("DELETE", "/v1/areas/ar");
    write<Heading>("DELETE", "/v1/headings/h");

    // A full reply keeps the trashed task and project, with deletedAt set, and leaves the trashed
    // area and heading out.
    const SyncResponse full = pull();
    ASSERT_EQ(full.tasks.size(), 1u);
    EXPECT_TRUE(full.tasks[0].deletedAt);
    ASSERT_EQ(full.projects.size(), 1u);
    EXPECT_TRUE(full.projects[0].deletedAt);
    EXPECT_TRUE(full.areas.empty());
    EXPECT_TRUE(full.headings.empty());

    // A delta tells clients that have them that the area and heading went to the Trash.
    const SyncResponse delta = pull(beforeTrash);
    ASSERT_EQ(delta.areas.size(), 1u);
    EXPECT_TRUE(delta.areas[0].deletedAt);
    ASSERT_EQ(delta.headings.size(), 1u);
    EXPECT_TRUE(delta.headings[0].deletedAt);
}

// A since of 1000, beyond the account's current rev, cannot be answered as a delta, so the reply
// falls back to full with every task. A since that is negative, not an integer, or empty is a 400
// instead.
TEST_F(SyncTest, ASinceTheServerCannotAnswerGetsAFullReply) {
    task(R"({"id":"t"})");
    const SyncResponse ahead = pull(1000);
    EXPECT_TRUE(ahead.full);
    EXPECT_EQ(ahead.tasks.size(), 1u);
    for (const char* since : {"-1", "abc", "1.5", ""}) {
        Reply reply = api->get(std::string("/v1/sync?since=") + since);
        EXPECT_EQ(reply.status, 400) << since;
        EXPECT_EQ(reply.errorCode(), "invalid_request");
    }
}

TEST_F(SyncTest, EmptyingTheTrashPurgesOnceInDeltasAndForGoodInFullReplies) {
    task(R"({"id":"keep"})");
    task(R"({"id":"gone"})");
    project(R"({"id":"p","title":"P"})");
    task(R"({"id":"inP","headingId":null,"projectId":"p"})");
    write<QuilmTask>("DELETE", "/v1/tasks/gone");
    write<Project>("DELETE", "/v1/projects/p");
    // seen is taken after both trashes, so the delta after emptying the Trash holds only the
    // purges.
    const std::int64_t seen = pull().rev;

    Reply emptied = api->post("/v1/trash/empty", "");
    ASSERT_EQ(emptied.status, 200) << emptied.body;

    // Emptying takes the trashed task, the trashed project and inP, the task inside that project,
    // which was never trashed on its own. Each comes back once with purged set, and keep is not in
    // the delta.
    const SyncResponse delta = pull(seen);
    std::set<std::string> purgedIds;
    for (const QuilmTask& t : delta.tasks) {
        EXPECT_TRUE(t.purged) << t.id;
        purgedIds.insert(t.id);
    }
    EXPECT_EQ(purgedIds, (std::set<std::string>{"gone", "inP"}));
    ASSERT_EQ(delta.projects.size(), 1u);
    EXPECT_TRUE(delta.projects[0].purged);

    // A delta from after the purge is empty; the full pull below shows purged records are left out
    // for good.
    EXPECT_TRUE(pull(delta.rev).tasks.empty()) << "a purge travels once";
    const SyncResponse full = pull();
    ASSERT_EQ(full.tasks.size(), 1u);
    EXPECT_EQ(full.tasks[0].id, "keep");
    EXPECT_TRUE(full.projects.empty());

    // Gone for good: no write reaches it, and a retried create gets the purged record back.
    EXPECT_EQ(api->patch("/v1/tasks/gone", R"({"title":"back?"})").status, 404);
    EXPECT_EQ(api->post("/v1/tasks/gone/restore", "").status, 404);
    EXPECT_EQ(api->del("/v1/projects/p").status, 404);
    // This create returns 200 with purged set, and the full pull still has one task, so the id
    // stays taken and no new task is made from it.
    EXPECT_TRUE(task(R"({"id":"gone","title":"again"})").purged);
    EXPECT_EQ(pull().tasks.size(), 1u);

    // Emptying an empty Trash changes nothing.
    const std::int64_t rev = pull().rev;
    // Nothing is measured by the rev: with nothing purged, no new revision appears for clients to
    // pull.
    ASSERT_EQ(api->post("/v1/trash/empty", "").status, 200);
    EXPECT_EQ(pull().rev, rev);
}

// The raw body goes through the client's own decoder, so escapes, non-ASCII text, tags and the
// checklist must survive. Re-encoding the task must match the stored task byte for byte.
TEST_F(SyncTest, ThePullIsWhatTheClientDecodes) {
    task(R"({"id":"t","title":"Ünïcode \"quoted\"\n","tags":["a","b"],"checklist":[)"
         R"({"id":"c","title":"step","done":false}],"deadline":"2030-01-01","when":"2029-12-31"})");
    Reply reply = api->get("/v1/sync");
    Decoded<SyncResponse> decoded = decodeJSON<SyncResponse>(reply.body);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const QuilmTask& t = decoded->tasks.at(0);
    EXPECT_EQ(t.title, "Ünïcode \"quoted\"\n");
    // A dated when decodes into scheduledFor for that day, with the when bucket set to anytime.
    EXPECT_EQ(t.scheduledFor, Day("2029-12-31"));
    EXPECT_EQ(t.when, Bucket::anytime);
    EXPECT_EQ(encodeJSON(t).value(), encodeJSON(storedTask("t")).value());
}

TEST_F(SyncTest, TaskListsFollowTheListRulesWithTheAccountsDay) {
    // The dates come from the account's today as /v1/me reports it, not from the test machine's
    // clock.
    const std::string today = api->get("/v1/me")["today"].asString();
    const std::string tomorrow = Day(today).adding(1).rawValue();
    task(R"({"id":"inbox","position":3})");
    // todayLate is created before todayEarly but has the higher position. The today and anytime
    // lists ordering Early before Late shows sorting by position, not by creation.
    task(R"({"id":"todayLate","when":")" + today + R"(","position":2})");
    task(R"({"id":"todayEarly","when":")" + today + R"(","position":1})");
    task(R"({"id":"upcoming","when":")" + tomorrow + R"("})");
    task(R"({"id":"someday","when":"someday"})");
    task(R"({"id":"logged","status":"completed","when":"anytime"})");
    task(R"({"id":"trashed"})");
    write<QuilmTask>("DELETE", "/v1/tasks/trashed");

    const auto ids = [&](const std::string& query) {
        Reply reply = api->get("/v1/tasks" + query);
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::vector<std::string> result;
        for (const JSONValue& t : reply["tasks"].asArray())
            result.push_back(t.find("id")->asString());
        return result;
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids("?view=inbox"), Ids{"inbox"});
    EXPECT_EQ(ids("?view=today"), (Ids{"todayEarly", "todayLate"}));
    EXPECT_EQ(ids("?view=upcoming"), Ids{"upcoming"});
    // Tasks dated today also appear under anytime; the task dated tomorrow does not.
    EXPECT_EQ(ids("?view=anytime"), (Ids{"todayEarly", "todayLate"}));
    EXPECT_EQ(ids("?view=someday"), Ids{"someday"});
    EXPECT_EQ(ids("?view=logbook"), Ids{"logged"});
    EXPECT_EQ(ids("?view=trash"), Ids{"trashed"});
    // With no view, all seven are listed, including the completed and trashed ones. An unknown
    // view name is rejected.
    EXPECT_EQ(ids("").size(), 7u);
    EXPECT_EQ(api->get("/v1/tasks?view=done").errorCode(), "invalid_request");
}

// Each list comes in the order the app sorts it, ties and missing days included, and is sent
// in chunks as it is read rather than built whole first.
TEST_F(SyncTest, TaskListsAreStreamedInTheAppsOrder) {
    const Day today(api->get("/v1/me")["today"].asString());
    const char* whens[] = {"inbox", "anytime", "someday"};
    // Sixty tasks are spread across every list. n%3 picks inbox, anytime or someday, and n%4==1
    // swaps in a day from today-2 to today+2. Positions repeat from 0 to 6, so ties are common.
    // Every sixth task is completed and every ninth trashed. For n=9: inbox at first, then 9%4=1
    // gives today+(4-2)=today+2, position 2, then trashed.
    for (int n = 0; n < 60; ++n) {
        const std::string id = "t" + std::to_string(n);
        std::string when = whens[n % 3];
        if (n % 4 == 1)
            when = today.adding(n % 5 - 2).rawValue();
        task(R"({"id":")" + id + R"(","when":")" + when + R"(","position":)" +
             std::to_string(n % 7) + "}");
        if (n % 6 == 0)
            write<QuilmTask>("PATCH", "/v1/tasks/" + id, R"({"status":"completed"})");
        if (n % 9 == 0)
            write<QuilmTask>("DELETE", "/v1/tasks/" + id);
    }
    // The expected lists come from the full pull, filtered by the app's isIn and ordered by its
    // sorted. nullopt stands for the unfiltered list.
    const std::vector<QuilmTask> all = pull().tasks;
    std::vector<std::optional<ListKind>> lists = {std::nullopt};
    lists.insert(lists.end(), allCases<ListKind>.begin(), allCases<ListKind>.end());
    for (const std::optional<ListKind> list : lists) {
        const std::string view = list ? std::string(toString(*list)) : "";
        SCOPED_TRACE(view);
        std::vector<QuilmTask> expected;
        for (const QuilmTask& t : all)
            if (!list || t.isIn(*list, today))
                expected.push_back(t);
        // Ties as the app's store settles them: it hands the list's stable sort tasks in id
        // order.
        std::ranges::sort(expected, {}, &QuilmTask::id);
        expected = sorted(std::move(expected), list);
        std::vector<std::string> wanted;
        for (const QuilmTask& t : expected)
            wanted.push_back(t.id);

        // nullopt maps to /v1/tasks with no view, matching the unfiltered expectation above.
        Reply reply = api->get(list ? "/v1/tasks?view=" + view : "/v1/tasks");
        ASSERT_EQ(reply.status, 200) << reply.body;
        std::vector<std::string> got;
        for (const JSONValue& t : reply["tasks"].asArray())
            got.push_back(t.find("id")->asString());
        EXPECT_EQ(got, wanted);
    }

    RawConnection raw(server.port());
    // A raw request shows the wire form. Connection: close lets receive() end when the server
    // closes, and the head is cut at the blank line that ends the headers.
    ASSERT_TRUE(raw.send("GET /v1/tasks HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                         "Authorization: Bearer " +
                         api->token() + "\r\n\r\n"));
    const std::string reply = raw.receive();
    const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos) << head;
}

// A large pull is sent as it is read, from one snapshot: writes made while it is under way
// neither wait for it nor show up in it.
class LargePullTest : public DataFixture {
protected:
    // The account and 50000 tasks are written straight into the database file before the server
    // starts, so the server opens it with the data already there.
    void SetUp() override {
        token = seedAccount(server.dataDir() / "quilm.sqlite3", "large@example.com", 50000);
        ASSERT_TRUE(token);
        ASSERT_TRUE(server.start()) << server.error();
    }

    std::optional<std::string> token;
};

TEST_F(LargePullTest, IsStreamedFromOneSnapshotWhileWritesGoOn) {
    ServerClient writer(server.baseURL(), *token);

    httplib::Client reader(server.baseURL());
    std::string head;
    std::string body;
    bool wroteMeanwhile = false;
    auto reply = reader.Get(
        "/v1/sync", {{"Authorization", "Bearer " + *token}},
        [&](const httplib::Response& response) {
            for (const auto& [name, value] : response.headers)
                head += name + ": " + value + "\n";
            return true;
        },
        [&](const char* data, std::size_t length) {
            // Both writes run inside the first body-chunk callback, while the pull is still being
            // received. Each must get its 200 before reading resumes, so writes do not wait for
            // the pull to finish.
            if (!wroteMeanwhile) {
                wroteMeanwhile = true;
                EXPECT_EQ(writer.patch("/v1/tasks/t0", R"({"title":"changed"})").status, 200);
                EXPECT_EQ(writer.post("/v1/tasks", R"({"id":"new"})").status, 200);
            }
            body.append(data, length);
            return true;
        });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(wroteMeanwhile);
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos) << head;

    const Decoded<SyncResponse> during = decodeJSON<SyncResponse>(body);
    ASSERT_TRUE(during) << body.substr(0, 200);
    // The streamed body is the snapshot from before the writes: rev 1, 50000 tasks, t0 with its
    // old title and no task called new.
    EXPECT_EQ(during->rev, 1);
    EXPECT_TRUE(during->full);
    ASSERT_EQ(during->tasks.size(), 50000u);
    EXPECT_NE(byId(during->tasks, "t0")->title, "changed");
    EXPECT_FALSE(byId(during->tasks, "new"));

    // A pull made after the stream has ended sees both writes.
    const Decoded<SyncResponse> after = decodeJSON<SyncResponse>(writer.get("/v1/sync").body);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->tasks.size(), 50001u);
    EXPECT_EQ(byId(after->tasks, "t0")->title, "changed");
}

} // namespace
} // namespace quilm::test

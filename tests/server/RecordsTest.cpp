// The writes the app queues, as the server answers them: creates with the store's defaults,
// changes, refusals of bad input and unknown ids, and the separation of accounts.

#include "DataFixture.h"
#include "HTTPAPI.h"

#include "Model/Limits.h"

#include <chrono>

namespace quilm::test {
namespace {

using RecordsTest = DataFixture;
using server::HTTPAPI;

// Gives the top-level keys of a JSON object text, in written order and joined by commas, or ""
// when the text is not valid JSON. For {"a":{"b":1},"c":[2]} it gives "a,c".
std::string keysOf(const std::string& objectText) {
    std::string keys;
    Decoded<JSONValue> parsed = decodeJSON<JSONValue>(objectText);
    // JSONValue forgets the order, so read the keys off the text: every "key": at depth one.
    int depth = 0;
    for (std::size_t i = 0; i < objectText.size(); ++i) {
        const char c = objectText[i];
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        else if (c == '"') {
            // Finds the closing quote of the string that starts at i.
            const std::size_t end = objectText.find('"', i + 1);
            // A key is a string at depth one followed directly by a colon. A string value is
            // followed by a comma or a brace instead, so it is not taken.
            if (depth == 1 && objectText[end + 1] == ':')
                keys += (keys.empty() ? "" : ",") + objectText.substr(i + 1, end - i - 1);
            // Jumps past the whole string, so braces or brackets inside it never change the depth.
            i = end;
        }
    }
    // The parse result is checked only here, so the scan above runs even on invalid text but its
    // keys are dropped.
    return parsed ? keys : "";
}

TEST_F(RecordsTest, ACreateAsTheStoreSendsItAnswersTheWholeRecord) {
    Reply reply =
        api->post("/v1/tasks", R"({"id":"t1","title":"Buy milk","notes":"","when":"inbox",)"
                               R"("deadline":null,"tags":[],"checklist":[],)"
                               R"("position":1735689600000})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    // The sent "deadline":null does not appear, and neither does any other field without a value;
    // the keys come in the model encoder's order.
    EXPECT_EQ(keysOf(reply.body), "id,title,notes,status,when,tags,checklist,position,purged,"
                                  "createdAt,updatedAt,rev");
    Decoded<QuilmTask> task = decodeJSON<QuilmTask>(reply.body);
    ASSERT_TRUE(task);
    // The reply is exactly the model's JSON form of the record.
    EXPECT_EQ(encodeJSON(*task).value(), reply.body);
    EXPECT_EQ(task->title, "Buy milk");
    EXPECT_EQ(task->status, TaskStatus::open);
    EXPECT_EQ(task->when, Bucket::inbox);
    EXPECT_EQ(task->position, 1735689600000.0);
    EXPECT_EQ(task->createdAt, task->updatedAt);
    // 24 characters is the length of a stamp such as 2026-01-01T00:00:00.000Z.
    EXPECT_EQ(task->createdAt.size(), 24u);
    EXPECT_GT(task->rev, 0);
    // The stored record must equal the one the reply described.
    EXPECT_EQ(storedTask("t1"), *task);
}

TEST_F(RecordsTest, CreatesFillWhatTheBodyLeavesOutAsTheStoreWould) {
    // Heading h is created inside project p, so a task naming h can take its project from it.
    write<Project>("POST", "/v1/projects", R"({"id":"p","title":"P","areaId":null,"position":1})");
    write<Heading>("POST", "/v1/headings",
                   R"({"id":"h","projectId":"p","title":"H","position":1})");
    // Each case gives a body and the placement the server should derive from it. A day in when
    // becomes anytime with scheduledFor set. A known heading overrides the given project (e takes
    // p, not q) and drops the area. An unknown heading ("nope") is dropped, leaving the project. A
    // project drops an area given beside it. An explicit inbox is kept.
    struct Case {
        const char* body;
        Bucket when;
        std::optional<std::string> scheduledFor, projectId, areaId, headingId;
    } cases[] = {
        {R"({"id":"a","when":"2030-01-02"})", Bucket::anytime, "2030-01-02", {}, {}, {}},
        {R"({"id":"b","when":"someday"})", Bucket::someday, {}, {}, {}, {}},
        {R"({"id":"c","headingId":null,"projectId":"p"})", Bucket::anytime, {}, "p", {}, {}},
        {R"({"id":"d","headingId":null,"projectId":null,"areaId":"x"})",
         Bucket::anytime,
         {},
         {},
         "x",
         {}},
        {R"({"id":"e","headingId":"h","projectId":"q","areaId":"x"})",
         Bucket::anytime,
         {},
         "p",
         {},
         "h"},
        {R"({"id":"f","headingId":"nope","projectId":"p"})", Bucket::anytime, {}, "p", {}, {}},
        {R"({"id":"g","projectId":"p","areaId":"x","when":"inbox"})",
         Bucket::inbox,
         {},
         "p",
         {},
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        // task creates the record through the API; every body here leaves the title and tags out.
        const QuilmTask created = task(test.body);
        EXPECT_EQ(created.when, test.when);
        EXPECT_EQ(created.scheduledFor,
                  test.scheduledFor ? std::optional(Day(*test.scheduledFor)) : std::nullopt);
        EXPECT_EQ(created.projectId, test.projectId);
        EXPECT_EQ(created.areaId, test.areaId);
        EXPECT_EQ(created.headingId, test.headingId);
        EXPECT_EQ(created.title, "");
        EXPECT_TRUE(created.tags.empty());
    }

    // Without a position a new record sorts after older ones: it is the current time in ms.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const Area area = write<Area>("POST", "/v1/areas", R"({"id":"ar","title":"Home"})");
    // Allows one minute (60000 ms) between reading the clock here and the server stamping the
    // area.
    EXPECT_NEAR(area.position, static_cast<double>(now), 60000.0);
    const Project fresh = project(R"({"id":"p2","title":"New"})");
    // A project created without when or status gets anytime and open.
    EXPECT_EQ(fresh.when, Bucket::anytime);
    EXPECT_EQ(fresh.status, TaskStatus::open);
}

TEST_F(RecordsTest, PositionsWrittenAsIntegersBeyondSixtyFourBitsAreTaken) {
    // 1e20 is above the largest 64-bit integer (about 9.22e18), so the value must be read as a
    // double, not rejected as an integer overflow.
    const QuilmTask created = task(R"({"id":"t","title":"T","position":100000000000000000000})");
    EXPECT_EQ(created.position, 1e20);
    const QuilmTask moved =
        write<QuilmTask>("PATCH", "/v1/tasks/t", R"({"position":-100000000000000000000})");
    EXPECT_EQ(moved.position, -1e20);
    // The stored record, not only the reply, holds the moved position.
    EXPECT_EQ(pull().tasks.at(0).position, -1e20);
}

TEST_F(RecordsTest, ARetriedCreateAnswersTheStoredRecordAndMakesNoSecond) {
    const QuilmTask first = task(R"({"id":"t","title":"first"})");
    // The second create reuses id t with a different title and when; the reply must be the first
    // record unchanged.
    const QuilmTask again = task(R"({"id":"t","title":"second","when":"someday"})");
    EXPECT_EQ(again, first);
    EXPECT_EQ(pull().tasks.size(), 1u);
    // The revision did not move, so the retry wrote nothing.
    EXPECT_EQ(pull().rev, first.rev);
}

TEST_F(RecordsTest, ChangesFollowTheStoresRules) {
    write<Heading>("POST", "/v1/headings", R"({"id":"h","projectId":"p","title":"H"})");
    struct Case {
        const char* name;
        const char* start;
        const char* change;
        std::optional<std::string> projectId, areaId, headingId;
        Bucket when;
    } cases[] = {
        {"same project keeps the heading",
         R"({"headingId":"h"})",
         R"({"projectId":"p"})",
         "p",
         {},
         "h",
         Bucket::anytime},
        {"another project drops heading and area",
         R"({"headingId":"h"})",
         R"({"headingId":null,"projectId":"q"})",
         "q",
         {},
         {},
         Bucket::anytime},
        {"clearing the heading keeps the project",
         R"({"headingId":"h"})",
         R"({"headingId":null})",
         "p",
         {},
         {},
         Bucket::anytime},
        {"an area takes the task out of its project",
         R"({"headingId":"h"})",
         R"({"headingId":null,"projectId":null,"areaId":"a"})",
         {},
         "a",
         {},
         Bucket::anytime},
        {"filing an inbox task leaves the inbox",
         R"({"when":"inbox"})",
         R"({"headingId":null,"projectId":"p"})",
         "p",
         {},
         {},
         Bucket::anytime},
        {"an explicit when wins",
         R"({"when":"inbox"})",
         R"({"projectId":"p","when":"someday"})",
         "p",
         {},
         {},
         Bucket::someday},
    };
    int n = 0;
    // Each case creates a task placed under heading h (and so in project p), or in the inbox, then
    // applies one change. The heading survives only while the project stays the same. An area
    // takes the task out of its project. Filing an inbox task moves it to anytime unless the
    // change names a when.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own task, t1 to t6, so earlier cases cannot affect later ones.
        const std::string id = "t" + std::to_string(++n);
        std::string start = test.start;
        // Puts the id just after the opening brace: {"headingId":"h"} becomes
        // {"id":"t1","headingId":"h"}.
        start.insert(1, "\"id\":\"" + id + "\",");
        task(start);
        const QuilmTask changed = write<QuilmTask>("PATCH", "/v1/tasks/" + id, test.change);
        EXPECT_EQ(changed.projectId, test.projectId);
        EXPECT_EQ(changed.areaId, test.areaId);
        EXPECT_EQ(changed.headingId, test.headingId);
        EXPECT_EQ(changed.when, test.when);
    }
}

TEST_F(RecordsTest, StatusDeadlineAndChecklistChanges) {
    const QuilmTask created = task(R"({"id":"t","title":"T","deadline":"2030-05-01"})");
    EXPECT_EQ(created.deadline, Day("2030-05-01"));

    const QuilmTask done = write<QuilmTask>("PATCH", "/v1/tasks/t", R"({"status":"completed"})");
    EXPECT_EQ(done.status, TaskStatus::completed);
    // Completing sets completedAt; reopening below must clear it again.
    ASSERT_TRUE(done.completedAt);
    EXPECT_GT(done.rev, created.rev);

    const QuilmTask reopened = write<QuilmTask>(
        "PATCH", "/v1/tasks/t",
        R"({"status":"open","deadline":null,"checklist":[{"id":"c1","title":"Step","done":true}]})");
    EXPECT_EQ(reopened.status, TaskStatus::open);
    EXPECT_FALSE(reopened.completedAt);
    EXPECT_FALSE(reopened.deadline);
    // A null deadline clears the deadline, and a checklist given in the change replaces the stored
    // one.
    EXPECT_EQ(reopened.checklist, (std::vector<ChecklistItem>{{"c1", "Step", true}}));

    // A change that changes nothing keeps revision and stamp.
    const QuilmTask same = write<QuilmTask>("PATCH", "/v1/tasks/t", R"({"title":"T"})");
    // Writing the title the task already has gives back the same record, updatedAt included, and
    // the next line shows the account revision did not move.
    EXPECT_EQ(same, reopened);
    EXPECT_EQ(pull().rev, reopened.rev);
}

TEST_F(RecordsTest, BadBodiesAreRefusedNamingTheField) {
    task(R"({"id":"known","title":"K"})");
    // 10001 characters, refused as too long for a title and reused below to test echoing in error
    // messages.
    const std::string longTitle(10001, 'x');
    // field is searched for in the message, so nested fields must be named by path, such as
    // tags[1] or checklist[0].done.
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        const char* field; // expected in the message
    } cases[] = {
        {"POST", "/v1/tasks", R"(["not","an","object"])", "object"},
        {"POST", "/v1/tasks", "{\"id\":", "JSON"},
        {"POST", "/v1/tasks", R"({"title":"no id"})", "id"},
        {"POST", "/v1/tasks", R"({"id":""})", "id"},
        {"POST", "/v1/tasks", R"({"id":5})", "id"},
        {"POST", "/v1/tasks", R"({"id":"x","title":7})", "title"},
        {"POST", "/v1/tasks", R"({"id":"x","title":null})", "title"},
        {"POST", "/v1/tasks", R"({"id":"x","title":")" + longTitle + "\"}", "title"},
        {"POST", "/v1/tasks", R"({"id":"x","status":"done"})", "status"},
        {"POST", "/v1/tasks", R"({"id":"x","when":"tomorrow"})", "when"},
        {"POST", "/v1/tasks", R"({"id":"x","deadline":"soon"})", "deadline"},
        // Ids that no path could name again, and days no calendar has.
        {"POST", "/v1/tasks", R"({"id":"a/b"})", "id"},
        {"POST", "/v1/tasks", R"({"id":"a b"})", "id"},
        {"POST", "/v1/tasks", R"({"id":"..."})", "id"},
        {"POST", "/v1/tasks", R"({"id":"caf\u00e9"})", "id"},
        {"POST", "/v1/tasks", R"({"id":"x","projectId":"p?q"})", "projectId"},
        {"POST", "/v1/tasks", R"({"id":"x","checklist":[{"id":"c%2F","title":"t","done":false}]})",
         "checklist[0].id"},
        {"POST", "/v1/areas", R"({"id":"a#1","title":"A"})", "id"},
        {"POST", "/v1/tasks", R"({"id":"x","deadline":"2026-02-30"})", "deadline"},
        {"POST", "/v1/tasks", R"({"id":"x","deadline":"2025-02-29"})", "deadline"},
        {"POST", "/v1/tasks", R"({"id":"x","when":"0000-00-00"})", "when"},
        {"POST", "/v1/tasks", R"({"id":"x","when":"2026-13-01"})", "when"},
        {"POST", "/v1/projects", R"({"id":"p","deadline":"99999999999-01-01"})", "deadline"},
        {"POST", "/v1/tasks", R"({"id":"x","tags":["a",3]})", "tags[1]"},
        {"POST", "/v1/tasks", R"({"id":"x","checklist":[{"id":"c","title":"t"}]})",
         "checklist[0].done"},
        {"POST", "/v1/tasks", R"({"id":"x","position":"first"})", "position"},
        {"POST", "/v1/tasks", R"({"id":"x","projectId":7})", "projectId"},
        {"PATCH", "/v1/tasks/known", R"({"notes":false})", "notes"},
        {"PATCH", "/v1/tasks/known", R"({"status":"Open"})", "status"},
        {"POST", "/v1/projects", R"({"id":"p","when":"later"})", "when"},
        {"POST", "/v1/projects", R"({"id":"p","areaId":[]})", "areaId"},
        {"POST", "/v1/headings", R"({"id":"h","title":"no project"})", "projectId"},
        {"POST", "/v1/areas", R"({"id":"a","title":{}})", "title"},
    };
    for (const Case& test : cases) {
        // The body is cut to 80 characters so the long-title case does not flood the trace.
        SCOPED_TRACE(std::string(test.method) + " " + test.path + " " + test.body.substr(0, 80));
        Reply reply = api->call(test.method, test.path, test.body);
        // Every refusal is a 400 with code invalid_request, whatever the field.
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.errorCode(), "invalid_request");
        const JSONValue* message = reply["error"].find("message");
        ASSERT_NE(message, nullptr);
        EXPECT_NE(message->asString().find(test.field), std::string::npos) << message->asString();
    }
    // The widest ids and real days that other clients may send are kept.
    for (const char* id : {"Az09-_", "lY3kQ8mZ2pR7"})
        EXPECT_EQ(api->post("/v1/tasks", std::string(R"({"id":")") + id + R"("})").status, 200)
            << id;
    // 2024-02-29 is a real leap day, unlike 2025-02-29 above, and a five-digit year is accepted
    // where an eleven-digit one is refused.
    EXPECT_EQ(
        api->post("/v1/tasks", R"({"id":"leap","deadline":"2024-02-29","when":"12025-12-31"})")
            .status,
        200);
    // Deleting and then emptying the Trash removes these three, so the count below sees only the
    // refusals' effect.
    api->del("/v1/tasks/Az09-_");
    api->del("/v1/tasks/lY3kQ8mZ2pR7");
    api->del("/v1/tasks/leap");
    api->post("/v1/trash/empty", "");
    // A quoted value never makes a long message.
    Reply echoed = api->post("/v1/tasks", R"({"id":"x","when":")" + longTitle + "\"}");
    EXPECT_EQ(echoed.status, 400);
    EXPECT_LT(echoed["error"].find("message")->asString().size(), 400u);

    // Only "known" is left: none of the refused writes created or changed a record.
    const SyncResponse after = pull();
    EXPECT_EQ(after.tasks.size(), 1u);
    EXPECT_TRUE(after.projects.empty());
    EXPECT_TRUE(after.areas.empty());
    EXPECT_TRUE(after.headings.empty());
    EXPECT_EQ(storedTask("known").title, "K");
}

TEST_F(RecordsTest, WritesAboutUnknownIdsAreNotFound) {
    for (const char* kind : {"tasks", "projects", "areas", "headings"}) {
        SCOPED_TRACE(kind);
        const std::string path = std::string("/v1/") + kind + "/missing";
        // Patch and delete answer not_found for each of the four kinds.
        EXPECT_EQ(api->patch(path, R"({"title":"x"})").errorCode(), "not_found");
        EXPECT_EQ(api->del(path).errorCode(), "not_found");
        EXPECT_EQ(api->post(path + "/restore", "").status, 404);
    }
    write<Area>("POST", "/v1/areas", R"({"id":"a","title":"A"})");
    // The area exists, so the 404 comes from the missing route, not a missing record.
    EXPECT_EQ(api->post("/v1/areas/a/restore", "").status, 404) << "areas have no restore";
    EXPECT_EQ(api->get("/v1/nowhere").errorCode(), "not_found");
}

// The largest task the shared limits allow, with every character escaped as JSON writers may,
// is taken; only a body beyond every valid record is refused for its size.
TEST_F(RecordsTest, EveryRecordWithinTheLimitsFitsTheBodyLimit) {
    // Writes each character as the surrogate-pair escape of one emoji, 12 body bytes per
    // character: escaped(3) is 36 bytes that decode to 3 characters.
    auto escaped = [](std::size_t chars) {
        std::string text;
        for (std::size_t n = 0; n < chars; ++n)
            text += R"(\ud83d\ude00)";
        return text;
    };
    std::string body = R"({"id":"big","title":")" + escaped(limits::title) + R"(","notes":")" +
                       escaped(limits::notes) + R"(","tags":[)";
    for (std::size_t n = 0; n < limits::tags; ++n)
        body += (n ? ",\"" : "\"") + std::to_string(n) + escaped(limits::tag - 4) + "\"";
    body += R"(],"checklist":[)";
    for (std::size_t n = 0; n < limits::checklistItems; ++n)
        body += std::string(n ? "," : "") + R"({"id":")" + std::string(limits::idBytes - 4, 'i') +
                std::to_string(1000 + n) + R"(","title":")" + escaped(limits::checklistItemTitle) +
                R"(","done":false})";
    body += "]}";
    // The body is checked against the shared limit before sending, so a refusal would show the
    // server's own limit disagreeing with it.
    ASSERT_LE(body.size(), limits::maxRecordBodyBytes);
    const Reply big = api->post("/v1/tasks", body);
    ASSERT_EQ(big.status, 200) << big.body.substr(0, 300);
    // Each 12-byte escape pair came back as one character, so the notes are exactly at the limit.
    EXPECT_EQ(characterCount(decodeJSON<QuilmTask>(big.body)->notes), limits::notes);

    const std::string notes(HTTPAPI::maxRecordBodyBytes, 'n');
    // The notes alone are as long as the record body limit, so the body is over it whatever the
    // fields hold.
    Reply reply = api->post("/v1/tasks", R"({"id":"huge","notes":")" + notes + "\"}");
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.errorCode(), "payload_too_large");
    // Account calls keep their own, smaller limit.
    reply = api->call("PATCH", "/v1/me",
                      R"({"name":")" + std::string(HTTPAPI::maxBodyBytes, 'n') + "\"}");
    EXPECT_EQ(reply.status, 413);
    // Only "big" was stored; the refused "huge" left nothing.
    EXPECT_EQ(pull().tasks.size(), 1u);
}

// Sends raw request text on a connection that stays open, as Qt's does, and gives the reply's
// status line; empty when no reply came within three seconds.
std::string rawStatusLine(int port, const std::string& request) {
    // A failed connect leaves the socket unusable, so send fails and the result is empty.
    RawConnection connection(port);
    return connection.send(request) ? connection.statusLine() : std::string();
}

TEST_F(RecordsTest, BodylessWritesWithoutContentLengthAreAnsweredAtOnce) {
    // Neither request below has a body or a Content-Length. The connection stays open, so a server
    // waiting for a body would give no status line and the check would see an empty string.
    task(R"({"id":"t"})");
    // The blank line ends the headers.
    const std::string headers =
        "Host: 127.0.0.1\r\nAuthorization: Bearer " + api->token() + "\r\n\r\n";
    EXPECT_EQ(rawStatusLine(server.port(), "DELETE /v1/tasks/t HTTP/1.1\r\n" + headers),
              "HTTP/1.1 200 OK");
    // DELETE sets deletedAt, moving the task to the Trash; restore clears it.
    EXPECT_TRUE(storedTask("t").deletedAt);
    EXPECT_EQ(rawStatusLine(server.port(), "POST /v1/tasks/t/restore HTTP/1.1\r\n" + headers),
              "HTTP/1.1 200 OK");
    EXPECT_FALSE(storedTask("t").deletedAt);
}

TEST_F(RecordsTest, AccountsNeverSeeOrTouchEachOthersRecords) {
    ServerClient other(server.baseURL());
    ASSERT_FALSE(other.signUp("other@example.com").empty());

    task(R"({"id":"same","title":"mine"})");
    task(R"({"id":"onlyMine","title":"private"})");
    // The same id is taken in a second account and kept apart from the first account's record.
    ASSERT_EQ(other.post("/v1/tasks", R"({"id":"same","title":"theirs"})").status, 200);

    // Each write by the other account on an id only the first account holds is answered 404.
    EXPECT_EQ(other.patch("/v1/tasks/onlyMine", R"({"title":"hijacked"})").status, 404);
    EXPECT_EQ(other.del("/v1/tasks/onlyMine").status, 404);
    EXPECT_EQ(other.post("/v1/tasks/onlyMine/restore", "").status, 404);
    EXPECT_EQ(other.patch("/v1/tasks/same", R"({"title":"theirs, changed"})").status, 200);
    // The other account's empty-Trash call touches only its own records.
    EXPECT_EQ(other.post("/v1/trash/empty", "").status, 200);

    const SyncResponse mine = pull();
    ASSERT_EQ(mine.tasks.size(), 2u);
    EXPECT_EQ(byId(mine.tasks, "same")->title, "mine");
    EXPECT_EQ(byId(mine.tasks, "onlyMine")->title, "private");

    Decoded<SyncResponse> theirs = decodeJSON<SyncResponse>(other.get("/v1/sync").body);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(theirs->tasks.size(), 1u);
    EXPECT_EQ(theirs->tasks[0].title, "theirs, changed");
    // The task list is scoped to the account as well as the sync response.
    Decoded<JSONValue> list = decodeJSON<JSONValue>(other.get("/v1/tasks").body);
    EXPECT_EQ(list->find("tasks")->asArray().size(), 1u);
}

} // namespace
} // namespace quilm::test

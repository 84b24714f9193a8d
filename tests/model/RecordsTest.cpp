/*
 * Checks the JSON form and the value semantics of the task, project, area, heading, account and
 * sync response records. Encoding writes keys in field order, leaves absent optionals out and
 * still writes flags such as purged. Decoding accepts any key order, treats missing or null
 * optionals as absent, ignores unknown keys, and fails with a path-qualified message for each
 * missing or mistyped required member. Equality and hashing are checked field by field, with
 * positions compared as numbers.
 */
#include "Model/Records.h"
#include "Model/JSONValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <unordered_set>

using namespace quilm;

namespace {

// A task with every required field set and no optionals. The expected encoding follows, and the
// bad-task cases start from that text.
QuilmTask bareTask() {
    QuilmTask task;
    task.id = "t1";
    task.title = "Buy milk";
    task.notes = "";
    task.position = 1024.5;
    task.createdAt = "2026-03-05T10:00:00.000Z";
    task.updatedAt = "2026-03-05T10:00:00.000Z";
    task.rev = 7;
    return task;
}

// The exact text of bareTask: absent optionals are omitted, while purged is written as false.
constexpr std::string_view bareTaskJSON =
    R"({"id":"t1","title":"Buy milk","notes":"","status":"open","when":"inbox","tags":[],)"
    R"("checklist":[],"position":1024.5,"purged":false,"createdAt":"2026-03-05T10:00:00.000Z",)"
    R"("updatedAt":"2026-03-05T10:00:00.000Z","rev":7})";

} // namespace

TEST(Records, TaskWithoutOptionalsWritesTwelveKeysInFieldOrder) {
    EXPECT_EQ(encodeJSON(bareTask()).value(), bareTaskJSON);
}

TEST(Records, FullTaskWritesEveryKeyInFieldOrderAndReadsBackEqual) {
    QuilmTask task = bareTask();
    task.status = TaskStatus::completed;
    task.when = Bucket::anytime;
    task.scheduledFor = Day("2026-03-06");
    task.deadline = Day("2026-03-07");
    task.projectId = "p1";
    task.areaId = "a1";
    task.headingId = "h1";
    task.tags = {"home", "errand"};
    task.checklist = {{"c1", "Oat", true}, {"c2", "Soy", false}};
    task.completedAt = "2026-03-05T11:00:00.000Z";
    task.purged = true;
    task.deletedAt = "2026-03-05T12:00:00.000Z";
    task.rev = 9007199254740993; // beyond 2^53: must stay exact
    // With every optional set, each key appears, still in field order. rev, beyond 2^53, comes
    // back exact, unlike a number read into a JSONValue.
    const std::string text = encodeJSON(task).value();
    EXPECT_EQ(text,
              R"({"id":"t1","title":"Buy milk","notes":"","status":"completed","when":"anytime",)"
              R"("scheduledFor":"2026-03-06","deadline":"2026-03-07","projectId":"p1",)"
              R"("areaId":"a1","headingId":"h1","tags":["home","errand"],)"
              R"("checklist":[{"id":"c1","title":"Oat","done":true},)"
              R"({"id":"c2","title":"Soy","done":false}],"position":1024.5,)"
              R"("completedAt":"2026-03-05T11:00:00.000Z","purged":true,)"
              R"("createdAt":"2026-03-05T10:00:00.000Z","updatedAt":"2026-03-05T10:00:00.000Z",)"
              R"("deletedAt":"2026-03-05T12:00:00.000Z","rev":9007199254740993})");
    EXPECT_EQ(decodeJSON<QuilmTask>(text).value(), task);
}

TEST(Records, MissingOrNullFlagsAndOptionalsReadAsAbsentAndAreWrittenBackCanonically) {
    // "purged" missing, "deletedAt" null, an unknown key: all fall away on the way back.
    const std::string text =
        R"({"rev":7,"id":"t1","title":"Buy milk","notes":"","status":"open","when":"inbox",)"
        R"("tags":[],"checklist":[],"position":1024.5,"createdAt":"2026-03-05T10:00:00.000Z",)"
        R"("updatedAt":"2026-03-05T10:00:00.000Z","deletedAt":null,"projectId":null,)"
        R"("colour":"red"})";
    // rev placed first and keys out of order decode the same way. Null and missing optionals read
    // as absent, and the unknown colour key is dropped, so the re-encoding matches bareTaskJSON
    // exactly.
    const QuilmTask task = decodeJSON<QuilmTask>(text).value();
    EXPECT_FALSE(task.purged);
    EXPECT_FALSE(task.deletedAt);
    EXPECT_FALSE(task.projectId);
    EXPECT_EQ(task, bareTask());
    EXPECT_EQ(encodeJSON(task).value(), bareTaskJSON);

    // Inserting after the opening brace gives purged an explicit null, which reads as false just
    // like a missing flag.
    const std::string purgedNull = std::string(bareTaskJSON).insert(1, R"("purged":null,)");
    EXPECT_FALSE(decodeJSON<QuilmTask>(purgedNull).value().purged);
}

// Each case changes one member of a valid task and must fail naming that member.
struct BadTask {
    const char* name;
    const char* key;
    const char* replacement; // nullptr: the key is removed
    const char* message;
};

class BadTaskTest : public ::testing::TestWithParam<BadTask> {};

TEST_P(BadTaskTest, FailsNamingTheKey) {
    const BadTask& c = GetParam();
    // Erasing the key first keeps a replaced key from appearing twice in the text.
    JSONValue::Object object = decodeJSON<JSONValue>(bareTaskJSON).value().asObject();
    object.erase(c.key);
    std::string text = encodeJSON(JSONValue(object)).value();
    // Inserting at size() - 1 places the member before the final '}'. It needs a leading comma
    // because the object still has other members.
    if (c.replacement) {
        // Spliced in as text, so that numbers stay exactly as written.
        text.insert(text.size() - 1, ",\"" + std::string(c.key) + "\":" + c.replacement);
    }
    const Decoded<QuilmTask> task = decodeJSON<QuilmTask>(text);
    // Decoding must fail, with a message equal to the case's exactly.
    ASSERT_FALSE(task) << text;
    EXPECT_EQ(task.error().message, c.message);
}

// The cases tell missing apart from null and from the wrong kind, and check that enum names are
// case-sensitive. They also split integer failures: 7.5 and 1e300 are not integers, while 2^63 is
// an integer one past the 64-bit range.
INSTANTIATE_TEST_SUITE_P(
    Records, BadTaskTest,
    ::testing::Values(
        BadTask{"missingTags", "tags", nullptr, "tags: missing"},
        BadTask{"missingChecklist", "checklist", nullptr, "checklist: missing"},
        BadTask{"missingTitle", "title", nullptr, "title: missing"},
        BadTask{"nullTitle", "title", "null", "title: null where a value is required"},
        BadTask{"numberTitle", "title", "5", "title: expected a string, found a number"},
        BadTask{"unknownStatus", "status", R"("done")", "status: unknown value \"done\""},
        BadTask{"capitalStatus", "status", R"("Open")", "status: unknown value \"Open\""},
        BadTask{"unknownBucket", "when", R"("today")", "when: unknown value \"today\""},
        BadTask{"purgedAsNumber", "purged", "1", "purged: expected a boolean, found a number"},
        BadTask{"purgedAsText", "purged", R"("true")",
                "purged: expected a boolean, found a string"},
        BadTask{"dayAsNumber", "deadline", "20260305",
                "deadline: expected a string, found a number"},
        BadTask{"tagAsNumber", "tags", R"(["a",2])", "tags[1]: expected a string, found a number"},
        BadTask{"checklistStepWithoutDone", "checklist", R"([{"id":"c","title":"t"}])",
                "checklist[0].done: missing"},
        BadTask{"fractionalRev", "rev", "7.5", "rev: expected an integer"},
        BadTask{"revBeyond63Bits", "rev", "9223372036854775808", "rev: integer out of range"},
        BadTask{"revAsDouble", "rev", "1e300", "rev: expected an integer"},
        BadTask{"positionAsText", "position", R"("1")",
                "position: expected a number, found a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Records, OneBadTaskFailsTheWholeSyncResponseNamingItsPlace) {
    // Turns the status "open" into "done", six characters for six, in a copy of the fixture.
    const std::string bad =
        std::string(bareTaskJSON)
            .replace(std::string(bareTaskJSON).find(R"("open")"), 6, R"("done")");
    const std::string text = R"({"rev":3,"full":false,"tasks":[)" + std::string(bareTaskJSON) +
                             "," + bad + R"(],"projects":[],"areas":[],"headings":[]})";
    const auto reply = decodeJSON<SyncResponse>(text);
    ASSERT_FALSE(reply);
    // The first task is valid, so the error names the second one as tasks[1], and the whole
    // response fails.
    EXPECT_EQ(reply.error().message, "tasks[1].status: unknown value \"done\"");
}

TEST(Records, SyncResponseNeedsAllSixKeys) {
    const std::string empty = R"({"rev":3,"full":true,"tasks":[],"projects":[],"areas":[],)"
                              R"("headings":[]})";
    const SyncResponse reply = decodeJSON<SyncResponse>(empty).value();
    EXPECT_EQ(reply.rev, 3);
    EXPECT_TRUE(reply.full);
    // Re-encoding reproduces the input, with the keys in the same order.
    EXPECT_EQ(encodeJSON(reply).value(), empty);
    // Removing any one of the six keys fails with "<key>: missing"; none of them has a default,
    // not even the flag full.
    for (const char* key : {"rev", "full", "tasks", "projects", "areas", "headings"}) {
        JSONValue::Object object = decodeJSON<JSONValue>(empty).value().asObject();
        object.erase(key);
        const auto reply = decodeJSON<SyncResponse>(encodeJSON(JSONValue(object)).value());
        ASSERT_FALSE(reply) << key;
        EXPECT_EQ(reply.error().message, std::string(key) + ": missing");
    }
}

TEST(Records, AccountWithoutOptionalsDecodesButNeedsTodayAndTimezone) {
    const Account account =
        decodeJSON<Account>(R"({"id":"u1","timezone":"Europe/Zurich","today":"2026-03-05"})")
            .value();
    // With the keys missing, email and name read as absent and emailVerified as false. On output,
    // email and name are left out, while emailVerified is written as false.
    EXPECT_FALSE(account.email);
    EXPECT_FALSE(account.name);
    EXPECT_FALSE(account.emailVerified);
    EXPECT_EQ(account.today, Day("2026-03-05"));
    EXPECT_EQ(encodeJSON(account).value(),
              R"({"id":"u1","timezone":"Europe/Zurich","today":"2026-03-05",)"
              R"("emailVerified":false})");

    Account full = account;
    full.email = "ann@example.com";
    full.name = "Ann";
    full.emailVerified = true;
    EXPECT_EQ(encodeJSON(full).value(),
              R"({"id":"u1","email":"ann@example.com","name":"Ann","timezone":"Europe/Zurich",)"
              R"("today":"2026-03-05","emailVerified":true})");
    EXPECT_EQ(decodeJSON<Account>(encodeJSON(full).value()).value(), full);

    // today and timezone have no default, so leaving either out fails.
    EXPECT_EQ(decodeJSON<Account>(R"({"id":"u1","timezone":"UTC"})").error().message,
              "today: missing");
    EXPECT_EQ(decodeJSON<Account>(R"({"id":"u1","today":"2026-03-05"})").error().message,
              "timezone: missing");
}

TEST(Records, ProjectAreaAndHeadingFormsAndRoundTrips) {
    Project project;
    project.id = "p1";
    project.title = "Move house";
    project.status = TaskStatus::canceled;
    project.when = Bucket::someday;
    project.areaId = "a1";
    project.tags = {"home"};
    project.position = -0.25;
    project.createdAt = project.updatedAt = "c";
    project.rev = 2;
    const std::string projectText = encodeJSON(project).value();
    // notes comes out as an empty string and purged as false, though neither was set, while the
    // absent deletedAt is left out.
    EXPECT_EQ(projectText,
              R"({"id":"p1","title":"Move house","notes":"","status":"canceled","when":"someday",)"
              R"("areaId":"a1","tags":["home"],"position":-0.25,"purged":false,"createdAt":"c",)"
              R"("updatedAt":"c","rev":2})");
    EXPECT_EQ(decodeJSON<Project>(projectText).value(), project);

    // The Area fields in declaration order are id, title, position, createdAt, updatedAt,
    // deletedAt and rev. Position 3 is written as the integer text 3.
    const Area area{"a1", "Home", 3, "c", "u", "d", 4};
    EXPECT_EQ(encodeJSON(area).value(),
              R"({"id":"a1","title":"Home","position":3,"createdAt":"c","updatedAt":"u",)"
              R"("deletedAt":"d","rev":4})");
    EXPECT_EQ(decodeJSON<Area>(encodeJSON(area).value()).value(), area);

    // An absent deletedAt is left out of the heading's text, but projectId is required, as the
    // decode below shows.
    const Heading heading{"h1", "p1", "Packing", 0.1, "c", "u", std::nullopt, 5};
    EXPECT_EQ(encodeJSON(heading).value(),
              R"({"id":"h1","projectId":"p1","title":"Packing","position":0.1,"createdAt":"c",)"
              R"("updatedAt":"u","rev":5})");
    EXPECT_EQ(decodeJSON<Heading>(encodeJSON(heading).value()).value(), heading);
    EXPECT_EQ(decodeJSON<Heading>(R"({"id":"h1","title":"t","position":0,"createdAt":"c",)"
                                  R"("updatedAt":"u","rev":5})")
                  .error()
                  .message,
              "projectId: missing");
}

TEST(Records, ProjectIsActiveOnlyWhileOpenAndNotTrashed) {
    Project project;
    // A default project is active; trashing it or completing it ends that.
    EXPECT_TRUE(project.isActive());
    project.deletedAt = "2026-03-05T10:00:00.000Z";
    EXPECT_FALSE(project.isActive());
    project.deletedAt.reset();
    project.status = TaskStatus::completed;
    EXPECT_FALSE(project.isActive());
}

TEST(Records, EqualityAndHashCoverEveryField) {
    const QuilmTask task = bareTask();
    QuilmTask other = task;
    EXPECT_EQ(other, task);
    // Equal tasks must hash alike.
    EXPECT_EQ(std::hash<QuilmTask>{}(other), std::hash<QuilmTask>{}(task));
    other.rev = 8;
    EXPECT_NE(other, task);

    // Changing any one field, from the first to the last, breaks equality.
    const std::vector<std::function<void(QuilmTask&)>> changes = {
        [](QuilmTask& t) { t.id = "x"; },
        [](QuilmTask& t) { t.title = "x"; },
        [](QuilmTask& t) { t.notes = "x"; },
        [](QuilmTask& t) { t.status = TaskStatus::canceled; },
        [](QuilmTask& t) { t.when = Bucket::someday; },
        [](QuilmTask& t) { t.scheduledFor = Day("2026-01-01"); },
        [](QuilmTask& t) { t.deadline = Day("2026-01-01"); },
        [](QuilmTask& t) { t.projectId = ""; },
        [](QuilmTask& t) { t.areaId = "a"; },
        [](QuilmTask& t) { t.headingId = "h"; },
        [](QuilmTask& t) { t.tags = {""}; },
        [](QuilmTask& t) {
            t.checklist = {{"c", "t", false}};
        },
        [](QuilmTask& t) { t.position = 1024.25; },
        [](QuilmTask& t) { t.completedAt = "x"; },
        [](QuilmTask& t) { t.purged = true; },
        [](QuilmTask& t) { t.createdAt = "x"; },
        [](QuilmTask& t) { t.updatedAt = "x"; },
        [](QuilmTask& t) { t.deletedAt = "x"; },
        [](QuilmTask& t) { t.rev = 0; },
    };
    // The set ends with 20 members only if the original and all 19 changed tasks are pairwise
    // unequal. That includes an empty projectId against none, and tags {""} against no tags.
    std::unordered_set<QuilmTask> distinct{task};
    for (const auto& change : changes) {
        QuilmTask changed = task;
        change(changed);
        EXPECT_NE(changed, task);
        distinct.insert(changed);
    }
    EXPECT_EQ(distinct.size(), changes.size() + 1);

    // Positions compare as numbers: 0 equals -0.
    QuilmTask zero = task, negativeZero = task;
    zero.position = 0.0;
    negativeZero.position = -0.0;
    EXPECT_EQ(zero, negativeZero);
    // Equal positions 0 and -0 must also give equal hashes.
    EXPECT_EQ(std::hash<QuilmTask>{}(zero), std::hash<QuilmTask>{}(negativeZero));
}

TEST(Records, DefaultFalseActsAsAFlagAndIsABareBooleanOnItsOwn) {
    DefaultFalse flag;
    // DefaultFalse starts false, converts to bool and compares with plain booleans.
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_TRUE(flag);
    EXPECT_TRUE(flag == true);
    EXPECT_EQ(flag, DefaultFalse(true));
    EXPECT_EQ(std::hash<DefaultFalse>{}(flag), std::hash<DefaultFalse>{}(DefaultFalse(true)));
    // On its own it encodes as a bare boolean, and a bare null is refused, whereas as the purged
    // member a null reads as false.
    EXPECT_EQ(encodeJSON(DefaultFalse(true)).value(), "true");
    EXPECT_FALSE(decodeJSON<DefaultFalse>("false").value());
    EXPECT_FALSE(decodeJSON<DefaultFalse>("null"));
}

TEST(Records, PositionThatIsNotFiniteCannotBeEncoded) {
    QuilmTask task = bareTask();
    task.position = std::numeric_limits<double>::infinity();
    // An infinite or NaN position makes the whole task unencodable.
    EXPECT_FALSE(encodeJSON(task));
    task.position = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(encodeJSON(task));
    EXPECT_NE(task, task); // a position that is not a number equals nothing
}

/*
 * Tests the JSON form of Snapshot and its parts: the exact encoded text and key order, that
 * decoding needs every key and names the missing one as a path such as tasks[0].checklist, round
 * trips that keep the outbox order and write bodies, equality and hashing of EntityRef and
 * PendingWrite, and that the fuzzers' seed files decode.
 */
#include "Model/Snapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unordered_set>

using namespace quilm;

TEST(Snapshot, NeverSyncedStoreIsSevenKeysWithEmptyLists) {
    const std::string text = encodeJSON(Snapshot()).value();
    // Fixed key order and no spaces; the storage tests compare file bytes with this output.
    EXPECT_EQ(text, R"({"rev":0,"needsFullSync":false,"tasks":[],"projects":[],"areas":[],)"
                    R"("headings":[],"outbox":[]})");
    EXPECT_EQ(decodeJSON<Snapshot>(text).value(), Snapshot());
}

TEST(Snapshot, EveryKeyIsRequired) {
    const std::string full = encodeJSON(Snapshot()).value();
    for (const char* key :
         {"rev", "needsFullSync", "tasks", "projects", "areas", "headings", "outbox"}) {
        // The object is rebuilt from the full text on each pass, so only one key is missing at a
        // time.
        JSONValue::Object object = decodeJSON<JSONValue>(full).value().asObject();
        object.erase(key);
        const auto snapshot = decodeJSON<Snapshot>(encodeJSON(JSONValue(object)).value());
        ASSERT_FALSE(snapshot) << key;
        // The error is exactly the key name followed by ": missing".
        EXPECT_EQ(snapshot.error().message, std::string(key) + ": missing");
    }
}

TEST(Snapshot, WritesWithoutBodyOmitTheKeyAndANullBodyIsLostOnTheWayBack) {
    // Designated initializers leave body empty, so the encoded text has no body key.
    const PendingWrite remove{.id = "w1",
                              .method = "DELETE",
                              .path = "/v1/tasks/t1",
                              .entity = EntityRef(EntityKind::task, "t1")};
    const std::string text = encodeJSON(remove).value();
    EXPECT_EQ(text, R"({"id":"w1","method":"DELETE","path":"/v1/tasks/t1",)"
                    R"("entity":{"kind":"task","id":"t1"}})");
    EXPECT_EQ(decodeJSON<PendingWrite>(text).value(), remove);

    PendingWrite nullBody = remove;
    // A body that holds JSON null is present, unlike an empty one.
    nullBody.body = JSONValue();
    const std::string nullText = encodeJSON(nullBody).value();
    EXPECT_EQ(nullText, R"({"id":"w1","method":"DELETE","path":"/v1/tasks/t1","body":null,)"
                        R"("entity":{"kind":"task","id":"t1"}})");
    const PendingWrite back = decodeJSON<PendingWrite>(nullText).value();
    // Decoding turns "body":null into no body, so the null-body write does not survive the round
    // trip.
    EXPECT_FALSE(back.body);
    EXPECT_NE(back, nullBody);
    EXPECT_EQ(back, remove);
}

TEST(Snapshot, OutboxKeepsItsOrderAndBodiesRoundTrip) {
    Snapshot snapshot;
    snapshot.rev = 42;
    snapshot.needsFullSync = true;
    // Ids in non-sorted order, so any reordering by id would show in the decoded order.
    for (const char* id : {"w3", "w1", "w2"}) {
        snapshot.outbox.push_back(
            {id, "PATCH", std::string("/v1/tasks/") + id,
             JSONValue(JSONValue::Object{{"title", "x"},
                                         {"deadline", nullptr},
                                         {"tags", JSONValue::stringArray({"b", "a"})},
                                         {"position", 1.5}}),
             EntityRef(EntityKind::task, id)});
    }
    snapshot.outbox.push_back(
        {"w4", "POST", "/v1/trash/empty", std::nullopt, EntityRef(EntityKind::trash, "trash")});
    QuilmTask task;
    task.id = "t1";
    snapshot.tasks = {task};
    snapshot.projects = {Project{.id = "p1"}};
    snapshot.areas = {Area{.id = "a1"}};
    snapshot.headings = {Heading{.id = "h1", .projectId = "p1"}};

    const Snapshot back = decodeJSON<Snapshot>(encodeJSON(snapshot).value()).value();
    EXPECT_EQ(back, snapshot);
    std::vector<std::string> order;
    for (const PendingWrite& write : back.outbox) {
        order.push_back(write.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"w3", "w1", "w2", "w4"}));
}

TEST(Snapshot, EntityRefsAndWritesCompareAndHashByAllFields) {
    const EntityRef a(EntityKind::task, "x");
    // EntityRef equality needs both kind and id to match.
    EXPECT_EQ(a, EntityRef(EntityKind::task, "x"));
    EXPECT_NE(a, EntityRef(EntityKind::project, "x"));
    EXPECT_NE(a, EntityRef(EntityKind::task, "y"));
    std::unordered_set<EntityRef> refs{a, EntityRef(EntityKind::task, "x"),
                                       EntityRef(EntityKind::area, "x")};
    // Three refs, two distinct: the duplicate hashes and compares equal to a.
    EXPECT_EQ(refs.size(), 2u);

    const PendingWrite write{"w", "POST", "/v1/tasks", JSONValue(JSONValue::Object{{"a", 1}}), a};
    PendingWrite other = write;
    // The two writes differ only in body, which still makes them unequal and distinct in the set.
    other.body = JSONValue(JSONValue::Object{{"a", 2}});
    EXPECT_NE(write, other);
    std::unordered_set<PendingWrite> writes{write, write, other};
    EXPECT_EQ(writes.size(), 2u);
    // A missing field of an EntityRef is reported by its own key.
    EXPECT_EQ(decodeJSON<EntityRef>(R"({"id":"x"})").error().message, "kind: missing");
    EXPECT_EQ(decodeJSON<EntityRef>(R"({"kind":"task"})").error().message, "id: missing");
}

TEST(Snapshot, ATaskSavedBeforeAFieldExistedMakesTheSnapshotUnreadable) {
    const std::string old =
        R"({"rev":1,"needsFullSync":false,"tasks":[{"id":"t","title":"","notes":"",)"
        R"("status":"open","when":"inbox","tags":[],"position":0,"createdAt":"",)"
        R"("updatedAt":"","rev":1}],"projects":[],"areas":[],"headings":[],"outbox":[]})";
    // A task without the later checklist key is not given a default; the whole snapshot fails with
    // that task's path.
    EXPECT_EQ(decodeJSON<Snapshot>(old).error().message, "tasks[0].checklist: missing");
}

TEST(Snapshot, FuzzSeedsAreValidDocuments) {
    // Reads a whole file; a file that cannot be opened gives empty text, which then fails to
    // decode.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A folder path fixed at build time, holding the seed files for the snapshot and sync response
    // fuzzers.
    const std::string seeds = QUILM_FUZZ_SEEDS;
    for (const char* name : {"/snapshot_fuzz/small.json", "/snapshot_fuzz/empty.json"}) {
        const auto snapshot = decodeJSON<Snapshot>(read(seeds + name));
        EXPECT_TRUE(snapshot) << name << ": " << snapshot.error().message;
    }
    for (const char* name : {"/sync_response_fuzz/pull.json", "/sync_response_fuzz/empty.json"}) {
        const auto reply = decodeJSON<SyncResponse>(read(seeds + name));
        EXPECT_TRUE(reply) << name << ": " << reply.error().message;
    }
}

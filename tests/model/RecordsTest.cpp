#include "Model/Records.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace quilm;

namespace {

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

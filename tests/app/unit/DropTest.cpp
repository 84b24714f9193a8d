// Tasks dropped on sidebar rows: each target makes one change through the store, unknown ids are
// ignored, and a drop is taken when at least one id named a task.
#include "viewmodels/ListTint.h"
#include "viewmodels/StoreDrop.h"

#include "AccountFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quilm::test {
namespace {

// One drop target per case: holds checks the task after the drop, and writes is the count of
// writes the account records for it.
struct DropCase {
    const char* name;
    SidebarItem target;
    std::function<bool(const QuilmTask&)> holds;
    std::size_t writes;
};

TEST(Drop, EachTargetMakesItsChange) {
    // The today and upcoming cases expect the fixture's today to be 2025-03-04, so upcoming lands
    // on the next day, 2025-03-05. The seeded task is anytime, scheduled for 2025-03-10 and tagged
    // "work", so each target that acts must move it away from that state.
    const std::vector<DropCase> cases = {
        {"inbox", SidebarItem::forList(ListKind::inbox),
         [](const QuilmTask& t) { return t.when == Bucket::inbox && !t.scheduledFor; }, 1},
        {"today", SidebarItem::forList(ListKind::today),
         [](const QuilmTask& t) { return t.scheduledFor == Day("2025-03-04"); }, 1},
        {"upcoming is tomorrow", SidebarItem::forList(ListKind::upcoming),
         [](const QuilmTask& t) { return t.scheduledFor == Day("2025-03-05"); }, 1},
        {"anytime", SidebarItem::forList(ListKind::anytime),
         [](const QuilmTask& t) { return t.when == Bucket::anytime && !t.scheduledFor; }, 1},
        {"someday", SidebarItem::forList(ListKind::someday),
         [](const QuilmTask& t) { return t.when == Bucket::someday; }, 1},
        {"logbook completes", SidebarItem::forList(ListKind::logbook),
         [](const QuilmTask& t) { return t.status == TaskStatus::completed && t.completedAt; }, 1},
        {"trash", SidebarItem::forList(ListKind::trash),
         [](const QuilmTask& t) { return t.deletedAt.has_value(); }, 1},
        {"project", SidebarItem::forProject("p1"),
         [](const QuilmTask& t) { return t.projectId == "p1"; }, 1},
        {"area", SidebarItem::forArea("a1"),
         [](const QuilmTask& t) { return t.areaId == "a1" && !t.projectId; }, 1},
        {"new tag goes last", SidebarItem::forTag("home"),
         [](const QuilmTask& t) {
             // Vector equality checks order too, so the dropped tag must be appended after the
             // existing "work".
             return t.tags == std::vector<std::string>{"work", "home"};
         },
         1},
        {"carried tag is not doubled", SidebarItem::forTag("work"),
         [](const QuilmTask& t) { return t.tags == std::vector<std::string>{"work"}; }, 0},
        {"search does nothing", SidebarItem::forSearch(),
         [](const QuilmTask& t) { return t.scheduledFor == Day("2025-03-10") && !t.deletedAt; }, 0},
    };
    // Each case builds its own account, so the write count starts at zero and no earlier drop
    // leaks into the next case.
    for (const DropCase& c : cases) {
        AccountFixture account;
        QuilmTask& seeded = account.task("t1");
        seeded.when = Bucket::anytime;
        seeded.scheduledFor = Day("2025-03-10");
        seeded.tags = {"work"};
        account.project("p1");
        account.area("a1");
        QuilmStore& store = account.open();

        // The "work" tag and search cases expect the task left as seeded and zero writes. A drop
        // that changes nothing sends nothing.
        drop(store, "t1", c.target);

        // The at() lookup throws if the task is gone; t1 is seeded in every case, so a throw means
        // the drop removed it.
        EXPECT_TRUE(c.holds(store.tasks().at("t1"))) << c.name;
        EXPECT_EQ(account.writes(), c.writes) << c.name;
    }
}

// The same task is dropped on trash and then on a project. The second drop must be a PATCH that
// leaves deletedAt set, so filing a trashed task keeps it in the trash.
TEST(Drop, TrashAndProjectWritesCarryOnlyTheirChange) {
    AccountFixture account;
    account.task("t1");
    account.project("p1");
    QuilmStore& store = account.open();

    drop(store, "t1", SidebarItem::forList(ListKind::trash));
    EXPECT_EQ(store.outbox().back().method, "DELETE");
    EXPECT_EQ(store.outbox().back().path, "/v1/tasks/t1");

    drop(store, "t1", SidebarItem::forProject("p1"));
    EXPECT_EQ(store.outbox().back().method, "PATCH");
    EXPECT_TRUE(store.tasks().at("t1").deletedAt) << "filing a task does not restore it";
}

TEST(DropTasks, IgnoresUnknownIdsAndAcceptsWhenOneWasKnown) {
    AccountFixture account;
    account.task("t1");
    account.task("t2");
    QuilmStore& store = account.open();
    const SidebarItem logbook = SidebarItem::forList(ListKind::logbook);

    // An empty id list, or ids that name no task (an empty string included), return false and make
    // no write.
    EXPECT_FALSE(dropTasks(store, {}, logbook));
    EXPECT_FALSE(dropTasks(store, {"gone", ""}, logbook));
    EXPECT_EQ(account.writes(), 0u);

    // One known id is enough for true. Only t2 is completed, with a single write, while the
    // unknown id is skipped.
    EXPECT_TRUE(dropTasks(store, {"gone", "t2"}, logbook));
    EXPECT_EQ(store.tasks().at("t2").status, TaskStatus::completed);
    EXPECT_EQ(store.tasks().at("t1").status, TaskStatus::open);
    EXPECT_EQ(account.writes(), 1u);
}

TEST(ListLooks, EveryListHasATitleSymbolAndPaletteTint) {
    Lists lists;
    const QStringList expected = {"sky", "sun", "coral", "violet", "pink", "leaf", "muted"};
    // Tints are checked by position, so kinds() must list exactly seven kinds in this order.
    ASSERT_EQ(Lists::kinds().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString kind = Lists::kinds()[i];
        EXPECT_EQ(lists.tint(kind), expected[i]) << kind.toStdString();
        EXPECT_FALSE(lists.title(kind).isEmpty());
        EXPECT_FALSE(lists.symbol(kind).isEmpty());
    }
    EXPECT_EQ(lists.title("today"), "Today");
    EXPECT_EQ(lists.symbol("trash"), "trash.fill");
    // Lookups are case-sensitive: "Today" matches no kind and gets an empty tint.
    EXPECT_EQ(lists.tint("Today"), "") << "kinds are matched exactly";
}

} // namespace
} // namespace quilm::test

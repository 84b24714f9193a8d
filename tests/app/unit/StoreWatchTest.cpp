// How a view model follows the store: only the tables it watches reach it, a record table's
// change arrives with its ids, and watching anew drops what was watched before.
#include "viewmodels/StoreWatch.h"

#include "AccountFixture.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

StoreChange changeOf(EntityKind table, std::string id) {
    StoreChange change;
    change.table = table;
    change.updated = {std::move(id)};
    return change;
}

TEST(StoreWatch, RecordChangesReachOnlyTheWatchedTables) {
    AccountFixture account;
    QuilmStore& store = account.open();
    QObject receiver;
    std::vector<StoreChange> seen;
    StoreWatch watch;
    watch.watchRecords(&store, StoreWatch::Tasks | StoreWatch::Today, &receiver,
                       [&](const StoreChange& change) { seen.push_back(change); });

    emit store.recordsChanged(changeOf(EntityKind::project, "p1"));
    emit store.recordsChanged(changeOf(EntityKind::task, "t1"));
    emit store.todayChanged();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], changeOf(EntityKind::task, "t1"));
    EXPECT_TRUE(seen[1].everything);
    EXPECT_TRUE(seen[1].updated.empty());

    // Another store replaces the first one's connections.
    AccountFixture other;
    QuilmStore& second = other.open();
    seen.clear();
    watch.watchRecords(&second, StoreWatch::Projects, &receiver,
                       [&](const StoreChange& change) { seen.push_back(change); });
    emit store.recordsChanged(changeOf(EntityKind::project, "p1"));
    emit second.recordsChanged(changeOf(EntityKind::task, "t1"));
    emit second.recordsChanged(changeOf(EntityKind::project, "p2"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], changeOf(EntityKind::project, "p2"));

    // The store going away is a change of everything.
    seen.clear();
    other.store.reset();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].everything);
}

TEST(StoreWatch, ClearedOrDestroyedWatchesCallNothing) {
    AccountFixture account;
    QuilmStore& store = account.open();
    QObject receiver;
    int calls = 0;
    {
        StoreWatch watch;
        watch.watch(&store, StoreWatch::Tasks, &receiver, [&] { ++calls; });
        emit store.tasksChanged();
        emit store.projectsChanged();
        EXPECT_EQ(calls, 1);
    }
    emit store.tasksChanged();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace quilm::test

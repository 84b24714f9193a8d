/*
 * Checks the list rules for tasks: which list kinds a task belongs to on a fixed day, and how
 * sorted orders tasks for each list. Membership cases run through a parameterised test. Each row
 * builds a task, and both the member and the free isIn must report exactly the listed kinds. The
 * sorting tests then pin the key each list sorts by, and how ties fall through to position and
 * then to the creation stamp.
 */
#include "Model/Records.h"

#include <gtest/gtest.h>

using namespace quilm;

namespace {

// Every membership row is judged against this day, so the dates in the rows read as past, today or
// ahead of 2026-03-05.
const Day today("2026-03-05");

// One table row holds the task's fields, whether the task is trashed, and the complete set of
// lists it must appear in.
struct Membership {
    const char* name;
    TaskStatus status;
    Bucket when;
    const char* scheduledFor; // nullptr: none
    const char* deadline;
    bool deleted;
    std::vector<ListKind> lists; // exactly the lists the task is in
};

QuilmTask taskOf(const Membership& c) {
    QuilmTask task;
    task.id = c.name;
    task.status = c.status;
    task.when = c.when;
    if (c.scheduledFor) {
        task.scheduledFor = Day(c.scheduledFor);
    }
    if (c.deadline) {
        task.deadline = Day(c.deadline);
    }
    // Any deletedAt value marks the task as trashed; the rows do not vary the stamp itself.
    if (c.deleted) {
        task.deletedAt = "2026-03-05T10:00:00.000Z";
    }
    return task;
}

class MembershipTest : public ::testing::TestWithParam<Membership> {};

} // namespace

TEST_P(MembershipTest, IsInExactlyTheseLists) {
    const Membership& c = GetParam();
    const QuilmTask task = taskOf(c);
    // Every list kind is checked, so a task in an extra list fails just as one missing from an
    // expected list does.
    for (ListKind list : allCases<ListKind>) {
        const bool expected = std::find(c.lists.begin(), c.lists.end(), list) != c.lists.end();
        EXPECT_EQ(task.isIn(list, today), expected) << toString(list);
        EXPECT_EQ(isIn(task, list, today), expected) << toString(list);
    }
}

using L = ListKind;
constexpr auto open = TaskStatus::open;
constexpr auto completed = TaskStatus::completed;
constexpr auto canceled = TaskStatus::canceled;
constexpr auto inbox = Bucket::inbox;
constexpr auto anytime = Bucket::anytime;
constexpr auto someday = Bucket::someday;

// The rows show the precedence. Trash beats everything. Completed or canceled tasks go only to the
// Logbook. A schedule after today puts an open task in Upcoming alone, even with a past deadline.
// A schedule on or before today, or a deadline of today, adds Today to Anytime and Someday tasks
// but not to Inbox tasks. An Inbox task scheduled ahead is in both Inbox and Upcoming.
INSTANTIATE_TEST_SUITE_P(
    ListRules, MembershipTest,
    ::testing::Values(
        Membership{"trashedAndCompleted", completed, anytime, nullptr, nullptr, true, {L::trash}},
        Membership{"trashedOpenInbox", open, inbox, "2026-03-05", nullptr, true, {L::trash}},
        Membership{"completed", completed, anytime, "2026-03-05", nullptr, false, {L::logbook}},
        Membership{"canceled", canceled, inbox, nullptr, nullptr, false, {L::logbook}},
        Membership{
            "anytimeForToday", open, anytime, "2026-03-05", nullptr, false, {L::today, L::anytime}},
        Membership{
            "anytimeForTomorrow", open, anytime, "2026-03-06", nullptr, false, {L::upcoming}},
        Membership{"somedayForAPastDay",
                   open,
                   someday,
                   "2026-02-01",
                   nullptr,
                   false,
                   {L::today, L::someday}},
        Membership{
            "anytimeDueToday", open, anytime, nullptr, "2026-03-05", false, {L::today, L::anytime}},
        Membership{"anytimeOverdueButScheduledNextWeek",
                   open,
                   anytime,
                   "2026-03-12",
                   "2026-03-01",
                   false,
                   {L::upcoming}},
        Membership{"inboxOverdue", open, inbox, nullptr, "2026-01-01", false, {L::inbox}},
        Membership{"inboxScheduledAhead",
                   open,
                   inbox,
                   "2026-03-06",
                   nullptr,
                   false,
                   {L::inbox, L::upcoming}},
        Membership{"inboxScheduledForToday", open, inbox, "2026-03-05", nullptr, false, {L::inbox}},
        Membership{"anytimeDueLater", open, anytime, nullptr, "2026-03-06", false, {L::anytime}},
        Membership{"plainSomeday", open, someday, nullptr, nullptr, false, {L::someday}},
        Membership{
            "somedayAhead", open, someday, "2027-01-01", "2026-01-01", false, {L::upcoming}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Builds a task for the sort tests with only the fields the orders read; omitted stamps stay
// absent.
QuilmTask sortable(const char* id, double position, const char* scheduledFor = nullptr,
                   const char* completedAt = nullptr, const char* deletedAt = nullptr) {
    QuilmTask task;
    task.id = id;
    task.position = position;
    if (scheduledFor) {
        task.scheduledFor = Day(scheduledFor);
    }
    if (completedAt) {
        task.completedAt = completedAt;
    }
    if (deletedAt) {
        task.deletedAt = deletedAt;
    }
    return task;
}

std::vector<std::string> ids(const std::vector<QuilmTask>& tasks) {
    std::vector<std::string> result;
    for (const QuilmTask& task : tasks) {
        result.push_back(task.id);
    }
    return result;
}

using IDs = std::vector<std::string>;

} // namespace

TEST(ListRules, UpcomingSortsByDayThenPosition) {
    const std::vector<QuilmTask> tasks = {
        sortable("late", 1, "2026-03-09"), sortable("b", 5, "2026-03-06"), sortable("none", 0),
        sortable("a", 2, "2026-03-06"), sortable("tie", 2, "2026-03-06")};
    // The task without a day comes first. Among the 03-06 tasks, position decides, and a and tie,
    // both at 2 and otherwise identical, keep their input order.
    EXPECT_EQ(ids(sorted(tasks, L::upcoming)), (IDs{"none", "a", "tie", "b", "late"}));
}

TEST(ListRules, LogbookAndTrashPutTheLatestFirstAndTheMissingLast) {
    // The Logbook orders by completedAt, newest first, and tasks without a stamp go last.
    const std::vector<QuilmTask> done = {
        sortable("noStamp", 0), sortable("old", 1, nullptr, "2026-03-01T00:00:00.000Z"),
        sortable("new", 2, nullptr, "2026-03-05T00:00:00.000Z"), sortable("noStamp2", -1)};
    // Stable: the two without a stamp keep their input order.
    EXPECT_EQ(ids(sorted(done, L::logbook)), (IDs{"new", "old", "noStamp", "noStamp2"}));

    const std::vector<QuilmTask> trashed = {
        sortable("a", 0, nullptr, nullptr, "2026-03-01T00:00:00.000Z"),
        sortable("b", 1, nullptr, nullptr, "2026-03-04T00:00:00.000Z")};
    // Trash orders by deletedAt the same way: 03-04 comes before 03-01.
    EXPECT_EQ(ids(sorted(trashed, L::trash)), (IDs{"b", "a"}));
}

// Ties on a list's key fall to the position, then to the creation stamp (Logbook and Trash: to
// the creation stamp): never to the id, which is random, nor to the order the tasks arrive in.
TEST(ListRules, TiesFallToPositionThenToTheOlder) {
    // Every task shares the same day, completion stamp and deletion stamp, so only position and
    // createdAt can separate them.
    const auto made = [](const char* id, double position, const char* createdAt) {
        QuilmTask task = sortable(id, position, "2026-03-06", "2026-03-05T10:00:00.000Z",
                                  "2026-03-05T11:00:00.000Z");
        task.createdAt = createdAt;
        return task;
    };
    // In id order, as the store hands them to the sort; none of the lists' keys differ.
    const std::vector<QuilmTask> tasks = {made("a", 2, "2026-03-01T09:00:00.000Z"),
                                          made("b", 1, "2026-03-03T09:00:00.000Z"),
                                          made("c", 1, "2026-03-02T09:00:00.000Z")};
    // In the working lists, position 1 beats 2. b and c, both at 1, fall to createdAt, where c's
    // 03-02 is older than b's 03-03, giving c, b, a.
    for (ListKind list : {L::inbox, L::today, L::upcoming, L::anytime, L::someday}) {
        EXPECT_EQ(ids(sorted(tasks, list)), (IDs{"c", "b", "a"})) << toString(list);
    }
    // Logbook and Trash skip position and go straight to createdAt, oldest first: a (03-01), c
    // (03-02), b (03-03).
    for (ListKind list : {L::logbook, L::trash}) {
        EXPECT_EQ(ids(sorted(tasks, list)), (IDs{"a", "c", "b"})) << toString(list);
    }
}

TEST(ListRules, OtherListsAndNoListSortByPositionStably) {
    const std::vector<QuilmTask> tasks = {sortable("c", 3, "2026-01-01"), sortable("a1", 1),
                                          sortable("b", 2, nullptr, "x"), sortable("a2", 1),
                                          sortable("neg", -1024)};
    // These lists sort by position alone, ascending, with a1 and a2 tied at 1 kept in input order.
    // The day on c and the completion on b are ignored by these orders.
    const IDs expected{"neg", "a1", "a2", "b", "c"};
    EXPECT_EQ(ids(sorted(tasks, std::nullopt)), expected);
    for (ListKind list : {L::inbox, L::today, L::anytime, L::someday}) {
        EXPECT_EQ(ids(sorted(tasks, list)), expected) << toString(list);
    }
    // orderFor returns the comparator a list uses, here the address of logbookOrder. upcomingOrder
    // compares the day before position. positionOrder is strict, so equal positions are not less.
    EXPECT_EQ(orderFor(L::logbook), &logbookOrder);
    EXPECT_TRUE(upcomingOrder(sortable("x", 9, "2026-03-05"), sortable("y", 1, "2026-03-06")));
    EXPECT_FALSE(positionOrder(sortable("x", 1), sortable("y", 1)));
}

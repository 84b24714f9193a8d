// The store's lists, searches and counts.

#include "StoreFixture.h"

#include "Store/TextSearch.h"

namespace quilm::test {
namespace {

// Collects each record's id in the order the records come, so the expectations below check order
// as well as membership.
std::vector<std::string> ids(const auto& records) {
    std::vector<std::string> result;
    for (const auto& record : records)
        result.push_back(record.id);
    return result;
}

using IDs = std::vector<std::string>;

class Queries : public StoreTest {
protected:
    // Builds a task with makeTask, lets shape change it, then appends it to snapshot. The store
    // sees none of this until openWorld seeds the snapshot. The returned copy lets a test refer to
    // the task's fields.
    QuilmTask add(std::string id, double position, std::function<void(QuilmTask&)> shape) {
        QuilmTask task = makeTask(std::move(id), position);
        shape(task);
        snapshot.tasks.push_back(task);
        return task;
    }

    // Same as add, for projects.
    Project addProject(std::string id, double position, std::function<void(Project&)> shape) {
        Project project = makeProject(std::move(id), position);
        shape(project);
        snapshot.projects.push_back(project);
        return project;
    }

    // Call only after every add and addProject a test needs, since it hands the snapshot built so
    // far to seed and then opens the store on it.
    QuilmStore& openWorld() {
        seed(snapshot);
        return open();
    }

    // Tasks and projects reach it through add and addProject. Tests assign areas and headings to
    // it directly.
    Snapshot snapshot;
};

// Shape shared by tests that only need an open task in the anytime bucket.
auto anytime = [](QuilmTask& t) { t.when = Bucket::anytime; };

// Today takes tasks scheduled on or before the store's day and tasks due on it. The inbox task
// with a past deadline stays out of today. Tasks scheduled after the day go to upcoming.
TEST_F(Queries, TodayFollowsTheStoresDay) {
    // The clock says 2025-03-04.
    add("earlier", 1, [](QuilmTask& t) {
        t.when = Bucket::anytime;
        t.scheduledFor = Day("2025-03-01");
    });
    add("dueToday", 2, [](QuilmTask& t) {
        t.when = Bucket::anytime;
        t.deadline = Day("2025-03-04");
    });
    add("inboxOverdue", 3, [](QuilmTask& t) { t.deadline = Day("2025-02-01"); });
    add("tomorrow", 4, [](QuilmTask& t) {
        t.when = Bucket::anytime;
        t.scheduledFor = Day("2025-03-05");
    });
    // On 2025-03-04, "earlier" (scheduled 03-01) and "dueToday" make up today, in position order
    // 1, 2. "tomorrow" (03-05) is upcoming.
    QuilmStore& s = openWorld();
    EXPECT_EQ(ids(s.tasks(ListKind::today)), (IDs{"earlier", "dueToday"}));
    EXPECT_EQ(ids(s.tasks(ListKind::upcoming)), (IDs{"tomorrow"}));

    // 24 * 3600 * 1000 = 86,400,000 ms, one day, which still fits in an int.
    clock.advanceMs(24 * 3600 * 1000);
    // The lists are read after refreshToday, so they follow the store's day, now 2025-03-05. That
    // moves "tomorrow" (position 4) to the end of today and leaves upcoming empty.
    s.refreshToday();
    EXPECT_EQ(ids(s.tasks(ListKind::today)), (IDs{"earlier", "dueToday", "tomorrow"}));
    EXPECT_TRUE(s.tasks(ListKind::upcoming).empty());
}

// The clock's day falls before every scheduled date here, so today is empty. Inbox sorts by
// position, so inboxEarly (10) leads although added second. Upcoming sorts by day, then position,
// and takes someday tasks too once they have a date. Logbook and trash put the newest stamp first,
// and a finished task without a stamp comes last.
TEST_F(Queries, EveryListIsOrderedAndCountedAsItsRuleSays) {
    add("inboxLate", 20, [](QuilmTask&) {});
    add("inboxEarly", 10, [](QuilmTask&) {});
    add("upSecondDay", 1, [](QuilmTask& t) {
        t.when = Bucket::anytime;
        t.scheduledFor = Day("2025-04-02");
    });
    add("upFirstDayLate", 9, [](QuilmTask& t) {
        t.when = Bucket::someday;
        t.scheduledFor = Day("2025-04-01");
    });
    add("upFirstDayEarly", 8, [](QuilmTask& t) {
        t.when = Bucket::anytime;
        t.scheduledFor = Day("2025-04-01");
    });
    add("any", 5, anytime);
    add("some", 5, [](QuilmTask& t) { t.when = Bucket::someday; });
    add("doneOld", 1, [](QuilmTask& t) {
        t.status = TaskStatus::completed;
        t.completedAt = "2025-01-01T00:00:00.000Z";
    });
    add("doneNoStamp", 2, [](QuilmTask& t) { t.status = TaskStatus::canceled; });
    add("doneNew", 3, [](QuilmTask& t) {
        t.status = TaskStatus::completed;
        t.completedAt = "2025-02-01T00:00:00.000Z";
    });
    add("trashOld", 1, [](QuilmTask& t) { t.deletedAt = "2025-01-01T00:00:00.000Z"; });
    // Completed but also trashed: the trash list takes it and the logbook leaves it out.
    add("trashNew", 2, [](QuilmTask& t) {
        t.deletedAt = "2025-02-01T00:00:00.000Z";
        t.status = TaskStatus::completed;
    });
    QuilmStore& s = openWorld();

    const std::vector<std::pair<ListKind, IDs>> expected = {
        {ListKind::inbox, {"inboxEarly", "inboxLate"}},
        {ListKind::today, {}},
        {ListKind::upcoming, {"upFirstDayEarly", "upFirstDayLate", "upSecondDay"}},
        {ListKind::anytime, {"any"}},
        {ListKind::someday, {"some"}},
        {ListKind::logbook, {"doneNew", "doneOld", "doneNoStamp"}},
        {ListKind::trash, {"trashNew", "trashOld"}},
    };
    // SCOPED_TRACE names the list in any failure raised inside this iteration.
    for (const auto& [list, want] : expected) {
        SCOPED_TRACE(std::string(toString(list)));
        EXPECT_EQ(ids(s.tasks(list)), want);
        // count must agree with the list it counts, including zero for the empty today list.
        EXPECT_EQ(s.count(list), want.size());
    }
}

// Only open, untrashed tasks count. p1 (position 1) precedes p2 although added later, and its
// heading does not take it out of the project's list.
TEST_F(Queries, OpenTasksOfAProjectAnAreaAndATag) {
    add("p2", 2, [](QuilmTask& t) { t.projectId = "p"; });
    add("p1", 1, [](QuilmTask& t) {
        t.projectId = "p";
        t.headingId = "h";
        t.tags = {"WORK"};
    });
    add("pDone", 0, [](QuilmTask& t) {
        t.projectId = "p";
        t.status = TaskStatus::completed;
        t.tags = {"finished"};
    });
    add("pTrashed", 0, [](QuilmTask& t) {
        t.projectId = "p";
        t.deletedAt = "2025-01-01T00:00:00.000Z";
        t.tags = {"trashed"};
    });
    add("a1", 3, [](QuilmTask& t) {
        t.areaId = "a";
        t.tags = {"work", "Home"};
    });
    add("other", 4, [](QuilmTask& t) { t.tags = {" work"}; });
    QuilmStore& s = openWorld();

    EXPECT_EQ(ids(s.openTasksInProject("p")), (IDs{"p1", "p2"}));
    EXPECT_EQ(ids(s.openTasksInArea("a")), (IDs{"a1"}));
    EXPECT_TRUE(s.openTasksInProject("unknown").empty());
    // Tags match without regard to case, but are not trimmed.
    EXPECT_EQ(ids(s.openTasksTagged("Work")), (IDs{"p1", "a1"}));
    EXPECT_EQ(ids(s.openTasksTagged("home")), (IDs{"a1"}));
    // Tags of finished and trashed tasks are not in use; case variants stay apart.
    EXPECT_EQ(s.allTags(), (IDs{" work", "Home", "WORK", "work"}));
    // pTrashed, which has no completion status, and the open tasks are excluded. Only pDone
    // remains.
    EXPECT_EQ(ids(s.finishedTasksInProject("p")), (IDs{"pDone"}));
}

// Open matches come first in position order: tag 1, notes 2, title 3. Finished matches follow them
// and trashed tasks never appear. The query is trimmed of tabs, spaces, NBSP and U+3000. A blank
// query matches nothing. "milk bread" is looked up as one piece of text, not as two words, so it
// finds nothing.
TEST_F(Queries, SearchFindsTitlesNotesAndTagsOpenFirst) {
    add("notes", 2, [](QuilmTask& t) { t.notes = "Buy Milk today"; });
    add("tag", 1, [](QuilmTask& t) { t.tags = {"oatmilk"}; });
    add("title", 3, [](QuilmTask& t) { t.title = "MILKMAN"; });
    add("completed", 0, [](QuilmTask& t) {
        t.title = "milk";
        t.status = TaskStatus::completed;
        t.completedAt = "2025-01-01T00:00:00.000Z";
    });
    add("trashed", 0, [](QuilmTask& t) {
        t.title = "milk";
        t.deletedAt = "2025-01-01T00:00:00.000Z";
    });
    add("unicode", 4, [](QuilmTask& t) { t.title = "Äpfel und Birnen"; });
    add("none", 5, [](QuilmTask& t) { t.title = "bread"; });
    QuilmStore& s = openWorld();

    EXPECT_EQ(ids(s.searchTasks("milk")), (IDs{"tag", "notes", "title", "completed"}));
    EXPECT_EQ(ids(s.searchTasks(" \tMiLk  ")), (IDs{"tag", "notes", "title", "completed"}));
    EXPECT_EQ(ids(s.searchTasks("äPF")), (IDs{"unicode"}));
    EXPECT_EQ(ids(s.searchTasks("\u00a0birnen\u3000")), (IDs{"unicode"}));
    EXPECT_TRUE(s.searchTasks("   ").empty());
    EXPECT_TRUE(s.searchTasks("\t\u00a0").empty());
    EXPECT_TRUE(s.searchTasks("").empty());
    EXPECT_TRUE(s.searchTasks("milk bread").empty());
}

// The text test under every search: ASCII letters fold byte by byte, other characters through
// Unicode case mapping, wherever they stand.
TEST(ContainsLowerCased, FoldsCaseInAsciiAndOtherText) {
    // Each row gives a text, a needle and whether the needle should be found in it.
    const struct {
        const char* text;
        const char* needle;
        bool contains;
    } cases[] = {
        {"Buy Milk today", "milk", true},
        {"Buy Milk today", "milks", false},
        {"sink 12", "12", true},
        {"sink 12", "sink 123", false},
        {"", "a", false},
        {"anything", "", true},
        {"mIlK", "milk", true},
        {"Äpfel und Birnen", "äpf", true},
        {"Äpfel und Birnen", "birnen", true},
        {"naïve MILK", "milk", true},
        {"naïve MILK", "NAÏVE", false},
        {"CAFÉ", "café", true},
        {"Café", "cafe", false},
        // KELVIN SIGN lower-cases to an ASCII k.
        {"\u212Aelvin", "kelvin", true},
        {"plain ascii", "ï", false},
    };
    // Streams text and needle into the failure message, so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(containsLowerCased(c.text, c.needle), c.contains) << c.text << " / " << c.needle;
}

// activeProjects() with no argument takes every open, untrashed project in position order, inArea
// included. Passing std::nullopt keeps only projects without an area, and a string keeps one
// area's projects. Areas and headings sort by position and drop trashed ones. Trashed projects put
// the newest deletion first. Project search covers titles and notes but skips the completed
// "done".
TEST_F(Queries, ProjectsAreasAndHeadings) {
    addProject("inArea", 2, [](Project& p) {
        p.areaId = "a";
        p.notes = "garden";
    });
    addProject("loose", 1, [](Project& p) { p.title = "Garden shed"; });
    addProject("done", 0, [](Project& p) {
        p.status = TaskStatus::completed;
        p.title = "garden";
    });
    addProject("trashedOld", 0, [](Project& p) { p.deletedAt = "2025-01-01T00:00:00.000Z"; });
    addProject("trashedNew", 0, [](Project& p) { p.deletedAt = "2025-02-01T00:00:00.000Z"; });
    // record is taken by value, so every call copies the given Area or inLoose and sets its own
    // id, position and optional deletion stamp.
    auto placed = [](auto record, std::string id, double position, bool trashed = false) {
        record.id = std::move(id);
        record.position = position;
        if (trashed)
            record.deletedAt = "2025-01-01T00:00:00.000Z";
        return record;
    };
    snapshot.areas = {placed(Area{}, "a", 2), placed(Area{}, "b", 1),
                      placed(Area{}, "gone", 2, true)};
    Heading inLoose;
    inLoose.projectId = "loose";
    snapshot.headings = {placed(inLoose, "h2", 2), placed(inLoose, "h1", 1),
                         placed(inLoose, "hGone", 2, true)};
    QuilmStore& s = openWorld();

    EXPECT_EQ(ids(s.activeProjects()), (IDs{"loose", "inArea"}));
    EXPECT_EQ(ids(s.activeProjects(std::nullopt)), (IDs{"loose"}));
    EXPECT_EQ(ids(s.activeProjects(std::string("a"))), (IDs{"inArea"}));
    EXPECT_EQ(ids(s.activeAreas()), (IDs{"b", "a"}));
    EXPECT_EQ(ids(s.trashedProjects()), (IDs{"trashedNew", "trashedOld"}));
    EXPECT_EQ(ids(s.headingsInProject("loose")), (IDs{"h1", "h2"}));
    EXPECT_TRUE(s.headingsInProject("unknown").empty());
    EXPECT_EQ(ids(s.searchProjects("GARDEN")), (IDs{"loose", "inArea"}));
    EXPECT_TRUE(s.searchProjects(" ").empty());
}

// A trashed area alone leaves trashIsEmpty true. Trashing project p makes it false even though the
// task trash list stays empty, because projects are checked too.
TEST_F(Queries, TrashIsEmptyLooksAtTasksAndProjectsOnly) {
    Area gone;
    gone.id = "gone";
    gone.deletedAt = "2025-01-01T00:00:00.000Z";
    snapshot.areas = {gone};
    add("t", 1, anytime);
    addProject("p", 1, [](Project&) {});
    QuilmStore& s = openWorld();
    EXPECT_TRUE(s.trashIsEmpty());
    s.trashProject("p");
    EXPECT_TRUE(s.tasks(ListKind::trash).empty());
    EXPECT_FALSE(s.trashIsEmpty());
}

// Only completed tasks with a stamp and no deletion can count, and sevenDaysAndASecond lies before
// the cutoff. The expected 2, together with sixDaysAgo, pins down how the two stamps on the cutoff
// second compare to the cutoff, one without a fraction and one with.
TEST_F(Queries, BloomedThisWeekCountsCompletionsOfTheLastSevenDays) {
    // The clock says 2025-03-04T05:06:07.089Z, so the cutoff is 2025-02-25T05:06:07Z.
    auto completed = [](std::string at, TaskStatus status = TaskStatus::completed) {
        return [at, status](QuilmTask& t) {
            t.status = status;
            t.completedAt = at;
        };
    };
    add("sixDaysAgo", 0, completed("2025-02-26T10:00:00.000Z"));
    add("atTheCutoff", 0, completed("2025-02-25T05:06:07Z"));
    add("sameSecondWithFraction", 0, completed("2025-02-25T05:06:07.500Z"));
    add("sevenDaysAndASecond", 0, completed("2025-02-25T05:06:06.000Z"));
    add("canceled", 0, completed("2025-03-03T10:00:00.000Z", TaskStatus::canceled));
    add("noStamp", 0, [](QuilmTask& t) { t.status = TaskStatus::completed; });
    add("trashed", 0, [](QuilmTask& t) {
        t.status = TaskStatus::completed;
        t.completedAt = "2025-03-03T10:00:00.000Z";
        t.deletedAt = "2025-03-03T10:00:00.000Z";
    });
    QuilmStore& s = openWorld();
    EXPECT_EQ(s.bloomedThisWeek(), 2);
}

// Records that tie on their list's key come in id order, so a list never reorders itself when it
// is read again after the tables have been rebuilt.
TEST_F(Queries, TiesComeInIDOrder) {
    // Ids t100..t139: 40 ids of equal width, so string order matches numeric order.
    std::vector<std::string> wanted;
    for (int n = 0; n < 40; ++n)
        wanted.push_back("t" + std::to_string(100 + n));
    // Seeded in a scrambled order, all at one position and one completion stamp.
    const std::string made = "2025-01-01T00:00:00.000Z";
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        // 17 and 40 share no factor, so (n * 17) % 40 visits each index once: n = 0, 1, 2, 3 picks
        // 0, 17, 34, 11.
        const std::string& id = wanted[(n * 17) % wanted.size()];
        // Odd n gives 20 completed tasks and 20 trashed projects. The open and finished lists then
        // each have several entries that tie.
        const bool done = n % 2 == 1;
        // Capturing by reference is fine here because add calls the shape before the loop
        // variables change.
        add(id, 5, [&](QuilmTask& t) {
            t.when = Bucket::anytime;
            t.projectId = "p";
            t.areaId = "a";
            t.tags = {"tie"};
            if (done) {
                t.status = TaskStatus::completed;
                t.completedAt = "2025-03-01T00:00:00.000Z";
            }
        });
        addProject(id, 5, [&](Project& p) {
            if (done)
                p.deletedAt = "2025-03-01T00:00:00.000Z";
        });
        // Areas and headings are built with the same values apart from id, so only the id can
        // decide their order.
        snapshot.areas.push_back(Area{id, "Area", 5, made, made, std::nullopt, 0});
        snapshot.headings.push_back(Heading{id, "p", "Heading", 5, made, made, std::nullopt, 0});
    }
    QuilmStore& s = openWorld();

    // got must also be non-empty, so a list that came back empty cannot pass as "sorted".
    auto inIDOrder = [](IDs got) {
        IDs sortedIDs = got;
        std::sort(sortedIDs.begin(), sortedIDs.end());
        EXPECT_FALSE(got.empty());
        return got == sortedIDs;
    };
    EXPECT_TRUE(inIDOrder(ids(s.tasks(ListKind::anytime))));
    EXPECT_TRUE(inIDOrder(ids(s.tasks(ListKind::logbook))));
    EXPECT_TRUE(inIDOrder(ids(s.openTasksInProject("p"))));
    EXPECT_TRUE(inIDOrder(ids(s.openTasksInArea("a"))));
    EXPECT_TRUE(inIDOrder(ids(s.openTasksTagged("tie"))));
    EXPECT_TRUE(inIDOrder(ids(s.finishedTasksInProject("p"))));
    EXPECT_TRUE(inIDOrder(ids(s.activeProjects())));
    EXPECT_TRUE(inIDOrder(ids(s.trashedProjects())));
    EXPECT_TRUE(inIDOrder(ids(s.activeAreas())));
    EXPECT_TRUE(inIDOrder(ids(s.headingsInProject("p"))));
}

} // namespace
} // namespace quilm::test

// The list pane on the real QML, driven with the mouse and keyboard: opening a row into its
// editor, editing with Return and Escape, swipes, reordering and dragging rows, the day picker
// and quick add.
#include "ListPaneFixture.h"
#include "SteppedAnimations.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace quilm::test {
namespace {

// A project showing every kind of button stop: a heading's options and a logged-items toggle.
std::pair<Project, Heading> showGardenWithALoggedTask(QuilmStore& store, SceneState& state) {
    // The project is added first so the heading can be filed under its id, and the one task goes
    // into the project with no heading.
    Project project = store.addProject("Garden", std::nullopt);
    Heading heading = store.addHeading("Beds", project.id);
    TaskDraft draft("Weed");
    draft.projectId = project.id;
    // Completing the task at once makes it the project's only logged item, which is why callers
    // expect the toggle to read "Show 1 logged item".
    store.setStatus(TaskStatus::completed, store.addTask(draft).id);
    // Showing the project builds the pane with the heading's options button and the logged-items
    // toggle, so callers can find both right away.
    state.show(SidebarItem::forProject(project.id));
    return {project, heading};
}

// Clicking a row's title opens that row, typing edits the title in place, and Return saves the
// title and closes the row.
TEST_F(ListPane, ClickingARowOpensItsEditorAndReturnCommitsAndCloses) {
    const std::string id = addTask("Buy milk", WhenInput::today());
    // Rows name their parts by the task's id after a fixed prefix, so "taskTitle-" plus the id
    // finds this row's title.
    QQuickItem* title = waitForItem("taskTitle-" + QString::fromStdString(id));
    click(title);
    EXPECT_EQ(state()->expandedTaskID(), id);
    QQuickItem* field = waitForItem("taskEditorTitle");
    ASSERT_NE(field, nullptr);
    // The title field is waited for because focus can arrive a little after the editor first
    // shows.
    EXPECT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "the title takes the keyboard";

    // End puts the caret after "Buy milk", so the typed words are appended and the title becomes
    // "Buy milk and eggs".
    key(Qt::Key_End);
    type(" and eggs");
    key(Qt::Key_Return);
    EXPECT_EQ(task(id).title, "Buy milk and eggs");
    // An empty expandedTaskID means that no row is open.
    EXPECT_FALSE(state()->expandedTaskID());
    // The editor may take a few frames to go away after the row closes, so this is polled rather
    // than checked once.
    EXPECT_TRUE(waitFor([&] { return !find("taskEditor"); }));
}

// The notes keep their two trailing spaces, because "Lyon  " is expected back exactly, so notes
// are stored as typed and not trimmed.
TEST_F(ListPane, EscapeCommitsTheNotesAndTagsAndCloses) {
    const std::string id = addTask("Plan trip", WhenInput::today());
    click(waitForItem("taskTitle-" + QString::fromStdString(id)));
    click(waitForItem("taskEditorNotes"));
    EXPECT_TRUE(find("taskEditorNotes")->hasActiveFocus());
    type("Lyon  ");

    click(find("taskEditorTags"));
    // " travel,, rail ," is saved as {"travel", "rail"}: the text is split at commas, each piece
    // is trimmed, and empty pieces are dropped.
    type(" travel,, rail ,");
    key(Qt::Key_Return);
    EXPECT_EQ(task(id).tags, (std::vector<std::string>{"travel", "rail"}));
    // Return in the tags field saves the tags at once but leaves the row open, unlike Return in
    // the title.
    EXPECT_EQ(state()->expandedTaskID(), id) << "Return in the tags keeps the row open";
    // Escape saves the notes typed earlier instead of throwing them away, and then closes the row.
    key(Qt::Key_Escape);
    EXPECT_EQ(task(id).notes, "Lyon  ");
    EXPECT_FALSE(state()->expandedTaskID());
}

// Tab moves through the editor's fields in order and Shift+Backtab walks back, without either key
// being typed into a text field.
TEST_F(ListPane, TabWalksThroughTheEditorsFieldsWithoutTypingTabs) {
    const std::string id = addTask("Plan trip", WhenInput::today());
    click(waitForItem("taskTitle-" + QString::fromStdString(id)));
    ASSERT_NE(waitForItem("taskEditorTitle"), nullptr);
    const QStringList chain = {"taskEditorTitle", "taskEditorNotes", "taskEditorNewStep",
                               "taskEditorTags"};
    // Counting starts at 1 because the title already has focus when the row opens.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        key(Qt::Key_Tab);
        EXPECT_TRUE(find(chain[i])->hasActiveFocus()) << "Tab to " << chain[i].toStdString();
    }
    // The walk back starts one short of the end, since Tab stopped on the tags field, and ends at
    // the title.
    for (qsizetype i = chain.size() - 2; i >= 0; --i) {
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(find(chain[i])->hasActiveFocus()) << "back to " << chain[i].toStdString();
    }
    // The notes field being empty shows that Tab moved the focus and did not insert a tab
    // character.
    EXPECT_EQ(find("taskEditorNotes")->property("text").toString(), "");
}

TEST_F(ListPane, TheEditorsTextsStartWhereTheRowsTitleDid) {
    const std::string id = addTask("Plan trip", WhenInput::today());
    QQuickItem* closed = waitForItem("taskTitle-" + QString::fromStdString(id));
    // The x of the closed row's title in the window is taken before the click, because the row's
    // parts change when it opens.
    const qreal rowTitleX = closed->mapToScene({0, 0}).x();
    click(closed);
    ASSERT_NE(waitForItem("taskEditorTitle"), nullptr);
    // Where each field's text starts, in the window.
    const auto textX = [&](const char* name) {
        QQuickItem* field = find(name);
        // Adding leftPadding measures where each field's text starts, not the field's own left
        // edge.
        return field->mapToScene({field->property("leftPadding").toReal(), 0}).x();
    };
    EXPECT_EQ(textX("taskEditorTitle"), rowTitleX);
    EXPECT_EQ(textX("taskEditorNotes"), rowTitleX);
    // The tags and new-step fields only have to line up with each other, not with the row's title.
    EXPECT_EQ(textX("taskEditorTags"), textX("taskEditorNewStep"));
}

// A title far wider than the pane must wrap onto more than one line in the editor, and the field
// must not grow past the editor's width.
TEST_F(ListPane, ALongTitleWrapsInTheEditorAsInTheRow) {
    const std::string id = addTask(
        "Call mum about the weekend plans and the train tickets to Lyon, which need booking "
        "before Friday or prices go up, and ask about the garden",
        WhenInput::today());
    click(waitForItem("taskTitle-" + QString::fromStdString(id)));
    QQuickItem* title = waitForItem("taskEditorTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_GT(title->property("lineCount").toInt(), 1);
    EXPECT_LE(title->width(), find("taskEditor")->width());
}

// Clicking a second row saves the notes typed into the first row and moves the open row to the
// second.
TEST_F(ListPane, OpeningAnotherRowCommitsTheFirst) {
    const std::string first = addTask("First", WhenInput::today());
    const std::string second = addTask("Second", WhenInput::today());
    click(waitForItem("taskTitle-" + QString::fromStdString(first)));
    click(waitForItem("taskEditorNotes"));
    type("note");
    click(waitForItem("taskTitle-" + QString::fromStdString(second)));
    EXPECT_EQ(state()->expandedTaskID(), second);
    // This is polled because the first row's notes may be saved only after the switch.
    EXPECT_TRUE(waitFor([&] { return task(first).notes == "note"; }));
}

TEST_F(ListPane, SwipesCompleteAndSchedule) {
    const std::string done = addTask("Swipe me right");
    const std::string later = addTask("Swipe me left");
    state()->show(SidebarItem::forList(ListKind::inbox));
    QQuickItem* right = waitForItem("taskRow-" + QString::fromStdString(done));
    ASSERT_NE(right, nullptr);
    // From the title, not the checkbox.
    const QPoint start = right->mapToScene(QPointF(80, right->height() / 2)).toPoint();
    // The drag covers 80% of the row's width to the right, far enough for the swipe to complete
    // the task.
    drag(start, start + QPoint(int(right->width() * 0.8), 0));
    EXPECT_TRUE(waitFor([&] { return task(done).status == TaskStatus::completed; }));

    QQuickItem* left = waitForItem("taskRow-" + QString::fromStdString(later));
    ASSERT_NE(left, nullptr);
    // The drag starts 200 px right of the row's centre and goes 260 px left, which opens the row's
    // scheduling actions.
    const QPoint from = centre(left) + QPoint(200, 0);
    drag(from, from - QPoint(260, 0));
    QQuickItem* today = waitForItem("swipe-Today");
    QTest::qWait(300); // the row settles open
    click(today);
    // The "Today" action sets scheduledFor to the same value the store reports as today.
    EXPECT_TRUE(waitFor([&] { return task(later).scheduledFor == store()->today(); }));
}

TEST_F(ListPane, TheContextMenuActsOnTheRow) {
    const std::string id = addTask("Menu me", WhenInput::today());
    const Project project = store()->addProject("Errands", std::nullopt);
    // A right click opens the context menu, and the next line checks that it does not also open
    // the row.
    click(waitForItem("taskTitle-" + QString::fromStdString(id)), Qt::RightButton);
    EXPECT_FALSE(state()->expandedTaskID()) << "a right click does not open the row";
    click(waitForItem("taskMenu-MoveItem"));
    click(waitForItem("taskMenu-Errands"));
    EXPECT_EQ(task(id).projectId, project.id);

    click(waitForItem("taskTitle-" + QString::fromStdString(id)), Qt::RightButton);
    // The submenus' titles line up with those of the entries that have symbols.
    const auto titleX = [&](const char* name) {
        // The last child of an entry's contentItem is taken as its title, so x is where the title
        // text begins.
        const QList<QQuickItem*> parts =
            waitForItem(name)->property("contentItem").value<QQuickItem*>()->childItems();
        return parts.last()->mapToScene({0, 0}).x();
    };
    // The When and Move submenus are checked against Cancel and Delete, the entries that have
    // symbols.
    EXPECT_EQ(titleX("taskMenu-WhenItem"), titleX("taskMenu-Cancel"));
    EXPECT_EQ(titleX("taskMenu-MoveItem"), titleX("taskMenu-Delete"));
    click(waitForItem("taskMenu-Cancel"));
    EXPECT_EQ(task(id).status, TaskStatus::canceled);
}

TEST_F(ListPane, DraggingAGripReordersWithinTheSection) {
    const std::string a = addTask("Alpha");
    const std::string b = addTask("Bravo");
    const std::string c = addTask("Charlie");
    // Explicit positions 1000, 2000 and 3000 set the order to Alpha, Bravo, Charlie, whatever
    // order the tasks were added in.
    for (auto [id, position] : {std::pair{a, 1000.0}, {b, 2000.0}, {c, 3000.0}}) {
        TaskChanges change;
        change.position = position;
        store()->updateTask(id, change);
    }
    state()->show(SidebarItem::forList(ListKind::inbox));
    QQuickItem* grip = waitForItem("grip-" + QString::fromStdString(a));
    QQuickItem* last = waitForItem("taskRow-" + QString::fromStdString(c));
    ASSERT_TRUE(grip && last);
    // The drop point is 3 px above the bottom of Charlie's row, so Alpha lands below Charlie.
    const QPoint below = last->mapToScene(QPointF(last->width() / 2, last->height() - 3)).toPoint();
    drag(centre(grip), below);
    // The section should now read Bravo, Charlie, Alpha: Alpha's position is past Charlie's, and
    // Bravo still comes before Charlie.
    EXPECT_GT(task(a).position, task(c).position);
    EXPECT_LT(task(b).position, task(c).position);
}

TEST_F(ListPane, ARowDraggedOntoASidebarRowIsFiledThere) {
    const std::string id = addTask("Carry me", WhenInput::today());
    Project project = store()->addProject("Errands", std::nullopt);
    // Sidebar rows are named "sidebarRow:" followed by the kind of entry and then the list name or
    // the project id.
    QQuickItem* someday = waitForItem("sidebarRow:list:someday");
    ASSERT_NE(someday, nullptr);
    drag(centre(waitForItem("grip-" + QString::fromStdString(id))), centre(someday));
    // Dropping a row on the Someday list moves the task into the someday bucket.
    EXPECT_EQ(task(id).when, Bucket::someday);

    // The task has left Today, so Someday is shown to get its row back before the second drag.
    state()->show(SidebarItem::forList(ListKind::someday));
    QQuickItem* errands = waitForItem("sidebarRow:project:" + QString::fromStdString(project.id));
    ASSERT_NE(errands, nullptr);
    drag(centre(waitForItem("grip-" + QString::fromStdString(id))), centre(errands));
    EXPECT_EQ(task(id).projectId, project.id);
}

TEST_F(ListPane, TheDayPickerSetsWhenAndDeadline) {
    const std::string id = addTask("Pick a day", WhenInput::today());
    click(waitForItem("taskTitle-" + QString::fromStdString(id)));
    click(waitForItem("deadlineMenuButton"));
    EXPECT_FALSE(find("deadline-Remove")) << "no deadline, nothing to remove";
    click(waitForItem("deadline-Pick"));
    click(waitForItem("nextMonth"));
    // Today is the store's today turned into a calendar date in the system time zone; the result
    // is dereferenced, so this expects the conversion to succeed.
    const QDate today = *store()->today().date(QTimeZone::systemTimeZone()).transform([](auto d) {
        return d.date();
    });
    // This is the first day of the month after today's month, the page that nextMonth turned the
    // picker to.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(1);
    // The cells of the day picker are named by year, month and day without zero padding, and the
    // 15th is picked.
    click(waitForItem(QStringLiteral("day-%1-%2-%3").arg(first.year()).arg(first.month()).arg(15)));
    click(waitForItem("dayPickerSet"));
    // The expected deadline is a Day built from the same date written as yyyy-MM-dd.
    const Day picked(QDate(first.year(), first.month(), 15).toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(task(id).deadline, picked);
    EXPECT_TRUE(waitFor([&] { return !find("dayPickerSet"); })) << "the picker closes";
    // Setting a deadline closes only the picker, and the row stays open.
    EXPECT_EQ(state()->expandedTaskID(), id);

    click(waitForItem("whenMenuButton"));
    click(waitForItem("when-Pick"));
    // Nothing turns the page here, so the When picker must open on today's month for today's cell
    // to be found.
    click(waitForItem(
        QStringLiteral("day-%1-%2-%3").arg(today.year()).arg(today.month()).arg(today.day())));
    click(waitForItem("dayPickerSet"));
    EXPECT_EQ(task(id).scheduledFor, store()->today());
}

TEST_F(ListPane, QuickAddFilesStaysFocusedAndAnswersNewToDo) {
    state()->show(SidebarItem::forList(ListKind::someday));
    QQuickItem* field = waitForItem("quickAddField");
    ASSERT_NE(field, nullptr);
    // requestQuickAdd is how callers ask for the quick-add field to be focused, and the next lines
    // check that it takes focus.
    state()->requestQuickAdd();
    EXPECT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
    // The spaces typed around the words are trimmed, so the saved title is "Learn Italian".
    type("  Learn Italian ");
    key(Qt::Key_Return);
    ASSERT_EQ(store()->tasks().size(), 1u);
    EXPECT_EQ(store()->tasks().begin()->second.title, "Learn Italian");
    // A task added while Someday is shown is filed in the someday bucket.
    EXPECT_EQ(store()->tasks().begin()->second.when, Bucket::someday);
    // After a task is added, the field is cleared so the next one can be typed.
    EXPECT_EQ(field->property("text").toString(), "");
    // The first row of an empty list must not take the keyboard once it shows.
    ASSERT_NE(waitForItem("taskRow-" + QString::fromStdString(store()->tasks().begin()->first)),
              nullptr);
    EXPECT_TRUE(field->hasActiveFocus());
    // A title made only of spaces adds no task and is left in the field as typed, as the next
    // lines check.
    type("   ");
    key(Qt::Key_Return);
    EXPECT_EQ(store()->tasks().size(), 1u);
    EXPECT_EQ(field->property("text").toString(), "   ");

    click(waitForItem("taskTitle-" + QString::fromStdString(store()->tasks().begin()->first)));
    // Ctrl+N brings focus back to quick add even while a row is open; this is the New To-Do
    // shortcut.
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier); // New To-Do
    EXPECT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "every request focuses";
}

// A task added below more rows than the pane shows lands at the end of the list: the list
// scrolls to it, so the user sees what was added.
TEST_F(ListPane, QuickAddScrollsTheNewRowIntoView) {
    // Sixty tasks are more than the pane can show at once, so the new row is added off screen.
    for (int i = 0; i < 60; ++i)
        addTask("Already here " + std::to_string(i), WhenInput::anytime());
    // quickAddInAnytime gives back the id of the task it added, and the test uses it to find the
    // new row.
    const std::string added = quickAddInAnytime("Fresh");
    QQuickItem* list = waitForItem("taskList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(store()->tasks().size(), 61u);
    QQuickItem* row = nullptr;
    // The row is found inside the poll because its delegate may be made only after the list
    // scrolls to it.
    ASSERT_TRUE(waitFor([&] { return (row = find("taskRow-" + QString::fromStdString(added))); }))
        << "the new row has a delegate";
    // The row's rectangle is mapped into the list's coordinates, so being shown means a top of at
    // least 0 and a bottom no lower than the list's height.
    const QRectF shown = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), list->height());
}

// Far down a list whose rows on screen are shorter than the rest, the list only estimates where
// its end is until it has made the rows there.
TEST_F(ListPane, QuickAddScrollsTheNewRowIntoViewBelowTallerRows) {
    std::string first;
    for (int i = 0; i < 400; ++i) {
        // Rows from i = 30 on have long wrapping titles, notes and tags, so the rows out of view
        // are taller than the 30 short rows on screen.
        TaskDraft draft(i >= 30 ? "A title long enough to wrap onto a second line in the list, " +
                                      std::string(60, 'x') + " " + std::to_string(i)
                                : "Short " + std::to_string(i));
        draft.when = WhenInput::anytime();
        if (i >= 30) {
            draft.notes = "Notes";
            draft.tags = {"one", "two"};
        }
        const std::string id = store()->addTask(draft).id;
        // The first task's id is kept for the check after the pane switches back to this list.
        if (i == 0)
            first = id;
    }
    const std::string added = quickAddInAnytime("Fresh");
    QQuickItem* list = waitForItem("taskList");
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(added.empty());
    // Settled: the list may move while it makes rows, and the row must end up shown.
    QQuickItem* row = nullptr;
    QRectF shown;
    // Each poll finds the row again and measures it again, since delegates and positions keep
    // changing while the list makes the rows near its end.
    EXPECT_TRUE(waitFor([&] {
        row = find("taskRow-" + QString::fromStdString(added));
        if (!row)
            return false;
        shown = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return shown.top() >= 0 && shown.bottom() <= list->height();
    })) << "the new row at "
        << shown.top() << ".." << shown.bottom() << " in a list " << list->height() << " high";

    // Another list, then this one again: it opens at its top, not at the row revealed before.
    state()->show(SidebarItem::forList(ListKind::today));
    // A count under 100 shows that the Today list has replaced the 401 Anytime rows in the same
    // ListView item.
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() < 100; }));
    state()->show(SidebarItem::forList(ListKind::anytime));
    // More than 400 rows means Anytime's 400 tasks plus the new one are back in the list.
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() > 400; }));
    // Finding the first task's title shows that the list reopened at its top.
    EXPECT_TRUE(waitFor([&] { return find("taskTitle-" + QString::fromStdString(first)); }))
        << "the first row shows";
}

// Another list shows its rows at once: from its top, fully drawn (no fade, with motion on), and
// in the delegates the old list's rows leave, since making every row anew costs frames.
TEST_F(ListPane, AnotherListShowsItsRowsAtOnceFromItsTopInTheOldRowsDelegates) {
    // Motion is turned on so that any fade-in would show up as an opacity below 1.
    theme()->setReduceMotion(false);
    std::vector<std::string> someday;
    // Forty tasks each for Today and Someday; only the Someday ids are kept, to tell new rows from
    // old ones.
    for (int i = 0; i < 40; ++i) {
        addTask("Today " + std::to_string(i), WhenInput::today());
        someday.push_back(addTask("Someday " + std::to_string(i), WhenInput::someday()));
    }
    state()->show(SidebarItem::forList(ListKind::today));
    QQuickItem* list = waitForItem("taskList");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->property("count").toInt() >= 40; }));
    // Scrolling Today to its end means the list must move back to the top when it switches to
    // Someday.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(waitFor([&] { return !list->property("atYBeginning").toBool(); }));
    // The wait lets the scroll settle before the rows shown are recorded.
    QTest::qWait(300);

    // The task rows on screen, each with how opaque it is drawn.
    const auto shownRows = [&] {
        std::vector<std::pair<QQuickItem*, qreal>> shown;
        // The walk skips hidden items along with everything under them, so only rows actually
        // drawn are counted.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName().startsWith("taskRow-")) {
                qreal opacity = 1;
                // A row's drawn opacity is the product of its own opacity and that of each
                // ancestor up to the list.
                for (QQuickItem* up = item; up && up != list; up = up->parentItem())
                    opacity *= up->opacity();
                shown.emplace_back(item, opacity);
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(list);
        return shown;
    };
    std::set<QQuickItem*> before;
    for (const auto& [item, opacity] : shownRows())
        before.insert(item);
    ASSERT_FALSE(before.empty());

    state()->show(SidebarItem::forList(ListKind::someday));
    // This is checked right after the switch with no wait, because the list has to be at its top
    // at once.
    EXPECT_TRUE(list->property("atYBeginning").toBool()) << "the list opens at its top";
    QQuickItem* first = row(someday.front());
    ASSERT_NE(first, nullptr) << "the first row is made with the switch";
    EXPECT_GE(first->mapRectToItem(list, QRectF(0, 0, first->width(), first->height())).top(), 0);
    int reused = 0;
    for (const auto& [item, opacity] : shownRows()) {
        // mid(8) drops the eight characters of "taskRow-", leaving the task id.
        const std::string id = item->objectName().mid(8).toStdString();
        EXPECT_NE(std::find(someday.begin(), someday.end(), id), someday.end())
            << "an old row still shows: " << item->objectName().toStdString();
        EXPECT_EQ(opacity, 1) << id << " fades in";
        // A row counts as reused when its item pointer was also one of Today's rows on screen
        // before the switch.
        reused += before.contains(item) ? 1 : 0;
    }
    EXPECT_GT(reused, 0) << "no delegate of the old rows was given to a new row";
}

// A keystroke in search gives the rows on screen other tasks. The rows take the new results as
// the search text changes, not only when the next frame lays the list out, with motion or not
// (with motion, rows that leave may still be fading out).
TEST_F(ListPane, ASearchKeystrokesResultsAreInTheRowsAtOnce) {
    // The titles "Pear 0" to "Pear 19" are searched by their leading text.
    std::vector<std::string> pears;
    for (int i = 0; i < 20; ++i)
        pears.push_back(addTask("Pear " + std::to_string(i)));
    // The task rows the list shows now.
    const auto shownTasks = [&] {
        std::set<std::string> shown;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName().startsWith("taskRow-"))
                shown.insert(item->objectName().mid(8).toStdString());
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(find("taskList"));
        return shown;
    };
    // With reduced motion the rows must match the results exactly; with motion, rows that are
    // leaving may still be fading out, so the results only have to be among the rows shown, which
    // std::includes checks on the two sorted sets.
    const auto showsJust = [&](const std::set<std::string>& results, bool reduceMotion) {
        const std::set<std::string> shown = shownTasks();
        return reduceMotion
                   ? shown == results
                   : std::includes(shown.begin(), shown.end(), results.begin(), results.end());
    };
    // "Pear 12" finds Pear 12; one letter less, "Pear 1", finds Pear 1 and Pear 10 to 19.
    const std::set<std::string> narrow{pears[12]};
    std::set<std::string> wide{pears[1]};
    for (int i = 10; i < 20; ++i)
        wide.insert(pears[std::size_t(i)]);
    // The same erase-then-type steps run first with reduced motion and then with motion.
    for (const bool reduceMotion : {true, false}) {
        theme()->setReduceMotion(reduceMotion);
        state()->show(SidebarItem::forList(ListKind::inbox));
        state()->setSearchText("Pear 12");
        // The list is first allowed to settle on the single result for "Pear 12".
        ASSERT_TRUE(waitFor([&] { return shownTasks() == narrow; }));
        QTest::qWait(300);

        state()->setSearchText("Pear 1");
        // The check comes straight after the text changes, with no wait for a frame to lay the
        // list out.
        EXPECT_TRUE(showsJust(wide, reduceMotion)) << "erasing, reduce motion " << reduceMotion;
        QTest::qWait(300);
        state()->setSearchText("Pear 12");
        EXPECT_TRUE(showsJust(narrow, reduceMotion)) << "typing, reduce motion " << reduceMotion;
        QTest::qWait(300);
    }
}

TEST_F(ListPane, TabFromQuickAddReachesTheRowThenItsCheckboxAndShowsWhere) {
    const std::string id = addTask("Buy milk", WhenInput::today());
    QQuickItem* box = waitForItem("checkbox-" + QString::fromStdString(id));
    ASSERT_NE(box, nullptr);
    // Clicking quick add puts the keyboard there, so the first Tab goes to the list's first stop.
    click(waitForItem("quickAddField"));
    // The rows are one stop: the row first, its checkbox once it is open.
    key(Qt::Key_Tab);
    // Tab lands on the row itself and not on its checkbox, since a closed row is a single stop.
    ASSERT_TRUE(waitForItem("taskRow-" + QString::fromStdString(id))->hasActiveFocus());
    EXPECT_FALSE(box->hasActiveFocus());
    // Return on a focused row opens it and puts focus in its title.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("taskEditorTitle")->hasActiveFocus());
    // Backtab from the open row's title goes back to its checkbox.
    key(Qt::Key_Backtab);
    ASSERT_TRUE(box->hasActiveFocus());
    // Its ring is the only sign of where the keyboard is.
    const QList<QQuickItem*> parts = box->childItems();
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](QQuickItem* part) {
        // The focus ring is found as a visible child of the checkbox that has a border property.
        return part->isVisible() && part->property("border").isValid();
    }));
    // Space on the focused checkbox completes the task.
    key(Qt::Key_Space);
    EXPECT_EQ(task(id).status, TaskStatus::completed);
}

TEST_F(ListPane, HeadersTrashedProjectsAndLoggedItems) {
    const auto [project, heading] = showGardenWithALoggedTask(*store(), *state());
    QQuickItem* toggle = waitForItem("loggedItemsButton");
    ASSERT_NE(toggle, nullptr);
    // The label counts the one completed task from the helper, in the singular.
    EXPECT_EQ(toggle->property("text").toString(), "Show 1 logged item");
    click(toggle);
    EXPECT_TRUE(waitFor(
        [&] { return find("loggedItemsButton")->property("text") == "Hide logged items"; }));

    click(waitForItem("headingOptions-Beds"));
    click(waitForItem("deleteHeading"));
    // Deleting a heading sets its deletedAt, and the heading stays in the store's map.
    EXPECT_TRUE(store()->headings().at(heading.id).deletedAt);

    // The project is trashed through the store, and the Trash list then offers it a Put Back
    // button.
    store()->trashProject(project.id);
    state()->show(SidebarItem::forList(ListKind::trash));
    click(waitForItem("putBackProject-" + QString::fromStdString(project.id)));
    EXPECT_FALSE(store()->projects().at(project.id).deletedAt);
}

// The same stops by keys: Return on the logged-items button, a heading's options and a trashed
// project's Put Back does what their click does.
TEST_F(ListPane, ReturnOnAButtonStopDoesWhatItsClickDoes) {
    const auto [project, heading] = showGardenWithALoggedTask(*store(), *state());
    // Focus is given with TabFocusReason, as if the stop had been reached with Tab, and then
    // Return is pressed on it.
    const auto returnOn = [&](const QString& stop) {
        QQuickItem* item = waitForItem(stop);
        ASSERT_NE(item, nullptr);
        item->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
    };
    returnOn("loggedItemsButton");
    EXPECT_TRUE(waitFor(
        [&] { return find("loggedItemsButton")->property("text") == "Hide logged items"; }));

    returnOn("headingOptions-Beds");
    ASSERT_NE(waitForItem("deleteHeading"), nullptr);
    // The options menu that opens takes the keyboard, so this Return picks its Delete entry.
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return store()->headings().at(heading.id).deletedAt.has_value(); }));

    store()->trashProject(project.id);
    state()->show(SidebarItem::forList(ListKind::trash));
    returnOn("putBackProject-" + QString::fromStdString(project.id));
    EXPECT_TRUE(waitFor([&] { return !store()->projects().at(project.id).deletedAt; }));
}

class Motion : public ListPane {
protected:
    // Each look sees the animations a frame further at most, however loaded the machine.
    SteppedAnimations animations;

    // Waits until nothing animates any more or the item's height has held for ten frames.
    bool heightSettles(QQuickItem* item) {
        // The height and frame count are recorded, and the count restarts each time the height
        // changes.
        double last = item->height();
        qint64 since = animations.frames();
        return waitFor([&] {
            if (item->height() != last) {
                last = item->height();
                since = animations.frames();
            }
            // Frames are counted through SteppedAnimations, so the ten-frame rule does not depend
            // on how fast the machine runs.
            return !animations.isRunning() || animations.frames() - since >= 10;
        });
    }
    // The rows' y positions in the window, in the order given.
    std::vector<double> rowYs(const std::vector<std::string>& ids) {
        std::vector<double> ys;
        for (const auto& id : ids) {
            QQuickItem* row = find("taskRow-" + QString::fromStdString(id));
            // A row with no delegate gives -1, so it never matches a real position.
            ys.push_back(row ? row->mapToScene({0, 0}).y() : -1);
        }
        return ys;
    }
};

TEST_F(Motion, RowsMoveAtOnceWithReduceMotionAndSettleWithTheSpring) {
    std::vector<std::string> ids;
    for (const char* title : {"One", "Two", "Three"})
        ids.push_back(addTask(title));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        TaskChanges change;
        // Positions 1000, 2000 and 3000 fix the order One, Two, Three.
        change.position = 1000.0 * double(i + 1);
        store()->updateTask(ids[i], change);
    }
    state()->show(SidebarItem::forList(ListKind::inbox));
    ASSERT_TRUE(waitForItem("taskRow-" + QString::fromStdString(ids[2])));
    const std::vector<double> before = rowYs(ids);

    // Three to the top, at once: watched until all are in place, it is never seen between.
    bool between = false;
    // With these arguments, Three moves above One, giving the order Three, One, Two.
    store()->moveTask(ids[2], std::nullopt, ids[0]);
    EXPECT_TRUE(waitFor([&] {
        // Once the move is done, the rows in their new order sit at the y values the old order
        // had.
        const std::vector<double> ys = rowYs({ids[2], ids[0], ids[1]});
        // Three is "between" when it is drawn somewhere other than its old slot or its new one;
        // ys[0] >= 0 skips the case where it has no delegate.
        between = between || (ys[0] >= 0 && ys[0] != before[0] && ys[0] != before[2]);
        return ys == before;
    }));
    EXPECT_FALSE(between) << "moved at once";

    // The spring runs only from here on, so the next move has to animate.
    theme()->setReduceMotion(false);
    store()->moveTask(ids[2], ids[1], std::nullopt); // back to the bottom, with the spring
    // Twenty milliseconds into the spring, the rows are not yet back in place.
    QTest::qWait(20);
    EXPECT_NE(rowYs(ids), before) << "still on its way";
    EXPECT_TRUE(waitFor([&] { return rowYs(ids) == before; })) << "settles in place";
}

// Rows no longer grow as they are made, but opening a row still grows it with the spring.
TEST_F(Motion, OpeningARowAnimatesItsHeight) {
    const std::string id = addTask("One");
    addTask("Two");
    theme()->setReduceMotion(false);
    state()->show(SidebarItem::forList(ListKind::inbox));
    QQuickItem* row = waitForItem("taskRow-" + QString::fromStdString(id));
    ASSERT_NE(row, nullptr);
    // The row is allowed to settle first, so the collapsed height is not caught partway through
    // any first layout.
    ASSERT_TRUE(heightSettles(row));
    const double collapsed = row->height();
    std::vector<double> heights;
    // watching is the connection's context object, so the connection ends when it goes out of
    // scope at the end of the test.
    QObject watching;
    QObject::connect(row, &QQuickItem::heightChanged, &watching,
                     [&] { heights.push_back(row->height()); });

    click(find("taskTitle-" + QString::fromStdString(id)));
    // The poll waits for the editor and for at least one height change before checking that the
    // row settles.
    ASSERT_TRUE(waitFor([&] { return find("taskEditor") != nullptr && !heights.empty(); }));
    ASSERT_TRUE(heightSettles(row));
    const double opened = row->height();
    EXPECT_GT(opened, collapsed);
    // Without the spring the row's layout takes two steps on its way; the spring takes many.
    const auto between = std::ranges::count_if(
        heights, [&](double height) { return height > collapsed && height < opened; });
    EXPECT_GE(between, 5) << "grows with the spring, not at once";
}

// A long Logbook scrolls with delegates for the rows on screen only.
class LongLogbook : public ListPane {
protected:
    LongLogbook() {
        // Ten thousand completed tasks are built straight into a snapshot instead of being added
        // one by one through the store.
        Snapshot snapshot;
        for (int i = 0; i < 10000; ++i) {
            QuilmTask& t = snapshot.tasks.emplace_back();
            // The ids are zero-padded to five digits, from t00000 to t09999.
            t.id = QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
            t.title = "Finished " + std::to_string(i);
            t.status = TaskStatus::completed;
            // Completion times go up by one second per task, so t00000 is the first task completed
            // and is expected last in the Logbook.
            t.completedAt = QDateTime::fromSecsSinceEpoch(1735689600 + i, Qt::UTC)
                                .toString(Qt::ISODateWithMs)
                                .toStdString();
            t.createdAt = t.updatedAt = "2025-01-01T00:00:00.000Z";
        }
        // The fixture's seedSnapshot is given the ten thousand tasks.
        seedSnapshot = std::move(snapshot);
    }
};

TEST_F(LongLogbook, HasDelegatesOnlyForVisibleRows) {
    state()->show(SidebarItem::forList(ListKind::logbook));
    QQuickItem* list = waitForItem("taskList");
    ASSERT_NE(list, nullptr);
    // The first count is taken once the list has made its first delegates.
    ASSERT_TRUE(waitFor([&] { return countItems(list, "taskRow-") > 0; }));
    const int atTop = countItems(list, "taskRow-");
    // positionViewAtEnd and positionViewAtIndex are ListView methods, so they are called through
    // invokeMethod.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTest::qWait(50);
    const int atEnd = countItems(list, "taskRow-");
    EXPECT_TRUE(find("taskRow-t00000")) << "the oldest is last";
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 5000),
                              Q_ARG(int, 1 /* ListView.Center */));
    QTest::qWait(50);
    const int inMiddle = countItems(list, "taskRow-");
    std::cout << "[ delegates ] top " << atTop << ", end " << atEnd << ", middle " << inMiddle
              << " of 10000 rows\n";
    // Between 5 and 60 delegates at the top, the end and the middle alike shows that only the rows
    // on screen are made, not all 10000.
    for (int count : {atTop, atEnd, inMiddle}) {
        EXPECT_GT(count, 5);
        EXPECT_LT(count, 60);
    }
}

} // namespace
} // namespace quilm::test

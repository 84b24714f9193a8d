// Where the keyboard goes in a list whose rows are not all stops: arrows, Home, End and pages
// skip the rows nobody acts on and stop at the ends; the entry row when the list takes the
// keyboard; and the same read from a model's role.
#include "viewmodels/ListKeyboard.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Rows 0 and 3 are headers; 1, 2, 4, 6, 7 are stops; 5 is a message.
const std::vector<bool> mixed = {false, true, true, false, true, false, true, true};

// Table of steppedRow(stops, from, step, page) over mixed, whose stops are rows 1, 2, 4, 6 and 7.
// Page down from 1 by 4 reaches row 5, a message, and lands back on stop 4. Page down from 2 by 1
// reaches header 3, so it moves on to 4. A from of -1 or past the end enters at an end. With no
// stops the result is -1.
TEST(ListKeyboard, StepsSkipRowsThatAreNoStops) {
    struct Case {
        const char* name;
        std::vector<bool> stops;
        int from;
        ListStep step;
        int page;
        int expected;
    };
    const std::vector<Case> cases = {
        {"next skips a header", mixed, 2, ListStep::next, 10, 4},
        {"previous skips a header", mixed, 4, ListStep::previous, 10, 2},
        {"next stops at the last", mixed, 7, ListStep::next, 10, 7},
        {"previous stops at the first", mixed, 1, ListStep::previous, 10, 1},
        {"first", mixed, 6, ListStep::first, 10, 1},
        {"last", mixed, 1, ListStep::last, 10, 7},
        {"page down lands on a stop within the page", mixed, 1, ListStep::pageDown, 4, 4},
        {"page down past the end lands on the last", mixed, 4, ListStep::pageDown, 10, 7},
        {"page down over a gap moves at least one stop", mixed, 2, ListStep::pageDown, 1, 4},
        {"page up lands on a stop within the page", mixed, 7, ListStep::pageUp, 3, 4},
        {"page up past the top lands on the first", mixed, 6, ListStep::pageUp, 10, 1},
        {"page up over a gap moves at least one stop", mixed, 4, ListStep::pageUp, 1, 2},
        {"from no row, next enters at the first", mixed, -1, ListStep::next, 10, 1},
        {"from no row, previous enters at the last", mixed, -1, ListStep::previous, 10, 7},
        {"from a row past the end", mixed, 20, ListStep::next, 10, 1},
        {"from a header row", mixed, 3, ListStep::next, 10, 4},
        {"no stops", {false, false}, 0, ListStep::next, 10, -1},
        {"empty list", {}, -1, ListStep::first, 10, -1},
        {"one stop", {false, true, false}, 1, ListStep::next, 10, 1},
    };
    // The case name is streamed so a failure names its row.
    for (const auto& c : cases)
        EXPECT_EQ(steppedRow(c.stops, c.from, c.step, c.page), c.expected) << c.name;
}

TEST(ListKeyboard, EntersAtThePreferredRowOrTheNearestStop) {
    // These cases show the entry row is the preferred row if it is a stop, otherwise the next stop
    // after it, otherwise the last stop before it. Header 3 gives 4 although 2 is as near.
    EXPECT_EQ(entryRow(mixed, 4), 4);
    EXPECT_EQ(entryRow(mixed, 3), 4);
    EXPECT_EQ(entryRow(mixed, 0), 1);
    // No stop follows row 2 here, so the entry falls back to stop 1.
    EXPECT_EQ(entryRow({true, true, false}, 2), 1);
    // A preferred row past the end enters at the last stop, 7.
    EXPECT_EQ(entryRow(mixed, 99), 7);
    // No stops, or no rows, give -1.
    EXPECT_EQ(entryRow({false}, 0), -1);
    EXPECT_EQ(entryRow({}, 0), -1);
}

// Navigation keys map to steps only without modifiers. The keypad modifier is allowed, so keypad
// arrows step too.
TEST(ListKeyboard, KeysMapToStepsOnlyWithoutModifiers) {
    EXPECT_EQ(listStepForKey(Qt::Key_Down), ListStep::next);
    EXPECT_EQ(listStepForKey(Qt::Key_Up), ListStep::previous);
    EXPECT_EQ(listStepForKey(Qt::Key_Home), ListStep::first);
    EXPECT_EQ(listStepForKey(Qt::Key_End), ListStep::last);
    EXPECT_EQ(listStepForKey(Qt::Key_PageUp), ListStep::pageUp);
    EXPECT_EQ(listStepForKey(Qt::Key_PageDown), ListStep::pageDown);
    EXPECT_EQ(listStepForKey(Qt::Key_Down, Qt::KeypadModifier), ListStep::next);
    // Menu shortcuts and text keys are not the list's.
    EXPECT_EQ(listStepForKey(Qt::Key_Down, Qt::ControlModifier), std::nullopt);
    EXPECT_EQ(listStepForKey(Qt::Key_Left), std::nullopt);
    EXPECT_EQ(listStepForKey(Qt::Key_A), std::nullopt);

    // Return, keypad Enter and Space activate a row. Space with Control does not, and Escape does
    // not.
    EXPECT_TRUE(activatesRow(Qt::Key_Return));
    EXPECT_TRUE(activatesRow(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_TRUE(activatesRow(Qt::Key_Space));
    EXPECT_FALSE(activatesRow(Qt::Key_Space, Qt::ControlModifier));
    EXPECT_FALSE(activatesRow(Qt::Key_Escape));

    // The row menu opens on Menu or exactly Shift+F10. Adding Control to either, or dropping Shift
    // from F10, opens nothing.
    EXPECT_TRUE(opensRowMenu(Qt::Key_Menu));
    EXPECT_TRUE(opensRowMenu(Qt::Key_F10, Qt::ShiftModifier));
    EXPECT_FALSE(opensRowMenu(Qt::Key_F10));
    EXPECT_FALSE(opensRowMenu(Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_FALSE(opensRowMenu(Qt::Key_Menu, Qt::ControlModifier));
    EXPECT_FALSE(activatesRow(Qt::Key_Menu));
}

// ListKeyboard finds roles by their names in the model's roleNames. The rows end up as header,
// t:1, header, t:2, with stops at 1 and 3.
TEST(ListKeyboard, ReadsStopsAndKeysFromTheModel) {
    QStandardItemModel model;
    const int stopRole = Qt::UserRole + 1;
    const int keyRole = Qt::UserRole + 2;
    model.setItemRoleNames({{stopRole, "keyboardStop"}, {keyRole, "key"}});
    // appendRow hands each new QStandardItem to the model, which owns it.
    const auto add = [&](bool stop, const QString& key) {
        auto* item = new QStandardItem;
        item->setData(stop, stopRole);
        item->setData(key, keyRole);
        model.appendRow(item);
    };
    ListKeyboard keys;
    keys.setStopRole("keyboardStop");
    keys.setModel(&model);
    // An empty model has no stops.
    EXPECT_FALSE(keys.hasStops());

    add(false, "h:today");
    // A header row alone is still no stop.
    EXPECT_FALSE(keys.hasStops());
    add(true, "t:1");
    EXPECT_TRUE(keys.hasStops());
    add(false, "h:tomorrow");
    add(true, "t:2");

    // Down from 1 skips header row 2 to land on 3.
    EXPECT_EQ(keys.step(1, Qt::Key_Down), 3);
    // Shift+Down maps to no step, and an unmapped key gives -1.
    EXPECT_EQ(keys.step(1, Qt::Key_Down, Qt::ShiftModifier), -1);
    EXPECT_EQ(keys.step(1, Qt::Key_X), -1);
    // Entry from header row 0 is the next stop, 1.
    EXPECT_EQ(keys.entry(0), 1);
    // rowOf searches by role name and value and gives -1 when nothing matches.
    EXPECT_EQ(keys.rowOf("key", "t:2"), 3);
    EXPECT_EQ(keys.rowOf("key", "t:9"), -1);
    EXPECT_EQ(keys.valueAt(3, "key"), "t:2");
    // An out-of-range row reads as an empty string.
    EXPECT_EQ(keys.valueAt(9, "key"), "");

    // Without a stop role every row is a stop.
    keys.setStopRole("");
    // Header row 2 now counts as a stop, so Down from 1 lands on 2.
    EXPECT_EQ(keys.step(1, Qt::Key_Down), 2);

    keys.setStopRole("keyboardStop");
    // The model's data changes are seen without setModel again: with both stops cleared, hasStops
    // turns false.
    model.item(1)->setData(false, stopRole);
    model.item(3)->setData(false, stopRole);
    EXPECT_FALSE(keys.hasStops());
}

} // namespace
} // namespace quilm::test

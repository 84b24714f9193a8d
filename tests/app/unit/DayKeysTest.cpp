// Where the keyboard moves the day picker's chosen day: across months and years, month ends on
// pages, and keys that are no step.
#include "viewmodels/DayKeys.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(DayKeys, KeysMoveTheChosenDay) {
    struct Case {
        const char* from;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* expected; // "" for no step
    };
    const Case cases[] = {
        {"2026-12-16", Qt::Key_Right, Qt::NoModifier, "2026-12-17"},
        {"2026-12-31", Qt::Key_Right, Qt::NoModifier, "2027-01-01"},
        {"2027-01-01", Qt::Key_Left, Qt::NoModifier, "2026-12-31"},
        {"2027-03-01", Qt::Key_Up, Qt::NoModifier, "2027-02-22"},
        {"2027-02-25", Qt::Key_Down, Qt::KeypadModifier, "2027-03-04"},
        // A month on: the same day, or the month's last when it is shorter.
        {"2027-01-31", Qt::Key_PageDown, Qt::NoModifier, "2027-02-28"},
        {"2028-01-31", Qt::Key_PageDown, Qt::NoModifier, "2028-02-29"},
        {"2027-03-31", Qt::Key_PageUp, Qt::NoModifier, "2027-02-28"},
        {"2027-01-15", Qt::Key_PageUp, Qt::NoModifier, "2026-12-15"},
        {"2027-02-15", Qt::Key_Home, Qt::NoModifier, "2027-02-01"},
        {"2028-02-15", Qt::Key_End, Qt::NoModifier, "2028-02-29"},
        // Not steps: other keys, held modifiers, a day that is no day.
        {"2027-02-15", Qt::Key_Return, Qt::NoModifier, ""},
        {"2027-02-15", Qt::Key_A, Qt::NoModifier, ""},
        {"2027-02-15", Qt::Key_Right, Qt::ControlModifier, ""},
        {"2027-02-15", Qt::Key_Down, Qt::ShiftModifier, ""},
        {"", Qt::Key_Right, Qt::NoModifier, ""},
        {"2027-02-30", Qt::Key_Right, Qt::NoModifier, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steppedDay(QDate::fromString(c.from, "yyyy-MM-dd"), c.key, c.modifiers)
                      .toString("yyyy-MM-dd"),
                  QString(c.expected))
            << c.from << " key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
}

// The QML numbers months from 0, as the month grid does.
TEST(DayKeys, TheGridsNumbersGoInAndOut) {
    DayKeys keys;
    EXPECT_EQ(keys.step(2026, 11, 31, Qt::Key_Right), (QVariantList{2027, 0, 1}));
    EXPECT_EQ(keys.step(2027, 0, 31, Qt::Key_PageDown), (QVariantList{2027, 1, 28}));
    EXPECT_TRUE(keys.step(2027, 0, 31, Qt::Key_Space).isEmpty());
    EXPECT_TRUE(keys.step(2027, 1, 30, Qt::Key_Right).isEmpty());
}

TEST(DayKeys, ReturnAndEnterSetTheDay) {
    DayKeys keys;
    EXPECT_TRUE(keys.sets(Qt::Key_Return));
    EXPECT_TRUE(keys.sets(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_FALSE(keys.sets(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(keys.sets(Qt::Key_Space));
}

} // namespace
} // namespace quilm::test

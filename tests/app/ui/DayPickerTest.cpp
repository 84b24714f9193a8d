// The day picker on the real QML in time zones both sides of UTC and on days when the clocks
// change: the day clicked is the day highlighted and the day saved, for When and for Deadline.
#include "ListPaneFixture.h"

#include <ctime>

namespace quilm::test {
namespace {

struct PickCase {
    const char* zone;
    const char* field; // "when" or "deadline"
    const char* start; // the task's day for the field: the picker opens on its month
    int clicked;       // the day of that month to click
};

std::ostream& operator<<(std::ostream& out, const PickCase& c) {
    return out << c.zone << " " << c.field << " " << c.start << " click " << c.clicked;
}

class DayPickerZones : public ListPane, public ::testing::WithParamInterface<PickCase> {
protected:
    // The zone is the process's: the QML engine and Qt read it when the window is made.
    void SetUp() override {
        savedZone = qgetenv("TZ");
        hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", GetParam().zone);
        tzset();
        ListPane::SetUp();
    }
    void TearDown() override {
        app.reset();
        if (hadZone)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray savedZone;
    bool hadZone = false;
};

TEST_P(DayPickerZones, SavesAndHighlightsTheDayClicked) {
    const PickCase& c = GetParam();
    const bool deadline = std::string_view(c.field) == "deadline";
    const Day start(c.start);
    const std::string id = addTask("Pick a day", WhenInput::on(start));
    if (deadline) {
        TaskChanges change;
        change.deadline = start;
        store()->updateTask(id, change);
    }
    state()->show(SidebarItem::forList(ListKind::upcoming));
    click(waitForItem("taskTitle-" + QString::fromStdString(id)));
    const QString menu = deadline ? "deadline" : "when";
    click(waitForItem(menu + "MenuButton"));
    click(waitForItem(menu + "-Pick"));

    const QDate month = QDate::fromString(c.start, "yyyy-MM-dd");
    const QDate day(month.year(), month.month(), c.clicked);
    const QString cell =
        QStringLiteral("day-%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
    QQuickItem* startCell = waitForItem(
        QStringLiteral("day-%1-%2-%3").arg(month.year()).arg(month.month()).arg(month.day()));
    ASSERT_NE(startCell, nullptr);
    EXPECT_TRUE(startCell->property("isChosen").toBool()) << "opens on the task's day";

    click(waitForItem(cell));
    EXPECT_TRUE(find(cell)->property("isChosen").toBool()) << "the clicked day is highlighted";
    click(waitForItem("dayPickerSet"));

    const Day picked(day.toString("yyyy-MM-dd").toStdString());
    if (deadline)
        EXPECT_EQ(task(id).deadline, picked);
    else
        EXPECT_EQ(task(id).scheduledFor, picked);
}

// Without a mouse: the picker opens with the keyboard on its grid; arrows, pages and Return
// choose and set a day, and the grid moves to the chosen day's month.
using DayPickerKeyboard = DayPickerZones;

TEST_P(DayPickerKeyboard, ArrowsPagesAndReturnSetADay) {
    const PickCase& c = GetParam();
    const std::string id = addTask("Pick a day", WhenInput::on(Day(c.start)));
    state()->show(SidebarItem::forList(ListKind::upcoming));
    click(waitForItem("taskTitle-" + QString::fromStdString(id)));
    click(waitForItem("deadlineMenuButton"));
    click(waitForItem("deadline-Pick"));
    QQuickItem* grid = waitForItem("dayPickerGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(waitFor([&] { return grid->hasActiveFocus(); }));

    // From today: a week on, then back a day, then a month on, then to the month's last day.
    const QDate today = QDate::currentDate();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Left, Qt::Key_PageDown, Qt::Key_End})
        key(k);
    const QDate month = today.addDays(6).addMonths(1);
    const QDate expected(month.year(), month.month(), month.daysInMonth());
    EXPECT_EQ(grid->property("month").toInt(), expected.month() - 1);
    EXPECT_EQ(grid->property("year").toInt(), expected.year());
    key(Qt::Key_Return);
    EXPECT_EQ(task(id).deadline, Day(expected.toString("yyyy-MM-dd").toStdString()));
}

INSTANTIATE_TEST_SUITE_P(WestAndEast, DayPickerKeyboard,
                         ::testing::Values(PickCase{"America/New_York", "deadline", "2027-06-09", 0},
                                           PickCase{"Asia/Tokyo", "deadline", "2027-06-09", 0}));

INSTANTIATE_TEST_SUITE_P(EitherSideOfUTC, DayPickerZones,
                         ::testing::Values(
                             // West of UTC: a UTC midnight is the evening before.
                             PickCase{"America/New_York", "deadline", "2027-06-09", 20},
                             PickCase{"America/New_York", "when", "2027-06-09", 20},
                             PickCase{"America/Los_Angeles", "deadline", "2027-01-05", 1},
                             PickCase{"Pacific/Pago_Pago", "when", "2027-02-10", 28},
                             // The clocks change that very day.
                             PickCase{"America/New_York", "when", "2027-03-02", 14},
                             PickCase{"America/New_York", "deadline", "2027-11-02", 7},
                             PickCase{"Europe/Berlin", "deadline", "2027-03-02", 28},
                             PickCase{"America/Sao_Paulo", "when", "2027-10-01", 17},
                             // UTC and east of it.
                             PickCase{"UTC", "deadline", "2027-04-03", 30},
                             PickCase{"Asia/Tokyo", "when", "2027-06-09", 20},
                             PickCase{"Pacific/Kiritimati", "deadline", "2027-12-01", 31}),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             std::string name = std::to_string(info.index) + "_" + info.param.field;
                             for (const char* c = info.param.zone; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace
} // namespace quilm::test

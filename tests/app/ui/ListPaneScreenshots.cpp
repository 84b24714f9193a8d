// Pictures of the list pane with realistic data, light and dark: Today, Upcoming, a project with
// headings, an open editor with its day picker, the Logbook and the Trash.
#include "ListPaneFixture.h"

namespace quilm::test {
namespace {

class ListPaneScreens : public ListPane {
protected:
    // Switches the shared theme for every later picture; the test sets it before each shootAll
    // pass, so both passes use the same seeded data.
    void setDark(bool dark) { theme()->setDark(dark); }

    // Fills the store with the data behind every picture and records gardenID and soilID, so it
    // must run before shootAll, which reads both.
    void seed() {
        QuilmStore& s = *store();
        const Day today = s.today();
        Project garden = s.addProject("Spring garden", std::nullopt);
        Heading beds = s.addHeading("Raised beds", garden.id);
        s.addHeading("Harvest", garden.id);
        Area home = s.addArea("Home");
        // Builds a TaskDraft with the title, lets the given lambda fill in its fields, adds it to
        // the store and returns the new task's id, so callers can later trash, complete or
        // remember it.
        auto add = [&](std::string title, auto&& edit) {
            TaskDraft draft(std::move(title));
            edit(draft);
            return s.addTask(draft).id;
        };
        add("Call the plumber about the kitchen tap", [&](TaskDraft& d) {
            d.when = WhenInput::today();
            d.deadline = today;
            d.areaId = home.id;
            d.tags = {"errand"};
        });
        add("Renew passport", [&](TaskDraft& d) {
            d.when = WhenInput::today();
            d.notes = "Photos are in the drawer";
            d.checklist = {"Photos", "Form", "Pay fee"};
            d.deadline = today.adding(6);
        });
        const std::string soil = add("Order compost and top soil", [&](TaskDraft& d) {
            d.when = WhenInput::today();
            d.projectId = garden.id;
            d.headingId = beds.id;
        });
        add("Water the seedlings", [&](TaskDraft& d) {
            d.projectId = garden.id;
            d.tags = {"daily", "garden"};
        });
        add("Sketch the layout of the beds", [&](TaskDraft& d) { d.headingId = beds.id; });
        add("Dentist appointment", [&](TaskDraft& d) { d.when = WhenInput::tomorrow(); });
        add("Book train tickets to Lyon", [&](TaskDraft& d) {
            // Two tasks on the same day, three days ahead, give Upcoming a day that holds more
            // than one row.
            d.when = WhenInput::on(today.adding(3));
            d.tags = {"travel"};
        });
        add("Send birthday card to Ana",
            [&](TaskDraft& d) { d.when = WhenInput::on(today.adding(3)); });
        add("Quarterly taxes", [&](TaskDraft& d) {
            d.when = WhenInput::on(today.adding(12));
            d.deadline = today.adding(14);
        });
        // Each of these three is added with no fields set; the one titled "Old draft" goes to the
        // Trash and the other two are completed, so the Logbook and Trash pictures both have rows.
        for (const char* title : {"Return library books", "Fix the bike light", "Old draft"}) {
            const std::string id = add(title, [](TaskDraft&) {});
            if (std::string(title) == "Old draft")
                s.trashTask(id);
            else
                s.setStatus(TaskStatus::completed, id);
        }
        // A canceled task in the garden project, which shows because shootAll turns on finished
        // rows for the project list.
        s.setStatus(TaskStatus::canceled,
                    add("Cancel gym membership", [&](TaskDraft& d) { d.projectId = garden.id; }));
        // A trashed project, so the Trash picture holds a project as well as a task.
        Project old = s.addProject("Kitchen renovation", std::nullopt);
        s.trashProject(old.id);
        gardenID = garden.id;
        soilID = soil;
    }

    void shoot(const QString& name) {
        // Gives the view 400 ms to settle before the picture is taken.
        QTest::qWait(400);
        AppHarness::screenshot(window, name);
    }

    void shootAll(const QString& suffix) {
        state()->show(SidebarItem::forList(ListKind::today));
        shoot("list-today-" + suffix);
        state()->show(SidebarItem::forList(ListKind::upcoming));
        shoot("list-upcoming-" + suffix);
        state()->show(SidebarItem::forProject(gardenID));
        // Reaches into the pane's listModel to show finished rows, so the canceled task appears;
        // nothing turns this off again, so the dark pass starts with it already on.
        pane()->property("listModel").value<QObject*>()->setProperty("showsFinished", true);
        shoot("list-project-" + suffix);
        state()->show(SidebarItem::forList(ListKind::logbook));
        shoot("list-logbook-" + suffix);
        state()->show(SidebarItem::forList(ListKind::trash));
        shoot("list-trash-" + suffix);
        state()->show(SidebarItem::forList(ListKind::inbox));
        shoot("list-inbox-empty-" + suffix);
        // Back on Today, a short wait before waitForItem looks for the soil row by its id-based
        // objectName.
        state()->show(SidebarItem::forList(ListKind::today));
        QTest::qWait(100);
        // Clicking the title opens the row as its editor; the objectName is built from the id
        // saved in seed.
        click(waitForItem("taskTitle-" + QString::fromStdString(soilID)));
        EXPECT_EQ(state()->expandedTaskID(), soilID);
        click(waitForItem("whenMenuButton"));
        click(waitForItem("when-Pick"));
        waitForItem("dayPickerSet");
        shoot("list-editor-" + suffix);
        // The first Escape must close only the day picker, and the wait confirms that before the
        // second Escape, which the next check expects to close the editor.
        key(Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return !find("dayPickerSet"); }));
        key(Qt::Key_Escape);
        EXPECT_FALSE(state()->expandedTaskID()) << "Escape after the picker closes the editor";
        // A right-click opens the task's context menu; waiting for its Delete entry shows the menu
        // is up before the picture is taken.
        click(waitForItem("taskTitle-" + QString::fromStdString(soilID)), Qt::RightButton);
        waitForItem("taskMenu-Delete");
        shoot("list-menu-" + suffix);
        // Closes the menu so the next pass starts with no popup open.
        key(Qt::Key_Escape);
    }

    std::string gardenID;
    std::string soilID;
};

// Seeds once and shoots both themes from the same store, so the dark pass sees whatever state the
// light pass left behind.
TEST_F(ListPaneScreens, LightAndDark) {
    seed();
    setDark(false);
    shootAll("light");
    setDark(true);
    shootAll("dark");
    SUCCEED();
}

} // namespace
} // namespace quilm::test

// The inline editor: what a commit sends against the store's current copy, the steps, the date
// menus and the day picker, and the commit when the editor goes away.
#include "viewmodels/TaskEditorModel.h"

#include "AccountFixture.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// editorChanges compares the edited texts against the stored task and fills only the fields that
// differ; an empty TaskChanges means a commit sends nothing.
TEST(TaskEditor, CommitRules) {
    struct Case {
        const char* name;
        QString title, notes, tags;
        TaskChanges expected;
    };
    // The stored tags read back as "home, phone", and the tag text is compared after splitting,
    // which is why "home,phone" without the space counts as unchanged.
    QuilmTask stored;
    stored.title = "Call mum";
    stored.notes = "ring twice";
    stored.tags = {"home", "phone"};
    // Builds an expected TaskChanges by applying a setter to a default one, so each row names only
    // the fields it expects to be sent.
    auto with = [](auto set) {
        TaskChanges changes;
        set(changes);
        return changes;
    };
    // A blank or spaces-only title is never sent, notes are sent exactly as typed with their
    // trailing spaces, and text of commas alone sends an explicit empty tag list instead of
    // leaving the tags unset.
    const std::vector<Case> cases = {
        {"untouched", "Call mum", "ring twice", "home, phone", {}},
        {"blank title kept", "", "ring twice", "home, phone", {}},
        {"spaces-only title kept", " \t ", "ring twice", "home, phone", {}},
        {"title trimmed of blanks", "  Call dad\t", "ring twice", "home, phone",
         with([](TaskChanges& c) { c.title = "Call dad"; })},
        {"trimmed equal title unchanged", " Call mum ", "ring twice", "home,phone", {}},
        {"notes as typed", "Call mum", "ring twice  ", "home, phone",
         with([](TaskChanges& c) { c.notes = "ring twice  "; })},
        {"tags split, trimmed, empties dropped", "Call mum", "ring twice", " a ,, b,\t,c, ",
         with([](TaskChanges& c) {
             // " a ,, b,\t,c, " splits at the commas into " a ", "", " b", "\t", "c" and " ";
             // trimming and dropping the empties leaves a, b and c.
             c.tags = std::vector<std::string>{"a", "b", "c"};
         })},
        {"commas only clear the tags", "Call mum", "ring twice", " , ,",
         with([](TaskChanges& c) { c.tags = std::vector<std::string>{}; })},
    };
    // Each field is compared on its own, so a failure names the case and the field that differs.
    for (const Case& c : cases) {
        const TaskChanges got = editorChanges(stored, c.title, c.notes, c.tags);
        EXPECT_EQ(got.title, c.expected.title) << c.name;
        EXPECT_EQ(got.notes, c.expected.notes) << c.name;
        EXPECT_EQ(got.tags, c.expected.tags) << c.name;
    }
}

// Seeds t1 with two steps before open(), then gives the model its state and store before naming
// the task; marking t1 expanded lets the tests see commitAndClose close the row.
struct Editor : AccountFixture {
    Editor() {
        QuilmTask& t = task("t1", "Call mum");
        t.tags = {"home", "phone"};
        t.checklist = {{"s1", "dial", false}, {"s2", "talk", true}};
        open();
        model = std::make_unique<TaskEditorModel>();
        model->setState(&state);
        model->setStore(store.get());
        model->setTaskID("t1");
        state.setExpandedTaskID("t1");
    }
    // Reads the store's current copy, so assertions see what commits wrote; at() throws once t1 is
    // gone, so it is only called while the task exists.
    const QuilmTask& stored() const { return store->tasks().at("t1"); }
    SceneState state;
    std::unique_ptr<TaskEditorModel> model;
};

TEST(TaskEditor, StartsFromTheTaskAndCommitsOnceAgainstTheCurrentCopy) {
    Editor editor;
    EXPECT_EQ(editor.model->property("title").toString(), "Call mum");
    EXPECT_EQ(editor.model->property("tags").toString(), "home, phone");

    editor.model->setProperty("notes", "only notes");
    editor.model->commit();
    ASSERT_EQ(editor.writes(), 1u);
    // Only the changed field goes into the request body.
    EXPECT_EQ(encodeJSON(*editor.store->outbox().back().body).value(), R"({"notes":"only notes"})");

    // The second commit compares against the copy the first one updated, so nothing differs.
    editor.model->commit();
    EXPECT_EQ(editor.writes(), 1u) << "a second commit finds nothing to send";
    EXPECT_EQ(editor.state.expandedTaskID(), "t1");

    // The blank title is dropped by the commit rules, so the stored title survives while the row
    // still closes.
    editor.model->setProperty("title", "");
    editor.model->commitAndClose();
    EXPECT_EQ(editor.stored().title, "Call mum");
    EXPECT_FALSE(editor.state.expandedTaskID());
}

TEST(TaskEditor, GoingAwayCommitsButNotForAVanishedTask) {
    Editor editor;
    editor.model->setProperty("title", "Call dad");
    // Destroying the model commits the pending title.
    editor.model.reset();
    EXPECT_EQ(editor.stored().title, "Call dad");

    Editor gone;
    gone.model->setProperty("title", "Call dad");
    // Trashing and then emptying the trash removes t1 from the store, so the commit on destruction
    // has no task to write to.
    gone.store->trashTask("t1");
    gone.store->emptyTrash();
    const std::size_t before = gone.writes();
    gone.model.reset();
    EXPECT_EQ(gone.writes(), before);
}

TEST(TaskEditor, StepsAreWrittenAtOnce) {
    Editor editor;
    // Steps are written straight to the store without a commit; toggling an unknown step writes
    // nothing.
    editor.model->toggleStep("s1");
    EXPECT_TRUE(editor.stored().checklist[0].done);
    editor.model->toggleStep("missing");
    EXPECT_EQ(editor.writes(), 1u);

    // A spaces-only step adds nothing and leaves the typed text in place.
    editor.model->setProperty("newStep", "   ");
    editor.model->addStep();
    EXPECT_EQ(editor.writes(), 1u);
    EXPECT_EQ(editor.model->property("newStep").toString(), "   ");

    editor.model->setProperty("newStep", "  hang up ");
    editor.model->addStep();
    ASSERT_EQ(editor.stored().checklist.size(), 3u);
    const ChecklistItem& added = editor.stored().checklist.back();
    EXPECT_EQ(added.title, "hang up");
    EXPECT_FALSE(added.done);
    // The added step is trimmed, starts undone, gets a 12-character id, and clears the input.
    EXPECT_EQ(added.id.size(), 12u);
    EXPECT_EQ(editor.model->property("newStep").toString(), "");

    editor.model->removeStep("s2");
    EXPECT_EQ(editor.stored().checklist.size(), 2u);
    EXPECT_EQ(editor.model->checklist().size(), 2);
}

TEST(TaskEditor, DateMenusAndThePicker) {
    // A fixed English (US) locale keeps the labels stable; the fixture's today is 2025-03-04, so a
    // deadline of 2025-03-05 reads "Tomorrow".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Editor editor;
    EXPECT_EQ(editor.model->whenLabel(), "Inbox");
    EXPECT_EQ(editor.model->deadlineLabel(), "Deadline");
    EXPECT_FALSE(editor.model->hasDeadline());

    editor.model->perform(TaskActionKind::Today);
    EXPECT_EQ(editor.model->whenLabel(), "Today");
    editor.model->perform(TaskActionKind::Someday);
    EXPECT_EQ(editor.model->whenLabel(), "Someday");

    editor.model->openPicker(TaskEditorModel::Deadline);
    EXPECT_EQ(editor.model->pickerTitle(), "Deadline");
    EXPECT_EQ(editor.model->pickerDate(), QDate(2025, 3, 4)) << "starts at today";
    editor.model->pick(QDate(2025, 3, 5));
    EXPECT_EQ(editor.stored().deadline, Day("2025-03-05"));
    EXPECT_EQ(editor.model->datePicker(), TaskEditorModel::NoPicker);
    EXPECT_EQ(editor.model->deadlineLabel(), "Tomorrow");

    editor.model->openPicker(TaskEditorModel::When);
    EXPECT_EQ(editor.model->pickerTitle(), "When");
    editor.model->pick(QDate(2025, 3, 20));
    EXPECT_EQ(editor.stored().scheduledFor, Day("2025-03-20"));
    // Reopened, the When picker starts at the stored day rather than at today.
    editor.model->openPicker(TaskEditorModel::When);
    EXPECT_EQ(editor.model->pickerDate(), QDate(2025, 3, 20));
    editor.model->closePicker();

    editor.model->removeDeadline();
    EXPECT_FALSE(editor.stored().deadline);
    // Removing the deadline sends it as an explicit null.
    EXPECT_EQ(encodeJSON(*editor.store->outbox().back().body).value(), R"({"deadline":null})");
}

TEST(TaskEditor, MenuActionsKeepTheRowOpen) {
    Editor editor;
    // Tomorrow here is 2025-03-05; unlike commitAndClose, a menu action leaves the row expanded.
    editor.model->perform(TaskActionKind::Tomorrow);
    EXPECT_EQ(editor.stored().scheduledFor, Day("2025-03-05"));
    EXPECT_EQ(editor.state.expandedTaskID(), "t1");
}

} // namespace
} // namespace quilm::test

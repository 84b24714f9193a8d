// The editor's text areas on the real QML: where the caret lands when Tab brings the keyboard in,
// and how tall a very long title lets the editor grow.
#include "ListPaneFixture.h"

#include "Model/Limits.h"

namespace quilm::test {
namespace {

class EditorFields : public ListPane {
protected:
    void openEditor(const std::string& id) {
        click(waitForItem("taskTitle-" + QString::fromStdString(id)));
        ASSERT_NE(waitForItem("taskEditorTitle"), nullptr);
    }
};

// Tab or Shift+Tab into the notes carries on after what is written, whatever it is.
TEST_F(EditorFields, TabIntoTheNotesPutsTheCaretAtTheEnd) {
    struct Case {
        const char* notes;
        bool backwards; // from the step field below, with Shift+Tab
    };
    for (const Case& c : {Case{"Lyon", false}, Case{"first line\nsecond line", false},
                          Case{"Lyon", true}, Case{"a\nb\nc", true}}) {
        const std::string id = addTask("Tab in", WhenInput::today());
        TaskChanges change;
        change.notes = c.notes;
        store()->updateTask(id, change);
        openEditor(id);
        if (c.backwards) {
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            key(Qt::Key_Tab);
        }
        ASSERT_TRUE(find("taskEditorNotes")->hasActiveFocus()) << c.notes;
        type("!");
        key(Qt::Key_Escape);
        EXPECT_EQ(task(id).notes, std::string(c.notes) + "!") << (c.backwards ? "back" : "on");
        store()->trashTask(id);
    }
}

// However long the title, the editor stays a few lines tall and the rest of it scrolls, and the
// editor's other fields stay within the window.
TEST_F(EditorFields, AVeryLongTitleScrollsInsideTheEditor) {
    std::string words;
    while (words.size() + 6 <= limits::title)
        words += "lorem ";
    words.pop_back(); // a trailing space would be trimmed
    for (const std::string& title :
         {std::string(limits::title, 'x'), words, std::string(400, 'y')}) {
        const std::string id = addTask(title, WhenInput::today());
        openEditor(id);
        QQuickItem* field = find("taskEditorTitle");
        QQuickItem* editor = find("taskEditor");
        const qreal line = field->property("font").value<QFont>().pixelSize() * 1.45;
        EXPECT_LE(find("taskEditorTitleArea")->height(), line * 4 + 1) << title.size();
        EXPECT_LT(editor->height(), window->height() / 2) << title.size();
        QQuickItem* tags = find("taskEditorTags");
        EXPECT_LT(tags->mapToScene({0, tags->height()}).y(), window->height()) << title.size();
        key(Qt::Key_Escape);
        EXPECT_EQ(task(id).title, title) << "the title is not cut";
        store()->trashTask(id);
    }
}

} // namespace
} // namespace quilm::test

// The real editor and quick add stop typing and pastes at the record limits, counted in
// characters: an emoji typed at the limit fits, the next key does nothing, a paste keeps what
// fits, and what is kept is what the store gets.
#include "ListPaneFixture.h"

#include "Model/Limits.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quilm::test {
namespace {

const QString emoji = QString::fromUtf8("\U0001F337"); // 🌷, two UTF-16 units

class EditorLimits : public ListPane {
protected:
    // A key whose text is `text`, as a keyboard or input method sends an emoji.
    void typeText(const QString& text) {
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, text, Qt::NoModifier);
    }
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    }
    QString fieldText(const char* name) { return find(name)->property("text").toString(); }
    void openEditor(const std::string& id) {
        click(waitForItem("taskTitle-" + QString::fromStdString(id)));
        ASSERT_NE(waitForItem("taskEditorTitle"), nullptr);
    }
};

TEST_F(EditorLimits, TheTitleTakesAnEmojiAtItsLimitAndNothingMore) {
    const std::string id = addTask(std::string(limits::title - 1, 'a'), WhenInput::today());
    openEditor(id);
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    typeText(emoji);
    typeText("b");
    paste("more");
    EXPECT_EQ(fieldText("taskEditorTitle"), QString(limits::title - 1, 'a') + emoji);
    key(Qt::Key_Return);
    EXPECT_EQ(task(id).title, std::string(limits::title - 1, 'a') + emoji.toStdString());
}

TEST_F(EditorLimits, PastesKeepWhatFitsInEachField) {
    const std::string id = addTask("Pack", WhenInput::today());
    openEditor(id);

    click(find("taskEditorNotes"));
    paste(emoji.repeated(limits::notes + 10));
    EXPECT_EQ(fieldText("taskEditorNotes"), emoji.repeated(limits::notes));

    click(find("taskEditorNewStep"));
    paste(QString("s").repeated(limits::checklistItemTitle) + emoji);
    EXPECT_EQ(fieldText("taskEditorNewStep"), QString("s").repeated(limits::checklistItemTitle));
    key(Qt::Key_Return);

    QStringList tags;
    for (std::size_t i = 0; i < limits::tags + 5; ++i)
        tags.append("t" + QString::number(i));
    click(find("taskEditorTags"));
    paste(QString("x").repeated(limits::tag + 1));
    EXPECT_EQ(fieldText("taskEditorTags"), QString("x").repeated(limits::tag));
    key(Qt::Key_Backspace);
    typeText(",");
    paste(tags.join(","));
    key(Qt::Key_Return);
    key(Qt::Key_Escape);

    const QuilmTask& saved = task(id);
    EXPECT_EQ(characterCount(saved.notes), limits::notes);
    ASSERT_EQ(saved.checklist.size(), 1u);
    EXPECT_EQ(saved.checklist[0].title, std::string(limits::checklistItemTitle, 's'));
    ASSERT_EQ(saved.tags.size(), limits::tags);
    EXPECT_EQ(saved.tags.front(), std::string(limits::tag - 1, 'x'));
    EXPECT_EQ(saved.tags.back(), "t" + std::to_string(limits::tags - 2));
}

TEST_F(EditorLimits, QuickAddStopsAtTheTitleLimit) {
    click(waitForItem("quickAddField"));
    const QString fits = QString(limits::title - 1, 'q') + emoji;
    paste(fits + emoji + emoji);
    typeText("x");
    EXPECT_EQ(fieldText("quickAddField"), fits);
    key(Qt::Key_Return);
    ASSERT_EQ(store()->tasks().size(), 1u);
    EXPECT_EQ(store()->tasks().begin()->second.title, fits.toStdString());
}

} // namespace
} // namespace quilm::test

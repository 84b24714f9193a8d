// The editor's and quick add's fields stop input at the record limits, counted in characters
// (code points) while Qt's fields hold UTF-16: typing at and past each limit, a paste cut to
// what fits, emoji that take two units each, and the commit cutting what reaches it anyway.
#include "viewmodels/TextLimits.h"
#include "viewmodels/QuickAdd.h"
#include "viewmodels/TaskEditorModel.h"

#include "AccountFixture.h"

#include "Model/Limits.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

const QString emoji = QString::fromUtf8("\U0001F337"); // 🌷, two UTF-16 units

QString times(const QString& piece, qsizetype n) {
    return piece.repeated(n);
}

// `typed` inserted at `at` (the end by default) in a field holding `before`, as the field
// asks its validator; the text it then holds (`before` when it refuses) and the cursor.
struct Edited {
    QString text;
    int cursor;
};
Edited edit(const QValidator& validator, const QString& before, const QString& typed,
            qsizetype at = -1) {
    if (at < 0)
        at = before.size();
    QString text = before.left(at) + typed + before.mid(at);
    int cursor = int(at + typed.size());
    if (validator.validate(text, cursor) == QValidator::Invalid)
        return {before, int(at)};
    return {text, cursor};
}

TEST(TextLimits, EachFieldTakesItsLimitAndNotOneCharacterMore) {
    struct Case {
        const char* field;
        int maximum;
        QString unit;
    };
    const std::vector<Case> cases = {
        {"title", Limits::title(), "a"},
        {"title in emoji", Limits::title(), emoji},
        {"notes", Limits::notes(), "n"},
        {"notes in emoji", Limits::notes(), emoji},
        {"step", Limits::checklistItemTitle(), "s"},
        {"step in emoji", Limits::checklistItemTitle(), emoji},
    };
    for (const Case& c : cases) {
        TextLimitValidator validator;
        validator.setMaximum(c.maximum);
        const QString almost = times(c.unit, c.maximum - 1);

        const Edited full = edit(validator, almost, c.unit);
        EXPECT_EQ(codePointCount(full.text), c.maximum) << c.field;
        EXPECT_EQ(full.text.size(), c.maximum * c.unit.size()) << c.field;
        // The UTF-16 bound the field sets must not stop it first.
        EXPECT_LE(full.text.size(), Limits::units(c.maximum)) << c.field;

        for (const QString& extra : {QString("x"), emoji}) {
            const Edited over = edit(validator, full.text, extra);
            EXPECT_EQ(over.text, full.text) << c.field;
            EXPECT_EQ(over.cursor, full.text.size()) << c.field;
            // In the middle, the typed character goes and the text after the cursor stays.
            const Edited inside = edit(validator, full.text, extra, c.unit.size());
            EXPECT_EQ(inside.text, full.text) << c.field;
            EXPECT_EQ(inside.cursor, c.unit.size()) << c.field;
        }
    }
}

TEST(TextLimits, APasteKeepsWhatFitsAndNeverHalfAnEmoji) {
    TextLimitValidator validator;
    validator.setMaximum(Limits::title());
    // One character short, then a paste of emoji: exactly one fits.
    const QString before = times("a", Limits::title() - 1);
    const Edited pasted = edit(validator, before, times(emoji, 3));
    EXPECT_EQ(pasted.text, before + emoji);
    EXPECT_EQ(pasted.cursor, pasted.text.size());

    // Pasted into the middle, the end of the paste goes and the text after it stays whole.
    const QString tail = "end" + emoji;
    const Edited middle = edit(validator, tail, times("b", Limits::title() + 50) + emoji, 0);
    EXPECT_EQ(codePointCount(middle.text), Limits::title());
    EXPECT_TRUE(middle.text.endsWith(tail));
    EXPECT_EQ(middle.cursor, middle.text.size() - tail.size());

    // An emoji that would straddle the limit is left out whole, not halved.
    const Edited odd = edit(validator, times("a", Limits::title() - 1), "c" + emoji);
    EXPECT_EQ(odd.text, times("a", Limits::title() - 1) + "c");
    EXPECT_FALSE(odd.text.back().isHighSurrogate());

    // The text area's own cut says the same.
    const QString notes = times(emoji, Limits::notes() + 2);
    EXPECT_EQ(Limits::cutStart(notes, notes.size(), Limits::notes()), 2 * Limits::notes());
    EXPECT_EQ(Limits::cutStart("abc", 3, Limits::notes()), 3);
}

TEST(TextLimits, TagsStopAtTheLongestTagAndTheMostTags) {
    TagsValidator validator;
    const QString longest = times(emoji, Limits::tag());
    const auto manyTags = [](qsizetype n) {
        QStringList tags;
        for (qsizetype i = 0; i < n; ++i)
            tags.append(QString::number(i));
        return tags.join(", ");
    };
    struct Case {
        const char* name;
        QString before, typed, expected;
    };
    const std::vector<Case> cases = {
        {"a tag at its limit", "home, " + longest.chopped(2), emoji, "home, " + longest},
        {"a tag one over", "home, " + longest, "x", "home, " + longest},
        {"blanks around a full tag still fit", "  " + longest, " ", "  " + longest + " "},
        {"a comma after a full tag starts the next", longest, ",x", longest + ",x"},
        {"the last tag allowed", manyTags(Limits::tags() - 1), ", z",
         manyTags(Limits::tags() - 1) + ", z"},
        {"one tag too many", manyTags(Limits::tags()), ", z", manyTags(Limits::tags()) + ", "},
        {"empty tags do not count", manyTags(Limits::tags()), ",,  ,",
         manyTags(Limits::tags()) + ",,  ,"},
        {"a paste of tags keeps those that fit", manyTags(Limits::tags() - 2), ", x, y, " + longest,
         manyTags(Limits::tags() - 2) + ", x, y, "},
        {"a paste of one long tag keeps its start", "a, ", times("t", 500),
         "a, " + times("t", Limits::tag())},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(tagsFit(c.before)) << c.name;
        const Edited got = edit(validator, c.before, c.typed);
        EXPECT_EQ(got.text, c.expected) << c.name;
        EXPECT_TRUE(tagsFit(got.text)) << c.name;
    }
    // In the middle of the field: typing into a short tag is fine, into a full one refused.
    const QString joined = times("a", 150) + "," + times("b", 150);
    const Edited merge = edit(validator, joined, "c", 150);
    EXPECT_EQ(merge.text, times("a", 150) + "c," + times("b", 150));
    EXPECT_EQ(edit(validator, times("a", 150) + times("b", 50), "c", 150).text,
              times("a", 150) + times("b", 50));
    EXPECT_FALSE(tagsFit(times("a", Limits::tag() + 1)));
    EXPECT_LE((longest + ", ").repeated(Limits::tags()).size(), Limits::tagsFieldUnits());
}

TEST(TextLimits, ACommitCutsWhatStillReachesIt) {
    QuilmTask stored;
    stored.title = "Call mum";
    QStringList tags;
    for (int i = 0; i <= Limits::tags(); ++i)
        tags.append(QString::number(i));
    tags[0] = " " + times(emoji, Limits::tag()) + "x ";
    const TaskChanges changes = editorChanges(stored, times(emoji, Limits::title() + 1),
                                              times("n", Limits::notes() + 1), tags.join(","));
    ASSERT_TRUE(changes.title && changes.notes && changes.tags);
    EXPECT_EQ(characterCount(*changes.title), limits::title);
    EXPECT_EQ(changes.title->back(), emoji.toStdString().back());
    EXPECT_EQ(characterCount(*changes.notes), limits::notes);
    ASSERT_EQ(changes.tags->size(), limits::tags);
    EXPECT_EQ(changes.tags->front(), times(emoji, Limits::tag()).toStdString());

    EXPECT_EQ(
        quickAddDraft(times(emoji, Limits::title() + 5), SidebarItem::forList(ListKind::inbox))
            ->title,
        times(emoji, Limits::title()).toStdString());
}

TEST(TextLimits, AFullChecklistTakesNoMoreSteps) {
    AccountFixture account;
    QuilmTask& task = account.task("t1", "Pack");
    for (int i = 0; i < Limits::checklistItems() - 1; ++i)
        task.checklist.push_back({"s" + std::to_string(i), "step", false});
    QuilmStore& store = account.open();
    TaskEditorModel editor;
    editor.setStore(&store);
    editor.setTaskID("t1");
    EXPECT_TRUE(editor.canAddStep());

    editor.setProperty("newStep", times(emoji, Limits::checklistItemTitle() + 1));
    editor.addStep();
    const auto& steps = store.tasks().at("t1").checklist;
    ASSERT_EQ(steps.size(), limits::checklistItems);
    EXPECT_EQ(steps.back().title, times(emoji, Limits::checklistItemTitle()).toStdString());
    EXPECT_FALSE(editor.canAddStep());

    const std::size_t writes = account.writes();
    editor.setProperty("newStep", "one more");
    editor.addStep();
    EXPECT_EQ(steps.size(), limits::checklistItems);
    EXPECT_EQ(account.writes(), writes);
    EXPECT_EQ(editor.property("newStep").toString(), "one more") << "the text stays in the field";
}

} // namespace
} // namespace quilm::test

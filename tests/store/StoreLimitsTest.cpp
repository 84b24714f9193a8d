// Every edit the store accepts stays inside the limits that the server holds, so that no edit is
// refused later and lost.

#include "StoreFixture.h"

#include "Model/Limits.h"

namespace quilm::test {
namespace {

// `chars` characters of two bytes each, so that limits count characters, not bytes.
std::string text(std::size_t chars, std::string_view start = "") {
    // Starts from start and appends chars copies of "é"; for example text(3, "0") is four
    // characters but seven bytes, so a limit counted in bytes would cut it sooner.
    std::string result(start);
    for (std::size_t n = 0; n < chars; ++n)
        result += "é";
    return result;
}

// Each test opens a store over one task "t", one project "p", one area "a" and one heading "h"
// under "p", so every record kind has something to change.
class Limits : public StoreTest {
protected:
    void SetUp() override {
        Snapshot snapshot;
        snapshot.tasks = {makeTask("t")};
        snapshot.projects = {makeProject("p")};
        snapshot.areas = {Area{"a", "Area", 0, "", "", std::nullopt, 0}};
        snapshot.headings = {Heading{"h", "p", "Heading", 0, "", "", std::nullopt, 0}};
        seed(snapshot);
        open();
    }

    // The task holds exactly the longest allowed texts, and its write says the same.
    void expectAtTheLimits(const QuilmTask& task) {
        // The inputs were five characters over each limit, so equality with text(limit) shows the
        // store cut the text to the limit and did not reject or drop it.
        EXPECT_EQ(task.title, text(limits::title));
        EXPECT_EQ(task.notes, text(limits::notes));
        ASSERT_EQ(task.tags.size(), limits::tags);
        // The first tag was "0" followed by limits::tag + 5 accents; cut to limits::tag
        // characters, it keeps the "0" and limits::tag - 1 accents.
        EXPECT_EQ(task.tags[0], text(limits::tag - 1, "0"));
        ASSERT_EQ(task.checklist.size(), limits::checklistItems);
        for (const ChecklistItem& step : task.checklist)
            EXPECT_EQ(characterCount(step.title), limits::checklistItemTitle);
        const JSONValue body = lastBody();
        EXPECT_EQ(body.find("title")->asString(), task.title);
        EXPECT_EQ(body.find("notes")->asString(), task.notes);
        EXPECT_EQ(body.find("tags")->asArray().size(), limits::tags);
        EXPECT_EQ(body.find("checklist")->asArray().size(), limits::checklistItems);
        // Even with every field at its maximum, the encoded body must stay within
        // maxRecordBodyBytes, or the server could refuse it.
        EXPECT_LE(encodeJSON(body)->size(), limits::maxRecordBodyBytes);
    }

    // Five more tags than allowed, each five characters too long; the numeric prefix keeps them
    // distinct, so a cut to the count cannot be mistaken for removing duplicates.
    static std::vector<std::string> tooManyTags() {
        std::vector<std::string> tags;
        for (std::size_t n = 0; n < limits::tags + 5; ++n)
            tags.push_back(text(limits::tag + 5, std::to_string(n)));
        return tags;
    }
};

TEST_F(Limits, ANewTaskIsKeptInsideTheLimits) {
    TaskDraft draft(text(limits::title + 5));
    draft.notes = text(limits::notes + 5);
    draft.tags = tooManyTags();
    // assign gives every checklist step the same too-long title; expectAtTheLimits checks each
    // step's length, not only the first.
    draft.checklist.assign(limits::checklistItems + 5, text(limits::checklistItemTitle + 5));
    expectAtTheLimits(store->addTask(draft));
}

TEST_F(Limits, AChangedTaskIsKeptInsideTheLimits) {
    TaskChanges changes;
    changes.title = text(limits::title + 5);
    changes.notes = text(limits::notes + 5);
    changes.tags = tooManyTags();
    // emplace switches the optional on with an empty list, so the change really replaces the
    // checklist.
    changes.checklist.emplace();
    for (std::size_t n = 0; n < limits::checklistItems + 5; ++n)
        changes.checklist->push_back({makeID(), text(limits::checklistItemTitle + 5), false});
    store->updateTask("t", changes);
    expectAtTheLimits(task("t"));
}

TEST_F(Limits, TitlesOfProjectsAreasAndHeadingsAreKeptInsideTheLimits) {
    const std::string tooLong = text(limits::title + 1);
    const std::string longest = text(limits::title);
    auto sentTitle = [&] { return lastBody().find("title")->asString(); };

    EXPECT_EQ(store->addProject(tooLong, std::nullopt).title, longest);
    EXPECT_EQ(sentTitle(), longest);
    ProjectChanges changes;
    // Two characters over the limit; cutting it gives the same longest title that addProject
    // produced.
    changes.title = tooLong + "!";
    changes.notes = text(limits::notes + 1);
    store->updateProject("p", changes);
    EXPECT_EQ(project("p").title, longest);
    EXPECT_EQ(project("p").notes, text(limits::notes));
    EXPECT_EQ(lastBody().find("notes")->asString(), text(limits::notes));

    EXPECT_EQ(store->addArea(tooLong).title, longest);
    EXPECT_EQ(sentTitle(), longest);
    store->renameArea("a", tooLong);
    EXPECT_EQ(store->areas().at("a").title, longest);
    EXPECT_EQ(store->addHeading(tooLong, "p").title, longest);
    EXPECT_EQ(sentTitle(), longest);
    store->renameHeading("h", tooLong);
    EXPECT_EQ(store->headings().at("h").title, longest);
    EXPECT_EQ(sentTitle(), longest);

    // A rename to what the title already is once cut sends nothing.
    const std::size_t writes = store->outbox().size();
    // Cut to the limit, this title equals the one already stored, so the store treats it as no
    // change and queues nothing.
    store->renameHeading("h", tooLong + "more");
    EXPECT_EQ(store->outbox().size(), writes);
}

} // namespace
} // namespace quilm::test

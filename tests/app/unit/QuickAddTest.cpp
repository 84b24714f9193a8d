// Quick add: the typed title, trimmed, becomes a task filed for the list being looked at.
#include "viewmodels/QuickAdd.h"

#include "AccountFixture.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Every item gives the "Milk" title a draft. The four dated lists set when, with upcoming meaning
// tomorrow. Project, area and tag items set only their own field. Inbox, logbook, trash and search
// leave everything empty.
TEST(QuickAdd, FilesTheDraftByItem) {
    struct Case {
        SidebarItem item;
        std::optional<WhenInput> when;
        std::optional<std::string> projectId, areaId;
        std::vector<std::string> tags;
    };
    // The fields are item, when, projectId, areaId and tags, in that order. Each {} leaves its
    // optional or vector empty.
    const std::vector<Case> cases = {
        {SidebarItem::forList(ListKind::today), WhenInput::today(), {}, {}, {}},
        {SidebarItem::forList(ListKind::upcoming), WhenInput::tomorrow(), {}, {}, {}},
        {SidebarItem::forList(ListKind::anytime), WhenInput::anytime(), {}, {}, {}},
        {SidebarItem::forList(ListKind::someday), WhenInput::someday(), {}, {}, {}},
        {SidebarItem::forList(ListKind::inbox), {}, {}, {}, {}},
        {SidebarItem::forList(ListKind::logbook), {}, {}, {}, {}},
        {SidebarItem::forList(ListKind::trash), {}, {}, {}, {}},
        {SidebarItem::forProject("p"), {}, "p", {}, {}},
        {SidebarItem::forArea("a"), {}, {}, "a", {}},
        {SidebarItem::forTag("Work"), {}, {}, {}, {"Work"}},
        {SidebarItem::forSearch(), {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const auto draft = quickAddDraft("Milk", c.item);
        // A non-blank title gives a draft for every item, including logbook, trash and search.
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->when, c.when) << c.item.toKey().toStdString();
        EXPECT_EQ(draft->projectId, c.projectId) << c.item.toKey().toStdString();
        EXPECT_EQ(draft->areaId, c.areaId) << c.item.toKey().toStdString();
        EXPECT_EQ(draft->tags, c.tags) << c.item.toKey().toStdString();
    }
}

TEST(QuickAdd, TrimsSpacesButNotLineBreaks) {
    const SidebarItem inbox = SidebarItem::forList(ListKind::inbox);
    // Tab, no-break space (U+00A0) and em space (U+2003) count as spaces and are trimmed from both
    // ends.
    EXPECT_EQ(quickAddDraft(QString::fromUtf8(" \t\u00a0Milk\u2003 "), inbox)->title, "Milk");
    // Only the trailing space goes here; the leading line break stays in the title.
    EXPECT_EQ(quickAddDraft("\nMilk ", inbox)->title, "\nMilk");
    // A title made only of spaces, here including the ideographic space U+3000, gives no draft at
    // all.
    EXPECT_FALSE(quickAddDraft(QString::fromUtf8("  \t\u3000"), inbox));
}

TEST(QuickAdd, SubmitAddsOnlyARealTitle) {
    AccountFixture account;
    QuilmStore& store = account.open();
    QuickAddModel field;
    field.setStore(&store);
    field.setProperty("item", QVariant::fromValue(SidebarItem::forList(ListKind::today)));

    // A blank title makes submit return false, and nothing reaches the store.
    EXPECT_FALSE(field.submit("   "));
    EXPECT_TRUE(store.tasks().empty());

    EXPECT_TRUE(field.submit("  Milk  "));
    ASSERT_EQ(store.tasks().size(), 1u);
    const QuilmTask& task = store.tasks().begin()->second;
    EXPECT_EQ(task.title, "Milk");
    // The today item's WhenInput::today() comes out as 2025-03-04 under AccountFixture, and the
    // trimmed title is stored as an open task.
    EXPECT_EQ(task.scheduledFor, Day("2025-03-04"));
    EXPECT_EQ(task.status, TaskStatus::open);
}

} // namespace
} // namespace quilm::test

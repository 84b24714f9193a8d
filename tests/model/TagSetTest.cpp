/*
 * Checks that TagSet keeps one copy of each tag, treats tags that differ only in case as different
 * tags, keeps the empty tag as a tag of its own, and orders its sorted view by code point. A
 * second test feeds it 1000 insertions of 700 distinct names and checks that none is lost or kept
 * twice.
 */
#include "Model/TagSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quilm;

TEST(TagSet, KeepsEachTagOnceInCodePointOrder) {
    const std::vector<std::string> tags{"work", "Work", "", "home", "work", "é", "z", "home", ""};
    TagSet set;
    for (const std::string& tag : tags)
        set.insert(tag);
    // Nine inputs hold three repeats ("work", "home" and the empty tag), so six tags are left.
    EXPECT_EQ(set.size(), 6u);
    // UTF-8 byte order puts the empty tag first and "Work" (0x57) before "home" (0x68). It puts
    // "é" (0xC3 0xA9) after "z" (0x7A), so this is code-point order and not a locale collation.
    EXPECT_EQ(set.sorted(), (std::vector<std::string_view>{"", "Work", "home", "work", "z", "é"}));
}

TEST(TagSet, GrowsPastItsFirstTableWithoutLosingOrDoublingATag) {
    std::vector<std::string> tags;
    for (int i = 0; i < 1000; ++i)
        tags.push_back("tag" + std::to_string(i % 700));
    TagSet set;
    for (const std::string& tag : tags)
        set.insert(tag);
    const std::vector<std::string_view> sorted = set.sorted();
    ASSERT_EQ(sorted.size(), 700u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    // adjacent_find returns end only when no two neighbours are equal, and in a sorted vector that
    // means no tag appears twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

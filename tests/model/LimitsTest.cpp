/*
 * Checks that clampedText keeps at most maxChars whole characters, so "a😀b" cut to 2 keeps the
 * four-byte emoji intact, and that characterCount of the result is the smaller of the text's count
 * and the limit.
 */
#include "Model/Limits.h"

#include <gtest/gtest.h>

using namespace quilm;

TEST(Limits, TextsAreCutAfterWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t maxChars;
        std::string cut;
    };
    for (const Case& c :
         {Case{"", 0, ""}, Case{"abc", 3, "abc"}, Case{"abcd", 3, "abc"}, Case{"abc", 0, ""},
          Case{"éüö", 2, "éü"}, Case{"a😀b", 2, "a😀"}, Case{"😀😀", 5, "😀😀"}, Case{"ab", 5, "ab"}}) {
        EXPECT_EQ(clampedText(c.text, c.maxChars), c.cut) << c.text << " " << c.maxChars;
        EXPECT_EQ(characterCount(c.cut), std::min(characterCount(c.text), c.maxChars)) << c.text;
    }
}

#include "Model/Text.h"

#include <gtest/gtest.h>

using namespace quilm;

// The UTF-8 and UTF-16 forms trim the very same characters: every caller in the app and the
// store sees one meaning of "spaces and tabs".
TEST(Text, TrimsTabsAndEverySpaceSeparatorButNoLineBreak) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    for (const Case& c :
         {Case{"", ""}, Case{"  a b\t", "a b"}, Case{"\t\t", ""}, Case{"\u00a0Milk\u2003", "Milk"},
          Case{"\u3000x\u202f", "x"}, Case{"\nMilk\n", "\nMilk\n"}, Case{" \r\n ", "\r\n"},
          Case{"é ", "é"}, Case{" 😀 ", "😀"}, Case{"\u200b", "\u200b"}}) {
        EXPECT_EQ(trimSpacesAndTabs(std::string_view(c.text)), c.trimmed) << c.text;
        EXPECT_EQ(trimSpacesAndTabs(QString::fromStdString(c.text)).toStdString(), c.trimmed)
            << c.text;
        EXPECT_EQ(isBlank(c.text), c.trimmed.empty()) << c.text;
    }
}

TEST(Text, BrokenUTF8IsNeverTrimmedAsASpace) {
    // 0xC2 0xA0 is a no-break space; with a bad second byte it must not be taken for one.
    for (std::string text : {std::string("\xC2\x20x"), std::string("x\xC2"), std::string("\xA0x")})
        EXPECT_EQ(trimSpacesAndTabs(std::string_view(text)).front(), text.front()) << text;
}

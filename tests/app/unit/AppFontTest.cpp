// The app font: its cache keys, one cached font per size and weight, and the cut weights really
// registered under the family "Pelm Variable".
#include "app/AppFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QtEndian>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// The weight class written in the OS/2 table of the font file Qt actually draws a font with.
int drawnWeightClass(const QFont& font) {
    const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
    if (os2.size() < 6)
        return -1;
    return qFromBigEndian<quint16>(os2.constData() + 4);
}

TEST(AppFont, CacheKeysWriteSizeAndWeightAsShortestDoubles) {
    struct Case {
        double size;
        AppFontWeight weight;
        const char* key;
    };
    const Case cases[] = {
        {14, AppFontWeight::regular, "14.0-450.0"}, {12.5, AppFontWeight::bold, "12.5-700.0"},
        {13, AppFontWeight::medium, "13.0-550.0"},  {28, AppFontWeight::heavy, "28.0-800.0"},
        {0.1, AppFontWeight::regular, "0.1-450.0"}, {11.25, AppFontWeight::medium, "11.25-550.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fontCacheKey(c.size, c.weight).toStdString(), c.key);
}

TEST(AppFont, EachSizeAndWeightIsMadeOnceAndKept) {
    const qsizetype before = fontCache().size();
    const QFont first = appFont(17.5, AppFontWeight::regular);
    EXPECT_EQ(appFont(17.5, AppFontWeight::regular), first);
    EXPECT_EQ(fontCache().size(), before + 1);
    EXPECT_TRUE(fontCache().contains("17.5-450.0"));

    const QFont medium = appFont(17.5, AppFontWeight::medium);
    EXPECT_EQ(fontCache().size(), before + 2);
    EXPECT_EQ(fontCache().value("17.5-550.0"), medium);
    EXPECT_NE(medium, first);
    EXPECT_EQ(first.family(), "Pelm Variable");
}

TEST(AppFont, EveryWeightDrawsWithItsOwnCutOfTheFamily) {
    registerFonts();
    ASSERT_TRUE(QFontDatabase::families().contains("Pelm Variable"))
        << "the app font is not in the resources";
    for (AppFontWeight weight : {AppFontWeight::regular, AppFontWeight::medium, AppFontWeight::bold,
                                 AppFontWeight::heavy}) {
        const QFont font = appFont(24, weight);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), "Pelm Variable");
        EXPECT_EQ(info.pixelSize(), 24);
        // Not the weight asked for: the weight of the face Qt resolved the font to.
        EXPECT_EQ(drawnWeightClass(font), static_cast<int>(wghtValue(weight)))
            << "weight " << wghtValue(weight);
    }
}

} // namespace
} // namespace quilm::test

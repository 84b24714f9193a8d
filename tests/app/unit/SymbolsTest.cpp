// The symbol table: every symbol the views draw has an icon, each icon draws, in the colour asked
// for, and filled symbols let the background through their inner strokes.
#include "app/Symbols.h"

#include "LogCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Every symbol the views of the app draw.
const char* const viewSymbols[] = {
    "tray.fill",
    "sun.max.fill",
    "calendar",
    "square.stack.fill",
    "moon.zzz.fill",
    "checkmark.seal.fill",
    "trash.fill",
    "magnifyingglass",
    "checklist",
    "square.grid.2x2",
    "circle.dashed",
    "tag",
    "tag.fill",
    "plus",
    "plus.circle.fill",
    "ellipsis",
    "ellipsis.circle",
    "arrow.triangle.2.circlepath",
    "laptopcomputer.and.iphone",
    "rectangle.portrait.and.arrow.right",
    "person.crop.circle.badge.xmark",
    "questionmark.circle",
    "hand.raised",
    "doc.text",
    "text.line.first.and.arrowtriangle.forward",
    "checkmark.circle",
    "xmark.circle",
    "trash",
    "arrow.uturn.backward",
    "checkmark",
    "xmark",
    "wifi.slash",
    "lock.slash",
    "exclamationmark.triangle",
    "flag",
    "flag.fill",
    "text.alignleft",
    "circle",
    "checkmark.circle.fill",
    "xmark.circle.fill",
    // The arrow of a submenu.
    "chevron.right",
};

// What an image's pixels add up to.
struct Ink {
    int opaque = 0; // pixels more than half covered
    int maxAlpha = 0;
    QSet<QRgb> solid; // colours of the fully covered pixels
};

Ink inkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ink.opaque += qAlpha(pixel) > 128;
            ink.maxAlpha = std::max(ink.maxAlpha, qAlpha(pixel));
            if (qAlpha(pixel) == 255)
                ink.solid.insert(pixel);
        }
    }
    return ink;
}

TEST(Symbols, EveryViewSymbolHasAnIconThatDrawsInTheColourAskedFor) {
    for (const char* name : viewSymbols) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(symbolFile(name).isEmpty());
        EXPECT_TRUE(QFile::exists(symbolFile(name)));
        const QImage image = renderSymbol(name, QColor(0x3F8FE0), QSize(32, 32));
        ASSERT_EQ(image.size(), QSize(32, 32));
        const Ink ink = inkOf(image);
        EXPECT_GT(ink.opaque, 20);
        EXPECT_LT(ink.opaque, 32 * 32 * 9 / 10);
        EXPECT_EQ(ink.solid, QSet<QRgb>{QColor(0x3F8FE0).rgb()});
    }
    EXPECT_EQ(symbolNames().size(), std::ssize(viewSymbols));
}

TEST(Symbols, TheViewsUseOnlySymbolsOfTheTable) {
    struct Source {
        const char* folder;
        QStringList files;
        // QML: Symbol { name: "..." } and any `symbol: "..."` handed to one. C++ view models: any
        // dotted name in quotes (the symbols of badges and statuses).
        QRegularExpression use;
    };
    const Source sources[] = {
        {QUILM_QML_DIR,
         {"*.qml"},
         QRegularExpression(
             R"re((?:Symbol\s*\{[^}]*?\bname\s*:|\b[sS]ymbol\w*\s*:)\s*"([^"]+)")re")},
        {QUILM_VIEWMODELS_DIR,
         {"*.cpp", "*.h"},
         QRegularExpression(R"re("((?!app\.)[a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re")},
    };
    for (const Source& source : sources) {
        QDirIterator files(QString::fromUtf8(source.folder), source.files, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& match : source.use.globalMatch(text)) {
                EXPECT_FALSE(symbolFile(match.captured(1)).isEmpty())
                    << file.fileName().toStdString() << " uses " << match.captured(1).toStdString();
            }
        }
    }
}

TEST(Symbols, AFilledSymbolIsCutWhereItsInnerStrokesRun) {
    // 48 px for a 24-unit icon: the check of "checkmark.circle.fill" runs through (21, 29); the
    // disc is solid at (24, 12).
    const QImage filled = renderSymbol("checkmark.circle.fill", Qt::red, QSize(48, 48));
    EXPECT_EQ(qAlpha(filled.pixel(21, 29)), 0);
    EXPECT_EQ(filled.pixel(24, 12), QColor(Qt::red).rgb());
    // The outline keeps the disc's inside clear and draws the check.
    const QImage outline = renderSymbol("checkmark.circle", Qt::red, QSize(48, 48));
    EXPECT_EQ(qAlpha(outline.pixel(24, 12)), 0);
    EXPECT_EQ(outline.pixel(21, 29), QColor(Qt::red).rgb());
}

TEST(Symbols, ASymbolTakesTheAlphaOfItsColour) {
    const QImage image = renderSymbol("circle.dashed", QColor(0, 0, 255, 128), QSize(24, 24));
    EXPECT_EQ(inkOf(image).maxAlpha, 128);
}

TEST(Symbols, AnUnknownNameDrawsNothingAndIsLoggedOnce) {
    LogCapture log("app.quilm.app.symbols");
    EXPECT_TRUE(renderSymbol("no.such.symbol", Qt::red, QSize(16, 16)).isNull());
    EXPECT_TRUE(renderSymbol("no.such.symbol", Qt::blue, QSize(24, 24)).isNull());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].type, QtWarningMsg);
    EXPECT_NE(log.lines()[0].message.find("no.such.symbol"), std::string::npos);

    // Through the image provider the element gets an empty picture, not an error.
    SymbolImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage("no.such.symbol/ff0000", &size, QSize(16, 16));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(inkOf(image).maxAlpha, 0);
}

TEST(Symbols, TheProviderReadsNameAndColourFromTheAddress) {
    SymbolImageProvider provider;
    QSize size;
    const QImage image =
        provider.requestImage("checkmark.circle.fill/5b3df5", &size, QSize(20, 20));
    EXPECT_EQ(size, QSize(20, 20));
    EXPECT_EQ(image.pixel(10, 3), QColor(0x5B3DF5).rgb());
    // QML writes a translucent colour as #aarrggbb.
    const QImage faded = provider.requestImage("circle/80ff0000", &size, QSize(20, 20));
    EXPECT_EQ(inkOf(faded).maxAlpha, 0x80);
}

} // namespace
} // namespace quilm::test

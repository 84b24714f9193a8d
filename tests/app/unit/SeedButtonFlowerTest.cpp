// The seed button's plant and the flower views' art, without a window: what each phase shows,
// the working cycle and the growth, with and without reduced motion.

#include "viewmodels/FlowerViewModel.h"
#include "viewmodels/SeedButtonModel.h"

#include "AppHarness.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

using Phase = SeedButtonModel::Phase;

// At rest the seed "." shows unless the button is both hovered and enabled, in which case the
// sprout shows. A disabled rest dims to 0.45. Working shows "." with no words, or the sprout with
// "Signing in" under reduced motion. Bloomed shows the flower at 1.25 scale. Every phase but rest
// labels itself "Signing in".
TEST(SeedButton, ShowsEachPhase) {
    struct Case {
        Phase phase;
        bool hovered, enabled, reduceMotion;
        QString glyph, words, label;
        double opacity, glyphScale;
    } cases[] = {
        {Phase::Rest, false, true, false, ".", "Continue", "Continue", 1, 1},
        {Phase::Rest, true, true, false, "\\|/", "Continue", "Continue", 1, 1},
        {Phase::Rest, true, false, false, ".", "Continue", "Continue", 0.45, 1},
        {Phase::Rest, false, false, true, ".", "Continue", "Continue", 0.45, 1},
        {Phase::Working, false, false, false, ".", "", "Signing in", 1, 1},
        {Phase::Working, true, false, true, "\\|/", "Signing in", "Signing in", 1, 1},
        {Phase::Bloomed, false, false, false, "-(@)-", "", "Signing in", 1, 1.25},
        {Phase::Bloomed, false, false, true, "-(@)-", "", "Signing in", 1, 1.25},
    };
    for (const Case& c : cases) {
        SeedButtonModel button;
        button.setTitle("Continue");
        button.setFlowerSeed(0); // a daisy
        button.setReduceMotion(c.reduceMotion);
        button.setPhase(c.phase);
        button.setHovered(c.hovered);
        button.setEnabled(c.enabled);
        SCOPED_TRACE(testing::Message()
                     << "phase " << c.phase << " hovered " << c.hovered << " enabled " << c.enabled
                     << " reduce " << c.reduceMotion);
        EXPECT_EQ(button.glyph(), c.glyph);
        EXPECT_EQ(button.words(), c.words);
        EXPECT_EQ(button.accessibleLabel(), c.label);
        EXPECT_DOUBLE_EQ(button.opacity(), c.opacity);
        EXPECT_DOUBLE_EQ(button.glyphScale(), c.glyphScale);
    }
}

// Seeds 0 to 4 pick the five bloom glyphs in this order. A text seed goes through Flower::seed,
// and its species indexes the same table, so the two seed paths agree.
TEST(SeedButton, BloomsInTheSpeciesOfTheEmail) {
    const char* glyphs[] = {"-(@)-", "(V)", "(o@o)", "/(@)\\", "*(@)*"};
    for (int seed = 0; seed < 5; ++seed) {
        SeedButtonModel button;
        button.setFlowerSeed(seed);
        button.setPhase(Phase::Bloomed);
        EXPECT_EQ(button.glyph(), glyphs[seed]) << seed;
    }
    SeedButtonModel byText;
    byText.setFlowerSeed(QString("ann@example.com"));
    byText.setPhase(Phase::Bloomed);
    EXPECT_EQ(byText.glyph(),
              glyphs[static_cast<int>(Flower(Flower::seed("ann@example.com")).species())]);
}

// Seed, sprout, bud, seed, ... every 0.32 s while working; nothing moves with reduced motion or
// once the phase has changed.
TEST(SeedButton, CyclesWhileWorkingUnlessMotionIsReduced) {
    SeedButtonModel button;
    QStringList shown;
    // A glyph is recorded only when it differs from the last one, so repeated signals for the same
    // glyph add nothing.
    QObject::connect(&button, &SeedButtonModel::displayChanged, [&] {
        if (shown.isEmpty() || shown.back() != button.glyph())
            shown.append(button.glyph());
    });
    button.setPhase(Phase::Working);
    // Four distinct glyphs take about three cycle steps, well inside the 3 s allowed.
    ASSERT_TRUE(AppHarness::waitFor([&] { return shown.size() >= 4; }, std::chrono::seconds(3)));
    // The cycle starts at the seed and comes back to it after the bud.
    EXPECT_EQ(shown.mid(0, 4), (QStringList{".", "\\|/", "\\o/", "."}));

    // Back at rest, two cycle lengths pass on "." with at most one change, which reports ".".
    button.setPhase(Phase::Rest);
    shown.clear();
    QTest::qWait(2 * SeedButtonModel::cycleMilliseconds);
    EXPECT_EQ(button.glyph(), ".");
    EXPECT_TRUE(shown.isEmpty() || shown == QStringList{"."});

    // Reduced motion is set before working starts. The button then holds the sprout with its words
    // and emits no change over two cycle lengths.
    button.setReduceMotion(true);
    button.setPhase(Phase::Working);
    shown.clear();
    QTest::qWait(2 * SeedButtonModel::cycleMilliseconds);
    EXPECT_EQ(button.glyph(), "\\|/");
    EXPECT_EQ(button.words(), "Signing in");
    EXPECT_TRUE(shown.isEmpty());
}

// The rows of runs spell the flower's cells, each run in the ink of its cells; blank cells keep
// their width as invisible no-break spaces.
void expectRowsMatchCells(const FlowerViewModel& view, const Flower& flower) {
    // Each of the Flower::rows rows joins its runs' texts. It lists one ink name per UTF-16 unit,
    // so only the ink of each cell counts, not where runs split. A blank cell is expected as
    // U+00A0 with an empty ink name.
    const Flower::Cells cells = flower.cells(view.stage());
    const QVariantList rows = view.rows();
    ASSERT_EQ(rows.size(), Flower::rows);
    for (int r = 0; r < Flower::rows; ++r) {
        QString text, inks, expectedText, expectedInks;
        for (const QVariant& run : rows[r].toList()) {
            const QVariantMap map = run.toMap();
            const QString runText = map.value("text").toString();
            text += runText;
            for (qsizetype i = 0; i < runText.size(); ++i)
                inks += map.value("ink").toString() + ",";
        }
        for (const Flower::Cell& cell : cells[r]) {
            expectedText += cell.ink ? QChar(cell.character) : QChar(0x00A0);
            expectedInks += (cell.ink ? inkName(*cell.ink) : QString()) + ",";
        }
        EXPECT_EQ(text, expectedText) << "row " << r;
        EXPECT_EQ(inks, expectedInks) << "row " << r;
    }
}

// The button is a capsule: its straight middle and round ends count, the corners outside the
// round ends do not; a tall button is a capsule standing up.
TEST(SeedButton, AnswersOnlyOnItsCapsule) {
    // The wide button has round ends of radius 24 centred at (24,24) and (276,24). (8,12) is 20
    // from its centre and counts. (6,6) is about 25.5 away and does not. The tall button has
    // radius 20, so (20,1) counts and (38,118) lies about 25.5 from (20,100), which is outside.
    const QSizeF wide(300, 48);
    const QSizeF tall(40, 120);
    struct Case {
        QSizeF size;
        QPointF point;
        bool inside;
    } cases[] = {
        {wide, {150, 24}, true}, {wide, {150, 0}, true},   {wide, {150, 47.5}, true},
        {wide, {24, 24}, true},  {wide, {1, 24}, true},    {wide, {299, 24}, true},
        {wide, {2, 2}, false},   {wide, {298, 46}, false}, {wide, {6, 6}, false},
        {wide, {296, 4}, false}, {wide, {-1, 24}, false},  {wide, {150, 49}, false},
        {wide, {8, 12}, true},   {tall, {20, 60}, true},   {tall, {2, 2}, false},
        {tall, {20, 1}, true},   {tall, {38, 118}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeedButtonModel::capsuleContains(c.size, c.point), c.inside)
            << c.size.width() << "x" << c.size.height() << " at " << c.point.x() << ","
            << c.point.y();
}

// For each seed, the art at rest must match that seed's cells at the current stage. After grow,
// each of the four art changes must match its own stage too.
TEST(FlowerView, DrawsTheCellsOfEveryStageInTheirInks) {
    for (int seed = 0; seed < 5; ++seed) {
        SCOPED_TRACE(seed);
        FlowerViewModel view;
        view.setSeed(seed);
        expectRowsMatchCells(view, Flower(seed));
        int checked = 0;
        QObject::connect(&view, &FlowerViewModel::artChanged, [&] {
            expectRowsMatchCells(view, Flower(seed));
            ++checked;
        });
        view.grow();
        ASSERT_TRUE(AppHarness::waitFor([&] { return checked == 4; }, std::chrono::seconds(3)));
    }
}

// A new view already stands in bloom. A growth passes seed, sprout, bud and bloom with one art
// change each. Reduced motion or a view that may not grow changes nothing and stays in bloom.
TEST(FlowerView, GrowsThroughEveryStageUnlessMotionIsReducedOrItMayNotGrow) {
    struct Case {
        bool grows, reduceMotion;
        std::vector<FlowerStage> stages;
    } cases[] = {
        {true,
         false,
         {FlowerStage::seed, FlowerStage::sprout, FlowerStage::bud, FlowerStage::bloom}},
        {true, true, {}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        FlowerViewModel view;
        view.setGrows(c.grows);
        view.setReduceMotion(c.reduceMotion);
        EXPECT_EQ(view.stage(), FlowerStage::bloom);
        std::vector<FlowerStage> seen;
        QObject::connect(&view, &FlowerViewModel::artChanged,
                         [&] { seen.push_back(view.stage()); });
        view.grow();
        // A growth is waited for however slow the machine; then a while for any step too many.
        AppHarness::waitFor([&] { return seen.size() >= c.stages.size(); });
        QTest::qWait(5 * FlowerViewModel::stepMilliseconds);
        EXPECT_EQ(seen, c.stages) << c.grows << c.reduceMotion;
        EXPECT_EQ(view.stage(), FlowerStage::bloom);
    }
}

// Reduce motion that arrives while the flower grows (QML may bind it only after the seed started
// a growth) ends the growth in bloom at once, at any stage.
TEST(FlowerView, ReduceMotionArrivingMidGrowthEndsInBloom) {
    // steps runs from 0 to 2, and the wait ends halfway through that step: steps = 1 waits 1.5
    // step lengths. Turning on reduced motion then puts the flower in bloom at once, and no art
    // change follows over four step lengths.
    for (int steps = 0; steps < 3; ++steps) {
        FlowerViewModel view;
        view.grow();
        QTest::qWait(steps * FlowerViewModel::stepMilliseconds +
                     FlowerViewModel::stepMilliseconds / 2);
        view.setReduceMotion(true);
        EXPECT_EQ(view.stage(), FlowerStage::bloom) << steps;
        std::vector<FlowerStage> seen;
        QObject::connect(&view, &FlowerViewModel::artChanged,
                         [&] { seen.push_back(view.stage()); });
        QTest::qWait(4 * FlowerViewModel::stepMilliseconds);
        EXPECT_TRUE(seen.empty()) << steps;
    }
}

// flowerFromSeed takes a number, even a negative one, or a text. It picks the same species as
// Flower built from that number, or from Flower::seed of that text.
TEST(FlowerView, TakesANumberOrATextAsItsSeed) {
    EXPECT_EQ(flowerFromSeed(7).species(), Flower(7).species());
    EXPECT_EQ(flowerFromSeed(-3).species(), Flower(-3).species());
    EXPECT_EQ(flowerFromSeed(QString("ann@example.com")).species(),
              Flower(Flower::seed("ann@example.com")).species());
}

} // namespace
} // namespace quilm::test

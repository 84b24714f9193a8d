/*
 * Checks the flower drawing model. A seed is the sum of a text's Unicode scalars, and its
 * non-negative remainder modulo five picks one of five species. Each species draws a grid of six
 * rows of seven characters for each growth stage, each grid cell carries an optional ink chosen by
 * stage and row, and each stage also has a one-line tiny form. Flowers are built either from a
 * species or from a seed, and their outputs are compared with literal art.
 */
#include "Model/Flower.h"

#include <gtest/gtest.h>

using namespace quilm;

TEST(Flower, SeedIsTheSumOfCodePointsAndPicksASpeciesModuloFive) {
    EXPECT_EQ(Flower::seed(""), 0);
    // 97 + 98 + 99 = 294, which leaves 4 modulo 5; the aster check below relies on that.
    EXPECT_EQ(Flower::seed("abc"), 294);
    EXPECT_EQ(Flower::seed("é"), 0xe9); // one scalar, not its two UTF-8 bytes
    EXPECT_EQ(Flower::seed("𝄞"), 0x1d11e);
    EXPECT_EQ(Flower(Flower::seed("abc")).species(), FlowerSpecies::aster);
    struct Case {
        std::int64_t seed;
        FlowerSpecies species;
    };
    // The remainder always lands in 0..4, even for negative seeds. -1 gives 4 (aster) and -9 gives
    // 1 (tulip). The most negative 64-bit value ends in the digit 8, so it leaves -3 and then 2
    // (poppy). With 0 as daisy and 7 giving 2, the species order is daisy, tulip, poppy, bell,
    // aster.
    for (const Case& c : {Case{-1, FlowerSpecies::aster}, Case{-5, FlowerSpecies::daisy},
                          Case{7, FlowerSpecies::poppy}, Case{0, FlowerSpecies::daisy},
                          Case{-9, FlowerSpecies::tulip},
                          Case{std::numeric_limits<std::int64_t>::min(), FlowerSpecies::poppy}}) {
        EXPECT_EQ(Flower(c.seed).species(), c.species) << c.seed;
    }
    // Converting an index accepts only 0 through 4: 5 and -1 give an empty result instead of
    // wrapping as a seed does.
    EXPECT_EQ(flowerSpeciesFrom(3), FlowerSpecies::bell);
    EXPECT_FALSE(flowerSpeciesFrom(5));
    EXPECT_FALSE(flowerSpeciesFrom(-1));
    // Stages are ordered, seed before sprout and bud before bloom, so code can compare them.
    EXPECT_LT(FlowerStage::seed, FlowerStage::sprout);
    EXPECT_LT(FlowerStage::bud, FlowerStage::bloom);
}

TEST(Flower, ArtStandsAtTheBottomOfSixRowsOfSeven) {
    const std::string blank(7, ' ');
    // Art is bottom-aligned: a seed is a single dot in the last row, with five blank rows above
    // it.
    EXPECT_EQ(Flower(FlowerSpecies::daisy).lines(FlowerStage::seed),
              (Flower::Lines{blank, blank, blank, blank, blank, "   .   "}));
    EXPECT_EQ(Flower(FlowerSpecies::tulip).lines(FlowerStage::bud),
              (Flower::Lines{blank, blank, blank, "   o   ", "  \\|/  ", "   |   "}));
    EXPECT_EQ(Flower(FlowerSpecies::bell).lines(FlowerStage::bloom),
              (Flower::Lines{"  ,-.  ", " ( @ ) ", " /'|'\\ ", "   |   ", "  \\|   ", "   |/  "}));
    // Across every species and stage, each row is exactly seven bytes. The cell grid mirrors the
    // text: the same character in every cell, with an ink exactly where that character is not a
    // space.
    for (FlowerSpecies species : allFlowerSpecies) {
        for (FlowerStage stage : allFlowerStages) {
            const auto lines = Flower(species).lines(stage);
            const auto cells = Flower(species).cells(stage);
            for (std::size_t row = 0; row < 6; ++row) {
                ASSERT_EQ(lines[row].size(), 7u);
                for (std::size_t column = 0; column < 7; ++column) {
                    EXPECT_EQ(cells[row][column].character, lines[row][column]);
                    EXPECT_EQ(cells[row][column].ink.has_value(), lines[row][column] != ' ');
                }
            }
        }
    }
}

TEST(Flower, InksFollowTheStageAndTheRow) {
    using Ink = std::optional<FlowerInk>;
    // In the daisy's bloom, row 1 is "-(@)-" spread over seven columns. Petal characters take sky,
    // the centre '@' takes sun, and the two spaces have no ink.
    const auto daisy = Flower(FlowerSpecies::daisy).cells(FlowerStage::bloom);
    const std::vector<Flower::Cell> row1(daisy[1].begin(), daisy[1].end());
    EXPECT_EQ(row1, (std::vector<Flower::Cell>{{'-', FlowerInk::sky},
                                               {' ', std::nullopt},
                                               {'(', FlowerInk::sky},
                                               {'@', FlowerInk::sun},
                                               {')', FlowerInk::sky},
                                               {' ', std::nullopt},
                                               {'-', FlowerInk::sky}}));
    EXPECT_EQ(daisy[3][3].ink, Ink(FlowerInk::leaf));

    // A bud colours its head row with the species' petal ink and the rows below with leaf.
    const auto bud = Flower(FlowerSpecies::poppy).cells(FlowerStage::bud);
    EXPECT_EQ(bud[3][3], (Flower::Cell{'o', FlowerInk::coral}));
    EXPECT_EQ(bud[5][3], (Flower::Cell{'|', FlowerInk::leaf}));
    EXPECT_EQ(bud[4][2], (Flower::Cell{'\\', FlowerInk::leaf}));

    // By row, not by shape: the tulip's stem in row 2 takes the petal ink.
    const auto tulip = Flower(FlowerSpecies::tulip).cells(FlowerStage::bloom);
    EXPECT_EQ(tulip[2][3], (Flower::Cell{'|', FlowerInk::pink}));
    // For the aster, the centre '@' is coral and the outer '*' in row 0 is sun.
    const auto aster = Flower(FlowerSpecies::aster).cells(FlowerStage::bloom);
    EXPECT_EQ(aster[1][3], (Flower::Cell{'@', FlowerInk::coral}));
    EXPECT_EQ(aster[0][1], (Flower::Cell{'*', FlowerInk::sun}));
    EXPECT_EQ(Flower(FlowerSpecies::bell).cells(FlowerStage::bloom)[1][3].ink, Ink(FlowerInk::sun));
    EXPECT_EQ(Flower(FlowerSpecies::bell).cells(FlowerStage::bloom)[2][2].ink,
              Ink(FlowerInk::violet));

    // Before blooming, the seed dot is muted, and a sprout's cell at row 5, column 2 is leaf.
    EXPECT_EQ(Flower(FlowerSpecies::aster).cells(FlowerStage::seed)[5][3].ink,
              Ink(FlowerInk::muted));
    EXPECT_EQ(Flower(FlowerSpecies::aster).cells(FlowerStage::sprout)[5][2].ink,
              Ink(FlowerInk::leaf));
}

TEST(Flower, TinyFormsPerStageAndSpecies) {
    // Only the bloom's tiny form is checked for every species, indexed by the species' numeric
    // value in the order daisy, tulip, poppy, bell, aster.
    EXPECT_EQ(Flower(FlowerSpecies::bell).tiny(FlowerStage::seed), ".");
    EXPECT_EQ(Flower(FlowerSpecies::bell).tiny(FlowerStage::sprout), "\\|/");
    EXPECT_EQ(Flower(FlowerSpecies::bell).tiny(FlowerStage::bud), "\\o/");
    const std::vector<std::string> blooms = {"-(@)-", "(V)", "(o@o)", "/(@)\\", "*(@)*"};
    for (FlowerSpecies species : allFlowerSpecies) {
        EXPECT_EQ(Flower(species).tiny(FlowerStage::bloom),
                  blooms[static_cast<std::size_t>(species)]);
    }
    // A flower built from seed 3 (3 mod 5 = 3, the bell) equals one built from the bell directly.
    EXPECT_EQ(Flower(FlowerSpecies::bell), Flower(std::int64_t{3}));
    EXPECT_NE(Flower(FlowerSpecies::bell), Flower(FlowerSpecies::aster));
}

/*
 * Picks one of five flower species from a seed and draws it at a growth stage as bottom-aligned
 * rows of text, with an ink for each cell. seed sums the Unicode scalar values of a text, and the
 * constructor reduces that sum mod 5 to an index into the looks table. lines picks the art: seed,
 * sprout and bud are shared by every species, while bloom comes from the species' own look. cells
 * colours each non-blank character by stage and row, and tiny gives a short one-line form.
 */
#include "Model/Flower.h"

#include <QList>
#include <QString>

namespace quilm {

namespace {

struct SpeciesLook {
    // One text per row, top first; rows 0 to 2 are the flower's head, which cells colours
    // differently.
    std::array<std::string_view, Flower::rows> bloom;
    FlowerInk petal;
    FlowerInk centre;
    std::string_view tiny;
};

// Indexed by the species' raw value.
constexpr std::array<SpeciesLook, 5> looks{{
    {{" \\ | / ", "- (@) -", " / | \\ ", "   |   ", "  \\|   ", "   |   "},
     FlowerInk::sky,
     FlowerInk::sun,
     "-(@)-"},
    {{"  _ _  ", " ( V ) ", "  \\|/  ", "   |   ", "  \\|   ", "   |/  "},
     FlowerInk::pink,
     FlowerInk::sun,
     "(V)"},
    {{" .oOo. ", "(o@@@o)", " 'oOo' ", "   |   ", "   |/  ", "  \\|   "},
     FlowerInk::coral,
     FlowerInk::sun,
     "(o@o)"},
    {{"  ,-.  ", " ( @ ) ", " /'|'\\ ", "   |   ", "  \\|   ", "   |/  "},
     FlowerInk::violet,
     FlowerInk::sun,
     "/(@)\\"},
    {{" * * * ", " *(@)* ", " * * * ", "   |   ", "   |/  ", "  \\|   "},
     FlowerInk::sun,
     FlowerInk::coral,
     "*(@)*"},
}};

// Growth stages before bloom look the same for every species.
constexpr std::array<std::string_view, 1> seedArt{"   .   "};
constexpr std::array<std::string_view, 2> sproutArt{"   ,   ", "  \\|/  "};
constexpr std::array<std::string_view, 3> budArt{"   o   ", "  \\|/  ", "   |   "};

const SpeciesLook& lookOf(FlowerSpecies species) {
    // The species' raw value, 0 to 4, is the index; flowerSpeciesFrom and the constructor only
    // produce values in that range.
    return looks[static_cast<std::size_t>(species)];
}

template <std::size_t N> Flower::Lines bottomAligned(const std::array<std::string_view, N>& art) {
    Flower::Lines lines;
    // The art sits at the bottom: with N = 2, the first rows - 2 rows are spaces and the two art
    // rows fill the end.
    constexpr std::size_t blank = Flower::rows - N;
    for (std::size_t row = 0; row < static_cast<std::size_t>(Flower::rows); ++row) {
        lines[row] =
            row < blank ? std::string(Flower::columns, ' ') : std::string(art[row - blank]);
    }
    return lines;
}

} // namespace

std::optional<FlowerSpecies> flowerSpeciesFrom(int rawValue) {
    // Only 0 through 4 name a species; anything else gives nothing.
    if (rawValue < 0 || rawValue > 4) {
        return std::nullopt;
    }
    return static_cast<FlowerSpecies>(rawValue);
}

std::int64_t Flower::seed(std::string_view text) {
    std::int64_t sum = 0;
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // For "ab" the sum is 97 + 98 = 195, which the constructor turns into species 0.
    for (const char32_t scalar : string.toUcs4()) {
        sum += scalar;
    }
    return sum;
}

Flower::Flower(std::int64_t seed) {
    // In C++, % keeps the dividend's sign, so -7 % 5 is -2; adding 5 gives species 3.
    std::int64_t remainder = seed % 5;
    if (remainder < 0) {
        remainder += 5;
    }
    species_ = static_cast<FlowerSpecies>(remainder);
}

Flower::Lines Flower::lines(FlowerStage stage) const {
    switch (stage) {
    case FlowerStage::seed:
        return bottomAligned(seedArt);
    case FlowerStage::sprout:
        return bottomAligned(sproutArt);
    case FlowerStage::bud:
        return bottomAligned(budArt);
    case FlowerStage::bloom:
        // Leaves the switch so that bloom, and any value outside the enumeration, uses the
        // species' bloom art.
        break;
    }
    return bottomAligned(lookOf(species_).bloom);
}

Flower::Cells Flower::cells(FlowerStage stage) const {
    const Lines art = lines(stage);
    const SpeciesLook& look = lookOf(species_);
    Cells result;
    for (std::size_t row = 0; row < static_cast<std::size_t>(rows); ++row) {
        for (std::size_t column = 0; column < static_cast<std::size_t>(columns); ++column) {
            const char c = art[row][column];
            Cell& cell = result[row][column];
            cell.character = c;
            if (c == ' ') {
                // Blank cells keep the Cell's default ink.
                continue;
            }
            switch (stage) {
            case FlowerStage::seed:
                cell.ink = FlowerInk::muted;
                break;
            case FlowerStage::sprout:
                cell.ink = FlowerInk::leaf;
                break;
            case FlowerStage::bud:
                // Only the bud's 'o' takes the species' petal ink; its stem is leaf.
                cell.ink = c == 'o' ? look.petal : FlowerInk::leaf;
                break;
            case FlowerStage::bloom:
                // By row, not by shape: the top three rows are the head.
                if (row >= 3) {
                    cell.ink = FlowerInk::leaf;
                } else {
                    // Inside the head, '@' is the centre and every other mark is petal.
                    cell.ink = c == '@' ? look.centre : look.petal;
                }
                break;
            }
        }
    }
    return result;
}

std::string Flower::tiny(FlowerStage stage) const {
    switch (stage) {
    case FlowerStage::seed:
        return ".";
    case FlowerStage::sprout:
        return "\\|/";
    case FlowerStage::bud:
        return "\\o/";
    case FlowerStage::bloom:
        break;
    }
    // A bloom's short form depends on the species, for example "(V)" for species 1.
    return std::string(lookOf(species_).tiny);
}

} // namespace quilm

#pragma once

// The text-art flowers of finished tasks: a species picked from a number, the art of each growth
// stage as 6 rows of 7 characters, and the ink of every character.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilm {

enum class FlowerInk { leaf, sun, sky, pink, coral, violet, muted };

enum class FlowerSpecies { daisy = 0, tulip = 1, poppy = 2, bell = 3, aster = 4 };
inline constexpr std::array<FlowerSpecies, 5> allFlowerSpecies{
    FlowerSpecies::daisy, FlowerSpecies::tulip, FlowerSpecies::poppy, FlowerSpecies::bell,
    FlowerSpecies::aster};
std::optional<FlowerSpecies> flowerSpeciesFrom(int rawValue);

// Growth stages, ordered seed < sprout < bud < bloom.
enum class FlowerStage { seed = 0, sprout = 1, bud = 2, bloom = 3 };
inline constexpr std::array<FlowerStage, 4> allFlowerStages{FlowerStage::seed, FlowerStage::sprout,
                                                            FlowerStage::bud, FlowerStage::bloom};

class Flower {
public:
    static constexpr int columns = 7;
    static constexpr int rows = 6;

    struct Cell {
        char character = ' ';
        std::optional<FlowerInk> ink; // none for a blank, drawn transparent

        bool operator==(const Cell&) const = default;
    };
    using Lines = std::array<std::string, rows>;
    using Cells = std::array<std::array<Cell, columns>, rows>;

    // The sum of the text's Unicode code points.
    static std::int64_t seed(std::string_view text);

    explicit Flower(FlowerSpecies species) : species_(species) {}
    // The species of the seed modulo 5, taken as a non-negative remainder.
    explicit Flower(std::int64_t seed);

    FlowerSpecies species() const { return species_; }

    // The stage's art standing at the bottom of 6 rows of 7 characters.
    Lines lines(FlowerStage stage) const;
    Cells cells(FlowerStage stage) const;
    std::string tiny(FlowerStage stage) const;

    bool operator==(const Flower&) const = default;

private:
    FlowerSpecies species_;
};

} // namespace quilm

#pragma once

// Mixing of member hashes into one value, for the std::hash specialisations of the model.

#include <cstddef>
#include <functional>

namespace quilm {

template <class T> void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class... T> std::size_t hashAll(const T&... values) {
    std::size_t seed = 0;
    (hashCombine(seed, values), ...);
    return seed;
}

} // namespace quilm

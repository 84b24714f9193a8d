#pragma once

// Mixing of member hashes into one value, for the std::hash specialisations of the model.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace quilm {

inline std::size_t hashMix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Declared first so that the containers' overloads see each other.
template <class T> std::size_t hashOf(const T& value);
template <class T> std::size_t hashOf(const std::optional<T>& value);
template <class T> std::size_t hashOf(const std::vector<T>& values);

template <class T> std::size_t hashOf(const T& value) {
    return std::hash<T>{}(value);
}

template <class T> std::size_t hashOf(const std::optional<T>& value) {
    return value ? hashMix(1, hashOf(*value)) : 0;
}

template <class T> std::size_t hashOf(const std::vector<T>& values) {
    std::size_t seed = values.size();
    for (const T& value : values) {
        seed = hashMix(seed, hashOf(value));
    }
    return seed;
}

template <class... T> std::size_t hashAll(const T&... values) {
    std::size_t seed = 0;
    ((seed = hashMix(seed, hashOf(values))), ...);
    return seed;
}

} // namespace quilm

#pragma once

// What every decoder fuzz target checks: any input decodes or fails cleanly, and what decodes
// writes back into text that decodes to an equal value.

#include "Model/JSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

template <class T> int decodeAndRoundTrip(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quilm::Decoded<T> value = quilm::decodeJSON<T>(bytes);
    if (!value) {
        if (value.error().message.empty()) {
            std::abort();
        }
        return 0;
    }
    const auto text = quilm::encodeJSON(*value);
    if (!text) {
        std::abort(); // JSON text holds no number that cannot be written back
    }
    const quilm::Decoded<T> again = quilm::decodeJSON<T>(*text);
    if (!again || !(*again == *value)) {
        std::abort();
    }
    return 0;
}

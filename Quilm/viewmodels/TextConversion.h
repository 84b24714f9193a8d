#pragma once

// The store keeps UTF-8 std::strings; views take QStrings.

#include "Model/Text.h"

#include <QString>

#include <string_view>

namespace quilm {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace quilm

#include "Store/TextSearch.h"

#include <QString>

#include <algorithm>

namespace quilm {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string lowerCased(std::string_view text) {
    if (isAscii(text)) {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(), asciiLower);
        return result;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toLower()
        .toStdString();
}

std::string searchNeedle(std::string_view query) {
    return lowerCased(trimSpacesAndTabs(query));
}

bool containsLowerCased(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.empty())
        return true;
    if (isAscii(text)) {
        // Lower-cased ASCII stays ASCII, so it cannot hold a needle with other characters.
        auto found = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                                 [](char a, char b) { return asciiLower(a) == b; });
        return found != text.end();
    }
    return lowerCased(text).find(lowerNeedle) != std::string::npos;
}

bool equalsLowerCased(std::string_view text, std::string_view lowerOther) {
    if (isAscii(text)) {
        return text.size() == lowerOther.size() &&
               std::equal(text.begin(), text.end(), lowerOther.begin(),
                          [](char a, char b) { return asciiLower(a) == b; });
    }
    return lowerCased(text) == lowerOther;
}

} // namespace quilm

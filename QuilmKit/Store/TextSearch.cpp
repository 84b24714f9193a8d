#include "Store/TextSearch.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quilm {

namespace {

bool isAscii(std::string_view text) {
    // Eight bytes at a time: a byte of any other character has its top bit set.
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080u) == 0;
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
    // Found with ASCII letters folded, the needle is in the lower-cased text too, whatever else
    // the text holds. Not found, only text with other characters, whose case mapping may turn
    // them into the needle's, is lower-cased as a whole.
    auto found = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                             [](char a, char b) { return asciiLower(a) == b; });
    if (found != text.end())
        return true;
    return !isAscii(text) && lowerCased(text).find(lowerNeedle) != std::string::npos;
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

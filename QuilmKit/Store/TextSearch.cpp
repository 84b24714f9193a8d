#include "Store/TextSearch.h"

#include <QList>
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

// The length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// A tab or a space character of any kind (general category Zs), not a line break.
bool isSpaceOrTab(std::string_view character) {
    if (character.size() == 1)
        return character[0] == ' ' || character[0] == '\t';
    const QString decoded =
        QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size()));
    const QList<uint> points = decoded.toUcs4();
    return points.size() == 1 &&
           QChar::category(static_cast<char32_t>(points[0])) == QChar::Separator_Space;
}

} // namespace

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text.front()));
        if (length == 0 || length > text.size() || !isSpaceOrTab(text.substr(0, length)))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        // Step back over continuation bytes to the start of the last character.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const std::string_view last = text.substr(start);
        if (sequenceLength(static_cast<unsigned char>(last.front())) != last.size() ||
            !isSpaceOrTab(last))
            break;
        text.remove_suffix(last.size());
    }
    return text;
}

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

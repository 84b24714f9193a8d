#include "Model/Text.h"

#include <QChar>

namespace quilm {

namespace {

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

// One whole UTF-8 sequence that is a space or a tab.
bool isSpaceOrTabSequence(std::string_view sequence) {
    if (sequence.size() == 1)
        return sequence[0] == ' ' || sequence[0] == '\t';
    char32_t point = static_cast<unsigned char>(sequence[0]) & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sequence[i]);
        if ((byte & 0xC0) != 0x80)
            return false;
        point = (point << 6) | (byte & 0x3F);
    }
    return isSpaceOrTab(point);
}

} // namespace

bool isSpaceOrTab(char32_t character) {
    return character == U'\t' || QChar::category(character) == QChar::Separator_Space;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text.front()));
        if (length == 0 || length > text.size() || !isSpaceOrTabSequence(text.substr(0, length)))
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
            !isSpaceOrTabSequence(last))
            break;
        text.remove_suffix(last.size());
    }
    return text;
}

QString trimSpacesAndTabs(QStringView text) {
    // Every space separator lies in the Basic Multilingual Plane, so one UTF-16 unit is a whole
    // character whenever it is one.
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpaceOrTab(text[begin].unicode()))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace quilm

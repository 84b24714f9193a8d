#pragma once

// The store keeps UTF-8 std::strings; views take QStrings.

#include <QString>

#include <string_view>

namespace quilm {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Spaces and tabs off both ends; line breaks stay.
inline QString trimSpacesAndTabs(const QString& text) {
    qsizetype from = 0, to = text.size();
    auto blank = [&](qsizetype i) { return text[i] == u' ' || text[i] == u'\t'; };
    while (from < to && blank(from))
        ++from;
    while (to > from && blank(to - 1))
        --to;
    return text.mid(from, to - from);
}

} // namespace quilm

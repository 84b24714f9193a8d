#pragma once

// Trimming, the one way every part of the app and the store takes blanks off a text's ends.
// "Spaces and tabs" are a tab and every space separator of Unicode (general category Zs, such
// as the no-break space); line breaks are not blanks here, so a text of line breaks stays.

#include <QString>
#include <QStringView>

#include <string_view>

namespace quilm {

bool isSpaceOrTab(char32_t character);

// The text without spaces and tabs at either end; UTF-8 in, a view into it out.
std::string_view trimSpacesAndTabs(std::string_view text);
QString trimSpacesAndTabs(QStringView text);

// Whether the text is empty once trimmed.
inline bool isBlank(std::string_view text) {
    return trimSpacesAndTabs(text).empty();
}

} // namespace quilm

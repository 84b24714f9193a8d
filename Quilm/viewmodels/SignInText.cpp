/*
 * Text helpers for the sign-in forms: grapheme counting, e-mail normalisation and the password
 * length rule.
 */
#include "viewmodels/SignInText.h"

#include "Model/Text.h"

#include <QTextBoundaryFinder>

namespace quilm {

int userPerceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Counts boundaries after position 0; toNextBoundary returns -1 past the end, so empty text
    // counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString normalisedEmail(const QString& email) {
    return trimSpacesAndTabs(email).toLower();
}

bool isLongEnoughPassword(const QString& password) {
    return userPerceivedLength(password) >= 8;
}

} // namespace quilm

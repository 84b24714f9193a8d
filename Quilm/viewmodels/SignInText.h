#pragma once

// Text rules shared by the sign-in form and the reset sheet.

#include <QString>

namespace quilm {

// The number of characters a person sees: "é" typed as e + combining accent is one, so is an
// emoji made of several code points.
int userPerceivedLength(const QString& text);

// The e-mail as the form compares it: spaces and tabs (not line breaks) trimmed at both ends,
// lower case.
QString normalisedEmail(const QString& email);

// At least 8 user-perceived characters.
bool isLongEnoughPassword(const QString& password);

} // namespace quilm

#include "viewmodels/SignInText.h"

#include <QTextBoundaryFinder>

namespace quilm {

int userPerceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

namespace {

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString normalisedEmail(const QString& email) {
    qsizetype begin = 0;
    qsizetype end = email.size();
    while (begin < end && isBlank(email[begin]))
        ++begin;
    while (end > begin && isBlank(email[end - 1]))
        --end;
    return email.mid(begin, end - begin).toLower();
}

bool isLongEnoughPassword(const QString& password) {
    return userPerceivedLength(password) >= 8;
}

} // namespace quilm

#include "viewmodels/TextLimits.h"

#include "Model/Limits.h"

namespace quilm {

namespace {

// The UTF-16 length of the code point starting at `at`.
qsizetype unitsAt(const QString& text, qsizetype at) {
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

// The start of the code point ending at `end`.
qsizetype previousStart(const QString& text, qsizetype end) {
    return end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate() ? end - 2
                                                                                         : end - 1;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Walks comma-separated tags one character at a time, as the editor reads them: blanks at
// either end of a tag are not part of it, empty tags do not count.
struct TagWalk {
    qsizetype tags = 0;
    qsizetype length = 0;
    qsizetype pendingBlanks = 0;

    void add(QChar first) {
        if (first == u',') {
            tags += length > 0 ? 1 : 0;
            length = pendingBlanks = 0;
        } else if (isBlank(first)) {
            pendingBlanks += length > 0 ? 1 : 0;
        } else {
            length += pendingBlanks + 1;
            pendingBlanks = 0;
        }
    }
    // A longer text never fits again once this fails: tags only grow or add up.
    bool fits() const {
        return length <= qsizetype(limits::tag) &&
               tags + (length > 0 ? 1 : 0) <= qsizetype(limits::tags);
    }
};

} // namespace

qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at += unitsAt(text, at))
        ++count;
    return count;
}

QString clampedTo(const QString& text, qsizetype maxChars) {
    qsizetype at = 0;
    for (qsizetype count = 0; at < text.size() && count < maxChars; ++count)
        at += unitsAt(text, at);
    return text.left(at);
}

qsizetype charactersCutStart(const QString& text, qsizetype cursor, qsizetype maxChars) {
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    // Half a pair before the cursor would leave a lone surrogate behind.
    if (cursor > 0 && cursor < text.size() && text[cursor].isLowSurrogate() &&
        text[cursor - 1].isHighSurrogate())
        ++cursor;
    if (text.size() <= maxChars)
        return cursor;
    qsizetype excess = codePointCount(text) - maxChars;
    qsizetype start = cursor;
    while (excess > 0 && start > 0) {
        start = previousStart(text, start);
        --excess;
    }
    return excess > 0 ? -1 : start;
}

bool tagsFit(const QString& text) {
    TagWalk walk;
    for (QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        walk.add(c);
        if (!walk.fits())
            return false;
    }
    return true;
}

qsizetype tagsCutStart(const QString& text, qsizetype cursor) {
    cursor = std::clamp<qsizetype>(cursor, 0, text.size());
    // The longest start of the text before the cursor that fits, then the rest after it.
    TagWalk walk;
    qsizetype fitting = 0;
    while (fitting < cursor) {
        walk.add(text[fitting]);
        if (!walk.fits())
            break;
        fitting += unitsAt(text, fitting);
    }
    fitting = std::min(fitting, cursor);
    if (fitting == cursor)
        return tagsFit(text) ? cursor : -1;
    return tagsFit(text.left(fitting) + text.mid(cursor)) ? fitting : -1;
}

int Limits::title() {
    return int(limits::title);
}
int Limits::notes() {
    return int(limits::notes);
}
int Limits::tag() {
    return int(limits::tag);
}
int Limits::tags() {
    return int(limits::tags);
}
int Limits::checklistItems() {
    return int(limits::checklistItems);
}
int Limits::checklistItemTitle() {
    return int(limits::checklistItemTitle);
}
int Limits::tagsFieldUnits() {
    // Every tag at its longest with a comma and a space, and room for blanks and empty tags.
    return int(limits::tags * (2 * limits::tag + 2) * 2);
}

QValidator::State LimitValidatorBase::validate(QString& input, int& pos) const {
    const qsizetype start = cutStart(input, pos);
    if (start < 0)
        return Invalid;
    if (start < pos) {
        input.remove(start, pos - start);
        pos = int(start);
    }
    return Acceptable;
}

void TextLimitValidator::setMaximum(int maximum) {
    if (maximum == maximum_)
        return;
    maximum_ = maximum;
    emit maximumChanged();
    emit changed();
}

} // namespace quilm

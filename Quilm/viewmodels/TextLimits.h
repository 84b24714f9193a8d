#pragma once

// The editor's and quick add's fields stop input at the sizes the store keeps records to, so
// that nothing typed or pasted is cut later without the person seeing it. The sizes count
// Unicode code points, while Qt's text fields count UTF-16 units: an emoji is one character
// here and two units there.
//
// QML: the singleton `Limits` (Limits.title, Limits.units(Limits.title), Limits.cutStart(...))
// and the validators `TextLimitValidator { maximum: Limits.title }` and `TagsValidator {}`.

#include <QObject>
#include <QString>
#include <QValidator>
#include <QtQml/qqmlregistration.h>

namespace quilm {

// Code points in UTF-16 text; a lone surrogate counts as one.
qsizetype codePointCount(const QString& text);
// The text cut after its first `maxChars` code points, never inside a surrogate pair.
QString clampedTo(const QString& text, qsizetype maxChars);

// An edit has just put the cursor at `cursor`: the characters just before it are the ones
// typed or pasted. These return where the run of them to drop starts, so that text[0, start) +
// text[cursor, end) fits: `cursor` when the text fits already, -1 when no such cut fits.
// At most `maxChars` code points.
qsizetype charactersCutStart(const QString& text, qsizetype cursor, qsizetype maxChars);
// Comma-separated tags, each trimmed of blanks: at most 1000 non-empty ones of at most 200
// code points each.
qsizetype tagsCutStart(const QString& text, qsizetype cursor);
// Whether comma-separated tags keep to those sizes.
bool tagsFit(const QString& text);

class Limits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int title READ title CONSTANT)
    Q_PROPERTY(int notes READ notes CONSTANT)
    Q_PROPERTY(int tag READ tag CONSTANT)
    Q_PROPERTY(int tags READ tags CONSTANT)
    Q_PROPERTY(int checklistItems READ checklistItems CONSTANT)
    Q_PROPERTY(int checklistItemTitle READ checklistItemTitle CONSTANT)
    // An upper bound on the UTF-16 length of the tags field's text.
    Q_PROPERTY(int tagsFieldUnits READ tagsFieldUnits CONSTANT)

public:
    explicit Limits(QObject* parent = nullptr) : QObject(parent) {}

    static int title();
    static int notes();
    static int tag();
    static int tags();
    static int checklistItems();
    static int checklistItemTitle();
    static int tagsFieldUnits();

    // The most UTF-16 units `chars` code points can take: a field's maximumLength.
    Q_INVOKABLE static int units(int chars) { return 2 * chars; }
    // charactersCutStart, for fields without a validator (TextArea).
    Q_INVOKABLE static int cutStart(const QString& text, int cursor, int maxChars) {
        return int(charactersCutStart(text, cursor, maxChars));
    }
};

// Drops what an edit brought in past the limit (the end of a paste, the typed character) and
// refuses an edit that cannot be cut to fit.
class LimitValidatorBase : public QValidator {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;

protected:
    virtual qsizetype cutStart(const QString& text, qsizetype cursor) const = 0;
};

// The base is named in full: the QML type registrar does not look it up in the namespace.
class TextLimitValidator : public quilm::LimitValidatorBase {
    Q_OBJECT
    QML_ELEMENT
    // In code points.
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum NOTIFY maximumChanged)
public:
    using LimitValidatorBase::LimitValidatorBase;
    int maximum() const { return maximum_; }
    void setMaximum(int maximum);
signals:
    void maximumChanged();

protected:
    qsizetype cutStart(const QString& text, qsizetype cursor) const override {
        return maximum_ > 0 ? charactersCutStart(text, cursor, maximum_) : cursor;
    }

private:
    // None until it is set.
    int maximum_ = 0;
};

class TagsValidator : public quilm::LimitValidatorBase {
    Q_OBJECT
    QML_ELEMENT
public:
    using LimitValidatorBase::LimitValidatorBase;

protected:
    qsizetype cutStart(const QString& text, qsizetype cursor) const override {
        return tagsCutStart(text, cursor);
    }
};

} // namespace quilm

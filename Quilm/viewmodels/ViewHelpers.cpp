/*
 * Small helpers for view models: swapping the store a view model listens to, and trimming text by
 * a character test the caller chooses.
 */
#include "viewmodels/ViewHelpers.h"

namespace quilm {

// Returns false when object casts to the store already held, including both being null. Otherwise
// it cuts every connection from the old store to receiver and returns true, and the caller
// reconnects.
bool rebindStore(QPointer<QuilmStore>& held, QObject* object, QObject* receiver) {
    auto* store = qobject_cast<QuilmStore*>(object);
    if (store == held)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, receiver, nullptr);
    held = store;
    return true;
}

// Strips matching characters from the front, then the back; text made only of such characters
// yields an empty string.
QString trimmedBy(const QString& text, bool (*trims)(QChar)) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && trims(text[begin]))
        ++begin;
    while (end > begin && trims(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace quilm

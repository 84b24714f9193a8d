#include "app/ButtonKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace quilm {

namespace {

class ButtonKeys : public QObject {
public:
    explicit ButtonKeys(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (event->type() == QEvent::KeyRelease)
            return release(key);
        // A key the focused item leaves unaccepted goes on to its parent item: that step is
        // where the button is known to have passed it over.
        auto* parent = qobject_cast<QQuickItem*>(watched);
        QQuickItem* focused =
            parent && parent->window() ? parent->window()->activeFocusItem() : nullptr;
        if (!focused || focused->parentItem() != parent || !focused->inherits("QQuickButton"))
            return false;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(),
                        key->isAutoRepeat());
        QCoreApplication::sendEvent(focused, &space);
        if (!space.isAccepted())
            return false;
        held_ = focused;
        heldKey_ = key->key();
        key->accept();
        return true;
    }

private:
    // The button's click comes with the key's release, as with Space.
    bool release(QKeyEvent* key) {
        if (!held_ || key->key() != heldKey_)
            return false;
        QQuickItem* button = std::exchange(held_, nullptr);
        // A button that lost the keyboard meanwhile let go by itself: the release is not its.
        if (!button->property("pressed").toBool())
            return false;
        QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(),
                        key->isAutoRepeat());
        QCoreApplication::sendEvent(button, &space);
        key->accept();
        return true;
    }

    QPointer<QQuickItem> held_;
    int heldKey_ = 0;
};

} // namespace

void installButtonKeys() {
    static ButtonKeys* const installed = [] {
        auto* keys = new ButtonKeys(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(keys);
        return keys;
    }();
    (void)installed;
}

} // namespace quilm

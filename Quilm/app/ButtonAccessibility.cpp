/*
 * Gives every accessible Qt Quick button an accessible interface whose Press action runs
 * pressButton(), through a factory installed once per process. Other actions go to Qt's own
 * handling, and any other item gets nullptr from the factory, so Qt makes its usual interface for
 * it.
 */
#include "app/ButtonAccessibility.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace quilm {

namespace {

bool isButton(const QObject* object) {
    return object && object->inherits("QQuickAbstractButton");
}

class ButtonAccessible : public QAccessibleQuickItem {
public:
    explicit ButtonAccessible(QQuickItem* button) : QAccessibleQuickItem(button) {}

    void doAction(const QString& actionName) override {
        if (actionName == QAccessibleActionInterface::pressAction())
            pressButton(object());
        else
            QAccessibleQuickItem::doAction(actionName);
    }
};

QAccessibleInterface* buttonFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // An item not marked accessible also gets nullptr, which leaves the choice to Qt.
    if (isButton(item) && QQuickItemPrivate::get(item)->isAccessible)
        return new ButtonAccessible(item);
    return nullptr;
}

} // namespace

void pressButton(QObject* button) {
    auto* item = qobject_cast<QQuickItem*>(button);
    if (!isButton(item) || !item->isEnabled())
        return;
    // A button with an action takes its check, its enabled state and its effect from it.
    auto* action = item->property("action").value<QObject*>();
    // A button whose action is missing or disabled falls through to its own toggle and click.
    if (action && action->property("enabled").toBool()) {
        // The button is passed as the trigger's source, as a real click would pass it.
        QMetaObject::invokeMethod(action, "trigger", Q_ARG(QObject*, item));
        return;
    }
    if (item->property("checkable").toBool()) {
        QMetaObject::invokeMethod(item, "toggle");
        // toggled is sent by hand after toggle(), ahead of clicked, so handlers see the same order
        // as with a click.
        QMetaObject::invokeMethod(item, "toggled");
    }
    QMetaObject::invokeMethod(item, "clicked");
}

void installButtonAccessibility() {
    // The static initialiser runs the installation only on the first call; later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    (void)installed;
}

} // namespace quilm

#include "app/MenuOpening.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJSEngine>
#include <QtQuickTemplates2/private/qquickmenu_p.h>
#include <QtQuickTemplates2/private/qquickmenu_p_p.h>

namespace quilm {

MenuOpening::MenuOpening(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

MenuOpening* MenuOpening::instance() {
    static MenuOpening* const one = [] {
        auto* made = new MenuOpening(QCoreApplication::instance());
        // QML engines come and go (tests make one per window); the instance stays.
        QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
        return made;
    }();
    return one;
}

bool MenuOpening::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        pointerLast_ = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        pointerLast_ = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MenuOpening::opened(QObject* menu) const {
    auto* opened = qobject_cast<QQuickMenu*>(menu);
    if (!opened || pointerLast_ || opened->currentIndex() >= 0)
        return;
    // What Down does in a menu with no current entry: separators and disabled entries skipped.
    QQuickMenuPrivate::get(opened)->activateNextItem();
}

void MenuOpening::focusOpened(QQuickItem* control) const {
    if (control)
        control->forceActiveFocus(pointerLast_ ? Qt::PopupFocusReason : Qt::TabFocusReason);
}

} // namespace quilm

#pragma once

// How a menu or dialog starts: opened from the keyboard (Space or Return on its button, the Menu
// key) it starts on its first enabled entry, so Return picks that at once; opened by the pointer
// it waits for the pointer, with no entry current. Which of the two opened it is the
// application's latest press: a key, or a mouse button, touch or pen. The style's Menu asks on
// `opened`:
//     onOpened: MenuOpening.opened(control)

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quilm {

class MenuOpening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The application's one instance; the first call starts watching its input, so call it
    // before the first window takes keys (QuilmApp and the test main do).
    static MenuOpening* instance();
    static MenuOpening* create(QQmlEngine*, QJSEngine*) { return instance(); }

    // Whether the latest press was the pointer's rather than a key's.
    bool pointerPressedLast() const { return pointerLast_; }

    // Makes the first enabled entry of a menu that has none current, unless the pointer opened
    // it. `menu` is a Qt Quick Controls Menu; anything else is left alone.
    Q_INVOKABLE void opened(QObject* menu) const;

    // Gives the keyboard to `control` in something just opened, with its focus ring shown only
    // if a key opened it, as a ring follows the keyboard and not the pointer.
    Q_INVOKABLE void focusOpened(QQuickItem* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MenuOpening(QObject* parent);
    bool pointerLast_ = false;
};

} // namespace quilm

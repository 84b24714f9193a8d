#include "app/PasswordAccessibility.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquicktextedit_p.h>
#include <QtQuick/private/qquicktextinput_p.h>

namespace quilm {

namespace {

bool isPasswordInput(const QObject* object) {
    const auto* input = qobject_cast<const QQuickTextInput*>(object);
    return input && input->echoMode() != QQuickTextInput::Normal;
}

// `length` of the input's mask characters.
QString mask(const QObject* object, qsizetype length) {
    const QString character = static_cast<const QQuickTextInput*>(object)->passwordCharacter();
    return QString(length, character.isEmpty() ? QChar(u'\u2022') : character.at(0));
}

// A reader that moves the focus into a filled field lands at the end of its text, to go on
// typing there, not before its first letter.
template <class Act>
void focusAtEnd(QAccessibleQuickItem* node, const QString& actionName, Act act) {
    auto* field = static_cast<QQuickItem*>(node->object());
    const bool hadFocus = field->hasActiveFocus();
    act();
    if (actionName == QAccessibleActionInterface::setFocusAction() && !hadFocus &&
        field->hasActiveFocus())
        field->setProperty("cursorPosition", field->property("length"));
}

// Every text area's interface: Qt Quick's own, but for where the focus lands.
class TextEditAccessible : public QAccessibleQuickItem {
public:
    explicit TextEditAccessible(QQuickTextEdit* edit) : QAccessibleQuickItem(edit) {}
    void doAction(const QString& actionName) override {
        focusAtEnd(this, actionName, [&] { QAccessibleQuickItem::doAction(actionName); });
    }
};

// Every text input's interface: the echo mode is read on each request, since the interface
// may be made before the input's echo mode is set and lives as long as the input.
class TextInputAccessible : public QAccessibleQuickItem {
public:
    explicit TextInputAccessible(QQuickTextInput* input) : QAccessibleQuickItem(input) {}

    QString text(QAccessible::Text textType) const override {
        if (isPasswordInput(object())) {
            if (textType == QAccessible::Value)
                return masked();
            // With the bridge on, Qt Quick drops a password field's name and keeps its
            // placeholder as the description: the name is what a reader announces.
            if (textType == QAccessible::Name) {
                const QString name = QAccessibleQuickItem::text(QAccessible::Name);
                return name.isEmpty() ? QAccessibleQuickItem::text(QAccessible::Description) : name;
            }
        }
        return QAccessibleQuickItem::text(textType);
    }
    QString text(int startOffset, int endOffset) const override {
        if (isPasswordInput(object()))
            return masked().mid(startOffset, endOffset - startOffset);
        return QAccessibleQuickItem::text(startOffset, endOffset);
    }
    int characterCount() const override {
        return isPasswordInput(object()) ? int(masked().size())
                                         : QAccessibleQuickItem::characterCount();
    }
    // A text input has no text document: Qt Quick's boundary searches already read text() above.

    void doAction(const QString& actionName) override {
        focusAtEnd(this, actionName, [&] { QAccessibleQuickItem::doAction(actionName); });
    }

private:
    QString masked() const {
        return mask(object(), static_cast<const QQuickTextInput*>(object())->text().size());
    }
};

QAccessibleInterface* textInputFactory(const QString&, QObject* object) {
    // Asked for every object before Qt Quick's own factory, which serves the rest.
    auto* input = qobject_cast<QQuickTextInput*>(object);
    if (input && QQuickItemPrivate::get(input)->isAccessible)
        return new TextInputAccessible(input);
    auto* edit = qobject_cast<QQuickTextEdit*>(object);
    if (edit && QQuickItemPrivate::get(edit)->isAccessible)
        return new TextEditAccessible(edit);
    return nullptr;
}

// Replacing Qt's update handler means delivering every notice to the bridge here.
void toBridge(QAccessibleEvent* event) {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* bridge = integration ? integration->accessibility() : nullptr)
        bridge->notifyAccessibilityUpdate(event);
}

AccessibilityDelivery delivery = toBridge;

// Text-change notices carry the text itself: a password input's go out with its mask instead.
void maskedUpdate(QAccessibleEvent* event) {
    if (!QAccessible::isActive())
        return;
    QObject* object = event->object();
    if (!isPasswordInput(object)) {
        delivery(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent safe(object, insert->changePosition(),
                                        mask(object, insert->textInserted().size()));
        delivery(&safe);
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent safe(object, remove->changePosition(),
                                        mask(object, remove->textRemoved().size()));
        delivery(&safe);
        break;
    }
    case QAccessible::TextUpdated: {
        const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent safe(object, update->changePosition(),
                                        mask(object, update->textRemoved().size()),
                                        mask(object, update->textInserted().size()));
        delivery(&safe);
        break;
    }
    default:
        delivery(event);
    }
}

} // namespace

void setAccessibilityDelivery(AccessibilityDelivery to) {
    delivery = to ? to : toBridge;
}

void installPasswordAccessibility() {
    static const bool installed = [] {
        // Factories installed later are asked first.
        QAccessible::installFactory(textInputFactory);
        QAccessible::installUpdateHandler(maskedUpdate);
        return true;
    }();
    (void)installed;
}

} // namespace quilm

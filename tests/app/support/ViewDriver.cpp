/*
 * Implements ViewDriver's lookups and input for one window, plus a helper that builds and opens
 * the devices sheet from QML. Every lookup goes through AppHarness::find at once, and only
 * waitShows polls. Input is sent with QTest, then the event loop runs once so its effects are
 * visible to the caller.
 */
#include "ViewDriver.h"

#include "session/Session.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTest>

namespace quilm::test {

bool ViewDriver::shows(const QString& name) const {
    QQuickItem* found = item(name);
    // Zero opacity counts as hidden, so a fully faded item does not show.
    return found && found->isVisible() && found->opacity() > 0;
}

bool ViewDriver::waitShows(const QString& name) const {
    return AppHarness::waitFor([&] { return shows(name); });
}

QString ViewDriver::text(const QString& name) const {
    QQuickItem* found = item(name);
    return found ? found->property("text").toString() : QString();
}

bool ViewDriver::click(const QString& name) const {
    QQuickItem* found = item(name);
    if (!found || !found->isVisible())
        return false;
    const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCoreApplication::processEvents();
    return true;
}

// A failed click stops here. After the click, focus is forced only if the click did not give it.
bool ViewDriver::type(const QString& name, const QString& text) const {
    if (!click(name))
        return false;
    QQuickItem* found = item(name);
    if (!found->hasActiveFocus())
        found->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Backspace);
    for (QChar c : text) {
        // ASCII characters go as ordinary key clicks. Other characters go as Key_unknown events
        // carrying the character as text, so text fields still receive it.
        if (c.unicode() < 0x80)
            QTest::keyClick(window_, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, window_, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
    return true;
}

void ViewDriver::pressKey(Qt::Key key) const {
    QTest::keyClick(window_, key);
    QCoreApplication::processEvents();
}

// Uses the app's own engine, so the sheet resolves the same QML types as the window.
QObject* openDevicesSheet(QuilmApp& app, QQuickWindow* window) {
    QQmlComponent component(app.engine(), QUrl(QStringLiteral("qrc:/Quilm/DevicesSheet.qml")));
    if (!component.isReady()) {
        qWarning("DevicesSheet: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // session and parent are set as initial properties, so they are in place before the component
    // finishes creating.
    QObject* sheet = component.createWithInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue(app.session())},
         {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
    if (!sheet)
        return nullptr;
    // Parenting to the window ties the sheet's QObject lifetime to the window. open is then called
    // by name.
    sheet->setParent(window);
    QMetaObject::invokeMethod(sheet, "open");
    return sheet;
}

} // namespace quilm::test

#pragma once

// Drives the real QML like a user: finds items by objectName, clicks them and types into them
// with QTest key and mouse events.

#include "AppHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace quilm::test {

class ViewDriver {
public:
    explicit ViewDriver(QQuickWindow* window) : window_(window) {}

    QQuickWindow* window() const { return window_; }
    QQuickItem* item(const QString& name) const { return AppHarness::find(window_, name); }
    // Present and shown (itself and every parent visible).
    bool shows(const QString& name) const;
    // Waits until the item shows; false after the time is up.
    bool waitShows(const QString& name) const;
    QString text(const QString& name) const;
    // Clicks the middle of the item; false when it is not there or not shown.
    bool click(const QString& name) const;
    // Clicks into the field, selects what it holds and types over it.
    bool type(const QString& name, const QString& text) const;
    void pressKey(Qt::Key key) const;

private:
    QQuickWindow* window_;
};

// Makes the devices sheet of the window and opens it, as the account menu does; nothing when its
// QML does not load.
QObject* openDevicesSheet(QuilmApp& app, QQuickWindow* window);

} // namespace quilm::test

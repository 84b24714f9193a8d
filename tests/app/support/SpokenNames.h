#pragma once

// What a screen reader would read of a window, taken from Qt's accessibility interfaces in the
// test process (offscreen works): the shown objects with their role, name and description, and
// the rule for a name no person would say.

#include <QAccessible>
#include <QQuickWindow>
#include <QString>

#include <vector>

namespace quilm::test {

struct SpokenObject {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    // The item's id, for the failure messages.
    QString objectName;
    bool focused = false;
};

// Turns Qt's accessibility on for the process, as a screen reader's bridge does: Qt Quick
// Controls give their roles and names only then. Call before loading windows.
void activateAccessibility();

// Every shown object under the window, depth first.
std::vector<SpokenObject> spokenObjects(QQuickWindow* window);
// The shown object of this role whose name is `name`; nothing when there is none.
const SpokenObject* spokenNamed(const std::vector<SpokenObject>& objects, const QString& name,
                                QAccessible::Role role);

// True for a name that reads like an id or markup rather than words: the item's objectName,
// a camelCase word ("quickAddField"), lower-case words joined by hyphens, underscores or colons
// with no space ("forgot-password", "sidebarRow:list:inbox"), or HTML tags.
bool looksLikeID(const QString& name, const QString& objectName = {});
// True for roles a person acts on, which must have a name to be found by it.
bool isControlRole(QAccessible::Role role);
// Role names as AT-SPI spells them ("push button"), for messages.
QString roleName(QAccessible::Role role);

} // namespace quilm::test

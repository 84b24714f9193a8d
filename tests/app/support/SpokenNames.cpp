/*
 * Reads what a screen reader would from a window by walking Qt's accessibility tree, and offers
 * checks over the result. spokenObjects starts at the window's interface and recurses through its
 * children in order into a flat list. spokenNamed, looksLikeID, isControlRole and roleName then
 * work on entries of that list for test assertions and messages.
 */
#include "SpokenNames.h"

#include <QQuickItem>
#include <QRegularExpression>

namespace quilm::test {

void activateAccessibility() {
    QAccessible::setActive(true);
}

namespace {

// Preorder walk. A null or invalid node is skipped, an invisible node drops its whole subtree, and
// recursion stops past depth 80.
void collect(QAccessibleInterface* node, std::vector<SpokenObject>& out, int depth) {
    if (!node || !node->isValid() || depth > 80)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    SpokenObject object;
    object.role = node->role();
    object.name = node->text(QAccessible::Name);
    object.description = node->text(QAccessible::Description);
    // An interface with no backing object yields an empty objectName.
    object.objectName = node->object() ? node->object()->objectName() : QString();
    object.focused = state.focused;
    out.push_back(object);
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

} // namespace

std::vector<SpokenObject> spokenObjects(QQuickWindow* window) {
    std::vector<SpokenObject> out;
    collect(QAccessible::queryAccessibleInterface(window), out, 0);
    return out;
}

// Returns the first match in depth-first order, as a pointer into objects, so it is valid only
// while that vector lives unchanged.
const SpokenObject* spokenNamed(const std::vector<SpokenObject>& objects, const QString& name,
                                QAccessible::Role role) {
    for (const auto& object : objects)
        if (object.name == name && object.role == role)
            return &object;
    return nullptr;
}

// "quickAddField" matches camel, and "forgot-password" matches joined. "inbox" matches neither,
// because camel needs at least one capital. "To-Do" fails joined because it starts in upper case.
// markup has no anchors, so "<b>Inbox</b>" matches anywhere. A blank or whitespace-only name is
// never an id.
bool looksLikeID(const QString& name, const QString& objectName) {
    static const QRegularExpression camel("^[a-z]+[a-z0-9]*([A-Z][a-z0-9]*)+$");
    // Lower case first: "To-Do" is a word, "forgot-password" an id.
    static const QRegularExpression joined("^[a-z0-9]+([-_:.][A-Za-z0-9]+)+$");
    static const QRegularExpression markup("<[a-zA-Z/][^>]*>");
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    return (!objectName.isEmpty() && trimmed == objectName) || camel.match(trimmed).hasMatch() ||
           joined.match(trimmed).hasMatch() || markup.match(trimmed).hasMatch();
}

bool isControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
        return true;
    default:
        return false;
    }
}

// Any role not listed falls back to "role " followed by the enum's integer value.
QString roleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
        return "push button";
    case QAccessible::CheckBox:
        return "check box";
    case QAccessible::EditableText:
        return "text";
    case QAccessible::ListItem:
        return "list item";
    case QAccessible::List:
        return "list";
    case QAccessible::Link:
        return "link";
    case QAccessible::MenuItem:
        return "menu item";
    case QAccessible::StaticText:
        return "label";
    default:
        return QString("role %1").arg(int(role));
    }
}

} // namespace quilm::test

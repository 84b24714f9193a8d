/*
 * Maps each of the seven fixed lists to a title, a symbol name and a palette colour name, all kept
 * in one constant table. These are exposed both as plain functions taking a ListKind and through
 * the QML singleton, which takes the list's raw text. The text lookups parse the text into a
 * ListKind first and give an empty string when the text names no list.
 */
#include "viewmodels/ListTint.h"

#include "viewmodels/TextConversion.h"

#include <array>
#include <optional>

namespace quilm {

namespace {

struct ListLook {
    std::string_view title;
    std::string_view symbol;
    std::string_view tint;
};

// In the order of the ListKind cases.
constexpr std::array<ListLook, 7> looks{{
    {"Inbox", "tray.fill", "sky"},
    {"Today", "sun.max.fill", "sun"},
    {"Upcoming", "calendar", "coral"},
    {"Anytime", "square.stack.fill", "violet"},
    {"Someday", "moon.zzz.fill", "pink"},
    {"Logbook", "checkmark.seal.fill", "leaf"},
    {"Trash", "trash.fill", "muted"},
}};

// Precondition: list is one of the seven cases, since its numeric value is used directly as the
// table index.
const ListLook& look(ListKind list) {
    return looks[static_cast<std::size_t>(list)];
}

// Field is a pointer to one of ListLook's members, so the three QML lookups share this
// parse-then-select path; for example "today" with &ListLook::tint parses to ListKind::today and
// gives "sun".
template <class Field> QString lookText(const QString& kind, Field field) {
    const std::optional<ListKind> list = enumFrom<ListKind>(kind.toStdString());
    if (!list)
        return {};
    return toQString(look(*list).*field);
}

} // namespace

std::string_view tint(ListKind list) {
    return look(list).tint;
}

std::string_view title(ListKind list) {
    return look(list).title;
}

std::string_view symbol(ListKind list) {
    return look(list).symbol;
}

QStringList Lists::kinds() {
    QStringList texts;
    for (ListKind list : allCases<ListKind>) {
        texts << toQString(toString(list));
    }
    return texts;
}

QString Lists::tint(const QString& kind) const {
    return lookText(kind, &ListLook::tint);
}

QString Lists::title(const QString& kind) const {
    return lookText(kind, &ListLook::title);
}

QString Lists::symbol(const QString& kind) const {
    return lookText(kind, &ListLook::symbol);
}

} // namespace quilm

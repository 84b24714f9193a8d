#pragma once

// What a window shows: one of the fixed lists, a project, an area, a tag, or the search results.
// Ids and names are not looked up when an item is made: an item may name a record that is gone.

#include "Model/Enums.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <functional>
#include <string>

namespace quilm {

class SidebarItem {
    Q_GADGET
    QML_VALUE_TYPE(sidebarItem)
    // "list", "project", "area", "tag" or "search".
    Q_PROPERTY(QString kind READ kindText CONSTANT)
    // The list's raw text ("today") for a list item, empty otherwise.
    Q_PROPERTY(QString listKind READ listKindText CONSTANT)
    // The project's or area's id, or the tag's name; empty for lists and search.
    Q_PROPERTY(QString id READ idText CONSTANT)

public:
    enum class Kind { list, project, area, tag, search };

    SidebarItem() = default;
    static SidebarItem forList(ListKind list) { return SidebarItem(Kind::list, list, {}); }
    static SidebarItem forProject(std::string id) { return {Kind::project, {}, std::move(id)}; }
    static SidebarItem forArea(std::string id) { return {Kind::area, {}, std::move(id)}; }
    static SidebarItem forTag(std::string name) { return {Kind::tag, {}, std::move(name)}; }
    static SidebarItem forSearch() { return {Kind::search, {}, {}}; }

    Kind kind() const { return kind_; }
    // Meaningful for list items only.
    ListKind list() const { return list_; }
    // The id or tag name; empty for lists and search.
    const std::string& value() const { return value_; }

    QString kindText() const;
    QString listKindText() const;
    QString idText() const { return QString::fromStdString(value_); }

    Q_INVOKABLE bool equals(const quilm::SidebarItem& other) const { return *this == other; }
    // Parses the form kindText() + ":" + listKindText()/idText() that toKey() gives
    // ("list:today", "project:abc", "search:"); an unreadable key gives the Inbox.
    Q_INVOKABLE QString toKey() const;
    static SidebarItem fromKey(const QString& key);

    friend bool operator==(const SidebarItem& a, const SidebarItem& b) {
        if (a.kind_ != b.kind_)
            return false;
        switch (a.kind_) {
        case Kind::list: return a.list_ == b.list_;
        case Kind::search: return true;
        default: return a.value_ == b.value_;
        }
    }

    // The case's position, then the payload's text; equal items hash equally.
    std::size_t hash() const;

private:
    SidebarItem(Kind kind, ListKind list, std::string value)
        : kind_(kind), list_(list), value_(std::move(value)) {}

    Kind kind_ = Kind::list;
    ListKind list_ = ListKind::inbox;
    std::string value_;
};

inline std::size_t qHash(const SidebarItem& item, std::size_t seed = 0) noexcept {
    return item.hash() ^ seed;
}

} // namespace quilm

template <> struct std::hash<quilm::SidebarItem> {
    std::size_t operator()(const quilm::SidebarItem& item) const noexcept { return item.hash(); }
};

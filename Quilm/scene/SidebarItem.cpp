/*
 * Turns sidebar items into "kind:payload" text keys and back. It hashes them in step with
 * operator==, so equal items always give equal hashes.
 */
#include "scene/SidebarItem.h"

#include <string_view>

namespace quilm {

namespace {

// Indexed by the position of Kind, so this order must follow the enum's.
constexpr std::string_view kindNames[] = {"list", "project", "area", "tag", "search"};

} // namespace

QString SidebarItem::kindText() const {
    return QString::fromLatin1(kindNames[static_cast<int>(kind_)].data());
}

QString SidebarItem::listKindText() const {
    if (kind_ != Kind::list)
        return {};
    return QString::fromStdString(std::string(toString(list_)));
}

QString SidebarItem::toKey() const {
    return kindText() + u':' + (kind_ == Kind::list ? listKindText() : idText());
}

SidebarItem SidebarItem::fromKey(const QString& key) {
    const qsizetype colon = key.indexOf(u':');
    const QString kind = colon < 0 ? key : key.left(colon);
    // A key without a colon is read as all kind with an empty payload, so "search" on its own
    // still gives the search item.
    const std::string payload = colon < 0 ? std::string() : key.mid(colon + 1).toStdString();
    if (kind == u"list") {
        if (std::optional<ListKind> list = enumFrom<ListKind>(payload))
            return forList(*list);
        // List text that does not name a ListKind falls back to the Inbox.
        return forList(ListKind::inbox);
    }
    if (kind == u"project")
        return forProject(payload);
    if (kind == u"area")
        return forArea(payload);
    if (kind == u"tag")
        return forTag(payload);
    if (kind == u"search")
        return forSearch();
    return forList(ListKind::inbox);
}

std::size_t SidebarItem::hash() const {
    std::size_t h = std::hash<int>{}(static_cast<int>(kind_));
    std::string_view payload;
    if (kind_ == Kind::list)
        payload = toString(list_);
    else if (kind_ != Kind::search)
        payload = value_;
    // Search items hash only their kind, which matches operator== treating every search item as
    // equal. List items hash the list's text and ignore the unused value_.
    return h * 1000003u ^ std::hash<std::string_view>{}(payload);
}

} // namespace quilm

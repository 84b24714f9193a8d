/*
 * Works out which header the list pane shows for the current item, along with the Logbook's bloom
 * count and whether the Trash is empty. It redoes this when the store or the item changes, and
 * through StoreWatch on changes to the store's tasks, projects or areas. The title row is derived
 * from the item on each read instead of being stored, so title, symbol and tint follow itemChanged
 * alone. update() emits headerChanged and countsChanged only when their values really differ.
 */
#include "viewmodels/ListHeaderModel.h"

#include "viewmodels/ListTint.h"
#include "viewmodels/TextConversion.h"

namespace quilm {

void ListHeaderModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    // Pointing the watch at the new store, even a null one, and then running update() makes the
    // header reflect the new store at once instead of at its next change.
    watch_.watch(store, StoreWatch::Tasks | StoreWatch::Projects | StoreWatch::Areas, this,
                 [this] { update(); });
    emit storeChanged();
    update();
}

void ListHeaderModel::setItem(const SidebarItem& item) {
    if (item == item_)
        return;
    item_ = item;
    emit itemChanged();
    update();
}

namespace {

struct TitleRow {
    QString title;
    QString symbol;
    // The tag's tint is the window's accent.
    QString tint;
};

// Projects, areas and other kinds get an empty row, since their headers draw their own title; a
// tag's title is its id text.
TitleRow titleRow(const SidebarItem& item) {
    switch (item.kind()) {
    case SidebarItem::Kind::list:
        return {toQString(title(item.list())), toQString(symbol(item.list())),
                toQString(tint(item.list()))};
    case SidebarItem::Kind::tag:
        return {item.idText(), QStringLiteral("tag.fill"), QStringLiteral("violet")};
    case SidebarItem::Kind::search:
        return {QStringLiteral("Search"), QStringLiteral("magnifyingglass"),
                QStringLiteral("muted")};
    default:
        return {};
    }
}

} // namespace

QString ListHeaderModel::title() const {
    return titleRow(item_).title;
}

QString ListHeaderModel::symbol() const {
    return titleRow(item_).symbol;
}

QString ListHeaderModel::tint() const {
    return titleRow(item_).tint;
}

// bloomed_ 3 gives "3 bloomed this week".
QString ListHeaderModel::bloomedText() const {
    return QStringLiteral("%1 bloomed this week").arg(bloomed_);
}

void ListHeaderModel::emptyTrash() {
    // Without a store this does nothing.
    if (store_)
        store_->emptyTrash();
}

void ListHeaderModel::update() {
    Header header = Header::None;
    int bloomed = 0;
    bool trashIsEmpty = true;
    // store_ is a QPointer, so a deleted store reads as null here and the counts fall back to 0
    // and empty.
    QuilmStore* store = store_;
    switch (item_.kind()) {
    case SidebarItem::Kind::list:
        header = Header::Title;
        // Only the header that shows a number pays for counting it.
        if (item_.list() == ListKind::logbook) {
            header = Header::Logbook;
            // bloomedThisWeek's result is narrowed to int for the QML property.
            bloomed = store ? static_cast<int>(store->bloomedThisWeek()) : 0;
        } else if (item_.list() == ListKind::trash) {
            header = Header::Trash;
            // With no store the Trash counts as empty, which keeps "Empty Trash" off.
            trashIsEmpty = !store || store->trashIsEmpty();
        }
        break;
    case SidebarItem::Kind::project:
        // A project or area the store no longer holds, e.g. one just deleted, leaves the header at
        // None.
        if (store && store->projects().contains(item_.value()))
            header = Header::Project;
        break;
    case SidebarItem::Kind::area:
        if (store && store->areas().contains(item_.value()))
            header = Header::Area;
        break;
    case SidebarItem::Kind::tag:
        header = Header::Title;
        break;
    case SidebarItem::Kind::search:
        header = Header::Search;
        break;
    }
    if (header != header_) {
        header_ = header;
        emit headerChanged();
    }
    // Both counts share countsChanged; for any item other than the Logbook or the Trash they fall
    // back to 0 and true.
    if (bloomed != bloomed_ || trashIsEmpty != trashIsEmpty_) {
        bloomed_ = bloomed;
        trashIsEmpty_ = trashIsEmpty;
        emit countsChanged();
    }
}

} // namespace quilm

/*
 * Builds the sidebar's flat row list from the store and hands it to views with as few model
 * signals as it can. Store watches call takeChange or markStale, which collect stale pieces in a
 * bit set and queue one refresh; rebuild then recomputes only those pieces before putting together
 * the list, structure and tag rows in that order. Task changes are applied one task at a time
 * through per-task shares, whose tag numbers live in a shared pool that is compacted once
 * discarded stretches pile up. applyRows compares the new rows with the current ones, and
 * updateSelectedRow keeps selectedRow in step with the SceneState's selection.
 */
#include "viewmodels/SidebarModel.h"

#include "Store/RecordWalk.h"

#include "scene/Commands.h"

#include "viewmodels/ListTint.h"
#include "viewmodels/StoreDrop.h"
#include "viewmodels/TextConversion.h"

#include <QVariantMap>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

namespace quilm {

namespace {

// Project rows get the dashed-circle symbol, no tint and no badge; the section argument places
// them under Projects or under their area.
SidebarRow projectRow(const Project& project, const QString& section) {
    // An untitled project still needs something to click.
    const QString title =
        project.title.empty() ? command::newProjectTitle() : toQString(project.title);
    return {SidebarItem::forProject(project.id),
            title,
            QStringLiteral("circle.dashed"),
            {},
            0,
            section};
}

} // namespace

SidebarModel::SidebarModel(QObject* parent) : QAbstractListModel(parent) {
    // With no store yet this yields only the list rows, each with a zero badge, so the view has
    // rows from the start.
    rebuild(Counts | Tags | Structure);
}

void SidebarModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    // Points all three watches at the new store: task changes go through takeChange to be applied
    // one task at a time, while Today, project and area changes only mark pieces stale.
    tasksWatch_.watchRecords(store, StoreWatch::Tasks, this,
                             [this](const StoreChange& change) { takeChange(change); });
    todayWatch_.watch(store, StoreWatch::Today, this, [this] { markStale(Counts); });
    structureWatch_.watch(store, StoreWatch::Projects | StoreWatch::Areas, this,
                          [this] { markStale(Structure); });
    emit storeChanged();
    // Cleared because the full rebuild below covers every piece; a refresh already queued then
    // finds nothing stale unless something is marked meanwhile.
    stale_ = 0;
    rebuild(Counts | Tags | Structure);
}

void SidebarModel::setState(SceneState* state) {
    if (state == state_)
        return;
    // Drops the old state's connection first so a replaced state can no longer move selectedRow.
    QObject::disconnect(selectionConnection_);
    state_ = state;
    if (state)
        selectionConnection_ =
            connect(state, &SceneState::selectionChanged, this, &SidebarModel::updateSelectedRow);
    emit stateChanged();
    updateSelectedRow();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const SidebarRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(row.item);
    case KindRole:
        return row.item.kindText();
    case RecordIDRole:
        return row.item.idText();
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SymbolRole:
        return row.symbol;
    case TintRole:
        return row.tint;
    case BadgeRole:
        return row.badge;
    case SectionRole:
        return row.section;
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarModel::roleNames() const {
    return {{ItemRole, "item"},   {KindRole, "kind"},      {RecordIDRole, "recordID"},
            {TitleRole, "title"}, {SymbolRole, "symbol"},  {TintRole, "tint"},
            {BadgeRole, "badge"}, {SectionRole, "section"}};
}

QString SidebarModel::sectionTitle(const QString& section) const {
    if (section == u"projects")
        return QStringLiteral("Projects");
    if (section == u"tags")
        return QStringLiteral("Tags");
    return {};
}

void SidebarModel::markStale(int pieces) {
    // Pieces accumulate across calls, so several changes before the refresh runs are rebuilt
    // together.
    stale_ |= pieces;
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing so a mark made during the rebuild queues a fresh call
            // instead of being dropped.
            refreshQueued_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void SidebarModel::refresh() {
    if (stale_ != 0)
        rebuild(std::exchange(stale_, 0));
}

void SidebarModel::rebuild(int pieces) {
    QuilmStore* store = store_;
    if (pieces & (Counts | Tags)) {
        // One pass for both badges and the tags in use, keeping each task's share.
        inboxCount_ = 0;
        todayCount_ = 0;
        shares_.clear();
        // Clearing the numbers and the pool renumbers every tag afresh and drops stretches left by
        // shares taken back.
        tagNumbers_.clear();
        tagNames_.clear();
        tagUses_.clear();
        tagPool_.clear();
        keptTags_ = 0;
        if (store) {
            shares_.reserve(store->tasks().size());
            forEachRecord(store->tasks(), [&](const QuilmTask& task) {
                Share share = shareOf(task);
                // Tasks adding nothing are not kept, so takeChange finds no share to take back for
                // them.
                if (!share.inbox && !share.today && share.tagCount == 0)
                    return;
                count(share, 1);
                shares_.emplace(task.id, share);
            });
        }
        makeTagRows();
    }
    if (pieces & Structure) {
        structureRows_.clear();
        QVariantList choices;
        if (store) {
            // One pass over the projects, grouped by area in their order.
            std::map<std::string, std::vector<const Project*>, std::less<>> byArea;
            // Held in a local so the pointers stored in byArea stay valid for the rest of this
            // block.
            const std::vector<Project> projects = store->activeProjects();
            for (const Project& project : projects) {
                if (!project.areaId)
                    structureRows_.push_back(projectRow(project, QStringLiteral("projects")));
                else
                    byArea[*project.areaId].push_back(&project);
            }
            for (const Area& area : store->activeAreas()) {
                const QString section = QStringLiteral("area:") + toQString(area.id);
                structureRows_.push_back({SidebarItem::forArea(area.id),
                                          toQString(area.title),
                                          QStringLiteral("square.grid.2x2"),
                                          {},
                                          0,
                                          section});
                // Each area's projects follow its row in the order activeProjects gave them.
                if (auto found = byArea.find(area.id); found != byArea.end()) {
                    for (const Project* project : found->second)
                        structureRows_.push_back(projectRow(*project, section));
                }
                choices.append(QVariantMap{{QStringLiteral("id"), toQString(area.id)},
                                           {QStringLiteral("title"), toQString(area.title)}});
            }
        }
        // Compared first so QML hears areaChoicesChanged only when the menu's targets really
        // differ.
        if (choices != areaChoices_) {
            areaChoices_ = std::move(choices);
            emit areaChoicesChanged();
        }
    }

    // Runs on every call, so a Rows mark alone just reassembles the current pieces with the latest
    // badge counts.
    std::vector<SidebarRow> rows;
    rows.reserve(allCases<ListKind>.size() + structureRows_.size() + tagRows_.size());
    for (ListKind list : allCases<ListKind>) {
        // Only Inbox and Today carry a badge; every other list gets 0, which shows none.
        const int badge = list == ListKind::inbox   ? inboxCount_
                          : list == ListKind::today ? todayCount_
                                                    : 0;
        rows.push_back({SidebarItem::forList(list), toQString(title(list)), toQString(symbol(list)),
                        toQString(tint(list)), badge, QStringLiteral("lists")});
    }
    rows.insert(rows.end(), structureRows_.begin(), structureRows_.end());
    rows.insert(rows.end(), tagRows_.begin(), tagRows_.end());
    applyRows(std::move(rows));
}

SidebarModel::Share SidebarModel::shareOf(const QuilmTask& task) {
    Share share;
    // Finished and trashed tasks are in neither list and lend no tags.
    if (!store_ || task.status != TaskStatus::open || task.deletedAt)
        return share;
    const Day& day = store_->today();
    // Today never holds an Inbox task.
    share.inbox = task.isIn(ListKind::inbox, day);
    share.today = !share.inbox && task.isIn(ListKind::today, day);
    // The task's tag numbers are appended to the pool, and the share records where its stretch
    // starts.
    share.firstTag = static_cast<std::uint32_t>(tagPool_.size());
    share.tagCount = static_cast<std::uint32_t>(task.tags.size());
    for (const std::string& tag : task.tags)
        tagPool_.push_back(tagNumber(tag));
    return share;
}

std::uint32_t SidebarModel::tagNumber(const std::string& tag) {
    // TagHash and std::equal_to<> let the lookup take a string_view, so no key string is built
    // when the tag is known.
    if (auto found = tagNumbers_.find(std::string_view(tag)); found != tagNumbers_.end())
        return found->second;
    // A new tag takes the next number and starts with zero uses; numbers are only reset by a full
    // Tags rebuild.
    const auto number = static_cast<std::uint32_t>(tagNames_.size());
    tagNumbers_.emplace(tag, number);
    tagNames_.push_back(tag);
    tagUses_.push_back(0);
    return number;
}

bool SidebarModel::count(const Share& share, int sign) {
    inboxCount_ += share.inbox ? sign : 0;
    todayCount_ += share.today ? sign : 0;
    // keptTags_ counts the pool entries of kept shares, which compactTagPool uses to judge the
    // discarded ones.
    keptTags_ = sign > 0 ? keptTags_ + share.tagCount : keptTags_ - share.tagCount;
    bool tagsChanged = false;
    // Example: tag work on a single task; taking that share back drops its uses from 1 to 0, so
    // the result is true and the tag row goes away.
    for (std::uint32_t i = share.firstTag; i < share.firstTag + share.tagCount; ++i) {
        int& uses = tagUses_[tagPool_[i]];
        uses += sign;
        // A tag came (0 -> 1) or went (1 -> 0).
        tagsChanged |= sign > 0 ? uses == 1 : uses == 0;
    }
    return tagsChanged;
}

void SidebarModel::compactTagPool() {
    // Compacts only when the pool holds at least twice the kept entries plus 1024; with 100 kept
    // entries it waits for 1224.
    if (tagPool_.size() < 2 * keptTags_ + 1024)
        return;
    std::vector<std::uint32_t> pool;
    pool.reserve(keptTags_);
    // Copies each kept share's stretch into a new contiguous pool and repoints firstTag, leaving
    // out the stretches of shares taken back.
    for (auto& [id, share] : shares_) {
        const auto first = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), tagPool_.begin() + share.firstTag,
                    tagPool_.begin() + share.firstTag + share.tagCount);
        share.firstTag = first;
    }
    tagPool_ = std::move(pool);
}

void SidebarModel::makeTagRows() {
    // In code-point order: the byte order of UTF-8.
    std::vector<const std::string*> inUse;
    for (std::size_t number = 0; number < tagNames_.size(); ++number) {
        // Numbers whose uses fell to zero stay allocated but get no row.
        if (tagUses_[number] > 0)
            inUse.push_back(&tagNames_[number]);
    }
    std::ranges::sort(inUse, [](const std::string* a, const std::string* b) { return *a < *b; });
    tagRows_.clear();
    tagRows_.reserve(inUse.size());
    for (const std::string* tag : inUse)
        tagRows_.push_back({SidebarItem::forTag(*tag),
                            toQString(*tag),
                            QStringLiteral("tag"),
                            {},
                            0,
                            QStringLiteral("tags")});
}

void SidebarModel::takeChange(const StoreChange& change) {
    // A whole new table, or a count walk already due, is done by the walk.
    if (change.table != EntityKind::task || !store_ || change.everything ||
        (stale_ & (Counts | Tags))) {
        markStale(Counts | Tags);
        return;
    }
    bool tagsChanged = false;
    for (const auto* ids : {&change.inserted, &change.updated, &change.removed}) {
        for (const std::string& id : *ids) {
            // Each id is first taken back if it had a share, then counted again from the task as
            // it is now; a removed task is only taken back.
            if (auto old = shares_.find(id); old != shares_.end()) {
                tagsChanged |= count(old->second, -1);
                // The old share's tag stretch stays in the pool, unused, until compactTagPool
                // removes it.
                shares_.erase(old);
            }
            const auto found = store_->tasks().find(id);
            if (found == store_->tasks().end())
                continue;
            Share share = shareOf(found->second);
            if (!share.inbox && !share.today && share.tagCount == 0)
                continue;
            tagsChanged |= count(share, 1);
            shares_.emplace(id, share);
        }
    }
    compactTagPool();
    // Tag rows are rebuilt only when a tag appeared or vanished; use counts that merely change
    // leave them as they are.
    if (tagsChanged)
        makeTagRows();
    // Badge counts are already updated, so only the row assembly is left for the next refresh.
    markStale(Rows);
}

void SidebarModel::applyRows(std::vector<SidebarRow> rows) {
    // Rows that keep their item are updated in place; the changed stretch between the common
    // start and end is replaced, so the list keeps its scroll position and its other delegates.
    const std::size_t oldCount = rows_.size();
    const std::size_t newCount = rows.size();
    // Example: old [A,B,C,D] and new [A,X,D] give head 1 and tail 1; B and C are removed, X is
    // inserted at 1, and A and D are updated in place if changed.
    std::size_t head = 0;
    while (head < oldCount && head < newCount && rows_[head].item == rows[head].item)
        ++head;
    std::size_t tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           rows_[oldCount - 1 - tail].item == rows[newCount - 1 - tail].item)
        ++tail;

    auto updateKept = [&](std::size_t from, std::size_t to, std::ptrdiff_t shift) {
        for (std::size_t i = from; i < to; ++i) {
            SidebarRow& fresh =
                rows[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + shift)];
            if (rows_[i] == fresh)
                continue;
            rows_[i] = std::move(fresh);
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at);
        }
    };
    // Kept rows are updated before any removal, while their old indices are still the ones the
    // view knows.
    updateKept(0, head, 0);
    // The tail's fresh rows sit shifted by newCount - oldCount; in the example D moves from old
    // index 3 to new index 2.
    updateKept(oldCount - tail, oldCount,
               static_cast<std::ptrdiff_t>(newCount) - static_cast<std::ptrdiff_t>(oldCount));

    const int first = static_cast<int>(head);
    // Removal comes before insertion, both at the same first index, so the new stretch lands where
    // the old one was.
    if (oldCount - tail > head) {
        beginRemoveRows({}, first, static_cast<int>(oldCount - tail) - 1);
        rows_.erase(rows_.begin() + first,
                    rows_.begin() + static_cast<std::ptrdiff_t>(oldCount - tail));
        endRemoveRows();
    }
    if (newCount - tail > head) {
        beginInsertRows({}, first, static_cast<int>(newCount - tail) - 1);
        rows_.insert(
            rows_.begin() + first, std::make_move_iterator(rows.begin() + first),
            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(newCount - tail)));
        endInsertRows();
    }
    updateSelectedRow();
}

void SidebarModel::updateSelectedRow() {
    int row = -1;
    if (state_ && state_->selection()) {
        // The first row with the selected item wins; -1 when no row holds it.
        const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const SidebarRow& r) {
            return r.item == *state_->selection();
        });
        if (found != rows_.end())
            row = static_cast<int>(found - rows_.begin());
    }
    if (row == selectedRow_)
        return;
    selectedRow_ = row;
    emit selectedRowChanged();
}

void SidebarModel::select(int row) {
    if (state_ && row >= 0 && row < rowCount())
        state_->setSelection(rows_[static_cast<std::size_t>(row)].item);
}

bool SidebarModel::dropTasks(const QStringList& texts, const SidebarItem& target) {
    return store_ && quilm::dropTasks(*store_, texts, target);
}

void SidebarModel::deleteArea(const QString& id) {
    if (store_)
        command::deleteArea(*store_, state_, id.toStdString());
}

void SidebarModel::newProject() {
    if (store_)
        command::newProject(*store_, state_);
}

void SidebarModel::newArea() {
    if (store_)
        command::newArea(*store_, state_);
}

void SidebarModel::setProjectStatus(const QString& id, TaskStatusType::Status status) {
    if (store_)
        command::finishProject(*store_, id.toStdString(), fromQml(status));
}

void SidebarModel::moveProjectToArea(const QString& id, const QString& areaId) {
    if (store_)
        command::moveProjectToArea(*store_, id.toStdString(),
                                   areaId.isEmpty() ? std::nullopt
                                                    : std::optional(areaId.toStdString()));
}

void SidebarModel::trashProject(const QString& id) {
    if (store_)
        command::trashProject(*store_, id.toStdString());
}

void SidebarModel::syncNow() {
    command::syncNow(store_);
}

} // namespace quilm

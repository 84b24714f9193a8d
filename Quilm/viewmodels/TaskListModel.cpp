#include "viewmodels/TaskListModel.h"

#include "Model/Flower.h"
#include "scene/Commands.h"
#include "viewmodels/DayLabels.h"
#include "viewmodels/ListTint.h"
#include "viewmodels/TaskRowLogic.h"
#include "viewmodels/TextConversion.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace quilm {

namespace {

// Past this many single-row moves and insertions a whole reset is cheaper for the view.
constexpr int maxRowOperations = 64;

std::string taskKey(const QuilmTask& task) {
    return "t:" + task.id;
}

// One untitled group. Built in place: a braced list would copy every task.
std::vector<TaskGroup> single(std::string id, std::vector<QuilmTask> tasks) {
    std::vector<TaskGroup> groups(1);
    groups.front().id = std::move(id);
    groups.front().tasks = std::move(tasks);
    return groups;
}

} // namespace

std::vector<TaskGroup> taskGroups(const QuilmStore& store, const SidebarItem& item,
                                  const std::string& searchText) {
    switch (item.kind()) {
    case SidebarItem::Kind::project: {
        const auto open = store.openTasksInProject(item.value());
        const auto headings = store.headingsInProject(item.value());
        std::vector<TaskGroup> groups{{item.value(), std::nullopt, std::nullopt, {}}};
        std::unordered_map<std::string_view, std::size_t> groupOf;
        for (const auto& heading : headings) {
            groupOf.emplace(heading.id, groups.size());
            groups.push_back({heading.id, toQString(heading.title), heading, {}});
        }
        for (const auto& task : open) {
            if (!task.headingId) {
                groups.front().tasks.push_back(task);
            } else if (auto found = groupOf.find(*task.headingId); found != groupOf.end()) {
                groups[found->second].tasks.push_back(task);
            }
        }
        return groups;
    }
    case SidebarItem::Kind::area:
        return single(item.value(), store.openTasksInArea(item.value()));
    case SidebarItem::Kind::tag:
        return single("tag-" + item.value(), store.openTasksTagged(item.value()));
    case SidebarItem::Kind::search:
        return single("search", store.searchTasks(searchText));
    case SidebarItem::Kind::list:
        break;
    }
    auto tasks = store.tasks(item.list());
    if (item.list() != ListKind::upcoming)
        return single(std::string(toString(item.list())), std::move(tasks));
    std::map<Day, std::vector<QuilmTask>> byDay;
    for (auto& task : tasks)
        byDay[task.scheduledFor.value_or(store.today())].push_back(std::move(task));
    std::vector<TaskGroup> groups;
    for (auto& [day, dayTasks] : byDay)
        groups.push_back({day.rawValue(), relativeDayLabel(day, store.today()), std::nullopt,
                          std::move(dayTasks)});
    return groups;
}

std::optional<QString> emptyMessage(const QuilmStore& store, const SidebarItem& item,
                                    const std::string& searchText) {
    switch (item.kind()) {
    case SidebarItem::Kind::project:
    case SidebarItem::Kind::area:
        return std::nullopt;
    case SidebarItem::Kind::tag:
        return QObject::tr("Nothing open with this tag.");
    case SidebarItem::Kind::search:
        if (!store.searchProjects(searchText).empty())
            return std::nullopt;
        return QObject::tr("Nothing matches.");
    case SidebarItem::Kind::list:
        break;
    }
    switch (item.list()) {
    case ListKind::inbox:
        return QObject::tr("Inbox is clear.");
    case ListKind::today:
        return QObject::tr("Nothing left for today.");
    case ListKind::upcoming:
        return QObject::tr("Nothing scheduled yet.");
    case ListKind::anytime:
        return QObject::tr("Nothing waiting.");
    case ListKind::someday:
        return QObject::tr("No someday ideas yet.");
    case ListKind::logbook:
        return QObject::tr("Finished tasks bloom here.");
    case ListKind::trash:
        return QObject::tr("Trash is empty.");
    }
    return std::nullopt;
}

std::optional<std::int64_t> emptySeed(const SidebarItem& item) {
    if (item.kind() != SidebarItem::Kind::list)
        return std::nullopt;
    return Flower::seed(toString(item.list()));
}

QString paneTitle(const QuilmStore& store, const SidebarItem& item) {
    switch (item.kind()) {
    case SidebarItem::Kind::project: {
        const auto found = store.projects().find(item.value());
        return found == store.projects().end() ? QObject::tr("Project")
                                               : toQString(found->second.title);
    }
    case SidebarItem::Kind::area: {
        const auto found = store.areas().find(item.value());
        return found == store.areas().end() ? QObject::tr("Area") : toQString(found->second.title);
    }
    case SidebarItem::Kind::tag:
        return toQString(item.value());
    case SidebarItem::Kind::search:
        return QObject::tr("Search");
    case SidebarItem::Kind::list:
        break;
    }
    return toQString(title(item.list()));
}

bool sectionsReorder(const SidebarItem& item) {
    if (item.kind() == SidebarItem::Kind::search)
        return false;
    if (item.kind() != SidebarItem::Kind::list)
        return true;
    switch (item.list()) {
    case ListKind::inbox:
    case ListKind::today:
    case ListKind::anytime:
    case ListKind::someday:
        return true;
    default:
        return false;
    }
}

bool offersQuickAdd(const SidebarItem& item) {
    if (item.kind() == SidebarItem::Kind::search)
        return false;
    return item.kind() != SidebarItem::Kind::list ||
           (item.list() != ListKind::logbook && item.list() != ListKind::trash);
}

TaskListModel::TaskListModel(QObject* parent) : QAbstractListModel(parent) {}

void TaskListModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    rowsWatch_.watch(store, StoreWatch::Tasks | StoreWatch::Headings, this, [this] { refresh(); });
    // Titles of projects and areas and today's day show in the badges of every row.
    contextWatch_.watch(store, StoreWatch::Projects | StoreWatch::Areas | StoreWatch::Today, this,
                        [this] { refreshWithContext(); });
    emit storeChanged();
    refresh();
}

void TaskListModel::setState(SceneState* state) {
    if (state == state_)
        return;
    if (state_)
        disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state_)
        connect(state_, &SceneState::searchTextChanged, this, [this] {
            if (item_.kind() == SidebarItem::Kind::search)
                refresh();
        });
    emit stateChanged();
    refresh();
}

void TaskListModel::setItem(const SidebarItem& item) {
    if (item == item_ && !entries_.empty())
        return;
    item_ = item;
    showsFinished_ = false;
    // A new item is a new list: no animation from the old rows.
    beginResetModel();
    entries_.clear();
    endResetModel();
    emit itemChanged();
    emit showsFinishedChanged();
    refresh();
}

void TaskListModel::setShowsFinished(bool shows) {
    if (shows == showsFinished_)
        return;
    showsFinished_ = shows;
    emit showsFinishedChanged();
    refresh();
}

QString TaskListModel::title() const {
    return store_ ? paneTitle(*store_, item_) : QString();
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size()))
        return {};
    const Entry& entry = entries_[std::size_t(index.row())];
    const QuilmTask* task = entry.task ? &*entry.task : nullptr;
    switch (role) {
    case RowTypeRole:
        return int(entry.type);
    case SectionRole:
        return toQString(entry.section);
    case KeyRole:
        return toQString(entry.key);
    case RecordIDRole:
        return toQString(entry.recordID);
    case Qt::DisplayRole:
    case TitleRole:
        return task ? toQString(task->title) : entry.title;
    case StatusRole:
        return task ? toQString(toString(task->status)) : QString();
    case TrashedRole:
        return task && task->deletedAt.has_value();
    case DetailsRole:
        return task && store_ ? toVariant(taskDetails(*task, *store_, item_)) : QVariantList();
    case CheckboxRole: {
        if (!task)
            return {};
        const auto look = checkboxLook(task->status);
        return QVariantMap{{"symbol", look.symbol},
                           {"color", look.color},
                           {"accessibleName", look.accessibleName}};
    }
    case LeadingSwipeRole:
        return task ? toVariant(leadingSwipe(*task)) : QVariant();
    case TrailingSwipeRole:
        return task ? toVariant(trailingSwipe(*task)) : QVariantList();
    case ReorderableRole:
        return entry.reorderable;
    case IsHeadingRole:
        return entry.isHeading;
    case SeedRole:
        return QVariant::fromValue(qint64(entry.seed.value_or(0)));
    case HasSeedRole:
        return entry.seed.has_value();
    case SpokenNameRole:
        return task ? taskSpokenName(*task) : entry.title;
    case KeyboardStopRole:
        return entry.type == TaskRow || entry.type == TrashedProjectRow ||
               entry.type == LoggedToggleRow || (entry.type == GroupHeaderRow && entry.isHeading);
    case SpokenDetailsRole:
        return task && store_ ? taskSpokenDetails(taskDetails(*task, *store_, item_)) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskListModel::roleNames() const {
    return {{RowTypeRole, "rowType"},
            {SectionRole, "section"},
            {KeyRole, "key"},
            {RecordIDRole, "recordID"},
            {TitleRole, "title"},
            {StatusRole, "status"},
            {TrashedRole, "trashed"},
            {DetailsRole, "details"},
            {CheckboxRole, "checkbox"},
            {LeadingSwipeRole, "leadingSwipe"},
            {TrailingSwipeRole, "trailingSwipe"},
            {ReorderableRole, "reorderable"},
            {IsHeadingRole, "isHeading"},
            {SeedRole, "seed"},
            {HasSeedRole, "hasSeed"},
            {SpokenNameRole, "spokenName"},
            {SpokenDetailsRole, "spokenDetails"},
            {KeyboardStopRole, "keyboardStop"}};
}

std::vector<TaskListModel::Entry> TaskListModel::build() const {
    std::vector<Entry> rows;
    if (!store_)
        return rows;
    const QuilmStore& store = *store_;
    const std::string searchText = state_ ? state_->searchText() : std::string();
    bool empty = true;
    if (item_.kind() == SidebarItem::Kind::list && item_.list() == ListKind::trash) {
        for (auto& project : store.trashedProjects()) {
            empty = false;
            rows.push_back(
                {TrashedProjectRow, "p:" + project.id, "trashed-projects",
                 project.title.empty() ? command::newProjectTitle() : toQString(project.title),
                 std::nullopt, project.id, false, false, std::nullopt});
        }
    }
    // The key and id are read before the task moves into the row.
    auto taskRow = [](QuilmTask& task, const std::string& section, bool reorderable) {
        std::string key = taskKey(task);
        std::string id = task.id;
        return Entry{TaskRow,       std::move(key), section, {},          std::move(task),
                     std::move(id), reorderable,    false,   std::nullopt};
    };
    const bool reorders = sectionsReorder(item_);
    auto groups = taskGroups(store, item_, searchText);
    std::size_t total = rows.size();
    for (const auto& group : groups)
        total += group.tasks.size() + 1;
    rows.reserve(total + 2);
    for (auto& group : groups) {
        if (group.title)
            rows.push_back({GroupHeaderRow, "h:" + group.id, group.id, *group.title, std::nullopt,
                            group.heading ? group.heading->id : std::string(), false,
                            group.heading.has_value(), std::nullopt});
        for (auto& task : group.tasks) {
            empty = false;
            rows.push_back(taskRow(task, group.id, reorders));
        }
    }
    if (empty) {
        if (auto message = emptyMessage(store, item_, searchText)) {
            const auto seed = emptySeed(item_);
            rows.push_back({PlaceholderRow,
                            "empty:" + (seed ? std::to_string(*seed) : std::string("text")),
                            "placeholder",
                            *message,
                            std::nullopt,
                            {},
                            false,
                            false,
                            seed});
        }
    }
    if (item_.kind() == SidebarItem::Kind::project) {
        auto finished = store.finishedTasksInProject(item_.value());
        if (!finished.empty()) {
            const QString text =
                showsFinished_ ? QObject::tr("Hide logged items")
                : finished.size() == 1
                    ? QObject::tr("Show 1 logged item")
                    : QObject::tr("Show %1 logged items").arg(qlonglong(finished.size()));
            rows.push_back({LoggedToggleRow,
                            "logged-toggle",
                            "logged",
                            text,
                            std::nullopt,
                            {},
                            false,
                            false,
                            std::nullopt});
            if (showsFinished_) {
                for (auto& task : finished)
                    rows.push_back(taskRow(task, "logged", false));
            }
        }
    }
    return rows;
}

void TaskListModel::componentComplete() {
    settingUp_ = false;
    refresh();
}

void TaskListModel::refresh() {
    if (settingUp_)
        return;
    // A row's handler may change the store while the rows are being applied; run once more then
    // rather than inside the walk.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    do {
        refreshAgain_ = false;
        apply(build());
    } while (refreshAgain_);
    refreshing_ = false;
    emit contentChanged();
}

void TaskListModel::refreshWithContext() {
    refresh();
    if (!entries_.empty())
        emit dataChanged(index(0), index(int(entries_.size()) - 1),
                         {DetailsRole, TitleRole, SpokenNameRole, SpokenDetailsRole});
}

void TaskListModel::apply(std::vector<Entry> fresh) {
    if (entries_.empty() || fresh.empty()) {
        if (entries_.empty() && fresh.empty())
            return;
        resetTo(std::move(fresh));
        return;
    }
    // Rows that keep their place at either end need no lookups: an edit, an add or a removal
    // touches a few rows in between.
    const int oldCount = int(entries_.size());
    const int newCount = int(fresh.size());
    int head = 0;
    while (head < oldCount && head < newCount &&
           entries_[std::size_t(head)].key == fresh[std::size_t(head)].key)
        ++head;
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           entries_[std::size_t(oldCount - 1 - tail)].key ==
               fresh[std::size_t(newCount - 1 - tail)].key)
        ++tail;
    updateContents(oldCount - tail, oldCount, fresh, newCount - tail);
    updateContents(0, head, fresh, 0);
    applyMiddle(head, oldCount - tail, fresh, newCount - tail);
}

void TaskListModel::resetTo(std::vector<Entry> fresh) {
    beginResetModel();
    entries_ = std::move(fresh);
    endResetModel();
}

void TaskListModel::updateContents(int begin, int end, std::vector<Entry>& fresh, int freshBegin) {
    int changedFrom = -1;
    for (int i = begin; i <= end; ++i) {
        const bool changed =
            i < end && !(entries_[std::size_t(i)] == fresh[std::size_t(freshBegin + i - begin)]);
        if (changed) {
            entries_[std::size_t(i)] = std::move(fresh[std::size_t(freshBegin + i - begin)]);
            if (changedFrom < 0)
                changedFrom = i;
        } else if (changedFrom >= 0) {
            emit dataChanged(index(changedFrom), index(i - 1));
            changedFrom = -1;
        }
    }
}

void TaskListModel::applyMiddle(int begin, int end, std::vector<Entry>& fresh, int freshEnd) {
    // Keys are copied: the entries move while the walk runs. Task keys fit the short-string buffer.
    std::unordered_map<std::string, int> freshIndex;
    freshIndex.reserve(std::size_t(freshEnd - begin));
    for (int i = begin; i < freshEnd; ++i)
        freshIndex.emplace(fresh[std::size_t(i)].key, i);

    // Removals, bottom up, one call per run of adjacent rows.
    for (int last = end; last > begin;) {
        if (freshIndex.contains(entries_[std::size_t(last - 1)].key)) {
            --last;
            continue;
        }
        int first = last - 1;
        while (first > begin && !freshIndex.contains(entries_[std::size_t(first - 1)].key))
            --first;
        beginRemoveRows({}, first, last - 1);
        entries_.erase(entries_.begin() + first, entries_.begin() + last);
        endRemoveRows();
        end -= last - first;
        last = first;
    }

    std::unordered_set<std::string> present;
    present.reserve(std::size_t(end - begin));
    for (int i = begin; i < end; ++i)
        present.insert(entries_[std::size_t(i)].key);

    // Walk the fresh order: rows before `i` already match it.
    int operations = 0;
    for (int i = begin; i < freshEnd; ++i) {
        Entry& wanted = fresh[std::size_t(i)];
        if (i < end && entries_[std::size_t(i)].key == wanted.key) {
            if (!(entries_[std::size_t(i)] == wanted)) {
                entries_[std::size_t(i)] = std::move(wanted);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        if (++operations > maxRowOperations) {
            // Too many changes to follow one by one: start the view afresh.
            std::move(entries_.begin(), entries_.begin() + begin, fresh.begin());
            std::move(entries_.begin() + end, entries_.end(), fresh.begin() + freshEnd);
            resetTo(std::move(fresh));
            return;
        }
        if (!present.contains(wanted.key)) {
            int last = i + 1;
            while (last < freshEnd && !present.contains(fresh[std::size_t(last)].key))
                ++last;
            beginInsertRows({}, i, last - 1);
            entries_.insert(entries_.begin() + i, std::make_move_iterator(fresh.begin() + i),
                            std::make_move_iterator(fresh.begin() + last));
            endInsertRows();
            for (int k = i; k < last; ++k)
                present.insert(entries_[std::size_t(k)].key);
            end += last - i;
            i = last - 1;
            continue;
        }
        // The row standing here belongs further down when the wanted one comes right after it.
        const Entry& here = entries_[std::size_t(i)];
        const int hereGoesTo = freshIndex.at(here.key);
        if (i + 1 < end && entries_[std::size_t(i + 1)].key == wanted.key && hereGoesTo > i) {
            const int to = std::min(hereGoesTo, end - 1);
            beginMoveRows({}, i, i, {}, to + 1);
            std::rotate(entries_.begin() + i, entries_.begin() + i + 1, entries_.begin() + to + 1);
            endMoveRows();
            --i; // look at this place again
            continue;
        }
        int from = i + 1;
        while (from < end && entries_[std::size_t(from)].key != wanted.key)
            ++from;
        if (from == end)
            continue; // cannot happen with unique keys
        beginMoveRows({}, from, from, {}, i);
        std::rotate(entries_.begin() + i, entries_.begin() + from, entries_.begin() + from + 1);
        endMoveRows();
        if (!(entries_[std::size_t(i)] == wanted)) {
            entries_[std::size_t(i)] = std::move(wanted);
            emit dataChanged(index(i), index(i));
        }
    }
}

int TaskListModel::rowOfTask(const QString& taskID) const {
    const std::string id = taskID.toStdString();
    for (int row = 0; row < int(entries_.size()); ++row)
        if (entries_[std::size_t(row)].type == TaskRow && entries_[std::size_t(row)].recordID == id)
            return row;
    return -1;
}

std::pair<int, int> TaskListModel::sectionRange(int row) const {
    const std::string& section = entries_[std::size_t(row)].section;
    int first = row;
    while (first > 0 && entries_[std::size_t(first - 1)].type == TaskRow &&
           entries_[std::size_t(first - 1)].section == section)
        --first;
    int last = row + 1;
    while (last < int(entries_.size()) && entries_[std::size_t(last)].type == TaskRow &&
           entries_[std::size_t(last)].section == section)
        ++last;
    return {first, last};
}

bool TaskListModel::canMoveTo(int row, int insertBefore) const {
    if (row < 0 || row >= int(entries_.size()) || !entries_[std::size_t(row)].reorderable)
        return false;
    const auto [first, last] = sectionRange(row);
    return insertBefore >= first && insertBefore <= last && insertBefore != row &&
           insertBefore != row + 1;
}

bool TaskListModel::moveRow(int row, int insertBefore) {
    if (!store_ || !canMoveTo(row, insertBefore))
        return false;
    const auto [first, last] = sectionRange(row);
    // The section's tasks as shown; the store works out the positions.
    std::vector<QuilmTask> shown;
    shown.reserve(std::size_t(last - first));
    for (int k = first; k < last; ++k)
        shown.push_back(*entries_[std::size_t(k)].task);
    store_->moveTasks(shown, {std::size_t(row - first)}, std::size_t(insertBefore - first));
    return true;
}

void TaskListModel::perform(const QString& taskID, const QString& action, const QString& argument) {
    if (store_)
        performTaskAction(*store_, taskID.toStdString(), action, argument);
}

QVariantList TaskListModel::menuEntries(const QString& taskID) const {
    if (!store_)
        return {};
    const auto found = store_->tasks().find(taskID.toStdString());
    if (found == store_->tasks().end())
        return {};
    return toVariant(taskMenu(found->second, *store_));
}

void TaskListModel::trashHeading(const QString& headingId) {
    if (store_)
        store_->trashHeading(headingId.toStdString());
}

void TaskListModel::restoreProject(const QString& projectId) {
    if (store_)
        store_->restoreProject(projectId.toStdString());
}

} // namespace quilm

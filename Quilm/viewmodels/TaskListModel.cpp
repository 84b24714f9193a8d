/*
 * Lists the rows of one sidebar item's pane and keeps a QML view in step with the store. A Plan
 * decides, one task at a time, whether and where the pane lists a task. build() sorts every task
 * with it, while applyTaskChange() places only the changed tasks among the rows already shown.
 * addDerivedRows() then adds the placeholder, the logged-items toggle and Upcoming's day headers.
 * apply() compares the new rows with entries_ by key and emits the narrowest model signals it can,
 * resetting only as a fallback. updateRows() serialises all of this: a store change raised while
 * rows are being applied leads to one more rebuild afterwards.
 */
#include "viewmodels/TaskListModel.h"

#include "Model/Flower.h"
#include "Store/RecordWalk.h"
#include "Store/TextSearch.h"
#include "scene/Commands.h"
#include "viewmodels/DayLabels.h"
#include "viewmodels/ListTint.h"
#include "viewmodels/TaskRowLogic.h"
#include "viewmodels/TextConversion.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quilm {

namespace {

// Past this many single-row moves and insertions a whole reset is cheaper for the view.
constexpr int maxRowOperations = 64;
// Past this many changed tasks, building the rows afresh is cheaper than placing each one.
constexpr std::size_t maxPlacedTasks = 256;

// Keys carry a prefix for their row type ("t:", "p:", "h:"), so a task never shares a key with a
// project or heading of the same id. apply() needs unique keys, since it matches rows by them.
std::string taskKey(std::string_view id) {
    std::string key = "t:";
    key += id;
    return key;
}

// Open and not trashed: the only tasks a project, area or tag pane lists outside the logged
// section.
bool isOpenLive(const QuilmTask& task) {
    return task.status == TaskStatus::open && !task.deletedAt;
}

} // namespace

// Which tasks the pane of an item lists, in which section and in what order: the same tasks and
// order as the store's queries for the item, decided for one task at a time, so that a changed
// task can be placed among rows already listed.
class TaskListModel::Plan {
public:
    // Sections come in the order of their rank, then of their id (Upcoming's days).
    struct Slot {
        // Orders sections. firstRank is the main section, a project's headings come after it in
        // the store's order, and loggedRank, the largest, holds finished tasks.
        int rank = 0;
        // A view, not a copy, so a Slot must not be kept beyond the Plan and the task it was made
        // for.
        std::string_view section;
    };
    static constexpr int firstRank = 1;
    // The int maximum, above every heading's rank, so logged rows sort after all the others.
    // headingRank() also returns it for ids it does not know.
    static constexpr int loggedRank = std::numeric_limits<int>::max();

    Plan(const QuilmStore& store, const SidebarItem& item, const std::string& searchText,
         bool showsFinished)
        : store_(store), item_(item), showsFinished_(showsFinished) {
        switch (item.kind()) {
        case SidebarItem::Kind::project:
            section_ = item.value();
            headings_ = store.headingsInProject(item.value());
            for (std::size_t i = 0; i < headings_.size(); ++i)
                headingRank_.emplace(headings_[i].id, firstRank + 1 + int(i));
            break;
        case SidebarItem::Kind::area:
            section_ = item.value();
            break;
        case SidebarItem::Kind::tag:
            section_ = "tag-" + item.value();
            // Kept lowercased so that matching the task's tags ignores case.
            tag_ = lowerCased(item.value());
            break;
        case SidebarItem::Kind::search:
            section_ = "search";
            needle_ = searchNeedle(searchText);
            break;
        case SidebarItem::Kind::list:
            section_ = std::string(toString(item.list()));
            // Within a list, the order comes from the list itself, whereas projects, areas and
            // tags keep position order.
            order_ = orderFor(item.list());
            break;
        }
    }

    const std::vector<Heading>& headings() const { return headings_; }
    const std::string& needle() const { return needle_; }
    bool isUpcoming() const {
        return item_.kind() == SidebarItem::Kind::list && item_.list() == ListKind::upcoming;
    }

    // Where the pane lists the task, or nowhere.
    std::optional<Slot> slotOf(const QuilmTask& task) const {
        switch (item_.kind()) {
        case SidebarItem::Kind::project:
            // Finished tasks of the project go to the logged section only while the toggle shows
            // them. build() counts them either way through isFinishedInProject().
            if (isFinishedInProject(task))
                return showsFinished_ ? std::optional(Slot{loggedRank, "logged"}) : std::nullopt;
            if (!isOpenLive(task) || task.projectId != item_.value())
                return std::nullopt;
            if (!task.headingId)
                return Slot{firstRank, section_};
            if (auto found = headingRank_.find(*task.headingId); found != headingRank_.end())
                return Slot{found->second, *task.headingId};
            return std::nullopt; // under a heading the project no longer shows
        case SidebarItem::Kind::area:
            return isOpenLive(task) && task.areaId == item_.value() ? mainSlot() : std::nullopt;
        case SidebarItem::Kind::tag:
            return isOpenLive(task) && std::any_of(task.tags.begin(), task.tags.end(),
                                                   [&](const std::string& own) {
                                                       return equalsLowerCased(own, tag_);
                                                   })
                       ? mainSlot()
                       : std::nullopt;
        case SidebarItem::Kind::search:
            return matchesSearch(task) ? mainSlot() : std::nullopt;
        case SidebarItem::Kind::list:
            break;
        }
        // A list's membership is the task's own rule for that list, judged against the store's
        // today.
        if (!task.isIn(item_.list(), store_.today()))
            return std::nullopt;
        // Upcoming groups tasks by day: the section is the day's raw text, so days are ordered by
        // comparing that text within a single rank. A task with no scheduled day falls under
        // today.
        if (isUpcoming())
            return Slot{firstRank, task.scheduledFor
                                       ? std::string_view(task.scheduledFor->rawValue())
                                       : std::string_view(store_.today().rawValue())};
        return mainSlot();
    }

    // Finished, live and in the project shown: counted by the logged-items toggle.
    bool isFinishedInProject(const QuilmTask& task) const {
        return item_.kind() == SidebarItem::Kind::project && task.status != TaskStatus::open &&
               !task.deletedAt && task.projectId == item_.value();
    }

    // Whether task `a` in slot `sa` is listed above task `b` in slot `sb`. Ties fall to the id,
    // as in the store's queries.
    bool before(const QuilmTask& a, const Slot& sa, const QuilmTask& b, const Slot& sb) const {
        // Rank, then section, then the order within the section, then the id. Any two distinct
        // tasks therefore compare one way only, which build()'s sort and applyTaskChange()'s
        // partition_point both rely on.
        if (sa.rank != sb.rank)
            return sa.rank < sb.rank;
        if (sa.section != sb.section)
            return sa.section < sb.section;
        const TaskOrder order = orderWithin(a, sa);
        const TaskOrder otherOrder = orderWithin(b, sb);
        // Only search mixes two orders in one section: open tasks use position order and come
        // first, and finished tasks follow in logbook order.
        if (order != otherOrder) // search: open tasks before finished ones
            return order == positionOrder;
        if (order(a, b))
            return true;
        if (order(b, a))
            return false;
        return a.id < b.id;
    }

    // Whether the task's place among the others of its section follows its position alone.
    bool ordersByPosition(const QuilmTask& task, const Slot& slot) const {
        // build() sorts by the copied position only while this holds for every listed task.
        return orderWithin(task, slot) == positionOrder;
    }

    // The rank of a heading's header: just above its tasks.
    int headingRank(std::string_view headingId) const {
        const auto found = headingRank_.find(headingId);
        // An id the plan does not know ranks as logged, so applyTaskChange() treats that header as
        // sitting below every open section.
        return found == headingRank_.end() ? loggedRank : found->second;
    }

private:
    std::optional<Slot> mainSlot() const { return Slot{firstRank, section_}; }

    TaskOrder orderWithin(const QuilmTask& task, const Slot& slot) const {
        // The logged section always uses logbook order, whatever the item's own order.
        if (slot.rank == loggedRank)
            return logbookOrder;
        if (item_.kind() == SidebarItem::Kind::search)
            return task.status == TaskStatus::open ? positionOrder : logbookOrder;
        return order_;
    }

    bool matchesSearch(const QuilmTask& task) const {
        // An empty needle lists nothing, so an empty search shows the placeholder instead of every
        // task. Trashed tasks never match; finished ones do.
        if (needle_.empty() || task.deletedAt)
            return false;
        if (containsLowerCased(task.title, needle_) || containsLowerCased(task.notes, needle_))
            return true;
        return std::any_of(task.tags.begin(), task.tags.end(), [&](const std::string& tag) {
            return containsLowerCased(tag, needle_);
        });
    }

    // Held by reference: a Plan is built for one rebuild or change and must not outlive the store
    // or item it was given.
    const QuilmStore& store_;
    const SidebarItem& item_;
    bool showsFinished_ = false;
    std::string section_;
    std::string tag_;
    std::string needle_;
    TaskOrder order_ = positionOrder;
    std::vector<Heading> headings_;
    std::unordered_map<std::string, int, IDHash, std::equal_to<>> headingRank_;
};

std::optional<QString> emptyMessage(const QuilmStore& store, const SidebarItem& item,
                                    const std::string& searchText) {
    // Projects and areas never get a placeholder message, so an empty project shows no empty row.
    switch (item.kind()) {
    case SidebarItem::Kind::project:
    case SidebarItem::Kind::area:
        return std::nullopt;
    case SidebarItem::Kind::tag:
        return QObject::tr("Nothing open with this tag.");
    case SidebarItem::Kind::search:
        // A search that matches a project gets no message even when no task matches.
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

// Only built-in lists have a seed, derived from the list's name, so each list's placeholder row
// gets the same seed on every rebuild.
std::optional<std::int64_t> emptySeed(const SidebarItem& item) {
    if (item.kind() != SidebarItem::Kind::list)
        return std::nullopt;
    return Flower::seed(toString(item.list()));
}

// A project or area no longer in the store falls back to a generic word rather than an empty
// title.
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

// Whether task rows may be dragged within their section. Projects, areas and tags always allow it;
// search, Upcoming, Logbook and Trash never do.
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

// Search, Logbook and Trash offer no quick add; every other item does.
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
    // Task changes arrive with their ids so they can be placed one by one. Heading changes rebuild
    // the rows, because headers and their ranks come from the headings.
    tasksWatch_.watchRecords(store, StoreWatch::Tasks, this,
                             [this](const StoreChange& change) { takeChange(change); });
    rowsWatch_.watch(store, StoreWatch::Headings, this, [this] { refresh(); });
    // Titles of projects and areas and today's day show in the badges of every row.
    contextWatch_.watch(store, StoreWatch::Projects | StoreWatch::Areas | StoreWatch::Today, this,
                        [this] { refreshWithContext(); });
    emit storeChanged();
    refresh();
}

void TaskListModel::setState(SceneState* state) {
    if (state == state_)
        return;
    // Drops every connection from the old state to this model, the search connection among them.
    if (state_)
        disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state_)
        connect(state_, &SceneState::searchTextChanged, this, [this] {
            // Only a search pane reacts. rebuild(true) lets rebuild() reuse rows listed for
            // earlier search texts.
            if (item_.kind() == SidebarItem::Kind::search) {
                updateRows([this] { rebuild(true); });
                emit rowsSearched();
            }
        });
    emit stateChanged();
    refresh();
}

void TaskListModel::setItem(const SidebarItem& item) {
    // An equal item is still rebuilt while no rows are listed, as on its first setting.
    if (item == item_ && !entries_.empty())
        return;
    item_ = item;
    // The toggle starts hidden on each new item.
    showsFinished_ = false;
    // A new item is a new list: its rows replace the old ones as a whole, not by moves.
    newList_ = true;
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
    // Task rows read the live task on each call, so their roles follow the store without copying
    // it into the Entry. Other rows, or a task already gone, use entry.title.
    const QuilmTask* task = taskOf(entry);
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
        return task ? QVariant(int(toQml(task->status))) : QVariant();
    case TrashedRole:
        return task && task->deletedAt.has_value();
    case DetailsRole:
        return task && store_ ? toVariant(taskDetails(*task, *store_, item_, store_->timeZone()))
                              : QVariantList();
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
        // 0 when the row has no seed; HasSeedRole tells the two cases apart.
        return QVariant::fromValue(qint64(entry.seed.value_or(0)));
    case HasSeedRole:
        return entry.seed.has_value();
    case SpokenNameRole:
        return task ? taskSpokenName(*task) : entry.title;
    // Project headings are keyboard stops; Upcoming's day headers (isHeading false) and
    // placeholders are not.
    case KeyboardStopRole:
        return entry.type == TaskRow || entry.type == TrashedProjectRow ||
               entry.type == LoggedToggleRow || (entry.type == GroupHeaderRow && entry.isHeading);
    case SpokenDetailsRole:
        return task && store_
                   ? taskSpokenDetails(taskDetails(*task, *store_, item_, store_->timeZone()))
                   : QString();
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

// Only task rows resolve. A task no longer in the store gives null, and the roles then fall back
// to the entry.
const QuilmTask* TaskListModel::taskOf(const Entry& entry) const {
    if (entry.type != TaskRow || !store_)
        return nullptr;
    const auto found = store_->tasks().find(entry.recordID);
    return found == store_->tasks().end() ? nullptr : &found->second;
}

std::vector<TaskListModel::Entry> TaskListModel::build(const Plan& plan) {
    std::vector<Entry> rows;
    // Refilled on every build, so the toggle's count always matches the tasks just walked.
    finished_.clear();
    if (!store_)
        return rows;
    const QuilmStore& store = *store_;
    // Trash lists its trashed projects above all its tasks.
    if (item_.kind() == SidebarItem::Kind::list && item_.list() == ListKind::trash) {
        for (auto& project : store.trashedProjects()) {
            rows.push_back(
                {TrashedProjectRow, "p:" + project.id, "trashed-projects",
                 project.title.empty() ? command::newProjectTitle() : toQString(project.title),
                 project.id, false, false, std::nullopt});
        }
    }
    // The task's position is copied beside it: sorting thousands of tasks by it then reads
    // one array instead of every task's record, scattered over the store.
    struct Placed {
        const QuilmTask* task;
        Plan::Slot slot;
        double position;
    };
    std::vector<Placed> placed;
    placed.reserve(store.tasks().size());
    // Stays true only while every listed task orders by position. A single exception turns the
    // shortcut off for the whole sort.
    bool byPosition = true;
    forEachRecord(store.tasks(), [&](const QuilmTask& task) {
        if (plan.isFinishedInProject(task))
            finished_.insert(task.id);
        if (auto slot = plan.slotOf(task)) {
            placed.push_back({&task, *slot, task.position});
            byPosition = byPosition && plan.ordersByPosition(task, *slot);
        }
    });
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        // In a list in position order the copied position decides all but ties, which go to
        // the plan's own rule.
        if (byPosition && a.slot.rank == b.slot.rank && a.slot.section == b.slot.section &&
            a.position != b.position)
            return a.position < b.position;
        return plan.before(*a.task, a.slot, *b.task, b.slot);
    });
    rows.reserve(rows.size() + placed.size() + plan.headings().size() + 2);
    const bool reorders = sectionsReorder(item_);
    auto next = placed.begin();
    // Emits the sorted tasks ranked below `rank`, which interleaves tasks and headers. With
    // headings of ranks 2 and 3: addTasksBelow(2) adds the rank-1 tasks, then comes the first
    // heading's header; addTasksBelow(3) adds its rank-2 tasks, then the second header; the call
    // with loggedRank adds the rank-3 tasks.
    auto addTasksBelow = [&](int rank) {
        for (; next != placed.end() && next->slot.rank < rank; ++next) {
            // Logged rows are never reorderable, even where sections reorder.
            const bool logged = next->slot.rank == Plan::loggedRank;
            rows.push_back({TaskRow,
                            taskKey(next->task->id),
                            std::string(next->slot.section),
                            {},
                            next->task->id,
                            reorders && !logged,
                            false,
                            std::nullopt});
        }
    };
    for (const Heading& heading : plan.headings()) {
        addTasksBelow(plan.headingRank(heading.id));
        rows.push_back({GroupHeaderRow, "h:" + heading.id, heading.id, toQString(heading.title),
                        heading.id, false, true, std::nullopt});
    }
    addTasksBelow(Plan::loggedRank);
    // The logged rank is the largest: its rows come last.
    for (; next != placed.end(); ++next)
        rows.push_back({TaskRow,
                        taskKey(next->task->id),
                        std::string(next->slot.section),
                        {},
                        next->task->id,
                        false,
                        false,
                        std::nullopt});
    return rows;
}

void TaskListModel::addDerivedRows(const Plan& plan, std::vector<Entry>& rows) const {
    // In place: a list of thousands of rows gains a few, and copying them all cost milliseconds.
    const auto logged = std::find_if(rows.begin(), rows.end(),
                                     [](const Entry& row) { return row.section == "logged"; });
    // Only task and trashed-project rows above the logged section count, so a project holding
    // nothing but finished tasks counts as empty.
    const bool empty = std::none_of(rows.begin(), logged, [](const Entry& row) {
        return row.type == TaskRow || row.type == TrashedProjectRow;
    });
    std::vector<Entry> between;
    if (empty && emptyMessage_) {
        const auto seed = emptySeed(item_);
        // The key depends only on the seed, so it stays the same across rebuilds and apply() keeps
        // the placeholder row instead of replacing it.
        between.push_back({PlaceholderRow,
                           "empty:" + (seed ? std::to_string(*seed) : std::string("text")),
                           "placeholder",
                           *emptyMessage_,
                           {},
                           false,
                           false,
                           seed});
    }
    if (!finished_.empty()) {
        const QString text =
            showsFinished_ ? QObject::tr("Hide logged items")
            : finished_.size() == 1
                ? QObject::tr("Show 1 logged item")
                : QObject::tr("Show %1 logged items").arg(qlonglong(finished_.size()));
        between.push_back(
            {LoggedToggleRow, "logged-toggle", "logged", text, {}, false, false, std::nullopt});
    }
    // Taken before the insert: rows [0, end) are the listed rows that may need day headers, and
    // the placeholder sits at end.
    const std::size_t end = std::size_t(logged - rows.begin());
    rows.insert(logged, std::make_move_iterator(between.begin()),
                std::make_move_iterator(between.end()));
    if (!plan.isUpcoming())
        return;

    // Upcoming: a day's header above its first task. The rows move down from the end, each by
    // the number of headers still to go above it.
    const auto startsDay = [&](std::size_t i) {
        return rows[i].type == TaskRow && (i == 0 || rows[i - 1].section != rows[i].section);
    };
    std::size_t headers = 0;
    for (std::size_t i = 0; i < end; ++i)
        headers += startsDay(i) ? 1 : 0;
    // Blank entries are inserted at end; each listed row then moves down by the number of headers
    // still to come above it. For example, [A(d1), B(d1), C(d2)] gains two blanks, C moves to 4
    // under a d2 header at 3, B moves to 2, and A moves to 1 under a d1 header at 0.
    rows.insert(rows.begin() + std::ptrdiff_t(end), headers, Entry{});
    std::size_t to = end + headers;
    // Stops once every header is placed: the rows above are already where they belong.
    for (std::size_t i = end; headers > 0 && i-- > 0;) {
        const bool starts = startsDay(i);
        rows[--to] = std::move(rows[i]);
        if (!starts)
            continue;
        const std::string& day = rows[to].section;
        // An empty recordID and isHeading false mark a day header, which applyTaskChange() treats
        // as derived and drops.
        rows[to - 1] = {GroupHeaderRow,
                        "h:" + day,
                        day,
                        relativeDayLabel(Day(day), store_->today()),
                        {},
                        false,
                        false,
                        std::nullopt};
        --to;
        --headers;
    }
}

// Returns false to ask for a full rebuild instead: no store, a change without ids, or more changed
// tasks than maxPlacedTasks.
bool TaskListModel::applyTaskChange(const StoreChange& change) {
    if (!store_ || change.everything)
        return false;
    std::unordered_set<std::string_view> changed;
    // An id may appear in more than one list; the set counts it once.
    for (const auto* ids : {&change.inserted, &change.updated, &change.removed})
        changed.insert(ids->begin(), ids->end());
    if (changed.size() > maxPlacedTasks)
        return false;
    const std::string searchText = state_ ? state_->searchText() : std::string();
    const Plan plan(*store_, item_, searchText, showsFinished_);

    // The rows of the other tasks stay where they are, in order; the derived rows are made again.
    std::vector<Entry> rows;
    rows.reserve(entries_.size() + changed.size());
    for (const Entry& entry : entries_) {
        // The placeholder, the toggle and day headers are dropped here and made again by
        // addDerivedRows(). Project heading headers stay.
        const bool derived = entry.type == PlaceholderRow || entry.type == LoggedToggleRow ||
                             (entry.type == GroupHeaderRow && !entry.isHeading);
        if (!derived && !(entry.type == TaskRow && changed.contains(entry.recordID)))
            rows.push_back(entry);
    }
    const bool reorders = sectionsReorder(item_);
    for (std::string_view id : changed) {
        // finished_ is updated only for the changed ids; a removed task is simply dropped from it.
        finished_.erase(std::string(id));
        const auto found = store_->tasks().find(id);
        if (found == store_->tasks().end())
            continue;
        const QuilmTask& task = found->second;
        if (plan.isFinishedInProject(task))
            finished_.insert(task.id);
        const auto slot = plan.slotOf(task);
        if (!slot)
            continue;
        // Every row above the task's place: trashed projects, the headers of the sections up to
        // its own, and the tasks listed before it.
        const auto at = std::partition_point(rows.begin(), rows.end(), [&](const Entry& row) {
            switch (row.type) {
            case TrashedProjectRow:
                return true;
            case GroupHeaderRow:
                return plan.headingRank(row.recordID) <= slot->rank;
            case TaskRow:
                if (const QuilmTask* other = taskOf(row))
                    if (const auto otherSlot = plan.slotOf(*other))
                        return plan.before(*other, *otherSlot, task, *slot);
                return false;
            default:
                return false;
            }
        });
        const bool logged = slot->rank == Plan::loggedRank;
        rows.insert(at, Entry{TaskRow,
                              taskKey(task.id),
                              std::string(slot->section),
                              {},
                              task.id,
                              reorders && !logged,
                              false,
                              std::nullopt});
    }
    addDerivedRows(plan, rows);
    apply(std::move(rows));

    // Rows that kept their place still show the task's new values.
    if (!change.updated.empty()) {
        const std::unordered_set<std::string_view> updated(change.updated.begin(),
                                                           change.updated.end());
        for (int row = 0; row < int(entries_.size()); ++row) {
            const Entry& entry = entries_[std::size_t(row)];
            if (entry.type == TaskRow && updated.contains(entry.recordID))
                emit dataChanged(index(row), index(row));
        }
    }
    return true;
}

void TaskListModel::componentComplete() {
    settingUp_ = false;
    refresh();
}

void TaskListModel::takeChange(const StoreChange& change) {
    // What the shorter searches listed may no longer hold.
    typedRows_.clear();
    updateRows([&] {
        if (!applyTaskChange(change)) {
            rebuild();
            // Tasks changed without names: any row may show new values.
            if (!entries_.empty())
                emit dataChanged(index(0), index(int(entries_.size()) - 1));
        }
    });
}

void TaskListModel::refresh() {
    updateRows([this] { rebuild(); });
}

void TaskListModel::updateRows(const std::function<void()>& update) {
    // Skipped until componentComplete() clears settingUp_, so the properties QML sets at creation
    // do not each trigger a build.
    if (settingUp_)
        return;
    // A row's handler may change the store while the rows are being applied; run once more then
    // rather than inside the walk.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    refreshAgain_ = false;
    update();
    while (refreshAgain_) {
        refreshAgain_ = false;
        // A rerun is always a full rebuild, whatever the first update was.
        rebuild();
    }
    refreshing_ = false;
    // Emitted once per outer update, however many reruns it took.
    emit contentChanged();
}

void TaskListModel::rebuild(bool searchTyped) {
    if (!store_) {
        listedNeedle_.reset();
        typedRows_.clear();
        apply({});
        return;
    }
    const std::string searchText = state_ ? state_->searchText() : std::string();
    const Plan plan(*store_, item_, searchText, showsFinished_);
    emptyMessage_ = emptyMessage(*store_, item_, searchText);
    // Typing on narrows a search: what the longer text finds is among the rows listed for the
    // shorter one, in the same order, so only those rows are tested again.
    const bool narrows = searchTyped && listedNeedle_ && !listedNeedle_->empty() &&
                         plan.needle().find(*listedNeedle_) != std::string::npos;
    // Erasing back to a search typed on before lists what it listed then: the store has not
    // changed since (any change forgets them).
    const auto typed =
        searchTyped
            ? std::find_if(typedRows_.rbegin(), typedRows_.rend(),
                           [&](const auto& earlier) { return earlier.first == plan.needle(); })
            : typedRows_.rend();
    std::vector<Entry> rows;
    if (typed != typedRows_.rend()) {
        rows = std::move(typed->second);
        // typedRows_ is a stack of shorter needles. Returning to one takes its rows and drops it
        // and every later entry; for example, [c, ca] erased back to "c" leaves the stack empty.
        typedRows_.erase(std::prev(typed.base()), typedRows_.end());
    } else if (narrows) {
        rows = stillListed(plan);
        // The shorter needle's task rows are saved before being narrowed, so erasing back can
        // restore them.
        typedRows_.emplace_back(*listedNeedle_, listedTaskRows());
    } else {
        // Any other rebuild forgets the saved rows.
        typedRows_.clear();
        rows = build(plan);
    }
    if (item_.kind() == SidebarItem::Kind::search)
        listedNeedle_ = plan.needle();
    else
        listedNeedle_.reset();
    addDerivedRows(plan, rows);
    apply(std::move(rows));
}

std::vector<TaskListModel::Entry> TaskListModel::listedTaskRows() const {
    std::vector<Entry> rows;
    // Task rows only: the derived rows are made again when these are reused.
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(rows),
                 [](const Entry& entry) { return entry.type == TaskRow; });
    return rows;
}

std::vector<TaskListModel::Entry> TaskListModel::stillListed(const Plan& plan) const {
    std::vector<Entry> rows;
    // Keeps the task rows whose task still matches, in their current order.
    for (const Entry& entry : entries_)
        if (const QuilmTask* task = taskOf(entry); task && plan.slotOf(*task))
            rows.push_back(entry);
    return rows;
}

void TaskListModel::refreshWithContext() {
    // refresh() leaves rows with equal entries unsignalled, but their badges show project, area
    // and day texts that may have changed.
    refresh();
    if (!entries_.empty())
        emit dataChanged(index(0), index(int(entries_.size()) - 1),
                         {DetailsRole, TitleRole, SpokenNameRole, SpokenDetailsRole});
}

void TaskListModel::apply(std::vector<Entry> fresh) {
    // newList_ is consumed by every apply, whichever path follows.
    if (std::exchange(newList_, false) && !entries_.empty() && !fresh.empty()) {
        replaceAll(std::move(fresh));
        return;
    }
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
    // Matching keys are counted from both ends; tail is bounded so the two runs never overlap. For
    // example, old [a, b, c, d] and new [a, x, c, d] give head 1 and tail 2, leaving b against x
    // in the middle.
    int head = 0;
    while (head < oldCount && head < newCount &&
           entries_[std::size_t(head)].key == fresh[std::size_t(head)].key)
        ++head;
    int tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           entries_[std::size_t(oldCount - 1 - tail)].key ==
               fresh[std::size_t(newCount - 1 - tail)].key)
        ++tail;
    // The tail goes first, using old indexes, before applyMiddle() changes how many rows there
    // are.
    updateContents(oldCount - tail, oldCount, fresh, newCount - tail);
    updateContents(0, head, fresh, 0);
    applyMiddle(head, oldCount - tail, fresh, newCount - tail);
}

void TaskListModel::resetTo(std::vector<Entry> fresh) {
    beginResetModel();
    entries_ = std::move(fresh);
    endResetModel();
}

// Removed and inserted rather than reset: a view may then give the old rows' delegates to the
// new rows instead of destroying them all and making new ones, which costs more than a frame.
void TaskListModel::replaceAll(std::vector<Entry> fresh) {
    beginRemoveRows({}, 0, int(entries_.size()) - 1);
    entries_.clear();
    endRemoveRows();
    beginInsertRows({}, 0, int(fresh.size()) - 1);
    entries_ = std::move(fresh);
    endInsertRows();
    emit rowsReplaced();
}

// Copies over the rows in [begin, end) that differ from fresh and emits one dataChanged per run of
// changed rows. The loop reaches end itself so that a run ending on the last row is flushed.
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

// Turns entries_[begin, end) into fresh[begin, freshEnd) with removals first, then inserts and
// moves, each reported to the view as it happens. end follows the row count as it changes.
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
        // Already in place: at most its contents changed.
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
        // A key the old rows lack starts a run of new rows, all inserted in one call.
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
        // When the wanted row stands just below, moving the row in the way down to its own place
        // is the one move needed. For example, old [b, a] and fresh [a, b]: b goes to 1 and a
        // lands at 0.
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
        // Otherwise the wanted row is pulled up from further down.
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

// The half-open range of adjacent task rows sharing the row's section; headers and other rows
// bound it.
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
    // Inserting before the row itself or the row after it would leave the order unchanged.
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
        if (const QuilmTask* task = taskOf(entries_[std::size_t(k)]))
            shown.push_back(*task);
    // A row whose task is gone cancels the move.
    if (shown.size() != std::size_t(last - first))
        return false;
    // The indexes are relative to the section's first task.
    store_->moveTasks(shown, {std::size_t(row - first)}, std::size_t(insertBefore - first));
    return true;
}

void TaskListModel::perform(const QString& taskID, TaskActionKind action, const QString& argument) {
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

#pragma once

// The rows of the task list pane for one SidebarItem, as one flat list model: group headers,
// task rows, trashed projects, the empty placeholder and a project's logged items, each row
// carrying its section (the group's id). A change of some tasks moves, inserts and removes only
// their rows; other changes rebuild the rows, applied as row removals, moves, insertions and
// changes, so that a view keeps its place and only the rows on screen are ever drawn. Rows hold
// ids: a row's task is read from the store when the view asks for it.

#include "Store/QuilmStore.h"
#include "Store/StoreChange.h"
#include "scene/SceneState.h"
#include "scene/SidebarItem.h"
#include "viewmodels/StoreWatch.h"
#include "viewmodels/TaskEnums.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quilm {

// The placeholder text of an empty pane; none for projects, areas and a search that finds a
// project.
std::optional<QString> emptyMessage(const QuilmStore& store, const SidebarItem& item,
                                    const std::string& searchText);
// The flower seed of the placeholder: fixed lists only.
std::optional<std::int64_t> emptySeed(const SidebarItem& item);
QString paneTitle(const QuilmStore& store, const SidebarItem& item);
// Whether rows can be dragged to a new place within their section.
bool sectionsReorder(const SidebarItem& item);
// Whether the pane offers the quick-add field.
bool offersQuickAdd(const SidebarItem& item);

class TaskListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(quilm::SceneState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(quilm::SidebarItem item READ item WRITE setItem NOTIFY itemChanged)
    // Whether a project's logged items are listed; false again for every new item.
    Q_PROPERTY(
        bool showsFinished READ showsFinished WRITE setShowsFinished NOTIFY showsFinishedChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(bool quickAdd READ quickAdd NOTIFY itemChanged)
    Q_PROPERTY(int count READ count NOTIFY contentChanged)

public:
    enum RowType { TaskRow, GroupHeaderRow, TrashedProjectRow, PlaceholderRow, LoggedToggleRow };
    Q_ENUM(RowType)

    enum Role {
        RowTypeRole = Qt::UserRole + 1,
        SectionRole,
        KeyRole,
        // A task's or project's id; a heading's id for its header.
        RecordIDRole,
        TitleRole,
        StatusRole,
        TrashedRole,
        DetailsRole,
        CheckboxRole,
        LeadingSwipeRole,
        TrailingSwipeRole,
        ReorderableRole,
        IsHeadingRole,
        SeedRole,
        HasSeedRole,
        SpokenNameRole,
        SpokenDetailsRole,
        // The keyboard stops on tasks, trashed projects, a heading (its options) and the
        // logged-items button; not on a day's header or the empty list's message.
        KeyboardStopRole,
    };

    explicit TaskListModel(QObject* parent = nullptr);

    QuilmStore* store() const { return store_.data(); }
    void setStore(QuilmStore* store);
    SceneState* state() const { return state_; }
    void setState(SceneState* state);
    const SidebarItem& item() const { return item_; }
    void setItem(const SidebarItem& item);
    bool showsFinished() const { return showsFinished_; }
    void setShowsFinished(bool shows);
    QString title() const;
    bool quickAdd() const { return offersQuickAdd(item_); }
    int count() const { return int(entries_.size()); }

    // Made in QML, the rows are built once, after store, state and item are all set.
    void classBegin() override { settingUp_ = true; }
    void componentComplete() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Rebuilds the rows from the store now.
    Q_INVOKABLE void refresh();
    // The row showing a task, or -1.
    Q_INVOKABLE int rowOfTask(const QString& taskID) const;
    // Drags the task row `row` so that it lands before the row `insertBefore` (the row count
    // for the end). Only within the row's own section, and only where the list reorders; gives
    // whether the store was asked to move it.
    Q_INVOKABLE bool moveRow(int row, int insertBefore);
    Q_INVOKABLE bool canMoveTo(int row, int insertBefore) const;
    // Row actions (see performTaskAction) and the task menu's entries.
    Q_INVOKABLE void perform(const QString& taskID, quilm::TaskActionType::Kind action,
                             const QString& argument = {});
    Q_INVOKABLE QVariantList menuEntries(const QString& taskID) const;
    // The header of a heading: "Delete Heading". The trashed-project row: "Put Back".
    Q_INVOKABLE void trashHeading(const QString& headingId);
    Q_INVOKABLE void restoreProject(const QString& projectId);

signals:
    void storeChanged();
    void stateChanged();
    void itemChanged();
    void showsFinishedChanged();
    void contentChanged();
    // Another item's rows took the place of all the old ones (all removed, then all inserted).
    void rowsReplaced();
    // The rows list what the new search text finds.
    void rowsSearched();

private:
    struct Entry {
        RowType type = TaskRow;
        std::string key;
        std::string section;
        QString title;
        std::string recordID;
        bool reorderable = false;
        bool isHeading = false;
        std::optional<std::int64_t> seed;

        bool operator==(const Entry&) const = default;
    };

    class Plan;

    std::vector<Entry> build(const Plan& plan);
    // Moves, inserts and removes the rows of the changed tasks; false when the rows must be
    // built afresh instead.
    bool applyTaskChange(const StoreChange& change);
    // The rows that follow from the task rows: Upcoming's day headers, the placeholder and the
    // logged-items toggle.
    void addDerivedRows(const Plan& plan, std::vector<Entry>& rows) const;
    void takeChange(const StoreChange& change);
    // Runs `update`, then rebuilds while the store changed during it; re-entrant calls only ask
    // for that rebuild.
    void updateRows(const std::function<void()>& update);
    // Builds the rows afresh and applies them; `searchTyped` when only the search text changed.
    void rebuild(bool searchTyped = false);
    // The task rows listed now that the plan still lists, in their order.
    std::vector<Entry> stillListed(const Plan& plan) const;
    std::vector<Entry> listedTaskRows() const;
    void apply(std::vector<Entry> fresh);
    void resetTo(std::vector<Entry> fresh);
    void replaceAll(std::vector<Entry> fresh);
    // Takes the changed contents of rows [begin, end) from fresh rows starting at freshBegin.
    void updateContents(int begin, int end, std::vector<Entry>& fresh, int freshBegin);
    // Turns rows [begin, end) into fresh rows [begin, freshEnd) by removals, insertions, moves
    // and changes; rows outside already match.
    void applyMiddle(int begin, int end, std::vector<Entry>& fresh, int freshEnd);
    // The first and one-past-last row of the task rows of a row's section.
    std::pair<int, int> sectionRange(int row) const;
    void refreshWithContext();
    const QuilmTask* taskOf(const Entry& entry) const;

    QPointer<QuilmStore> store_;
    // The rows' own tables, and the ones only their badges and titles read.
    StoreWatch tasksWatch_, rowsWatch_, contextWatch_;
    QPointer<SceneState> state_;
    SidebarItem item_;
    bool showsFinished_ = false;
    std::vector<Entry> entries_;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    bool settingUp_ = false;
    // The next rows are another item's: they replace the old rows as a whole.
    bool newList_ = false;
    // Read on a rebuild; no task change alters them.
    std::optional<QString> emptyMessage_;
    // The search the task rows were listed for, while a search shows.
    std::optional<std::string> listedNeedle_;
    // The task rows of each shorter search that typing on narrowed, oldest first, while the store
    // stays as it was.
    std::vector<std::pair<std::string, std::vector<Entry>>> typedRows_;
    // A project's finished tasks, counted on the toggle.
    std::unordered_set<std::string> finished_;
};

} // namespace quilm

#pragma once

// The sidebar's rows, in sections: the seven lists; "Projects" (projects without an area); one
// section per area, its row first and then its projects; "Tags". Also the sidebar's actions:
// selecting, dropping tasks on rows, the Add menu, the project and area menus and Sync Now.
//
// The rows follow the store: each change of a table it reads marks the pieces built from that
// table stale and asks for one refresh, which runs once the current event is done, so that an
// edit touching several tables rebuilds the rows once. refresh() runs it at once. A change of
// some tasks updates the badges and tags from those tasks alone: what each task adds to them is
// kept, so that a change can take back what the task added before.

#include "Store/QuilmStore.h"
#include "scene/SceneState.h"
#include "scene/SidebarItem.h"
#include "viewmodels/StoreWatch.h"
#include "viewmodels/TaskEnums.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quilm {

struct SidebarRow {
    SidebarItem item;
    QString title;
    QString symbol;
    // A palette colour's name; empty for the text colour.
    QString tint;
    // 0 shows no badge.
    int badge = 0;
    // "lists", "projects", "area:<id>" or "tags".
    QString section;

    bool operator==(const SidebarRow&) const = default;
};

class SidebarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(quilm::SceneState* state READ state WRITE setState NOTIFY stateChanged)
    // The row of the window's selection; -1 when it is not in the sidebar.
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    // The targets of "Move to Area": [{id, title}] of the live areas in order.
    Q_PROPERTY(QVariantList areaChoices READ areaChoices NOTIFY areaChoicesChanged)

public:
    enum Role {
        ItemRole = Qt::UserRole + 1,
        KindRole,
        RecordIDRole,
        TitleRole,
        SymbolRole,
        TintRole,
        BadgeRole,
        SectionRole,
    };

    explicit SidebarModel(QObject* parent = nullptr);

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    SceneState* state() const { return state_; }
    void setState(SceneState* state);
    int selectedRow() const { return selectedRow_; }
    QVariantList areaChoices() const { return areaChoices_; }
    const std::vector<SidebarRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows up to date now when a refresh is pending.
    Q_INVOKABLE void refresh();
    // The header of a section: "Projects", "Tags", or nothing.
    Q_INVOKABLE QString sectionTitle(const QString& section) const;

    // Selects the row's item; the search text stays as it is.
    Q_INVOKABLE void select(int row);
    // Task ids dropped as plain text on a row: the known ones are filed there, the others
    // ignored. True when one was known.
    Q_INVOKABLE bool dropTasks(const QStringList& texts, const quilm::SidebarItem& target);
    // Leaves the area first when it is the one shown.
    Q_INVOKABLE void deleteArea(const QString& id);
    // Creates "New Project" / "New Area" and shows it.
    Q_INVOKABLE void newProject();
    Q_INVOKABLE void newArea();
    // The project row's menu; none of them changes the selection. `status` is "completed" or
    // "canceled"; an empty area id takes the project out of its area.
    Q_INVOKABLE void setProjectStatus(const QString& id, quilm::TaskStatusType::Status status);
    Q_INVOKABLE void moveProjectToArea(const QString& id, const QString& areaId);
    Q_INVOKABLE void trashProject(const QString& id);
    Q_INVOKABLE void syncNow();

signals:
    void storeChanged();
    void stateChanged();
    void selectedRowChanged();
    void areaChoicesChanged();

private:
    // Counts and Tags walk every task; Rows only puts the pieces together again.
    enum Stale { Counts = 1, Tags = 2, Structure = 4, Rows = 8 };

    // What one open task adds to the badges and the tags: its tags are a stretch of tagPool_, by
    // number.
    struct Share {
        bool inbox = false;
        bool today = false;
        std::uint32_t firstTag = 0;
        std::uint32_t tagCount = 0;
    };
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const {
            return std::hash<std::string_view>{}(tag);
        }
    };

    void markStale(int pieces);
    void rebuild(int pieces);
    void takeChange(const StoreChange& change);
    // Numbers the task's tags as it goes.
    Share shareOf(const QuilmTask& task);
    std::uint32_t tagNumber(const std::string& tag);
    // Drops the tag stretches of shares taken back once they outweigh the kept ones.
    void compactTagPool();
    // Adds (sign 1) or takes back (sign -1) a task's share; true when a tag came or went.
    bool count(const Share& share, int sign);
    void makeTagRows();
    void applyRows(std::vector<SidebarRow> rows);
    void updateSelectedRow();

    QPointer<QuilmStore> store_;
    QPointer<SceneState> state_;
    StoreWatch tasksWatch_, todayWatch_, structureWatch_;
    QMetaObject::Connection selectionConnection_;
    int stale_ = 0;
    bool refreshQueued_ = false;

    // The pieces the rows are made of.
    int inboxCount_ = 0;
    int todayCount_ = 0;
    std::unordered_map<std::string, Share> shares_;
    // The tags seen, by number: name and how many open tasks carry it.
    std::unordered_map<std::string, std::uint32_t, TagHash, std::equal_to<>> tagNumbers_;
    std::vector<std::string> tagNames_;
    std::vector<int> tagUses_;
    // The shares' tag numbers, one stretch per share; keptTags_ of them belong to kept shares.
    std::vector<std::uint32_t> tagPool_;
    std::size_t keptTags_ = 0;
    std::vector<SidebarRow> tagRows_;
    std::vector<SidebarRow> structureRows_;

    std::vector<SidebarRow> rows_;
    int selectedRow_ = -1;
    QVariantList areaChoices_;
};

} // namespace quilm

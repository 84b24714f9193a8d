#pragma once

// Which header the list pane shows for an item, and the parts of the plain ones: the title row
// of a list, a tag or the search; the Logbook's count of tasks that bloomed this week; the
// Trash's "Empty Trash". A project or area gets its own header only while the store has it.

#include "Store/QuilmStore.h"
#include "scene/SidebarItem.h"
#include "viewmodels/StoreWatch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quilm {

class ListHeaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(quilm::SidebarItem item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(quilm::ListHeaderModel::Header header READ header NOTIFY headerChanged)
    // The title row of every header but the project's and the area's.
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY itemChanged)
    // A palette colour's name.
    Q_PROPERTY(QString tint READ tint NOTIFY itemChanged)
    // The Logbook: tasks completed in the last seven days, and the flowers drawn for them.
    Q_PROPERTY(int bloomed READ bloomed NOTIFY countsChanged)
    Q_PROPERTY(int flowerCount READ flowerCount NOTIFY countsChanged)
    Q_PROPERTY(QString bloomedText READ bloomedText NOTIFY countsChanged)
    // The Trash: "Empty Trash" is off while nothing is trashed.
    Q_PROPERTY(bool trashIsEmpty READ trashIsEmpty NOTIFY countsChanged)

public:
    // The title row alone (plain lists and tags), a header of its own, or none.
    enum class Header { None, Title, Logbook, Trash, Search, Project, Area };
    Q_ENUM(Header)

    static constexpr int maxFlowers = 7;

    using QObject::QObject;

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    SidebarItem item() const { return item_; }
    void setItem(const SidebarItem& item);
    Header header() const { return header_; }
    QString title() const;
    QString symbol() const;
    QString tint() const;
    int bloomed() const { return bloomed_; }
    int flowerCount() const { return std::min(bloomed_, maxFlowers); }
    QString bloomedText() const;
    bool trashIsEmpty() const { return trashIsEmpty_; }

    Q_INVOKABLE void emptyTrash();

signals:
    void storeChanged();
    void itemChanged();
    void headerChanged();
    void countsChanged();

private:
    void update();

    QPointer<QuilmStore> store_;
    StoreWatch watch_;
    SidebarItem item_ = SidebarItem::forList(ListKind::inbox);
    Header header_ = Header::Title;
    int bloomed_ = 0;
    bool trashIsEmpty_ = true;
};

} // namespace quilm

#pragma once

// The "New To-Do" field at the top of a list: a typed title becomes an open task filed so that
// it shows in the list being looked at.

#include "Store/QuilmStore.h"
#include "scene/SidebarItem.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quilm {

// The draft for a typed title in a list, or none for a blank title. The title is trimmed of
// spaces, tabs and the other space separators at both ends; line breaks stay.
std::optional<TaskDraft> quickAddDraft(const QString& title, const SidebarItem& item);

class QuickAddModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(quilm::SidebarItem item MEMBER item_ NOTIFY itemChanged)

public:
    explicit QuickAddModel(QObject* parent = nullptr);

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);

    // Adds the task; false (nothing added) for a blank title.
    Q_INVOKABLE bool submit(const QString& title);

signals:
    void storeChanged();
    void itemChanged();
    // A task was added, so that the list can bring its row into view.
    void added(const QString& taskID);

private:
    QPointer<QuilmStore> store_;
    SidebarItem item_;
};

} // namespace quilm

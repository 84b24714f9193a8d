#pragma once

// What one window shows and what the user is doing in it: the sidebar's selection, the task row
// open as the inline editor, the search text, and two request counters through which menu
// commands reach the window's views. A whole new value notifies only when it differs; a counter
// notifies on every increase.

#include "scene/SidebarItem.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quilm {

// Not final: QML makes its instances through a subclass of its own.
class SceneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Empty while no row is open.
    Q_PROPERTY(QString expandedTaskID READ expandedTaskIDText WRITE setExpandedTaskIDText
                   NOTIFY expandedTaskIDChanged)
    Q_PROPERTY(QString searchText READ searchTextQ WRITE setSearchTextQ NOTIFY searchTextChanged)
    Q_PROPERTY(qint64 quickAddRequest READ quickAddRequest NOTIFY quickAddRequestChanged)
    Q_PROPERTY(qint64 findRequest READ findRequest NOTIFY findRequestChanged)
    // What the list pane shows: the search item while the trimmed search text is not empty,
    // the selection otherwise.
    Q_PROPERTY(bool hasCurrentItem READ hasCurrentItem NOTIFY currentItemChanged)
    Q_PROPERTY(quilm::SidebarItem currentItem READ currentItemValue NOTIFY currentItemChanged)

public:
    explicit SceneState(QObject* parent = nullptr);
    SceneState(std::optional<SidebarItem> selection, QObject* parent = nullptr);

    const std::optional<SidebarItem>& selection() const { return selection_; }
    // A different value closes the editor.
    void setSelection(std::optional<SidebarItem> selection);
    const std::optional<std::string>& expandedTaskID() const { return expandedTaskID_; }
    void setExpandedTaskID(std::optional<std::string> id);
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    std::int64_t quickAddRequest() const { return quickAddRequest_; }
    std::int64_t findRequest() const { return findRequest_; }

    std::optional<SidebarItem> currentItem() const;

    // Closes the editor, clears the search and selects the item.
    void show(const SidebarItem& item);
    void requestQuickAdd();
    void requestFind();

    // QML forms of the above.
    QString expandedTaskIDText() const;
    void setExpandedTaskIDText(const QString& id);
    QString searchTextQ() const { return QString::fromStdString(searchText_); }
    void setSearchTextQ(const QString& text) { setSearchText(text.toStdString()); }
    bool hasCurrentItem() const { return currentItem().has_value(); }
    SidebarItem currentItemValue() const { return currentItem().value_or(SidebarItem()); }
    Q_INVOKABLE void clearSelection() { setSelection(std::nullopt); }
    // True once per opening of a row: the editor made for it takes the keyboard. An editor the
    // list makes again for the same opening (scrolled back into view, shown in a search being
    // typed) gets false and leaves the keyboard where the user is typing.
    Q_INVOKABLE bool claimEditorFocus();
    // For QML: a project button shows its project.
    Q_INVOKABLE void showProject(const QString& id);

signals:
    void selectionChanged();
    void expandedTaskIDChanged();
    void searchTextChanged();
    void quickAddRequestChanged();
    void findRequestChanged();
    void currentItemChanged();

private:
    void emitCurrentIfChanged(const std::optional<SidebarItem>& before);

    std::optional<SidebarItem> selection_;
    std::optional<std::string> expandedTaskID_;
    bool editorFocusPending_ = false;
    std::string searchText_;
    std::int64_t quickAddRequest_ = 0;
    std::int64_t findRequest_ = 0;
};

} // namespace quilm

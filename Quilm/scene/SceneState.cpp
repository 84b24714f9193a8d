/*
 * Keeps one window's navigation state and tells QML about changes. Each setter returns early on an
 * equal value. setSelection() and setSearchText() save currentItem() before they change anything
 * and emit currentItemChanged only when the item derived from search and selection actually
 * differs. show() and requestQuickAdd() are built from these setters, so they notify the same way.
 */
#include "scene/SceneState.h"

#include <utility>

namespace quilm {

namespace {

// Spaces and tabs only: a search text of line breaks still counts as a search.
bool isBlank(const std::string& text) {
    // An empty text gives npos and counts as blank, and so does "  \t". A text holding "\n" has a
    // character outside the set, so it counts as a search.
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

SceneState::SceneState(QObject* parent) : QObject(parent) {}

SceneState::SceneState(std::optional<SidebarItem> selection, QObject* parent) : QObject(parent) {
    setSelection(std::move(selection));
}

void SceneState::setSelection(std::optional<SidebarItem> selection) {
    if (selection == selection_)
        return;
    const std::optional<SidebarItem> before = currentItem();
    selection_ = std::move(selection);
    // Any change of what is shown closes the open row. Because the id goes null, the pending
    // editor focus is dropped as well.
    setExpandedTaskID(std::nullopt);
    emit selectionChanged();
    emitCurrentIfChanged(before);
}

void SceneState::setExpandedTaskID(std::optional<std::string> id) {
    if (id == expandedTaskID_)
        return;
    expandedTaskID_ = std::move(id);
    // Opening a row arms the focus claim, and closing it disarms it. Switching straight to another
    // row arms it again.
    editorFocusPending_ = expandedTaskID_.has_value();
    emit expandedTaskIDChanged();
}

bool SceneState::claimEditorFocus() {
    // Hands back the pending flag and clears it, so only the first caller after an opening gets
    // true.
    return std::exchange(editorFocusPending_, false);
}

void SceneState::setSearchText(std::string text) {
    if (text == searchText_)
        return;
    const std::optional<SidebarItem> before = currentItem();
    searchText_ = std::move(text);
    emit searchTextChanged();
    emitCurrentIfChanged(before);
}

std::optional<SidebarItem> SceneState::currentItem() const {
    if (!isBlank(searchText_))
        return SidebarItem::forSearch();
    return selection_;
}

void SceneState::show(const SidebarItem& item) {
    setExpandedTaskID(std::nullopt);
    // Each step notifies on its own. currentItemChanged can therefore arrive once for the cleared
    // search and once more for the new selection.
    setSearchText({});
    setSelection(item);
}

void SceneState::requestQuickAdd() {
    const bool needsInbox = !selection_ || *selection_ == SidebarItem::forList(ListKind::logbook) ||
                            *selection_ == SidebarItem::forList(ListKind::trash) ||
                            currentItem() == SidebarItem::forSearch();
    if (needsInbox)
        show(SidebarItem::forList(ListKind::inbox));
    // Even when the Inbox was already showing, any open row closes before the counter moves.
    setExpandedTaskID(std::nullopt);
    ++quickAddRequest_;
    emit quickAddRequestChanged();
}

void SceneState::requestFind() {
    ++findRequest_;
    emit findRequestChanged();
}

QString SceneState::expandedTaskIDText() const {
    return expandedTaskID_ ? QString::fromStdString(*expandedTaskID_) : QString();
}

void SceneState::setExpandedTaskIDText(const QString& id) {
    // An empty text means no row is open. It never becomes an empty id.
    setExpandedTaskID(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

void SceneState::showProject(const QString& id) {
    show(SidebarItem::forProject(id.toStdString()));
}

void SceneState::emitCurrentIfChanged(const std::optional<SidebarItem>& before) {
    if (currentItem() != before)
        emit currentItemChanged();
}

} // namespace quilm

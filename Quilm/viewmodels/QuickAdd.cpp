/*
 * Turns a typed title into a task draft placed according to the sidebar item being shown, and lets
 * QML submit it to the store. quickAddDraft does the trimming, clamping and placement;
 * QuickAddModel only adds the draft and announces the new task's id.
 */
#include "viewmodels/QuickAdd.h"

#include "viewmodels/TextLimits.h"

#include "Model/Limits.h"
#include "Model/Text.h"

namespace quilm {

std::optional<TaskDraft> quickAddDraft(const QString& title, const SidebarItem& item) {
    const QString trimmed = trimSpacesAndTabs(title);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Trimming comes before clamping, so the limit counts only the characters that are kept.
    TaskDraft draft(clampedTo(trimmed, limits::title).toStdString());
    switch (item.kind()) {
    case SidebarItem::Kind::project:
        draft.projectId = item.value();
        break;
    case SidebarItem::Kind::area:
        draft.areaId = item.value();
        break;
    case SidebarItem::Kind::tag:
        draft.tags = {item.value()};
        break;
    case SidebarItem::Kind::search:
        break;
    case SidebarItem::Kind::list:
        // Upcoming files the task for tomorrow; the other lists, Inbox, Logbook and Trash among
        // them, leave the draft's default when.
        switch (item.list()) {
        case ListKind::today:
            draft.when = WhenInput::today();
            break;
        case ListKind::upcoming:
            draft.when = WhenInput::tomorrow();
            break;
        case ListKind::anytime:
            draft.when = WhenInput::anytime();
            break;
        case ListKind::someday:
            draft.when = WhenInput::someday();
            break;
        default:
            break;
        }
        break;
    }
    return draft;
}

QuickAddModel::QuickAddModel(QObject* parent) : QObject(parent) {}

void QuickAddModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    emit storeChanged();
}

bool QuickAddModel::submit(const QString& title) {
    auto draft = quickAddDraft(title, item_);
    // Also false when no store is set; then nothing is added and no signal fires.
    if (!draft || !store_)
        return false;
    const QuilmTask task = store_->addTask(*draft);
    emit added(QString::fromStdString(task.id));
    return true;
}

} // namespace quilm

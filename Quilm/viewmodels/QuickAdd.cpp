#include "viewmodels/QuickAdd.h"

#include "viewmodels/TextLimits.h"
#include "viewmodels/ViewHelpers.h"

#include "Model/Limits.h"

namespace quilm {

namespace {

bool isSpaceNotBreak(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

std::optional<TaskDraft> quickAddDraft(const QString& title, const SidebarItem& item) {
    const QString trimmed = trimmedBy(title, isSpaceNotBreak);
    if (trimmed.isEmpty())
        return std::nullopt;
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

void QuickAddModel::setStoreObject(QObject* object) {
    if (rebindStore(store_, object, this))
        emit storeChanged();
}

bool QuickAddModel::submit(const QString& title) {
    auto draft = quickAddDraft(title, item_);
    if (!draft || !store_)
        return false;
    store_->addTask(*draft);
    return true;
}

} // namespace quilm

#include "Model/Records.h"

#include <algorithm>
#include <string_view>

namespace quilm {

namespace {

// Days and timestamps compare as text; a missing one counts as the empty text.
std::string_view textOf(const std::optional<Day>& day) {
    return day ? std::string_view(day->rawValue()) : std::string_view();
}

std::string_view textOf(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

} // namespace

bool QuilmTask::isIn(ListKind list, const Day& today) const {
    if (list == ListKind::trash) {
        return deletedAt.has_value();
    }
    if (deletedAt) {
        return false;
    }
    if (list == ListKind::logbook) {
        return status != TaskStatus::open;
    }
    if (status != TaskStatus::open) {
        return false;
    }
    const bool scheduledAhead = scheduledFor && *scheduledFor > today;
    const bool scheduledByToday = scheduledFor && *scheduledFor <= today;
    const bool dueByToday = deadline && *deadline <= today;
    switch (list) {
    case ListKind::inbox:
        return when == Bucket::inbox;
    case ListKind::today:
        return when != Bucket::inbox && (scheduledByToday || (dueByToday && !scheduledAhead));
    case ListKind::upcoming:
        return scheduledAhead;
    case ListKind::anytime:
        return when == Bucket::anytime && !scheduledAhead;
    case ListKind::someday:
        return when == Bucket::someday && !scheduledAhead;
    case ListKind::logbook:
    case ListKind::trash:
        break;
    }
    return false;
}

// Tasks tying on a list's key come in the order they were placed in, then the older first;
// finished or trashed at the same moment (a project's tasks), the older first. Never by the
// id, which is random, so that a list has one order on every device and every run.
bool positionOrder(const QuilmTask& left, const QuilmTask& right) {
    if (left.position != right.position) {
        return left.position < right.position;
    }
    return left.createdAt < right.createdAt;
}

bool upcomingOrder(const QuilmTask& left, const QuilmTask& right) {
    const std::string_view l = textOf(left.scheduledFor);
    const std::string_view r = textOf(right.scheduledFor);
    if (l != r) {
        return l < r;
    }
    return positionOrder(left, right);
}

bool logbookOrder(const QuilmTask& left, const QuilmTask& right) {
    const std::string_view l = textOf(left.completedAt);
    const std::string_view r = textOf(right.completedAt);
    if (l != r) {
        return l > r;
    }
    return left.createdAt < right.createdAt;
}

bool trashOrder(const QuilmTask& left, const QuilmTask& right) {
    const std::string_view l = textOf(left.deletedAt);
    const std::string_view r = textOf(right.deletedAt);
    if (l != r) {
        return l > r;
    }
    return left.createdAt < right.createdAt;
}

TaskOrder orderFor(std::optional<ListKind> list) {
    if (!list) {
        return positionOrder;
    }
    switch (*list) {
    case ListKind::upcoming:
        return upcomingOrder;
    case ListKind::logbook:
        return logbookOrder;
    case ListKind::trash:
        return trashOrder;
    case ListKind::inbox:
    case ListKind::today:
    case ListKind::anytime:
    case ListKind::someday:
        break;
    }
    return positionOrder;
}

std::vector<QuilmTask> sorted(std::vector<QuilmTask> tasks, std::optional<ListKind> list) {
    std::stable_sort(tasks.begin(), tasks.end(), orderFor(list));
    return tasks;
}

} // namespace quilm

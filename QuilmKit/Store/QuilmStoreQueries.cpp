// The read side of the store: lists and numbers computed from the record maps and today's day.

#include "Store/QuilmStore.h"

#include "Store/RecordWalk.h"
#include "Store/TextSearch.h"

#include <algorithm>
#include <set>

namespace quilm {

namespace {

// Filters a map and sorts pointers to the kept records. The maps hand out records in hash order,
// which changes as they are rebuilt; the list's stable sort is therefore handed them in id
// order, so that records tying on the list's key keep one order and a list never reorders
// itself on a refresh.
template <class Record, class Keep, class Less>
std::vector<const Record*> collectRefs(const RecordMap<Record>& map, Keep keep, Less less) {
    // Holds pointers to the records the walk hands out, so the list reads the stored records
    // rather than copies.
    std::vector<const Record*> kept;
    forEachRecord(map, [&](const Record& record) {
        if (keep(record))
            kept.push_back(&record);
    });
    // Example: two tasks at the same position with ids "a" and "b" come out a then b on every
    // call, whatever the map's order.
    std::sort(kept.begin(), kept.end(),
              [](const Record* left, const Record* right) { return left->id < right->id; });
    // Stable, so the id order from the pass above decides every tie on `less`.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Record* left, const Record* right) { return less(*left, *right); });
    return kept;
}

template <class Record> std::vector<Record> copies(const std::vector<const Record*>& records) {
    // Copies keep the sorted order of the refs.
    std::vector<Record> result;
    result.reserve(records.size());
    for (const Record* record : records)
        result.push_back(*record);
    return result;
}

template <class Record, class Keep, class Less>
std::vector<Record> collect(const RecordMap<Record>& map, Keep keep, Less less) {
    return copies(collectRefs(map, keep, less));
}

bool isOpenLive(const QuilmTask& task) {
    return task.status == TaskStatus::open && !task.deletedAt;
}

// Ignores deletedAt: callers that want live records test it on their own.
bool isFinished(const QuilmTask& task) {
    return task.status != TaskStatus::open;
}

template <class Record> bool positionLess(const Record& left, const Record& right) {
    return left.position < right.position;
}

template <class Record> bool deletedAtDescending(const Record& left, const Record& right) {
    // A missing stamp counts as empty text, which sorts after any stamp in this descending order.
    auto text = [](const std::optional<std::string>& stamp) {
        return stamp ? std::string_view(*stamp) : std::string_view();
    };
    // Stamps compare as text, later text first.
    return text(left.deletedAt) > text(right.deletedAt);
}

} // namespace

std::vector<const QuilmTask*> QuilmStore::taskRefs(ListKind list) const {
    // Membership depends on today_, so a list can change when the day changes with no record
    // changing.
    const Day& day = today_;
    TaskOrder order = orderFor(list);
    return collectRefs(
        tasks_, [&](const QuilmTask& task) { return isIn(task, list, day); }, order);
}

std::vector<QuilmTask> QuilmStore::tasks(ListKind list) const {
    return copies(taskRefs(list));
}

std::size_t QuilmStore::count(ListKind list) const {
    const Day& day = today_;
    // Same test as taskRefs without the sort, so it equals the size of tasks(list).
    return countRecords(tasks_, [&](const QuilmTask& task) { return isIn(task, list, day); });
}

std::vector<const QuilmTask*> QuilmStore::openTaskRefs(TaskField field, std::string_view id) const {
    return collectRefs(
        tasks_,
        [&](const QuilmTask& task) {
            // Any field other than projectId reads areaId.
            const std::optional<std::string>& value =
                field == TaskField::projectId ? task.projectId : task.areaId;
            // A task without the field never matches.
            return isOpenLive(task) && value && *value == id;
        },
        positionLess<QuilmTask>);
}

std::vector<const QuilmTask*> QuilmStore::openTaskRefsInProject(std::string_view projectId) const {
    return openTaskRefs(TaskField::projectId, projectId);
}

std::vector<QuilmTask> QuilmStore::openTasksInProject(std::string_view projectId) const {
    return copies(openTaskRefsInProject(projectId));
}

std::vector<const QuilmTask*> QuilmStore::openTaskRefsInArea(std::string_view areaId) const {
    return openTaskRefs(TaskField::areaId, areaId);
}

std::vector<QuilmTask> QuilmStore::openTasksInArea(std::string_view areaId) const {
    return copies(openTaskRefsInArea(areaId));
}

std::vector<const QuilmTask*> QuilmStore::openTaskRefsTagged(std::string_view tag) const {
    // The tag is lowercased once; each of a task's tags is compared against it without regard to
    // case.
    const std::string wanted = lowerCased(tag);
    return collectRefs(
        tasks_,
        [&](const QuilmTask& task) {
            return isOpenLive(task) &&
                   std::any_of(task.tags.begin(), task.tags.end(), [&](const std::string& own) {
                       return equalsLowerCased(own, wanted);
                   });
        },
        positionLess<QuilmTask>);
}

std::vector<QuilmTask> QuilmStore::openTasksTagged(std::string_view tag) const {
    return copies(openTaskRefsTagged(tag));
}

std::vector<const QuilmTask*> QuilmStore::searchTaskRefs(std::string_view query) const {
    const std::string needle = searchNeedle(query);
    // An empty needle gives no results rather than every task.
    if (needle.empty())
        return {};
    auto matches = [&](const QuilmTask& task) {
        if (task.deletedAt)
            return false;
        if (containsLowerCased(task.title, needle) || containsLowerCased(task.notes, needle))
            return true;
        return std::any_of(task.tags.begin(), task.tags.end(),
                           [&](const std::string& tag) { return containsLowerCased(tag, needle); });
    };
    // Unfinished matches come first by position, then finished ones in logbook order; trashed
    // tasks are in neither.
    std::vector<const QuilmTask*> result = collectRefs(
        tasks_, [&](const QuilmTask& task) { return !isFinished(task) && matches(task); },
        positionLess<QuilmTask>);
    std::vector<const QuilmTask*> finished = collectRefs(
        tasks_, [&](const QuilmTask& task) { return isFinished(task) && matches(task); },
        logbookOrder);
    result.insert(result.end(), finished.begin(), finished.end());
    return result;
}

std::vector<QuilmTask> QuilmStore::searchTasks(std::string_view query) const {
    return copies(searchTaskRefs(query));
}

std::vector<Project> QuilmStore::searchProjects(std::string_view query) const {
    const std::string needle = searchNeedle(query);
    if (needle.empty())
        return {};
    // Only active projects, matched on title and notes; tags play no part here.
    std::vector<Project> result = activeProjects();
    std::erase_if(result, [&](const Project& project) {
        return !containsLowerCased(project.title, needle) &&
               !containsLowerCased(project.notes, needle);
    });
    return result;
}

std::vector<const QuilmTask*>
QuilmStore::finishedTaskRefsInProject(std::string_view projectId) const {
    return collectRefs(
        tasks_,
        [&](const QuilmTask& task) {
            // A task with no project never matches; any status other than open counts as finished.
            return task.projectId && *task.projectId == projectId && !task.deletedAt &&
                   isFinished(task);
        },
        logbookOrder);
}

std::vector<QuilmTask> QuilmStore::finishedTasksInProject(std::string_view projectId) const {
    return copies(finishedTaskRefsInProject(projectId));
}

std::vector<Heading> QuilmStore::headingsInProject(std::string_view projectId) const {
    return collect(
        headings_,
        [&](const Heading& heading) {
            return heading.projectId == projectId && !heading.deletedAt;
        },
        positionLess<Heading>);
}

std::vector<Project> QuilmStore::activeProjects() const {
    return collect(
        projects_, [](const Project& project) { return project.isActive(); },
        positionLess<Project>);
}

std::vector<Project> QuilmStore::activeProjects(const std::optional<std::string>& areaId) const {
    std::vector<Project> result = activeProjects();
    // A missing areaId keeps only the projects with no area; a set one keeps that area's projects.
    std::erase_if(result, [&](const Project& project) { return project.areaId != areaId; });
    return result;
}

std::vector<Area> QuilmStore::activeAreas() const {
    return collect(
        areas_, [](const Area& area) { return !area.deletedAt; }, positionLess<Area>);
}

std::vector<std::string> QuilmStore::allTags() const {
    // Byte order of UTF-8 text is code-point order.
    std::set<std::string, std::less<>> tags;
    // Only open live tasks add tags; the set merges duplicates but keeps different cases, so
    // "Home" and "home" both appear.
    for (const auto& [id, task] : tasks_) {
        if (isOpenLive(task))
            tags.insert(task.tags.begin(), task.tags.end());
    }
    // Returned in the set's sorted order.
    return {tags.begin(), tags.end()};
}

std::vector<Project> QuilmStore::trashedProjects() const {
    return collect(
        projects_, [](const Project& project) { return project.deletedAt.has_value(); },
        deletedAtDescending<Project>);
}

bool QuilmStore::trashIsEmpty() const {
    auto trashed = [](const auto& entry) { return entry.second.deletedAt.has_value(); };
    // Only tasks and projects count: trashed areas or headings alone leave the Trash reported
    // empty.
    return std::none_of(tasks_.begin(), tasks_.end(), trashed) &&
           std::none_of(projects_.begin(), projects_.end(), trashed);
}

std::int64_t QuilmStore::bloomedThisWeek() const {
    // 604800 seconds is seven days; the cutoff is now minus that, in UTC as ISO text, and compared
    // as text with completedAt.
    const std::string cutoff = now_().toUTC().addSecs(-604800).toString(Qt::ISODate).toStdString();
    return countRecords(tasks_, [&](const QuilmTask& task) {
        // Only completed tasks count, not other closed statuses, and trashed ones are left out.
        return !task.deletedAt && task.status == TaskStatus::completed && task.completedAt &&
               *task.completedAt >= cutoff;
    });
}

} // namespace quilm

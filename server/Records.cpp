/*
 * Carries out the record writes and reads behind the data routes. A write parses the JSON body
 * into a per-kind field struct, then opens a Write around one storage transaction. It looks up the
 * record, applies the change through Kind<R>, stores each changed record with the account's next
 * revision and commits; a create or update that grows the account past its quota is refused. A
 * read opens a read transaction and returns a PieceWriter that produces the JSON piece by piece:
 * PullWriter for sync, section by section, and TaskListWriter for one ordered task list. forKind
 * turns a RecordKind into the record type the templates need.
 */
#include "Records.h"

#include "RequestBody.h"

#include "Model/JSON.h"
#include "Model/Records.h"
#include "Model/Wire.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <type_traits>

namespace quilm::server {

namespace {

// "when": a bucket name, or a day, which means the Anytime bucket scheduled for that day.
struct WhenValue {
    // Defaults to inbox with no day. whenOf pairs a day only with Bucket::anytime.
    Bucket bucket = Bucket::inbox;
    std::optional<Day> day;
};

// A task body; "id" is read for a new task only.
struct TaskFields : TaskWriteFields<WhenValue> {
    std::optional<std::string> id;
};

struct ProjectFields {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<WhenValue> when;
    // The outer optional is empty when the member was not sent. An inner empty means null was
    // sent, which clears the deadline.
    std::optional<std::optional<Day>> deadline;
    // Same two levels as deadline: not sent leaves the area as it is, and null takes it away.
    std::optional<std::optional<std::string>> areaId;
    std::optional<std::vector<std::string>> tags;
    std::optional<double> position;
    std::optional<TaskStatus> status;
};

// Areas and headings; projectId is read for a new heading only.
struct GroupFields {
    std::optional<std::string> id;
    std::optional<std::string> projectId;
    std::optional<std::string> title;
    std::optional<double> position;
};

// Absent gives nullopt, which means no change. Null and unknown text fail. A bucket name is tried
// before a day, and "2026-03-05" becomes anytime with that day.
std::optional<WhenValue> whenOf(const JSONIn& in) {
    std::optional<JSONIn> child = in.member("when");
    if (!child)
        return std::nullopt;
    if (child->isNull())
        child->fail("must not be null");
    const std::string text = child->str();
    if (std::optional<Bucket> bucket = enumFrom<Bucket>(text))
        return WhenValue{*bucket, std::nullopt};
    if (isCalendarDay(text))
        return WhenValue{Bucket::anytime, Day(text)};
    child->fail("unknown value \"" + text + "\": expected inbox, anytime, someday or a day");
}

// Null gives an engaged optional holding nullopt, which clears the deadline; absent gives nullopt
// and leaves it as it is.
std::optional<std::optional<Day>> deadlineOf(const JSONIn& in) {
    std::optional<JSONIn> child = in.member("deadline");
    if (!child)
        return std::nullopt;
    if (child->isNull())
        return std::optional<Day>();
    const std::string text = child->str();
    if (!isCalendarDay(text))
        child->fail("\"" + text + "\" is not a day such as 2026-03-05");
    return std::optional<Day>(Day(text));
}

// Checks the number of tags before reading them, then each tag against the per-tag length limit;
// an empty array is allowed and clears the tags.
std::optional<std::vector<std::string>> tagsOf(const JSONIn& in) {
    std::optional<JSONIn> child = in.member("tags");
    if (!child)
        return std::nullopt;
    if (child->isNull())
        child->fail("must not be null");
    const std::vector<JSONIn> items = child->items();
    if (items.size() > limits::tags)
        child->fail("more than " + std::to_string(limits::tags) + " tags");
    std::vector<std::string> tags;
    tags.reserve(items.size());
    for (const JSONIn& item : items) {
        tags.push_back(item.str());
        checkText(item, tags.back(), limits::tag);
    }
    return tags;
}

// Reads each item whole, then checks its id and title against the members they came from, so that
// a failure points at that member.
std::optional<std::vector<ChecklistItem>> checklistOf(const JSONIn& in) {
    std::optional<JSONIn> child = in.member("checklist");
    if (!child)
        return std::nullopt;
    if (child->isNull())
        child->fail("must not be null");
    const std::vector<JSONIn> items = child->items();
    if (items.size() > limits::checklistItems)
        child->fail("more than " + std::to_string(limits::checklistItems) + " items");
    std::vector<ChecklistItem> checklist;
    checklist.reserve(items.size());
    for (const JSONIn& item : items) {
        ChecklistItem step = item.get<ChecklistItem>();
        checkId(*item.member("id"), step.id);
        checkText(*item.member("title"), step.title, limits::checklistItemTitle);
        checklist.push_back(std::move(step));
    }
    return checklist;
}

// Every member is optional. A member that is absent stays empty and leaves the record's field
// unchanged on update.
TaskFields readTaskFields(const JSONIn& in) {
    TaskFields f;
    f.id = idOf(in, "id");
    f.title = textOf(in, "title", limits::title);
    f.notes = textOf(in, "notes", limits::notes);
    f.when = whenOf(in);
    f.deadline = deadlineOf(in);
    f.projectId = clearableIdOf(in, "projectId");
    f.areaId = clearableIdOf(in, "areaId");
    f.headingId = clearableIdOf(in, "headingId");
    f.tags = tagsOf(in);
    f.checklist = checklistOf(in);
    f.position = changeOf<double>(in, "position");
    f.status = changeOf<TaskStatus>(in, "status");
    return f;
}

ProjectFields readProjectFields(const JSONIn& in) {
    ProjectFields f;
    f.id = idOf(in, "id");
    f.title = textOf(in, "title", limits::title);
    f.notes = textOf(in, "notes", limits::notes);
    f.when = whenOf(in);
    f.deadline = deadlineOf(in);
    f.areaId = clearableIdOf(in, "areaId");
    f.tags = tagsOf(in);
    f.position = changeOf<double>(in, "position");
    f.status = changeOf<TaskStatus>(in, "status");
    return f;
}

// projectId is read from every group body, but only Kind<Heading>::fresh uses it.
GroupFields readGroupFields(const JSONIn& in) {
    GroupFields f;
    f.id = idOf(in, "id");
    f.projectId = idOf(in, "projectId");
    f.title = textOf(in, "title", limits::title);
    f.position = changeOf<double>(in, "position");
    return f;
}

// Any status other than open counts as finished.
bool isFinished(TaskStatus status) {
    return status != TaskStatus::open;
}

// Falls back to "{}" when encoding returns no text.
template <class R> std::string encodeRecord(const R& record) {
    auto text = encodeJSON(record);
    // Positions come from JSON numbers, so they are always finite.
    return text ? std::move(*text) : std::string("{}");
}

// One write: the records it changes take the account's next revision, which is saved only when
// something changed.
// "1 GiB", "64 KiB", "1000 bytes".
std::string sizeText(std::uint64_t bytes) {
    // Takes the largest unit that divides the size exactly: 1073741824 gives "1 GiB", 65536 gives
    // "64 KiB", and 1536, which is not a whole KiB, gives "1536 bytes".
    for (const auto& [unit, name] :
         {std::pair{std::uint64_t{1} << 30, " GiB"}, std::pair{std::uint64_t{1} << 20, " MiB"},
          std::pair{std::uint64_t{1} << 10, " KiB"}}) {
        if (bytes >= unit && bytes % unit == 0)
            return std::to_string(bytes / unit) + name;
    }
    return std::to_string(bytes) + " bytes";
}

// A 5xx status: the app keeps the write queued and shows the message on its sync status line.
APIError accountFull(std::uint64_t quota) {
    // 507 is a 5xx status, so the existing comment's rule holds; the message names the quota in
    // the form sizeText gives.
    return {507, "account_full",
            "Your account is full (" + sizeText(quota) +
                "). Empty the Trash or delete long notes, then sync again."};
}

// One write transaction. Every record stored through it gets the same revision, one more than the
// stored one, and the account's revision rises only when something was stored. Records usually
// share the write's stamp, except after laterStamp.
class Write {
public:
    // With a `quota`, a write that grows the account past it is not kept.
    Write(Storage& storage, std::string_view accountId, TimePoint now, std::uint64_t quota = 0)
        : tx_(storage.records(accountId, Storage::Access::write)), stamp_(isoStamp(now)), now_(now),
          quota_(quota) {
        // A stored revision of 41 gives 42 to every record this write stores.
        rev_ = tx_->rev() + 1;
        // The size before the write is measured only when a quota applies, because only
        // commitWithinQuota compares against it.
        if (quota_ > 0)
            bytesBefore_ = tx_->storedBytes();
    }

    RecordTransaction& tx() { return *tx_; }
    const std::string& stamp() const { return stamp_; }
    // Moves this write's stamp one millisecond on, where it must differ from an earlier one.
    void laterStamp() {
        // Each call moves the stamp on by 1 ms; now() moves with it.
        now_ += std::chrono::milliseconds(1);
        stamp_ = isoStamp(now_);
    }
    TimePoint now() const { return now_; }
    // A new record's position: now in milliseconds, so that it sorts after older ones.
    double newPosition() const { return static_cast<double>(unixMillis(now_)); }

    template <class R> void store(R& record) {
        // Sets changed_, so any store, even of an unchanged record, makes commit raise the
        // revision.
        record.rev = rev_;
        tx_->put(record);
        changed_ = true;
    }

    // Stores the record when it differs from `before`, stamping updatedAt.
    template <class R> void storeIfChanged(R& record, const R& before) {
        // Comparing whole records lets an update that changes nothing keep its old updatedAt and
        // revision.
        if (record == before)
            return;
        record.updatedAt = stamp_;
        store(record);
    }

    // When nothing was stored the revision stays, so a pull since the current revision finds
    // nothing new.
    void commit() {
        if (changed_)
            tx_->setRev(rev_);
        tx_->commit();
    }
    // Commits, or keeps nothing when the write grew the account past its quota.
    [[nodiscard]] std::optional<APIError> commitWithinQuota() {
        // Refuses only a write that both grew the account and left it above the quota. With a 1
        // MiB quota, going from 1.2 to 1.1 MiB passes, while going from 0.9 to 1.1 MiB returns the
        // error without calling commit.
        if (changed_ && quota_ > 0) {
            const std::int64_t after = tx_->storedBytes();
            if (after > bytesBefore_ && static_cast<std::uint64_t>(after) > quota_)
                return accountFull(quota_);
        }
        commit();
        return std::nullopt;
    }

private:
    std::unique_ptr<RecordTransaction> tx_;
    std::string stamp_;
    TimePoint now_;
    std::int64_t rev_ = 0;
    bool changed_ = false;
    std::uint64_t quota_ = 0;
    std::int64_t bytesBefore_ = 0;
};

// Chooses the transaction's lookup by record type. The general template has no body, so only these
// four types can be used.
template <class R> std::optional<R> findRecord(RecordTransaction& tx, std::string_view id);
template <> std::optional<QuilmTask> findRecord(RecordTransaction& tx, std::string_view id) {
    return tx.task(id);
}
template <> std::optional<Project> findRecord(RecordTransaction& tx, std::string_view id) {
    return tx.project(id);
}
template <> std::optional<Area> findRecord(RecordTransaction& tx, std::string_view id) {
    return tx.area(id);
}
template <> std::optional<Heading> findRecord(RecordTransaction& tx, std::string_view id) {
    return tx.heading(id);
}

// Only a record type with a purged member can be purged; for the others this is always false.
template <class R> bool isPurged(const R& record) {
    if constexpr (requires { record.purged; })
        return record.purged.wrappedValue;
    else
        return false;
}

// A record that a write may touch: known and not purged.
template <class R> APIResult<R> existing(Write& write, std::string_view id) {
    // A purged record answers 404 like an unknown one, so tombstones cannot be edited, trashed or
    // restored.
    std::optional<R> record = findRecord<R>(write.tx(), id);
    if (!record || isPurged(*record))
        return std::unexpected(APIError::notFound());
    return std::move(*record);
}

// Where a task is filed, worked out from a change the way the app's store does it: a heading
// that exists brings its project and no area; a project clears the area and keeps the heading
// only when the project stays; an area clears project and heading.
void applyPlacement(const TaskFields& f, QuilmTask& task, RecordTransaction& tx) {
    // A known heading H in project P files the task under P and H with no area. Null for headingId
    // drops the heading and goes on to the other members. An unknown heading id changes nothing by
    // itself. A new project Q in place of P drops the heading and the area.
    std::optional<std::string> heading = task.headingId;
    if (f.headingId) {
        if (*f.headingId) {
            if (std::optional<Heading> found = tx.heading(**f.headingId)) {
                task.projectId = found->projectId;
                task.areaId.reset();
                task.headingId = found->id;
                return;
            }
        } else {
            heading.reset();
        }
    }
    std::optional<std::string> project = task.projectId;
    if (f.projectId) {
        if (*f.projectId) {
            if (task.projectId != *f.projectId)
                heading.reset();
            task.projectId = *f.projectId;
            task.areaId.reset();
            task.headingId = heading;
            return;
        }
        project.reset();
        heading.reset();
    }
    // An area that is set wins over a kept project and heading. It is reached only when no known
    // heading and no project id was given.
    if (f.areaId && *f.areaId) {
        task.projectId.reset();
        task.areaId = *f.areaId;
        task.headingId.reset();
        return;
    }
    // Null for areaId alone clears the area and keeps the project and heading computed above.
    if (f.areaId)
        task.areaId.reset();
    task.projectId = project;
    task.headingId = heading;
}

void applyStatus(std::optional<TaskStatus> status, TaskStatus& current,
                 std::optional<std::string>& completedAt, const std::string& stamp) {
    // No status, or the same one, leaves completedAt as it is. Finishing sets completedAt to the
    // write's stamp and reopening clears it; moving between two finished statuses stamps it again.
    if (!status || *status == current)
        return;
    current = *status;
    completedAt = isFinished(current) ? std::optional(stamp) : std::nullopt;
}

template <class T, class Field> void assignIfSet(const std::optional<T>& change, Field& field) {
    if (change)
        field = *change;
}

// What tasks and projects share: the texts, days, tags, position and "when".
template <class Fields, class R> void applySharedFields(const Fields& f, R& record) {
    assignIfSet(f.title, record.title);
    assignIfSet(f.notes, record.notes);
    assignIfSet(f.deadline, record.deadline);
    assignIfSet(f.tags, record.tags);
    assignIfSet(f.position, record.position);
    // Sets bucket and day together, so a bucket name clears any scheduled day.
    if (f.when) {
        record.when = f.when->bucket;
        record.scheduledFor = f.when->day;
    }
}

void applyTaskFields(const TaskFields& f, QuilmTask& task, Write& write) {
    applySharedFields(f, task);
    assignIfSet(f.checklist, task.checklist);
    // Placement runs only when one of the three link members was sent, even as null.
    const bool placed = f.projectId || f.areaId || f.headingId;
    if (placed)
        applyPlacement(f, task, write.tx());
    // A task filed into a project or an area leaves the Inbox.
    if (!f.when && placed && task.when == Bucket::inbox && (task.projectId || task.areaId))
        task.when = Bucket::anytime;
    // Status is applied last, after the texts and placement.
    applyStatus(f.status, task.status, task.completedAt, write.stamp());
}

// A finished project closes its open tasks that are not in the Trash.
void closeOpenTasks(Write& write, const Project& project) {
    // Tasks in the Trash and tasks that are already finished keep their status. Each closed task
    // takes the project's new status and the write's stamp.
    for (QuilmTask& task : write.tx().tasksLinkedTo(TaskLink::project, project.id)) {
        if (task.status != TaskStatus::open || task.deletedAt)
            continue;
        task.status = project.status;
        task.completedAt = write.stamp();
        task.updatedAt = write.stamp();
        write.store(task);
    }
}

void applyProjectFields(const ProjectFields& f, Project& project, Write& write) {
    applySharedFields(f, project);
    assignIfSet(f.areaId, project.areaId);
    // Only a change into a finished status closes tasks, so an update that leaves a finished
    // project finished does not touch its tasks again.
    const TaskStatus before = project.status;
    applyStatus(f.status, project.status, project.completedAt, write.stamp());
    if (project.status != before && isFinished(project.status))
        closeOpenTasks(write, project);
}

template <class R> void applyGroupFields(const GroupFields& f, R& record) {
    if (f.title)
        record.title = *f.title;
    if (f.position)
        record.position = *f.position;
}

// The kind-specific parts of the writes.
template <class R> struct Kind;

template <> struct Kind<QuilmTask> {
    using Fields = TaskFields;
    // The parser that parseFields hands to parseBody for this kind.
    static constexpr auto read = &readTaskFields;

    // A new task starts from a default record placed at now in milliseconds. createRecord then
    // sets the id and stamps, and the body's fields apply on top.
    static QuilmTask fresh(const Fields&, Write& write) {
        QuilmTask task;
        task.position = write.newPosition();
        return task;
    }
    static void apply(const Fields& f, QuilmTask& task, Write& write) {
        applyTaskFields(f, task, write);
    }
    // Trashing only stamps deletedAt, so the task stays stored and keeps its placement for a
    // restore.
    static void trash(QuilmTask& task, Write& write) {
        task.deletedAt = write.stamp();
        task.updatedAt = write.stamp();
        write.store(task);
    }
    static void restore(QuilmTask& task, Write& write) {
        task.deletedAt.reset();
        task.updatedAt = write.stamp();
        write.store(task);
    }
};

template <> struct Kind<Project> {
    using Fields = ProjectFields;
    static constexpr auto read = &readProjectFields;

    // A new project starts in anytime, not in the default bucket.
    static Project fresh(const Fields&, Write& write) {
        Project project;
        project.when = Bucket::anytime;
        project.position = write.newPosition();
        return project;
    }
    static void apply(const Fields& f, Project& project, Write& write) {
        applyProjectFields(f, project, write);
    }
    // The project's live tasks go to the Trash with the project's stamp ...
    static void trash(Project& project, Write& write) {
        // If a task was trashed alone at stamp S and the project is trashed in the same
        // millisecond S, the stamp moves to S+1 ms. A restore that matches S+1 ms then leaves that
        // task in the Trash.
        std::vector<QuilmTask> tasks = write.tx().tasksLinkedTo(TaskLink::project, project.id);
        // ... which no task trashed on its own may share, or a restore would bring it back too.
        while (std::ranges::any_of(
            tasks, [&](const QuilmTask& task) { return task.deletedAt == write.stamp(); }))
            write.laterStamp();
        project.deletedAt = write.stamp();
        project.updatedAt = write.stamp();
        write.store(project);
        // Tasks already in the Trash keep their own stamp and are not stored again.
        for (QuilmTask& task : tasks) {
            if (task.deletedAt)
                continue;
            task.deletedAt = write.stamp();
            task.updatedAt = write.stamp();
            write.store(task);
        }
    }
    // ... which is how a restore finds them again; tasks trashed at another time stay there.
    static void restore(Project& project, Write& write) {
        // restoreRecord calls this only when deletedAt is set, so the dereference has a value.
        const std::string trashedAt = *project.deletedAt;
        project.deletedAt.reset();
        project.updatedAt = write.stamp();
        write.store(project);
        for (QuilmTask& task : write.tx().tasksLinkedTo(TaskLink::project, project.id)) {
            // Only tasks whose stamp equals the project's are brought back.
            if (task.deletedAt != trashedAt)
                continue;
            task.deletedAt.reset();
            task.updatedAt = write.stamp();
            write.store(task);
        }
    }
};

template <> struct Kind<Area> {
    using Fields = GroupFields;
    static constexpr auto read = &readGroupFields;

    // Kind<Area> has no restore; Records::restore refuses areas before a template would need one.
    static Area fresh(const Fields&, Write& write) {
        Area area;
        area.position = write.newPosition();
        return area;
    }
    static void apply(const Fields& f, Area& area, Write&) { applyGroupFields(f, area); }
    // A trashed area lets go of its projects and tasks; they are not trashed with it.
    static void trash(Area& area, Write& write) {
        area.deletedAt = write.stamp();
        area.updatedAt = write.stamp();
        write.store(area);
        // Projects and tasks filed in the area lose it in the same write and revision, so a pull
        // sees them change together with the area.
        for (Project& project : write.tx().projectsInArea(area.id)) {
            project.areaId.reset();
            project.updatedAt = write.stamp();
            write.store(project);
        }
        for (QuilmTask& task : write.tx().tasksLinkedTo(TaskLink::area, area.id)) {
            task.areaId.reset();
            task.updatedAt = write.stamp();
            write.store(task);
        }
    }
};

template <> struct Kind<Heading> {
    using Fields = GroupFields;
    static constexpr auto read = &readGroupFields;

    // Only headings need more than an id when created. createRecord looks for this member with a
    // requires-expression, so the other kinds skip the check.
    static std::optional<APIError> missingOnCreate(const Fields& f) {
        if (!f.projectId)
            return APIError::invalidRequest("projectId: missing");
        return std::nullopt;
    }
    static Heading fresh(const Fields& f, Write& write) {
        Heading heading;
        // The project is fixed when the heading is made. Updates cannot move it, since
        // applyGroupFields reads only title and position.
        heading.projectId = *f.projectId;
        heading.position = write.newPosition();
        return heading;
    }
    static void apply(const Fields& f, Heading& heading, Write&) { applyGroupFields(f, heading); }
    // Its tasks stay in the project, outside any heading.
    static void trash(Heading& heading, Write& write) {
        heading.deletedAt = write.stamp();
        heading.updatedAt = write.stamp();
        write.store(heading);
        // The tasks lose the heading but keep their projectId.
        for (QuilmTask& task : write.tx().tasksLinkedTo(TaskLink::heading, heading.id)) {
            task.headingId.reset();
            task.updatedAt = write.stamp();
            write.store(task);
        }
    }
};

// Parses a body with the reader of the record type's Kind, giving that kind's field struct.
template <class R> APIResult<typename Kind<R>::Fields> parseFields(std::string_view body) {
    using Fields = typename Kind<R>::Fields;
    return parseBody<Fields, Kind<R>::read>(body);
}

template <class R>
APIResult<std::string> createRecord(Storage& storage, const Clock& clock, std::uint64_t quota,
                                    std::string_view accountId, std::string_view body) {
    // The body is parsed and checked before a write transaction is opened, so a malformed create
    // never takes one.
    auto fields = parseFields<R>(body);
    if (!fields)
        return std::unexpected(fields.error());
    if (!fields->id)
        return std::unexpected(APIError::invalidRequest("id: missing"));
    if constexpr (requires { Kind<R>::missingOnCreate(*fields); }) {
        if (std::optional<APIError> missing = Kind<R>::missingOnCreate(*fields))
            return std::unexpected(*missing);
    }
    Write write(storage, accountId, clock(), quota);
    // A retried create answers the record as it stands; it never makes a second one.
    if (std::optional<R> stored = findRecord<R>(write.tx(), *fields->id))
        return encodeRecord(*stored);
    // Defaults come first, then id and stamps, then the body, so fields that were sent override
    // defaults; a position given in the body replaces the now-in-milliseconds one.
    R record = Kind<R>::fresh(*fields, write);
    record.id = *fields->id;
    record.createdAt = write.stamp();
    record.updatedAt = write.stamp();
    Kind<R>::apply(*fields, record, write);
    write.store(record);
    // A create that pushes the account past its quota is not kept and answers 507.
    if (std::optional<APIError> refused = write.commitWithinQuota())
        return std::unexpected(*refused);
    return encodeRecord(record);
}

template <class R>
APIResult<std::string> updateRecord(Storage& storage, const Clock& clock, std::uint64_t quota,
                                    std::string_view accountId, std::string_view id,
                                    std::string_view body) {
    auto fields = parseFields<R>(body);
    if (!fields)
        return std::unexpected(fields.error());
    Write write(storage, accountId, clock(), quota);
    APIResult<R> record = existing<R>(write, id);
    if (!record)
        return std::unexpected(record.error());
    // The copy lets storeIfChanged skip a store that changes nothing. Records stored by apply
    // itself, such as tasks closed with a project, still count as a change.
    const R before = *record;
    Kind<R>::apply(*fields, *record, write);
    write.storeIfChanged(*record, before);
    if (std::optional<APIError> refused = write.commitWithinQuota())
        return std::unexpected(*refused);
    return encodeRecord(*record);
}

template <class R>
APIResult<std::string> trashRecord(Storage& storage, const Clock& clock, std::string_view accountId,
                                   std::string_view id) {
    // No quota is passed, so moving a record to the Trash is never refused for size.
    Write write(storage, accountId, clock());
    APIResult<R> record = existing<R>(write, id);
    if (!record)
        return std::unexpected(record.error());
    // Trashing a record that is already in the Trash changes nothing but still answers it; the
    // commit then keeps the revision.
    if (!record->deletedAt)
        Kind<R>::trash(*record, write);
    write.commit();
    return encodeRecord(*record);
}

template <class R>
APIResult<std::string> restoreRecord(Storage& storage, const Clock& clock,
                                     std::string_view accountId, std::string_view id) {
    Write write(storage, accountId, clock());
    APIResult<R> record = existing<R>(write, id);
    if (!record)
        return std::unexpected(record.error());
    // Restoring a record that is not in the Trash is likewise a no-op that answers it.
    if (record->deletedAt)
        Kind<R>::restore(*record, write);
    write.commit();
    return encodeRecord(*record);
}

// Runs `call` with the record type of a kind.
template <class Call> APIResult<std::string> forKind(RecordKind kind, Call call) {
    // The final return is reached only for a value outside the four kinds.
    switch (kind) {
    case RecordKind::task:
        return call(std::type_identity<QuilmTask>{});
    case RecordKind::project:
        return call(std::type_identity<Project>{});
    case RecordKind::area:
        return call(std::type_identity<Area>{});
    case RecordKind::heading:
        return call(std::type_identity<Heading>{});
    }
    return std::unexpected(APIError::notFound());
}

} // namespace

Records::Records(Storage& storage, Clock clock, std::uint64_t maxAccountBytes)
    : storage_(storage), clock_(std::move(clock)), maxAccountBytes_(maxAccountBytes) {}

APIResult<std::string> Records::create(RecordKind kind, std::string_view accountId,
                                       std::string_view body) {
    return forKind(kind, [&]<class R>(std::type_identity<R>) {
        return createRecord<R>(storage_, clock_, maxAccountBytes_, accountId, body);
    });
}

APIResult<std::string> Records::update(RecordKind kind, std::string_view accountId,
                                       std::string_view id, std::string_view body) {
    return forKind(kind, [&]<class R>(std::type_identity<R>) {
        return updateRecord<R>(storage_, clock_, maxAccountBytes_, accountId, id, body);
    });
}

APIResult<std::string> Records::trash(RecordKind kind, std::string_view accountId,
                                      std::string_view id) {
    return forKind(kind, [&]<class R>(std::type_identity<R>) {
        return trashRecord<R>(storage_, clock_, accountId, id);
    });
}

APIResult<std::string> Records::restore(RecordKind kind, std::string_view accountId,
                                        std::string_view id) {
    // A switch of its own, because forKind would instantiate restoreRecord for areas and headings,
    // whose Kind has no restore.
    switch (kind) {
    case RecordKind::task:
        return restoreRecord<QuilmTask>(storage_, clock_, accountId, id);
    case RecordKind::project:
        return restoreRecord<Project>(storage_, clock_, accountId, id);
    case RecordKind::area:
    case RecordKind::heading:
        break;
    }
    return std::unexpected(APIError::notFound("Areas and headings cannot be restored."));
}

APIResult<std::string> Records::emptyTrash(std::string_view accountId) {
    // One write purges both kinds, so every tombstone from this call shares one revision.
    Write write(storage_, accountId, clock_());
    std::int64_t purged = 0;
    // A purged record stays only as a tombstone for deltas: its texts go, so that emptying
    // the Trash makes room in a full account.
    for (QuilmTask& task : write.tx().trashedTasks()) {
        task.purged = true;
        task.notes.clear();
        task.tags.clear();
        task.checklist.clear();
        task.updatedAt = write.stamp();
        write.store(task);
        ++purged;
    }
    for (Project& project : write.tx().trashedProjects()) {
        project.purged = true;
        project.notes.clear();
        project.tags.clear();
        project.updatedAt = write.stamp();
        write.store(project);
        ++purged;
    }
    // Purged records older than the tombstone life are forgotten; a pull from before them is
    // then answered in full.
    const std::string cutoff = isoStamp(write.now() - tombstoneLife);
    const std::int64_t forgotten = write.tx().forgetPurgedBefore(cutoff);
    // oldestSince only moves forward. pull() answers any since below it in full, because the
    // deltas before it have lost their tombstones.
    if (forgotten > write.tx().oldestSince())
        write.tx().setOldestSince(forgotten);
    write.commit();
    JSONWriter out;
    // The answer is {"purged":N}, counting both tasks and projects marked in this call.
    out.beginObject().key("purged").value(purged).endObject();
    return out.take();
}

namespace {

// Each opening closes the array before it, except the first, which follows the head. Together they
// give {"rev":…,"full":…,"tasks":[…],"projects":[…],"areas":[…],"headings":[…]}.
constexpr std::pair<RecordKind, std::string_view> pullSections[] = {
    {RecordKind::task, ",\"tasks\":["},
    {RecordKind::project, "],\"projects\":["},
    {RecordKind::area, "],\"areas\":["},
    {RecordKind::heading, "],\"headings\":["},
};

} // namespace

// head_ holds the opening until the first next(); "full" is true when since was cleared or never
// given.
PullWriter::PullWriter(std::unique_ptr<RecordTransaction> tx, std::int64_t rev,
                       std::optional<std::int64_t> since)
    : tx_(std::move(tx)), since_(since),
      head_("{\"rev\":" + std::to_string(rev) + ",\"full\":" + (since ? "false" : "true")) {}

// Fills out until it holds at least bytes, moving to the next section whenever append returns
// false. After the last section it closes the object, commits the read transaction and returns
// false, so that call writes the end of the reply.
bool PullWriter::next(std::string& out, std::size_t bytes) {
    out.append(head_);
    head_.clear();
    while (out.size() < bytes) {
        if (rows_ && rows_->append(out, bytes))
            continue;
        rows_.reset();
        if (section_ == std::size(pullSections)) {
            out.append("]}");
            tx_->commit();
            return false;
        }
        const auto& [kind, opening] = pullSections[section_++];
        out.append(opening);
        rows_ = tx_->json(kind, since_);
    }
    return true;
}

APIResult<std::unique_ptr<PullWriter>> Records::pull(std::string_view accountId,
                                                     std::optional<std::int64_t> since) {
    // The revision is read in the same read transaction that streams the rows, so the rows match
    // the "rev" reported.
    auto tx = storage_.records(accountId, Storage::Access::read);
    const std::int64_t rev = tx->rev();
    // A since outside [oldestSince, rev] gets a full answer. With oldestSince 100 and rev 150:
    // since 90 is full, 120 is a delta, and 200 is full.
    if (since && (*since < tx->oldestSince() || *since > rev))
        since.reset();
    return std::make_unique<PullWriter>(std::move(tx), rev, since);
}

APIResult<std::string> Records::sync(std::string_view accountId,
                                     std::optional<std::int64_t> since) {
    auto writer = pull(accountId, since);
    if (!writer)
        return std::unexpected(writer.error());
    std::string out;
    // The largest size makes each next() call fill as much as it can, so the reply is collected
    // whole into one string.
    while ((*writer)->next(out, std::numeric_limits<std::size_t>::max())) {
    }
    return out;
}

namespace {

// What a list is ordered by, held per task in place of the task: its position, the one day or
// stamp of the list's order, and the creation stamp and id that settle ties
// (Model/Records.cpp has the comparators this follows; the app's store hands them tasks in id
// order).
struct ListEntry {
    // The storage key for the task; TaskListWriter uses it to read the task's JSON again while
    // sending.
    std::int64_t key = 0;
    std::string text;
    double position = 0;
    std::string createdAt;
    std::string id;
};

// A missing stamp becomes "". In latestFirst, which sorts descending, such tasks come last.
std::string textOf(const std::optional<std::string>& text) {
    return text.value_or("");
}

// Upcoming sorts by day ascending, since ISO day text sorts in date order, then by position.
// Logbook and Trash put the newest stamp first. Every other list, and no list, sorts by position.
void orderEntries(std::vector<ListEntry>& entries, std::optional<ListKind> list) {
    // Ties fall to the older task, then to the id: one order on every device, whatever the
    // order the rows are stored in.
    const auto older = [](const ListEntry& l, const ListEntry& r) {
        return l.createdAt != r.createdAt ? l.createdAt < r.createdAt : l.id < r.id;
    };
    const auto byPosition = [&](const ListEntry& l, const ListEntry& r) {
        return l.position != r.position ? l.position < r.position : older(l, r);
    };
    const auto textFirst = [&](const ListEntry& l, const ListEntry& r) {
        return l.text != r.text ? l.text < r.text : byPosition(l, r);
    };
    const auto latestFirst = [&](const ListEntry& l, const ListEntry& r) {
        return l.text != r.text ? l.text > r.text : older(l, r);
    };
    if (list == ListKind::upcoming)
        std::ranges::sort(entries, textFirst);
    else if (list == ListKind::logbook || list == ListKind::trash)
        std::ranges::sort(entries, latestFirst);
    else
        std::ranges::sort(entries, byPosition);
}

// {"tasks":[...]} from the ordered entries, each task's text read as it is sent.
class TaskListWriter final : public PieceWriter {
public:
    TaskListWriter(std::unique_ptr<RecordTransaction> tx, std::vector<ListEntry> entries)
        : tx_(std::move(tx)), entries_(std::move(entries)) {}

    // Writes whole tasks until out reaches bytes. The call that writes the last one also closes
    // the array, commits the read transaction and returns false. An empty list gives {"tasks":[]}
    // on the first call.
    bool next(std::string& out, std::size_t bytes) override {
        // started_ stops the opening from being written twice while next_ is still 0.
        if (next_ == 0 && !started_) {
            out.append("{\"tasks\":[");
            started_ = true;
        }
        while (out.size() < bytes && next_ < entries_.size()) {
            if (next_ > 0)
                out.push_back(',');
            tx_->appendTask(entries_[next_++].key, out);
        }
        if (next_ < entries_.size())
            return true;
        out.append("]}");
        tx_->commit();
        return false;
    }

private:
    std::unique_ptr<RecordTransaction> tx_;
    std::vector<ListEntry> entries_;
    std::size_t next_ = 0;
    bool started_ = false;
};

} // namespace

APIResult<std::unique_ptr<PieceWriter>>
Records::tasks(std::string_view accountId, std::optional<ListKind> list, const Day& today) {
    // Every task is decoded here only to filter it and get its sort data. The entries keep keys,
    // not texts, and the text is read again while sending.
    auto tx = storage_.records(accountId, Storage::Access::read);
    std::vector<ListEntry> entries;
    tx->eachTask([&](std::int64_t key, std::string_view json) {
        Decoded<QuilmTask> decoded = decodeJSON<QuilmTask>(json);
        // A stored task that does not decode throws rather than being skipped, so the whole list
        // fails.
        if (!decoded)
            throw std::runtime_error("a stored task does not read back: " +
                                     decoded.error().message);
        const QuilmTask& task = *decoded;
        if (list && !task.isIn(*list, today))
            return;
        ListEntry entry{key, {}, task.position, task.createdAt, task.id};
        // In Upcoming, a task without scheduledFor keeps an empty text, which sorts first.
        if (list == ListKind::upcoming && task.scheduledFor)
            entry.text = task.scheduledFor->rawValue();
        else if (list == ListKind::logbook)
            entry.text = textOf(task.completedAt);
        else if (list == ListKind::trash)
            entry.text = textOf(task.deletedAt);
        entries.push_back(std::move(entry));
    });
    orderEntries(entries, list);
    // The read transaction moves into the writer and stays open until the writer's last call
    // commits it.
    return std::make_unique<TaskListWriter>(std::move(tx), std::move(entries));
}

} // namespace quilm::server

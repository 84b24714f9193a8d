/*
 * Keeps the project and area headers' text fields in step with one store record. The base tracks
 * which record id is shown and which one the fields were loaded from. follow reloads only when
 * these differ, so a store change for the same record does not overwrite text being typed.
 * Subclasses supply load, commit and the store tables to watch; commit runs before a record switch
 * and from each subclass destructor.
 */
#include "viewmodels/RecordHeaderModel.h"

#include "scene/Commands.h"
#include "viewmodels/DayLabels.h"
#include "viewmodels/TextConversion.h"

namespace quilm {

void RecordHeaderModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    // watchedTables is virtual and is called after construction, so each subclass's own tables are
    // watched; every change in them calls follow.
    watch_.watch(store, watchedTables(), this, [this] { follow(); });
    emit storeChanged();
    follow();
}

void RecordHeaderModel::setRecordID(const QString& id) {
    if (id == recordId_)
        return;
    // The fields typed for the record being left belong to it.
    if (isLoaded())
        commit();
    recordId_ = id;
    emit recordIDChanged();
    follow();
}

void RecordHeaderModel::setTitle(const QString& title) {
    if (title == title_)
        return;
    title_ = title;
    emit titleChanged();
}

void RecordHeaderModel::follow() {
    // Loading is retried on each store change until the record exists, since load returns false
    // while it is missing. recordChanged runs every time, so derived state such as the deadline
    // also follows the day.
    if (loadedId_ != recordId_ && store_ && load())
        loadedId_ = recordId_;
    recordChanged();
}

ProjectHeaderModel::~ProjectHeaderModel() {
    // Committed here rather than in the base, so that the call reaches this class's commit while
    // the object is still whole.
    commit();
}

void ProjectHeaderModel::setNotes(const QString& notes) {
    if (notes == notes_)
        return;
    notes_ = notes;
    emit notesChanged();
}

void ProjectHeaderModel::setNewHeading(const QString& text) {
    if (text == newHeading_)
        return;
    newHeading_ = text;
    emit newHeadingChanged();
}

void ProjectHeaderModel::setAddingHeading(bool adding) {
    if (adding == addingHeading_)
        return;
    addingHeading_ = adding;
    emit addingHeadingChanged();
}

bool ProjectHeaderModel::load() {
    const auto found = store_->projects().find(id());
    if (found == store_->projects().end())
        return false;
    // A reload also clears and closes the heading field, since its text belonged to the previous
    // record.
    setTitle(toQString(found->second.title));
    setNotes(toQString(found->second.notes));
    setNewHeading({});
    setAddingHeading(false);
    return true;
}

void ProjectHeaderModel::recordChanged() {
    QString text;
    bool due = false;
    if (store_) {
        const auto found = store_->projects().find(id());
        if (found != store_->projects().end() && found->second.deadline) {
            const Day& deadline = *found->second.deadline;
            text = quilm::deadlineText(deadline, store_->today());
            // A deadline equal to today already counts as due.
            due = deadline <= store_->today();
        }
    }
    if (text == deadlineText_ && due == deadlineDue_)
        return;
    deadlineText_ = text;
    deadlineDue_ = due;
    emit deadlineChanged();
}

void ProjectHeaderModel::commit() {
    if (!store_ || !isLoaded())
        return;
    const auto found = store_->projects().find(id());
    if (found == store_->projects().end())
        return;
    const Project& project = found->second;
    ProjectChanges changes;
    // The name is compared after trimming and the notes as typed; a blank name leaves the stored
    // one untouched.
    const std::string title = trimSpacesAndTabs(title_).toStdString();
    if (!title.empty() && title != project.title)
        changes.title = title;
    std::string notes = notes_.toStdString();
    if (notes != project.notes)
        changes.notes = std::move(notes);
    // The store writes nothing when nothing changed.
    store_->updateProject(project.id, changes);
}

QPointer<QuilmStore> ProjectHeaderModel::leaveForToday() {
    // Leaving the project may end this header, so the caller goes on with copies only.
    QPointer<QuilmStore> store = store_;
    if (state_)
        state_->show(SidebarItem::forList(ListKind::today));
    return store;
}

void ProjectHeaderModel::finish(TaskStatusType::Status status) {
    const TaskStatus value = fromQml(status);
    // open is not a finish, so it does nothing.
    if (!store_ || value == TaskStatus::open)
        return;
    const std::string projectId = id();
    // The id is copied before leaving, because the header may be gone by the time the command
    // runs; a store that went away skips the command.
    if (QPointer<QuilmStore> store = leaveForToday())
        command::finishProject(*store, projectId, value);
}

void ProjectHeaderModel::trash() {
    const std::string projectId = id();
    if (QPointer<QuilmStore> store = leaveForToday())
        command::trashProject(*store, projectId);
}

void ProjectHeaderModel::addHeading() {
    const QString title = trimSpacesAndTabs(newHeading_);
    if (store_ && !title.isEmpty())
        store_->addHeading(title.toStdString(), id());
    setNewHeading({});
    setAddingHeading(false);
}

AreaHeaderModel::~AreaHeaderModel() {
    commit();
}

bool AreaHeaderModel::load() {
    const auto found = store_->areas().find(id());
    if (found == store_->areas().end())
        return false;
    setTitle(toQString(found->second.title));
    return true;
}

void AreaHeaderModel::commit() {
    // Unlike the project header, this sends the name even when it is unchanged.
    const QString title = trimSpacesAndTabs(title_);
    if (store_ && isLoaded() && !title.isEmpty())
        store_->renameArea(id(), title.toStdString());
}

} // namespace quilm

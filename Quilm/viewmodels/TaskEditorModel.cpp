/*
 * Backs the inline editor of one task. The texts typed in QML stay in the model's own fields until
 * commit() turns them into one TaskChanges through editorChanges(). Checklist, date and menu
 * actions write to the store at once. Every read goes through task(), which looks the id up in the
 * store on each call, so once the task is gone the readers return empty values and the writers do
 * nothing. loadTexts() copies the stored texts once per task id, guarded by loaded_, so later
 * store changes never overwrite what is being typed.
 */
#include "viewmodels/TaskEditorModel.h"

#include "viewmodels/DayLabels.h"
#include "viewmodels/TaskRowLogic.h"
#include "viewmodels/TextConversion.h"
#include "viewmodels/TextLimits.h"

#include "Model/Limits.h"

#include <QVariantMap>

namespace quilm {

TaskChanges editorChanges(const QuilmTask& stored, const QString& title, const QString& notes,
                          const QString& tags) {
    TaskChanges changes;
    // Trimmed before it is cut, so leading spaces do not use up the title limit. A title that
    // trims to empty leaves the stored title as it is.
    const std::string newTitle = clampedTo(trimSpacesAndTabs(title), limits::title).toStdString();
    if (!newTitle.empty() && newTitle != stored.title)
        changes.title = newTitle;
    // Notes are cut but not trimmed, so spacing the user typed is kept. Any difference sets them,
    // including clearing them.
    const std::string newNotes = clampedTo(notes, limits::notes).toStdString();
    if (newNotes != stored.notes)
        changes.notes = newNotes;
    std::vector<std::string> newTags;
    // Empty pieces are skipped and the loop stops once limits::tags tags are kept. Blank pieces
    // never count toward that limit. For example, "a, ,b" splits into "a", " " and "b"; the blank
    // piece trims to empty and is dropped, giving [a, b].
    for (const QString& piece : tags.split(u',', Qt::SkipEmptyParts)) {
        if (newTags.size() == limits::tags)
            break;
        // Trimmed again after the cut, because the cut can end on a space.
        const QString tag = trimSpacesAndTabs(clampedTo(trimSpacesAndTabs(piece), limits::tag));
        if (!tag.isEmpty())
            newTags.push_back(tag.toStdString());
    }
    // The vectors are compared in order, so the same tags in another order count as a change.
    if (newTags != stored.tags)
        changes.tags = std::move(newTags);
    return changes;
}

TaskEditorModel::TaskEditorModel(QObject* parent) : QObject(parent) {}

TaskEditorModel::~TaskEditorModel() {
    commit();
}

void TaskEditorModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    // Today is watched because the when and deadline labels are relative to the store's today.
    storeWatch_.watch(store, StoreWatch::Tasks | StoreWatch::Today, this,
                      [this] { emit taskChanged(); });
    // Covers a task id set before the store: loaded_ is still false then, so the texts are taken
    // here.
    loadTexts();
    emit storeChanged();
    emit taskChanged();
}

void TaskEditorModel::setState(SceneState* state) {
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged();
}

void TaskEditorModel::setTaskID(const QString& id) {
    if (id.toStdString() == taskId_)
        return;
    taskId_ = id.toStdString();
    // Cleared so that loadTexts() takes the new task's texts instead of keeping the old ones.
    loaded_ = false;
    loadTexts();
    emit taskIDChanged();
    emit taskChanged();
}

void TaskEditorModel::loadTexts() {
    const QuilmTask* stored = task();
    // A task not yet in the store leaves loaded_ false, so a later call can still load its texts.
    if (loaded_ || !stored)
        return;
    loaded_ = true;
    title_ = QString::fromStdString(stored->title);
    notes_ = QString::fromStdString(stored->notes);
    QStringList tags;
    for (const auto& tag : stored->tags)
        tags.append(QString::fromStdString(tag));
    // Joined with ", ", which editorChanges() splits at commas and trims again, so an untouched
    // field gives back the same list and no tag change.
    tags_ = tags.join(QStringLiteral(", "));
    newStep_.clear();
    emit titleChanged();
    emit notesChanged();
    emit tagsChanged();
    emit newStepChanged();
}

const QuilmTask* TaskEditorModel::task() const {
    if (!store_ || taskId_.empty())
        return nullptr;
    // The pointer is good only until the store's task map next changes, so callers use it at once
    // and never keep it.
    const auto found = store_->tasks().find(taskId_);
    return found == store_->tasks().end() ? nullptr : &found->second;
}

QVariantList TaskEditorModel::checklist() const {
    QVariantList steps;
    if (const QuilmTask* stored = task())
        for (const auto& step : stored->checklist)
            steps.append(QVariantMap{{"id", QString::fromStdString(step.id)},
                                     {"title", QString::fromStdString(step.title)},
                                     {"done", step.done}});
    return steps;
}

QString TaskEditorModel::whenLabel() const {
    const QuilmTask* stored = task();
    if (!stored)
        return {};
    // A scheduled day wins over the bucket; the bucket names the label only for tasks without a
    // day.
    if (stored->scheduledFor)
        return relativeDayLabel(*stored->scheduledFor, store_->today());
    switch (stored->when) {
    case Bucket::inbox:
        return tr("Inbox");
    case Bucket::anytime:
        return tr("Anytime");
    case Bucket::someday:
        return tr("Someday");
    }
    // Reached only for a value outside the listed buckets.
    return {};
}

QString TaskEditorModel::deadlineLabel() const {
    const QuilmTask* stored = task();
    // With no task or no deadline, the label falls back to the field's name.
    if (!stored || !stored->deadline)
        return tr("Deadline");
    return relativeDayLabel(*stored->deadline, store_->today());
}

bool TaskEditorModel::canAddStep() const {
    const QuilmTask* stored = task();
    return stored && stored->checklist.size() < limits::checklistItems;
}

bool TaskEditorModel::hasDeadline() const {
    const QuilmTask* stored = task();
    return stored && stored->deadline;
}

QString TaskEditorModel::pickerTitle() const {
    return datePicker_ == Deadline ? tr("Deadline") : tr("When");
}

QDate TaskEditorModel::pickerDate() const {
    const QuilmTask* stored = task();
    std::optional<Day> day;
    if (stored)
        day = datePicker_ == Deadline ? stored->deadline : stored->scheduledFor;
    // With no day for the field, the picker starts at the store's today. It falls back to the
    // system date when there is no store or the day has no date in the system time zone.
    if (!day && store_)
        day = store_->today();
    if (day)
        if (auto date = day->date(QTimeZone::systemTimeZone()))
            return date->date();
    return QDate::currentDate();
}

void TaskEditorModel::commit() {
    const QuilmTask* stored = task();
    if (!stored)
        return;
    // The changes may be empty when nothing differs from the stored task; they are sent all the
    // same.
    update(editorChanges(*stored, title_, notes_, tags_));
}

void TaskEditorModel::commitAndClose() {
    commit();
    // state_ is a QPointer, so a SceneState already destroyed just skips the closing.
    if (state_)
        state_->setExpandedTaskID(std::nullopt);
}

void TaskEditorModel::update(const TaskChanges& changes) {
    // Copy the id: the update may rehash the map the task lives in.
    const std::string id = taskId_;
    store_->updateTask(id, changes);
}

void TaskEditorModel::writeChecklist(std::vector<ChecklistItem> checklist) {
    TaskChanges changes;
    changes.checklist = std::move(checklist);
    update(changes);
}

void TaskEditorModel::toggleStep(const QString& stepID) {
    const QuilmTask* stored = task();
    if (!stored)
        return;
    // Works on a copy of the stored checklist and writes it back whole; an unknown step id changes
    // nothing and writes nothing.
    auto steps = stored->checklist;
    const auto step = std::find_if(steps.begin(), steps.end(), [&](const ChecklistItem& item) {
        return item.id == stepID.toStdString();
    });
    if (step == steps.end())
        return;
    step->done = !step->done;
    writeChecklist(std::move(steps));
}

void TaskEditorModel::removeStep(const QString& stepID) {
    const QuilmTask* stored = task();
    if (!stored)
        return;
    auto steps = stored->checklist;
    // Unlike toggleStep(), an id that matches no step still writes the unchanged list.
    std::erase_if(steps,
                  [&](const ChecklistItem& item) { return item.id == stepID.toStdString(); });
    writeChecklist(std::move(steps));
}

void TaskEditorModel::addStep() {
    const QuilmTask* stored = task();
    const QString title = trimSpacesAndTabs(newStep_);
    // The same limit canAddStep() reports. A refused step leaves its text in the field, because
    // the field is cleared only after a write.
    if (!stored || title.isEmpty() || stored->checklist.size() >= limits::checklistItems)
        return;
    auto steps = stored->checklist;
    // The new step gets a fresh id from makeID() and a title cut to the step limit after trimming.
    steps.push_back({makeID(), clampedTo(title, limits::checklistItemTitle).toStdString(), false});
    writeChecklist(std::move(steps));
    newStep_.clear();
    emit newStepChanged();
}

void TaskEditorModel::removeDeadline() {
    if (!task())
        return;
    TaskChanges changes;
    // Assigned an empty optional<Day> rather than left unset, so the change carries "no deadline"
    // instead of leaving the deadline alone.
    changes.deadline = std::optional<Day>();
    update(changes);
}

void TaskEditorModel::openPicker(Picker field) {
    // Any other value, such as a number from QML that names no field, closes the picker.
    const Picker next = field == When || field == Deadline ? field : NoPicker;
    if (next == datePicker_)
        return;
    datePicker_ = next;
    emit datePickerChanged();
}

void TaskEditorModel::pick(QDate date) {
    if (datePicker_ == NoPicker || !date.isValid())
        return;
    // Built from the yyyy-MM-dd text of the calendar date, so no time zone enters the stored day.
    const Day day(date.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    // If the task is gone, the picker still closes and nothing is written.
    if (task()) {
        TaskChanges changes;
        if (datePicker_ == Deadline)
            changes.deadline = day;
        else
            changes.when = WhenInput::on(day);
        update(changes);
    }
    closePicker();
}

QVariantList TaskEditorModel::menuEntries() const {
    const QuilmTask* stored = task();
    return stored ? toVariant(taskMenu(*stored, *store_)) : QVariantList();
}

void TaskEditorModel::perform(TaskActionKind action, const QString& argument) {
    if (store_)
        performTaskAction(*store_, taskId_, action, argument);
}

} // namespace quilm

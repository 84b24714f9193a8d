#pragma once

// The inline editor of one task. The title, notes, tag and new-step texts are edited here and
// reach the store in one change on commit(): Return in the title or tags, Escape, or the editor
// going away. Steps, dates and menus write to the store at once; the checklist and the date
// labels follow the store's copy of the task.

#include "Store/QuilmStore.h"
#include "scene/SceneState.h"
#include "viewmodels/StoreWatch.h"
#include "viewmodels/TaskEnums.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

namespace quilm {

// The change a commit sends for the edited texts, against the store's current copy of the
// task: a blank title is ignored, notes are taken as typed, tags are split at commas and
// trimmed, and empty pieces are dropped. Texts are cut to the record's limits, as the store
// would. Fields equal to the stored ones stay unset.
TaskChanges editorChanges(const QuilmTask& stored, const QString& title, const QString& notes,
                          const QString& tags);

class TaskEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(quilm::SceneState* state READ state WRITE setState NOTIFY stateChanged)
    // Set once, when the editor opens: the edited texts are taken from the task then.
    Q_PROPERTY(QString taskID READ taskID WRITE setTaskID NOTIFY taskIDChanged)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    Q_PROPERTY(QString notes MEMBER notes_ NOTIFY notesChanged)
    Q_PROPERTY(QString tags MEMBER tags_ NOTIFY tagsChanged)
    Q_PROPERTY(QString newStep MEMBER newStep_ NOTIFY newStepChanged)
    // Each step as {id, title, done}.
    Q_PROPERTY(QVariantList checklist READ checklist NOTIFY taskChanged)
    Q_PROPERTY(QString whenLabel READ whenLabel NOTIFY taskChanged)
    Q_PROPERTY(QString deadlineLabel READ deadlineLabel NOTIFY taskChanged)
    Q_PROPERTY(bool hasDeadline READ hasDeadline NOTIFY taskChanged)
    // False once the checklist holds as many steps as a task may have.
    Q_PROPERTY(bool canAddStep READ canAddStep NOTIFY taskChanged)
    // Which field the day picker is open for; NoPicker while it is closed.
    Q_PROPERTY(Picker datePicker READ datePicker NOTIFY datePickerChanged)
    // "When" or "Deadline".
    Q_PROPERTY(QString pickerTitle READ pickerTitle NOTIFY datePickerChanged)
    // The day the picker starts at: the task's day for the field, else today. QML receives it
    // as the start of that day in UTC.
    Q_PROPERTY(QDate pickerDate READ pickerDate NOTIFY datePickerChanged)

public:
    enum Picker { NoPicker, When, Deadline };
    Q_ENUM(Picker)

    explicit TaskEditorModel(QObject* parent = nullptr);
    // Commits the texts: the editor is leaving the screen.
    ~TaskEditorModel() override;

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    SceneState* state() const { return state_; }
    void setState(SceneState* state);
    QString taskID() const { return QString::fromStdString(taskId_); }
    void setTaskID(const QString& id);

    QVariantList checklist() const;
    QString whenLabel() const;
    QString deadlineLabel() const;
    bool hasDeadline() const;
    bool canAddStep() const;
    Picker datePicker() const { return datePicker_; }
    QString pickerTitle() const;
    QDate pickerDate() const;

    // Sends the edited texts. Nothing at all when the task is gone.
    Q_INVOKABLE void commit();
    // Commits, then closes the row (Return in the title, Escape).
    Q_INVOKABLE void commitAndClose();
    Q_INVOKABLE void toggleStep(const QString& stepID);
    Q_INVOKABLE void removeStep(const QString& stepID);
    // Appends the trimmed new-step text as an undone step; a blank text stays in the field, and
    // so does any text while the checklist is full.
    Q_INVOKABLE void addStep();
    Q_INVOKABLE void removeDeadline();
    // Opens the day picker for the field; NoPicker closes it.
    Q_INVOKABLE void openPicker(quilm::TaskEditorModel::Picker field);
    Q_INVOKABLE void closePicker() { openPicker(NoPicker); }
    // The picker's button: sets the open field to the day and closes the picker. A day from QML
    // is the calendar day of a local time (a JavaScript Date made from the day's numbers).
    Q_INVOKABLE void pick(QDate date);
    // The task menu's entries and actions, as the list model offers them.
    Q_INVOKABLE QVariantList menuEntries() const;
    Q_INVOKABLE void perform(quilm::TaskActionType::Kind action, const QString& argument = {});

signals:
    void storeChanged();
    void stateChanged();
    void taskIDChanged();
    void titleChanged();
    void notesChanged();
    void tagsChanged();
    void newStepChanged();
    void taskChanged();
    void datePickerChanged();

private:
    const QuilmTask* task() const;
    // Sends the changes for the edited task; the store must be set.
    void update(const TaskChanges& changes);
    void writeChecklist(std::vector<ChecklistItem> checklist);
    void loadTexts();

    QPointer<QuilmStore> store_;
    StoreWatch storeWatch_;
    QPointer<SceneState> state_;
    std::string taskId_;
    QString title_;
    QString notes_;
    QString tags_;
    QString newStep_;
    Picker datePicker_ = NoPicker;
    bool loaded_ = false;
};

} // namespace quilm

#pragma once

// The editable headers of a project and of an area. The text fields' contents are view state of
// the header: taken from the record when the header starts (or turns to another record) and
// written back on submit and when the header goes away or turns to another record, never on
// each keystroke. A blank name is never saved.

#include "Store/QuilmStore.h"
#include "scene/SceneState.h"
#include "viewmodels/StoreWatch.h"
#include "viewmodels/TaskEnums.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quilm {

// What both headers share: the store, the window's state, the record and its name field.
class RecordHeaderModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(quilm::SceneState* state READ state WRITE setState NOTIFY stateChanged)
    // The project's or area's id; a new one commits the old record's fields and loads its own.
    Q_PROPERTY(QString recordID READ recordID WRITE setRecordID NOTIFY recordIDChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    using QObject::QObject;

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    SceneState* state() const { return state_; }
    void setState(SceneState* state) {
        if (state == state_)
            return;
        state_ = state;
        emit stateChanged();
    }
    QString recordID() const { return recordId_; }
    void setRecordID(const QString& id);
    QString title() const { return title_; }
    void setTitle(const QString& title);

    // Writes the fields back to the store.
    Q_INVOKABLE virtual void commit() = 0;

signals:
    void storeChanged();
    void stateChanged();
    void recordIDChanged();
    void titleChanged();

protected:
    // Sets the fields from the record; false while the store has no such record.
    virtual bool load() = 0;
    // The record, or the day, changed in the store.
    virtual void recordChanged() {}
    virtual int watchedTables() const = 0;
    // Whether the fields hold the shown record's values: only then are they written back.
    bool isLoaded() const { return !loadedId_.isEmpty() && loadedId_ == recordId_; }
    std::string id() const { return recordId_.toStdString(); }

    QPointer<QuilmStore> store_;
    QPointer<SceneState> state_;
    QString title_;

private:
    // Loads the fields when they do not hold the shown record yet, then tells the subclass.
    void follow();

    StoreWatch watch_;
    QString recordId_;
    // The record whose values the fields hold.
    QString loadedId_;
};

// The base is named in full: the QML type registrar does not look it up in the namespace.
class ProjectHeaderModel : public quilm::RecordHeaderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(QString newHeading READ newHeading WRITE setNewHeading NOTIFY newHeadingChanged)
    Q_PROPERTY(
        bool addingHeading READ isAddingHeading WRITE setAddingHeading NOTIFY addingHeadingChanged)
    Q_PROPERTY(bool hasDeadline READ hasDeadline NOTIFY deadlineChanged)
    Q_PROPERTY(QString deadlineText READ deadlineText NOTIFY deadlineChanged)
    // Today or earlier: shown in the urgent colour.
    Q_PROPERTY(bool deadlineDue READ isDeadlineDue NOTIFY deadlineChanged)

public:
    using RecordHeaderModel::RecordHeaderModel;
    ~ProjectHeaderModel() override;

    QString notes() const { return notes_; }
    void setNotes(const QString& notes);
    QString newHeading() const { return newHeading_; }
    void setNewHeading(const QString& text);
    bool isAddingHeading() const { return addingHeading_; }
    void setAddingHeading(bool adding);
    bool hasDeadline() const { return !deadlineText_.isEmpty(); }
    QString deadlineText() const { return deadlineText_; }
    bool isDeadlineDue() const { return deadlineDue_; }

    // One update with the name (when not blank and changed) and the notes (when changed).
    Q_INVOKABLE void commit() override;
    // Leave the project for Today, then complete or cancel it ("completed", "canceled").
    Q_INVOKABLE void finish(quilm::TaskStatusType::Status status);
    // Leave the project for Today, then trash it.
    Q_INVOKABLE void trash();
    // Adds the trimmed heading when there is one; closes the field either way.
    Q_INVOKABLE void addHeading();

signals:
    void notesChanged();
    void newHeadingChanged();
    void addingHeadingChanged();
    void deadlineChanged();

protected:
    bool load() override;
    void recordChanged() override;
    int watchedTables() const override { return StoreWatch::Projects | StoreWatch::Today; }

private:
    QPointer<QuilmStore> leaveForToday();

    QString notes_;
    QString newHeading_;
    bool addingHeading_ = false;
    QString deadlineText_;
    bool deadlineDue_ = false;
};

class AreaHeaderModel : public quilm::RecordHeaderModel {
    Q_OBJECT
    QML_ELEMENT

public:
    using RecordHeaderModel::RecordHeaderModel;
    ~AreaHeaderModel() override;

    // Renames the area to the trimmed name unless it is blank.
    Q_INVOKABLE void commit() override;

protected:
    bool load() override;
    int watchedTables() const override { return StoreWatch::Areas; }
};

} // namespace quilm

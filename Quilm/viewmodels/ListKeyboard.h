#pragma once

// Moving through a list with the keyboard. A list is one stop in the window's Tab order; inside
// it the arrow keys, Home, End, Page Up and Page Down move between the rows a person can act on
// (its stops), skipping the others (a day's header, an empty list's message), and Return, Enter
// or Space act on the row. The QML list keeps the row and draws it; this decides where it goes.

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quilm {

enum class ListStep { previous, next, first, last, pageUp, pageDown };

// The step a key makes; nothing for other keys or when modifiers other than keypad are held.
std::optional<ListStep> listStepForKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Return, Enter and Space, without modifiers other than keypad.
bool activatesRow(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Menu key or Shift+F10: the row's context menu, as a right click opens it.
bool opensRowMenu(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The stop a step from row `from` lands on, among rows whose flag in `stops` is true; `page`
// rows make a page. From no row (-1, or a row past the end), every step lands on the first
// stop, or the last for previous and Page Up. -1 when the list has no stop. A step past either
// end stays on the last stop that way.
int steppedRow(const std::vector<bool>& stops, int from, ListStep step, int page = 10);
// The row the keyboard enters a list at: `preferred` when it is a stop, else the nearest stop
// after it, else the nearest before it; -1 when there is none.
int entryRow(const std::vector<bool>& stops, int preferred);

// The QML side: reads the stops from a model's boolean role (every row is a stop while
// `stopRole` is empty) and finds rows by the text of another role.
class ListKeyboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString stopRole READ stopRole WRITE setStopRole NOTIFY stopRoleChanged)
    // Whether the list has a row to stop on: a list without one is no stop in the Tab order.
    Q_PROPERTY(bool hasStops READ hasStops NOTIFY hasStopsChanged)

public:
    explicit ListKeyboard(QObject* parent = nullptr);

    QAbstractItemModel* model() const { return model_; }
    void setModel(QAbstractItemModel* model);
    QString stopRole() const { return stopRole_; }
    void setStopRole(const QString& role);
    bool hasStops() const { return hasStops_; }

    // The row a key press moves to from `from`, or -1 when the key is not a step (the QML
    // lets it through then) or the list has no stop.
    Q_INVOKABLE int step(int from, int key, int modifiers = 0, int page = 10) const;
    Q_INVOKABLE bool activates(int key, int modifiers = 0) const;
    Q_INVOKABLE bool opensMenu(int key, int modifiers = 0) const;
    Q_INVOKABLE int entry(int preferred) const;
    // The first row whose `role` reads `value`; -1 when none does.
    Q_INVOKABLE int rowOf(const QString& role, const QString& value) const;
    // The text of a row's role ("" for a row out of range), so that the list can remember its
    // row by a key that outlives the row's index.
    Q_INVOKABLE QString valueAt(int row, const QString& role) const;

signals:
    void modelChanged();
    void stopRoleChanged();
    void hasStopsChanged();

private:
    std::vector<bool> stops() const;
    int roleNamed(const QString& name) const;

    QPointer<QAbstractItemModel> model_;
    void updateHasStops();

    QString stopRole_;
    bool hasStops_ = false;
    QMetaObject::Connection connections_[7];
};

} // namespace quilm

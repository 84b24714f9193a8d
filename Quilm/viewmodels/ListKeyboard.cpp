/*
 * Maps key presses to movement through a list. Free functions turn a key and its modifiers into a
 * ListStep, then into a row among the stops, and ListKeyboard applies them to a QAbstractItemModel
 * for QML. stops() reads the stops fresh from the model's stop role on each step or entry call.
 * hasStops, by contrast, is kept current through connections to the model's change signals. Rows
 * can also be found by the text of a named role, so QML can keep its place by a value that
 * survives changes to row indexes.
 */
#include "viewmodels/ListKeyboard.h"

#include <algorithm>

namespace quilm {

namespace {

// A key on the numeric keypad carries KeypadModifier, so it is masked off; Shift, Control, Alt or
// Meta make the key not plain.
bool plain(Qt::KeyboardModifiers modifiers) {
    return (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The nearest stop from `row` going by `direction` (+1 or -1), `row` itself included.
int nearestStop(const std::vector<bool>& stops, int row, int direction) {
    // Gives -1 when `row` is already outside the vector or no stop lies that way; e.g. stops
    // {F,T,F,T}, row 2, direction -1 gives 1.
    for (int i = row; i >= 0 && i < int(stops.size()); i += direction)
        if (stops[std::size_t(i)])
            return i;
    return -1;
}

} // namespace

std::optional<ListStep> listStepForKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!plain(modifiers))
        return std::nullopt;
    switch (key) {
    case Qt::Key_Up:
        return ListStep::previous;
    case Qt::Key_Down:
        return ListStep::next;
    case Qt::Key_Home:
        return ListStep::first;
    case Qt::Key_End:
        return ListStep::last;
    case Qt::Key_PageUp:
        return ListStep::pageUp;
    case Qt::Key_PageDown:
        return ListStep::pageDown;
    default:
        return std::nullopt;
    }
}

bool activatesRow(int key, Qt::KeyboardModifiers modifiers) {
    return plain(modifiers) &&
           (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
}

bool opensRowMenu(int key, Qt::KeyboardModifiers modifiers) {
    // Shift+F10 needs Shift and no other modifier apart from keypad; the Menu key needs none.
    return (key == Qt::Key_Menu && plain(modifiers)) ||
           (key == Qt::Key_F10 && (modifiers & ~Qt::KeypadModifier) == Qt::ShiftModifier);
}

int steppedRow(const std::vector<bool>& stops, int from, ListStep step, int page) {
    const int count = int(stops.size());
    // first and last bound every result; with no stop at all, -1 comes back before the step is
    // looked at.
    const int first = nearestStop(stops, 0, 1);
    if (first < 0)
        return -1;
    const int last = nearestStop(stops, count - 1, -1);
    const bool backwards = step == ListStep::previous || step == ListStep::pageUp;
    if (from < 0 || from >= count)
        return backwards || step == ListStep::last ? last : first;
    // A page of zero or less counts as one row.
    page = std::max(page, 1);
    switch (step) {
    case ListStep::first:
        return first;
    case ListStep::last:
        return last;
    case ListStep::previous: {
        const int found = nearestStop(stops, from - 1, -1);
        // When no stop lies before from, the step stays on the first stop.
        return found >= 0 ? found : first;
    }
    case ListStep::next: {
        const int found = nearestStop(stops, from + 1, 1);
        return found >= 0 ? found : last;
    }
    case ListStep::pageUp: {
        // A page up lands on a stop at most a page above; past the top, on the first.
        const int target = std::max(from - page, 0);
        const int found = nearestStop(stops, target, 1);
        // Searching down from the target finds the top-most stop within the page; if that is not
        // above from, one previous step is taken instead. E.g. stops {T,F,F,F,T}, from 4, page 2:
        // target 2 finds 4, which is not above 4, so previous gives 0.
        return found >= 0 && found < from ? found : steppedRow(stops, from, ListStep::previous);
    }
    case ListStep::pageDown: {
        const int target = std::min(from + page, count - 1);
        const int found = nearestStop(stops, target, -1);
        // The mirror of Page Up: the bottom-most stop within a page below. E.g. stops {T,T,F,F,T},
        // from 0, page 3: target 3, the search back from 3 finds 1, which is past 0, so 1.
        return found > from ? found : steppedRow(stops, from, ListStep::next);
    }
    }
    // Reached only for a value outside the ListStep enumerators.
    return from;
}

int entryRow(const std::vector<bool>& stops, int preferred) {
    const int count = int(stops.size());
    if (count == 0)
        return -1;
    // preferred is clamped first, so -5 starts at row 0 and 99 at the last row; e.g. stops
    // {T,F,F}, preferred 2: no stop at or after 2, so the search back gives 0.
    const int start = std::clamp(preferred, 0, count - 1);
    const int after = nearestStop(stops, start, 1);
    return after >= 0 ? after : nearestStop(stops, start, -1);
}

ListKeyboard::ListKeyboard(QObject* parent) : QObject(parent) {}

void ListKeyboard::setModel(QAbstractItemModel* model) {
    if (model_ == model)
        return;
    // The previous model's connections are dropped first, so its signals stop reaching
    // updateHasStops.
    for (auto& connection : connections_)
        disconnect(connection);
    model_ = model;
    if (model_) {
        auto* m = model_.data();
        const auto update = [this] { updateHasStops(); };
        connections_[0] = connect(m, &QAbstractItemModel::rowsInserted, this, update);
        connections_[1] = connect(m, &QAbstractItemModel::rowsRemoved, this, update);
        connections_[2] = connect(m, &QAbstractItemModel::modelReset, this, update);
        connections_[3] = connect(m, &QAbstractItemModel::layoutChanged, this, update);
        connections_[4] = connect(m, &QAbstractItemModel::dataChanged, this, update);
        connections_[5] = connect(m, &QAbstractItemModel::rowsMoved, this, update);
        // On destruction the QPointer model_ reads null, so this update turns hasStops false.
        connections_[6] = connect(m, &QObject::destroyed, this, update);
    }
    emit modelChanged();
    updateHasStops();
}

void ListKeyboard::setStopRole(const QString& role) {
    if (stopRole_ == role)
        return;
    stopRole_ = role;
    emit stopRoleChanged();
    updateHasStops();
}

void ListKeyboard::updateHasStops() {
    // Runs on every change of the model's data: stop at the first stop found.
    bool has = false;
    if (model_) {
        const int count = model_->rowCount();
        // With no stop role any row at all is enough; a named role missing from the model's
        // roleNames gives -1 and so no stops.
        const int role = stopRole_.isEmpty() ? -1 : roleNamed(stopRole_);
        if (stopRole_.isEmpty())
            has = count > 0;
        else if (role >= 0)
            for (int row = 0; row < count && !has; ++row)
                has = model_->data(model_->index(row, 0), role).toBool();
    }
    if (has == hasStops_)
        return;
    hasStops_ = has;
    emit hasStopsChanged();
}

int ListKeyboard::roleNamed(const QString& name) const {
    if (!model_)
        return -1;
    const QByteArray wanted = name.toUtf8();
    const auto names = model_->roleNames();
    // Names are compared as UTF-8 against roleNames on every call, with nothing cached.
    for (auto it = names.begin(); it != names.end(); ++it)
        if (it.value() == wanted)
            return it.key();
    return -1;
}

std::vector<bool> ListKeyboard::stops() const {
    if (!model_)
        return {};
    const int count = model_->rowCount();
    const int role = stopRole_.isEmpty() ? -1 : roleNamed(stopRole_);
    // Rows start as stops only when stopRole is empty; a role that exists then overwrites every
    // flag, and an unknown role leaves them all false. A negative rowCount gives an empty vector.
    std::vector<bool> result(std::size_t(std::max(count, 0)), stopRole_.isEmpty());
    if (role >= 0)
        for (int row = 0; row < count; ++row)
            result[std::size_t(row)] = model_->data(model_->index(row, 0), role).toBool();
    return result;
}

int ListKeyboard::step(int from, int key, int modifiers, int page) const {
    const auto listStep = listStepForKey(key, Qt::KeyboardModifiers(modifiers));
    // Keys that are not steps give -1 without reading the model.
    return listStep ? steppedRow(stops(), from, *listStep, page) : -1;
}

bool ListKeyboard::activates(int key, int modifiers) const {
    return activatesRow(key, Qt::KeyboardModifiers(modifiers));
}

bool ListKeyboard::opensMenu(int key, int modifiers) const {
    return opensRowMenu(key, Qt::KeyboardModifiers(modifiers));
}

int ListKeyboard::entry(int preferred) const {
    return entryRow(stops(), preferred);
}

int ListKeyboard::rowOf(const QString& role, const QString& value) const {
    const int found = roleNamed(role);
    // roleNamed gives -1 without a model, so model_ is set past this check; an empty value never
    // matches, not even a row whose role reads empty.
    if (found < 0 || value.isEmpty())
        return -1;
    const int count = model_->rowCount();
    for (int row = 0; row < count; ++row)
        if (model_->data(model_->index(row, 0), found).toString() == value)
            return row;
    return -1;
}

QString ListKeyboard::valueAt(int row, const QString& role) const {
    const int found = roleNamed(role);
    // A row out of range gives an empty string, the same as an unknown role or a missing model.
    if (found < 0 || row < 0 || row >= model_->rowCount())
        return {};
    return model_->data(model_->index(row, 0), found).toString();
}

} // namespace quilm

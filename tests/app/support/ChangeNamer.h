#pragma once

// Plays the store's part of naming the tasks a change touched, for a store that does not name
// them itself: just before tasksChanged() reaches the models connected after it, the tasks are
// compared with the copy kept from the last change and recordsChanged() is sent with the
// difference. A store that named the change itself is left alone.

#include "Store/QuilmStore.h"

#include <QObject>

#include <utility>

namespace quilm::test {

class ChangeNamer : public QObject {
public:
    explicit ChangeNamer(QuilmStore& store) : store_(store), known_(store.tasks()) {
        connect(&store, &QuilmStore::recordsChanged, this,
                [this](const StoreChange& change) { named_ |= change.table == EntityKind::task; });
        connect(&store, &QuilmStore::tasksChanged, this, [this] {
            if (!std::exchange(named_, false)) {
                StoreChange change;
                for (const auto& [id, task] : store_.tasks()) {
                    const auto old = known_.find(id);
                    if (old == known_.end())
                        change.inserted.push_back(id);
                    else if (!(old->second == task))
                        change.updated.push_back(id);
                }
                for (const auto& [id, task] : known_)
                    if (!store_.tasks().contains(id))
                        change.removed.push_back(id);
                emit store_.recordsChanged(change);
                named_ = false;
            }
            known_ = store_.tasks();
        });
    }

private:
    QuilmStore& store_;
    RecordMap<QuilmTask> known_;
    bool named_ = false;
};

} // namespace quilm::test

/*
 * Records every change signal a QuilmStore emits as one text line, in arrival order, so a test can
 * compare the sequence with an expected list. The constructor connects five signals:
 * recordsChanged, whose StoreChange describe() renders, and four per-table signals that each add
 * their own name. The connections are made without a context object, so they last as long as the
 * store; the log must not be destroyed while the store can still emit.
 */
#pragma once

// Listens to a store's change signals and writes down each as a line: "task +[new] ~[t1]"
// for recordsChanged() (ids sorted; an id outside `known` reads "new") and "tasksChanged" for a
// table's own signal, in the order they came.

#include "Store/QuilmStore.h"

#include <QObject>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quilm::test {

class StoreChangeLog {
public:
    StoreChangeLog(QuilmStore& store, std::vector<std::string> known) : known_(std::move(known)) {
        QObject::connect(&store, &QuilmStore::recordsChanged,
                         [this](const StoreChange& change) { lines.push_back(describe(change)); });
        QObject::connect(&store, &QuilmStore::tasksChanged,
                         [this] { lines.push_back("tasksChanged"); });
        QObject::connect(&store, &QuilmStore::projectsChanged,
                         [this] { lines.push_back("projectsChanged"); });
        QObject::connect(&store, &QuilmStore::areasChanged,
                         [this] { lines.push_back("areasChanged"); });
        QObject::connect(&store, &QuilmStore::headingsChanged,
                         [this] { lines.push_back("headingsChanged"); });
    }

    std::vector<std::string> lines;

private:
    // A value outside the listed kinds falls through to "?".
    static const char* tableName(EntityKind kind) {
        switch (kind) {
        case EntityKind::task:
            return "task";
        case EntityKind::project:
            return "project";
        case EntityKind::area:
            return "area";
        case EntityKind::heading:
            return "heading";
        case EntityKind::trash:
            return "trash";
        }
        return "?";
    }

    // Example: table task with inserted ["x"], x not in `known`, and updated ["t2","t1"], both
    // known, reads "task +[new] ~[t1,t2]". A change flagged `everything` stops at "task
    // everything" with no id lists. Empty lists are left out, and several unknown ids each read
    // "new", as in "+[new,new]".
    std::string describe(const StoreChange& change) const {
        std::string text = tableName(change.table);
        if (change.everything)
            return text + " everything";
        auto list = [&](char sign, std::vector<std::string> ids) {
            if (ids.empty())
                return;
            for (std::string& id : ids) {
                if (std::ranges::find(known_, id) == known_.end())
                    id = "new";
            }
            // Sorting after the renaming puts the "new" entries in plain string order among the
            // known ids.
            std::ranges::sort(ids);
            text += std::string(" ") + sign + "[";
            for (std::size_t i = 0; i < ids.size(); ++i)
                text += (i ? "," : "") + ids[i];
            text += "]";
        };
        list('+', change.inserted);
        list('~', change.updated);
        list('-', change.removed);
        return text;
    }

    std::vector<std::string> known_;
};

} // namespace quilm::test

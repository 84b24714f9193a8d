#pragma once

// Collects what one operation of the store did to one table, as the StoreChange it announces.
// An operation may touch a record more than once (a cascade, then the merge); each id ends up
// in one list, read as the difference between the table before and after the operation.

#include "Store/StoreChange.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quilm {

class ChangeBuilder {
public:
    explicit ChangeBuilder(EntityKind table) { change_.table = table; }

    EntityKind table() const { return change_.table; }

    void inserted(std::string_view id) { mark(id, Mark::inserted); }
    void updated(std::string_view id) { mark(id, Mark::updated); }
    void removed(std::string_view id) { mark(id, Mark::removed); }
    // The table was replaced as a whole; the ids are then left out.
    void everything() { change_.everything = true; }

    StoreChange take() {
        if (!change_.everything) {
            // In the order the operation touched them: each entry's order is its place.
            std::vector<const std::pair<const std::string, Entry>*> byOrder(marks_.size());
            for (const auto& entry : marks_)
                byOrder[entry.second.order] = &entry;
            for (const auto* entry : byOrder) {
                switch (entry->second.mark) {
                case Mark::inserted:
                    change_.inserted.push_back(entry->first);
                    break;
                case Mark::updated:
                    change_.updated.push_back(entry->first);
                    break;
                case Mark::removed:
                    change_.removed.push_back(entry->first);
                    break;
                case Mark::none:
                    break;
                }
            }
        }
        marks_.clear();
        StoreChange next;
        next.table = change_.table;
        return std::exchange(change_, std::move(next));
    }

private:
    enum class Mark : std::uint8_t { none, inserted, updated, removed };

    struct Entry {
        Mark mark;
        // Marks are never erased, so the orders are 0 to size - 1.
        std::size_t order;
    };

    void mark(std::string_view id, Mark next) {
        auto [at, isNew] = marks_.try_emplace(std::string(id), Entry{next, marks_.size()});
        if (isNew)
            return;
        Mark& mark = at->second.mark;
        // A record added and removed again by one operation was never there for an observer;
        // one removed and added back was changed.
        if (mark == Mark::inserted)
            mark = next == Mark::removed ? Mark::none : Mark::inserted;
        else if (mark == Mark::removed)
            mark = next == Mark::inserted ? Mark::updated : Mark::removed;
        else if (mark == Mark::none)
            mark = next;
        else
            mark = next == Mark::removed ? Mark::removed : Mark::updated;
    }

    StoreChange change_;
    std::unordered_map<std::string, Entry> marks_;
};

} // namespace quilm

#pragma once

// A walk over every record of a map that does not wait for memory at every step: the map's nodes
// lie scattered in memory, so the next record is fetched while the current one is handled.

#include "Store/QuilmStore.h"

#include <cstddef>
#include <iterator>

namespace quilm {

template <class Record, class Visit>
void forEachRecord(const RecordMap<Record>& records, Visit visit) {
    for (auto it = records.begin(); it != records.end();) {
        auto next = std::next(it);
        if (next != records.end()) {
            const char* record = reinterpret_cast<const char*>(&next->second);
            for (std::size_t line = 0; line < sizeof(Record); line += 64)
                __builtin_prefetch(record + line);
        }
        visit(it->second);
        it = next;
    }
}

template <class Record, class Test>
std::size_t countRecords(const RecordMap<Record>& records, Test test) {
    std::size_t count = 0;
    forEachRecord(records, [&](const Record& record) { count += test(record) ? 1 : 0; });
    return count;
}

} // namespace quilm

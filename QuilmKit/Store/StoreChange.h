#pragma once

// What one change of the store did to one of its record tables, so that views can update only
// the rows it touched instead of reading the whole table again.

#include "Model/Enums.h"

#include <string>
#include <vector>

namespace quilm {

struct StoreChange {
    // The table: task, project, area or heading.
    EntityKind table = EntityKind::task;
    // Ids of the records added to, changed in and removed from the table.
    std::vector<std::string> inserted;
    std::vector<std::string> updated;
    std::vector<std::string> removed;
    // The whole table may have changed (a load, a full pull, an erase): read it again.
    bool everything = false;

    bool operator==(const StoreChange&) const = default;
};

} // namespace quilm

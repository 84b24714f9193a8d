/*
 * Builds request paths by joining a collection name and an id with a slash.
 */
#include "Model/Wire.h"

namespace quilm::paths {

namespace {

std::string under(std::string_view collection, std::string_view id) {
    std::string path(collection);
    path += '/';
    path += id;
    return path;
}

} // namespace

std::string_view collection(EntityKind kind) {
    switch (kind) {
    case EntityKind::task:
        return tasks;
    case EntityKind::project:
        return projects;
    case EntityKind::area:
        return areas;
    case EntityKind::heading:
        return headings;
    // Trash has no collection here, so record(trash, id) gives "/" plus the id.
    case EntityKind::trash:
        return {};
    }
    // Reached only for a value outside the listed kinds, giving the same empty collection.
    return {};
}

std::string record(EntityKind kind, std::string_view id) {
    return under(collection(kind), id);
}

std::string restore(EntityKind kind, std::string_view id) {
    return record(kind, id) + "/restore";
}

std::string token(std::string_view id) {
    return under(tokens, id);
}

} // namespace quilm::paths

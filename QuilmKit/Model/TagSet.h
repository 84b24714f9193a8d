#pragma once

// The distinct tags met in one pass over the tasks, which own the texts: the sidebar counts its
// badges and gathers its tags in the same walk. Open addressing on string views: nearly every
// insert is a tag already seen, and this keeps those to one hash and one short compare, without
// copying a tag.

#include <cstddef>
#include <string_view>
#include <vector>

namespace quilm {

class TagSet {
public:
    TagSet();

    // The text must outlive the set and must not be a default (null) view.
    void insert(std::string_view tag);
    std::size_t size() const { return count_; }
    // In code-point order (the byte order of UTF-8).
    std::vector<std::string_view> sorted() const;

private:
    void grow();

    // A std::string's data() is never null, so a null view marks a free slot.
    std::vector<std::string_view> slots_;
    std::size_t count_ = 0;
};

} // namespace quilm

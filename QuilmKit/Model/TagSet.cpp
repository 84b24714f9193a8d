/*
 * Holds distinct tag views in a linear-probing table whose slot count starts at 256 and only
 * doubles, so masking by size minus one picks a slot.
 */
#include "Model/TagSet.h"

#include <algorithm>
#include <cstdint>

namespace quilm {

namespace {

// FNV-1a.
std::size_t hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

} // namespace

TagSet::TagSet() : slots_(256) {}

void TagSet::insert(std::string_view tag) {
    std::size_t at = hash(tag) & (slots_.size() - 1);
    while (slots_[at].data() != nullptr) {
        if (slots_[at] == tag)
            return;
        at = (at + 1) & (slots_.size() - 1);
    }
    slots_[at] = tag;
    // Growing past half full leaves free slots for probes to stop at: the 129th tag in 256 slots
    // moves all to 512.
    if (++count_ * 2 > slots_.size())
        grow();
}

std::vector<std::string_view> TagSet::sorted() const {
    std::vector<std::string_view> tags;
    tags.reserve(count_);
    for (std::string_view slot : slots_)
        if (slot.data() != nullptr)
            tags.push_back(slot);
    std::sort(tags.begin(), tags.end());
    return tags;
}

void TagSet::grow() {
    std::vector<std::string_view> old(slots_.size() * 2);
    old.swap(slots_);
    // Reinsertion counts each tag again.
    count_ = 0;
    for (std::string_view slot : old)
        if (slot.data() != nullptr)
            insert(slot);
}

} // namespace quilm

/*
 * Sorts parameter ids into one record per group number: Collect asks the catalogue for each id's
 * group and passes both to Add, which finds or makes the record through GetOrAdd and appends the
 * id.
 */
#include "catalogue/parameter_groups.h"

#include <new>

#include "catalogue/parameter_catalog.h"

namespace tessaro {

ParameterGroups::Group& ParameterGroups::GetOrAdd(int32_t number) {
    for (const std::unique_ptr<Group>& g : groups_)
        if (g->number == number) return *g;
    // The record and its place are had before it is kept, so a failure leaves the
    // container as it was.
    std::unique_ptr<Group> made(new (std::nothrow) Group);
    if (made) {
        made->number = number;
        try {
            // Records sit behind pointers, so a reference answered earlier stays valid until
            // Clear, even when this vector moves its storage.
            groups_.push_back(std::move(made));
            return *groups_.back();
        } catch (const std::bad_alloc&) {}
    }
    spare_ = Group{number, {}};
    return spare_;
}

void ParameterGroups::Add(int32_t number, int32_t id) {
    std::vector<int32_t>& ids = GetOrAdd(number).ids;
    try {
        if (ids.size() == ids.capacity()) ids.reserve(ids.size() + kIdGrowth);
        ids.push_back(id);
    } catch (const std::bad_alloc&) {}
}

void ParameterGroups::Collect(const ParameterCatalog& catalog, const std::vector<int32_t>& ids) {
    for (const int32_t id : ids) Add(catalog.GetGroup(id), id);
}

void ParameterGroups::Clear() {
    groups_.clear();
    groups_.shrink_to_fit();
    spare_ = Group{};
}

}  // namespace tessaro

// ParameterGroups: parameter ids collected per catalogue group, for the menus that
// offer a flat list of parameters in sub-menus by group (the samples page's column
// menu, the time-series plot's parameter menus, the side bar, the CTD page). Groups
// keep the order in which they first occur and ids keep the order in which they were
// added; an id without a group (ParameterCatalog::GetGroup answers -1) is collected
// under -1 like any other number.
//
// The container owns its records and their id lists. Plain data, one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class ParameterCatalog;

class ParameterGroups {
public:
    // One group: its catalogue group number and its ids in insertion order.
    struct Group {
        int32_t number = 0;
        std::vector<int32_t> ids;
    };
    // An id list grows by this many places when it is full.
    static constexpr size_t kIdGrowth = 20;

    ParameterGroups() = default;
    ParameterGroups(const ParameterGroups&) = delete;
    ParameterGroups& operator=(const ParameterGroups&) = delete;
    ~ParameterGroups() { Clear(); }

    // The first record with the group number; when there is none a new empty one is
    // appended and answered. When the container cannot grow, the answer is a record
    // kept aside (not among the groups), so the caller's append still has a place.
    Group& GetOrAdd(int32_t number);
    // Appends the id to the group of its number (GetOrAdd, then the id).
    void Add(int32_t number, int32_t id);
    // Every id of the list under the catalogue's group of the id, in list order.
    void Collect(const ParameterCatalog& catalog, const std::vector<int32_t>& ids);
    // Deletes every record; the container is empty afterwards.
    void Clear();

    size_t Count() const { return groups_.size(); }
    const Group& At(size_t index) const { return *groups_[index]; }

private:
    std::vector<std::unique_ptr<Group>> groups_;
    Group spare_;  // what GetOrAdd answers when no record can be added
};

}  // namespace tessaro

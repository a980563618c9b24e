// The list of (code, message) entries that reading a data file and assembling samples
// collect, one entry per rejected record or failed step, in the order of addition.
//
// Not thread-safe: the owner (the session, the sample assembler) uses it on one thread.
// The list owns its entries' texts. Adding never fails short of running out of memory.
// A list with a limit keeps only its first entries up to the limit and counts the rest,
// so that a source of errors that never stops (a failing link) cannot grow it for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error_entry.h"

namespace tessaro {

class ErrorList {
public:
    ErrorList() = default;
    virtual ~ErrorList() = default;
    ErrorList(const ErrorList&) = default;
    ErrorList& operator=(const ErrorList&) = default;

    // Appends an entry with code 0 and a copy of the text (null as "").
    virtual void AddMessage(const char* text);
    // Appends an entry with the code and a copy of the text (null as "").
    virtual void Add(uint32_t code, const char* text);

    // Frees every entry and the count; entries added afterwards start again at index 0.
    void Clear() {
        entries_.clear();
        total_ = 0;
    }
    // At most this many entries are kept (0: no limit); the entries kept stay.
    void SetLimit(size_t maxEntries) { limit_ = maxEntries; }
    // Every entry added since the list was made or cleared, kept or not.
    uint64_t Total() const { return total_; }

    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    // The entry at the index, or null outside the list.
    const ErrorEntry* At(size_t index) const { return index < entries_.size() ? &entries_[index] : nullptr; }
    const std::vector<ErrorEntry>& Entries() const { return entries_; }

private:
    void Append(uint32_t code, const char* text);

    std::vector<ErrorEntry> entries_;
    size_t limit_ = 0;
    uint64_t total_ = 0;
};

}  // namespace tessaro

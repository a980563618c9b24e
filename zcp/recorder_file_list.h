// The files of the instrument recorder as the file-system service lists them: per file
// its name, its time and size (the two 64-bit values of the listing) and its attribute
// word. Names are instrument data: they never become local paths unchecked.
//
// A plain owning list (std::string names); not thread-safe, the owner guards it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

struct RecorderFileEntry {
    std::string name;
    int64_t time = 0;  // microseconds since 2000 (the listing's first 64-bit value)
    uint64_t size = 0;  // bytes (the second 64-bit value)
    uint32_t attributes = 0;
};

class RecorderFileList {
public:
    void Add(RecorderFileEntry entry) { entries_.push_back(std::move(entry)); }
    // Frees every name and the storage.
    void Clear() {
        entries_.clear();
        entries_.shrink_to_fit();
    }
    size_t Count() const { return entries_.size(); }
    // The entry at the index, or null outside the list.
    const RecorderFileEntry* At(size_t index) const {
        return index < entries_.size() ? &entries_[index] : nullptr;
    }
    std::vector<RecorderFileEntry>& Entries() { return entries_; }
    const std::vector<RecorderFileEntry>& Entries() const { return entries_; }

private:
    std::vector<RecorderFileEntry> entries_;
};

}  // namespace tessaro

/*
 * Keeps the records in a vector searched from the front, so a pointer from Find or At holds only
 * until entries are appended or cleared.
 */
#include "measurement/setup_variable_list.h"

#include <utility>

#include "base/text.h"

namespace tessaro {

SetupVariableList::SetupVariableList() {
    entries_.emplace_back("RiverAdpSetup");
    entries_.emplace_back("RiverDischargeSetup");
}

SetupVariableList::~SetupVariableList() {
    FreeRecords();
    Clear();
}

void SetupVariableList::Append(ZtsNamedRecord&& entry) { entries_.push_back(std::move(entry)); }

ZtsNamedRecord* SetupVariableList::Find(const char* name) {
    for (ZtsNamedRecord& e : entries_) {
        if (!TextDiffersNoCase(e.name.c_str(), name)) return &e;
    }
    return nullptr;
}

ZtsNamedRecord* SetupVariableList::At(size_t index) {
    return index < entries_.size() ? &entries_[index] : nullptr;
}

void SetupVariableList::FreeRecords() {
    for (ZtsNamedRecord& e : entries_) {
        // The data is freed through the record first; the fresh record then drops the definition.
        e.record.FreeData();
        e.record = ZtsRecord();
    }
}

}  // namespace tessaro

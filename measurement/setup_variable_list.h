// The instrument setup variables a measurement carries along besides the user setup:
// named ZTS records the command object reads from the instrument and stores with each
// measurement file. A new list names "RiverAdpSetup" and "RiverDischargeSetup".
//
// Not thread-safe: the session uses it on the user-interface thread. The list owns each
// entry's name and record data; an entry's definition belongs to the connection's
// definition list (the connection binds it when it reads the variable) and is only
// forgotten here, never deleted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records/zts_record.h"

namespace tessaro {

class SetupVariableList {
public:
    // "RiverAdpSetup" and "RiverDischargeSetup", neither bound.
    SetupVariableList();
    ~SetupVariableList();
    SetupVariableList(const SetupVariableList&) = delete;
    SetupVariableList& operator=(const SetupVariableList&) = delete;

    // Appends the named record; its record (and owned data) moves into the list.
    void Append(ZtsNamedRecord&& entry);
    // The first entry named so, ASCII case ignored; null when none.
    ZtsNamedRecord* Find(const char* name);
    // The entry, or null outside 0 .. Count() - 1.
    ZtsNamedRecord* At(size_t index);
    size_t Count() const { return entries_.size(); }
    // Frees every entry's record data and forgets its definition; the names stay.
    void FreeRecords();
    // Removes every entry.
    void Clear() { entries_.clear(); }

private:
    std::vector<ZtsNamedRecord> entries_;
};

}  // namespace tessaro

// Transects without a session for the discharge summary's tests: a summary record of
// the given name, total discharge and use appended to a list, its statistics
// recomputed.
#pragma once

#include <cstring>

#include "measurement/transect_list.h"

namespace tessaro {

// False when the list refused the entry.
inline bool AddSummaryTransect(TransectList& list, const char* name, double totalQ, bool use,
                               int64_t startTime) {
    TransectSummaryRecord r = EmptyTransectSummary();
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.use = use ? 1 : 0;
    r.startTime = startTime;
    r.durationUs = 300'000'000;
    r.slots[0].totalDischarge = totalQ;
    r.slots[0].width = float(40 + totalQ / 10);
    uint8_t bytes[kTransectSummarySize];
    std::memcpy(bytes, &r, sizeof bytes);
    if (!list.AddSummary(bytes)) return false;
    list.UpdateStatistics();
    return true;
}

}  // namespace tessaro

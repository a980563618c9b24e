// Wall clock, local-time offset and file times.
//
// A file time counts 100-ns units since 1601-01-01 00:00 UTC, the scale in which the
// stored formats keep their file and wall-clock stamps; this is the one place where
// it is converted from and to the system's own time values.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// 100-ns units between 1601-01-01 and 1970-01-01.
inline constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;

int64_t TimespecToFileTime(const timespec& ts);
timespec FileTimeToTimespec(int64_t fileTime);

// The wall clock now, as a UTC file time.
int64_t UtcFileTimeNow();

// Seconds to add to UTC to get local time at the given UTC file time (east of
// Greenwich positive), from the TZ rules in force for the process.
int32_t LocalOffsetSeconds(int64_t utcFileTime);

// The local wall clock now, as a file time that holds local time.
int64_t LocalFileTimeNow();

}  // namespace platform

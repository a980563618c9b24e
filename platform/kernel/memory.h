// The machine's memory load, as the program checks it before it opens a large file.
// Any thread.
#pragma once

#include <string>

namespace platform {

// The share of physical memory in use, in whole percent (0..100): 100 - 100 x available
// / total, from "MemTotal" and "MemAvailable" of /proc/meminfo (or of the given file,
// for tests). -1 when the figures cannot be read.
int MemoryLoadPercent(const std::string& meminfoPath = "/proc/meminfo");

}  // namespace platform

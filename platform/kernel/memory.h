// The machine's memory load, as the program checks it before it opens a large file.
// Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The share of physical memory in use, in whole percent (0..100): 100 - 100 x available
// / total, from "MemTotal" and "MemAvailable" of /proc/meminfo (or of the given file,
// for tests). -1 when the figures cannot be read.
int MemoryLoadPercent(const std::string& meminfoPath = "/proc/meminfo");

// Anonymous memory in blocks of kLargeBlockBytes, each aligned to its own size, which the
// system is asked to back with huge pages: filling a block then costs one fault that maps
// and zeroes it whole instead of 512 faults of a small page each. nullptr when the system
// refuses the mapping. Any thread.
inline constexpr size_t kLargeBlockBytes = size_t(2) << 20;
void* MapLargeBlock() noexcept;
// Gives a block of MapLargeBlock back to the system; nullptr does nothing.
void UnmapLargeBlock(void* block) noexcept;
// Lets the system take the pages of a block of MapLargeBlock whenever it needs them
// (MADV_FREE): the block stays mapped and usable, its contents are lost, and a page the
// system has not taken yet is written again without a fault (a huge page stays huge).
// Until then the pages still count as resident. false when the system cannot do it (the
// block is unchanged).
bool ReleaseLargeBlockPages(void* block) noexcept;

}  // namespace platform

#include "platform/kernel/memory.h"

#include <sys/mman.h>

#include <charconv>
#include <cstdint>
#include <fstream>

namespace platform {

namespace {

// The number after "<key>:" on a line of the file, in kB; false when the line is not it.
bool ReadField(const std::string& line, const char* key, uint64_t& value) {
    const std::string prefix = std::string(key) + ":";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    size_t at = prefix.size();
    while (at < line.size() && line[at] == ' ') ++at;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    return std::from_chars(first, last, value).ec == std::errc();
}

}  // namespace

int MemoryLoadPercent(const std::string& meminfoPath) {
    std::ifstream in(meminfoPath);
    if (!in) return -1;
    uint64_t total = 0, available = 0;
    bool haveTotal = false, haveAvailable = false;
    std::string line;
    while (std::getline(in, line) && !(haveTotal && haveAvailable)) {
        if (!haveTotal) haveTotal = ReadField(line, "MemTotal", total);
        if (!haveAvailable) haveAvailable = ReadField(line, "MemAvailable", available);
    }
    if (!haveTotal || !haveAvailable || total == 0 || available > total) return -1;
    return int(100 - (available * 100) / total);
}

void* MapLargeBlock() noexcept {
    // Twice the size, so an aligned block lies inside; the ends around it go back.
    const size_t span = 2 * kLargeBlockBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~uintptr_t(kLargeBlockBytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = aligned + kLargeBlockBytes;
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block still works with small ones.
    madvise(block, kLargeBlockBytes, MADV_HUGEPAGE);
    return block;
}

void UnmapLargeBlock(void* block) noexcept {
    if (block != nullptr) munmap(block, kLargeBlockBytes);
}

bool ReleaseLargeBlockPages(void* block) noexcept {
    return block != nullptr && madvise(block, kLargeBlockBytes, MADV_FREE) == 0;
}

}  // namespace platform

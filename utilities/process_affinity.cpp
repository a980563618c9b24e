/*
 * Reads the processor's vendor text, turns it and the processors now allowed into a 64-bit mask,
 * and sets the matching processors for the calling thread. ApplyProcessAffinity drives the other
 * two functions and gives up, changing nothing, at the first read that fails. The choice of the
 * mask touches no system state and depends on its two arguments alone.
 */
#include "utilities/process_affinity.h"

#include <sched.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tessaro {

namespace {

// ASCII letters only, whatever the user's locale.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

}  // namespace

uint64_t ChooseAffinityMask(const std::string& vendor, uint64_t systemMask) {
    if (StartsWithNoCase(vendor, "Intel") || StartsWithNoCase(vendor, "GenuineIntel"))
        return ~uint64_t(0);
    // The highest set bit wins: 0x2C (bits 2, 3 and 5) gives 0x20, processor 5.
    for (int bit = 63; bit >= 0; --bit)
        if (systemMask & (uint64_t(1) << bit)) return uint64_t(1) << bit;
    return 1;
}

std::string ProcessorVendor() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) return {};
    char text[13] = {};
    // Leaf 0 spells the text in the order EBX, EDX, ECX; the 13th byte stays zero and ends the
    // string.
    std::memcpy(text, &b, 4);
    std::memcpy(text + 4, &d, 4);
    std::memcpy(text + 8, &c, 4);
    return text;
#else
    return {};
#endif
}

bool ApplyProcessAffinity() {
    const std::string vendor = ProcessorVendor();
    if (vendor.empty()) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    uint64_t system = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) system |= uint64_t(1) << cpu;
    const uint64_t chosen = ChooseAffinityMask(vendor, system);
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    // Only the Intel branch gives all ones, since every other result has a single bit.
    if (chosen == ~uint64_t(0)) {
        // Every processor the system has, beyond the first 64 too.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &wanted);
    } else {
        for (int cpu = 0; cpu < 64; ++cpu)
            if (chosen & (uint64_t(1) << cpu)) CPU_SET(cpu, &wanted);
    }
    return sched_setaffinity(0, sizeof wanted, &wanted) == 0;
}

}  // namespace tessaro

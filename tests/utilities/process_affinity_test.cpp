// The processor rule of the utilities program: every processor on an Intel processor,
// else the single processor of the system mask's highest bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "utilities/process_affinity.h"

namespace tessaro {
namespace {

TEST(ProcessAffinity, IntelRunsEverywhereOthersOnTheHighestProcessorOfTheMask) {
    constexpr uint64_t kAll = ~uint64_t(0);
    struct Case {
        const char* vendor;
        uint64_t system;
        uint64_t chosen;
    } cases[] = {
        {"GenuineIntel", 0x0F, kAll},
        {"genuineintel", 0x01, kAll},
        {"IntelXYZ", 0x00, kAll},
        {"AuthenticAMD", 0x0F, 0x08},
        {"AuthenticAMD", 0x05, 0x04},
        {"AuthenticAMD", 0x00, 0x01},
        {"HygonGenuine", uint64_t(1) << 63, uint64_t(1) << 63},
        {"Genuine", 0x0F, 0x08},  // "GenuineIntel" only whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseAffinityMask(c.vendor, c.system), c.chosen) << c.vendor << " " << c.system;
}

}  // namespace
}  // namespace tessaro

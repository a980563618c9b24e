// The memory load the program checks before it opens a file, read from a meminfo file.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/kernel/memory.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

TEST(MemoryLoadTest, PercentInUseFromTotalAndAvailable) {
    TempFolder folder;
    // The load is the share of the total that isn't available, rounded up: 99 of 1000 kB available
    // leaves 90.1 percent, reported as 91. MemFree plays no part, and the two lines may come in
    // either order. Input without a usable total and available figure gives -1.
    const struct {
        const char* what;
        const char* text;
        int percent;
    } cases[] = {
        {"a tenth available", "MemTotal:       1000 kB\nMemFree: 5 kB\nMemAvailable:    100 kB\n",
         90},
        {"just above 90", "MemTotal: 1000 kB\nMemAvailable: 99 kB\n", 91},
        {"all available", "MemAvailable: 1000 kB\nMemTotal: 1000 kB\n", 0},
        {"no available line", "MemTotal: 1000 kB\n", -1},
        {"a zero total", "MemTotal: 0 kB\nMemAvailable: 0 kB\n", -1},
        {"unreadable numbers", "MemTotal: x kB\nMemAvailable: 1 kB\n", -1},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, since opening an ofstream truncates it.
        const std::string path = folder.File("meminfo");
        std::ofstream(path) << c.text;
        EXPECT_EQ(platform::MemoryLoadPercent(path), c.percent) << c.what;
    }
    EXPECT_EQ(platform::MemoryLoadPercent(folder.File("missing")), -1);
    // Without a path the figure comes from the running machine, so only its range can be checked.
    const int machine = platform::MemoryLoadPercent();
    EXPECT_GE(machine, 0);
    EXPECT_LE(machine, 100);
}

}  // namespace
}  // namespace tessaro

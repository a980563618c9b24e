// Range padding of the graph handlers: empty and single-valued data, margins and steps.
#include <gtest/gtest.h>

#include <ostream>

#include "plot/pad_ranges.h"

namespace tessaro {
namespace {

// Runs PadRanges over a table of extents, feeding each row to x and y alike so that a difference
// between the two directions shows, and then checks the steps it derives. The rows cover extents
// that must first be widened to a usable span as well as one that is only given its margin.
struct PadCase {
    const char* legend;
    double lo, hi;
    double paddedLo, paddedHi;
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.legend; }

class PadRangesTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadRangesTest, WidensAndPadsBothDirections) {
    const PadCase& c = GetParam();
    // Both steps start at an arbitrary 7 and are passed with false, so finding 7 afterwards shows
    // they were left alone.
    double xLo = c.lo, xHi = c.hi, xStep = 7, yLo = c.lo, yHi = c.hi, yStep = 7;
    PadRanges(xLo, xHi, xStep, false, yLo, yHi, yStep, false);
    EXPECT_NEAR(xLo, c.paddedLo, 1e-12) << c.legend;
    EXPECT_NEAR(xHi, c.paddedHi, 1e-12) << c.legend;
    EXPECT_NEAR(yLo, c.paddedLo, 1e-12) << c.legend;
    EXPECT_NEAR(yHi, c.paddedHi, 1e-12) << c.legend;
    EXPECT_EQ(xStep, 7) << "a step not asked for stays";
    EXPECT_EQ(yStep, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Extents, PadRangesTest,
    ::testing::Values(PadCase{"a single positive value spans from 0", 5, 5, -0.15, 5.15},
                      PadCase{"a single negative value spans to 0", -2, -2, -2.06, 0.06},
                      PadCase{"nothing at all becomes 0 to 1", 0, 0, -0.03, 1.03},
                      PadCase{"a maximum below the minimum starts from 0 to 1", 4, 3, -0.03, 1.03},
                      PadCase{"a span just below 0.0001 is widened", 10, 10.00005, -0.3000015,
                              10.3000515},
                      PadCase{"an ordinary span gets 3 percent", -10, 90, -13, 93}));

TEST(PadRanges, StepsComeFromThePaddedSpanInThreeParts) {
    // The y extents are empty on purpose: they become 0 to 1 before padding, so the step comes
    // from a span of 1.06 and not from zero.
    double xLo = 0, xHi = 100, xStep = 0, yLo = 0, yHi = 0, yStep = 0;
    PadRanges(xLo, xHi, xStep, true, yLo, yHi, yStep, true);
    EXPECT_DOUBLE_EQ(xStep, 20);   // 106 / 3 = 35.3 -> 20
    EXPECT_DOUBLE_EQ(yStep, 0.2);  // 1.06 / 3 = 0.353 -> 0.2
}

}  // namespace
}  // namespace tessaro

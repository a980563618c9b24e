// Tick steps, tick positions, label texts, degrees text and the layer transform, as
// tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "plot/axes.h"
#include "plot/element_layer.h"
#include "plot/ticks.h"

namespace tessaro {
namespace {

TEST(NiceTickStep, PicksOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double span, parts, expected;
    } cases[] = {
        {100, 2, 20},      // 50 is not above 5 x 10
        {37, 1, 20},       //
        {0.037, 1, 0.02},  // powers of ten below 1 as well
        {7, 1, 5},         //
        {7, 2, 2},         //
        {-7, 2, 2},        // the span's sign does not matter
        {10, 1, 10},       // an exact power of ten
        {1000, 1, 1000},   //
        {0.3, 1, 0.2},     //
        {60, 1, 50},       //
        {0, 3, 0},         // no span, no step
        {5, 0, 0},         // no parts
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NiceTickStep(c.span, c.parts), c.expected) << c.span << "/" << c.parts;
}

TEST(SpreadTickStep, TakesEveryNthTickUntilTheLabelsFit) {
    struct Case {
        double step, pixelsPerUnit, minPixels, expected;
    } cases[] = {
        {0.1, 33, 14, 0.5},    // 3.3 px apart: every 5th (16.5 px); 0.2 gives only 6.6
        {0.1, 140, 14, 0.1},   // 14 px apart already: kept
        {0.1, -33, 14, 0.5},   // a y scale runs downward: its size counts
        {10, 0.5, 30, 100},    // 5 px apart: 2x 10 px, 5x 25 px, 10x 50 px
        {0.25, 10, 20, 2.5},   // multiples of the step, not the nearest nice number
        {2, 1e-9, 14, 2e10},   // tiny scales end at the largest spread
        {0, 10, 14, 0},        // a step not positive, a scale not usable: as given
        {1, 0, 14, 1},         //
        {1, std::numeric_limits<double>::infinity(), 14, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SpreadTickStep(c.step, c.pixelsPerUnit, c.minPixels), c.expected,
                    c.expected * 1e-12)
            << c.step << " at " << c.pixelsPerUnit << " px per unit for " << c.minPixels << " px";
}

TEST(TickSteps, UnusableStepsAreReplacedNotLoopedOn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* legend;
        double step, lo, hi, expected;
    } cases[] = {
        {"a usable step stays", 2, 0, 10, 2},
        {"1000 ticks are still allowed", 0.01, 0, 10, 0.01},
        {"zero", 0, 0, 10, 1},
        {"negative", -1, 0, 10, 1},
        {"not a number", nan, 0, 10, 1},
        {"far below the span", 1e-9, 0, 10, 1},
        {"backward ends", 0, 100, 0, 10},
        {"no span and no step", 0, 5, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(UsableTickStep(c.step, c.lo, c.hi), c.expected) << c.legend;
    // A step that no longer moves a large value ends the walk instead of looping.
    EXPECT_LE(TickCandidates(1e17, 1e17 + 1000, 1).size(), 10000u);
    EXPECT_TRUE(TickCandidates(0, 10, 0).empty());
}

TEST(TickDecimals, FollowTheStep) {
    struct Case {
        double step;
        int decimals;
    } cases[] = {{10, 0}, {1, 0}, {0.5, 1}, {0.1, 1}, {0.25, 1}, {0.05, 2}, {0.01, 2}, {0.002, 3}};
    for (const Case& c : cases) EXPECT_EQ(TickDecimals(c.step), c.decimals) << c.step;
}

std::vector<double> Rounded(std::vector<double> v) {
    for (double& x : v) x = std::round(x * 1e6) / 1e6;
    return v;
}

TEST(AxisTicks, PositionsFromTheSmallerEndWithTheirTolerances) {
    struct Case {
        const char* legend;
        AxisRange range;
        bool yAxis;
        std::vector<double> expected;
    } cases[] = {
        {"x from 0 to 10 by 2", {0, 10, 2, 0}, false, {0, 2, 4, 6, 8, 10}},
        {"x from 10 down to 0 gives the same ticks", {10, 0, 2, 0}, false, {0, 2, 4, 6, 8, 10}},
        {"x from 0.95 to 2.05 by 0.5", {0.95, 2.05, 0.5, 1}, false, {1, 1.5, 2}},
        {"x end within a ten-thousandth of the span",
         {0, 9.9995, 1, 0},
         false,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"negative range", {-3, -1, 1, 0}, false, {-3, -2, -1}},
        {"y from 100 down to 0 by 25", {100, 0, 25, 0}, true, {0, 25, 50, 75, 100}},
        {"y with a step of zero takes a nice step", {0, 50, 0, 0}, true, {0, 10, 20, 30, 40, 50}},
        {"x with a negative step takes a nice step",
         {0, 0.5, -0.5, 1},
         false,
         {0, 0.1, 0.2, 0.3, 0.4, 0.5}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = c.yAxis ? YAxisTicks(c.range) : XAxisTicks(c.range);
        EXPECT_EQ(Rounded(ticks), c.expected) << c.legend;
    }
}

TEST(AxisTicks, LabelsUseTheLocaleNumberFormat) {
    Localizer german;
    german.SetLanguage(6);  // German: decimal comma, "." between thousands
    const Localizer::NumberFormat& f = german.Format();
    LabelNumberFormat de{
        0, f.leadingZero, f.grouping, f.decimalSep, f.thousandSep, f.negativeOrder};
    LabelNumberFormat us;
    struct Case {
        double value;
        int decimals;
        const LabelNumberFormat& format;
        const char* expected;
    } cases[] = {
        {2.5, 2, de, "2,50"},
        {-1234.5, 2, de, "-1.234,50"},
        {0.26, 1, de, "0,3"},
        {2.5, 2, us, "2.50"},
        {12345, 0, us, "12,345"},
        {-2.7e-17, 1, us, "0.0"},      // a sum of steps that should be zero shows no sign
        {1.5, 12, us, "1.500000000"},  // at most nine decimals
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalTickLabel(c.value, c.decimals, c.format), c.expected) << c.value;
}

TEST(FormatDegrees, DegreesMinutesAndSeconds) {
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {12.5, " 12\u00b030' 0\""},
        {12.5001, " 12\u00b030'0.4\""},
        {12.3456, " 12\u00b020'44.2\""},
        {47.999999, " 47\u00b059'59\""},  // within 0.05 of 60: printed truncated
        {-3.25, " -3\u00b015' 0\""},
        {-0.5, " -0\u00b030' 0\""},  // the sign survives between -1 and 0
        {-33.5, "-33\u00b030' 0\""},
        {123.75, "123\u00b045' 0\""},
        {0, "  0\u00b0 0' 0\""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDegrees(c.value), c.expected) << c.value;
}

TEST(ComputeTransform, MapsTheRangesOntoTheRectangle) {
    struct Case {
        const char* legend;
        AxisRange x, y;
        bool ok;
        double xScale, xOffset, yScale, yOffset;
    } cases[] = {
        {"forward x, y growing upward", {0, 100, 10, 0}, {50, 0, 10, 0}, true, 2, 10, -4, 220},
        {"backward x, y growing downward", {100, 0, 10, 0}, {0, 50, 10, 0}, true, -2, 210, 4, 20},
        {"equal x ends", {5, 5, 1, 0}, {0, 50, 10, 0}, false, 0, 0, 0, 0},
        {"equal y ends", {0, 100, 10, 0}, {3, 3, 1, 0}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ElementLayer layer;
        AxisRange x = c.x, y = c.y;
        layer.SetRanges(&x, &y);
        // The rectangle 10, 20 .. 210, 220.
        ASSERT_EQ(layer.ComputeTransform(10, 20, 210, 220), c.ok) << c.legend;
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(layer.XScale(), c.xScale) << c.legend;
        EXPECT_DOUBLE_EQ(layer.XOffset(), c.xOffset) << c.legend;
        EXPECT_DOUBLE_EQ(layer.YScale(), c.yScale) << c.legend;
        EXPECT_DOUBLE_EQ(layer.YOffset(), c.yOffset) << c.legend;
    }
    ElementLayer missing;
    EXPECT_FALSE(missing.ComputeTransform(0, 0, 10, 10));
}

}  // namespace
}  // namespace tessaro

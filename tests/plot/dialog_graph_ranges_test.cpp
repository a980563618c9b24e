// The window-free rules of the dialog graphs and the discharge series: range
// normalisation, the time-series and bar axes, the beam profile's axes, the compass
// limit pairs, the legend colour of a value and the x axis counted in tenths.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/display_settings.h"
#include "plot/axes.h"
#include "plot/dialog_graph_ranges.h"

namespace tessaro {
namespace {

// Feeds literal inputs to functions that need no graph or window and compares the results with
// ranges worked out by hand. Extents are gathered sample by sample in a SeriesExtent, turned into
// axes by TimeSeriesAxes or BarSeriesAxes and checked by ExpectRange. The order of the two ends
// matters there: a first end above the second means that larger values are drawn higher. The
// tolerance of 1e-9 absorbs the rounding of the padded ends.
void ExpectRange(const AxisRange& r, double first, double second, const char* what) {
    EXPECT_NEAR(r.first, first, 1e-9) << what;
    EXPECT_NEAR(r.second, second, 1e-9) << what;
}

TEST(DialogGraphRanges, NormaliseWidensFlatAndEmptyRanges) {
    struct Case {
        double lo, hi, minimumSpan, wantLo, wantHi;
        const char* what;
    } cases[] = {
        {3, 3, 0, 0, 3, "a flat positive range reaches down to 0"},
        {-2, -2, 0, -2, 0, "a flat negative range reaches up to 0"},
        {0, 0, 0, 0, 1, "0 to 0 becomes 0 to 1"},
        {SeriesExtent::kStartMin, SeriesExtent::kStartMax, 0, 0, 1, "an empty extent"},
        {5, 5.00001, 0.0001, 0, 5.00001, "narrower than the minimum span"},
        {5, 6, 0.0001, 5, 6, "a range of its own"},
    };
    for (const Case& c : cases) {
        // NormaliseRange changes its arguments in place, so it works on copies and the table keeps
        // its input values.
        double lo = c.lo, hi = c.hi;
        NormaliseRange(lo, hi, c.minimumSpan);
        EXPECT_DOUBLE_EQ(lo, c.wantLo) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.wantHi) << c.what;
    }
}

TEST(DialogGraphRanges, TimeSeriesAxesPadYAndDrawLargerValuesHigher) {
    SeriesExtent zeros;
    for (int i = 0; i < 10; ++i) zeros.Add(i, 0.0);
    const SeriesAxes flat = TimeSeriesAxes(zeros, nullptr, nullptr);
    ExpectRange(flat.x, 0, 9, "x over the samples");
    // 0 to 1, then 5 percent of the span on both sides; the larger value first (top).
    ExpectRange(flat.y, 1.05, -0.05, "all-zero series");

    // The limit band replaces the data's range before the margin; a fixed range wins.
    const YBounds band{-10, 10};
    // The band spans 20, so 5 percent adds 1 at each end: -10 to 10 becomes 11 down to -11.
    ExpectRange(TimeSeriesAxes(zeros, &band, nullptr).y, 11, -11, "limit band");
    const DisplayRange fixed{-3, 3, 1};
    const SeriesAxes f = TimeSeriesAxes(zeros, &band, &fixed);
    // The fixed range gets no margin and beats the band passed beside it; its step is taken over
    // too.
    ExpectRange(f.y, 3, -3, "fixed range");
    EXPECT_DOUBLE_EQ(f.y.step, 1);
}

TEST(DialogGraphRanges, BarAxesPadTheValuesAndTurnDepthsDownward) {
    SeriesExtent e;
    for (int i = 0; i < 2; ++i) {
        double x1 = 0, x2 = 1;
        // By sample, index i gives a bar centred on i + 1: 0.5 to 1.5 for the first, 1.5 to 2.5
        // for the second.
        ASSERT_TRUE(DischargeBarExtent(kSeriesBySample, i, 0, 0, x1, x2));
        // Both edges of a bar carry its value, so the x extent covers the full width of the bars
        // and not just their centres.
        e.Add(x1, i == 0 ? 10.0 : 12.0);
        e.Add(x2, i == 0 ? 10.0 : 12.0);
    }
    const SeriesAxes up = BarSeriesAxes(e, nullptr, 3, false);
    ExpectRange(up.x, 0.5, 2.5, "bars at 1 and 2, one unit wide");
    ExpectRange(up.y, 12.1, 9.9, "10 to 12 padded by 0.1, larger value at the top");
    // The same extent with the last argument true only swaps the ends; the padding of 0.1 stays.
    const SeriesAxes down = BarSeriesAxes(e, nullptr, 3, true);
    ExpectRange(down.y, 9.9, 12.1, "a depth grows downward");
    // Decimals follow the step, at most precision + 2.
    EXPECT_EQ(BarSeriesAxes(e, nullptr, 3, false).y.decimals, 1);
    // The step needs one decimal. Precision 3 allows up to 5 and -1 still allows 1, but -2 allows
    // 0 and cuts it off.
    EXPECT_EQ(BarSeriesAxes(e, nullptr, -1, false).y.decimals, 1);
    EXPECT_EQ(BarSeriesAxes(e, nullptr, -2, false).y.decimals, 0);

    EXPECT_TRUE(GrowsDownward(10059));
    EXPECT_TRUE(GrowsDownward(10099));
    EXPECT_TRUE(GrowsDownward(10100));
    EXPECT_FALSE(GrowsDownward(10053));
}

TEST(DialogGraphRanges, BarExtentsByTransectNumberAndByTime) {
    double x1 = 0, x2 = 1;
    // The bar starts at 100 and is 25 wide, so it ends at 125; the index 3 does not enter the
    // result.
    ASSERT_TRUE(DischargeBarExtent(kSeriesByTime, 3, 100, 25, x1, x2));
    EXPECT_DOUBLE_EQ(x1, 100);
    EXPECT_DOUBLE_EQ(x2, 125);
    // Without an extent rule the previous extent stays.
    EXPECT_FALSE(DischargeBarExtent(10045, 4, 500, 25, x1, x2));
    // A refused call must not touch its outputs; 500 and 525 would show up here if it did.
    EXPECT_DOUBLE_EQ(x1, 100);
    EXPECT_DOUBLE_EQ(x2, 125);
}

TEST(DialogGraphRanges, BeamProfileAxes) {
    const AxisRange x = BeamIntensityRange(1500);
    ExpectRange(x, -10, 140, "a ceiling of 1500");
    EXPECT_GT(x.step, 0);
    // The 9 above 1500 is lost in the division, so the upper end stays at exactly 140.
    ExpectRange(BeamIntensityRange(1509), -10, 140, "integer division");

    // Every bin counts, not only the last; drawn from the instrument downward.
    const AxisRange y = BeamRangeAxis({0.5, 1.0, 7.5, 2.0});
    // The largest value, 7.5, is the third of four; an axis built from the last bin would end near
    // 2.
    EXPECT_LT(y.first, 0.0);
    EXPECT_GT(y.second, 7.5);
    ExpectRange(y, -0.375, 7.875, "0 to 7.5 with 5 percent of the span");
    // Without bins the axis acts as 0 to 1 plus the margin, so it keeps a height.
    ExpectRange(BeamRangeAxis({}), -0.05, 1.05, "no bins");
}

TEST(DialogGraphRanges, CompassLimitsNeedAllFourAndEachSeriesItsOwnPair) {
    CompassLimits all;
    all.lowerPitch = -5;
    all.upperPitch = 5;
    all.lowerRoll = -8;
    all.upperRoll = 8;
    double lo = 0, hi = 0;
    ASSERT_TRUE(CompassLimitPair(all, 10002, lo, hi));
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    ASSERT_TRUE(CompassLimitPair(all, 10003, lo, hi));
    EXPECT_EQ(lo, -8);
    EXPECT_EQ(hi, 8);
    EXPECT_FALSE(CompassLimitPair(all, 10015, lo, hi)) << "no limits for other series";

    CompassLimits noUpperRoll = all;
    // Only the upper roll is missing, yet the pitch pair is refused as well: the four limits count
    // as one set.
    noUpperRoll.upperRoll = CompassLimits::kUnset;
    EXPECT_FALSE(CompassLimitPair(noUpperRoll, 10002, lo, hi));
    EXPECT_FALSE(CompassLimitPair(noUpperRoll, 10003, lo, hi));
}

TEST(DialogGraphRanges, SeriesColoursAndSampleTimes) {
    EXPECT_EQ(CompassSeriesColor(10002), 0xFF000000u);
    EXPECT_EQ(CompassSeriesColor(10003), 0xFFFFA500u);
    EXPECT_EQ(CompassSeriesColor(10015), 0xFF008000u);
    EXPECT_EQ(CompassSeriesColor(10016), 0xFF000080u);
    EXPECT_EQ(CompassSeriesColor(10012), 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(CompassSampleX(99, 1), 99);
    // The index is divided as a floating-point number: 99 / 5 gives 19.8 and not 19.
    EXPECT_DOUBLE_EQ(CompassSampleX(99, 5), 19.8);
    EXPECT_DOUBLE_EQ(SmbaUnitFactor(1), 1);
    EXPECT_DOUBLE_EQ(SmbaUnitFactor(0), 3.28084);
}

TEST(DialogGraphRanges, LegendColourOfAValue) {
    LegendItem one;
    one.stops = {{kLegendLowest, 4}};
    EXPECT_EQ(LegendColorCode(one, -100), 4);
    LegendItem steps;
    // A value takes the code of the last stop that is not above it: 4.9 keeps 3, while 5 itself
    // gives 4. Below the first stop the first code applies, so -1 gives 3.
    steps.stops = {{0, 3}, {5, 4}, {10, 1}};
    struct Case {
        double v;
        int32_t code;
    } cases[] = {{-1, 3}, {0, 3}, {4.9, 3}, {5, 4}, {9.99, 4}, {10, 1}, {1e6, 1}};
    for (const Case& c : cases) EXPECT_EQ(LegendColorCode(steps, c.v), c.code) << c.v;
    EXPECT_EQ(LegendColorCode(LegendItem{}, 1), 0);
}

TEST(DialogGraphRanges, AnAxisInTenthsLabelsTheTickOverTen) {
    XAxis axis;
    EXPECT_DOUBLE_EQ(axis.LabelValue(20), 20);
    EXPECT_EQ(axis.LabelValueDecimals(0, 5), 0);
    // From here the decimals follow the step after the division: 5 / 10 = 0.5 needs one, although
    // the plain step of 5 needed none.
    axis.SetTenths(true);
    EXPECT_DOUBLE_EQ(axis.LabelValue(20), 2);
    EXPECT_EQ(axis.LabelValueDecimals(0, 20), 0) << "ticks 2 apart";
    EXPECT_EQ(axis.LabelValueDecimals(0, 5), 1) << "ticks 0.5 apart";
}

}  // namespace
}  // namespace tessaro

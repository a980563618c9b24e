// The compass rose without its window: which sector an angle counts in, the pitch and
// roll fold with the expected limits, the screen geometry of the spokes and the pointer,
// and the pies that paint the sectors.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "compass/compass_rose.h"

namespace tessaro {
namespace {

// Builds a rose ready for counting. ResetSectors comes after SetStep because the number of sectors
// follows from the step. The check is an EXPECT, since ASSERT cannot be used in a function that
// returns a value.
CompassRose Rose(int32_t mode, int32_t step = CompassRose::kDefaultStep) {
    CompassRose rose;
    rose.SetMode(mode);
    EXPECT_TRUE(rose.SetStep(step));
    rose.ResetSectors();
    return rose;
}

// Gives the first sector with a non-zero entry, or -1 if nothing was counted. It identifies a
// sector clearly only when the rose has taken a single heading.
int SectorOf(const CompassRose& rose) {
    for (size_t i = 0; i < rose.Sectors().size(); ++i)
        if (rose.Sectors()[i] != 0) return int(i);
    return -1;
}

TEST(CompassRose, HeadingsCountInTheirSectorAndWrapRoundAtBothEnds) {
    // The default step is 4 degrees, giving 90 sectors. -0.01 rad becomes about 359.4 degrees, and
    // 359.4 / 4 truncates to 89; -3 pi is -540 degrees, which wraps to 180 and falls in sector 45.
    struct Case {
        const char* what;
        double radians;
        int sector;
    } cases[] = {
        {"-0.01 rad is 359 degrees, the last sector", -0.01, 89},
        {"0 is the first sector", 0.0, 0},
        {"90 degrees (with 180 / 3.14159)", std::numbers::pi / 2, 22},
        {"2 pi gives 360 degrees and wraps to sector 0", 2 * std::numbers::pi, 0},
        {"just above 2 pi wraps too", 2 * std::numbers::pi + 0.05, 0},
        {"a turn and a half below zero", -3 * std::numbers::pi, 45},
    };
    for (const Case& c : cases) {
        CompassRose rose = Rose(CompassRose::kHeading);
        rose.AddHeading(c.radians);
        EXPECT_EQ(SectorOf(rose), c.sector) << c.what;
    }
    CompassRose rose = Rose(CompassRose::kHeading);
    // 1 rad is about 57.3 degrees, and 57.3 / 4 truncates to sector 14.
    rose.AddHeading(1.0);
    rose.AddHeading(1.0);
    rose.AddHeading(std::nan(""));
    EXPECT_EQ(rose.Sectors()[14], 2) << "a second visit counts again; no number counts nowhere";
}

TEST(CompassRose, TheCoverageCountIsAnsweredAndNoHeadingIndexesPastTheLastBin) {
    // These angles sit where rounding decides the bin. Doubles near 360 are too coarse to hold 360
    // - 1e-17, so the sum is exactly 360 and would index one past the end without a second wrap.
    struct Case {
        const char* what;
        double radians;
        int32_t step;
        int sector;
    } cases[] = {
        {"-0.0001 rad lands in the last bin", -0.0001, 10, 35},
        {"1.5708 rad (about 90.0 degrees) adds to bin 9 at 10 degrees", 1.5708, 10, 9},
        {"just under 2 pi (360.0003 with the rose's factor) wraps to bin 0",
         2 * std::numbers::pi - 1e-9, 4, 0},
        {"a tiny negative angle plus 360 is 360.0 and wraps to bin 0", -1e-17, 4, 0},
        {"just under 2 pi in one-degree bins", 2 * std::numbers::pi - 1e-9, 1, 0},
    };
    for (const Case& c : cases) {
        CompassRose rose = Rose(CompassRose::kHeading, c.step);
        // AddHeading answers with the new count of the sector it hit, here the first visit.
        EXPECT_EQ(rose.AddHeading(c.radians), 1) << c.what;
        EXPECT_EQ(SectorOf(rose), c.sector) << c.what;
        // The last heading is kept in radians as it was given, before any wrapping.
        EXPECT_DOUBLE_EQ(rose.LastHeading(), c.radians);
    }
    CompassRose pitch = Rose(CompassRose::kPitch, 10);
    // 0.2 rad is about 11.5 degrees. With no limits set the sector simply counts up from 1 to 5.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(pitch.AddHeading(0.2), i) << "no limits, no fold mark";
    // An angle that is no number reaches no sector, and the answer is 0.
    EXPECT_EQ(pitch.AddHeading(std::nan("")), 0);
}

TEST(CompassRose, PitchAndRollFoldOntoAHalfCircleAndMarkWhatLiesOutsideTheLimits) {
    // Angles past a quarter turn are brought into the range from -90 to 90: 100 loses 180, while
    // 270 and 350 lose a full 360.
    EXPECT_DOUBLE_EQ(CompassRose::FoldDegrees(100), -80);
    EXPECT_DOUBLE_EQ(CompassRose::FoldDegrees(270), -90);
    EXPECT_DOUBLE_EQ(CompassRose::FoldDegrees(12), 12);
    EXPECT_DOUBLE_EQ(CompassRose::FoldDegrees(350), -10);

    // Uses the rose's own value of pi so the conversion gives back 12 degrees. The small addition
    // keeps rounding from landing just under 12, which would fall in sector 2 instead of 3.
    const double twelve = 12.0 * 3.14159 / 180 + 1e-9;
    CompassRose pitch = Rose(CompassRose::kPitch);
    // The pitch pair comes first and the roll pair second. The same 12 degrees therefore breaks
    // the limit here and passes it in the roll case below.
    pitch.SetLimits(-10, 10, -15, 15);
    pitch.AddHeading(twelve);
    EXPECT_EQ(pitch.Sectors()[3], CompassRose::kOutOfRange) << "12 is beyond the pitch limit 10";

    CompassRose unset = Rose(CompassRose::kPitch);
    // -9999 in the limits stands for not set.
    unset.SetLimits(-9999, -9999, -9999, -9999);
    unset.AddHeading(twelve);
    EXPECT_EQ(unset.Sectors()[3], 1) << "without limits every angle counts";

    CompassRose roll = Rose(CompassRose::kRoll);
    roll.SetLimits(-10, 10, -15, 15);
    roll.AddHeading(twelve);
    EXPECT_EQ(roll.Sectors()[3], 1) << "12 lies within the roll limit 15";
}

TEST(CompassRose, ResetMakesOneZeroCountPerWholeStep) {
    // 360 / 7 truncates to 51 sectors, which cover only 357 degrees. The remaining 3 degrees would
    // index sector 51, so they are counted in sector 0.
    CompassRose rose = Rose(CompassRose::kHeading, 7);
    EXPECT_EQ(rose.Sectors().size(), 51u);
    rose.AddHeading(-0.001);  // 359.9 degrees: beyond the 51 sectors of 7 degrees
    EXPECT_EQ(rose.Sectors()[0], 1);
    EXPECT_FALSE(rose.SetStep(0));
    EXPECT_EQ(Rose(CompassRose::kHeading).Sectors().size(), 90u);
}

TEST(CompassRose, SpokesReachBeyondTheRimAndTheFullPointerCrossesTheCentre) {
    CompassRose rose = Rose(CompassRose::kHeading);
    rose.SetClientSize(202, 202);  // centre (100, 100), radius 100
    // The angle is 0 and the last argument is the pointer fraction; both ends of each spoke come
    // back under the same index.
    const RoseSegments s = RoseSpokesAndPointer(rose, 0, 1.0);
    ASSERT_EQ(s.starts.size(), 12u);
    ASSERT_EQ(s.ends.size(), 12u);
    EXPECT_FLOAT_EQ(s.ends[0].x, 100);
    EXPECT_FLOAT_EQ(s.ends[0].y, -8) << "0 degrees: 8 pixels beyond the rim";
    // With pi as 3.14159 the 90-degree spoke falls a hair short of 108 and truncates.
    EXPECT_FLOAT_EQ(s.ends[3].x, 207) << "90 degrees: 8 pixels";
    // Offsets from the centre are truncated to whole pixels: sin(30) * 105 is just under 52.5 and
    // becomes 52.
    EXPECT_FLOAT_EQ(s.ends[1].x, 100 + std::trunc(std::sin(30 * 3.14159 / 180) * 105)) << "30: 5";
    EXPECT_FLOAT_EQ(s.starts[0].y, 120) << "inner ends at 0.2 of the radius on the far side";
    EXPECT_FLOAT_EQ(s.pointerFrom.x, 100);
    EXPECT_FLOAT_EQ(s.pointerFrom.y, 200);
    EXPECT_FLOAT_EQ(s.pointerTo.y, 0) << "fraction 1.0: rim to rim through the centre";

    // The fraction sets only how far the tail lies behind the centre: 0.2 * 100 puts it at y =
    // 120.
    const RoseSegments needle = RoseSpokesAndPointer(rose, 0, 0.2);
    EXPECT_FLOAT_EQ(needle.pointerFrom.y, 120) << "fraction 0.2: starts just behind the centre";

    CompassRose pitch = Rose(CompassRose::kPitch);
    pitch.SetClientSize(202, 202);
    // Pitch is drawn a quarter turn back from a heading, by half of 3.14159.
    EXPECT_DOUBLE_EQ(pitch.DisplayAngle(0), -1.570795);
    const RosePoint level = pitch.PolarToScreenOutside(0, 0);
    // The sine falls just short of 1, so the offset truncates to 99 and x is 1, not 0.
    EXPECT_FLOAT_EQ(level.x, 100 - std::trunc(std::sin(1.570795) * 100))
        << "level pitch points left";
}

TEST(CompassRose, PiesPaintVisitedSectorsInTheirColoursAndFoldedOnesTwice) {
    CompassRose rose = Rose(CompassRose::kHeading);
    // Two visits to sector 0 call for the repeated colour, and the single visit at 10 degrees, in
    // sector 2, for the other one.
    rose.AddHeading(0.0);
    rose.AddHeading(0.0);
    rose.AddHeading(10 * 3.14159 / 180 + 1e-9);
    const std::vector<RosePie> pies = rose.SectorPies();
    ASSERT_EQ(pies.size(), 2u);
    EXPECT_EQ(pies[0].argb, CompassRose::kRepeatedArgb);
    EXPECT_FLOAT_EQ(pies[0].startDegrees, -90.3f) << "heading 0 is at the top";
    // The 4-degree sector is widened by 0.3 on both sides, so neighbouring pies overlap slightly.
    EXPECT_FLOAT_EQ(pies[0].sweepDegrees, 4.6f);
    EXPECT_EQ(pies[1].argb, CompassRose::kOnceArgb);
    // Sector 2 starts at 8 degrees; 90 is taken off because pie angles start at the right and
    // headings at the top.
    EXPECT_FLOAT_EQ(pies[1].startDegrees, 8 - 90 - 0.3f);

    CompassRose roll = Rose(CompassRose::kRoll);
    roll.SetLimits(-5, 5, -5, 5);
    // 20 degrees is outside the limit of 5, so sector 5 holds the mark instead of a count.
    roll.AddHeading(20 * 3.14159 / 180 + 1e-9);
    const std::vector<RosePie> folded = roll.SectorPies();
    // One visited sector yields two pies, the second half a turn away and without the 0.3
    // widening. Roll angles are not shifted by 90.
    ASSERT_EQ(folded.size(), 2u);
    EXPECT_EQ(folded[0].argb, CompassRose::kOutOfRangeArgb);
    EXPECT_FLOAT_EQ(folded[0].startDegrees, 20 - 0.3f);
    EXPECT_FLOAT_EQ(folded[1].startDegrees, 20 - 180.0f);
    EXPECT_FLOAT_EQ(folded[1].sweepDegrees, 4.0f);
}

}  // namespace
}  // namespace tessaro

// What the older compass's calibration dialog shows, without its window: the series
// with their rates, the statistics, the counted seconds with their bar and label, and
// the verdicts on a run and on the calibration stored in the instrument.
#include <gtest/gtest.h>

#include "compass/compass_cal_display.h"
#include "tests/support/stepping_wait_clock.h"

namespace tessaro {
namespace {

// Checks how a series turns readings into rates and how the statistics treat the first one. The
// first reading has nothing before it, so its rate is stored as 0 to keep the lists equally long,
// and that filler must not enter the rate's deviation.
TEST(CompassCalDisplay, TheFirstRateIsShownAsZeroAndLeftOutOfTheStatistics) {
    CompassCalSeries s;
    s.Append(10, 2, -1);
    s.Append(12, 3, -1.5);
    s.Append(14, 5, -1);
    // In these samples a rate is five times the step from the previous reading: pitch 2 to 3 gives
    // 5, and 3 to 5 gives 10.
    EXPECT_EQ(s.pitchRate, (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(s.rollRate, (std::vector<double>{0, -2.5, 2.5}));
    const CompassCalStatistics st = ComputeCompassCalStatistics(s);
    EXPECT_DOUBLE_EQ(st.pitch.minimum, 2);
    EXPECT_DOUBLE_EQ(st.pitch.maximum, 5);
    EXPECT_NEAR(st.pitch.mean, 10.0 / 3, 1e-12);
    // The deviation divides by n: 5 and 10 have mean 7.5 and both lie 2.5 away. Counting the
    // leading 0 as well would give about 4.08.
    EXPECT_DOUBLE_EQ(st.pitch.rateStdDev, 2.5) << "the rates 5 and 10 only";
    EXPECT_DOUBLE_EQ(st.roll.rateStdDev, 2.5);
    EXPECT_DOUBLE_EQ(st.roll.minimum, -1.5);

    // Without samples the statistics are plain zeros, so neither a division by a zero count nor a
    // starting value for the minimum search shows through.
    const CompassCalStatistics empty = ComputeCompassCalStatistics(CompassCalSeries{});
    EXPECT_EQ(empty.pitch.minimum, 0);
    EXPECT_EQ(empty.pitch.maximum, 0);
    EXPECT_EQ(empty.roll.mean, 0);
    EXPECT_EQ(empty.roll.stdDev, 0);
    EXPECT_EQ(empty.roll.rateStdDev, 0);
    s.Clear();
    EXPECT_EQ(s.Count(), 0u);
    EXPECT_TRUE(s.pitchRate.empty());
}

// The stepping clock stands in for real time, so two minutes' worth of counting runs at once. A
// second is counted inside OnSample when more than 1000 ms have passed, and the next one is
// measured from that sample.
TEST(CompassCalDisplay, SecondsCountBetweenSamplesOnlyAndReachTheLimitWithoutWaiting) {
    SteppingWaitClock clock(0);
    CompassCalSeconds seconds(clock);
    seconds.Restart();
    clock.SleepMs(1000);
    EXPECT_FALSE(seconds.OnSample()) << "1000 ms is not yet more than a second";
    clock.SleepMs(1);
    EXPECT_TRUE(seconds.OnSample());
    clock.SleepMs(5000);  // a silent compass: nothing counts until a sample comes
    EXPECT_EQ(seconds.Count(), 1);
    EXPECT_TRUE(seconds.OnSample()) << "a late sample counts one second, not five";
    EXPECT_EQ(seconds.Count(), 2);
    // Steps of 1001 ms are the shortest that count, so the loop gains one second per pass and
    // stops as soon as the count equals the limit.
    while (!seconds.LimitReached()) {
        clock.SleepMs(1001);
        seconds.OnSample();
    }
    EXPECT_EQ(seconds.Count(), CompassCalSeconds::kLimit);
}

TEST(CompassCalDisplay, TheBarTurnsGreenAt61AndBlinksFrom111) {
    EXPECT_EQ(CompassCalSeconds::BarArgb(0), CompassCalSeconds::kRed);
    EXPECT_EQ(CompassCalSeconds::BarArgb(60), CompassCalSeconds::kRed);
    EXPECT_EQ(CompassCalSeconds::BarArgb(61), CompassCalSeconds::kGreen);
    EXPECT_EQ(CompassCalSeconds::BarArgb(110), CompassCalSeconds::kGreen);
    // From 111 on odd seconds are green and even ones red, so the first visible change comes at
    // 112.
    EXPECT_EQ(CompassCalSeconds::BarArgb(111), CompassCalSeconds::kGreen);
    EXPECT_EQ(CompassCalSeconds::BarArgb(112), CompassCalSeconds::kRed);
    EXPECT_EQ(CompassCalSeconds::BarArgb(113), CompassCalSeconds::kGreen);
    // Zero takes the singular here, as 1 does.
    EXPECT_EQ(CompassCalSeconds::Label(0), "0 second");
    EXPECT_EQ(CompassCalSeconds::Label(1), "1 second");
    EXPECT_EQ(CompassCalSeconds::Label(2), "2 seconds");
}

TEST(CompassCalDisplay, RunsAndStoredCalibrationsAreJudgedByTheirScoreType) {
    // Scores are listed as H, V, Q, M. Type 1 is judged on these and on the duration, type 0 on Q
    // and M alone, which is why a run of 5 seconds passes there.
    struct Case {
        const char* what;
        int32_t type;
        CompassCalScore score;
        uint32_t duration;
        bool accepted;
    } runs[] = {
        {"detailed: a good run", 1, {8, 6, 7, 12.5f}, 90, true},
        {"detailed: too short", 1, {8, 6, 7, 12.5f}, 59, false},
        {"detailed: too long", 1, {8, 6, 7, 12.5f}, 121, false},
        {"detailed: H below 7", 1, {6, 6, 7, 12.5f}, 90, false},
        {"detailed: V 5 needs M below 60", 1, {8, 5, 7, 60}, 90, false},
        {"detailed: V 4 allows M up to 99.9", 1, {8, 4, 7, 99.9f}, 90, true},
        {"verdict: M of 20 passes", 0, {0, 0, 6, 20}, 5, true},
        {"verdict: Q below 6", 0, {0, 0, 5, 10}, 90, false},
    };
    for (const Case& c : runs)
        EXPECT_EQ(CompassRunAccepted(c.type, c.score, c.duration), c.accepted) << c.what;

    // The 30 seconds would be too short for a detailed run. They are ignored at 202 and judged
    // from 203 on, so the same record passes first and then fails.
    StoredCompassCal stored{8, 6, 7, 12, 1, 30, 0};
    EXPECT_TRUE(StoredCompassCalPasses(stored, 202)) << "up to 202 the duration is not stored";
    EXPECT_FALSE(StoredCompassCalPasses(stored, 203));
    stored.durationSeconds = 100;
    EXPECT_TRUE(StoredCompassCalPasses(stored, 203));
    // Rounding decides here: 19.5 is stored as 20 and fails, although a fresh run with M 20
    // passes; 19.49 is stored as 19 and passes.
    StoredCompassCal verdict{0, 0, 6, StoredCompassM(19.5), 0, 110, 0};
    EXPECT_EQ(verdict.m, 20) << "halves round away from zero";
    EXPECT_FALSE(StoredCompassCalPasses(verdict, 203)) << "a stored M must stay below 20";
    verdict.m = StoredCompassM(19.49);
    EXPECT_TRUE(StoredCompassCalPasses(verdict, 203));
    // Values above what an unsigned byte holds stop at 255 and do not wrap round to a small,
    // passing M.
    EXPECT_EQ(StoredCompassM(300), 255);
}

// The stored time is a count of microseconds, hence the factor of 1000000 and the 64-bit type. The
// text brings its own leading space and brackets, ready to follow a title.
TEST(CompassCalDisplay, TheTitleShowsTheStoredTimeMonthFirst) {
    // 2026-03-05 14:07:09 is 826 034 829 s after 2000-01-01.
    EXPECT_EQ(CompassCalTitleTime(int64_t(826034829) * 1000000), " (03/05/2026 14:07:09)");
}

}  // namespace
}  // namespace tessaro

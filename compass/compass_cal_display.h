// What an older compass's calibration dialog shows while a run goes on, without its
// window: the heading, pitch and roll series and the pitch and roll rates of change, the
// counted seconds with the colour of their bar and their label, the pitch and roll
// statistics of a run, and the verdicts on a finished run and on the calibration stored
// in the instrument.
//
// Rates of change are (value - previous) / 0.2 per sample. The first sample of a run has
// no previous value: its rate is shown as 0 and left out of the rate statistics (taking
// the value itself / 0.2 would make the first sample look like a jump from level).
//
// Seconds are counted between arriving samples: a sample that comes more than 1000 ms
// after the last count adds one, so a compass that sends nothing never reaches the
// limit. The clock is injected (base/wait_clock.h) so tests need not wait.
//
// Pure computation over a clock; one thread (the dialog's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/wait_clock.h"
#include "compass/compass_driver.h"

namespace tessaro {

// The five series of a run or of a reviewed log (degrees, degrees a second).
struct CompassCalSeries {
    static constexpr double kSampleSeconds = 0.2;

    std::vector<double> heading, pitch, roll, pitchRate, rollRate;

    void Clear();
    void Append(double headingDeg, double pitchDeg, double rollDeg);
    size_t Count() const { return heading.size(); }
};

// Minimum, maximum, mean and population standard deviation of one angle, and the
// population standard deviation of its rate of change (all 0 without values).
struct CompassAxisStatistics {
    double minimum = 0, maximum = 0, mean = 0, stdDev = 0, rateStdDev = 0;
};

struct CompassCalStatistics {
    CompassAxisStatistics pitch, roll;
};

// The statistics of the series; the first rate (a run's first sample) is left out.
CompassCalStatistics ComputeCompassCalStatistics(const CompassCalSeries& series);

// The counted seconds of a run and their bar (range 0 to kLimit).
class CompassCalSeconds {
public:
    static constexpr int32_t kLimit = 120;
    static constexpr uint64_t kSecondMs = 1000;
    static constexpr uint32_t kRed = 0xFFFF0000;
    static constexpr uint32_t kGreen = 0xFF008000;

    explicit CompassCalSeconds(IWaitClock& clock) : clock_(&clock), mark_(clock.NowMs()) {}

    // Count 0 and the stopwatch restarted.
    void Restart();
    // Restarts the stopwatch only (a run's start).
    void RestartWatch() { mark_ = clock_->NowMs(); }
    // A sample arrived: true when it counted a second (the stopwatch then restarts).
    bool OnSample();
    int32_t Count() const { return count_; }
    bool LimitReached() const { return count_ >= kLimit; }

    // Red up to 60, green from 61 to 110, above 110 green on odd and red on even counts.
    static uint32_t BarArgb(int32_t count);
    // "<count> second" for a count of 1 or less, else "<count> seconds".
    static std::string Label(int32_t count);

private:
    IWaitClock* clock_;
    uint64_t mark_;
    int32_t count_ = 0;
};

// Score types of the older compass's calibration: 1 the detailed report, 0 the verdict.
inline constexpr int32_t kCompassScoreDetails = 1;
inline constexpr int32_t kCompassScoreVerdict = 0;

// A finished run: type 1 needs 60 to 120 seconds, H and Q of at least 7 and M below 60
// (V of 5 or more) or below 100; type 0 needs Q of at least 6 and M of at most 20.
bool CompassRunAccepted(int32_t scoreType, const CompassCalScore& score, uint32_t durationSeconds);

// The calibration stored in the instrument (H, V, Q and M as whole numbers). The duration
// counts only for system versions above 202, and type 0 needs M below 20.
struct StoredCompassCal {
    int32_t h = 0, v = 0, q = 0, m = 0;
    int32_t scoreType = kCompassScoreDetails;
    uint32_t durationSeconds = 110;
    int64_t time = 0;  // microseconds since 2000-01-01
};
bool StoredCompassCalPasses(const StoredCompassCal& stored, uint16_t systemVersion);
// A stored M as the 8-bit whole number it is judged as: rounded half away from zero,
// kept within 0 to 255.
int32_t StoredCompassM(double m);

// " (mm/dd/yyyy hh:mm:ss)" of the time, as the dialog's title shows the stored
// calibration's time.
std::string CompassCalTitleTime(int64_t time);

}  // namespace tessaro

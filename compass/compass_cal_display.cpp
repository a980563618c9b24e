/*
 * Turns the angle samples of a calibration run into rates and statistics, counts its seconds and
 * judges the result. Append keeps the five series equally long, and ComputeCompassCalStatistics
 * reads them back one axis at a time. The second counter advances only when OnSample is called,
 * measured against a mark that Restart also resets. A fresh run and a stored calibration are
 * judged by separate functions whose limits differ.
 */
#include "compass/compass_cal_display.h"

#include <cmath>
#include <cstdio>

#include "base/numeric.h"
#include "base/time_base.h"
#include "processing/statistics.h"

namespace tessaro {

void CompassCalSeries::Clear() {
    heading.clear();
    pitch.clear();
    roll.clear();
    pitchRate.clear();
    rollRate.clear();
}

void CompassCalSeries::Append(double headingDeg, double pitchDeg, double rollDeg) {
    // The rates must be computed before the angles are stored, because back() has to be the
    // previous sample. Pitch 10 followed by 11 gives (11 - 10) / 0.2 = 5 degrees a second.
    const bool first = pitch.empty();
    pitchRate.push_back(first ? 0.0 : (pitchDeg - pitch.back()) / kSampleSeconds);
    rollRate.push_back(first ? 0.0 : (rollDeg - roll.back()) / kSampleSeconds);
    heading.push_back(headingDeg);
    pitch.push_back(pitchDeg);
    roll.push_back(rollDeg);
}

namespace {

CompassAxisStatistics AxisStatistics(const std::vector<double>& values,
                                     const std::vector<double>& rates) {
    CompassAxisStatistics s;
    const uint32_t n = uint32_t(values.size());
    s.minimum = ArrayMin(values.data(), n);
    s.maximum = ArrayMax(values.data(), n);
    s.mean = MeanOfDoubles(values.data(), n);
    s.stdDev = StdDevOfDoubles(values.data(), n);
    // The first rate has no previous sample behind it.
    if (rates.size() > 1)
        s.rateStdDev = StdDevOfDoubles(rates.data() + 1, uint32_t(rates.size() - 1));
    return s;
}

}  // namespace

CompassCalStatistics ComputeCompassCalStatistics(const CompassCalSeries& series) {
    return {AxisStatistics(series.pitch, series.pitchRate),
            AxisStatistics(series.roll, series.rollRate)};
}

void CompassCalSeconds::Restart() {
    count_ = 0;
    mark_ = clock_->NowMs();
}

bool CompassCalSeconds::OnSample() {
    const uint64_t now = clock_->NowMs();
    // Exactly 1000 ms does not count yet: with samples every 200 ms, the one at 1200 ms does. A
    // longer gap still adds one second, not several.
    if (now - mark_ <= kSecondMs) return false;
    ++count_;
    mark_ = now;
    return true;
}

uint32_t CompassCalSeconds::BarArgb(int32_t count) {
    if (count <= 60) return kRed;
    if (count <= 110) return kGreen;
    return count % 2 ? kGreen : kRed;
}

std::string CompassCalSeconds::Label(int32_t count) {
    return std::to_string(count) + (count <= 1 ? " second" : " seconds");
}

bool CompassRunAccepted(int32_t scoreType, const CompassCalScore& score, uint32_t durationSeconds) {
    if (scoreType != kCompassScoreVerdict) {
        // The limit itself fails: an M of 60 is rejected with V of 5 but passes this test with V
        // of 4. A NaN fails either comparison.
        const bool interference = score.v >= 5 ? score.m < 60 : score.m < 100;
        return durationSeconds >= 60 && durationSeconds <= 120 && score.h >= 7 && score.q >= 7 &&
               interference;
    }
    return score.q >= 6 && score.m <= 20;
}

bool StoredCompassCalPasses(const StoredCompassCal& s, uint16_t systemVersion) {
    if (s.scoreType != kCompassScoreVerdict) {
        const bool duration =
            systemVersion <= 202 || (s.durationSeconds >= 60 && s.durationSeconds <= 120);
        const bool interference = s.v >= 5 ? s.m < 60 : s.m < 100;
        return duration && s.h >= 7 && s.q >= 7 && interference;
    }
    return s.q >= 6 && s.m < 20;
}

int32_t StoredCompassM(double m) {
    // NaN and infinities become 255, which is above every M limit in StoredCompassCalPasses.
    if (!std::isfinite(m)) return 255;
    const double r = std::round(m);  // halves away from zero
    // The range is checked before the cast, since converting a double that does not fit an int32_t
    // is undefined. An M of 19.5 arrives here as 20 and so misses the type 0 limit.
    return r < 0 ? 0 : r > 255 ? 255 : int32_t(r);
}

std::string CompassCalTitleTime(int64_t time) {
    CalendarTime c{};
    TimeToCalendar(time, &c);
    char text[64];
    std::snprintf(text, sizeof text, " (%02d/%02d/%4d %02d:%02d:%02d)", int(c.month), int(c.day),
                  int(c.year), int(c.hour), int(c.minute), int(c.second));
    return text;
}

}  // namespace tessaro

/*
 * Averages compass headings on the circle while the instrument samples, and turns the mean into an
 * azimuth. Start probes the connection, starts the collector and opens its queue; each Tick then
 * moves at most one queued sample into AddHeading, which updates the sums, the mean and the values
 * shown. The counter ties the runs together: Start and Stop set it to zero, and the next heading
 * that finds it zero clears the sums, so the old result stays readable until then.
 */
#include "stationary/measurement/tagline_azimuth.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "base/localizer.h"
#include "measurement/system_connection.h"
#include "processing/sample_blocks.h"
#include "stationary/measurement/station_data_collector.h"

namespace tessaro {

namespace {

constexpr uint32_t kTaglineAzimuthOutputFormat = 1;
// "River_StartEx" 999999, 1, 1: sampling without a measurement file.
constexpr uint32_t kTaglineAzimuthStartFirst = 999999, kTaglineAzimuthStartSecond = 1,
                   kTaglineAzimuthStartThird = 1;
constexpr uint32_t kTaglineConnectMs = 4000;
constexpr double kHundredthsPerTurn = 36000.0;

// to_chars writes a decimal point whatever the locale. The values passed here stay below 1000, so
// the buffer is ample.
std::string TaglineAzimuthFixed2(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    return std::string(buffer, r.ptr);
}

}  // namespace

TaglineAzimuthRun::TaglineAzimuthRun(SystemConnection* connection, StationDataCollector* collector,
                                     ICommunicationStream* link, IStatusHandler* status)
    : connection_(connection), collector_(collector), link_(link), status_(status) {}

TaglineAzimuthRun::StartResult TaglineAzimuthRun::Start() {
    // The null tests come first, so Probe is called only with a connection and a link present.
    if (!connection_ || !collector_ || !link_ ||
        !connection_->Probe(link_, kTaglineConnectMs, status_))
        return StartResult::kConnectFailed;
    if (!collector_->Start(true, kTaglineAzimuthStartSecond, kTaglineAzimuthStartThird,
                           kTaglineAzimuthOutputFormat, status_, kTaglineAzimuthStartFirst))
        return StartResult::kStartFailed;
    collector_->EnableDataQueue(true);
    acquiring_ = true;
    counter_ = 0;
    return StartResult::kStarted;
}

bool TaglineAzimuthRun::Stop() {
    // On a refused stop nothing changes, so the button still offers Stop and the mean goes on.
    if (!collector_ || !collector_->Stop(true, status_)) return false;
    acquiring_ = false;
    counter_ = 0;
    return true;
}

bool TaglineAzimuthRun::Tick() {
    if (!collector_) return false;
    StationSampleData sample;
    sample.Clear();
    if (!collector_->GetNextSample(sample)) return false;
    // A sample without a heading still counts as taken: the result is true although the mean did
    // not move.
    AddHeading(LoadBlock<SampleSensorsBlock>(sample.adpSensors).heading);
    return true;
}

void TaglineAzimuthRun::AddHeading(uint16_t heading) {
    // A sample without a compass heading (0xFFFF) has none to average.
    if (heading == kSampleNoneUnsigned) return;
    // A new acquisition begins a new mean.
    if (counter_ == 0) sumSin_ = sumCos_ = 0;
    // Each heading adds a unit vector. For 35990 and 10 the sines cancel and the cosines add, so
    // the mean direction is 0.
    const double angle = double(heading) / kHundredthsPerTurn * 2 * std::numbers::pi;
    sumSin_ += std::sin(angle);
    sumCos_ += std::cos(angle);
    double mean = std::atan2(sumSin_, sumCos_) / (2 * std::numbers::pi) * kHundredthsPerTurn;
    // Rounded before the wrap: -0.3 becomes 0 and stays there, whereas wrapping first would give
    // 35999.7, which rounds to 36000, outside the range 0 to 35999.
    mean = std::round(mean);
    if (mean < 0) mean += kHundredthsPerTurn;
    if (mean >= kHundredthsPerTurn) mean -= kHundredthsPerTurn;
    lastHeading_ = heading;
    meanHeading_ = uint16_t(mean);
    azimuth_ = AzimuthOf(meanHeading_);
    // Taken before the increment, so the first sample shows 0 and the eighth shows 7.
    shownCounter_ = counter_;
    shown_ = true;
    ++counter_;
}

double TaglineAzimuthRun::AzimuthOf(uint16_t meanHeading) {
    // A mean of 30000 gives 300 + 90 = 390, shown as 30; a mean of 27000 gives exactly 360, which
    // is kept.
    double azimuth = meanHeading * 0.01 + 90;
    if (azimuth > 360) azimuth -= 360;
    return azimuth;
}

std::string TaglineAzimuthRun::ResultText() const {
    if (!shown_) return {};
    const auto line = [](uint32_t id, double value) {
        return Localizer::LoadStringUtf8(id) + " = " + TaglineAzimuthFixed2(value) + "\n\n";
    };
    return line(kStrTaglineHeading, lastHeading_ * 0.01) +
           line(kStrTaglineAverage, meanHeading_ * 0.01) + line(kStrTaglineAzimuth, azimuth_) +
           Localizer::LoadStringUtf8(kStrTaglineCounter) + " = " + std::to_string(shownCounter_);
}

}  // namespace tessaro

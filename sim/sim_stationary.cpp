#include "sim/sim_stationary.h"

#include <charconv>

#include "processing/sample_blocks.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"

namespace tessaro::sim {

namespace {

bool ParseCount(const char* first, const char* last, uint32_t& n) {
    const auto [end, ec] = std::from_chars(first, last, n);
    return ec == std::errc() && end == last && first != last && n > 0;
}

}  // namespace

bool SimStationaryFaults::Apply(const std::string& name) {
    if (name == "no-start-ack") {
        noStartAck = true;
        return true;
    }
    constexpr std::string_view kPlain = "plain-fix:";
    if (name.rfind(kPlain, 0) == 0) {
        const size_t dash = name.find('-', kPlain.size());
        uint32_t first = 0, last = 0;
        if (dash == std::string::npos ||
            !ParseCount(name.data() + kPlain.size(), name.data() + dash, first) ||
            !ParseCount(name.data() + dash + 1, name.data() + name.size(), last) || last < first)
            return false;
        plainFixFirst = first;
        plainFixLast = last;
        return true;
    }
    constexpr std::string_view kLose = "lose-sample:";
    if (name.rfind(kLose, 0) != 0) return false;
    uint32_t n = 0;
    if (!ParseCount(name.data() + kLose.size(), name.data() + name.size(), n)) return false;
    lostSample = n;
    return true;
}

void SimStationaryFaults::Fill(SampleData& sample, uint32_t n) const {
    if (plainFixFirst == 0 || n < plainFixFirst || n > plainFixLast) return;
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    gps.ggaFixQuality = 1;
    StoreBlock(gps, sample.gps);
}

bool SimStationaryHeadings::Apply(const std::string& list) {
    std::vector<uint16_t> parsed;
    const char* first = list.data();
    const char* last = list.data() + list.size();
    while (first < last) {
        uint32_t h = 0;
        const auto [end, ec] = std::from_chars(first, last, h);
        if (ec != std::errc() || h >= 36000 || (end != last && *end != ',')) return false;
        parsed.push_back(uint16_t(h));
        first = end == last ? end : end + 1;
    }
    if (parsed.empty() || list.back() == ',') return false;
    values = std::move(parsed);
    return true;
}

void SimStationaryHeadings::Fill(SampleData& sample, uint32_t n) const {
    if (values.empty() || n == 0) return;
    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    sensors.heading = values[(n - 1) % values.size()];
    StoreBlock(sensors, sample.adpSensors);
}

uint32_t SimStationNumbering::Next(SimRiverService& river) {
    const uint32_t files = river.FilesOpened(), stations = river.StationsStarted();
    if (files != files_ || stations != stations_) number_ = 0;
    files_ = files;
    stations_ = stations;
    ++streamed_;
    return ++number_;
}

namespace {

// What every station sample of the instrument has: its clock running on whatever the
// numbering does (second 0: second n), the process and step, a differential fix, a
// pinged profile and every cell of it good, as the status bytes of a real station report.
void HoldAtStation(SampleData& s, uint32_t n, uint32_t process, uint32_t step, uint32_t second) {
    const int64_t shift = second != 0 ? (int64_t(second) - int64_t(n)) * 1000000 : 0;
    s.sampleTime += shift;
    s.actualSampleTime = s.sampleTime;
    s.process = decltype(s.process)(process);
    s.step = decltype(s.step)(step);
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    gps.ggaSystemTimeStamp += shift;
    gps.vtgSystemTimeStamp += shift;
    gps.ggaFixQuality = 2;
    StoreBlock(gps, s.gps);
    SampleSystemStatusBlock status = LoadBlock<SampleSystemStatusBlock>(s.systemStatus);
    status.goodCells = uint8_t(s.adpProfile.ncells);
    status.lastGoodCellIndex = int8_t(s.adpProfile.ncells - 1);
    StoreBlock(status, s.systemStatus);
    s.adpProfile.npings = kSimStationPings;  // a sample of no pings has no profile
}

}  // namespace

SampleData MakeSimStationSample(uint32_t n, uint32_t process, uint32_t step, uint32_t second) {
    SampleData s = MakeSimBoatSample(n);
    HoldAtStation(s, n, process, step, second);

    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    bt.vel[0] = bt.vel[1] = 0;
    StoreBlock(bt, s.adpBtrack);

    // A few centimetres of wander, the same for every run.
    const double wander = double(int(n % 5) - 2) * 2e-7;
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    gps.ggaLatitude = gps.latitudeStart = gps.latitudeEnd = kStationLatitude + wander;
    gps.ggaLongtitude = gps.longitudeStart = gps.longitudeEnd = kStationLongitude - wander;
    gps.vtgSpeedOverGroundA = 0;
    StoreBlock(gps, s.gps);
    return s;
}

SampleData MakeSimRiverStationSample(const SimRiverModel& river, double location, uint32_t n,
                                     uint32_t process, uint32_t step, uint32_t second) {
    SampleData s = river.Sample(n, {location, 0, uint16_t(step)}, true, nullptr);
    HoldAtStation(s, n, process, step, second);
    return s;
}

}  // namespace tessaro::sim

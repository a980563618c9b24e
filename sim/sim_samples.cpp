/*
 * Builds synthetic measurement samples and sends them, with other test frames, from the simulated
 * instrument. A bare profile is made first; the boat variant then fills in the blocks for system,
 * set-up, bottom track, depth, sensors and GPS from one set of constants, so that the blocks agree
 * with each other. Streaming is a queue of closures: the Queue methods capture their data by
 * value, and Tick runs the closures in order on the service thread. The lock guards the queue and
 * the busy flag, while the frame writers and the system name belong to Tick alone.
 */
#include "sim/sim_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/numeric.h"
#include "base/time_base.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {

namespace sim {

SimSampleStamp SimDefaultStamp(uint32_t n) {
    return {CalendarToTime(2026, 1, 1) + int64_t(n) * 1000000, 1.0};
}

// A changed set count starts a new series, even if the clock was set to the time it already had.
// Within a series clockNow is ignored, so a late tick doesn't shift the stamps.
SimSampleStamp SimSampleClock::Next(int64_t clockNow, uint64_t clockSets) {
    if (!started_ || clockSets != sets_) {
        started_ = true;
        sets_ = clockSets;
        first_ = clockNow;
        count_ = 0;
    }
    // Each offset is computed from the series start instead of being added to the last stamp, so
    // rounding to whole microseconds doesn't build up. At an interval of 0.2 s the third sample
    // has count 2 and lies 400000 us after the first.
    const int64_t offset = int64_t(std::llround(double(count_) * interval_ * 1e6));
    ++count_;
    return {first_ + offset, interval_};
}

SampleData MakeSimSample(uint32_t n) {
    SampleData s;
    // Zeroes the whole record, so blocks not filled in below read as zeros. CarryInstrumentSerial
    // relies on this: an all-zero serial number means none is set yet.
    std::memset(&s, 0, sizeof s);
    s.process = 1;
    s.step = 3;
    s.adpSampleNumber = n;
    s.sampleNumber = n;
    s.sampleTime = CalendarToTime(2026, 1, 1) + int64_t(n) * 1000000;
    s.actualSampleTime = s.sampleTime;
    s.waterDepth = 25000;  // 2.5 m
    s.adpProfile.nbeams = 4;
    s.adpProfile.ncells = 40;
    s.adpProfile.cellSize = 50;
    s.adpProfile.cellStart = 200;
    // Fills the full array, not just the 40 cells in use. Beam 0 runs from 600 in cell 0 down to
    // 405 in cell 39, and each further beam lies 40 higher; correlation falls from 90 to 51 and
    // amplitude from 400 to 244. Cells past ncells get 32767 as velocity, because a zero there
    // would read as still water.
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        for (uint32_t i = 0; i < kSampleCells; ++i) {
            const bool used = i < s.adpProfile.ncells;
            s.vel[b][i] = used ? int16_t(600 - 5 * int(i) + 40 * int(b)) : int16_t(32767);
            s.processedVelocity[b][i] = s.vel[b][i];
            s.velCorrelation[b][i] = used ? uint8_t(90 - i) : 0;
            s.amp[b][i] = used ? int16_t(400 - 4 * int(i)) : 0;
        }
    }
    return s;
}

SampleData MakeSimBoatSample(uint32_t n) { return MakeSimBoatSample(n, SimDefaultStamp(n)); }

SampleData MakeSimBoatSample(uint32_t n, const SimSampleStamp& stamp) {
    constexpr double kNorth = 1.5, kEast = 0.15;  // m/s over ground
    constexpr double kMetresPerDegree = 111320.0;
    constexpr double kLatitude = 48.0, kLongitude = 11.0;
    constexpr uint32_t kBedRangeMm = 2300;
    SampleData s = MakeSimSample(n);
    s.sampleTime = stamp.time;
    s.actualSampleTime = stamp.time;
    const double dt = stamp.interval;
    // The same interval in whole microseconds, the unit of the sample's time stamps.
    const int64_t dtUs = int64_t(std::llround(dt * 1e6));
    s.adpProfile.transducerDepth = 250;

    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    system.nxdcrConfigs = 1;
    system.frequency[0] = 1000;
    std::memset(system.instrumentMatrix, 0, sizeof system.instrumentMatrix);
    std::memset(system.earthMatrix, 0, sizeof system.earthMatrix);
    // Index k * 5 steps along the diagonal of a 4 x 4 matrix stored flat (0, 5, 10, 15), which
    // gives the identity.
    for (int k = 0; k < 4; ++k) system.instrumentMatrix[0][k * 5] = kFixedOne;
    StoreBlock(system, s.system);

    // The user setup the instrument runs with, as every sample carries it: ENU, water
    // velocity against the bottom track, the GPS fix as track, banks 4 m away.
    const uint16_t interval = uint16_t(std::lround(dt * 1000));
    // The interval goes in as milliseconds, 1000 for one second, in the first two bytes of the
    // set-up. It is written before the block is loaded from the same bytes, so the store further
    // down doesn't put back an older value. The 16 bits hold at most 65535 ms.
    std::memcpy(s.userSetup, &interval, sizeof interval);
    auto setup = LoadBlock<SampleUserSetupBlock>(s.userSetup);
    setup.coordinateSystem = 2;
    setup.velocityReference = 1;
    setup.trackReference = 2;
    setup.depthReference = 0;
    setup.startEdge = 0;
    setup.distanceToBank1 = 4.0f;
    setup.edgeMethod1 = 2;
    setup.distanceToBank2 = 4.0f;
    setup.edgeMethod2 = 2;
    setup.screeningDistance = 300;
    StoreBlock(setup, s.userSetup);

    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    bt.nbeams = 4;
    bt.npings = 5;
    bt.goodPings = 5;
    bt.coordSystem = 0;
    for (uint32_t& r : bt.beamRange) r = kBedRangeMm;
    // The bottom as the boat sees it: moving against the boat.
    bt.vel[0] = int16_t(std::lround(-kEast * 1000));
    bt.vel[1] = int16_t(std::lround(-kNorth * 1000));
    bt.range = kBedRangeMm;
    StoreBlock(bt, s.adpBtrack);

    SampleDepthSounderBlock sounder = LoadBlock<SampleDepthSounderBlock>(s.depthSounder);
    sounder.npings = 5;
    sounder.goodPings = 5;
    sounder.range = kBedRangeMm;
    StoreBlock(sounder, s.depthSounder);

    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(s.adpSensors);
    sensors.temperature = 1000;
    sensors.heading = 0;
    sensors.headingSource = 1;
    StoreBlock(sensors, s.adpSensors);

    // A degree of longitude shrinks with the cosine of the latitude: at 48 degrees it is about
    // 74.5 km instead of 111.3 km. Without the factor the GPS track would show too little eastward
    // speed against the bottom track.
    const double degreesEastPerMetre =
        1.0 / (kMetresPerDegree * std::cos(kLatitude * 3.14159265358979323846 / 180.0));
    // The boat's time on the water: sample n starts n intervals after the first.
    const double t0 = n * dt, t1 = (n + 1) * dt;
    const auto latitudeAt = [&](double t) { return kLatitude + t * kNorth / kMetresPerDegree; };
    const auto longitudeAt = [&](double t) { return kLongitude + t * kEast * degreesEastPerMetre; };
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    // The fixes' times of day, hhmmss.ss, from 10:00:00 on: one at the sample's start,
    // the next (the following sample's start) at its end.
    const auto hhmmss = [](double t) {
        // The remainder keeps the time of day between 10:00:00 and 20:00:00, after which it starts
        // again. For t = 75 the seconds are 36075, which gives 100000 + 100 + 15 = 100115, or
        // 10:01:15.
        const double seconds = 36000 + std::fmod(t, 36000.0);
        const int32_t whole = int32_t(seconds);
        return double(whole / 3600 * 10000 + whole % 3600 / 60 * 100 + whole % 60) +
               (seconds - whole);
    };
    const double utcTime = hhmmss(t0), utcNextTime = hhmmss(t1);
    const int32_t utc = int32_t(utcTime), utcNext = int32_t(utcNextTime);
    gps.ggaValid = 1;
    gps.ggaSystemTimeStamp = s.sampleTime;
    gps.ggaUtcTimeOfDay = utc;
    gps.ggaLatitude = latitudeAt(t0);
    gps.ggaNs = 'N';
    gps.ggaLongtitude = longitudeAt(t0);
    gps.ggaEw = 'E';
    gps.ggaFixQuality = 1;
    gps.ggaSateliteCount = 9;
    gps.ggaHorizDilution = 0.9f;
    gps.vtgValid = 1;
    gps.vtgSystemTimeStamp = s.sampleTime;
    // The speed over ground from both components, about 1.507 m/s or 2.93 knots.
    gps.vtgSpeedOverGroundA = float(std::hypot(kNorth, kEast) * 3600.0 / 1852.0);  // knots
    gps.systemTimeStampStart = s.sampleTime;
    gps.utcStart = utc;
    gps.latitudeStart = latitudeAt(t0);
    gps.longitudeStart = longitudeAt(t0);
    gps.systemTimeStampEnd = s.sampleTime + dtUs;
    gps.utcEnd = utcNext;
    gps.latitudeEnd = latitudeAt(t1);
    gps.longitudeEnd = longitudeAt(t1);
    gps.dUtcStart = utcTime;
    gps.dUtcEnd = utcNextTime;
    // Taken from the interval, since hhmmss values can't be subtracted: 100059 to 100100 is one
    // second but differs by 41.
    gps.dUtcDiffTime = dt;
    StoreBlock(gps, s.gps);
    return s;
}

void CarryInstrumentSerial(SampleData& sample, const std::string& systemName) {
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(sample.system);
    // One non-zero byte is enough to count as a serial number and end the call. Past this loop the
    // field is all zeros, so a shorter name is followed by zeros without a terminator being
    // written.
    for (const char c : system.serialNumber)
        if (c != 0) return;
    std::memcpy(system.serialNumber, systemName.data(),
                std::min(systemName.size(), sizeof system.serialNumber));
    StoreBlock(system, sample.system);
}

SimSampleStream::SimSampleStream() { measurement_.BuildDefinitions(); }

void SimSampleStream::Queue(Job job) {
    platform::CriticalSectionLock hold(lock_);
    jobs_.push_back(std::move(job));
}

void SimSampleStream::QueueSample(const SampleData& sample, int frameType) {
    // The job holds its own copy of the sample, so the caller's may go at once. The serial number
    // is filled in at sending, when Tick has read the system name, and into a second copy because
    // the captured one is const.
    Queue([this, sample, frameType](ZdfFrameWriter& frames, MeasurementFileWriter& writer) {
        SampleData sent = sample;
        CarryInstrumentSerial(sent, systemName_);
        return writer.SendSampleFrames(frameType, frames, sent);
    });
}

void SimSampleStream::QueueSampleInfo() {
    Queue([](ZdfFrameWriter& frames, MeasurementFileWriter& writer) {
        return writer.SendSampleInfo(frames);
    });
}

void SimSampleStream::QueueTable(const TableHeader& header, std::vector<uint8_t> rows,
                                 uint32_t rowSize, uint32_t budget) {
    // The rows are moved into the job, which keeps the bytes alive until the frame writer has used
    // them.
    Queue([header, rows = std::move(rows), rowSize, budget](ZdfFrameWriter& frames,
                                                            MeasurementFileWriter&) {
        return frames.WriteTable(header, rows.data(), rowSize, budget);
    });
}

void SimSampleStream::QueueMessages(std::vector<SamplingMessage> messages) {
    Queue([messages = std::move(messages)](ZdfFrameWriter& frames, MeasurementFileWriter&) {
        return frames.SendMessages(messages);
    });
}

bool SimSampleStream::Idle() {
    platform::CriticalSectionLock hold(lock_);
    // An empty queue isn't enough, as the last job may have been taken out but still be sending;
    // busy_ covers that gap.
    return jobs_.empty() && !busy_;
}

// Drains the queue, including work that is added while it runs, and returns once it finds it
// empty.
void SimSampleStream::Tick(SimInstrument& sim) {
    frames_.SetClient(&sim.Link());
    systemName_ = sim.Config().texts[1];
    for (;;) {
        Job job;
        {
            // The job is taken out and busy_ set under one lock, so Idle can't see an empty queue
            // and no busy flag in between. The lock is released before the send, so threads that
            // queue work don't wait for the link.
            platform::CriticalSectionLock hold(lock_);
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        const bool ok = job(frames_, measurement_);
        (ok ? sent_ : failed_)++;
        // The counters are raised before busy_ is cleared, so a thread that sees Idle return true
        // also finds the finished job in Sent or Failed.
        platform::CriticalSectionLock hold(lock_);
        busy_ = false;
    }
}

}  // namespace sim

}  // namespace tessaro

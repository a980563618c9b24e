// Simulated sample streaming: measurement samples sent as sample data frames (type 118)
// by the project's own frame writer, the stream description as the "SampleInfo" result
// sequence, chunked test tables and the sampling service's message and error replies
// (type 117).
//
// Tests and the program queue work from their own thread; the instrument's service
// thread sends it on its next tick, in queue order. The queue has its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "records/measurement_file.h"
#include "records/sample_data.h"
#include "records/zdf_frame_writer.h"
#include "sim/sim_instrument.h"

namespace tessaro {

namespace sim {

// When a sample was taken and over how long: the instrument's clock at the sample's
// start (microseconds since 2000-01-01) and the interval it streams at (seconds).
struct SimSampleStamp {
    int64_t time = 0;
    double interval = 1.0;
};
// Sample n of an instrument streaming a sample a second from 2026-01-01 on.
SimSampleStamp SimDefaultStamp(uint32_t n);

// Stamps the samples an instrument streams: the first at its clock's time, each next
// one an interval after the one before, and the first after the host set the clock at
// the clock's new time again. The boat moves by the interval between two stamps.
class SimSampleClock {
public:
    explicit SimSampleClock(double interval) : interval_(interval) {}
    // clockNow: the instrument's clock now; clockSets: how often the host has set it.
    SimSampleStamp Next(int64_t clockNow, uint64_t clockSets);
    double Interval() const { return interval_; }

private:
    double interval_;
    bool started_ = false;
    uint64_t sets_ = 0;
    int64_t first_ = 0;
    uint64_t count_ = 0;
};

// A plausible moving-boat sample for streaming: sample number n, one second apart from
// 2026-01-01 on, 40 cells of a smooth profile.
SampleData MakeSimSample(uint32_t n);
// The same sample from a boat that crosses the river: an instrument whose beams resolve
// (identity instrument matrix, heading north) and whose user setup is ENU with the GPS
// fix as track reference and banks 4 m away, the bottom track of a boat going north at
// 1.5 m/s and east at 0.15 m/s, the depth sounder, and a GPS fix that moves with it from
// 48 N 11 E (sample n is n seconds after the first).
SampleData MakeSimBoatSample(uint32_t n);
// The same at the stamp's time, the boat moving over the stamp's interval, which the
// sample's set-up gives as its averaging interval.
SampleData MakeSimBoatSample(uint32_t n, const SimSampleStamp& stamp);
// As an instrument does, a sample carries the instrument's serial number (its system
// name, the second system text, at most 10 characters) in its "System" block; a sample
// that already names an instrument keeps its own.
void CarryInstrumentSerial(SampleData& sample, const std::string& systemName);

class SimSampleStream final : public SimService {
public:
    SimSampleStream();

    // One measurement sample in the frame set of the type (0 and 1 the measurement
    // tables, 2 the short set).
    void QueueSample(const SampleData& sample, int frameType = 0);
    // The measurement stream's description.
    void QueueSampleInfo();
    // One table of rows x rowSize bytes with the given frame budget.
    void QueueTable(const TableHeader& header, std::vector<uint8_t> rows, uint32_t rowSize, uint32_t budget);
    // Sampling messages closed by an error (the last entry).
    void QueueMessages(std::vector<SamplingMessage> messages);

    // Work items sent, and those whose send failed.
    uint64_t Sent() const { return sent_.load(); }
    uint64_t Failed() const { return failed_.load(); }
    bool Idle();

    void Tick(SimInstrument& sim) override;

private:
    using Job = std::function<bool(ZdfFrameWriter&, MeasurementFileWriter&)>;
    void Queue(Job job);

    platform::CriticalSection lock_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    // Used on the service thread only. The frame writer sends through a client bound to
    // the instrument's packet writer; the system name is the instrument's, stamped into
    // each sample sent.
    std::string systemName_;
    ZdfFrameWriter frames_;
    MeasurementFileWriter measurement_;
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> failed_{0};
};

}  // namespace sim

}  // namespace tessaro

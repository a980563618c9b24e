// Simulated live sample traffic as an instrument sends it while measuring: the type-118
// frames of whole samples, of broken samples (a frame left out or a sample end that
// does not match) and of compact samples (subtype 'z', a run of typed blocks), and the
// station samples that carry their 48-byte station block in table 138.
//
// The frame builders are plain functions (any thread). The service sends the frames
// queued from a test's or the program's thread on the instrument's service thread, in
// queue order; the queue has its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/kernel/sync.h"
#include "records/sample_data.h"
#include "records/zdf_frame_writer.h"
#include "sim/sim_instrument.h"

namespace tessaro::sim {

// One type-118 frame: its subtype and payload.
struct SimFrame {
    uint8_t subtype = 0;
    std::vector<uint8_t> payload;
    bool operator==(const SimFrame&) const = default;
};

// The frames of a measurement sample as the frame writer sends them (frame set of the
// type: 0 and 1 the measurement tables, 2 the short set).
std::vector<SimFrame> MeasurementFrames(const SampleData& sample, int frameType = 0);
// The measurement frames with one more sub-sample, table 138 (the station block), in
// front of the sample end, whose count says so.
std::vector<SimFrame> StationFrames(const SampleData& sample);
// The measurement frames without the sub-sample of the table: the sample end no longer
// matches the count received, so a receiver rejects the sample.
std::vector<SimFrame> BrokenFrames(const SampleData& sample, uint16_t droppedTable);
// The compact form of the sample: blocks of types 1 (header), 2 "System", 3 "Summary",
// 4 "EdgeStatistics", 5 "UserSetup", 7 "AdpBtrack", 8 "AdpSensors", 10 "DepthSounder",
// each the bytes of its part with the part's first four bytes given over to the
// block's length and type (as the instrument's blocks begin).
std::vector<uint8_t> EncodeCompactSample(const SampleData& sample);
SimFrame CompactFrame(const SampleData& sample);

class SimLiveSamples final : public SimService {
public:
    void Queue(std::vector<SimFrame> frames);
    void Queue(SimFrame frame) { Queue(std::vector<SimFrame>{std::move(frame)}); }
    // Frames sent, and those whose send failed.
    uint64_t Sent() const { return sent_.load(); }
    uint64_t Failed() const { return failed_.load(); }
    bool Idle();

    void Tick(SimInstrument& sim) override;

private:
    platform::CriticalSection lock_;
    std::deque<SimFrame> frames_;
    bool busy_ = false;
    ZdfFrameWriter writer_;  // service thread only
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> failed_{0};
};

}  // namespace tessaro::sim

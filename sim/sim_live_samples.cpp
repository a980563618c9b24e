/*
 * Builds the frames of simulated samples and feeds them to the instrument's line. The frames come
 * from the project's own measurement writer, run against a collector in place of a line; the
 * station and broken variants edit that finished list, while the compact form is cut straight from
 * the sample's memory. Queue appends under the lock, and Tick takes frames out one by one and
 * sends them through the instrument's client.
 */
#include "sim/sim_live_samples.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "records/measurement_file.h"
#include "zcp/zcp_client.h"

namespace tessaro::sim {

namespace {

// Collects what a frame writer sends instead of putting it on a line.
class FrameCollector final : public IZcpWriter {
public:
    // Copies the payload, so a collected frame outlives the buffer it was sent from.
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override {
        if (type != kZdfFramePacketType) return false;
        const auto* b = static_cast<const uint8_t*>(data);
        frames.push_back({subtype, std::vector<uint8_t>(b, b + length)});
        return true;
    }
    void Flush() override {}
    std::vector<SimFrame> frames;
};

constexpr uint8_t kMasterId = 0x82;

// Reads the table number low byte first: 0x8A 0x00 gives 138. A payload under two bytes counts as
// table 0.
uint16_t TableOf(const SimFrame& frame) {
    return frame.payload.size() >= 2 ? uint16_t(frame.payload[0] | (frame.payload[1] << 8)) : 0;
}

}  // namespace

std::vector<SimFrame> MeasurementFrames(const SampleData& sample, int frameType) {
    FrameCollector collector;
    ZcpClient client;
    client.Attach(nullptr, &collector);
    ZdfFrameWriter frames(&client);
    MeasurementFileWriter writer;
    writer.BuildDefinitions();
    SampleData copy = sample;
    writer.SendSampleFrames(frameType, frames, copy);
    client.Attach(nullptr, nullptr);
    return std::move(collector.frames);
}

std::vector<SimFrame> StationFrames(const SampleData& sample) {
    std::vector<SimFrame> frames = MeasurementFrames(sample);
    // Without a separate first and last frame there are no two counts to adjust.
    if (frames.size() < 2) return frames;
    SimFrame station;
    station.subtype = kZdfFrameTable;
    uint8_t header[TableHeader::kSize];
    const TableHeader h{138, kMasterId, sample.sampleNumber, 1};
    h.Store(header);
    station.payload.assign(header, header + sizeof header);
    const auto* block = reinterpret_cast<const uint8_t*>(sample.station);
    station.payload.insert(station.payload.end(), block, block + sizeof sample.station);
    // Inserting before the last element keeps the sample end last.
    frames.insert(frames.end() - 1, std::move(station));
    // One more sub-sample in the start's count and the end's.
    frames.front().payload[1] = uint8_t(frames.front().payload[1] + 1);
    // The count is one byte at index 1 of both frames, and the two must agree: 12 becomes 13 in
    // each.
    frames.back().payload[1] = frames.front().payload[1];
    return frames;
}

std::vector<SimFrame> BrokenFrames(const SampleData& sample, uint16_t droppedTable) {
    std::vector<SimFrame> frames = MeasurementFrames(sample);
    // Start and end keep their old counts. A table number that no frame carries leaves the sample
    // whole.
    frames.erase(std::remove_if(frames.begin(), frames.end(),
                                [&](const SimFrame& f) {
                                    return f.subtype == kZdfFrameTable &&
                                           TableOf(f) == droppedTable;
                                }),
                 frames.end());
    return frames;
}

std::vector<uint8_t> EncodeCompactSample(const SampleData& sample) {
    struct Part {
        uint16_t type;
        size_t offset;
        size_t size;
    };
    // Type 1 takes a fixed 48 bytes from the start of process; the others take their whole member.
    static constexpr Part kParts[] = {
        {1, offsetof(SampleData, process), 48},
        {2, offsetof(SampleData, system), sizeof(SampleData::system)},
        {3, offsetof(SampleData, waterDepth), sizeof(SampleData::waterDepth)},
        {4, offsetof(SampleData, edgeStatistics), sizeof(SampleData::edgeStatistics)},
        {5, offsetof(SampleData, userSetup), sizeof(SampleData::userSetup)},
        {7, offsetof(SampleData, adpBtrack), sizeof(SampleData::adpBtrack)},
        {8, offsetof(SampleData, adpSensors), sizeof(SampleData::adpSensors)},
        {10, offsetof(SampleData, depthSounder), sizeof(SampleData::depthSounder)},
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(&sample);
    std::vector<uint8_t> out;
    for (const Part& part : kParts) {
        const size_t at = out.size();
        out.insert(out.end(), bytes + part.offset, bytes + part.offset + part.size);
        // Length and type overwrite the part's first four bytes, low byte first, so the length
        // includes them. The 48-byte block begins 30 00 01 00, followed by bytes 4 to 47 of the
        // part.
        out[at] = uint8_t(part.size);
        out[at + 1] = uint8_t(part.size >> 8);
        out[at + 2] = uint8_t(part.type);
        out[at + 3] = uint8_t(part.type >> 8);
    }
    return out;
}

SimFrame CompactFrame(const SampleData& sample) { return {'z', EncodeCompactSample(sample)}; }

// One lock for the whole list keeps a sample's frames together when several threads queue.
void SimLiveSamples::Queue(std::vector<SimFrame> frames) {
    platform::CriticalSectionLock hold(lock_);
    for (SimFrame& f : frames) frames_.push_back(std::move(f));
}

bool SimLiveSamples::Idle() {
    platform::CriticalSectionLock hold(lock_);
    // An empty queue is not enough: the last frame may be taken out but still being sent.
    return frames_.empty() && !busy_;
}

void SimLiveSamples::Tick(SimInstrument& sim) {
    writer_.SetClient(&sim.Link());
    for (;;) {
        SimFrame frame;
        {
            platform::CriticalSectionLock hold(lock_);
            if (frames_.empty()) return;
            frame = std::move(frames_.front());
            frames_.pop_front();
            // Set under the same lock as the removal, so Idle cannot see a gap between them.
            busy_ = true;
        }
        // Sent without the lock, so Queue and Idle need not wait for the line. A failed frame is
        // counted, not retried.
        const bool ok =
            writer_.SendFrame(frame.subtype, frame.payload.data(), uint32_t(frame.payload.size()));
        (ok ? sent_ : failed_)++;
        // The counters change before busy_ clears, so they already include this frame once Idle
        // turns true.
        platform::CriticalSectionLock hold(lock_);
        busy_ = false;
    }
}

}  // namespace tessaro::sim

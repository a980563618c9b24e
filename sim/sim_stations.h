// The simulated instrument's station list: "River_GetStationCount" and "River_GetStation"
// answered from stations kept as whole samples. Mode 0 answers a station's 44-byte
// header (the start of its station block), mode 1 streams the whole station as a
// sample (type-118 frames with table 138) and then acknowledges. Added before the
// measurement-command service, it answers these two commands in its place.
//
// Faults: every answer can be held back for a time (a slow instrument). The service
// thread calls the handler; tests change the stations and read the counts from their
// own thread under the service's lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "records/sample_data.h"
#include "records/zdf_frame_writer.h"
#include "sim/sim_instrument.h"

namespace tessaro::sim {

class SimStationService final : public SimService {
public:
    static constexpr uint32_t kHeaderSize = 44;

    // A station at the end of the list, or in place of station index.
    void AddStation(const SampleData& station);
    void SetStation(uint32_t index, const SampleData& station);
    // A station sample numbered n whose header words carry n and the tag.
    static SampleData MakeStation(uint32_t n, uint32_t tag);
    // Held back before every answer.
    void SetAnswerDelayMs(uint32_t ms);

    // The stations asked for whole (mode 1), in order, and the header requests.
    std::vector<uint32_t> Fetches();
    uint32_t HeaderRequests();

    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;

private:
    platform::CriticalSection lock_;
    std::vector<SampleData> stations_;
    std::vector<uint32_t> fetches_;
    uint32_t headerRequests_ = 0;
    uint32_t delayMs_ = 0;
    ZdfFrameWriter writer_;  // service thread only
};

}  // namespace tessaro::sim

// The boot loader of a simulated radio device (USB radio modem, PCM, base or bridge): it
// answers ZCP packets of type 108 (enter, announce, blocks, block checks, start), keeps
// the image it was sent in memory and, once started, reports itself under its firmware's
// name and identity instead of "SBOOT".
//
// Faults, per operation (set before or while it runs):
//   blockSize     what the announce ack names; none: an ack without a payload (64 bytes)
//   progress      how many 101 reports (position, total) come before the announce ack
//   dropEvery n   the reply to every n-th block packet is not sent
//   silentBlock n the block with this index (0 first) is never answered
//   failBlock n   the block with this index is answered with 102
//   wrongSum      every block check answers a checksum one above the true one
//   refuseEnter   enter requests are not answered
//
// Threads: the instrument model's service thread calls HandlePacket; tests read what the
// loader holds from their own thread, under the loader's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "sim/sim_instrument.h"

namespace tessaro {

namespace sim {

struct SimRadioLoaderFaults {
    std::optional<uint32_t> blockSize = 4096;
    uint32_t progress = 0;
    uint32_t dropEvery = 0;
    std::optional<uint32_t> silentBlock;
    std::optional<uint32_t> failBlock;
    bool wrongSum = false;
    bool refuseEnter = false;
};

class SimRadioLoader final : public SimService {
public:
    // firmwareName: the name it reports once started ("BV24-MODEM", "TQ", "RTK").
    explicit SimRadioLoader(SimRadioLoaderFaults faults = {}, std::string firmwareName = "RTK");

    void SetFaults(const SimRadioLoaderFaults& faults);
    // What the loader holds and heard, for tests.
    std::string Image();
    uint32_t AnnouncedSize();
    std::vector<uint32_t> BlockOffsets();  // every block packet, resends included
    std::vector<std::pair<uint32_t, uint16_t>> Checks();
    bool Entered();
    uint32_t EnterRequests();  // answered or not
    bool Started();
    // The name it reports now: "SBOOT" until started.
    std::string ReportedName();

    bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) override;

private:
    void Reply(SimInstrument& sim, uint8_t subtype, const std::vector<uint8_t>& payload = {});

    platform::CriticalSection lock_;
    SimRadioLoaderFaults faults_;
    std::string firmwareName_;
    std::string image_;
    uint32_t announced_ = 0;
    uint32_t blockPackets_ = 0;
    std::vector<uint32_t> offsets_;
    std::vector<std::pair<uint32_t, uint16_t>> checks_;
    uint32_t enterRequests_ = 0;
    bool entered_ = false;
    bool started_ = false;
};

}  // namespace sim

}  // namespace tessaro

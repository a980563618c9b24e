// A simulated-instrument service that answers nothing and notes the subtype of every
// sampling packet (type 117) that reaches the instrument, answered by a later service or
// not: what a test reads at the instrument's end to see whether the host asked.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/sim_instrument.h"
#include "zcp/sampling_client.h"

namespace tessaro {

class SamplingPacketsSeen final : public sim::SimService {
public:
    bool HandlePacket(ZcpPacket& packet, sim::SimInstrument&) override {
        if (packet.Type() != kZcp_SamplingPacket) return false;
        std::lock_guard<std::mutex> hold(lock_);
        subtypes_.push_back(packet.Subtype());
        return false;  // the services added after this one still see it
    }
    std::vector<uint8_t> Subtypes() {
        std::lock_guard<std::mutex> hold(lock_);
        return subtypes_;
    }

private:
    std::mutex lock_;
    std::vector<uint8_t> subtypes_;
};

}  // namespace tessaro

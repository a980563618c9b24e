// The simulated instrument's raw "mini-ping" service for the beam check (packet type
// 107): a start opens a run with the ping information and ping sets follow every tick
// interval, in pieces; a stop closes the run. With the configuration's frequency list a
// start names its frequency by index (beamSetId) and an index beyond the list is refused
// with the error text "Invalid Parameters.". Faults: the next ping set one byte short,
// an error packet with a text, every index taken (configuration). Runs on the instrument's service thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"
#include "records/raw_ping.h"
#include "sim/sim_instrument.h"

namespace tessaro::sim {

class SimRawPings : public SimService {
public:
    // samplesPerPing values for each of beamCount beams, a ping set every intervalMs.
    SimRawPings(uint8_t beamCount, uint16_t samplesPerPing, uint32_t intervalMs);

    bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) override;
    void Tick(SimInstrument& sim) override;

    // The value the simulator sends for beam b, part k (0 cosine, 1 sine, 2 amplitude)
    // and sample i of ping set n, as a byte (8-bit data) or as a 16-bit value.
    // The amplitude falls off along the beam as an echo does, a little apart per beam and
    // ping; the cosine and sine parts are a plain pattern.
    static uint8_t Byte(uint32_t n, int b, int k, int i) {
        if (k == 2) return uint8_t((i < 100 ? 230 - 2 * i : 30) + (n + b * 3) % 7);
        return uint8_t(n * 7 + b * 31 + k * 11 + i);
    }
    static int16_t Word(uint32_t n, int b, int k, int i) { return int16_t(n * 700 - b * 3100 + k * 1100 + i * 3); }

    void SendShortSetNext() { shortNext_ = true; }
    // The number of the set last sent one byte short; false while none was.
    bool ShortenedSet(uint32_t* number) const {
        const int64_t n = shortened_.load();
        if (n < 0) return false;
        *number = uint32_t(n);
        return true;
    }
    void SendErrorNext(const std::string& text);
    uint32_t LastControl() const { return control_.load(); }
    uint32_t SetsSent() const { return sent_.load(); }
    uint32_t Stops() const { return stops_.load(); }
    // Starts refused (index beyond the frequency list).
    uint32_t Refusals() const { return refusals_.load(); }

private:
    void SendSet(SimInstrument& sim);
    void SendError(SimInstrument& sim, const std::string& text);

    MiniPingInfo info_;
    uint32_t intervalMs_;
    bool running_ = false;
    platform::Stopwatch clock_;
    uint32_t pingNumber_ = 0;
    std::atomic<bool> shortNext_{false};
    std::atomic<int64_t> shortened_{-1};
    std::atomic<uint32_t> control_{0};
    std::atomic<uint32_t> sent_{0};
    std::atomic<uint32_t> stops_{0};
    std::atomic<uint32_t> refusals_{0};
    platform::CriticalSection lock_;
    std::string error_;
};

}  // namespace tessaro::sim

/*
 * Simulates a raw ping source: a start packet copies the host's settings into info_, answers with
 * them and starts the clock, after which Tick sends one numbered set per interval until a stop.
 * Tick also delivers an error text left by SendErrorNext, and the lock guards only that text. Sets
 * are built whole in memory and then cut into pieces, the last under a subtype of its own.
 */
#include "sim/sim_raw_pings.h"

#include <cstring>

namespace tessaro::sim {

namespace {

constexpr uint16_t kPieceSize = 200;

}  // namespace

// A start later overwrites the sample width, the sine and cosine flag, the beam set and the range,
// and the frequency if the configuration lists any.
SimRawPings::SimRawPings(uint8_t beamCount, uint16_t samplesPerPing, uint32_t intervalMs) : intervalMs_(intervalMs) {
    info_.sig0x23 = 0x23;
    info_.version = 1;
    info_.beamCount = beamCount;
    info_.samplesPerPing = samplesPerPing;
    info_.dataScale = 4;
    info_.ampMaxVal = 1100;
    // Cells of 5 cm from 20 cm on beams 25 degrees off the vertical.
    info_.RangeOffsetM = 0.2f;
    info_.RangeScaleM = 0.05f;
    info_.avgBeamAngle = 0.4363f;
    info_.frequencyInKhz = 3000;
}

void SimRawPings::SendErrorNext(const std::string& text) {
    platform::CriticalSectionLock hold(lock_);
    // A second text before the next Tick replaces the first; an empty one sends nothing.
    error_ = text;
}

bool SimRawPings::HandlePacket(ZcpPacket& packet, SimInstrument& sim) {
    if (packet.Type() != kRawPingPacketType) return false;
    switch (packet.Subtype()) {
    case kRawPingStart: {
        MiniPingConfig config;
        if (!packet.Read(&config, sizeof config)) return true;
        // The beam check asks for the frequencies by index until one is refused.
        const std::vector<uint16_t>& frequencies = sim.Config().pingFrequencies;
        if (!frequencies.empty()) {
            // With two frequencies, beam set 2 is refused, or wraps to the first one under
            // pingNeverRefuses. A refusal leaves info_ and a running measurement as they were.
            if (config.beamSetId >= frequencies.size() && !sim.Config().faults.pingNeverRefuses) {
                ++refusals_;
                SendError(sim, "Invalid Parameters.");
                return true;
            }
            info_.frequencyInKhz = frequencies[config.beamSetId % frequencies.size()];
        }
        info_.uses16bitData = config.use16bitData;
        info_.hasSineCosine = config.useSineCosine;
        info_.beamSetId = config.beamSetId;
        info_.RangeInCm = config.RangeInCm;
        // The information packet carries more than the 60 bytes the host keeps.
        uint8_t bytes[80] = {};
        std::memcpy(bytes, &info_, sizeof info_);
        sim.Writer().Send(kRawPingPacketType, kRawPingInfo, bytes, sizeof bytes);
        running_ = true;
        // The first set therefore comes a full interval after the start.
        clock_.Restart();
        return true;
    }
    case kRawPingControl: {
        uint32_t value = 0;
        if (packet.ReadUInt32(&value)) control_.store(value);
        return true;
    }
    case kRawPingStop:
        running_ = false;
        ++stops_;
        // An empty information packet confirms the stop, even if nothing was running.
        sim.Writer().Send(kRawPingPacketType, kRawPingInfo, nullptr, 0);
        return true;
    default:
        return true;
    }
}

void SimRawPings::Tick(SimInstrument& sim) {
    std::string error;
    {
        platform::CriticalSectionLock hold(lock_);
        // Swapping empties the stored text, so it is sent once, and the sending happens outside
        // the lock.
        error.swap(error_);
    }
    if (!error.empty()) SendError(sim, error);
    if (!running_ || clock_.ElapsedMs() < intervalMs_) return;
    // Counts from now, so a late Tick shifts the following sets instead of causing a burst.
    clock_.Restart();
    SendSet(sim);
}

void SimRawPings::SendError(SimInstrument& sim, const std::string& text) {
    std::vector<uint8_t> b(6, 0);
    // The length includes the closing zero: "Invalid Parameters." has 19 characters, so it is 20
    // and the packet takes 26 bytes.
    const uint16_t n = uint16_t(text.size() + 1);
    std::memcpy(b.data() + 4, &n, 2);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    sim.Writer().Send(kRawPingPacketType, kRawPingError, b.data(), uint16_t(b.size()));
}

void SimRawPings::SendSet(SimInstrument& sim) {
    const uint32_t number = ++pingNumber_;
    std::vector<uint8_t> set(4);
    std::memcpy(set.data(), &number, 4);
    const int parts = info_.hasSineCosine ? 3 : 1;
    for (int b = 0; b < info_.beamCount; ++b) {
        // Without sine and cosine only k = 2 is sent, otherwise 0, 1 and 2. Four beams of 100
        // 16-bit samples with all three make 4 + 4 * 3 * 100 * 2 = 2404 bytes.
        for (int k = 3 - parts; k < 3; ++k) {
            for (int i = 0; i < info_.samplesPerPing; ++i) {
                if (info_.uses16bitData) {
                    const int16_t w = Word(number, b, k, i);
                    set.push_back(uint8_t(w));
                    set.push_back(uint8_t(uint16_t(w) >> 8));
                } else {
                    set.push_back(Byte(number, b, k, i));
                }
            }
        }
    }
    // The exchange clears the request, so one set alone loses its last byte, and its number is
    // kept.
    if (shortNext_.exchange(false)) {
        set.pop_back();
        shortened_ = int64_t(number);
    }
    size_t at = 0;
    // Strictly greater, so the last packet is never empty: 400 bytes go as one piece and a last
    // packet of 200, and 2404 as twelve pieces and a last packet of 4.
    while (set.size() - at > kPieceSize) {
        sim.Writer().Send(kRawPingPacketType, kRawPingPiece, set.data() + at, kPieceSize);
        at += kPieceSize;
    }
    sim.Writer().Send(kRawPingPacketType, kRawPingLast, set.data() + at, uint16_t(set.size() - at));
    ++sent_;
}

}  // namespace tessaro::sim

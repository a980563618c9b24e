// A simulated radio modem on a pseudo-terminal of its own: it answers the status channel
// at 460800 baud, as the modem does, and lists the instruments it hears as the entries of
// its event list (the entry's text is the instrument's reported name).
//
// Threads: the instrument model's service thread; Start and Stop from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_instrument.h"

namespace tessaro {

namespace sim {

struct SimRadioInstrument {
    uint64_t key = 0;
    std::string name;            // e.g. "TQ-Alpha 1001"
    uint16_t durationMs = 5000;  // how long the modem's entry of it stays valid
    uint32_t lists = 0;          // heard in the first this many lists only; 0: always
};

class SimRadioModem {
public:
    static constexpr uint32_t kRate = 460800;

    explicit SimRadioModem(const std::vector<SimRadioInstrument>& instruments);
    bool Start() { return modem_->Start(); }
    void Stop() { modem_->Stop(); }
    const std::string& DevicePath() const { return modem_->DevicePath(); }

private:
    std::unique_ptr<SimInstrument> modem_;
};

}  // namespace sim

}  // namespace tessaro

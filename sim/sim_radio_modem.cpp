/*
 * Turns the list of radio instruments into a configuration with one event each, at the modem's
 * fixed rate, and hands it to the SimInstrument that does the work.
 */
#include "sim/sim_radio_modem.h"

namespace tessaro {

namespace sim {

namespace {

SimConfig RadioConfig(const std::vector<SimRadioInstrument>& instruments) {
    SimConfig config;
    config.rate = SimRadioModem::kRate;
    for (const SimRadioInstrument& i : instruments)
        config.events.push_back(SimEvent{i.key, i.name, i.durationMs, i.lists});
    return config;
}

}  // namespace

SimRadioModem::SimRadioModem(const std::vector<SimRadioInstrument>& instruments)
    : modem_(std::make_unique<SimInstrument>(RadioConfig(instruments))) {}

}  // namespace sim

}  // namespace tessaro

// A simulated compass module, the newer compass that speaks ZCP: a SimInstrument whose
// system name is "Compass" and whose definition version is the module's version, with
// the "Setup" and "Info" records and their (nested) type definitions, the sampling
// service for start and stop, and a service that streams the module's sample packets
// (type 118, subtype 1) while sampling runs.
//
// Sample packets are queued from any thread (QueuePacket, QueueSamples) and go out from
// the service thread on its next tick while the sampling service is sampling; the queue
// is under the service's lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_config.h"
#include "sim/sim_instrument.h"
#include "sim/sim_sampling.h"

namespace tessaro {

namespace sim {

struct SimCompassModuleOptions {
    uint16_t version = 318;
    std::string name = "Compass";
    std::string serial = "CM-0042";
    bool withTempCal = true;  // the "Info" record has its "tempcal" block
};

// The "Setup" and "Info" definitions of the module (Info as the options say).
std::unique_ptr<ZtsStructureDef> SimCompassSetupDefinition();
std::unique_ptr<ZtsStructureDef> SimCompassInfoDefinition(bool withTempCal);

// The instrument configuration of a module: name, version, records and definitions.
// Factory block: calTime 1000, errors 0.5 and 0.25 degrees; temperature block: calTime
// 2000, errors 0.75 and 1.5 degrees. The set-up starts at 50 Hz, formats 0.
SimConfig SimCompassModuleConfig(const SimCompassModuleOptions& options);

// Streams queued sample packets while the sampling service samples.
class SimCompassSampleService final : public SimService {
public:
    explicit SimCompassSampleService(std::shared_ptr<SimSamplingService> sampling)
        : sampling_(std::move(sampling)) {}

    void Tick(SimInstrument& sim) override;

    // One packet of exactly these data bytes.
    void QueuePacket(std::vector<uint8_t> data);
    // One packet of whole records for a module version: 9-byte records (three words, three
    // signed bytes) up to 317, 12-byte records (six words) after.
    void QueueSamples(const std::vector<std::array<int16_t, 6>>& samples, uint16_t version);
    uint64_t PacketsSent() const { return sent_.load(); }

private:
    std::shared_ptr<SimSamplingService> sampling_;
    std::mutex lock_;
    std::deque<std::vector<uint8_t>> queue_;
    std::atomic<uint64_t> sent_{0};
};

}  // namespace sim

}  // namespace tessaro

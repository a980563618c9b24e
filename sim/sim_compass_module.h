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
#include "sim/sim_gate.h"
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

// How the simulated module moves when nothing is queued: not at all (only queued packets
// go out), turning and rocking (a heading step of one degree a sample, pitch and roll
// swinging up to 45 degrees, in a field of constant strength), or standing on end (pitch
// 90 degrees at every sample).
enum class SimCompassMotion { kNone, kTurning, kVertical };

// The raw readings (magnetometer x, y, z, then accelerometer x, y, z) of the module turned
// by heading, pitch and roll (degrees) in an undisturbed field.
std::array<int16_t, 6> SimCompassReading(double heading, double pitch, double roll);

// The variables an instrument with the compass module carries beside the measurement
// ones: "compassRuntimeInfo" (version 3.0: the newer compass), "compassCalInfo" (the
// calibration record, empty) and the command "Compass_HotCal2".
std::unique_ptr<ZtsStructureDef> SimCompassCalRecordDefinition();
void AddCompassModuleVariables(SimConfig& config);

// Streams queued sample packets while the sampling service samples.
class SimCompassSampleService final : public SimService {
public:
    explicit SimCompassSampleService(std::shared_ptr<SimSamplingService> sampling)
        : sampling_(std::move(sampling)) {}

    // Samples made by the motion per tick (about 5 ms) while nothing is queued.
    void SetMotion(SimCompassMotion motion, uint32_t samplesPerTick = 1, uint16_t version = 318) {
        std::lock_guard<std::mutex> hold(lock_);
        motion_ = motion;
        perTick_ = samplesPerTick;
        version_ = version;
    }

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
    SimCompassMotion motion_ = SimCompassMotion::kNone;
    uint32_t perTick_ = 1;
    uint16_t version_ = 318;
    uint64_t step_ = 0;
};

// The compass module on the instrument's gate port "Compass": what the host writes
// through the gate reaches the module's own ZCP responder, what the module sends comes
// back. The module runs as a simulated instrument of its own on one end of a local socket
// pair (its own service thread); this port is the other end. Construction starts it;
// destruction stops it.
class SimCompassModuleGatePort final : public SimGatePort {
public:
    explicit SimCompassModuleGatePort(const SimCompassModuleOptions& options = {},
                                      SimCompassMotion motion = SimCompassMotion::kTurning,
                                      uint32_t samplesPerTick = 1);
    ~SimCompassModuleGatePort() override;

    // False when the socket pair or the module's thread could not be had.
    bool Running() const { return running_; }
    bool Write(const void* data, uint32_t n) override;
    uint32_t BytesAvailable() override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;
    void DiscardInput() override;
    // What the module sent while the gate was closed is not heard by the next host.
    void Opened() override;

    SimCompassSampleService& Samples() { return *samples_; }
    SimInstrument& Module() { return *module_; }

protected:
    std::string FixOutput(uint32_t) override { return {}; }

private:
    int fds_[2] = {-1, -1};
    std::shared_ptr<SimSamplingService> sampling_;
    std::shared_ptr<SimCompassSampleService> samples_;
    std::unique_ptr<SimInstrument> module_;
    bool running_ = false;
};

}  // namespace sim

}  // namespace tessaro

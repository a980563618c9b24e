#include "sim/sim_compass_module.h"

#include <cstring>

#include "records/zts_record.h"
#include "records/zts_types.h"

namespace tessaro {

namespace sim {

namespace {

constexpr uint8_t kSamplePacket = 118;
constexpr uint8_t kSampleSubtype = 1;

std::unique_ptr<ZtsStructureDef> CalBlockDefinition() {
    auto block = std::make_unique<ZtsStructureDef>();
    block->Begin("CalBlock");
    block->AddMember("calTime", kZtsInt64);
    block->AddMember("accErrorInDegrees", kZtsFloat, "deg");
    block->AddMember("magErrorInDegrees", kZtsFloat, "deg");
    return block;
}

// The record's bytes with the fields set by fill.
template <typename Fill>
std::vector<uint8_t> RecordBytes(const ZtsStructureDef& def, Fill fill) {
    std::vector<uint8_t> bytes(def.size, 0);
    ZtsRecord record(&def, bytes.data(), uint16_t(bytes.size()));
    fill(record);
    return bytes;
}

}  // namespace

std::unique_ptr<ZtsStructureDef> SimCompassSetupDefinition() {
    auto user = std::make_unique<ZtsStructureDef>();
    user->Begin("UserSetup");
    user->AddMember("SamplingRate", kZtsFloat, "Hz");
    user->AddMember("outputExtraData", kZtsByte);
    user->AddMember("dataFormat", kZtsByte);
    user->AddMember("outputFormat", kZtsByte);
    auto setup = std::make_unique<ZtsStructureDef>();
    setup->Begin("Setup");
    setup->AddMember("deviceId", kZtsWord);
    setup->AddMemberDef("userSetup", std::move(user));
    return setup;
}

std::unique_ptr<ZtsStructureDef> SimCompassInfoDefinition(bool withTempCal) {
    auto info = std::make_unique<ZtsStructureDef>();
    info->Begin("Info");
    info->AddFixedString("serialNumber", 16);
    info->AddMemberDef("fcal", CalBlockDefinition());
    if (withTempCal) info->AddMemberDef("tempcal", CalBlockDefinition());
    return info;
}

SimConfig SimCompassModuleConfig(const SimCompassModuleOptions& options) {
    SimConfig config;
    config.texts[1] = options.name;
    config.texts[4] = "CM";
    config.definitionVersion = options.version;
    const auto setup = SimCompassSetupDefinition();
    const auto info = SimCompassInfoDefinition(options.withTempCal);
    config.structureItems["Setup"] = EncodeDefinitionItem(*setup);
    config.structureItems["Info"] = EncodeDefinitionItem(*info);
    config.variables["Setup"] = SimVariable{kZtsCustomData, RecordBytes(*setup, [](ZtsRecord& r) {
                                                r.SetFieldWord("deviceId", nullptr, 7);
                                                r.SetFieldFloat("userSetup.SamplingRate", nullptr, 50.0f);
                                            })};
    config.variables["Info"] = SimVariable{
        kZtsCustomData, RecordBytes(*info, [&](ZtsRecord& r) {
            r.SetFieldString("serialNumber", nullptr, options.serial.c_str());
            r.SetField("fcal.calTime", nullptr, ZtsValue(int32_t(1000)));
            r.SetFieldFloat("fcal.accErrorInDegrees", nullptr, 0.5f);
            r.SetFieldFloat("fcal.magErrorInDegrees", nullptr, 0.25f);
            if (options.withTempCal) {
                r.SetField("tempcal.calTime", nullptr, ZtsValue(int32_t(2000)));
                r.SetFieldFloat("tempcal.accErrorInDegrees", nullptr, 0.75f);
                r.SetFieldFloat("tempcal.magErrorInDegrees", nullptr, 1.5f);
            }
        })};
    return config;
}

void SimCompassSampleService::QueuePacket(std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(data));
}

void SimCompassSampleService::QueueSamples(const std::vector<std::array<int16_t, 6>>& samples,
                                           uint16_t version) {
    std::vector<uint8_t> data;
    for (const auto& s : samples) {
        for (int k = 0; k < 6; ++k) {
            const bool shortRecord = version <= 317;
            if (shortRecord && k >= 3) {
                data.push_back(uint8_t(int8_t(s[k])));
            } else {
                data.push_back(uint8_t(uint16_t(s[k]) & 0xFF));
                data.push_back(uint8_t(uint16_t(s[k]) >> 8));
            }
        }
    }
    QueuePacket(std::move(data));
}

void SimCompassSampleService::Tick(SimInstrument& sim) {
    if (!sampling_ || sampling_->State() != kSamplingState_Sampling) return;
    std::vector<uint8_t> data;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (queue_.empty()) return;
        data = std::move(queue_.front());
        queue_.pop_front();
    }
    if (sim.Writer().Send(kSamplePacket, kSampleSubtype, data.data(), uint16_t(data.size()))) ++sent_;
}

}  // namespace sim

}  // namespace tessaro

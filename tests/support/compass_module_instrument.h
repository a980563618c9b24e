// A simulated instrument for the newer compass's calibration: it answers the measurement
// commands and "Compass_HotCal2", has a clock, a "Setup" record with the compass
// calibration results, the compass runtime and calibration records, and offers the
// compass module that speaks ZCP on its gate port "Compass". A live session is connected
// to it over a pseudo-terminal, as the session window wires one. Used by one test thread;
// Stop (or destruction) ends the instrument and the module.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "compass/calibration_engine.h"
#include "sim/sim_compass_module.h"
#include "tests/support/text_compass_instrument.h"

namespace tessaro {

// An engine started level and fed n readings of the module turning once a 360 samples
// and rocking within 30 degrees, then computed as a run is.
inline void ComputeTurningRun(CalibrationEngine& engine, int n) {
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    engine.Start(0, 0, identity, {}, {});
    for (int k = 0; k < n; ++k) {
        const auto r =
            sim::SimCompassReading(k % 360, 30 * std::sin(k / 9.0), 30 * std::cos(k / 7.0));
        CalibrationSample sample;
        sample.mag.Set(r[0], r[1], r[2]);
        sample.accel.Set(r[3], r[4], r[5]);
        engine.AddSamples(&sample, 1);
    }
    engine.Compute(-1, kCalModeAuto);
}

class CompassModuleInstrument {
public:
    ~CompassModuleInstrument() { Stop(); }

    // The module moves as motion says, samplesPerTick samples about every 5 ms.
    void Start(uint16_t version, sim::SimCompassMotion motion = sim::SimCompassMotion::kTurning,
               uint32_t samplesPerTick = 12) {
        localizer.SetLanguage(0);
        ASSERT_FALSE(cache.Path().empty());
        SetSystemCacheFolder(cache.Path());
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(
            "rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\ntext 5 SN4242\nversion " +
                std::to_string(version) + "\n" + sim::SimRiverService::kInstrumentScript +
                "var Time 13 40 AF 15 6D 6E EF 02 00\n",
            &reason))
            << reason;
        definition = TextCompassInstrument::SetupDefinition();
        config.structureItems["Setup"] = sim::EncodeDefinitionItem(*definition);
        ASSERT_TRUE(
            config.ApplyLine("blob Setup " + std::to_string(definition->size) + " 0", &reason))
            << reason;
        sim::AddCompassModuleVariables(config);
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(std::make_shared<sim::SimRiverService>());
        auto gates = std::make_shared<sim::SimGateService>(20);
        module = std::make_shared<sim::SimCompassModuleGatePort>(sim::SimCompassModuleOptions{},
                                                                 motion, samplesPerTick);
        ASSERT_TRUE(module->Running());
        gates->ReplaceDevice(1, module);
        instrument->AddService(gates);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    }
    void Stop() {
        // The gate client sits on the session's ZCP client: off it before the session goes.
        if (connection) connection->Release();
        session.reset();
        collector.reset();
        connection.reset();
        if (instrument) instrument->Stop();
        instrument.reset();
        module.reset();
        SetSystemCacheFolder("");
    }

    Localizer localizer;
    TempFolder cache;
    sim::SimConfig config;
    std::unique_ptr<ZtsStructureDef> definition;
    std::shared_ptr<sim::SimCompassModuleGatePort> module;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
};

}  // namespace tessaro

// A simulated instrument for the newer compass's calibration: it answers the measurement
// commands and "Compass_HotCal2", has a clock, a "Setup" record with the compass
// calibration results, the compass runtime and calibration records, and offers the
// compass module that speaks ZCP on its gate port "Compass". A live session is connected
// to it over a pseudo-terminal, as the session window wires one. Used by one test thread;
// Stop (or destruction) ends the instrument and the module.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/sim_compass_module.h"
#include "tests/support/text_compass_instrument.h"

namespace tessaro {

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
        ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nversion " +
                                           std::to_string(version) + "\n" +
                                           sim::SimRiverService::kInstrumentScript +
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

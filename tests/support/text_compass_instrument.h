// A simulated instrument for the older compass's calibration: it answers the measurement
// commands and "Compass_HotCal", has a clock and a "Setup" record with the compass
// calibration results, and offers the text-protocol compass on its gate port "Compass".
// A live session is connected to it over a pseudo-terminal, as the session window
// wires one. Used by one test thread; Stop (or destruction) ends the instrument.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/localizer.h"
#include "catalogue/setup_model.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "records/system_cache.h"
#include "records/zts_record.h"
#include "sim/sim_gate.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "sim/sim_text_compass.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"

namespace tessaro {

class TextCompassInstrument {
public:
    // "Setup" with the system results of the compass calibration.
    static std::unique_ptr<ZtsStructureDef> SetupDefinition() {
        auto r = std::make_unique<ZtsStructureDef>();
        r->Begin("SystemResults");
        for (const char* name : {"compassCal_H", "compassCal_V", "compassCal_Q", "compassCal_Type"})
            r->AddMember(name, kZtsByte);
        r->AddMember("compassCal_M", kZtsFloat);
        r->AddMember("compassCal_Duration", kZtsLong);
        r->AddMember("compassCal_Time", kZtsTime64);
        r->UpdateSize();
        auto s = std::make_unique<ZtsStructureDef>();
        s->Begin(kSetupVariableName);
        s->AddMemberDef("systemResultsSetup", std::move(r));
        s->UpdateSize();
        return s;
    }
    // The instrument's clock: 0x0002EF6E6D15AF40 microseconds since 2000-01-01.
    static constexpr int64_t kInstrumentTime = 0x0002EF6E6D15AF40;

    ~TextCompassInstrument() { Stop(); }

    // Starts the instrument with that system version and connects the session (its state
    // read). The compass listens at compassRate.
    void Start(uint16_t version, sim::SimTextCompassConfig compass = {},
               uint32_t compassRate = 38400) {
        localizer.SetLanguage(0);
        ASSERT_FALSE(cache.Path().empty());
        SetSystemCacheFolder(cache.Path());
        std::string reason;
        ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nversion " +
                                           std::to_string(version) + "\n" +
                                           sim::SimRiverService::kInstrumentScript +
                                           "var Time 13 40 AF 15 6D 6E EF 02 00\n"
                                           "command Compass_HotCal OK\n",
                                       &reason))
            << reason;
        definition = SetupDefinition();
        config.structureItems["Setup"] = sim::EncodeDefinitionItem(*definition);
        ASSERT_TRUE(
            config.ApplyLine("blob Setup " + std::to_string(definition->size) + " 0", &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(std::make_shared<sim::SimRiverService>());
        auto gates = std::make_shared<sim::SimGateService>(20);
        compass.rate = compassRate;
        port = std::make_shared<sim::SimTextCompassGatePort>(compass);
        gates->ReplaceDevice(1, port);
        instrument->AddService(gates);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    }
    void Stop() {
        DisconnectSession(session, connection, collector);
        if (instrument) instrument->Stop();
        instrument.reset();
        SetSystemCacheFolder("");
    }

    // A result as the instrument holds it now (read back through the session).
    int32_t Stored(int32_t id) {
        EXPECT_EQ(session->ReadInstrumentState(nullptr), 1);
        ZtsValue v;
        return session->Transect().setup.GetResultValue(id, v) ? v.ToInt32() : -1;
    }

    Localizer localizer;
    TempFolder cache;
    sim::SimConfig config;
    std::unique_ptr<ZtsStructureDef> definition;
    std::shared_ptr<sim::SimTextCompassGatePort> port;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
};

}  // namespace tessaro

// The simulated instrument with its measurement commands ("River_...", a clock) and a
// sample stream, and a live session on its pseudo-terminal whose recordings go to a
// folder: what the moving-bed test tests drive their steps against. Start fills it;
// the destructor takes the session down first, then the instrument.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/sim_config.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "sim/sim_river_setup.h"
#include "sim/sim_samples.h"
#include "tests/support/sim_clock_script.h"
#include "tests/support/sim_session_link.h"

namespace tessaro {

struct RiverSessionSim {
    RiverSessionSim() = default;
    RiverSessionSim(const RiverSessionSim&) = delete;
    RiverSessionSim& operator=(const RiverSessionSim&) = delete;
    ~RiverSessionSim() {
        link.reset();
        if (instrument) instrument->Stop();
    }

    // setupOf: the instrument keeps the set-up record of that river (otherwise the
    // script's short one).
    ::testing::AssertionResult Start(const std::string& documentsFolder,
                                     const sim::SimRiverModel* setupOf = nullptr) {
        std::string reason;
        if (!config.ApplyScript(std::string("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\n") +
                                    sim::SimRiverService::kInstrumentScript +
                                    ClockedInstrumentScript(),
                                &reason))
            return ::testing::AssertionFailure() << reason;
        if (setupOf) sim::AddRiverUserSetup(config, *setupOf);
        instrument = std::make_unique<sim::SimInstrument>(config);
        river = std::make_shared<sim::SimRiverService>();
        samples = std::make_shared<sim::SimSampleStream>();
        instrument->AddService(river);
        instrument->AddService(samples);
        if (!instrument->Start())
            return ::testing::AssertionFailure() << "the instrument did not start";
        link = std::make_unique<SessionLink>();
        ::testing::AssertionResult connected = ConnectSessionToDevice(
            instrument->DevicePath(), link->session, link->connection, link->collector);
        if (!connected) return connected;
        if (!link->collector->EnableDataQueue(true))
            return ::testing::AssertionFailure() << "no sample data queue";
        link->session->documentsFolder = documentsFolder;
        return ::testing::AssertionSuccess();
    }
    Session& session() { return *link->session; }

    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimSampleStream> samples;
    std::unique_ptr<SessionLink> link;
};

}  // namespace tessaro

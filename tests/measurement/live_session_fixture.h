// A live session against the simulated instrument over a pseudo-terminal: the session
// with its connection and measurement commands attached to the instrument's terminal,
// recordings going to a temporary documents folder, the local clock fixed at 17 May 2024
// 12:00, the transect in process 1, step 3. Feed hands one sample to the instrument and
// runs the new-data step until the session has taken it from the instrument: listed
// (true) or dropped by its step (false); a sample that never arrives fails the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/time_base.h"
#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "sim/sim_config.h"
#include "sim/sim_instrument.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"
#include "zcp/zcp_router.h"
#include "tests/support/temp_folder.h"

namespace tessaro {

inline int64_t May17Noon() { return CalendarToTime(2024, 5, 17, 12, 0, 0); }

// The session's events in order: those of the link's health apart from the others (a
// slow host may see samples pause between two feeds).
class SessionEvents final : public SessionEventHandler {
public:
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        (event == kSessionSamplesStopped || event == kSessionLinkClosed ? link : events).push_back(event);
        return 0;
    }
    std::vector<int32_t> events;
    std::vector<int32_t> link;
};

// A sample of the simulator with its number, in the given step.
inline SampleData Numbered(uint32_t n, uint16_t step = 3) {
    SampleData s = sim::MakeSimSample(n);
    s.step = step;
    return s;
}

class LiveSessionTest : public ::testing::Test {
protected:
    static constexpr const char* kInstrument =
        "rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\ntext 5 K4X\nversion 151\n";

    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(kInstrument, &reason)) << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        live = std::make_shared<sim::SimLiveSamples>();
        instrument->AddService(live);
        ASSERT_TRUE(instrument->Start());

        session = std::make_unique<Session>(u"sim Rio-0042", u"sim Rio-0042", nullptr, nullptr);
        connection = std::make_unique<SystemConnection>(session->Client(), session->SystemInfo());
        collector = std::make_unique<RiverDataCollector>(*connection);
        session->SetConnection(connection.get());
        session->SetCommandObject(collector.get());
        session->documentsFolder = folder.Path();
        session->localClock = &May17Noon;
        auto port = std::make_unique<ComPortDriver>();
        ASSERT_TRUE(port->OpenByPath(instrument->DevicePath().c_str()));
        port->SetBaudRate(115200);
        ComPortDriver* stream = port.get();
        session->SetSerialPort(std::move(port));
        ASSERT_TRUE(session->AttachStream(stream, false));
        ASSERT_NE(collector->DataQueue(), nullptr);
        session->Transect().process = 1;
        session->Transect().step = 3;
    }
    void TearDown() override {
        if (session) {
            session->AttachStream(nullptr, false);
            session->SetCommandObject(nullptr);
        }
        collector.reset();
        connection.reset();
        session.reset();
        if (instrument) instrument->Stop();
    }

    // Sends the sample and runs the new-data step until the session has taken it: true
    // when it was listed, false when its step dropped it. Waits at most 20 s for it.
    bool Feed(const SampleData& sample) { return FeedFrames(sim::MeasurementFrames(sample)); }
    bool FeedFrames(const std::vector<sim::SimFrame>& frames) {
        using Clock = std::chrono::steady_clock;
        const uint64_t before = session->LinkHealth().samplesTaken;
        live->Queue(frames);
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            if (session->ProcessNewData()) return true;
            if (session->LinkHealth().samplesTaken > before) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the session took no sample within 20 s";
        return false;
    }

    TempFolder folder;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimLiveSamples> live;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
};

}  // namespace tessaro

// "tessaro-sim --stationary" as the program runs it: a station measured from its
// once-a-second samples over the pseudo-terminal it prints, with the named faults (a
// start that is never acknowledged, a lost arming sample). The client's waits run on a
// stepping clock; the samples take real seconds.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port_driver.h"
#include "measurement/system_connection.h"
#include "sim/sim_river_model.h"
#include "sim/sim_stationary.h"
#include "stationary/measurement/station_measurement_controller.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_router.h"

namespace tessaro {
namespace {

using StationSimProgramClock = std::chrono::steady_clock;

// "tessaro-sim --stationary" started with the given options and a client on the
// terminal it prints; the simulator is ended when the link goes.
class StationSimProgramLink {
public:
    ~StationSimProgramLink() {
        client.Attach(nullptr, nullptr);
        port.Close();
        if (!started_) return;
        sim.Signal(SIGTERM);
        EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(5)))
            << "tessaro-sim still ran 5 s after SIGTERM";
    }
    void Start(std::vector<std::string> options) {
        options.insert(options.begin(), {TESSARO_SIM_PROGRAM, "--stationary"});
        options.insert(options.end(), {"--line", "var Time 13" + Hex64(kStationInstrumentTime)});
        ASSERT_TRUE(sim.Start(options));
        started_ = true;
        std::string device;
        ASSERT_TRUE(sim.ReadLine(device, StationSimProgramClock::now() + std::chrono::seconds(20)))
            << "tessaro-sim printed no terminal within 20 s";
        ASSERT_TRUE(port.OpenByPath(device.c_str()));
        port.SetBaudRate(115200);
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        client.SetClock(&clock);
    }

    ChildProcess sim;
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    SteppingWaitClock clock{20};
    ZcpSystemInfo info;

private:
    bool started_ = false;
};

// Holds the instrument between stations (step 3) for at least the given time and until
// a sample of that step has come through, reading its queue all the while: nothing of
// the step before is left queued to arm the next station, and the queue never fills.
bool HoldBetweenStations(StationDataCollector& collector, std::chrono::milliseconds atLeast) {
    if (!collector.Commands().SetStep(3, nullptr)) return false;
    const auto start = StationSimProgramClock::now();
    const auto until = start + std::chrono::seconds(20);
    bool held = false;
    while (StationSimProgramClock::now() < until) {
        StationSampleData sample;
        while (collector.GetNextSample(sample)) held = held || sample.step == 3;
        if (held && StationSimProgramClock::now() - start >= atLeast) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(StationSimProgram, AStationIsRecordedFromTheProgramsSamplesWithItsFaults) {
    StationSimProgramLink link;
    // Ten samples a second rather than the instrument's one: the station counts samples.
    ASSERT_NO_FATAL_FAILURE(link.Start({"--samples", "10", "--stationary-fault", "no-start-ack",
                                        "--stationary-fault", "lose-sample:3"}));
    {
        SystemConnection connection(link.client, link.info);
        StationDataCollector collector(connection, link.clock);
        StationEvents events;
        // The start is never acknowledged: it fails at once.
        EXPECT_FALSE(collector.AdvanceStep(kStationStepStart, 0, nullptr, &events, 1));
        ASSERT_FALSE(events.events.empty());
        EXPECT_EQ(events.events.back(), kRiverEventStartFailed);
        // A file opened on the instrument numbers its samples from 1 again.
        std::string name;
        ASSERT_TRUE(collector.NewFile(name, &events));
        ASSERT_TRUE(collector.AdvanceStep(kStationStepNone, 0, nullptr, nullptr, 0));
        ASSERT_TRUE(collector.EnableDataQueue(true));
        // Samples of the file's first step would arm the station when a slow host leaves
        // them queued past the third.
        ASSERT_TRUE(HoldBetweenStations(collector, std::chrono::milliseconds(0)));
        ASSERT_TRUE(collector.Commands().SetStep(2, nullptr));

        TempFolder folder;
        StationSession session;
        session.SetLink(&connection, &collector);
        session.pendingStation.data.stationSetup.stationAvgTime = 2;
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "program"), 1);
        int completed = 0;
        StationMeasurementController::Hooks hooks;
        hooks.stationComplete = [&] { ++completed; };
        StationMeasurementController controller(session, hooks);
        controller.BeginStationMeasurement();
        // Sample 3 never comes: the station arms on 4 and ends with 5.
        const auto until = StationSimProgramClock::now() + std::chrono::seconds(15);
        while (!completed && StationSimProgramClock::now() < until) {
            controller.Tick();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(StationMeasurementController::kTickMs));
        }
        ASSERT_EQ(completed, 1) << "no station within 15 s";
        ASSERT_EQ(session.Stations().Count(), 1);
        const StationRecord& station = session.Stations().records[0];
        EXPECT_EQ(station.data.stationSetup.stationSampleCount, 2);
        EXPECT_EQ(station.data.sampleNumber, 3u);  // instrument sample 5
        const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(station.data.gps);
        EXPECT_EQ(gps.ggaFixQuality, 2);
        // The boat is held at the first station of the simulated river, 2.5 m from the
        // left bank; the next one is 2.5 m further on.
        const sim::SimRiverModel river{sim::SimRiverConfig{}};
        const auto latitudeAt = [&](uint32_t k) {
            const SampleData s =
                sim::MakeSimRiverStationSample(river, river.StationLocation(k), 1, 2, 2);
            return LoadBlock<SampleGpsBlock>(s.gps).latitudeEnd;
        };
        EXPECT_NEAR(gps.latitudeEnd, latitudeAt(1), 1e-8);

        // The next station, well past the first thirty samples of the file: the
        // instrument numbers its samples from 1 again, so it arms as the first did.
        ASSERT_TRUE(HoldBetweenStations(collector, std::chrono::seconds(4)));  // forty samples
        ASSERT_TRUE(collector.Commands().SetStep(2, nullptr));
        session.pendingStation.data.stationSetup.stationAvgTime = 2;
        controller.BeginStationMeasurement();
        const auto next = StationSimProgramClock::now() + std::chrono::seconds(15);
        while (completed < 2 && StationSimProgramClock::now() < next) {
            controller.Tick();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(StationMeasurementController::kTickMs));
        }
        ASSERT_EQ(completed, 2) << "the second station did not end within 15 s";
        ASSERT_EQ(session.Stations().Count(), 2);
        EXPECT_EQ(session.Stations().records[1].data.sampleNumber, 3u) << "instrument sample 5";
        const SampleGpsBlock second =
            LoadBlock<SampleGpsBlock>(session.Stations().records[1].data.gps);
        EXPECT_NEAR(second.latitudeEnd, latitudeAt(2), 1e-8);
        EXPECT_GT(std::fabs(latitudeAt(2) - latitudeAt(1)), 1e-5);
        session.SetLink(nullptr, nullptr);
    }
}

// The instrument streams its samples only while it profiles: none before the start, and
// none after the stop (a start edge cancelled sends the stop; nothing then reads the link).
TEST(StationSimProgram, SamplesFlowOnlyBetweenTheStartAndTheStop) {
    StationSimProgramLink link;
    ASSERT_NO_FATAL_FAILURE(link.Start({"--samples", "10"}));
    {
        SystemConnection connection(link.client, link.info);
        StationDataCollector collector(connection, link.clock);
        StationEvents events;
        ASSERT_TRUE(collector.EnableDataQueue(true));
        // The samples taken over a second of the instrument's ten a second.
        const auto taken = [&] {
            int n = 0;
            StationSampleData sample;
            const auto until = StationSimProgramClock::now() + std::chrono::milliseconds(1200);
            while (StationSimProgramClock::now() < until) {
                while (collector.GetNextSample(sample)) ++n;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return n;
        };
        EXPECT_EQ(taken(), 0) << "before the start";
        ASSERT_TRUE(collector.AdvanceStep(kStationStepStart, 0, nullptr, &events, 1));
        EXPECT_GT(taken(), 3) << "while profiling";
        ASSERT_TRUE(collector.AdvanceStep(kStationStepStop, 0, nullptr, &events, 0));
        (void)taken();  // what was on its way when the stop came
        EXPECT_EQ(taken(), 0) << "after the stop";
        EXPECT_EQ(connection.Client().GetRouter()->LostPackets(), 0u);
    }
}

}  // namespace
}  // namespace tessaro

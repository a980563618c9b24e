// Taking the projection line from the simulated stationary instrument: the points are the
// UTM means of the differential fixes sent (computed here from the fixes themselves), a
// plain GPS fix shows 0 and keeps the fixes so far, and the instrument program's named
// fault (plain-fix) drops a stretch of its fixes to quality 1 while averaging resumes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port_driver.h"
#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_river_model.h"
#include "sim/sim_stationary.h"
#include "stationary/measurement/projection_line.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/child_process.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {
namespace {

struct SentFix {
    int32_t quality;
    double latitude, longitude;
};

class ProjectionLineSimTest : public StationLinkTest {
protected:
    // Sample n with the fix given.
    void SendFix(uint32_t n, const SentFix& fix) {
        SampleData s = sim::MakeSimStationSample(n, 2, 2);
        SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
        gps.ggaFixQuality = fix.quality;
        gps.latitudeEnd = fix.latitude;
        gps.longitudeEnd = fix.longitude;
        gps.ggaSateliteCount = 9;
        gps.ggaHorizDilution = 0.75f;
        StoreBlock(gps, s.gps);
        live->Queue(sim::MeasurementFrames(s));
    }
    // Ticks until count samples were taken (bounded).
    bool Take(ProjectionLineRun& run, int count) {
        int taken = 0;
        return Within([&] {
            if (run.Tick()) ++taken;
            return taken == count;
        });
    }
};

TEST_F(ProjectionLineSimTest, ThePointsAreTheUtmMeansOfTheDifferentialFixes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ProjectionLineRun run(session->Model(), connection.get(), collector.get(), &port, &events);
    EXPECT_EQ(run.PointAt(0).quality, 0) << "no stored line";

    ASSERT_EQ(run.Start(0), ProjectionLineRun::StartResult::kStarted);
    EXPECT_EQ(run.Acquiring(), 0);
    // DGPS, RTK, a plain fix, then float RTK: the plain fix never enters the mean.
    const SentFix fixes[] = {{2, 48.00010, 11.00020},
                             {4, 48.00030, 11.00060},
                             {1, 47.90000, 10.90000},
                             {5, 48.00050, 11.00010}};
    uint32_t n = 1;
    for (const SentFix& f : fixes) SendFix(n++, f);
    ASSERT_NO_FATAL_FAILURE(Drain());

    ASSERT_TRUE(Take(run, 2)) << "the first two samples did not arrive";
    ASSERT_TRUE(Take(run, 1)) << "the plain fix did not arrive";
    EXPECT_TRUE(run.Waiting());
    EXPECT_EQ(run.PointAt(0).latitude, 0) << "shown as 0 without a differential fix";
    EXPECT_EQ(run.PointAt(0).counter, 2u) << "the fixes so far are kept";
    ASSERT_TRUE(Take(run, 1));
    EXPECT_FALSE(run.Waiting());
    EXPECT_EQ(run.Fix().satellites, 9);
    EXPECT_DOUBLE_EQ(run.Fix().hdop, 0.75);

    double e = 0, nn = 0;
    UtmPosition last;
    for (const SentFix& f : fixes) {
        if (f.quality < 2) continue;
        last = LatLonToUtm(kGrs80, f.latitude, f.longitude);
        e += last.easting / 3;
        nn += last.northing / 3;
    }
    last.easting = e;
    last.northing = nn;
    double lat = 0, lon = 0;
    UtmToLatLon(kGrs80, last, &lat, &lon);
    const ProjectionLineRun::Point& p = run.PointAt(0);
    EXPECT_EQ(p.counter, 3u);
    EXPECT_EQ(p.quality, 5);
    EXPECT_NEAR(p.latitude, lat, 1e-10);
    EXPECT_NEAR(p.longitude, lon, 1e-10);

    ASSERT_TRUE(run.Stop());
    EXPECT_EQ(run.Acquiring(), -1);
    EXPECT_FALSE(run.BothDifferential()) << "the end point has no fix yet";
    run.Store();
    EXPECT_NEAR(session->Model().projectionLine[0].latitude, lat, 1e-10);
    EXPECT_EQ(session->Model().projectionLine[0].quality, 5);
    EXPECT_EQ(session->Model().projectionLine[1].quality, 0);
    EXPECT_EQ(session->Model().projectionLine[1].latitude, 0);
}

TEST(ProjectionLine, TheStoredLineShowsFirstAndWithoutAnInstrumentNothingStarts) {
    StationSession session;
    session.Model().projectionLine[1] = {48.1, 11.2, 2};
    ProjectionLineRun run(session.Model(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(run.PointAt(1).latitude, 48.1);
    EXPECT_TRUE(run.PointAt(1).Differential());
    EXPECT_FALSE(run.PointAt(0).Differential());
    EXPECT_EQ(run.Start(0), ProjectionLineRun::StartResult::kConnectFailed);
    EXPECT_EQ(run.Acquiring(), -1);
    EXPECT_FALSE(run.Tick());
}

// The instrument program with its first five samples on a plain fix: the run waits, then
// averages the differential fixes that follow.
TEST(ProjectionLineSimProgram, APlainFixStretchWaitsAndAveragingResumes) {
    using Clock = std::chrono::steady_clock;
    ChildProcess sim;
    // Ten samples a second rather than the instrument's one: the run counts samples.
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--stationary", "--samples", "10",
                           "--stationary-fault", "plain-fix:1-5"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, Clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    ComPortDriver port;
    ASSERT_TRUE(port.OpenByPath(device.c_str()));
    port.SetBaudRate(115200);
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&port, 16399);
    writer.Attach(&port);
    client.Attach(&reader, &writer);
    SteppingWaitClock clock{20};
    client.SetClock(&clock);
    ZcpSystemInfo info;
    bool waited = false;
    uint32_t counter = 0;
    double latitude = 0;
    {
        SystemConnection connection(client, info);
        StationDataCollector collector(connection, clock);
        StationSession session;
        StationEvents events;
        ProjectionLineRun run(session.Model(), &connection, &collector, &port, &events);
        ASSERT_EQ(run.Start(1), ProjectionLineRun::StartResult::kStarted);
        // At most five plain fixes, then two differential ones.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (run.PointAt(1).counter < 2 && Clock::now() < until) {
            if (!run.Tick()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            waited = waited || run.Waiting();
        }
        counter = run.PointAt(1).counter;
        latitude = run.PointAt(1).latitude;
        EXPECT_TRUE(run.Stop());
    }
    client.Attach(nullptr, nullptr);
    port.Close();
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(5))) << "tessaro-sim still ran 5 s after SIGTERM";
    EXPECT_TRUE(waited) << "no plain fix was seen";
    EXPECT_EQ(counter, 2u) << "waited 20 s for two differential fixes";
    // The boat held at the simulated river's first station.
    const sim::SimRiverModel river{sim::SimRiverConfig{}};
    const SampleData station =
        sim::MakeSimRiverStationSample(river, river.StationLocation(1), 1, 2, 2);
    EXPECT_NEAR(latitude, LoadBlock<SampleGpsBlock>(station.gps).ggaLatitude, 1e-7);
}

}  // namespace
}  // namespace tessaro

// Measuring the tagline azimuth against "tessaro-sim --stationary" with scripted
// headings over the pseudo-terminal it prints: the mean is taken on the circle (35990
// and 10 hundredths give 0 and the azimuth 90), 280 degrees give 10 and 270 give 360, a
// connection that fails leaves the run idle, and Stop ends the sampling. The client's
// waits run on a stepping clock; the samples take real seconds (one a second).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/string_tables.h"
#include "link/com_port_driver.h"
#include "measurement/system_connection.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_data_collector.h"
#include "stationary/measurement/tagline_azimuth.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/child_process.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {
namespace {

using TaglineAzimuthClock = std::chrono::steady_clock;

// Holds the simulator process and the link to it for one test. Check started first, then call Run
// once, then Take, which uses the run that Run made.
class TaglineSim {
public:
    explicit TaglineSim(const std::vector<std::string>& extra) {
        // Ten samples a second rather than the instrument's one: the run counts samples.
        std::vector<std::string> args = {TESSARO_SIM_PROGRAM, "--stationary", "--samples", "10"};
        args.insert(args.end(), extra.begin(), extra.end());
        started = sim.Start(args);
        // ASSERT macros cannot be used in a constructor, so a failed step leaves started false for
        // the test to check.
        if (!started) return;
        std::string device;
        // The first line printed is the path of the terminal; the && keeps the port from being
        // opened when no line came within 20 s.
        started = sim.ReadLine(device, TaglineAzimuthClock::now() + std::chrono::seconds(20)) &&
                  port.OpenByPath(device.c_str());
        if (!started) return;
        port.SetBaudRate(115200);
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        client.SetClock(&clock);
    }
    ~TaglineSim() {
        // Taken down against the order of building: the run was given pointers to the collector
        // and the connection, and the collector was built on the connection. The client lets go of
        // reader and writer before the port closes.
        run.reset();
        collector.reset();
        connection.reset();
        client.Attach(nullptr, nullptr);
        port.Close();
        sim.Signal(SIGTERM);
        EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(5)))
            << "tessaro-sim still ran 5 s after SIGTERM";
    }
    TaglineAzimuthRun& Run() {
        connection = std::make_unique<SystemConnection>(client, info);
        collector = std::make_unique<StationDataCollector>(*connection, clock);
        run =
            std::make_unique<TaglineAzimuthRun>(connection.get(), collector.get(), &port, &events);
        return *run;
    }
    // Ticks every 10 ms until count samples were taken.
    bool Take(int count) {
        // The limit covers the whole call, not one sample. The loop sleeps only after a tick
        // without a sample, so samples already waiting are taken without delay.
        const auto until = TaglineAzimuthClock::now() + std::chrono::seconds(10);
        int taken = 0;
        while (taken < count && TaglineAzimuthClock::now() < until) {
            if (run->Tick()) ++taken;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return taken == count;
    }

    bool started = false;
    ChildProcess sim;
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    SteppingWaitClock clock{20};
    ZcpSystemInfo info;
    StationEvents events;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<StationDataCollector> collector;
    std::unique_ptr<TaglineAzimuthRun> run;
};

class TaglineAzimuthSimTest : public ::testing::Test {
protected:
    // The string module is set for the whole program, so the destructor clears it and later tests
    // do not inherit it.
    TaglineAzimuthSimTest() { SetProgramStringModule(&StationaryStringModule()); }
    ~TaglineAzimuthSimTest() override { SetProgramStringModule(nullptr); }
};

TEST_F(TaglineAzimuthSimTest, HeadingsEitherSideOfNorthGiveAnAzimuthOfNinety) {
    TaglineSim sim({"--stationary-heading", "35990,10"});
    ASSERT_TRUE(sim.started) << "tessaro-sim did not start or print its terminal";
    TaglineAzimuthRun& run = sim.Run();
    EXPECT_EQ(run.ButtonTextId(), kStrTaglineStart);
    ASSERT_EQ(run.Start(), TaglineAzimuthRun::StartResult::kStarted);
    EXPECT_EQ(run.ButtonTextId(), kStrTaglineStop);
    ASSERT_TRUE(sim.Take(1)) << "no sample within 10 s";
    EXPECT_EQ(run.Counter(), 0u) << "the counter counts the samples before the last";
    ASSERT_TRUE(sim.Take(1)) << "no second sample within 10 s";
    // A plain average of 35990 and 10 would be 18000 and give the azimuth 270; on the circle the
    // two lie 10 hundredths either side of north and meet at 0.
    EXPECT_EQ(run.MeanHeading(), 0) << "the mean of 359.90 and 0.10 degrees";
    EXPECT_DOUBLE_EQ(run.Azimuth(), 90.0);
    EXPECT_EQ(run.Counter(), 1u);
    EXPECT_NE(run.ResultText().find("Tagline Azimuth = 90.00"), std::string::npos)
        << run.ResultText();

    // Close stops the sampling: the instrument confirms the stop and no more samples
    // reach the run.
    ASSERT_TRUE(run.Stop());
    EXPECT_FALSE(run.Acquiring());
    EXPECT_FALSE(sim.collector->Running());
    EXPECT_EQ(run.ButtonTextId(), kStrTaglineStart);
    EXPECT_DOUBLE_EQ(run.Azimuth(), 90.0) << "kept after the stop";
}

TEST_F(TaglineAzimuthSimTest, AzimuthIsTheMeanPlusNinetyWrappedAbove360) {
    // 280 + 90 is 370, less 360 is 10. 270 + 90 is exactly 360, which stays 360 and does not
    // become 0.
    struct Case {
        const char* headings;
        double azimuth;
    } cases[] = {{"28000", 10.0}, {"27000", 360.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headings);
        // Built inside the loop, so the simulator of one case is stopped before the next starts.
        TaglineSim sim({"--stationary-heading", c.headings});
        ASSERT_TRUE(sim.started) << "tessaro-sim did not start or print its terminal";
        TaglineAzimuthRun& run = sim.Run();
        ASSERT_EQ(run.Start(), TaglineAzimuthRun::StartResult::kStarted);
        ASSERT_TRUE(sim.Take(2)) << "no two samples within 10 s";
        EXPECT_DOUBLE_EQ(run.Azimuth(), c.azimuth);
        EXPECT_TRUE(run.Stop());
    }
}

TEST_F(TaglineAzimuthSimTest, AFailedConnectionLeavesTheRunIdle) {
    // The simulator still prints its terminal, so started is true and the failure comes from
    // connecting in Start.
    TaglineSim sim({"--line", "fault silent"});
    ASSERT_TRUE(sim.started) << "tessaro-sim did not start or print its terminal";
    TaglineAzimuthRun& run = sim.Run();
    EXPECT_EQ(run.Start(), TaglineAzimuthRun::StartResult::kConnectFailed);
    EXPECT_FALSE(run.Acquiring());
    EXPECT_EQ(run.ButtonTextId(), kStrTaglineStart);
    EXPECT_EQ(run.Azimuth(), 0.0) << "no sample: the caller takes 0";
    EXPECT_TRUE(run.ResultText().empty());
}

TEST(TaglineAzimuthMean, IsTakenOnTheCircle) {
    // 35000, 35990 and 1000 lie at -10, -0.1 and +10 degrees from north. Their mean is about -0.03
    // degrees, or 359.966, which rounds to 35997; a plain average would be 23997.
    struct Case {
        std::vector<uint16_t> headings;
        uint16_t mean;
        double azimuth;
    } cases[] = {
        {{35990, 10}, 0, 90.0},
        {{18000}, 18000, 270.0},
        {{35000, 35990, 1000}, 35997, 89.97},
        {{9000, 9100, 8900}, 9000, 180.0},
        {{28000}, 28000, 10.0},
        {{27000}, 27000, 360.0},
    };
    for (const Case& c : cases) {
        // Headings are added directly, so the mean needs no connection, collector, port or events.
        TaglineAzimuthRun run(nullptr, nullptr, nullptr, nullptr);
        for (uint16_t h : c.headings) run.AddHeading(h);
        EXPECT_EQ(run.MeanHeading(), c.mean) << c.headings.size() << " headings";
        // The tight tolerance holds the azimuth to the rounded mean: 359.97 + 90 - 360 is 89.97,
        // while the unrounded mean would give about 89.966.
        EXPECT_NEAR(run.Azimuth(), c.azimuth, 1e-9);
        EXPECT_EQ(run.Counter(), uint32_t(c.headings.size() - 1));
    }
    // A sample without a heading (0xFFFF) is no heading: 9000 and 9100 give 9050.
    TaglineAzimuthRun gaps(nullptr, nullptr, nullptr, nullptr);
    for (uint16_t h : {uint16_t(0xFFFF), uint16_t(9000), uint16_t(0xFFFF), uint16_t(9100)})
        gaps.AddHeading(h);
    EXPECT_EQ(gaps.MeanHeading(), 9050);
    EXPECT_NEAR(gaps.Azimuth(), 180.5, 1e-9);
    // Two of the four calls brought a heading, so the counter is 2 - 1; counting the gaps would
    // give 3.
    EXPECT_EQ(gaps.Counter(), 1u);
    // 91.00 is the last heading added, 9100 hundredths, and not the mean of 90.50. This test
    // installs no string module, so the number alone is looked for.
    EXPECT_NE(gaps.ResultText().find("91.00\n"), std::string::npos) << gaps.ResultText();
    TaglineAzimuthRun idle(nullptr, nullptr, nullptr, nullptr);
    // Without a connection Start gives the same result as a failed one, and Tick takes no sample.
    EXPECT_EQ(idle.Start(), TaglineAzimuthRun::StartResult::kConnectFailed);
    EXPECT_FALSE(idle.Tick());
}

}  // namespace
}  // namespace tessaro

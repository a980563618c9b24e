// A station recording survives the end of its process: a child process records station
// samples that the simulated instrument streams over a pseudo-terminal and is killed
// (SIGKILL) right after it reported a recorded sample, or at a random moment while
// samples stream in; the ".sta" file then loads back with every station sample the
// child had reported (and at most the one in progress).
//
// The child is this test program run again with the disabled child test selected; it
// finds the instrument's terminal and its folder in the environment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "link/com_port_driver.h"
#include "measurement/system_connection.h"
#include "platform/kernel/sync.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_stationary.h"
#include "stationary/measurement/station_measurement_controller.h"
#include "stationary/measurement/station_session.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {
namespace {

using StationRecordingCrashClock = std::chrono::steady_clock;

constexpr char kDeviceVariable[] = "TESSARO_STATION_CRASH_DEVICE";
constexpr char kFolderVariable[] = "TESSARO_STATION_CRASH_FOLDER";
constexpr char kChildTest[] = "StationRecordingCrashTest.DISABLED_ChildRecordsUntilKilled";

void RunCrashCase(bool afterReport, std::mt19937& random) {
    SCOPED_TRACE(afterReport ? "killed right after a recorded sample" : "killed between writes");
    TempFolder folder;
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 2 Rio-0042\nversion 151\n", &reason))
        << reason;
    sim::SimInstrument instrument(config);
    auto live = std::make_shared<sim::SimLiveSamples>();
    instrument.AddService(live);
    ASSERT_TRUE(instrument.Start());

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ChildProcess child;
    ASSERT_TRUE(child.Start(
        {self, std::string("--gtest_filter=") + kChildTest, "--gtest_also_run_disabled_tests"},
        {std::string(kDeviceVariable) + "=" + instrument.DevicePath(),
         std::string(kFolderVariable) + "=" + folder.Path()}));

    std::set<unsigned> reported;  // station sample counts the child reported
    std::string line;
    auto readLine = [&](StationRecordingCrashClock::time_point until) {
        if (!child.ReadLine(line, until)) return false;
        unsigned count = 0;
        if (std::sscanf(line.c_str(), "recorded %u", &count) == 1) reported.insert(count);
        return true;
    };
    bool ready = false;
    const auto startUntil = StationRecordingCrashClock::now() + std::chrono::seconds(30);
    while (!ready && readLine(startUntil)) ready = line == "ready";
    ASSERT_TRUE(ready) << "the child did not start recording within 30 s";
    // A station's samples, one every 5 ms, once the child listens (it arms on one of
    // the first thirty).
    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        for (uint32_t n = 1; streaming && n < 100000; ++n) {
            live->Queue(sim::MeasurementFrames(sim::MakeSimStationSample(n, 2, 2)));
            platform::SleepMs(5);
        }
    });
    struct StopFeeder {
        std::atomic<bool>& streaming;
        std::thread& feeder;
        ~StopFeeder() {
            streaming = false;
            if (feeder.joinable()) feeder.join();
        }
    } stopFeeder{streaming, feeder};

    const size_t killAt = std::uniform_int_distribution<size_t>(3, 30)(random);
    const auto until = StationRecordingCrashClock::now() + std::chrono::seconds(40);
    while (reported.size() < killAt && readLine(until)) {}
    ASSERT_EQ(reported.size(), killAt)
        << "the child did not record " << killAt << " samples within 40 s";
    if (!afterReport)
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random)));
    child.Signal(SIGKILL);
    ASSERT_TRUE(child.WaitExit(std::chrono::seconds(10)))
        << "the child did not end within 10 s of SIGKILL";
    EXPECT_TRUE(WIFSIGNALED(child.Status()) && WTERMSIG(child.Status()) == SIGKILL);
    while (readLine(StationRecordingCrashClock::now() + std::chrono::milliseconds(200))) {}
    streaming = false;
    feeder.join();
    instrument.Stop();

    StationSession back;
    StationLoadRequest request;
    request.path = folder.File("crash.sta");
    ASSERT_EQ(back.LoadFile(request), 1);
    const StationSampleList& samples = back.Model().samples;
    ASSERT_GE(size_t(samples.Count()), reported.size());
    ASSERT_LE(size_t(samples.Count()), reported.size() + 1);
    for (int i = 0; i < samples.Count(); ++i)
        EXPECT_EQ(samples.At(i)->data.stationSetup.stationSampleCount, i + 1);
}

}  // namespace

TEST(StationRecordingCrashTest, AStationRecordingKilledAtARandomSampleKeepsEverySampleWritten) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (bool afterReport : {true, false}) RunCrashCase(afterReport, random);
}

// The child: records one long station from the instrument on the terminal until it is
// killed (or, should the parent be gone, a minute has passed).
TEST(StationRecordingCrashTest, DISABLED_ChildRecordsUntilKilled) {
    const char* device = std::getenv(kDeviceVariable);
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_TRUE(device && folder);
    ComPortDriver port;
    ASSERT_TRUE(port.OpenByPath(device));
    port.SetBaudRate(115200);
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&port, 16399);
    writer.Attach(&port);
    client.Attach(&reader, &writer);
    ZcpSystemInfo info;
    SystemConnection connection(client, info);
    StationDataCollector collector(connection);
    ASSERT_TRUE(collector.EnableDataQueue(true));
    StationSession session;
    session.SetLink(&connection, &collector);
    StationSetup& station = session.pendingStation.data.stationSetup;
    station.stationId = station.stationNumber = 1;
    station.stationAvgTime = 100000;
    ASSERT_EQ(session.NewInstrumentFile(folder, "crash"), 1);
    StationMeasurementController controller(session);
    controller.BeginStationMeasurement();
    std::printf("ready\n");
    std::fflush(stdout);
    const auto until = StationRecordingCrashClock::now() + std::chrono::seconds(60);
    int counted = 0;
    while (StationRecordingCrashClock::now() < until) {
        controller.Tick();
        const StationRecord* last = session.Model().stations.Last();
        const int count = last ? last->data.stationSetup.stationSampleCount : 0;
        if (count != counted) {
            counted = count;
            std::printf("recorded %d\n", count);
            std::fflush(stdout);
        } else {
            platform::SleepMs(1);
        }
    }
    session.SetLink(nullptr, nullptr);
    client.Attach(nullptr, nullptr);
}

}  // namespace tessaro

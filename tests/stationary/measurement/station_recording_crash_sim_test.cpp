// A station recording survives the end of its process: a child process records station
// samples that the simulated instrument streams over a pseudo-terminal and is killed
// (SIGKILL) right after it reported a recorded sample, or at a random moment while
// samples stream in; the ".sta" file then loads back with every station sample the
// child had reported (and at most the one in progress).
//
// A whole section survives it too: a child measures a start edge and six stations,
// accepting each, and is killed at a random moment of the section, or inside the save
// after an Accept at a chosen byte (a file-size limit whose signal ends it there); the
// reopened file holds every station whose Accept had returned, and says when a station
// record was cut off or samples of a station never accepted are in it.
//
// The children are this test program run again with a disabled child test selected;
// they find the instrument's terminal and their folder in the environment.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "base/localizer.h"
#include "link/com_port_driver.h"
#include "measurement/system_connection.h"
#include "platform/kernel/sync.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_stationary.h"
#include "stationary/catalogue/station_parameter_catalog.h"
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
constexpr char kSectionChildTest[] = "StationRecordingCrashTest.DISABLED_ChildMeasuresASection";
// "<k>:<permille>": the save after the k-th station's Accept ends the child when it has
// written that share of the station list.
constexpr char kSaveLimitVariable[] = "TESSARO_STATION_CRASH_SAVE_LIMIT";
constexpr int kSectionStations = 6;
constexpr int kSectionAveraging = 3;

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

// One run of the section child: killed at a random moment (saveLimit empty) or inside the
// save after the station's Accept that saveLimit names; the file then reopened.
void RunSectionCrashCase(const std::string& saveLimit, std::mt19937& random) {
    SCOPED_TRACE(saveLimit.empty() ? std::string("killed at a random moment")
                                   : "ended inside the save after Accept " + saveLimit);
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
    std::vector<std::string> environment = {
        std::string(kDeviceVariable) + "=" + instrument.DevicePath(),
        std::string(kFolderVariable) + "=" + folder.Path()};
    if (!saveLimit.empty()) environment.push_back(std::string(kSaveLimitVariable) + "=" + saveLimit);
    ASSERT_TRUE(child.Start({self, std::string("--gtest_filter=") + kSectionChildTest,
                             "--gtest_also_run_disabled_tests"},
                            environment));

    std::set<unsigned> accepted;         // station ids whose Accept returned
    std::map<unsigned, unsigned> recorded;  // samples recorded per station id
    bool done = false;
    std::string line;
    auto readLine = [&](StationRecordingCrashClock::time_point until) {
        if (!child.ReadLine(line, until)) return false;
        unsigned id = 0, count = 0;
        if (std::sscanf(line.c_str(), "accepted %u", &id) == 1) accepted.insert(id);
        if (std::sscanf(line.c_str(), "recorded %u %u", &id, &count) == 2) recorded[id] = count;
        if (line == "done") done = true;
        return true;
    };
    bool ready = false;
    const auto startUntil = StationRecordingCrashClock::now() + std::chrono::seconds(30);
    while (!ready && readLine(startUntil)) ready = line == "ready";
    ASSERT_TRUE(ready) << "the section child did not start within 30 s";
    // Samples numbered 1 to 20 over and over, one every 2 ms: every station arms on one
    // of them, and every one of its step is recorded. The instrument's clock runs on
    // (a second a sample), so a number met again is a new sample, not one the link
    // passed on twice: a child that falls behind and loses the oldest queued samples
    // still finds new ones.
    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        for (uint32_t n = 0; streaming && n < 200000; ++n) {
            live->Queue(
                sim::MeasurementFrames(sim::MakeSimStationSample(n % 20 + 1, 2, 2, n + 1)));
            platform::SleepMs(2);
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

    const auto until = StationRecordingCrashClock::now() + std::chrono::seconds(40);
    if (saveLimit.empty()) {
        // After the edge or a station's Accept, somewhere in the next station's samples
        // or its save.
        const size_t killAfter =
            std::uniform_int_distribution<size_t>(1, kSectionStations + 1)(random);
        while (accepted.size() < killAfter && !done && readLine(until)) {}
        ASSERT_TRUE(accepted.size() >= killAfter || done)
            << "the child did not accept " << killAfter << " stations within 40 s";
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        child.Signal(SIGKILL);
    }
    ASSERT_TRUE(child.WaitExit(std::chrono::seconds(40)))
        << "the child did not end within 40 s";
    ASSERT_TRUE(WIFSIGNALED(child.Status())) << "the child ended by itself: " << line;
    EXPECT_EQ(WTERMSIG(child.Status()), saveLimit.empty() ? SIGKILL : SIGXFSZ);
    while (readLine(StationRecordingCrashClock::now() + std::chrono::milliseconds(200))) {}
    streaming = false;
    feeder.join();
    instrument.Stop();

    // The real reopen of a stored measurement; a file of the start edge alone (killed
    // before any station sample) holds no sample to open, and its edge is still read.
    StationSession back;
    std::set<unsigned> reopened;
    if (back.OpenStationFile(folder.File("crash.sta"), 2, false, nullptr) == 1) {
        for (const StationRecord& r : back.Model().stations.records)
            reopened.insert(r.data.stationSetup.stationId);
    } else {
        ASSERT_TRUE(recorded.empty()) << "a file with samples opens";
        for (const StationRecord& r : back.Model().loadedStations.records)
            reopened.insert(r.data.stationSetup.stationId);
    }
    for (const unsigned id : accepted) EXPECT_TRUE(reopened.count(id)) << "station id " << id;
    EXPECT_TRUE(back.FileDamaged()) << "the file never closed";
    unsigned unfinished = 0;
    for (const auto& [id, count] : recorded)
        if (!accepted.count(id) && !reopened.count(id)) unfinished += count;
    // The samples of the station under way are told (one more than the child reported
    // when it was killed between a sample's write and its report).
    EXPECT_GE(back.UnfinishedStationSamples(), unfinished);
    EXPECT_LE(back.UnfinishedStationSamples(), unfinished + 1);
    // A save cut within its first bytes ends before any station record of it began: the
    // file is only said to be damaged. Further in, the cut-off station record is told.
    if (!saveLimit.empty() && std::stoi(saveLimit.substr(saveLimit.find(':') + 1)) >= 10) {
        EXPECT_GT(back.TornStationRecords(), 0u) << "the cut-off station record is told";
    }
}

}  // namespace

// Twenty runs: ten killed at random moments of the section, ten ended inside the save
// after an Accept at a random byte of it; and one ended three bytes into a record.
TEST(StationRecordingCrashTest, ASectionKilledAtAnyMomentReopensWithEveryAcceptedStation) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // This section's fifth save, cut at 445 per mille of the fourth's length, ends three
    // bytes into a station record's start: inside its type word.
    RunSectionCrashCase("4:445", random);
    if (HasFatalFailure()) return;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string limit;
        if (run % 2 == 1)
            limit = std::to_string(std::uniform_int_distribution<int>(1, kSectionStations)(random)) +
                    ":" + std::to_string(std::uniform_int_distribution<int>(1, 999)(random));
        RunSectionCrashCase(limit, random);
        if (HasFatalFailure()) return;
    }
}

TEST(StationRecordingCrashTest, AStationRecordingKilledAtARandomSampleKeepsEverySampleWritten) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (bool afterReport : {true, false}) RunCrashCase(afterReport, random);
}

// A child's link to the instrument on the terminal, its samples queued as the session
// window has them.
struct ChildLink {
    bool Open(const char* device) {
        if (!port.OpenByPath(device)) return false;
        port.SetBaudRate(115200);
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        return collector.EnableDataQueue(true);
    }
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    ZcpSystemInfo info;
    SystemConnection connection{client, info};
    StationDataCollector collector{connection};
};

// The child: records one long station from the instrument on the terminal until it is
// killed (or, should the parent be gone, a minute has passed).
TEST(StationRecordingCrashTest, DISABLED_ChildRecordsUntilKilled) {
    const char* device = std::getenv(kDeviceVariable);
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_TRUE(device && folder);
    ChildLink link;
    ASSERT_TRUE(link.Open(device));
    StationSession session;
    session.SetLink(&link.connection, &link.collector);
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
    link.client.Attach(nullptr, nullptr);
}

// The section child: a start edge and six stations of three samples each from the
// instrument on the terminal, each accepted and saved as the session window does; with a
// save limit the file may grow only so far inside that save (the file-size signal ends
// the child there). Should the parent be gone, it ends after a minute.
TEST(StationRecordingCrashTest, DISABLED_ChildMeasuresASection) {
    const char* device = std::getenv(kDeviceVariable);
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_TRUE(device && folder);
    int limitStation = 0, limitPermille = 0;
    if (const char* limit = std::getenv(kSaveLimitVariable)) {
        ASSERT_EQ(std::sscanf(limit, "%d:%d", &limitStation, &limitPermille), 2);
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGXFSZ, SIG_DFL);
    ChildLink link;
    ASSERT_TRUE(link.Open(device));
    Localizer language;
    StationParameterCatalog catalog(language, 0);
    StationSession session;
    session.SetLink(&link.connection, &link.collector);
    ASSERT_EQ(session.NewInstrumentFile(folder, "crash"), 1);
    const std::string path = session.FilePath();
    std::printf("ready\n");
    std::fflush(stdout);

    // The start edge, as the station dialog adds and saves it.
    StationRecord edge = session.pendingStation;
    StationSetup& e = edge.data.stationSetup;
    e.isEdge = 1;
    e.stationId = e.stationNumber = 1;
    e.midLocationInTNTHMM = 20000;
    e.isStationMeasurement = 1;
    edge.data.process = 2;
    edge.data.step = 1;
    session.Stations().Add(edge);
    session.Model().ProcessRecord(*session.Stations().Last(), nullptr, nullptr);
    session.Model().Recompute();
    const uintmax_t before = std::filesystem::file_size(path);
    ASSERT_EQ(session.WriteStationRecords(), 1);
    // The bytes of the last save: the next one writes one station more.
    uintmax_t previousSave = std::filesystem::file_size(path) - before;
    std::printf("accepted 1\n");
    std::fflush(stdout);

    StationMeasurementController controller(session);
    const auto until = StationRecordingCrashClock::now() + std::chrono::seconds(60);
    for (int station = 1; station <= kSectionStations; ++station) {
        StationSetup& next = session.pendingStation.data.stationSetup;
        next.isEdge = 0;
        next.stationId = next.stationNumber = uint16_t(station + 1);
        next.midLocationInTNTHMM = 20000 + station * 10000;
        next.stationAvgTime = kSectionAveraging;
        controller.BeginStationMeasurement();
        int counted = 0;
        while (controller.RecordingTimer() && StationRecordingCrashClock::now() < until) {
            controller.Tick();
            const StationRecord* last = session.Model().stations.Last();
            const int count = last && last->data.stationSetup.stationId == station + 1
                                  ? last->data.stationSetup.stationSampleCount
                                  : 0;
            if (count != counted) {
                counted = count;
                std::printf("recorded %d %d\n", station + 1, count);
                std::fflush(stdout);
            } else {
                platform::SleepMs(1);
            }
        }
        ASSERT_FALSE(controller.RecordingTimer()) << "station " << station << " never ended";
        const uintmax_t size = std::filesystem::file_size(path);
        if (station == limitStation) {
            // Inside the save, which writes every station of the list, this one included.
            const uintmax_t into = std::max<uintmax_t>(1, previousSave * uintmax_t(limitPermille) / 1000);
            const rlimit limit{rlim_t(size + into), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ASSERT_EQ(session.AcceptLastStation(catalog), 1);
        previousSave = std::filesystem::file_size(path) - size;
        std::printf("accepted %d\n", station + 1);
        std::fflush(stdout);
    }
    std::printf("done\n");
    std::fflush(stdout);
    // A limit met in the last record of the last save ends the child at its next write.
    if (limitStation > 0) session.WriteStationRecords();
    // Waits to be killed: the file stays open as a section's does between stations.
    while (StationRecordingCrashClock::now() < until) {
        controller.Tick();
        platform::SleepMs(5);
    }
    session.SetLink(nullptr, nullptr);
    link.client.Attach(nullptr, nullptr);
}

}  // namespace tessaro

// A recording survives the end of its process: a child process records the samples the
// simulated instrument streams over a pseudo-terminal and is killed (SIGKILL) at a
// random moment (during its start-up, right after it reported a sample, or while samples
// stream in); the file then reads back through the ZDFF reader and the data-set loader
// with every sample the child had recorded, byte for byte (and at most one more).
//
// The child is this test program run again with the disabled child test selected; it
// finds the instrument's terminal and its folder in the environment.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/kernel/sync.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"
#include "tests/measurement/recording_readback.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kDeviceVariable[] = "TESSARO_CRASH_DEVICE";
constexpr char kFolderVariable[] = "TESSARO_CRASH_FOLDER";
constexpr char kChildTest[] = "RecordingCrashTest.DISABLED_ChildRecordsUntilKilled";

std::string FindRecording(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (e.path().extension() == ".tsdr") return e.path().string();
    }
    return {};
}

// The file's header reads whole (a kill while it is written may leave less).
bool ReadableRecording(const std::string& path) {
    File file;
    ZdffFileReader reader;
    ZdffDataSet set;
    return file.Open(path.c_str(), 0, 1) && reader.Open(&file, false, false) &&
           LoadZdffDataSet(path, set, nullptr, nullptr, false) && set.GetStreamCount() > 0;
}

// FNV-1a over a sample's bytes: the child reports it for each sample it recorded.
uint64_t SampleHash(const SampleData& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < kSampleDataSize; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// When the child is killed.
enum class KillMoment {
    kDuringStartUp,      // a random moment before it said it records
    kAfterARecordedLine, // right after it reported a sample
    kBetweenWrites,      // a random moment while samples stream in
};

struct CrashCase {
    const char* legend;
    KillMoment moment;
};

void RunCrashCase(const CrashCase& c, std::mt19937& random) {
    SCOPED_TRACE(c.legend);
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 2 Rio-0042\nversion 151\n", &reason)) << reason;
    sim::SimInstrument instrument(config);
    auto live = std::make_shared<sim::SimLiveSamples>();
    instrument.AddService(live);
    ASSERT_TRUE(instrument.Start());

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ChildProcess child;
    ASSERT_TRUE(child.Start({self, std::string("--gtest_filter=") + kChildTest, "--gtest_also_run_disabled_tests"},
                            {std::string(kDeviceVariable) + "=" + instrument.DevicePath(),
                             std::string(kFolderVariable) + "=" + folder.Path()}));

    // The instrument streams a sample every 5 ms while the child runs.
    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        for (uint32_t n = 1; streaming && n < 100000; ++n) {
            live->Queue(sim::MeasurementFrames(sim::MakeSimSample(n)));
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

    std::map<uint32_t, uint64_t> reported;  // sample number -> hash, as the child reported
    std::string line;
    auto readLine = [&](Clock::time_point until) {
        if (!child.ReadLine(line, until)) return false;
        unsigned number = 0;
        unsigned long long hash = 0;
        if (std::sscanf(line.c_str(), "recorded %u %llx", &number, &hash) == 2) reported[number] = hash;
        return true;
    };
    if (c.moment == KillMoment::kDuringStartUp) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    } else {
        bool ready = false;
        const auto startUntil = Clock::now() + std::chrono::seconds(30);
        while (!ready && readLine(startUntil)) ready = line == "ready";
        ASSERT_TRUE(ready) << "the child did not start recording within 30 s";
        const uint32_t killAt = std::uniform_int_distribution<uint32_t>(3, 40)(random);
        const auto until = Clock::now() + std::chrono::seconds(40);
        while (reported.size() < killAt && readLine(until)) {
        }
        ASSERT_EQ(reported.size(), killAt) << "the child did not record " << killAt << " samples within 40 s";
        if (c.moment == KillMoment::kBetweenWrites)
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random)));
    }
    child.Signal(SIGKILL);
    ASSERT_TRUE(child.WaitExit(std::chrono::seconds(10))) << "the child did not end within 10 s of SIGKILL";
    EXPECT_TRUE(WIFSIGNALED(child.Status()) && WTERMSIG(child.Status()) == SIGKILL);
    // What it printed before it ended.
    while (readLine(Clock::now() + std::chrono::milliseconds(200))) {
    }
    streaming = false;
    feeder.join();
    instrument.Stop();

    const std::string path = FindRecording(folder.Path());
    if (path.empty() || !ReadableRecording(path)) {
        // Killed before it created the file, or while it wrote the header.
        EXPECT_EQ(c.moment, KillMoment::kDuringStartUp);
        EXPECT_TRUE(reported.empty());
        return;
    }
    // Every sample in the file is whole and is the sample the child had in memory, in
    // order; every sample it reported is there; the one in progress may be too.
    const std::vector<SampleData> back = ReadRecordedSamples(path);
    ASSERT_GE(back.size(), reported.size());
    ASSERT_LE(back.size(), reported.size() + 1);
    std::vector<uint32_t> readNumbers;
    for (size_t i = 0; i < back.size(); ++i) {
        readNumbers.push_back(back[i].sampleNumber);
        // In the order recorded (a loaded host may lose samples on the link, so the
        // numbers need not be consecutive).
        if (i > 0) {
            EXPECT_GT(back[i].sampleNumber, back[i - 1].sampleNumber);
        }
        const auto r = reported.find(back[i].sampleNumber);
        if (r != reported.end()) {
            EXPECT_EQ(SampleHash(back[i]), r->second) << "sample " << back[i].sampleNumber;
        }
    }
    for (const auto& r : reported)
        EXPECT_NE(std::find(readNumbers.begin(), readNumbers.end(), r.first), readNumbers.end()) << r.first;
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(path, set), readNumbers);
}

}  // namespace

TEST(RecordingCrashTest, ARecordingKilledAtARandomSampleKeepsEverySampleWrittenBefore) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const CrashCase cases[] = {
        {"killed during start-up", KillMoment::kDuringStartUp},
        {"killed right after a recorded sample", KillMoment::kAfterARecordedLine},
        {"killed between writes", KillMoment::kBetweenWrites},
    };
    for (const CrashCase& c : cases) RunCrashCase(c, random);
}

// The child: records from the instrument on the terminal until it is killed (or, should
// the parent be gone, a minute has passed).
TEST(RecordingCrashTest, DISABLED_ChildRecordsUntilKilled) {
    const char* device = std::getenv(kDeviceVariable);
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_TRUE(device && folder);
    Session session(u"sim", u"sim", nullptr, nullptr);
    SystemConnection connection(session.Client(), session.SystemInfo());
    RiverDataCollector collector(connection);
    session.SetConnection(&connection);
    session.SetCommandObject(&collector);
    session.documentsFolder = folder;
    auto port = std::make_unique<ComPortDriver>();
    ASSERT_TRUE(port->OpenByPath(device));
    port->SetBaudRate(115200);
    ComPortDriver* stream = port.get();
    session.SetSerialPort(std::move(port));
    ASSERT_TRUE(session.AttachStream(stream, false));
    session.Transect().process = 1;
    session.Transect().step = 3;
    ASSERT_TRUE(session.NewInstrumentFile(u"crash"));
    std::printf("ready\n");
    std::fflush(stdout);
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
        if (session.ProcessNewData()) {
            const SampleRecord* last = session.Transect().listC.Last();
            std::printf("recorded %d %llx\n", session.lastRecordedNumber,
                        static_cast<unsigned long long>(last ? SampleHash(last->data) : 0));
            std::fflush(stdout);
        } else {
            platform::SleepMs(1);
        }
    }
}

}  // namespace tessaro

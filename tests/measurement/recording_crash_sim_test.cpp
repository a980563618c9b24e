// A recording survives the end of its process: a child process records the samples the
// simulated instrument streams over a pseudo-terminal and is killed (SIGKILL) after a
// random number of them; the file then reads back through the ZDFF reader and the
// data-set loader with every sample the child had recorded (and at most one more).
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
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kDeviceVariable[] = "TESSARO_CRASH_DEVICE";
constexpr char kFolderVariable[] = "TESSARO_CRASH_FOLDER";
constexpr char kChildTest[] = "RecordingCrashTest.DISABLED_ChildRecordsUntilKilled";

// Reads the child's output line by line, each read waiting at most the time left.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    bool Next(std::string& line, Clock::time_point until) {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, int(left)) <= 0) return false;
            char chunk[512];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, size_t(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

std::string FindRecording(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (e.path().extension() == ".tsdr") return e.path().string();
    }
    return {};
}

}  // namespace

TEST(RecordingCrashTest, ARecordingKilledAtARandomSampleKeepsEverySampleWrittenBefore) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 2 Rio-0042\nversion 151\n", &reason))
        << reason;
    sim::SimInstrument instrument(config);
    auto live = std::make_shared<sim::SimLiveSamples>();
    instrument.AddService(live);
    ASSERT_TRUE(instrument.Start());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const uint32_t killAt = std::uniform_int_distribution<uint32_t>(3, 40)(random);

    // Everything the child needs is prepared before the fork: after it only exec runs.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") + kChildTest;
    const std::string device = std::string(kDeviceVariable) + "=" + instrument.DevicePath();
    const std::string where = std::string(kFolderVariable) + "=" + folder.Path();
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                               const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    std::vector<std::string> environment = {device, where};
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execve(self.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    LineReader lines(out[0]);

    std::string line;
    bool ready = false;
    const auto startUntil = Clock::now() + std::chrono::seconds(30);
    while (!ready && lines.Next(line, startUntil)) ready = line == "ready";
    ASSERT_TRUE(ready) << "the child did not start recording";

    // The instrument streams a sample every 5 ms while the child records.
    std::atomic<bool> streaming{true};
    std::thread feeder([&] {
        for (uint32_t n = 1; streaming && n < 100000; ++n) {
            live->Queue(sim::MeasurementFrames(sim::MakeSimSample(n)));
            platform::SleepMs(5);
        }
    });
    uint32_t recorded = 0;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (recorded < killAt && lines.Next(line, until)) {
        if (line.rfind("recorded ", 0) == 0) recorded = uint32_t(std::stoul(line.substr(9)));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    streaming = false;
    feeder.join();
    close(out[0]);
    instrument.Stop();
    ASSERT_EQ(recorded, killAt);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string path = FindRecording(folder.Path());
    ASSERT_FALSE(path.empty());
    // Every sample reported as recorded is in the file whole; the one in progress when
    // the process ended may be too.
    const std::vector<SampleData> back = ReadRecordedSamples(path);
    ASSERT_GE(back.size(), size_t(killAt));
    ASSERT_LE(back.size(), size_t(killAt) + 1);
    for (size_t i = 0; i < back.size(); ++i) {
        const SampleData expected = sim::MakeSimSample(uint32_t(i + 1));
        EXPECT_EQ(+back[i].sampleNumber, i + 1);
        EXPECT_EQ(+back[i].waterDepth, +expected.waterDepth);
        EXPECT_EQ(+back[i].vel[3][39], +expected.vel[3][39]);
    }
    ZdffDataSet set;
    const std::vector<uint32_t> numbers = LoadedSampleNumbers(path, set);
    ASSERT_EQ(numbers.size(), back.size());
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1);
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
            std::printf("recorded %d\n", session.lastRecordedNumber);
            std::fflush(stdout);
        } else {
            platform::SleepMs(1);
        }
    }
}

}  // namespace tessaro

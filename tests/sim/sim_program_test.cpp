// The program tessaro-sim as a user starts it: it prints its terminal, streams samples,
// and ends promptly on SIGTERM or SIGINT whatever its peer does, also while a peer has
// the terminal open at the instrument's rate and reads nothing (its writes wait for room)
// or while it holds back a late answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/child_process.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

// Opens the terminal raw at 115200 baud and reads nothing from it.
int OpenSilentPeer(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Waits until the unread bytes stop growing for 200 ms (the line is full); false when
// nothing arrived within the bound.
bool WaitUntilTheLineIsFull(int fd, Clock::duration bound) {
    const auto until = Clock::now() + bound;
    int last = -1;
    auto steadySince = Clock::now();
    while (Clock::now() < until) {
        int n = 0;
        ::ioctl(fd, FIONREAD, &n);
        if (n != last) {
            last = n;
            steadySince = Clock::now();
        } else if (n > 0 && Clock::now() - steadySince > std::chrono::milliseconds(200)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(SimProgramTest, EndsWithinThreeSecondsOfSigtermWhileItHoldsBackALateAnswer) {
    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "115200", "--line", "fault late 12000"}));
    std::string path;
    ASSERT_TRUE(sim.ReadLine(path, Clock::now() + std::chrono::seconds(20)))
        << "tessaro-sim printed no terminal within 20 s";
    const int peer = OpenSilentPeer(path);
    ASSERT_GE(peer, 0) << path;
    // A text line outside frames is a packet: the instrument holds its answer 12 s.
    const char line[] = "ver\r";
    ASSERT_EQ(::write(peer, line, sizeof line - 1), ssize_t(sizeof line - 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto signalled = Clock::now();
    sim.Signal(SIGTERM);
    const bool ended = sim.WaitExit(std::chrono::seconds(5));
    const auto took = Clock::now() - signalled;
    ::close(peer);
    ASSERT_TRUE(ended) << "tessaro-sim still ran 5 s after SIGTERM";
    EXPECT_LT(took, std::chrono::seconds(3)) << "tessaro-sim took more than 3 s to end";
    EXPECT_TRUE(WIFEXITED(sim.Status()) && WEXITSTATUS(sim.Status()) == 0) << sim.Status();
}

TEST(SimProgramTest, EndsPromptlyOnSigtermOrSigintWhateverItsPeerDoes) {
    const struct {
        const char* legend;
        int signal;
        bool silentPeer;
    } cases[] = {
        {"SIGTERM, a peer that reads nothing", SIGTERM, true},
        {"SIGINT, a peer that reads nothing", SIGINT, true},
        {"SIGTERM, nobody opened the terminal", SIGTERM, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ChildProcess sim;
        ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "115200", "--samples", "100"}));
        std::string path;
        ASSERT_TRUE(sim.ReadLine(path, Clock::now() + std::chrono::seconds(20)))
            << "tessaro-sim printed no terminal within 20 s";
        int peer = -1;
        if (c.silentPeer) {
            peer = OpenSilentPeer(path);
            ASSERT_GE(peer, 0) << path;
            ASSERT_TRUE(WaitUntilTheLineIsFull(peer, std::chrono::seconds(20)))
                << "no samples reached the terminal within 20 s";
        }
        sim.Signal(c.signal);
        const bool ended = sim.WaitExit(std::chrono::seconds(5));
        if (peer >= 0) ::close(peer);
        ASSERT_TRUE(ended) << "tessaro-sim still ran 5 s after the signal";
        EXPECT_TRUE(WIFEXITED(sim.Status()) && WEXITSTATUS(sim.Status()) == 0) << sim.Status();
    }
}

}  // namespace tessaro

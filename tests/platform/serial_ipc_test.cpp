/*
 * Exercises named shared memory and mutexes, the mapping between COM numbers and device paths, and
 * the opening of serial ports. The IPC tests open one name through two objects, or in a forked
 * child, to see that both reach the same thing. Named objects and port registrations outlast the
 * objects that made them, so the tests remove what they add.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ipc/shared_memory.h"
#include "platform/serial/com_port_table.h"
#include "platform/serial/serial_port.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps parallel test runs apart and the counter keeps the names within one run
// apart, so no test meets an object left by another.
std::string UniqueName(const char* what) {
    static int n = 0;
    return std::string("Local\\tessaro_test_") + what + std::to_string(getpid()) + "_" +
           std::to_string(++n);
}

TEST(SharedMemory, CreatedForTheUserOnlyAndZeroFilled) {
    const std::string name = UniqueName("mem");
    platform::SharedMemory a, b;
    ASSERT_TRUE(a.Open(name, 300));
    struct stat st {};
    // Linux shows POSIX shared memory objects as files under /dev/shm, which lets stat read the
    // mode. The converted name brings its own leading slash.
    ASSERT_EQ(stat(("/dev/shm" + platform::PerUserObjectName(name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto* bytes = static_cast<const uint8_t*>(a.Data());
    for (int i = 0; i < 300; ++i) ASSERT_EQ(bytes[i], 0);
    ASSERT_TRUE(b.Open(name, 300));
    static_cast<uint8_t*>(a.Data())[17] = 0x5A;
    EXPECT_EQ(static_cast<uint8_t*>(b.Data())[17], 0x5A) << "one block, two mappings";
    EXPECT_TRUE(platform::SharedMemory::Remove(name));
}

TEST(SharedMemory, ObjectOpenToOthersIsRefused) {
    const std::string name = UniqueName("open");
    const std::string posix = platform::PerUserObjectName(name);
    const int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // The umask can strip bits from the mode given to shm_open, so the wide permissions are set
    // with fchmod, which it doesn't affect.
    ASSERT_EQ(fchmod(fd, 0666), 0);
    close(fd);
    platform::SharedMemory m;
    EXPECT_FALSE(m.Open(name, 300));
    platform::SharedMemory::Remove(name);
}

TEST(SharedMutex, ExcludesAndHandsOverAnAbandonedLock) {
    const std::string name = UniqueName("mutex");
    platform::SharedMutex a, b;
    ASSERT_TRUE(a.Open(name));
    ASSERT_TRUE(b.Open(name));
    EXPECT_EQ(a.Lock(0), platform::LockResult::Acquired);
    EXPECT_EQ(b.Lock(20), platform::LockResult::TimedOut);
    a.Unlock();
    EXPECT_EQ(b.Lock(0), platform::LockResult::Acquired);
    b.Unlock();

    const pid_t child = fork();
    if (child == 0) {
        platform::SharedMutex c;
        // _exit skips destructors and exit handlers, so c is never unlocked and the copied test
        // runner does no cleanup in the child.
        _exit(c.Open(name) && c.Lock(1000) == platform::LockResult::Acquired ? 0 : 1);
        // ends holding the lock
    }
    int status = 0;
    // The child has to be gone before the parent locks, as the lock counts as abandoned only once
    // its holder has died.
    ASSERT_TRUE(tessaro::WaitForkedChild(child, std::chrono::seconds(20), &status))
        << "the child taking the lock did not end within 20 s";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Abandoned still means that the caller now owns the lock, so it has to be released like any
    // other.
    EXPECT_EQ(a.Lock(1000), platform::LockResult::Abandoned);
    a.Unlock();
    EXPECT_EQ(b.Lock(0), platform::LockResult::Acquired) << "usable again after recovery";
    b.Unlock();
    platform::SharedMutex::Remove(name);
}

TEST(ComPortTable, NumbersFollowTheDeviceKinds) {
    const struct {
        const char* name;
        uint16_t number;
    } cases[] = {{"ttyS0", 1},     {"ttyS4", 5},      {"ttyUSB0", 101}, {"ttyACM2", 203},
                 {"rfcomm0", 301}, {"ttyS", 0},       {"ttyUSBx", 0},   {"tty0", 0},
                 {"ttyS100", 0},   {"ttyprintk", 0}};
    for (const auto& c : cases) EXPECT_EQ(platform::ComNumberForDeviceName(c.name), c.number) << c.name;
    EXPECT_EQ(platform::ComPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(platform::ComPortPath(102), "/dev/ttyUSB1");
    EXPECT_EQ(platform::ComPortPath(999), "");
}

TEST(ComPortTable, RegisteredPathsTakeNumbersOfTheirOwn) {
    const uint16_t a = platform::RegisterComPortPath("/dev/null");
    EXPECT_GE(a, platform::kFirstRegisteredComPort);
    EXPECT_EQ(platform::RegisterComPortPath("/dev/null"), a) << "same path, same number";
    EXPECT_EQ(platform::ComPortPath(a), "/dev/null");
    // By device naming 5 stands for /dev/ttyS4; the explicit registration hides that until it is
    // removed.
    EXPECT_TRUE(platform::RegisterComPortPath(5, "/dev/zero"));
    EXPECT_EQ(platform::ComPortPath(5), "/dev/zero") << "registration wins over device naming";
    EXPECT_FALSE(platform::RegisterComPortPath(0, "/dev/zero"));
    EXPECT_FALSE(platform::RegisterComPortPath(0xFFFF, "/dev/zero"));
    // Registering doesn't require the path to exist; the check is made when the ports are listed,
    // which is why 7 is absent below.
    EXPECT_TRUE(platform::RegisterComPortPath(7, "/nonexistent/tty"));
    std::vector<uint16_t> listed;
    platform::ListRegisteredComPorts(&listed);
    EXPECT_NE(std::find(listed.begin(), listed.end(), a), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), 5), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), 7), listed.end()) << "path missing";
    // Registrations are shared by the whole process, so they are undone here; port 5 then falls
    // back to its device name.
    for (uint16_t n : {a, uint16_t{5}, uint16_t{7}}) platform::UnregisterComPort(n);
    EXPECT_EQ(platform::ComPortPath(5), "/dev/ttyS4");
}

TEST(ComPortTable, ListsPresentDevicesInOrder) {
    const fs::path root = fs::temp_directory_path() / ("tessaro_dev_" + std::to_string(getpid()));
    fs::create_directories(root / "dev");
    // The names are created out of order, and tty1 is of no known kind, so the result has to be
    // both sorted and filtered.
    for (const char* n : {"ttyUSB1", "ttyS0", "ttyS1", "ttyACM0", "rfcomm2", "tty1", "ttyUSB0"})
        std::ofstream(root / "dev" / n).put('x');
    // ttyS0 has a UART behind it, ttyS1 is a placeholder (type 0).
    for (const auto& [n, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}}) {
        fs::create_directories(root / "sys" / n);
        std::ofstream(root / "sys" / n / "type") << type << "\n";
    }
    std::vector<uint16_t> ports;
    platform::ListDeviceComPorts(&ports, (root / "dev").string(), (root / "sys").string());
    // ttyS0 gives 1, ttyUSB0 and ttyUSB1 give 101 and 102, ttyACM0 gives 201 and rfcomm2 gives
    // 303. ttyS1 is left out for its type 0.
    EXPECT_EQ(ports, (std::vector<uint16_t>{1, 101, 102, 201, 303}));
    fs::remove_all(root);
}

TEST(SerialPort, OnlyTerminalsOpen) {
    platform::SerialPort p;
    EXPECT_FALSE(p.Open("/dev/null"));
    EXPECT_FALSE(p.Open("/nonexistent"));
    EXPECT_FALSE(p.IsOpen());
    EXPECT_TRUE(platform::IsStandardBaudRate(921600));
    EXPECT_FALSE(platform::IsStandardBaudRate(250000));
}

}  // namespace

/*
 * Checks the port table that several processes share: its byte layout, who lists the ports and
 * when, and how it recovers from damage. Each fixture test runs on its own named objects, with a
 * clock and a port listing replaced through the table's options. Both live in a shared mapping, so
 * forked children read the same time and add to the same count of listings. Time moves only when a
 * test advances the clock, and the listing count tells whether a refresh copied the table or
 * rebuilt it.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>
#include <algorithm>
#include <cstring>
#include <string>

#include "link/port_scan_table.h"
#include "platform/serial/com_port_table.h"
#include "tests/support/pty_pair.h"
#include "platform/ipc/shared_memory.h"
#include "platform/kernel/sync.h"
#include "tests/support/child_process.h"

namespace tessaro {

namespace {

// State the test shares with its child processes: the clock every table reads, the
// ports present, and how often a port listing ran in any process.
struct Shared {
    std::atomic<uint32_t> clock;
    std::atomic<uint32_t> lists;
    // Start signal for children that have to begin together.
    std::atomic<uint32_t> go;
    std::atomic<uint32_t> portCount;
    // Plain values without a lock: fill them while no process is listing. There is room for 64
    // ports and nothing checks the limit.
    uint16_t ports[64];
};

class PortTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A shared mapping stays the same memory after fork; with a private one each child would
        // count in its own copy.
        void* p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        shared = new (p) Shared{};
        shared->clock = 100000;
        SetPorts({3, 7});
        static int counter = 0;
        // The process id keeps parallel test runs apart and the counter keeps the tests of one run
        // apart. Children inherit the finished suffix through fork.
        suffix = ".test" + std::to_string(getpid()) + "." + std::to_string(++counter);
    }
    // Named objects outlive the processes that use them, so they are removed by name here.
    void TearDown() override {
        for (const char* n : {"Local\\VEXCOM_SCANTABLE_MEM", "Global\\VEXCOM_SCANTABLE_MUTEX",
                              "Global\\VEXCOM_SCAN_MUTEX"})
            platform::SharedMemory::Remove(n + suffix);
        munmap(shared, sizeof(Shared));
    }

    void SetPorts(std::initializer_list<uint16_t> ports) {
        uint32_t n = 0;
        for (uint16_t p : ports) shared->ports[n++] = p;
        shared->portCount = n;
    }

    // Options for a table that takes its time and its ports from the shared block. A delay makes
    // the listing slow, so that another process can arrive in the middle of it. The count goes up
    // before the delay, so a listing is counted as soon as it starts.
    PortScanTableOptions Options(uint32_t listDelayMs = 0) {
        PortScanTableOptions o;
        o.nameSuffix = suffix;
        Shared* s = shared;
        o.tickMs = [s] { return s->clock.load(); };
        o.listPorts = [s, listDelayMs](PortList* list) {
            s->lists++;
            if (listDelayMs) platform::SleepMs(listDelayMs);
            for (uint32_t i = 0; i < s->portCount; ++i) list->Add(s->ports[i]);
        };
        return o;
    }

    // Runs body in a child process; answers its exit code.
    template <typename F>
    pid_t Spawn(F body) {
        const pid_t pid = fork();
        // _exit ends the child without running the test program's exit handlers or the remaining
        // tests. A failed expectation in the child would not reach the parent's result, which is
        // why the body answers with a bool.
        if (pid == 0) _exit(body() ? 0 : 1);
        return pid;
    }
    // The child's exit code; -1 when it was killed or had not ended within 20 s.
    static int Wait(pid_t pid) {
        int status = 0;
        if (!WaitForkedChild(pid, std::chrono::seconds(20), &status)) {
            ADD_FAILURE() << "the child process did not end within 20 s";
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Shared* shared = nullptr;
    std::string suffix;
};

std::vector<uint16_t> PortsOf(const PortScanTableImage& t) {
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < t.Count(); ++i) out.push_back(t.Entry(i).port);
    return out;
}

// Fixes the bytes that different processes have to agree on. Entries start at byte 20 and take 7
// bytes each: a two-byte port, one byte, and a four-byte value. 40 entries therefore fill the 300
// bytes exactly. The value 0x11223344 is stored as 44 33 22 11.
TEST(PortScanTableImage, LayoutIsLittleEndianAndPacked) {
    PortScanTableImage t;
    t.SetMagic(PortScanTableImage::kMagic);
    t.SetCount(2);
    t.SetEntry(0, {0x0102, 5, -1});
    t.SetEntry(1, {0x0A0B, 0, 0x11223344});
    const uint8_t head[] = {0x0F, 0xAB, 0x0F, 0xAB};
    EXPECT_EQ(std::memcmp(t.bytes.data(), head, 4), 0);
    const uint8_t entries[] = {0x02, 0x01, 5, 0xFF, 0xFF, 0xFF, 0xFF,
                               0x0B, 0x0A, 0, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(t.bytes.data() + 20, entries, sizeof entries), 0);
    EXPECT_EQ(t.Entry(0).value, -1);
    EXPECT_TRUE(t.IsValid());
    // A count beyond the table makes it invalid, and Count still limits the answer, so a loop over
    // the entries stays inside the bytes.
    t.SetCount(200);
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.Count(), 40u) << "never past the 40 entries";
    // The count is made good again, so that only the magic can fail the next check.
    t.SetCount(1);
    t.SetMagic(0x12345678);
    EXPECT_FALSE(t.IsValid());
}

TEST_F(PortTableTest, OneProcessListsTheOtherCopiesUntilTheTableIsStale) {
    const pid_t child = Spawn([this] {
        ComPortScanTable t(Options());
        std::optional<PortScanTableImage> img = t.Open() ? t.Refresh() : std::nullopt;
        return img && img->Count() == 2 && shared->lists == 1;
    });
    // The child has ended before this process opens the table, so what is found below was left in
    // shared memory by another process.
    ASSERT_EQ(Wait(child), 0);
    EXPECT_EQ(shared->lists, 1u);

    ComPortScanTable table(Options());
    ASSERT_TRUE(table.Open());
    std::optional<PortScanTableImage> img = table.Refresh();
    ASSERT_TRUE(img);
    EXPECT_EQ(shared->lists, 1u) << "the fresh table is copied, not rescanned";
    EXPECT_EQ(PortsOf(*img), (std::vector<uint16_t>{3, 7}));
    ASSERT_TRUE(table.FindEntry(7).has_value());
    EXPECT_EQ(table.FindEntry(7)->value, -1);
    EXPECT_FALSE(table.FindEntry(4).has_value());
    uint8_t buf[300];
    ASSERT_TRUE(table.Read(buf));
    EXPECT_EQ(std::memcmp(buf, img->bytes.data(), 300), 0);

    const uint32_t published = img->Sequence();
    // The age limit is inclusive: at 500 ms the table is still used, at 501 ms it is updated.
    shared->clock += 500;
    EXPECT_EQ(table.Refresh()->Sequence(), published) << "500 ms old is still fresh";
    shared->clock += 1;
    img = table.Refresh();
    EXPECT_EQ(img->Sequence(), published + 1) << "stale: this process updates it";
    EXPECT_EQ(img->Tick(), shared->clock.load());

    // A removed port is dropped at the next re-listing (every fourth update), and the
    // entries behind it move up.
    SetPorts({7, 9});
    const uint32_t listsBefore = shared->lists;
    // Updates up to a sequence divisible by 4 reuse the known ports, so the listing count must not
    // move. The update after that lists again. Stepping by the sequence keeps the test independent
    // of the number it starts from.
    while (img->Sequence() % 4 != 0) {
        shared->clock += 501;
        img = table.Refresh();
    }
    EXPECT_EQ(shared->lists, listsBefore);
    shared->clock += 501;
    img = table.Refresh();
    EXPECT_EQ(shared->lists, listsBefore + 1);
    // Port 3 is gone, 7 moves from the second place to the first, and the new 9 follows it.
    EXPECT_EQ(PortsOf(*img), (std::vector<uint16_t>{7, 9}));
}

TEST_F(PortTableTest, OfTwoProcessesStartedTogetherOnlyOneLists) {
    auto body = [this] {
        // Listing takes 50 ms, which gives the second child time to arrive while the first is
        // still at it.
        ComPortScanTable t(Options(50));
        if (!t.Open()) return false;
        while (shared->go == 0) platform::SleepMs(1);
        std::optional<PortScanTableImage> img = t.Refresh();
        // A refresh can come back empty while the other process has not published yet, so it is
        // tried again.
        for (int i = 0; i < 20 && !img; ++i) img = t.Refresh();
        return img && PortsOf(*img) == std::vector<uint16_t>{3, 7};
    };
    const pid_t a = Spawn(body);
    const pid_t b = Spawn(body);
    // Set only after both forks, so neither child runs ahead. The clock stands still, so the first
    // table stays fresh and a second listing would be an error.
    shared->go = 1;
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    EXPECT_EQ(shared->lists, 1u);
}

TEST_F(PortTableTest, DamagedTableIsRefusedAndRescannedAtOnce) {
    platform::SharedMemory raw;
    // A second view of the same memory, through which the test writes damage behind the table's
    // back.
    ASSERT_TRUE(raw.Open("Local\\VEXCOM_SCANTABLE_MEM" + suffix, 300));
    ComPortScanTable table(Options());
    ASSERT_TRUE(table.Open());
    const struct {
        // The rows spoil the magic alone, the count alone, and then both with the highest sequence
        // number.
        uint32_t magic, count, sequence;
    } damage[] = {{0xDEADBEEF, 2, 0}, {PortScanTableImage::kMagic, 200, 5},
                  {0, 0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& d : damage) {
        SCOPED_TRACE(d.count);
        PortScanTableImage bad;
        bad.SetMagic(d.magic);
        bad.SetTick(shared->clock);  // fresh by time: only the content gives it away
        bad.SetSequence(d.sequence);
        bad.SetCount(d.count);
        // Out of range as well, in each of the rows.
        bad.SetRoundRobin(1000);
        std::memcpy(raw.Data(), bad.bytes.data(), 300);
        const uint32_t lists = shared->lists;
        std::optional<PortScanTableImage> img = table.Refresh();
        ASSERT_TRUE(img);
        EXPECT_EQ(shared->lists, lists + 1) << "listed at once";
        EXPECT_EQ(PortsOf(*img), (std::vector<uint16_t>{3, 7}));
        PortScanTableImage now;
        // Reads the shared bytes again, since a good snapshot alone would not show that the table
        // itself was repaired for other processes.
        std::memcpy(now.bytes.data(), raw.Data(), 300);
        EXPECT_TRUE(now.IsValid());
        EXPECT_EQ(now.Count(), 2u);
    }
}

// 45 ports are offered, and the first 32 are kept in order, although the layout has room for 40.
TEST_F(PortTableTest, AtMost32ListedPortsAreKept) {
    shared->portCount = 45;
    for (uint16_t i = 0; i < 45; ++i) shared->ports[i] = static_cast<uint16_t>(i + 1);
    ComPortScanTable table(Options());
    ASSERT_TRUE(table.Open());
    std::optional<PortScanTableImage> img = table.Refresh();
    ASSERT_TRUE(img);
    ASSERT_EQ(img->Count(), 32u);
    EXPECT_EQ(img->Entry(0).port, 1);
    EXPECT_EQ(img->Entry(31).port, 32);
}

TEST_F(PortTableTest, RefreshThreadRunsWhileItHasUsers) {
    ComPortScanTable table(Options());
    ASSERT_TRUE(table.Open());
    table.StopRefresh();  // nothing without a thread
    table.StartRefresh();
    // Each start adds a user, so it takes two stops to end the thread.
    table.StartRefresh();
    EXPECT_TRUE(table.IsRefreshing());
    uint8_t buf[300] = {};
    bool read = false;
    // Waits up to about 2 s for the thread's first table.
    for (int i = 0; i < 200 && !read; ++i) {
        read = table.Read(buf);
        if (!read) platform::SleepMs(10);
    }
    EXPECT_TRUE(read) << "the thread publishes the table";
    table.StopRefresh();
    EXPECT_TRUE(table.IsRefreshing()) << "one user left";
    table.StopRefresh();
    EXPECT_FALSE(table.IsRefreshing());
    table.StartRefresh();
    EXPECT_TRUE(table.IsRefreshing());
    // Closing ends the thread although its one user has not called StopRefresh.
    table.Close();  // stops the thread
    EXPECT_FALSE(table.IsRefreshing());
    EXPECT_FALSE(table.Read(buf)) << "closed";
}

// The image returned by Refresh has to be a copy of its own. If it pointed into the table's copy,
// the thread could change it between the checks below.
TEST_F(PortTableTest, RefreshHandsOutASnapshotWhileTheThreadRewritesTheCopy) {
    ComPortScanTable table(Options());
    ASSERT_TRUE(table.Open());
    table.StartRefresh();
    // A clock that runs on makes every Refresh of the thread an update of the copy.
    std::atomic<bool> done{false};
    std::thread clock([this, &done] {
        while (!done) {
            // 501 ms is just past the age limit, so the table is stale again after each step.
            shared->clock += 501;
            platform::SleepMs(1);
        }
    });
    uint32_t updates = 0, last = 0;
    for (int i = 0; i < 300; ++i) {
        const std::optional<PortScanTableImage> img = table.Refresh();
        if (!img) continue;
        // Read the snapshot slowly, while the thread writes the copy behind it.
        platform::SleepMs(1);
        EXPECT_TRUE(img->IsValid());
        EXPECT_EQ(PortsOf(*img), (std::vector<uint16_t>{3, 7}));
        // Counts how often the sequence differs from the snapshot before it.
        if (img->Sequence() != last) ++updates;
        last = img->Sequence();
        ASSERT_TRUE(table.FindEntry(3).has_value());
    }
    done = true;
    // Joined before the function returns, because the thread uses the local flag by reference.
    clock.join();
    table.StopRefresh();
    // Shows that the table really was rewritten during the loop; without updates the checks above
    // would prove nothing.
    EXPECT_GT(updates, 10u);
}

// A number that means a device only inside this process must not reach the shared table, where
// another process would take it for a different device. That covers numbers given out by
// registration and device numbers redirected to another path.
TEST_F(PortTableTest, OnlyNumbersDerivedFromDeviceNamesArePublished) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // The registry picks the number itself, from kFirstRegisteredComPort upwards.
    const uint16_t local = platform::RegisterComPortPath(pty.slavePath());
    ASSERT_GE(local, platform::kFirstRegisteredComPort);
    // A device number this process has moved to another path.
    ASSERT_TRUE(platform::RegisterComPortPath(5, pty.slavePath()));

    EXPECT_TRUE(ComPortScanTable::IsSharedComNumber(3));
    EXPECT_TRUE(ComPortScanTable::IsSharedComNumber(101));
    EXPECT_FALSE(ComPortScanTable::IsSharedComNumber(local));
    EXPECT_FALSE(ComPortScanTable::IsSharedComNumber(5));
    EXPECT_FALSE(ComPortScanTable::IsSharedComNumber(0));
    EXPECT_FALSE(ComPortScanTable::IsSharedComNumber(999));

    // This process still lists its own port; the shared table never sees it.
    PortList own;
    ASSERT_TRUE(ListComPorts(&own));
    EXPECT_NE(std::find(own.begin(), own.end(), local), own.end());
    PortList present;
    ComPortScanTable::ListPresentPorts(&present, true);
    EXPECT_EQ(std::find(present.begin(), present.end(), local), present.end());
    EXPECT_EQ(std::find(present.begin(), present.end(), uint16_t{5}), present.end());

    // The listing now offers both private numbers between two shared ones; the table must drop
    // them and close the gaps, leaving 3 and 7.
    shared->portCount = 4;
    shared->ports[0] = 3;
    shared->ports[1] = local;
    shared->ports[2] = 5;
    shared->ports[3] = 7;
    ComPortScanTable table(Options());
    ASSERT_TRUE(table.Open());
    const std::optional<PortScanTableImage> img = table.Refresh();
    ASSERT_TRUE(img);
    EXPECT_EQ(PortsOf(*img), (std::vector<uint16_t>{3, 7}));

    // What another process finds in the table is what it can open.
    const pid_t child = Spawn([this] {
        ComPortScanTable t(Options());
        const std::optional<PortScanTableImage> other = t.Open() ? t.Refresh() : std::nullopt;
        // A missing table fails the child, so it cannot pass by having nothing to check.
        if (!other) return false;
        for (uint32_t i = 0; i < other->Count(); ++i)
            if (!ComPortScanTable::IsSharedComNumber(other->Entry(i).port)) return false;
        return other->Count() == 2;
    });
    EXPECT_EQ(Wait(child), 0);
    // Registrations belong to the process, not to the fixture, so they are undone here for the
    // tests that follow.
    platform::UnregisterComPort(5);
    platform::UnregisterComPort(local);
}

// The backslash becomes an underscore, since the name may hold no slash after the leading one. The
// effective user id at the end keeps the objects of different users apart.
TEST(SharedObjects, NamesArePerUserAndValid) {
    const std::string n = platform::PerUserObjectName("Global\\VEXCOM_SCAN_MUTEX");
    EXPECT_EQ(n, "/Global_VEXCOM_SCAN_MUTEX.u" + std::to_string(geteuid()));
    EXPECT_EQ(n.find('/', 1), std::string::npos);
}

}  // namespace

}  // namespace tessaro

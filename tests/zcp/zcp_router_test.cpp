#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/time_base.h"
#include "link/com_port_driver.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_router.h"
#include "platform/kernel/thread.h"
#include "tests/support/pty_pair.h"
#include "tests/support/zcp_test_streams.h"

namespace tessaro {

namespace {

using Bytes = std::vector<uint8_t>;

// Pops every packet queued behind a reader face: (type, first payload byte).
std::vector<std::pair<int, int>> Drain(IZcpReader* r) {
    std::vector<std::pair<int, int>> got;
    while (ZcpPacket* p = r->GetPacket()) got.emplace_back(p->Type(), p->Length() ? p->Data()[0] : -1);
    return got;
}

// A router whose source is a frame reader on a pseudo-terminal; the test sends the
// instrument's frames from the other end.
struct ZcpRouterPty : ::testing::Test {
    PtyPair pty;
    FdStream device{pty.master()};
    ComPortDriver host;  // the program's end, as it opens a serial device
    ZcpWriter instrument;
    ZcpReader reader;
    ZcpPacketRouter router;

    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        SetNonBlocking(pty.master());
        ASSERT_TRUE(host.OpenByPath(pty.slavePath().c_str()));
        instrument.Attach(&device);
        reader.Attach(&host, 16399);
        router.SetSource(&reader);
    }
    void Send(uint8_t type, uint8_t tag, uint16_t length = 1) {
        Bytes payload(length, tag);
        ASSERT_TRUE(instrument.Send(type, 0, payload.data(), length));
    }
    // Waits until the queue behind r holds n packets.
    static bool WaitCount(ZcpQueueReader* r, uint32_t n) {
        platform::Stopwatch watch;
        while (r->Queue().Count() < n) {
            if (watch.ElapsedMs() > 3000) return false;
            platform::SleepMs(1);
        }
        return true;
    }
};

}  // namespace

TEST_F(ZcpRouterPty, DeliversByTypeToExclusiveAndSharedChannels) {
    ASSERT_TRUE(router.Start(65536));
    ZcpQueueReader* def = router.GetDefaultReader();
    ZcpQueueReader* frames = router.OpenChannel(118, true, 65536);
    ZcpQueueReader* status = router.OpenChannel(124, false, 16384);
    ASSERT_NE(def, nullptr);
    ASSERT_NE(frames, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(router.OpenChannel(118, true, 100), nullptr);  // one consumer per channel
    EXPECT_EQ(router.OpenChannel(0, false, 100), nullptr);

    Send(118, 1);
    Send(124, 2);
    Send(9, 3);
    ASSERT_TRUE(WaitCount(def, 2));
    ASSERT_TRUE(WaitCount(frames, 1));
    ASSERT_TRUE(WaitCount(status, 1));
    EXPECT_TRUE(router.StopPump());

    EXPECT_EQ(Drain(frames), (std::vector<std::pair<int, int>>{{118, 1}}));
    EXPECT_EQ(Drain(status), (std::vector<std::pair<int, int>>{{124, 2}}));
    EXPECT_EQ(Drain(def), (std::vector<std::pair<int, int>>{{124, 2}, {9, 3}}));

    // A closed channel's packets go to the default queue again; it can be reopened.
    router.CloseChannel(frames);
    Send(118, 4);
    ASSERT_TRUE(host.WaitForBytes(8, 2000));
    router.Dispatch(100);
    EXPECT_EQ(Drain(def), (std::vector<std::pair<int, int>>{{118, 4}}));
    EXPECT_NE(router.OpenChannel(118, true, 1000), nullptr);
}

TEST_F(ZcpRouterPty, PacketLargerThanItsQueueIsCountedAndDoesNotStallThePump) {
    ASSERT_TRUE(router.Start(65536));
    ZcpQueueReader* def = router.GetDefaultReader();
    ZcpQueueReader* small = router.OpenChannel(107, true, 100);
    Send(107, 1);       // fits
    Send(107, 2, 200);  // larger than the whole ring
    Send(9, 3);
    Send(107, 4);
    ASSERT_TRUE(WaitCount(def, 1));
    ASSERT_TRUE(WaitCount(small, 2));
    EXPECT_TRUE(router.StopPump());
    EXPECT_EQ(Drain(small), (std::vector<std::pair<int, int>>{{107, 1}, {107, 4}}));
    EXPECT_EQ(Drain(def), (std::vector<std::pair<int, int>>{{9, 3}}));
    EXPECT_EQ(small->Queue().RefusedCount(), 1u);
    EXPECT_EQ(small->Queue().DroppedCount(), 0u);
    EXPECT_EQ(router.LostPackets(), 1u);
}

TEST(ZcpPacketQueue, AReleasedRingTakesPacketsAgainAndAFullOneIsKept) {
    ZcpPacketQueue q(100);
    const Bytes p20(20, 0);
    ASSERT_TRUE(q.Push(1, 1, 0, p20.data(), 20));
    EXPECT_FALSE(q.ReleaseRing()) << "a waiting packet keeps its ring";
    ZcpPacket p;
    ASSERT_TRUE(q.Pop(p));
    ASSERT_TRUE(q.ReleaseRing());
    EXPECT_FALSE(q.Pop(p));
    EXPECT_EQ(q.FreeRoom(), 100u) << "the whole ring is there for the next packet";
    // Made again at its size: it fills and drops the oldest as before.
    for (uint8_t tag = 2; tag <= 5; ++tag) ASSERT_TRUE(q.Push(tag, tag, 0, p20.data(), 20));
    EXPECT_EQ(q.Count(), 3u);
    EXPECT_EQ(q.DroppedCount(), 1u);
    ASSERT_TRUE(q.Pop(p));
    EXPECT_EQ(p.Type(), 3);
}

TEST(ZcpPacketQueue, FullQueueDropsTheOldestAndCountsThem) {
    ZcpPacketQueue q(100);
    const Bytes p20(20, 0), p40(40, 0);
    for (uint8_t tag = 1; tag <= 3; ++tag) ASSERT_TRUE(q.Push(tag, tag, 0, p20.data(), 20));  // 32 bytes each
    EXPECT_EQ(q.FreeRoom(), 4u);
    ASSERT_TRUE(q.Push(4, 4, 0, p40.data(), 40));  // 52 bytes: the two oldest go
    EXPECT_EQ(q.Count(), 2u);
    EXPECT_EQ(q.DroppedCount(), 2u);
    ZcpPacket p;
    ASSERT_TRUE(q.Pop(p));
    EXPECT_EQ(p.Type(), 3);
    EXPECT_EQ(p.ReceiveTime(), 3);
    EXPECT_EQ(p.Remaining(), 20u);
    EXPECT_TRUE(q.NotEmpty().IsSet());
    ASSERT_TRUE(q.Pop(p));
    EXPECT_EQ(p.Type(), 4);
    EXPECT_EQ(p.Length(), 40);
    EXPECT_FALSE(q.NotEmpty().IsSet());  // the last pop resets the event
    EXPECT_FALSE(q.Pop(p));

    // Wrapping records come out whole.
    for (uint8_t i = 0; i < 10; ++i) {
        Bytes b(30, i);
        ASSERT_TRUE(q.Push(i, 50, i, b.data(), 30));
        ASSERT_TRUE(q.Pop(p));
        ASSERT_EQ(p.Subtype(), i);
        ASSERT_EQ(Bytes(p.Data(), p.Data() + p.Length()), b);
    }
    // A record larger than the ring is refused without dropping what is queued.
    ASSERT_TRUE(q.Push(1, 1, 0, p20.data(), 20));
    const Bytes big(89, 0);
    EXPECT_FALSE(q.Push(2, 2, 0, big.data(), 89));
    EXPECT_EQ(q.Count(), 1u);
    EXPECT_EQ(q.RefusedCount(), 1u);
}

TEST(ZcpPacketQueue, ReaderFaceWaitsForTheNotEmptyEvent) {
    ZcpPacketQueue q(1000);
    ZcpQueueReader* r = q.GetReader();
    platform::Stopwatch watch;
    EXPECT_FALSE(r->WaitForPacket(10));
    EXPECT_GE(watch.ElapsedMs(), 9u);
    std::thread producer([&] {
        platform::SleepMs(5);
        const uint8_t b[3] = {1, 2, 3};
        q.GetWriter()->Send(5, 6, b, 3);
    });
    EXPECT_TRUE(r->WaitForPacket(2000));
    ASSERT_TRUE(r->Poll());
    ZcpPacket* p = r->GetPacket();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Subtype(), 6);
    EXPECT_GT(p->ReceiveTime(), 0);
    producer.join();
    r->Flush();
    EXPECT_FALSE(r->Poll());
}

TEST(ZcpPacketRouter, StopPumpOnANeverStartedRouterReturnsAtOnce) {
    ZcpPacketRouter router;
    platform::Stopwatch watch;
    EXPECT_TRUE(router.StopPump());
    EXPECT_LT(watch.ElapsedMs(), 100u);
    EXPECT_EQ(router.GetDefaultReader(), nullptr);
}

TEST(ZcpPacketRouter, RefusedPumpThreadLeavesTheRouterStopped) {
    ZcpPacketRouter router;
    platform::FailNextThreadCreatesForTest(1);
    EXPECT_FALSE(router.Start(1024));
    EXPECT_FALSE(router.Running());
    EXPECT_TRUE(router.StopPump());  // nothing runs: returns at once
    ASSERT_TRUE(router.Start(1024));
    EXPECT_TRUE(router.Running());
    EXPECT_TRUE(router.StopPump());
    EXPECT_FALSE(router.Running());
}

TEST(ZcpPacketRouter, EnableRouterAnswersWhatRuns) {
    ZcpPacketQueue line(4096);  // the link: the client's own reader
    ZcpClient client;
    client.Attach(line.GetReader(), nullptr);
    platform::FailNextThreadCreatesForTest(1);
    EXPECT_FALSE(client.EnableRouter(65536));
    EXPECT_EQ(client.GetRouter(), nullptr);
    EXPECT_EQ(client.GetReader(), line.GetReader());  // still reads the link itself
    const uint8_t b[1] = {0x5A};
    ASSERT_TRUE(line.Push(GetTimeUs(), 3, 0xC4, b, 1));
    EXPECT_NE(client.WaitForPacket(3, 500, nullptr), nullptr);

    // A later call tries again; packets then come through the pump.
    ASSERT_TRUE(client.EnableRouter(65536));
    ASSERT_NE(client.GetRouter(), nullptr);
    EXPECT_TRUE(client.GetRouter()->Running());
    EXPECT_NE(client.GetReader(), line.GetReader());
    ASSERT_TRUE(line.Push(GetTimeUs(), 3, 0xC4, b, 1));
    EXPECT_NE(client.WaitForPacket(3, 2000, nullptr), nullptr);
    EXPECT_TRUE(client.EnableRouter(65536));

    // With the pump stopped, EnableRouter no longer answers true.
    ASSERT_TRUE(client.GetRouter()->StopPump());
    EXPECT_FALSE(client.EnableRouter(65536));
}

namespace {

// A source whose Poll blocks until released, as a stream stuck in a read would.
struct BlockingSource final : IZcpReader {
    platform::Event entered{platform::Event::Mode::Manual};
    platform::Event release{platform::Event::Mode::Manual};
    std::atomic<bool> returned{false};
    bool WaitForPacket(uint16_t) override { return false; }
    bool Poll() override {
        entered.Set();
        release.Wait();
        returned = true;
        return false;
    }
    ZcpPacket* GetPacket() override { return nullptr; }
    void Flush() override {}
};

}  // namespace

TEST(ZcpPacketRouter, DestructionAfterAFailedStopWaitsForThePump) {
    BlockingSource source;
    auto* router = new ZcpPacketRouter;
    router->SetStopTimeoutForTest(30);
    router->SetSource(&source);
    ASSERT_TRUE(router->Start(1000));
    ASSERT_TRUE(source.entered.Wait(3000));
    EXPECT_FALSE(router->StopPump());  // the pump is stuck in its pass

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete router;
        destroyed = true;
    });
    platform::SleepMs(50);
    EXPECT_FALSE(destroyed);  // still waiting: the pump would use freed memory otherwise
    source.release.Set();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(source.returned);
}

}  // namespace tessaro

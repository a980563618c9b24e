/*
 * Exercises a byte ring through two pairs of calls. Put and Get move the whole block or return 0
 * and move nothing, while Write and Read carry a stream, wait or overwrite when the ring is full,
 * and keep the data and room events in step with the held count. A ring has no room until
 * SetCapacity, Resize or Attach gives it some, so the cases do that first. The last two cases
 * share one ring between a writing thread and the reading test thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link/ring_buffer.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

// Sizes the string from HeldCount and takes everything in one Get. As Get is all or nothing, the
// count must not change between the two calls, so this suits single-threaded cases.
std::string GetAll(RingBuffer& r) {
    std::string s(r.HeldCount(), '\0');
    EXPECT_EQ(r.Get(s.data(), static_cast<uint32_t>(s.size())), 1);
    return s;
}

TEST(RingBuffer, PutAndGetAreAllOrNothingAndWrap) {
    RingBuffer r;
    ASSERT_EQ(r.SetCapacity(4), 1);
    EXPECT_EQ(r.FreeSpace(), 4u);
    EXPECT_EQ(r.Put("abcd", 4), 1);
    EXPECT_EQ(r.Put("e", 1), 0) << "a fifth byte does not fit";
    EXPECT_EQ(r.HeldCount(), 4u);
    char two[2];
    EXPECT_EQ(r.Get(two, 2), 1);
    EXPECT_EQ(std::string(two, 2), "ab");
    // write is at the last byte of the 5-byte block: the next Put wraps to its start.
    EXPECT_EQ(r.ContiguousFree(), 1u);
    // Of the two free bytes one lies at each end of the block: "e" goes to offset 4 and "f" to
    // offset 0.
    EXPECT_EQ(r.Put("ef", 2), 1);
    EXPECT_EQ(r.FreeSpace(), 0u);
    EXPECT_EQ(r.ContiguousHeld(), 3u) << "held to the end of the block";
    EXPECT_EQ(r.Get(two, 2), 1);
    char five[5];
    // The refused Get must leave both bytes in place, which GetAll then confirms.
    EXPECT_EQ(r.Get(five, 3), 0) << "only two held";
    EXPECT_EQ(GetAll(r), "ef");
    EXPECT_EQ(r.Put("", 0), 1);
    EXPECT_EQ(r.Get(five, 0), 1);
}

TEST(RingBuffer, CapacityZeroHoldsNothing) {
    RingBuffer r;
    EXPECT_EQ(r.FreeSpace(), 0u);
    EXPECT_EQ(r.Put("x", 1), 0);
    EXPECT_EQ(r.Put("", 0), 1);
    ASSERT_EQ(r.Resize(3), 1);
    EXPECT_TRUE(r.RoomAvailable().IsSet());
    r.Write("ab", 2);
    EXPECT_TRUE(r.DataAvailable().IsSet());
    // Shrinking to zero discards the two held bytes and resets both events.
    EXPECT_EQ(r.Resize(0), 1);
    EXPECT_EQ(r.LockedHeldCount(), 0u);
    EXPECT_FALSE(r.DataAvailable().IsSet());
    EXPECT_FALSE(r.RoomAvailable().IsSet());
    EXPECT_FALSE(r.WaitForRoom(0));
    r.overwrite = 1;
    r.Write("abc", 3);  // lost, and counted, rather than spinning
    EXPECT_EQ(r.DroppedCount(), 3u);
}

TEST(RingBuffer, AttachedBlockIsUsedAndNotFreed) {
    uint8_t block[6];
    RingBuffer r;
    r.Attach(block, 6);
    EXPECT_EQ(r.Put("hello", 5), 1);
    EXPECT_EQ(std::memcmp(block, "hello", 5), 0);
    r.Free();  // must not free the caller's block (ASan would report it)
    EXPECT_EQ(r.FreeSpace(), 0u);
}

TEST(RingBuffer, OverwriteDropsTheOldestBytes) {
    RingBuffer r;
    ASSERT_EQ(r.Resize(4), 1);
    r.overwrite = 1;
    // Six bytes into room for four: "1" and "2" are dropped and counted.
    r.Write("123456", 6);
    EXPECT_EQ(r.LockedHeldCount(), 4u);
    EXPECT_EQ(r.DroppedCount(), 2u);
    char out[4];
    r.Read(out, 4);
    EXPECT_EQ(std::string(out, 4), "3456");
    EXPECT_FALSE(r.DataAvailable().IsSet());
    // Wrapped state: more overwriting keeps the newest bytes in order.
    r.Write("abc", 3);
    // Three held plus five new make eight, so four more are dropped, which brings the count to 2 +
    // 4 = 6.
    r.Write("defgh", 5);
    r.Read(out, 4);
    EXPECT_EQ(std::string(out, 4), "efgh");
    EXPECT_EQ(r.DroppedCount(), 6u);
}

TEST(RingBuffer, EventsFollowTheState) {
    RingBuffer r;
    ASSERT_EQ(r.Resize(3), 1);
    EXPECT_FALSE(r.DataAvailable().IsSet());
    EXPECT_TRUE(r.RoomAvailable().IsSet());
    r.Write("abc", 3);
    EXPECT_TRUE(r.DataAvailable().IsSet());
    EXPECT_FALSE(r.RoomAvailable().IsSet()) << "full";
    char c;
    r.Read(&c, 1);
    EXPECT_TRUE(r.RoomAvailable().IsSet());
    r.Clear();
    EXPECT_FALSE(r.DataAvailable().IsSet());
    EXPECT_TRUE(r.RoomAvailable().IsSet());
    EXPECT_EQ(r.LockedFreeSpace(), 3u);
}

TEST(RingBuffer, NotifyOnThresholdOrDelimiter) {
    RingBuffer r;
    ASSERT_EQ(r.Resize(16), 1);
    platform::Event ev;
    r.SetNotify(&ev, 4, '\n');
    r.Write("ab", 2);
    EXPECT_FALSE(ev.IsSet());
    r.Write("cd", 2);
    EXPECT_TRUE(ev.IsSet()) << "held count crossed 4";
    ev.Reset();
    r.Write("e", 1);
    EXPECT_FALSE(ev.IsSet()) << "already past the threshold";
    // The held count is already past 4, so only the newline can set the event, and it is found in
    // the middle of the block.
    r.Write("f\ng", 3);
    EXPECT_TRUE(ev.IsSet()) << "delimiter";
}

TEST(RingBuffer, WriterBlockedOnAFullRingContinuesWhenTheReaderTakesBytes) {
    RingBuffer r;
    ASSERT_EQ(r.Resize(4), 1);
    r.Write("abcd", 4);
    platform::Event done;
    std::thread writer([&] {
        r.Write("ef", 2);
        done.Set();
    });
    EXPECT_FALSE(done.Wait(50)) << "the writer waits for room";
    char out[2];
    r.Read(out, 2);
    EXPECT_TRUE(done.Wait(5000));
    writer.join();
    char rest[4];
    r.Read(rest, 4);
    EXPECT_EQ(std::string(rest, 4), "cdef");
}

// One producer, one consumer, a small ring: every byte arrives once and in order.
TEST(RingBuffer, ProducerAndConsumerThreadsKeepTheStream) {
    RingBuffer r;
    // The ring is smaller than the 53-byte chunk, so a full chunk cannot go in at once and Write
    // has to wait part way.
    ASSERT_EQ(r.Resize(37), 1);
    constexpr uint32_t kTotal = 200000;
    std::thread producer([&] {
        uint8_t chunk[53];
        uint32_t next = 0;
        while (next < kTotal) {
            const uint32_t n = std::min<uint32_t>(sizeof chunk, kTotal - next);
            // Each value follows from its stream position, so a lost, repeated or swapped byte
            // breaks the pattern.
            for (uint32_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>((next + i) * 7);
            r.Write(chunk, n);
            next += n;
        }
    });
    uint32_t got = 0;
    bool inOrder = true;
    uint8_t buf[29];
    while (got < kTotal) {
        ASSERT_TRUE(r.DataAvailable().Wait(10000));
        // Only this thread removes bytes, so the held count cannot fall before the Read, which
        // therefore never asks for more than is there.
        const uint32_t n = std::min<uint32_t>({r.LockedHeldCount(), sizeof buf, kTotal - got});
        if (n == 0) continue;
        r.Read(buf, n);
        for (uint32_t i = 0; i < n; ++i) inOrder &= buf[i] == static_cast<uint8_t>((got + i) * 7);
        got += n;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(r.LockedHeldCount(), 0u);
    EXPECT_EQ(r.DroppedCount(), 0u);
}

}  // namespace

}  // namespace tessaro

/*
 * Checks a ring of sample slots that a producer fills and a consumer empties in the same order.
 * The producer takes the main record with GetWriteMain, reserves rows per table with
 * GetWriteBuffer and hands the slot over with Commit. The consumer looks at the oldest slot
 * through GetMain and GetRowsById and gives it back with Release. Two events report whether
 * samples are ready, first in one thread and then between two.
 */
#include "records/sample_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/kernel/thread.h"
#include "records/sample_tables.h"

namespace tessaro {

namespace {

SampleInfo Stream() {
    SampleInfo info;
    BuildMeasurementSampleInfo(info);
    return info;
}

}  // namespace

TEST(SampleRing, SlotsFillReadAndRelease) {
    SampleRing ring;
    ASSERT_TRUE(ring.Setup(Stream(), 2));
    EXPECT_TRUE(ring.NoneReadyEvent().IsSet());
    EXPECT_FALSE(ring.AvailableEvent().IsSet());
    EXPECT_EQ(ring.FindTable(146), 11 - 1);  // second-list order, after the main table
    EXPECT_EQ(ring.FindTable(130), -1);
    EXPECT_EQ(ring.GetMain(), nullptr);
    EXPECT_EQ(ring.CountTablesWithRows(), 0);
    EXPECT_TRUE(ring.Release());  // nothing held

    for (uint8_t s = 1; s <= 2; ++s) {
        uint8_t* main = ring.GetWriteMain();
        ASSERT_NE(main, nullptr);
        std::memset(main, s, 48);
        uint8_t* cells = ring.GetWriteBuffer(146, s);
        ASSERT_NE(cells, nullptr);
        // Rows of table 146 have 24 bytes, so sample 2 fills 48 bytes with 0x42. The reader checks
        // the last of them.
        std::memset(cells, 0x40 + s, size_t(s) * 24);
        ASSERT_TRUE(ring.Commit());
    }
    EXPECT_EQ(ring.GetWriteMain(), nullptr);  // full
    EXPECT_EQ(ring.GetWriteBuffer(146, 1), nullptr);
    EXPECT_FALSE(ring.Commit());
    EXPECT_TRUE(ring.AvailableEvent().IsSet());
    EXPECT_FALSE(ring.NoneReadyEvent().IsSet());
    // Release gives back a slot that GetMain has taken; with samples waiting and none taken it
    // returns false.
    EXPECT_FALSE(ring.Release());  // not read yet

    for (uint8_t s = 1; s <= 2; ++s) {
        const uint8_t* main = ring.GetMain();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main[47], s);
        uint16_t rows = 0, rowSize = 0;
        const uint8_t* cells = ring.GetRowsById(146, &rows, &rowSize);
        ASSERT_NE(cells, nullptr);
        EXPECT_EQ(rows, s);
        EXPECT_EQ(rowSize, 24);
        EXPECT_EQ(cells[size_t(s) * 24 - 1], 0x40 + s);
        EXPECT_EQ(ring.CountTablesWithRows(), 1);
        EXPECT_TRUE(ring.Release());
    }
    EXPECT_EQ(ring.Ready(), 0);
    EXPECT_EQ(ring.Held(), 0);
    EXPECT_TRUE(ring.NoneReadyEvent().IsSet());
    EXPECT_FALSE(ring.AvailableEvent().IsSet());
    EXPECT_NE(ring.GetWriteMain(), nullptr);

    // A committed sample that nobody has read must be gone after Reset.
    ring.GetWriteBuffer(131, 1);
    ring.Commit();
    ring.Reset();
    EXPECT_EQ(ring.Ready(), 0);
    EXPECT_EQ(ring.GetMain(), nullptr);
}

TEST(SampleRing, ProducerAndConsumerThreads) {
    SampleRing ring;
    ASSERT_TRUE(ring.Setup(Stream(), 4));
    constexpr uint32_t kSamples = 2000;
    platform::Thread producer;
    ASSERT_TRUE(producer.Create(
        [&] {
            for (uint32_t i = 0; i < kSamples;) {
                uint8_t* main = ring.GetWriteMain();
                if (!main) {
                    // The event tells of an empty ring, while one free slot is enough to go on, so
                    // the short timeout lets the producer try again earlier.
                    ring.NoneReadyEvent().Wait(1);
                    continue;
                }
                std::memcpy(main, &i, 4);
                // Row counts cycle through 1, 2 and 3: sample 5 has 1 + 5 % 3 = 3 rows, or 192
                // bytes.
                uint8_t* rows = ring.GetWriteBuffer(148, uint16_t(1 + i % 3));
                std::memset(rows, int(i & 0xFF), size_t(1 + i % 3) * 64);
                ring.Commit();
                ++i;
            }
        },
        "ring producer"));
    uint32_t expected = 0;
    while (expected < kSamples) {
        // If the producer stalls, the loop ends here and the final count check fails instead of
        // the test hanging.
        if (!ring.AvailableEvent().Wait(2000)) break;
        const uint8_t* main = ring.GetMain();
        if (!main) continue;
        uint32_t n = 0;
        std::memcpy(&n, main, 4);
        ASSERT_EQ(n, expected);
        uint16_t rows = 0, rowSize = 0;
        const uint8_t* r = ring.GetRowsById(148, &rows, &rowSize);
        ASSERT_EQ(rows, 1 + n % 3);
        ASSERT_EQ(r[size_t(rows) * rowSize - 1], uint8_t(n & 0xFF));
        ASSERT_TRUE(ring.Release());
        ++expected;
    }
    EXPECT_TRUE(producer.Join(5000));
    EXPECT_EQ(expected, kSamples);
}

}  // namespace tessaro

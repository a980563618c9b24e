/*
 * Checks the packets that ZdfFrameWriter sends for tables, sample marks, descriptions and
 * messages. Calls pass from the frame writer through a ZcpClient into a PacketRecorder, whose
 * packets are compared by type, subtype and payload. A table travels either as one frame of
 * subtype 200 or as a start 201, chunks marked with the low byte of the table id, and an end 202;
 * a sample is enclosed by 203 and 204. The recorder can fail chosen sends by number, which shows
 * what is repeated and what gives up. The last test runs the measurement writer over the same
 * path.
 */
#include "records/zdf_frame_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "records/measurement_file.h"
#include "records/sample_tables.h"
#include "tests/support/packet_recorder.h"
#include "tests/support/test_samples.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

// The client is given a pointer to out, and frames one to client, so the members are declared in
// that order and destroyed in reverse. TearDown also detaches the client before any of them goes.
class FrameWriterTest : public ::testing::Test {
protected:
    void SetUp() override { client.Attach(nullptr, &out); }
    void TearDown() override { client.Attach(nullptr, nullptr); }

    std::vector<uint8_t> Rows(uint32_t rows, uint32_t rowSize) {
        std::vector<uint8_t> v(size_t(rows) * rowSize);
        // Gives 1, 14, 27 and so on, repeating after 256 bytes. Chunks that start at byte 4000 or
        // 8000 begin elsewhere in the pattern, so data sent from a wrong offset shows up in the
        // comparison.
        for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i * 13 + 1);
        return v;
    }

    PacketRecorder out;
    ZcpClient client;
    ZdfFrameWriter frames{&client};
};

// Builds the expectation with the header's own Store, so it can't reveal a wrong layout; the bytes
// spelled out in the one-frame test do that.
std::vector<uint8_t> HeaderBytes(const TableHeader& h) {
    std::vector<uint8_t> b(TableHeader::kSize);
    h.Store(b.data());
    return b;
}

}  // namespace

TEST_F(FrameWriterTest, TableThatFitsGoesOutAsOneFrameWithItsHeader) {
    const TableHeader h{131, 130, 42, 3};
    const std::vector<uint8_t> rows = Rows(3, 304);
    // 3 rows of 304 bytes are 912, and with the 10 header bytes the frame stays well below the
    // budget of 4096.
    ASSERT_TRUE(frames.WriteTable(h, rows.data(), 304, 4096));
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0].type, 118);
    EXPECT_EQ(out.packets[0].subtype, 200);
    ASSERT_EQ(out.packets[0].payload.size(), 10u + 912);
    // Little-endian throughout: table id 131 and the second id 130 in two bytes each, sample
    // number 42 in four, row count 3 in two.
    std::vector<uint8_t> expected = {131, 0, 130, 0, 42, 0, 0, 0, 3, 0};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(out.packets[0].payload, expected);
}

TEST_F(FrameWriterTest, LargeTableGoesOutAsStartChunksOfWholeRowsAndEnd) {
    const TableHeader h{0x0192, 130, 7, 100};  // chunk subtype: low byte 0x92
    const std::vector<uint8_t> rows = Rows(100, 100);
    // The 10000 bytes exceed the budget. 4096 / 100 leaves 40 whole rows per chunk, so the chunks
    // carry 4000, 4000 and 2000 bytes. They have no header of their own; the start and the end
    // both repeat it.
    ASSERT_TRUE(frames.WriteTable(h, rows.data(), 100, 4096));
    EXPECT_EQ(out.Subtypes(), (std::vector<uint8_t>{201, 0x92, 0x92, 0x92, 202}));
    EXPECT_EQ(out.packets[0].payload, HeaderBytes(h));
    EXPECT_EQ(out.packets[1].payload, std::vector<uint8_t>(rows.begin(), rows.begin() + 4000));
    EXPECT_EQ(out.packets[2].payload, std::vector<uint8_t>(rows.begin() + 4000, rows.begin() + 8000));
    EXPECT_EQ(out.packets[3].payload, std::vector<uint8_t>(rows.begin() + 8000, rows.end()));
    EXPECT_EQ(out.packets[4].payload, HeaderBytes(h));
}

TEST_F(FrameWriterTest, ChunkingEdges) {
    struct Case {
        const char* legend;
        uint16_t rowCount;
        uint32_t rowSize;
        uint32_t budget;
        bool stopSet;
        // Send numbers that fail, counted from 1: the start frame is send 1, the first chunk send
        // 2, the second chunk send 3.
        std::set<uint32_t> failing;
        bool result;
        // Subtypes of the sends that succeeded; failed attempts leave no packet here.
        std::vector<uint8_t> subtypes;
    };
    // With {3} the second chunk fails once and goes out as send 4. With {3, 4, 5} a fourth attempt
    // would succeed as send 6, so the expected failure limits a chunk to three tries, and no end
    // frame follows. The start gets no second try: with {1} a repeat would have succeeded as send
    // 2. The subtype 146 is 0x92, the low byte of table id 146.
    const Case cases[] = {
        {"a row larger than the budget goes one row per chunk", 3, 5000, 4096, false, {}, true,
         {201, 146, 146, 146, 202}},
        {"a stop set before the first chunk sends only the start", 3, 5000, 4096, true, {}, false, {201}},
        {"a chunk that fails once is sent again", 3, 5000, 4096, false, {3}, true, {201, 146, 146, 146, 202}},
        {"a chunk that keeps failing gives the table up", 3, 5000, 4096, false, {3, 4, 5}, false, {201, 146}},
        {"a failed start sends nothing further", 3, 5000, 4096, false, {1}, false, {}},
        {"a row size of 0 is refused", 3, 0, 4096, false, {}, false, {}},
        {"no rows: one empty table frame", 0, 24, 4096, false, {}, true, {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The recorder is shared by all cases. Without setting sends back to 0, the numbers in
        // failing would not match the sends of this case.
        out.packets.clear();
        out.sends = 0;
        out.failing = c.failing;
        // A new event for each case, so a stop set in one doesn't end the next.
        platform::Event stop;
        if (c.stopSet) stop.Set();
        const std::vector<uint8_t> rows = Rows(c.rowCount, c.rowSize);
        EXPECT_EQ(frames.WriteTable({146, 130, 1, c.rowCount}, rows.data(), c.rowSize, c.budget, &stop), c.result);
        EXPECT_EQ(out.Subtypes(), c.subtypes);
    }
}

TEST_F(FrameWriterTest, SampleMarksCarryKindAndSecondCode) {
    const uint8_t header[3] = {9, 8, 7};
    // The payload is the two codes followed by the caller's header bytes. A null header of length
    // 0 leaves just the codes.
    ASSERT_TRUE(frames.BeginSample(130, header, 3, 17));
    ASSERT_TRUE(frames.EndSample(130, nullptr, 0, 17));
    ASSERT_EQ(out.packets.size(), 2u);
    EXPECT_EQ(out.packets[0].subtype, 203);
    EXPECT_EQ(out.packets[0].payload, (std::vector<uint8_t>{130, 17, 9, 8, 7}));
    EXPECT_EQ(out.packets[1].subtype, 204);
    EXPECT_EQ(out.packets[1].payload, (std::vector<uint8_t>{130, 17}));
}

TEST_F(FrameWriterTest, SampleInfoSequenceIsCountDescriptionsAndEmptyLast) {
    SampleInfo info;
    BuildMeasurementSampleInfo(info);
    ASSERT_TRUE(frames.WriteSampleInfo(info));
    // One packet with the count, 20 descriptions (the main record and 19 tables) and an empty
    // packet that closes the sequence.
    ASSERT_EQ(out.packets.size(), 22u);
    EXPECT_EQ(out.packets[0].type, 3);
    EXPECT_EQ(out.packets[0].subtype, (6 << 2) | 0x40);
    EXPECT_EQ(out.packets[0].payload, (std::vector<uint8_t>{20, 0}));
    for (size_t i = 1; i <= 20; ++i) {
        const RecordedPacket& p = out.packets[i];
        EXPECT_EQ(p.subtype, (15 << 2) | 0x02) << i;
        // uint16 count 11, "SampleInfo", zero, then the serialised description.
        ASSERT_GT(p.payload.size(), 13u);
        EXPECT_EQ(std::string(p.payload.begin() + 2, p.payload.begin() + 12), "SampleInfo");
        // Packet 1 is the main record, so table descriptions start at packet 2: packet 2 holds
        // tables[0], packet 20 holds tables[18].
        const SampleRecordInfo& d = i == 1 ? info.main : info.tables[i - 2];
        std::vector<uint8_t> block(d.SerializedSize());
        ASSERT_TRUE(d.Serialize(block.data(), uint32_t(block.size())));
        EXPECT_EQ(std::vector<uint8_t>(p.payload.begin() + 13, p.payload.end()), block) << i;
    }
    EXPECT_EQ(out.packets[21].subtype, 0x80);
    EXPECT_TRUE(out.packets[21].payload.empty());

    // The leading non-null descriptions only.
    out.packets.clear();
    // The null in third place ends the list, so tables[1] is not sent although it is given. That
    // leaves the count 2, two descriptions and the empty packet.
    ASSERT_TRUE(frames.SendSampleInfos(&info.main, &info.tables[0], nullptr, &info.tables[1]));
    ASSERT_EQ(out.packets.size(), 4u);
    EXPECT_EQ(out.packets[0].payload, (std::vector<uint8_t>{2, 0}));
}

TEST_F(FrameWriterTest, SamplingRepliesAreMessagesClosedByAnError) {
    ASSERT_TRUE(frames.SendMessages({{5, "only"}}));
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0].type, 117);
    EXPECT_EQ(out.packets[0].subtype, 101);
    // A four-byte code, then a two-byte text length that includes the closing zero, so "only"
    // counts 5, then the text and the zero.
    EXPECT_EQ(out.packets[0].payload, (std::vector<uint8_t>{5, 0, 0, 0, 5, 0, 'o', 'n', 'l', 'y', 0}));

    out.packets.clear();
    ASSERT_TRUE(frames.SendMessages({{1, "a"}, {2, "b"}, {0x321, "end"}}));
    // All entries but the last go out as 103; the last is the 101 that ends the reply. A list of
    // one entry is therefore a lone 101.
    EXPECT_EQ(out.Subtypes(), (std::vector<uint8_t>{103, 103, 101}));
    EXPECT_EQ(out.packets[2].payload, (std::vector<uint8_t>{0x21, 3, 0, 0, 4, 0, 'e', 'n', 'd', 0}));

    // The first failed send stops the list.
    out.packets.clear();
    // Failing numbers count from the last reset, so this makes send 2 the second message. It isn't
    // repeated and the third is not tried, since either would have succeeded as send 3.
    out.sends = 0;
    out.failing = {2};
    EXPECT_FALSE(frames.SendMessages({{1, "a"}, {2, "b"}, {3, "c"}}));
    EXPECT_EQ(out.Subtypes(), (std::vector<uint8_t>{103}));

    out.packets.clear();
    out.failing.clear();
    ErrorEntry e;
    e.Set(0x0321, nullptr);
    ASSERT_TRUE(frames.SendSamplingErrorOf(e));
    // A null text arrives as an empty one: length 1 for the closing zero alone.
    EXPECT_EQ(out.packets[0].payload, (std::vector<uint8_t>{0x21, 3, 0, 0, 1, 0, 0}));
}

TEST_F(FrameWriterTest, NothingIsSentWithoutAWriter) {
    // Covers both ways to lack an output: a client without a writer here, and a frame writer
    // without a client at the end. Each call has to return false in either state.
    client.Attach(nullptr, nullptr);
    const uint8_t row[4] = {};
    EXPECT_FALSE(frames.SendFrame(200, row, 4));
    EXPECT_FALSE(frames.WriteTable({1, 2, 3, 1}, row, 4, 4096));
    EXPECT_FALSE(frames.SendSamplingError(1, "x"));
    SampleInfo info;
    BuildMeasurementSampleInfo(info);
    EXPECT_FALSE(frames.WriteSampleInfo(info));
    ZdfFrameWriter detached;
    EXPECT_FALSE(detached.SendFrame(200, row, 4));
}

// The measurement writer's frame form of a sample: start {130, 17}, seventeen tables with
// the processed velocities' low 16 bits in the cell rows, end.
TEST_F(FrameWriterTest, MeasurementSampleAsFrames) {
    MeasurementFileWriter writer;
    // The definitions are built before the first sample is sent, as the frames are laid out by
    // them.
    writer.BuildDefinitions();
    const SampleData s = MakeTestSample(77, 30);
    ASSERT_TRUE(writer.SendSampleFrames(0, frames, s));
    // A start, 17 tables and an end make 19 packets. The second byte of the start payload is that
    // number of tables.
    ASSERT_EQ(out.packets.size(), 19u);
    EXPECT_EQ(out.packets[0].subtype, 203);
    EXPECT_EQ(out.packets[0].payload[0], 130);
    EXPECT_EQ(out.packets[0].payload[1], 17);
    EXPECT_EQ(out.packets[18].payload, (std::vector<uint8_t>{130, 17}));
    const RecordedPacket& cells = out.packets[10];
    ASSERT_EQ(cells.subtype, 200);
    const TableHeader h = TableHeader::Load(cells.payload.data());
    EXPECT_EQ(h.tableId, 146);
    EXPECT_EQ(h.sampleNumber, 77u);
    ASSERT_EQ(h.rowCount, 30);
    // Skips the 10 header bytes and three rows of 24 bytes to reach cell 3.
    const uint8_t* row3 = cells.payload.data() + 10 + 3 * 24;
    for (int b = 0; b < 4; ++b) {
        // Both sides are cut to 16 bits and made signed, so a negative velocity compares equal to
        // its stored low half.
        EXPECT_EQ(int16_t(row3[2 * b] | (row3[2 * b + 1] << 8)), int16_t(s.processedVelocity[b][3] & 0xFFFF));
    }

    out.packets.clear();
    ASSERT_TRUE(writer.SendSampleFrames(2, frames, s));
    // Form 2 sends 10 tables between start and end, beginning with table 132.
    ASSERT_EQ(out.packets.size(), 12u);
    EXPECT_EQ(out.packets[0].payload[1], 10);
    EXPECT_EQ(TableHeader::Load(out.packets[1].payload.data()).tableId, 132);

    out.packets.clear();
    ASSERT_TRUE(writer.SendSampleFrames(9, frames, s));
    // Form 9 has no tables to send: the call still returns true, and the end mark is the only
    // packet.
    EXPECT_EQ(out.Subtypes(), (std::vector<uint8_t>{204}));
}

}  // namespace tessaro

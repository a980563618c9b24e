// Sample data frames, the stream description and sampling replies from the simulated
// instrument, received over a pseudo-terminal through the framing reader and the
// packet router.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "records/sample_tables.h"
#include "records/zdf_frame_writer.h"
#include "sim/sim_samples.h"
#include "sim_fixture.h"
#include "tests/support/test_samples.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

// The second text is the name the serial number test looks for: a sample queued without a name
// comes out carrying "Rio-0042".
const char kSimSamplesInstrument[] =
    "rate 115200\n"
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "version 7\n";

// A copy of one packet with its own payload storage, so a test can collect a whole sequence before
// looking at it.
struct Received {
    uint8_t type = 0;
    uint8_t subtype = 0;
    std::vector<uint8_t> payload;
};

// Tests queue data on the stream, which the simulated instrument sends over the link, and take it
// back from two router channels, one for frames and one for sampling replies. The stream goes into
// services before Connect, and both channels are open before a test queues anything.
class SimSamplesTest : public SimLinkTest {
protected:
    void SetUp() override {
        stream = std::make_shared<sim::SimSampleStream>();
        services.push_back(stream);
        Connect(kSimSamplesInstrument);
        // A fatal failure inside Connect returns from Connect alone, so it has to be checked here
        // before the client is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(client.EnableRouter(65536));
        frames = client.GetRouter()->OpenChannel(kZdfFramePacketType, true, 65536);
        sampling = client.GetRouter()->OpenChannel(kSamplingPacketType, true, 16384);
        ASSERT_NE(frames, nullptr);
        ASSERT_NE(sampling, nullptr);
    }

    // Up to count packets from a channel, each within two seconds.
    static std::vector<Received> Take(IZcpReader* channel, size_t count) {
        std::vector<Received> out;
        // The wait restarts for each packet, so a sequence may take longer than two seconds in
        // all. A timeout gives a short list, not a failure, which is why callers check the size
        // before indexing.
        while (out.size() < count && channel->WaitForPacket(2000)) {
            ZcpPacket* p = channel->GetPacket();
            if (!p) continue;
            out.push_back({p->Type(), p->Subtype(), std::vector<uint8_t>(p->Data(), p->Data() + p->Length())});
        }
        return out;
    }

    std::shared_ptr<sim::SimSampleStream> stream;
    IZcpReader* frames = nullptr;
    IZcpReader* sampling = nullptr;
};

// Copies raw bytes for comparison with part of a payload; numbers keep the host's byte order.
std::vector<uint8_t> Span(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

}  // namespace

TEST_F(SimSamplesTest, LargeTableArrivesAsStartThreeChunksOfWholeRowsAndEnd) {
    std::vector<uint8_t> rows(100 * 100);
    // Neighbouring bytes differ by 31 modulo 256, and the three chunks begin with 7, 103 and 199,
    // so a swapped or repeated chunk shows up.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 31 + 7);
    const TableHeader h{146, 130, 5, 100};
    stream->QueueTable(h, rows, 100, kZdfFrameBudget);
    const std::vector<Received> got = Take(frames, 5);
    ASSERT_EQ(got.size(), 5u);
    std::vector<uint8_t> header(TableHeader::kSize);
    h.Store(header.data());
    EXPECT_EQ(got[0].subtype, 201);
    EXPECT_EQ(got[0].payload, header);
    // A frame takes 40 of these 100-byte rows, so 10000 bytes go out as 4000, 4000 and 2000.
    const size_t chunkRows[3] = {40, 40, 20};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[1 + i].type, 118);
        // A chunk has no header in its payload; its subtype is the table id from the header, 146.
        EXPECT_EQ(got[1 + i].subtype, 146);
        EXPECT_EQ(got[1 + i].payload, std::vector<uint8_t>(rows.begin() + at, rows.begin() + at + chunkRows[i] * 100));
        at += chunkRows[i] * 100;
    }
    EXPECT_EQ(got[4].subtype, 202);
    EXPECT_EQ(got[4].payload, header);
    EXPECT_EQ(stream->Failed(), 0u);
}

TEST_F(SimSamplesTest, MeasurementSampleArrivesAsStartSeventeenTablesAndEnd) {
    const SampleData s = MakeTestSample(314, 128);
    stream->QueueSample(s);
    const std::vector<Received> got = Take(frames, 19);
    ASSERT_EQ(got.size(), 19u);
    EXPECT_EQ(got[0].subtype, 203);
    ASSERT_EQ(got[0].payload.size(), 50u);
    // The start payload opens with the parent id 130 and the table count 17, then the sample
    // number; the end packet repeats the first two.
    EXPECT_EQ(got[0].payload[0], 130);
    EXPECT_EQ(got[0].payload[1], 17);
    EXPECT_EQ(Span(got[0].payload.data() + 2, 4), Span(&s.sampleNumber, 4));
    // The order is fixed and not ascending by id. Position i here is packet 1 + i, so packet 10,
    // checked below, is table 146.
    const uint16_t order[] = {131, 132, 133, 143, 144, 147, 150, 134, 135,
                              146, 136, 137, 139, 141, 148, 149, 162};
    for (size_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_EQ(got[1 + i].subtype, 200);
        const TableHeader h = TableHeader::Load(got[1 + i].payload.data());
        EXPECT_EQ(h.tableId, order[i]);
        EXPECT_EQ(h.parentId, 130);
        EXPECT_EQ(h.sampleNumber, 314u);
    }
    // The block follows the 10-byte table header.
    EXPECT_EQ(std::vector<uint8_t>(got[1].payload.begin() + 10, got[1].payload.end()), Span(s.system, 304));
    EXPECT_EQ(std::vector<uint8_t>(got[3].payload.begin() + 10, got[3].payload.end()), Span(s.survey, 720));
    EXPECT_EQ(got[10].payload.size(), 10u + 128 * 24);  // all cells fit one frame
    EXPECT_EQ(got[18].subtype, 204);
    EXPECT_EQ(got[18].payload, (std::vector<uint8_t>{130, 17}));
}

// Each sample names the instrument it came from, as the instrument's own samples do: its
// system name in the "System" block (the exports' serial number); a sample that names an
// instrument already keeps that name.
TEST_F(SimSamplesTest, EachSampleCarriesTheInstrumentsSerialNumber) {
    SampleData unnamed = MakeTestSample(7, 20);
    std::memset(unnamed.system, 0, 10);
    SampleData named = MakeTestSample(8, 20);
    std::memcpy(named.system, "B-77\0\0\0\0\0\0", 10);
    stream->QueueSample(unnamed);
    stream->QueueSample(named);
    const std::vector<Received> got = Take(frames, 38);
    ASSERT_EQ(got.size(), 38u);
    // Skips the table header and keeps all 10 name bytes, so the zero padding is compared too.
    const auto serialOf = [](const Received& system) {
        return std::string(reinterpret_cast<const char*>(system.payload.data()) + 10, 10);
    };
    EXPECT_EQ(serialOf(got[1]), std::string("Rio-0042\0\0", 10));
    // Packet 20 is the second sample's first table: 19 packets of the first sample, then a start.
    EXPECT_EQ(serialOf(got[20]), std::string("B-77\0\0\0\0\0\0", 10));
    EXPECT_EQ(std::vector<uint8_t>(got[1].payload.begin() + 20, got[1].payload.end()),
              Span(unnamed.system + 10, 294))
        << "the rest of the block as it was";
}

TEST_F(SimSamplesTest, DescriptionAndSamplingRepliesArrive) {
    stream->QueueMessages({{11, "Compass not calibrated."}, {0x321, "Sampling refused."}});
    const std::vector<Received> replies = Take(sampling, 2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].subtype, 103);
    EXPECT_EQ(replies[1].subtype, 101);
    EXPECT_EQ(Span(replies[1].payload.data(), 4), (std::vector<uint8_t>{0x21, 3, 0, 0}));

    stream->QueueSampleInfo();
    ZcpPacket* first = client.WaitForPacket(kZcp_ResultPacket, 2000, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Subtype(), (6 << 2) | 0x40);
    uint16_t count = 0;
    ASSERT_TRUE(first->ReadUInt16(&count));
    EXPECT_EQ(count, 20);
    SampleInfo expected;
    BuildMeasurementSampleInfo(expected);
    for (int i = 0; i < 20; ++i) {
        ZcpPacket* p = client.WaitForPacket(kZcp_ResultPacket, 2000, nullptr);
        ASSERT_NE(p, nullptr) << i;
        // Reading the name moves the cursor to the record, so it has to happen before Parse.
        EXPECT_STREQ(p->ReadStringInPlace(), "SampleInfo");
        SampleRecordInfo d;
        ASSERT_TRUE(d.Parse(p->Cursor(), p->Remaining(), false)) << i;
        // Reply 0 is the main record, so reply 1 matches tables[0] and reply 19 matches
        // tables[18].
        EXPECT_EQ(d, i == 0 ? expected.main : expected.tables[size_t(i - 1)]) << i;
    }
    ZcpPacket* last = client.WaitForPacket(kZcp_ResultPacket, 2000, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Subtype(), 0x80);
}

}  // namespace tessaro

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zcp/chatty_cathy.h"
#include "link/com_port_driver.h"
#include "zcp/zcp_framing.h"
#include "tests/support/pty_pair.h"
#include "tests/support/zcp_test_streams.h"

namespace tessaro {

namespace {

using Bytes = std::vector<uint8_t>;

struct Example {
    const char* legend;
    uint8_t type, subtype;
    Bytes payload;
    Bytes frame;
};

const Example kExamples[] = {
    {"who is there", 1, 1, {}, {0xFC, 0x01, 0x01, 0x00, 0x00, 0x98, 0xA5, 0xFD}},
    {"baud rate", 9, 1, {0x00, 0xE1, 0x00, 0x00}, {0xFC, 0x09, 0x01, 0x04, 0x00, 0x00, 0xE1, 0x00, 0x00, 0x85, 0xA6, 0xFD}},
    {"escaped payload", 2, 0, {0x2B, 0xFD},
     {0xFC, 0x02, 0x00, 0x02, 0x00, 0xF8, 0x33, 0xF8, 0x05, 0xC2, 0xA6, 0xFD}},
};

// Counts what the reader reports as thrown away.
struct DiscardCounter final : IZcpPacketCallback {
    int discards = 0;
    void PacketSent(uint8_t, uint8_t, const uint8_t*, uint16_t) override {}
    void PacketReceived(uint8_t type, uint8_t subtype, const uint8_t*, uint16_t) override {
        if (type == kZcp_RawBinaryPacket && subtype == kZcpRaw_Discarded) ++discards;
    }
    void BytesReceived(bool, const uint8_t*, uint32_t) override {}
};

Bytes Payload(const ZcpPacket& p) { return {p.Data(), p.Data() + p.Length()}; }

// Reader over a pseudo-terminal; the test writes the instrument's bytes at the other end.
struct ZcpPtyReader : ::testing::Test {
    PtyPair pty;
    FdStream device{pty.master()};
    ComPortDriver host;  // the program's end, as it opens a serial device
    ZcpReader reader;
    DiscardCounter counter;

    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        SetNonBlocking(pty.master());
        ASSERT_TRUE(host.OpenByPath(pty.slavePath().c_str()));
        reader.Attach(&host);
        reader.SetCallback(&counter);
    }
    void Feed(const Bytes& b) {
        ASSERT_TRUE(device.Write(b.data(), static_cast<uint32_t>(b.size())));
        ASSERT_TRUE(host.WaitForBytes(static_cast<uint32_t>(b.size()), 2000));
    }
    ZcpPacket* Next(uint16_t ms = 500) { return reader.WaitForPacket(ms) ? reader.GetPacket() : nullptr; }
};

}  // namespace

TEST(ZcpWriter, ExampleFramesComeOutByteForByte) {
    for (const Example& e : kExamples) {
        RecordingStream out;
        ZcpWriter writer;
        writer.Attach(&out);
        ASSERT_TRUE(writer.Send(e.type, e.subtype, e.payload.data(), static_cast<uint16_t>(e.payload.size())));
        ASSERT_EQ(out.writes.size(), 1u) << e.legend;
        EXPECT_EQ(out.writes[0], e.frame) << e.legend;

        // And back through the reader.
        RecordingStream in;
        in.input = e.frame;
        ZcpReader reader;
        reader.Attach(&in);
        ASSERT_TRUE(reader.Poll()) << e.legend;
        ZcpPacket* p = reader.GetPacket();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Type(), e.type);
        EXPECT_EQ(p->Subtype(), e.subtype);
        EXPECT_EQ(Payload(*p), e.payload) << e.legend;
        EXPECT_GT(p->ReceiveTime(), 0);
    }
}

TEST(ZcpWriter, LongPayloadsGoOutInHeaderPieceAndTrailerWrites) {
    struct Case {
        uint16_t length;
        std::vector<size_t> sourceBytesPerWrite;  // payload bytes carried by each middle write
    } cases[] = {{120, {}}, {121, {121}}, {300, {128, 128, 44}}};
    for (const Case& c : cases) {
        Bytes payload(c.length);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);  // some escapes
        RecordingStream out;
        ZcpWriter writer;
        writer.Attach(&out);
        ASSERT_TRUE(writer.Send(2, 0, payload.data(), c.length));
        const size_t expected = c.sourceBytesPerWrite.empty() ? 1 : c.sourceBytesPerWrite.size() + 2;
        ASSERT_EQ(out.writes.size(), expected) << c.length;
        if (!c.sourceBytesPerWrite.empty()) {
            EXPECT_EQ(out.writes.front()[0], 0xFC);
            EXPECT_EQ(out.writes.back().back(), 0xFD);
            EXPECT_LE(out.writes.back().size(), 5u);
        }
        RecordingStream in;
        in.input = out.All();
        ZcpReader reader;
        reader.Attach(&in);
        ASSERT_TRUE(reader.Poll());
        EXPECT_EQ(Payload(*reader.GetPacket()), payload);
    }
}

TEST(ZcpWriter, UnframedTypesAndMissingStream) {
    RecordingStream out;
    ZcpWriter writer;
    const char text[] = "ATZ\r";
    EXPECT_FALSE(writer.Send(kZcp_AsciiPacket, 0, text, 4));  // no Attach yet
    writer.Attach(&out);
    ASSERT_TRUE(writer.Send(kZcp_AsciiPacket, 0, text, 4));
    EXPECT_EQ(out.All(), (Bytes{'A', 'T', 'Z', '\r'}));
}

TEST_F(ZcpPtyReader, DecodesFramesAndTextLinesIgnoringFillBytes) {
    // The first example with fill bytes scattered inside, an "OK" line, then a frame.
    Feed({0xFA, 0xFC, 0x01, 0xFF, 0x01, 0x00, 0xFA, 0x00, 0x98, 0xA5, 0xFF, 0xFD});
    ZcpPacket* p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), 1);
    EXPECT_EQ(p->Subtype(), 1);
    EXPECT_EQ(p->Length(), 0);

    Feed({'O', 'K', 0x0D, 0x0A});
    p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), kZcp_AsciiPacket);
    EXPECT_EQ(p->Length(), 3);
    EXPECT_EQ(Payload(*p), (Bytes{'O', 'K', 0}));
    Feed({'H', 'I', 0x0D});
    p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Payload(*p), (Bytes{0x0A, 'H', 'I', 0}));  // the LF starts the next line
    EXPECT_EQ(counter.discards, 0);
}

TEST_F(ZcpPtyReader, DropsBadChecksumsAndRestartsAtANewStart) {
    Feed({0xFC, 0x01, 0x01, 0x00, 0x00, 0x99, 0xA5, 0xFD});  // checksum off by one
    EXPECT_EQ(Next(50), nullptr);
    EXPECT_EQ(counter.discards, 1);

    // A frame cut off by FC: the old bytes are discarded, the new frame decodes.
    Feed({0xFC, 0x09, 0x01, 0x04, 0x00, 0x00, 0xFC, 0x01, 0x01, 0x00, 0x00, 0x98, 0xA5, 0xFD});
    ZcpPacket* p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), 1);
    EXPECT_EQ(counter.discards, 2);

    // F9, FB and FE abort a frame; what follows is text.
    Feed({0xFC, 0x01, 0xFE, 'A', 0x0D});
    p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), kZcp_AsciiPacket);
    EXPECT_EQ(Payload(*p), (Bytes{'A', 0}));
    EXPECT_EQ(counter.discards, 3);
}

TEST_F(ZcpPtyReader, DecodesTheSecondFrameFromTheCarry) {
    Bytes two = kExamples[1].frame;
    two.insert(two.end(), kExamples[2].frame.begin(), kExamples[2].frame.end());
    Feed(two);
    ASSERT_TRUE(reader.Poll());
    EXPECT_EQ(reader.GetPacket()->Type(), 9);
    EXPECT_EQ(host.BytesAvailable(), 0u);  // everything was read in one go
    ASSERT_TRUE(reader.Poll());            // no new bytes: decoded from the carry
    ZcpPacket* p = reader.GetPacket();
    EXPECT_EQ(p->Type(), 2);
    EXPECT_EQ(Payload(*p), kExamples[2].payload);
}

TEST_F(ZcpPtyReader, FrameLongerThanTheBufferIsDiscardedAndDecodingGoesOn) {
    reader.Attach(&host, 16);
    Bytes big = {0xFC, 0x02, 0x00, 0x20, 0x00};  // declares 32 payload bytes
    big.resize(big.size() + 40, 0x11);
    Feed(big);
    EXPECT_EQ(Next(50), nullptr);
    Feed(kExamples[0].frame);
    ZcpPacket* p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), 1);
    EXPECT_GE(counter.discards, 1);
    EXPECT_GT(reader.DiscardedBytes(), 16u);
}

TEST_F(ZcpPtyReader, LargestFrameFillsTheBufferExactly) {
    // A 16-byte buffer holds type, subtype, length, 10 payload bytes and the checksum.
    struct Case {
        const char* legend;
        uint16_t length;
        uint8_t fill;  // payload byte; F8 and up, and 2B, go out escaped
        bool decoded;
    } cases[] = {
        {"largest payload", 10, 0x11, true},
        {"largest payload, every byte escaped", 10, 0xFD, true},
        {"one byte more", 11, 0x11, false},
    };
    for (const Case& c : cases) {
        reader.Attach(&host, 16);
        const Bytes payload(c.length, c.fill);
        RecordingStream out;
        ZcpWriter writer;
        writer.Attach(&out);
        ASSERT_TRUE(writer.Send(2, 0, payload.data(), c.length));
        Feed(out.All());  // all of it waits before the first poll
        ZcpPacket* p = Next(c.decoded ? 500 : 50);
        ASSERT_EQ(p != nullptr, c.decoded) << c.legend;
        if (p) {
            EXPECT_EQ(Payload(*p), payload) << c.legend;
        }
        // Either way the reader goes on with the next frame.
        Feed(kExamples[0].frame);
        p = Next();
        ASSERT_NE(p, nullptr) << c.legend;
        EXPECT_EQ(p->Type(), 1) << c.legend;
        // The overlong frame goes, and so do its last bytes, taken as text.
        EXPECT_EQ(reader.Discards() == 0, c.decoded) << c.legend;
    }
}

TEST_F(ZcpPtyReader, EmptyAndAbortedFramesAreReportedAsDiscarded) {
    struct Case {
        const char* legend;
        Bytes bytes;
    } cases[] = {
        {"aborted at once", {0xFC, 0xF9}},
        {"aborted by FB after a byte", {0xFC, 0x01, 0xFB}},
        {"empty frame", {0xFC, 0xFD}},
        {"empty frame cut off by a new one", {0xFC}},
    };
    for (const Case& c : cases) {
        reader.Attach(&host);
        counter.discards = 0;
        Bytes bytes = c.bytes;
        bytes.insert(bytes.end(), kExamples[0].frame.begin(), kExamples[0].frame.end());
        Feed(bytes);
        ZcpPacket* p = Next();
        ASSERT_NE(p, nullptr) << c.legend;
        EXPECT_EQ(p->Type(), 1) << c.legend;
        EXPECT_EQ(counter.discards, 1) << c.legend;
        EXPECT_EQ(reader.Discards(), 1u) << c.legend;
    }
    // A text line as long as the buffer still fits (its zero has a byte of its own).
    reader.Attach(&host, 16);
    Bytes line(16, 'a');
    line.push_back(0x0D);
    Feed(line);
    ZcpPacket* p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), kZcp_AsciiPacket);
    EXPECT_EQ(p->Length(), 17);
}

TEST_F(ZcpPtyReader, FlushDropsPendingPacketsAndInput) {
    Feed({'a', 0x0D, 'b', 0x0D, 0xFC, 0x01});
    reader.Flush();
    EXPECT_EQ(reader.GetPacket(), nullptr);
    Feed(kExamples[0].frame);
    ZcpPacket* p = Next();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), 1);
}

TEST(ZcpReader, WaitForPacketTimesOutWithoutInput) {
    RecordingStream in;
    ZcpReader reader;
    reader.Attach(&in);
    platform::Stopwatch watch;
    EXPECT_FALSE(reader.WaitForPacket(10));
    EXPECT_GE(watch.ElapsedMs(), 10u);
}

TEST(ChattyCathy, FormatsTheFirstTwentyBytes) {
    uint8_t bytes[25];
    for (int i = 0; i < 25; ++i) bytes[i] = static_cast<uint8_t>(250 + i % 6);
    char text[100];
    ChattyCathy::Format(bytes, 25, text);
    EXPECT_EQ(std::string(text), "250,251,252,253,254,255,250,251,252,253,254,255,250,251,252,253,254,255,250,251,\n");
    EXPECT_EQ(ChattyCathy::TraceLevel(), 0);
    ChattyCathy tracer;  // level 0: nothing is traced
    tracer.PacketReceived(1, 1, bytes, 25);
    EXPECT_STREQ(tracer.LastTrace(), "");
}

}  // namespace tessaro

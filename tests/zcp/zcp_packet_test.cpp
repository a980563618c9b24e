/*
 * Checks how ZcpPacket builds a payload and how it reads one back, with no stream or framing
 * involved. The write tests start a packet with Begin or BeginCommand on a caller's buffer, append
 * values and compare the raw bytes. The read tests lay a packet over fixed bytes and follow its
 * cursor through Remaining, since a failed read must leave a known position. Numbers and string
 * counts are little-endian, and a string's count includes its terminating zero. The last test pins
 * the trace names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "zcp/zcp_packet.h"

namespace tessaro {

namespace {

// Copies the bytes out, so the result stays valid after the packet's buffer is reused.
std::vector<uint8_t> Written(const ZcpPacket& p) { return {p.Data(), p.Data() + p.WrittenSize()}; }

// A received packet over the given bytes.
struct Received {
    // Kept beside the packet, and declared before it, so that the memory given to Refer is filled
    // first and destroyed last.
    std::vector<uint8_t> bytes;
    ZcpPacket packet;
    explicit Received(std::vector<uint8_t> b) : bytes(std::move(b)) {
        packet.Refer(3, 0, bytes.data(), static_cast<uint16_t>(bytes.size()), 0);
    }
};

}  // namespace

TEST(ZcpPacket, BuildsCommandsAndStringsInItsInitialBuffer) {
    uint8_t initial[128];
    ZcpPacket p(initial, sizeof initial);
    p.Begin(kZcp_CommandPacket, 0, 0);
    p.WriteString("abc");
    EXPECT_EQ(Written(p), (std::vector<uint8_t>{0x04, 0x00, 0x61, 0x62, 0x63, 0x00}));
    EXPECT_EQ(p.Data(), initial);

    // Starting again discards the earlier string: the count 2 covers "x" and its zero.
    p.BeginCommand(kZcpCommand_Get, 8, "x");  // subtype 2 + 8 x 8
    EXPECT_EQ(p.Type(), kZcp_CommandPacket);
    EXPECT_EQ(p.Subtype(), 2 + 64);
    EXPECT_EQ(Written(p), (std::vector<uint8_t>{0x02, 0x00, 0x78, 0x00}));
    p.BeginCommand(kZcpCommand_Set, 40, "");  // a data type above 15 goes as 15
    EXPECT_EQ(p.Subtype(), 3 + 8 * 15);
}

TEST(ZcpPacket, GrowsPastItsInitialBufferKeepingWhatWasWritten) {
    uint8_t initial[128];
    ZcpPacket p(initial, sizeof initial);
    p.Begin(kZcp_CommandPacket, 0, 0);
    for (uint32_t i = 0; i < 128; ++i) p.WriteUInt8(static_cast<uint8_t>(i));
    EXPECT_EQ(p.Data(), initial);
    // The initial buffer is exactly full here, so these four bytes force the move to a new block.
    p.WriteUInt32(0xDDCCBBAA);
    ASSERT_NE(p.Data(), initial);
    ASSERT_EQ(p.WrittenSize(), 132u);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(p.Data()[i], i);
    EXPECT_EQ(p.Data()[128], 0xAA);
    EXPECT_EQ(p.Data()[131], 0xDD);
    // Room grows by at least 100 bytes: 96 more bytes need no new block.
    const uint8_t* grown = p.Data();
    // 128 + 100 = 228 bytes of room, and 132 written + 96 reaches exactly that.
    std::vector<uint8_t> more(96, 7);
    p.Write(more.data(), 96);
    EXPECT_EQ(p.Data(), grown);
    // A new packet returns to the initial buffer.
    p.Begin(kZcp_SystemPacket, 1, 4);
    EXPECT_EQ(p.Data(), initial);
    // The length comes from Begin's third argument; nothing has been written yet.
    EXPECT_EQ(p.Length(), 4);
}

TEST(ZcpPacket, ReadsFailWithoutEffectWhenTooFewBytesRemain) {
    Received r({0x01, 0x02, 0x03});
    uint32_t v = 42;
    EXPECT_FALSE(r.packet.ReadUInt32(&v));
    EXPECT_EQ(v, 42u);
    EXPECT_EQ(r.packet.Remaining(), 3u);
    // The failed read left the cursor at the start, so this takes 01 02, giving 0x0201.
    int16_t s = 0;
    EXPECT_TRUE(r.packet.ReadInt16(&s));
    EXPECT_EQ(s, 0x0201);
    r.packet.Skip(10);  // never past the end
    EXPECT_EQ(r.packet.Remaining(), 0u);
    r.packet.Rewind();
    EXPECT_EQ(r.packet.Remaining(), 3u);
    // Exactly the remaining bytes are read and leave the cursor at the end.
    uint8_t all[3] = {};
    EXPECT_TRUE(r.packet.Read(all, 3));
    EXPECT_EQ(all[2], 0x03);
    EXPECT_EQ(r.packet.Remaining(), 0u);
    EXPECT_FALSE(r.packet.Read(all, 1));
}

TEST(ZcpPacket, ReadStringIntoCopiesAtMostTheRoom) {
    // A count of 40 covers 39 letters and the zero; an empty string and one spare byte follow.
    std::vector<uint8_t> bytes = {40, 0};
    for (int i = 0; i < 39; ++i) bytes.push_back(static_cast<uint8_t>('a' + i % 26));
    bytes.push_back(0);
    bytes.insert(bytes.end(), {0, 0, 0x55});
    Received r(bytes);
    char buffer[32];
    std::memset(buffer, 'z', sizeof buffer);
    ASSERT_TRUE(r.packet.ReadStringInto(buffer, 16));
    EXPECT_EQ(std::string(buffer), "abcdefghijklmno");  // 15 characters and the zero at the 16th
    EXPECT_EQ(buffer[16], 'z');
    // Works only because the first call passed all 40 counted bytes, not just the 15 it copied.
    ASSERT_TRUE(r.packet.ReadStringInto(buffer, 16));  // count 0: empty text, cursor + 2
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(r.packet.Remaining(), 1u);
}

// Failures differ in where they leave the cursor: a count that is too large has been consumed (4 -
// 2 = 2 left), while a missing zero leaves all 5 bytes unread.
TEST(ZcpPacket, ReadStringInPlaceHandsOutOnlyTerminatedTexts) {
    struct Case {
        const char* legend;
        std::vector<uint8_t> bytes;
        const char* text;  // null: fails
        uint32_t remainingAfter;
    } cases[] = {
        {"terminated", {4, 0, 'a', 'b', 'c', 0, 9}, "abc", 1},
        {"zero count", {0, 0, 9}, "", 1},
        {"count beyond payload passes the count", {9, 0, 'a', 0}, nullptr, 2},
        {"one byte only", {4}, nullptr, 1},
        {"no terminating zero leaves the cursor", {3, 0, 'a', 'b', 'c'}, nullptr, 5},
    };
    for (const Case& c : cases) {
        Received r(c.bytes);
        const char* got = r.packet.ReadStringInPlace();
        if (c.text) {
            ASSERT_NE(got, nullptr) << c.legend;
            EXPECT_STREQ(got, c.text) << c.legend;
        } else {
            EXPECT_EQ(got, nullptr) << c.legend;
        }
        EXPECT_EQ(r.packet.Remaining(), c.remainingAfter) << c.legend;
    }
}

TEST(ZcpPacket, ReadStringGivesAHeapTextOrNull) {
    // Three strings back to back: counts 4, 0 and 2, the last without a zero.
    Received r({4, 0, 'a', 'b', 'c', 0, 0, 0, 2, 0, 'x', 'y'});
    char* t = nullptr;
    ASSERT_TRUE(r.packet.ReadString(t));
    EXPECT_STREQ(t, "abc");
    ASSERT_TRUE(r.packet.ReadString(t));  // zero count
    EXPECT_EQ(t, nullptr);
    ASSERT_TRUE(r.packet.ReadString(t));  // no zero of its own: still terminated
    EXPECT_STREQ(t, "xy");
    // All 12 bytes are used up, so not even a count can be read.
    EXPECT_FALSE(r.packet.ReadString(t));
    FreeText(t);
}

TEST(ZcpPacket, NamesForTraces) {
    EXPECT_STREQ(ZcpPacketTypeName(1), "kZcp_SystemPacket\t");
    EXPECT_STREQ(ZcpPacketTypeName(9), "kZcp_IoPacket\t\t");
    // An unknown type gives null, so callers must check before printing.
    EXPECT_EQ(ZcpPacketTypeName(8), nullptr);
    EXPECT_STREQ(ZcpPacketSubtypeName(0, 5), "kZcp_UnknownPacket");
    EXPECT_STREQ(ZcpPacketSubtypeName(1, 0), "--");
    EXPECT_STREQ(ZcpPacketSubtypeName(1, 6), "kZcpSystem_ServiceList");
    EXPECT_STREQ(ZcpPacketSubtypeName(1, 7), "?? sybtype");
    EXPECT_STREQ(ZcpPacketSubtypeName(2, 4), "kZcpCommand_SetEx");
    EXPECT_STREQ(ZcpPacketSubtypeName(2, 5), "--");
    // 0x78 is 8 x 15, the bits BeginCommand fills with the data type; 0x10, data type 2 alone, has
    // no name.
    EXPECT_STREQ(ZcpPacketSubtypeName(2, 0x78), "kZcpCommand_CodeDataTypeMask");
    EXPECT_STREQ(ZcpPacketSubtypeName(2, 0x10), "?? subtype");
    EXPECT_STREQ(ZcpPacketSubtypeName(22, 0), "???");
    EXPECT_STREQ(ZcpPacketSubtypeName(118, 0), "??? (default)");
}

}  // namespace tessaro

/*
 * Exercises the bounded byte cursors, the byte array and the length-prefixed block on small
 * literal buffers whose bytes can be checked by eye. Readers and writers move one cursor through a
 * block that the test owns, so an expectation depends on the calls before it. Fixed-size reads
 * that fail must leave cursor and output alone, while a failed string write can leave its count
 * behind. Writers work on blocks filled with 0xEE, so that a stray write shows.
 */
#include "base/byte_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/text.h"

namespace tessaro {

namespace {

TEST(ByteReader, ReadsLittleEndianAndRefusesShortReads) {
    // One, two and four bytes are taken in turn, so the 16-bit value starts at the odd offset 1
    // and the 32-bit one at offset 3. The eighth byte is left over for the short reads.
    const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
    ByteReader r(bytes, sizeof bytes);
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t d = 0;
    ASSERT_TRUE(r.ReadUInt8(b));
    ASSERT_TRUE(r.ReadUInt16(w));
    ASSERT_TRUE(r.ReadUInt32(d));
    EXPECT_EQ(b, 0x01);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x12345678u);
    ASSERT_EQ(r.Remaining(), 1u);

    // One byte left: a 16-bit read fails and leaves cursor and output alone.
    const uint8_t* at = r.Position();
    w = 0xBEEF;
    EXPECT_FALSE(r.ReadUInt16(w));
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_FALSE(r.ReadUInt32(d));
    EXPECT_FALSE(r.Skip(2));
    uint8_t two[2] = {};
    EXPECT_FALSE(r.Read(two, 2));
    EXPECT_EQ(r.Position(), at);
    ASSERT_TRUE(r.ReadUInt8(b));
    EXPECT_EQ(b, 0xAA);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(r.Offset(), 8u);

    const uint8_t q[] = {8, 7, 6, 5, 4, 3, 2, 1};
    ByteReader r64(q, sizeof q);
    uint64_t v = 0;
    ASSERT_TRUE(r64.ReadUInt64(v));
    EXPECT_EQ(v, 0x0102030405060708u);
}

TEST(ByteReader, CoversAtMost65535Bytes) {
    std::vector<uint8_t> big(70000);
    ByteReader r;
    // 70000 cut to 16 bits would be 4464. A reader that wrapped the length would accept the block
    // and show 4464 bytes, so the refusal must leave it covering nothing.
    EXPECT_FALSE(r.Init(big.data(), big.size()));
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_TRUE(r.Init(big.data(), 65535));
    EXPECT_EQ(r.Remaining(), 65535u);
    // A null block is refused only when it claims to have bytes; null with length 0 is a valid
    // empty block.
    EXPECT_FALSE(r.Init(nullptr, 4));
    EXPECT_TRUE(r.Init(nullptr, 0));
}

TEST(ByteReader, Strings) {
    struct Case {
        const char* legend;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* text;  // null: a null text
        // Offset expected after the call. The count includes the terminator, so 04 00 with "abc"
        // moves 2 + 4 = 6 bytes and leaves the 0x99. A failed read gives back the count too and
        // stays at 0.
        size_t advance;
    } cases[] = {
        {"empty field 00 00", {0x00, 0x00}, true, nullptr, 2},
        {"abc", {0x04, 0x00, 'a', 'b', 'c', 0x00, 0x99}, true, "abc", 6},
        {"only the terminator", {0x01, 0x00, 0x00}, true, nullptr, 3},
        {"zero inside the field", {0x04, 0x00, 'a', 0x00, 'c', 0x00}, true, "a", 6},
        {"no terminator", {0x02, 0x00, 'h', 'i'}, true, "hi", 4},
        {"count longer than the block", {0x05, 0x00, 'a', 'b'}, false, "keep", 0},
        {"one byte of count", {0x05}, false, "keep", 0},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes.data(), c.bytes.size());
        // Starts out filled, so that a refused read, which keeps the text, differs from a good
        // read that yields a null text.
        HeapText text("keep");
        EXPECT_EQ(r.ReadString(text.Ref()), c.ok) << c.legend;
        if (c.text) {
            EXPECT_STREQ(text.Get(), c.text) << c.legend;
        } else {
            EXPECT_EQ(text.Get(), nullptr) << c.legend;
        }
        EXPECT_EQ(r.Offset(), c.advance) << c.legend;
    }
}

TEST(ByteWriter, WritesLittleEndianAndStrings) {
    uint8_t block[16];
    std::memset(block, 0xEE, sizeof block);
    ByteWriter w(block, sizeof block);
    ASSERT_TRUE(w.WriteUInt16(0x1234));
    ASSERT_TRUE(w.WriteUInt32(0xA1B2C3D4));
    ASSERT_TRUE(w.WriteString("abc"));
    ASSERT_TRUE(w.WriteString(nullptr));
    // 2 + 4 bytes of numbers, 2 + 4 for "abc" and 2 + 1 for the null text, which is written as a
    // lone terminator with count 1: 15 of the 16 bytes.
    const uint8_t expected[] = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0x04, 0x00,
                                'a',  'b',  'c',  0x00, 0x01, 0x00, 0x00};
    ASSERT_EQ(w.Offset(), sizeof expected);
    EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
    EXPECT_FALSE(w.WriteUInt16(1));
    ASSERT_TRUE(w.Skip(1));
    EXPECT_FALSE(w.WriteBytes("x", 1));
    EXPECT_EQ(block[15], 0xEE);  // Skip reserves without writing
}

TEST(ByteWriter, StringThatDoesNotFitLeavesItsCountWritten) {
    // "abc" needs 2 + 4 bytes; 5 are left: the count 04 00 is written, then it fails.
    uint8_t block[5];
    std::memset(block, 0xEE, sizeof block);
    ByteWriter w(block, sizeof block);
    EXPECT_FALSE(w.WriteString("abc"));
    EXPECT_EQ(w.Offset(), 2u);
    const uint8_t expected[] = {0x04, 0x00, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(block, expected, sizeof block), 0);
    EXPECT_TRUE(w.WriteString("")) << "01 00 00 fills the three bytes left";
    EXPECT_EQ(w.Remaining(), 0u);

    // One byte of room: not even the count fits, so nothing is written.
    ByteWriter one(block, 1);
    EXPECT_FALSE(one.WriteString("a"));
    EXPECT_EQ(one.Offset(), 0u);

    // A text longer than a 16-bit count can say writes nothing; the longest that
    // can be said needs 65537 bytes, so only its count fits a full-size writer.
    std::vector<uint8_t> big(65535);
    ByteWriter wb(big.data(), big.size());
    std::string longText(65535, 'x');
    EXPECT_FALSE(wb.WriteString(longText.c_str()));
    EXPECT_EQ(wb.Offset(), 0u);
    EXPECT_FALSE(wb.WriteString(longText.substr(0, 65534).c_str()));
    EXPECT_EQ(wb.Offset(), 2u);
    // 65532 characters and a terminator make a count of 65533; with the 2 count bytes that is
    // 65535, exactly the full block.
    ByteWriter fits(big.data(), big.size());
    EXPECT_TRUE(fits.WriteString(longText.substr(0, 65532).c_str()));
}

TEST(ByteArray, SetSizeAndRemoveRange) {
    ByteArray a(3);
    ASSERT_EQ(a.GetCount(), 3);
    // Room for 20 more elements is reserved beyond the size: 3 + 20 = 23.
    EXPECT_EQ(a.GetCapacity(), 23);
    a[0] = 1;
    a[1] = 2;
    a[2] = 3;
    ASSERT_TRUE(a.SetSize(5));
    EXPECT_EQ(a[3], 0);
    EXPECT_EQ(a[4], 0);
    ASSERT_TRUE(a.SetSize(1));
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_FALSE(a.RemoveRange(-1, 1));
    EXPECT_FALSE(a.RemoveRange(0, 0));
    // The range is cut at the end, so asking for five removes the single element. After that index
    // 0 equals the count and is refused.
    EXPECT_TRUE(a.RemoveRange(0, 5));
    EXPECT_FALSE(a.RemoveRange(0, 1));
}

TEST(SizedBlock, AttachChecksTheStoredLength) {
    const uint8_t good[] = {0x06, 0x00, 0x00, 0x00, 0xAB, 0xCD};
    SizedBlock s;
    ASSERT_TRUE(s.Attach(good, sizeof good));
    EXPECT_EQ(s.length, 6);
    EXPECT_EQ(s.block, good);
    uint32_t len = 0;
    // The reader starts at the length field itself, not after it: 6 bytes less the 4 just read
    // leave 2.
    ASSERT_TRUE(s.reader.ReadUInt32(len));
    EXPECT_EQ(s.reader.Remaining(), 2u);
    // Only the low 16 bits of the length count.
    SizedBlock wrapped;
    EXPECT_TRUE(wrapped.Attach(good, 0x10006));

    const uint8_t mismatch[] = {0x07, 0x00, 0x00, 0x00, 0xAB, 0xCD};
    const uint8_t three[] = {0x03, 0x00, 0x00};
    SizedBlock bad;
    // The stored length must equal the length passed, here 7 against 6, and a block shorter than
    // the four-byte field cannot hold one.
    EXPECT_FALSE(bad.Attach(mismatch, sizeof mismatch));
    EXPECT_FALSE(bad.Attach(three, 3));
    EXPECT_FALSE(bad.Attach(nullptr, 6));
    EXPECT_EQ(bad.block, nullptr);
}

}  // namespace

}  // namespace tessaro

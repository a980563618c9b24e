// Decoding the compact type-113 folder listing, and the listing's stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/time_base.h"
#include "zcp/zfs_client.h"

namespace tessaro {

namespace {

using Bytes = std::vector<uint8_t>;
using Result = ZfsFolderListing::DecodeResult;

Result Decode(ZfsFolderListing& listing, const Bytes& b) { return listing.Decode(b.data(), b.size()); }

}  // namespace

TEST(ZfsListing, ATextAndTheEndRecordComplete) {
    ZfsFolderListing listing;
    // The first byte 0x03 gives the length of the text "abc". The end record 0xC0 carries a
    // one-byte count that includes the end record itself, so one text and the end make 2.
    ASSERT_EQ(Decode(listing, {0x03, 0x61, 0x62, 0x63, 0xC0, 0x02}), Result::Ok);
    EXPECT_EQ(listing.texts, std::vector<std::string>{"abc"});
    EXPECT_TRUE(listing.Complete());
    EXPECT_EQ(listing.recordCount, 2u);
}

TEST(ZfsListing, NamesTakeThePrefixTheTimeAndTheExtensionOfTheNameBefore) {
    ZfsFolderListing listing;
    // Names and times are coded against the record before, so the test sets that state by hand, as
    // if an earlier file had been decoded.
    listing.runningName = "AB0001_x.dat";
    listing.baseTime = 700000000;
    // D: time in the name, 4 prefix characters, the running name's extension; absolute
    // time, 2-byte size.
    const uint16_t d = 0x1000 | (4 << 6) | 0x0800;
    const uint32_t t = 700000123;
    // 0x42 marks a file record with two name characters of its own, Q and 7. The descriptor is
    // 0x1900, low byte first, followed by the four-byte time and the two-byte size 0x0010.
    Bytes file = {0x42, uint8_t(d), uint8_t(d >> 8), 'Q', '7', uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16),
                  uint8_t(t >> 24), 0x10, 0x00};
    ASSERT_EQ(Decode(listing, file), Result::Ok);
    ASSERT_EQ(listing.files.size(), 1u);
    char stamp[50];
    // FormatTimeText takes microseconds, while the record holds whole seconds.
    FormatTimeText(int64_t(t) * 1000000, "[Y][M][D]_[H][m][s]", stamp, sizeof stamp);
    EXPECT_EQ(listing.files[0].name, std::string("AB00") + stamp + "Q7.dat");
    EXPECT_EQ(listing.files[0].size, 16u);
    // The decoded time becomes the new base, so the next relative time counts from 700000123 and
    // not from 700000000.
    EXPECT_EQ(listing.baseTime, t);

    // A relative time of -5 s, 3-byte size, attributes 0x21.
    const uint16_t rel = 0x8000 | (1 << 13) | (2 << 6) | 0x21;
    // 0xFB 0xFF is -5 as a signed 16-bit number, giving 700000118 s. The descriptor 0xA0A1 asks
    // for two prefix characters and no extension, so "AB" and z make the whole name.
    Bytes next = {0x41, uint8_t(rel), uint8_t(rel >> 8), 'z', 0xFB, 0xFF, 0x01, 0x02, 0x03};
    ASSERT_EQ(Decode(listing, next), Result::Ok);
    ASSERT_EQ(listing.files.size(), 2u);
    EXPECT_EQ(listing.files[1].name, "ABz");
    EXPECT_EQ(listing.files[1].time, int64_t(t - 5) * 1000000);
    EXPECT_EQ(listing.files[1].size, 0x030201u);
    EXPECT_EQ(listing.files[1].attributes, 0x21u);

    ZfsFolderListing shortName;
    // Three characters cannot supply the four prefix characters the record asks for. The bytes
    // themselves are complete, hence InvalidName and not InvalidData.
    shortName.runningName = "ABC";
    EXPECT_EQ(Decode(shortName, file), Result::InvalidName);
}

TEST(ZfsListing, BrokenRecordsAreInvalidData) {
    struct Case {
        const char* legend;
        Bytes bytes;
    } cases[] = {
        {"a text cut short", {0x05, 'a', 'b'}},
        {"a file record without its size", {0x41, 0x00, 0x00, 'a', 1, 2, 3, 4, 0x10}},
        {"an end count that is not the record count + 1", {0x03, 'a', 'b', 'c', 0xC0, 0x01}},
        {"a summary without its values", {0x81, 1, 0, 0, 0, 5}},
    };
    // Each case gets a fresh listing, so no record count or running name carries over from the
    // case before.
    for (const Case& c : cases) {
        ZfsFolderListing listing;
        EXPECT_EQ(Decode(listing, c.bytes), Result::InvalidData) << c.legend;
    }
}

TEST(ZfsListing, ASummaryWithOnlyValueAMarksADeltaAndKeepsItsToken) {
    ZfsFolderListing listing;
    Bytes b = {0x88, 7, 0x44, 0x33, 0x22, 0x11};  // 1-byte count, 4-byte value A only
    for (int i = 0; i < 16; ++i) b.push_back(uint8_t(0xA0 + i));
    // 0xC1 is the end record with a four-byte count: the summary and the end itself make 2.
    b.insert(b.end(), {0xC1, 2, 0, 0, 0});
    ASSERT_EQ(Decode(listing, b), Result::Ok);
    EXPECT_TRUE(listing.delta);
    EXPECT_EQ(listing.summaryCount, 7u);
    EXPECT_EQ(listing.valueA, 0x11223344u);
    EXPECT_EQ(listing.token[15], 0xAF);
    EXPECT_TRUE(listing.Complete());

    uint8_t block[512];
    ByteWriter w(block, sizeof block);
    listing.folderName = "LOGS";
    listing.files.push_back({"A.DAT", 5000000, 77, 3});
    ASSERT_TRUE(listing.Write(w));
    // MaxSize has to be an upper bound for what Write puts out, with the token, folder name and
    // file entry all present.
    EXPECT_LE(w.Offset(), listing.MaxSize());
    ZfsFolderListing back;
    // The reader sees only the bytes written, so Read must consume no more than Write produced.
    ByteReader r(block, w.Offset());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back.folderName, "LOGS");
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files[0].name, "A.DAT");
    EXPECT_EQ(back.files[0].size, 77u);
    EXPECT_EQ(back.token, listing.token);
    EXPECT_TRUE(back.delta);
}

}  // namespace tessaro

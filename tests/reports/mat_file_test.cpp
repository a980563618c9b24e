// The MAT-file writer: golden bytes of the small elements, the header, the buffer's
// chunking and growth, and the refusals that keep a file readable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "reports/mat_file.h"

namespace tessaro {
namespace {

using VexLib::Variant;

// Little-endian words and bytes of an expected element.
struct Bytes {
    // Each method appends to s and returns the object, so an element can be written down as one
    // chain in file order.
    std::string s;
    // Shifts the low byte out first, whatever the host's byte order: (4 << 16) | 5 gives 05 00 04
    // 00.
    Bytes& W(uint32_t w) {
        for (int i = 0; i < 4; ++i) s.push_back(char((w >> (8 * i)) & 0xFF));
        return *this;
    }
    // A literal's bytes, zeros inside it included, padded with zeros.
    template <size_t N>
    Bytes& T(const char (&text)[N], size_t padded) {
        // N counts the literal's closing zero, which is left out, while zeros inside the text are
        // kept. The padded length must not be below N - 1, since resize would then cut the text.
        std::string t(text, N - 1);
        t.resize(padded, '\0');
        s += t;
        return *this;
    }
    // Copies the double as it lies in memory, so unlike W it gives little-endian bytes only on a
    // little-endian host.
    Bytes& D(double d) {
        char b[8];
        std::memcpy(b, &d, 8);
        s.append(b, 8);
        return *this;
    }
};

// Writes one element into a block of its own, without a file or header. ComputeSize has to run
// before Write, since the tag at the front carries the size of everything behind it. A refused
// write returns a marker text that matches no expected element.
std::string Serialise(MATElement& e, size_t room = 4096) {
    std::vector<uint8_t> block(room);
    MATBuffer buffer{block.data(), block.data() + block.size(), block.data()};
    e.ComputeSize();
    if (!e.Write(buffer)) return "<failed>";
    return std::string(reinterpret_cast<const char*>(block.data()), buffer.Used());
}

// A stream that records its write sizes and can fail from a given write on.
class ScriptedStream : public MemoryFileStream {
public:
    bool Write(const void* data, uint32_t n) override {
        // The size is recorded before the failure is decided, so refused writes are counted too.
        writes.push_back(n);
        // The count already includes this write: failFrom 0 refuses the first one, and 1 would let
        // one through.
        if (failFrom >= 0 && int(writes.size()) > failFrom) return false;
        return MemoryFileStream::Write(data, n);
    }
    std::vector<uint32_t> writes;
    // A negative value turns failures off, and a test may change it while the file is open.
    int failFrom = -1;
};

TEST(MatHeader, TextInTheCLocaleThenSpacesVersionAndEndianMark) {
    // std::tm counts years from 1900 and months from 0, so month 2 is March; weekday 2 is Tuesday.
    // The fields are set by hand, which keeps the test independent of the time zone.
    std::tm t{};
    t.tm_year = 2014 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_wday = 2;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 1;
    uint8_t header[128];
    BuildMatHeader(t, header);
    const std::string text =
        "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: Tue Mar 04 09:05:01 2014";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), text.size()), text);
    // The text area is filled with spaces up to byte 124, not with zeros; the last four bytes hold
    // the version and the endian mark.
    for (size_t i = text.size(); i < 124; ++i) ASSERT_EQ(header[i], ' ') << i;
    EXPECT_EQ(header[124], 0x00);
    EXPECT_EQ(header[125], 0x01);
    EXPECT_EQ(header[126], 'I');
    EXPECT_EQ(header[127], 'M');
}

TEST(MatElements, GoldenBytesOfTheSmallCases) {
    const double one = 1.5;
    // The size 64 leaves out the outer 8-byte tag and counts four parts of 16 bytes: flags,
    // dimensions, the name padded to 8, and the data.
    MATArray x("x", mxDOUBLE_CLASS, 1, 1, 1, &one, true);
    EXPECT_EQ(Serialise(x), Bytes()
                                .W(14)
                                .W(64)
                                .W(6)
                                .W(8)
                                .W(mxDOUBLE_CLASS)
                                .W(0)
                                .W(5)
                                .W(8)
                                .W(1)
                                .W(1)
                                .W(1)
                                .W(1)
                                .T("x", 8)
                                .W(9)
                                .W(8)
                                .D(1.5)
                                .s);

    std::unique_ptr<MATArray> abc;
    // Text goes out as two bytes per character. The data tag says 6, the true length, while the
    // two padding bytes are counted only in the outer size: 16 + 16 + 8 + 8 + 6 + 2 = 56.
    ASSERT_EQ(CreateArrayFromVariant("", Variant::Text("abc"), abc), kMatOk);
    EXPECT_EQ(Serialise(*abc), Bytes()
                                   .W(14)
                                   .W(56)
                                   .W(6)
                                   .W(8)
                                   .W(mxCHAR_CLASS)
                                   .W(0)
                                   .W(5)
                                   .W(8)
                                   .W(1)
                                   .W(3)
                                   .W(1)
                                   .W(0)
                                   .W(4)
                                   .W(6)
                                   .T("a\0b\0c\0", 6)
                                   .T("", 2)
                                   .s);

    std::unique_ptr<MATArray> empty;
    // Empty text keeps its data tag with length 0, so the element is 8 bytes shorter than that of
    // "abc": 48.
    ASSERT_EQ(CreateArrayFromVariant("", Variant::Text(""), empty), kMatOk);
    EXPECT_EQ(Serialise(*empty), Bytes()
                                     .W(14)
                                     .W(48)
                                     .W(6)
                                     .W(8)
                                     .W(mxCHAR_CLASS)
                                     .W(0)
                                     .W(5)
                                     .W(8)
                                     .W(1)
                                     .W(0)
                                     .W(1)
                                     .W(0)
                                     .W(4)
                                     .W(0)
                                     .s);

    // Two fields a and bcd: width 4, a names block of 8 bytes.
    MATStruct s("s", 2);
    const uint8_t u = 7;
    ASSERT_EQ(s.AddField("a", std::make_unique<MATArray>("", mxUINT8_CLASS, 1, 1, 1, &u, true)),
              kMatOk);
    ASSERT_EQ(s.AddField("bcd", std::make_unique<MATArray>("", mxUINT8_CLASS, 1, 1, 1, &u, true)),
              kMatOk);
    // Both fields hold the same value and carry no name of their own, so one expected element
    // serves for both; the names stand only in the structure's names block. The single data byte
    // is padded to 8, which gives 16 + 16 + 8 + 8 + 8 = 56.
    const std::string field = Bytes()
                                  .W(14)
                                  .W(56)
                                  .W(6)
                                  .W(8)
                                  .W(mxUINT8_CLASS)
                                  .W(0)
                                  .W(5)
                                  .W(8)
                                  .W(1)
                                  .W(1)
                                  .W(1)
                                  .W(0)
                                  .W(2)
                                  .W(1)
                                  .T("\x07", 8)
                                  .s;
    // The size adds up to 200: 48 for flags, dimensions and name, 8 for the field width, 16 for
    // the names block with its tag, and 8 + 56 for each of the two fields. The width element is
    // the short form, with length 4 and type 5 packed into one word.
    EXPECT_EQ(Serialise(s), Bytes().W(14)
                                    .W(48 + 8 + 2 * 8 + 8 + 8 + 2 * 56)
                                    .W(6)
                                    .W(8)
                                    .W(mxSTRUCT_CLASS)
                                    .W(0)
                                    .W(5)
                                    .W(8)
                                    .W(1)
                                    .W(1)
                                    .W(1)
                                    .W(1)
                                    .T("s", 8)
                                    .W((4 << 16) | 5)
                                    .W(4)
                                    .W(1)
                                    .W(8)
                                    .T("a\0\0\0bcd", 8)
                                    .s +
                                field + field);
    // "bcd" needs three characters and a closing zero, so each name takes 4 bytes and "a" is
    // filled up with zeros.
    EXPECT_EQ(s.FieldNameLength(), 4);

    // No fields: the names block is empty and the width stays 32.
    MATStruct none("", 0);
    EXPECT_EQ(Serialise(none), Bytes()
                                   .W(14)
                                   .W(48 + 8)
                                   .W(6)
                                   .W(8)
                                   .W(mxSTRUCT_CLASS)
                                   .W(0)
                                   .W(5)
                                   .W(8)
                                   .W(1)
                                   .W(1)
                                   .W(1)
                                   .W(0)
                                   .W((4 << 16) | 5)
                                   .W(32)
                                   .W(1)
                                   .W(0)
                                   .s);
}

TEST(MatElements, FieldNamesAreCutTo31AndTheWidthFollowsTheLongest) {
    MATStruct s("", 1);
    const double v = 0;
    ASSERT_EQ(s.AddField(std::string(40, 'n'),
                         std::make_unique<MATArray>("", mxDOUBLE_CLASS, 1, 1, 1, &v, true)),
              kMatOk);
    // Called directly, because the width and the names block are read here without writing the
    // structure.
    s.ComputeSize();
    EXPECT_EQ(s.FieldNameLength(), 32);
    ASSERT_EQ(s.NamesBlock().ByteCount(), 32u);
    // Building the string from a pointer stops at the first zero, so 31 letters also prove that
    // the block ends with one: 31 + 1 = 32 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.NamesBlock().Data())),
              std::string(31, 'n'));
}

TEST(MatElements, DeclaredCountsAndFieldsAgree) {
    MATStruct s("", 1);
    // A null field is reported with the out-of-memory code and does not use up the one declared
    // place, as the next call shows by succeeding.
    EXPECT_EQ(s.AddField("a", nullptr), kMatOutOfMemory);  // no null field
    const double v = 0;
    ASSERT_EQ(s.AddField("a", std::make_unique<MATArray>("", mxDOUBLE_CLASS, 1, 1, 1, &v, true)),
              kMatOk);
    // A field beyond the declared count gets the same code and is not added: the count stays at 1.
    EXPECT_EQ(s.AddField("b", std::make_unique<MATArray>("", mxDOUBLE_CLASS, 1, 1, 1, &v, true)),
              kMatOutOfMemory);
    EXPECT_EQ(s.FieldCount(), 1);
    // Fewer fields than declared are refused when written.
    MATStruct short1("", 2);
    ASSERT_EQ(
        short1.AddField("a", std::make_unique<MATArray>("", mxDOUBLE_CLASS, 1, 1, 1, &v, true)),
        kMatOk);
    EXPECT_EQ(Serialise(short1), "<failed>");
}

TEST(MatElements, Dimensions) {
    // One given dimension still takes two places in the file, 7 and 1, hence 8 bytes.
    MATDimensionsElement d(7);
    EXPECT_EQ(d.ByteCount(), 8u);  // n x 1
    EXPECT_EQ(d.At(1), 1);
    // 25 additions are more than the element can hold. It stops at 19 dimensions, 19 * 4 = 76
    // bytes, and the surplus ones are ignored without an error.
    for (int i = 0; i < 25; ++i) d.AddDimension(2);
    EXPECT_EQ(d.Count(), 19);
    EXPECT_EQ(d.ByteCount(), 76u);

    // The largest cases need 5 * 3 = 15 values, so the shared array covers them all.
    const double data[15] = {};
    // A single column with several pages loses its column dimension: 5 x 1 x 3 becomes 5 x 3. A
    // single row does not collapse this way: 1 x 3 x 5 stays as it is. One page gives two
    // dimensions.
    struct Case {
        int32_t rows, columns, pages;
        std::vector<int32_t> dims;
    } cases[] = {
        {5, 1, 3, {5, 3}}, {5, 1, 1, {5, 1}},    {1, 1, 1, {1, 1}},
        {3, 5, 1, {3, 5}}, {1, 3, 5, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        MATArray a("", mxDOUBLE_CLASS, c.rows, c.columns, c.pages, data, false);
        std::vector<int32_t> got;
        // At least two dimensions are read even if fewer are counted, since the missing second one
        // reads as 1.
        for (int i = 0; i < std::max(2, a.Dimensions().Count()); ++i)
            got.push_back(a.Dimensions().At(i));
        EXPECT_EQ(got, c.dims) << c.rows << " " << c.columns << " " << c.pages;
        EXPECT_EQ(a.RealPart().ByteCount(), uint64_t(8 * c.rows * c.columns * c.pages));
    }
}

TEST(MatElements, VariantValues) {
    // The expected bytes are the bare data, low byte first and without padding: 513 is 2 * 256 + 1
    // and gives 01 02. True is stored as -1, hence FF, and a date is shifted: 0.0 becomes
    // 693960.0.
    struct Case {
        Variant value;
        MatClass cls;
        std::string data;
    } cases[] = {
        {Variant::Bool(true), mxINT8_CLASS, std::string("\xFF", 1)},
        {Variant::I1(-3), mxINT8_CLASS, std::string("\xFD", 1)},
        {Variant::Date(0.0), mxDOUBLE_CLASS, Bytes().D(693960.0).s},
        {Variant::I2(-2), mxINT16_CLASS, std::string("\xFE\xFF", 2)},
        {Variant::I4(5), mxINT32_CLASS, Bytes().W(5).s},
        {Variant::UI1(200), mxUINT8_CLASS, std::string("\xC8", 1)},
        {Variant::UI2(513), mxUINT16_CLASS, std::string("\x01\x02", 2)},
        {Variant::UI4(7), mxUINT32_CLASS, Bytes().W(7).s},
        {Variant::R8(2.5), mxDOUBLE_CLASS, Bytes().D(2.5).s},
        {Variant::UI8(9), mxUINT64_CLASS, Bytes().W(9).W(0).s},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MATArray> a;
        ASSERT_EQ(CreateArrayFromVariant("", c.value, a), kMatOk);
        EXPECT_EQ(a->Class(), c.cls);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->RealPart().Data()),
                              a->RealPart().ByteCount()),
                  c.data);
    }
    std::unique_ptr<MATArray> none;
    // An unsupported type leaves the output pointer empty, so the caller must look at the code
    // before using it.
    EXPECT_EQ(CreateArrayFromVariant("", Variant::Null(), none), kMatNotImplemented);
    EXPECT_EQ(none, nullptr);
}

TEST(MatFileBuffer, OpenWritesTheHeaderOnlyWhenItFits) {
    ScriptedStream stream;
    MATFile small;
    // 100 bytes cannot take the 128-byte header, so Open fails and leaves nothing in the buffer.
    EXPECT_FALSE(small.Open(&stream, 100, 50));
    EXPECT_EQ(small.Buffer().Used(), 0u);
    MATFile file;
    // Exactly the header's size is enough. The header waits in the buffer and reaches the stream
    // at Close; the final length of 128 also shows that the refused file wrote nothing to this
    // shared stream.
    ASSERT_TRUE(file.Open(&stream, 128, 64));
    EXPECT_EQ(file.Buffer().Used(), 128u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(stream.Bytes().size(), 128u);
}

TEST(MatFileBuffer, LargeVariablesGoOutInChunksAndTheBufferGrowsFourfoldAtMost) {
    ScriptedStream stream;
    MATFile file;
    ASSERT_TRUE(file.Open(&stream, 40000, 20000));
    // 160000 bytes of data: four times the capacity less the tags does not fit, so this
    // one (just below) is written after two doublings.
    std::vector<double> values(19000, 0.25);
    MATArray fits("v", mxDOUBLE_CLASS, 19000, 1, 1, values.data(), false);
    ASSERT_TRUE(file.WriteElement(fits));
    // The data alone takes 19000 * 8 = 152000 bytes, so the capacity goes from 40000 to 80000 to
    // 160000.
    EXPECT_EQ(file.Capacity(), 160000u);
    ASSERT_TRUE(file.Close());
    // No single write may exceed 65535 bytes, so the 152000 bytes of data need at least three.
    for (uint32_t n : stream.writes) EXPECT_LE(n, 65535u);
    EXPECT_EQ(stream.Bytes().size(), 128u + 8u + fits.ByteCount());
    // The file must end with the last double. All the values are equal, so the first one can stand
    // in for it in the comparison.
    EXPECT_EQ(std::memcmp(stream.Bytes().data() + stream.Bytes().size() - 8, &values[0], 8), 0);

    // Over four times the capacity: three failed attempts, the buffer at eight times and
    // empty, and the file holds what was written before.
    ScriptedStream second;
    MATFile again;
    ASSERT_TRUE(again.Open(&second, 1000, 500));
    // 600 * 8 = 4800 bytes fit neither 1000 nor 2000 nor 4000. The buffer has grown to 8000 after
    // the third failure, which would be enough, but no fourth attempt is made.
    std::vector<double> big(600, 1.0);
    MATArray tooBig("b", mxDOUBLE_CLASS, 600, 1, 1, big.data(), false);
    EXPECT_FALSE(again.WriteElement(tooBig));
    EXPECT_EQ(again.Capacity(), 8000u);
    EXPECT_EQ(again.Buffer().Used(), 0u);
    EXPECT_TRUE(again.Close());
    // Only the header is there: the failed attempts left no part of the variable in the file.
    EXPECT_EQ(second.Bytes().size(), 128u);
}

TEST(MatFileBuffer, AnElementOverFourGigabytesIsRefusedWithoutGrowing) {
    ScriptedStream stream;
    MATFile file;
    ASSERT_TRUE(file.Open(&stream, 1024, 512));
    const double one = 1;
    // Borrowed data, so nothing of the 8 GiB is allocated or read.
    MATArray huge("h", mxDOUBLE_CLASS, 1 << 20, 1 << 10, 1, &one, false);
    EXPECT_FALSE(file.WriteElement(huge));
    EXPECT_EQ(file.Capacity(), 1024u);
}

TEST(MatFileBuffer, TheFirstStreamFailureEndsEveryLaterWrite) {
    ScriptedStream stream;
    stream.failFrom = 0;
    MATFile file;
    // Open succeeds although the stream already refuses writes, because the header goes only into
    // the buffer.
    ASSERT_TRUE(file.Open(&stream, 1024, 512));
    const double v = 1;
    MATArray a("a", mxDOUBLE_CLASS, 1, 1, 1, &v, false);
    EXPECT_FALSE(file.WriteElement(a));  // the header's flush fails
    EXPECT_TRUE(file.StreamFailed());
    // The stream would accept data again from here on, yet the file must keep refusing: continuing
    // after a lost header would leave a file that nobody can read.
    stream.failFrom = -1;
    EXPECT_FALSE(file.WriteElement(a));
    EXPECT_FALSE(file.WriteValue("b", Variant::R8(1)));
    EXPECT_FALSE(file.WriteMatrix("c", 1, 1, 1, &v));
    // Close reports the earlier failure too, so a caller that checks only its result still learns
    // that the file is incomplete.
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(stream.Bytes().empty());
}

}  // namespace
}  // namespace tessaro

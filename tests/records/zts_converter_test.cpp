/*
 * Checks how stored samples turn into caller-side values, from the choice of a conversion routine
 * to the bytes it writes. A test describes a field through Locator or Explicit, lets setup fill a
 * ZtsConverter, and then calls the function pointers that setup placed in it. Those routines take
 * the converter itself as their last argument and read settings such as the element count from it.
 * Setup must therefore come before a conversion, and a null pointer has to be ruled out first.
 */
#include "records/zts_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tessaro {
namespace {

// Copies the object representation, so values of different types fit into one table and compare
// bit for bit. Expected and actual bytes both follow the host's byte order.
template <class T>
std::vector<uint8_t> Bytes(T v) {
    std::vector<uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

template <class T>
T As(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

ZtsUnitConversion Linear(double factor, double offset) { return ZtsUnitConversion::FromLinear(factor, offset); }

// One element per sample, one padding byte behind it (no block copy).
ZtsConverter Explicit(uint8_t source, uint8_t target, const ZtsUnitConversion& conversion) {
    ZtsConverter c;
    // Sizes are passed in bits. A Word gives 16 bits per element and 24 per sample, so the stride
    // differs from the value width and setup cannot pick the block copy.
    const uint32_t bits = ZtsConverterValueSize(source) * 8;
    SetupZtsConverterExplicit(source, bits, 1, bits + 8, 0, 0, 0, target, conversion, c);
    return c;
}

FieldLocator Locator(uint8_t type, uint8_t elementSize, uint16_t count, uint32_t bitOffset, uint8_t bitWidth = 0,
                     uint8_t fill = 0) {
    FieldLocator l;
    l.type = type;
    l.elementSize = elementSize;
    l.count = count;
    l.bitOffset = bitOffset;
    // Rounds down to the byte holding the first bit: bit offset 6 gives byte 0, bit offset 40
    // gives byte 5.
    l.byteOffset = bitOffset / 8;
    l.bitWidth = bitWidth;
    l.fill = fill;
    return l;
}

struct Case {
    const char* what;
    uint8_t source;
    std::vector<uint8_t> value;
    uint8_t target;
    ZtsUnitConversion conversion;
    std::vector<uint8_t> runResult;
    std::vector<uint8_t> elementResult;  // empty: as the run
};

TEST(ZtsConverter, EveryRuleGivesItsExamples) {
    const ZtsUnitConversion id;
    // A conversion to a narrower integer keeps the low bits: 300.7 becomes 300 and then 300 - 256
    // = 44, and 1000 is 0x3E8, whose low byte 0xE8 reads as -24 in a Char. With a real factor the
    // order matters: the run turns Word 1000 into Char -24 first and then -2.4 into -2, while the
    // element converter computes 1000 * 0.1 = 100 and narrows afterwards. In the last case
    // 16777217 has no exact Float form, so adding 1 before the conversion is what gives 16777218.
    const std::vector<Case> cases = {
        // plain: truncation toward zero, low-order bits, no clamping
        {"Double 300.7 to Byte", kZtsDouble, Bytes(300.7), kZtsByte, id, Bytes(uint8_t(44)), {}},
        {"Double -1 to Byte", kZtsDouble, Bytes(-1.0), kZtsByte, id, Bytes(uint8_t(255)), {}},
        {"Double -2.7 to Char", kZtsDouble, Bytes(-2.7), kZtsChar, id, Bytes(int8_t(-2)), {}},
        {"Float 65537 to Word", kZtsFloat, Bytes(65537.0f), kZtsWord, id, Bytes(uint16_t(1)), {}},
        {"Dword all ones to Double", kZtsDword, Bytes(0xFFFFFFFFu), kZtsDouble, id, Bytes(4294967295.0), {}},
        {"Qword top bit to Double", kZtsQword, Bytes(uint64_t(1) << 63), kZtsDouble, id, Bytes(9223372036854775808.0), {}},
        {"Char -1 to Qword", kZtsChar, Bytes(int8_t(-1)), kZtsQword, id, Bytes(~uint64_t(0)), {}},
        {"Word 1000 to Char wraps", kZtsWord, Bytes(uint16_t(1000)), kZtsChar, id, Bytes(int8_t(-24)), {}},
        {"Short -2 to Dword", kZtsShort, Bytes(int16_t(-2)), kZtsDword, id, Bytes(0xFFFFFFFEu), {}},
        {"Double to Float rounds", kZtsDouble, Bytes(0.1), kZtsFloat, id, Bytes(0.1f), {}},
        {"Float to Double exact", kZtsFloat, Bytes(0.1f), kZtsDouble, id, Bytes(double(0.1f)), {}},
        {"Double 5e9 to Dword via 64 bits", kZtsDouble, Bytes(5e9), kZtsDword, id, Bytes(uint32_t(5000000000ull)), {}},
        {"Double 5e9 to Long wraps mod 2^32", kZtsDouble, Bytes(5e9), kZtsLong, id,
         Bytes(int32_t(uint32_t(5000000000ull))), {}},
        {"NaN to Long gives 0", kZtsDouble, Bytes(std::nan("")), kZtsLong, id, Bytes(int32_t(0)), {}},
        {"Time64 as Double", kZtsTime64, Bytes(int64_t(-5)), kZtsDouble, id, Bytes(-5.0), {}},
        {"Time64 as Int64", kZtsTime64, Bytes(int64_t(1) << 40), kZtsInt64, id, Bytes(int64_t(1) << 40), {}},
        // integer-scaled: whole factor and offset, integer arithmetic
        {"Byte 200 x2+10 to Byte", kZtsByte, Bytes(uint8_t(200)), kZtsByte, Linear(2, 10), Bytes(uint8_t(154)), {}},
        {"Byte 200 x2+10 to Long", kZtsByte, Bytes(uint8_t(200)), kZtsLong, Linear(2, 10), Bytes(int32_t(410)), {}},
        // real-scaled: the run converts to the target first, the element does not
        {"Word 1000 x0.1 to Char", kZtsWord, Bytes(uint16_t(1000)), kZtsChar, Linear(0.1, 0), Bytes(int8_t(-2)),
         Bytes(int8_t(100))},
        {"Word 1000 x0.1 to Double", kZtsWord, Bytes(uint16_t(1000)), kZtsDouble, Linear(0.1, 0), Bytes(100.0), {}},
        {"Double 2.5 x10 to Char", kZtsDouble, Bytes(2.5), kZtsChar, Linear(10, 0), Bytes(int8_t(20)),
         Bytes(int8_t(25))},
        {"Int64 x2 takes the real table", kZtsInt64, Bytes(int64_t(21)), kZtsInt64, Linear(2, 0), Bytes(int64_t(42)), {}},
        {"Long to Float from the integer", kZtsLong, Bytes(int32_t(16777217)), kZtsFloat, Linear(1, 1),
         Bytes(16777218.0f), {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ZtsConverter c = Explicit(k.source, k.target, k.conversion);
        ASSERT_NE(c.convertRun, nullptr);
        ASSERT_NE(c.convertElement, nullptr);
        std::vector<uint8_t> sample = k.value;
        sample.push_back(0xEE);  // the padding byte
        std::vector<uint8_t> run(8, 0), element(8, 0);
        c.convertRun(sample.data(), run.data(), 1, c);
        c.convertElement(sample.data(), element.data(), c);
        run.resize(k.runResult.size());
        element.resize(k.runResult.size());
        EXPECT_EQ(run, k.runResult);
        // An elementResult that is given must be as long as runResult, since both outputs were cut
        // to that length.
        EXPECT_EQ(element, k.elementResult.empty() ? k.runResult : k.elementResult);
    }
}

TEST(ZtsConverter, BitFieldsSignOrZeroExtend) {
    // Read low byte first, the two bytes are 0x03C0; shifted right by 6 and masked to 4 bits this
    // gives 15. A Short source treats the top field bit as a sign and yields -1, a Word source
    // yields 15.
    const uint8_t bytes[] = {0xC0, 0x03};  // bits 6..9 are 1111
    struct {
        uint8_t source, target;
        double expected;
    } cases[] = {{kZtsShort, kZtsShort, -1}, {kZtsWord, kZtsWord, 15}, {kZtsShort, kZtsDouble, -1.0},
                 {kZtsWord, kZtsDouble, 15.0}, {kZtsWord, kZtsQword, 15}};
    for (const auto& k : cases) {
        ZtsConverter c;
        ASSERT_TRUE(SetupZtsConverter(Locator(k.source, 2, 1, 6, 4), 0, 0, 16, k.target, c));
        ASSERT_NE(c.convertRun, nullptr);
        EXPECT_EQ(c.convertElement, nullptr);  // bit fields have no element converter
        uint8_t out[8] = {};
        c.convertRun(bytes, out, 1, c);
        double got = 0;
        switch (k.target) {
            case kZtsShort: got = As<int16_t>(out); break;
            case kZtsWord: got = As<uint16_t>(out); break;
            case kZtsQword: got = double(As<uint64_t>(out)); break;
            default: got = As<double>(out); break;
        }
        EXPECT_EQ(got, k.expected) << int(k.source) << "->" << int(k.target);
    }
    // A 12-bit field over three samples of 3 bytes, at bit 4 of each: reads 0xABC, 0x001, 0xFFF.
    const uint8_t packed[] = {0xC0, 0xAB, 0x00, 0x10, 0x00, 0x00, 0xF0, 0xFF, 0x00};
    ZtsConverter c;
    SetupZtsConverter(Locator(kZtsWord, 2, 1, 4, 12), 0, 0, 24, kZtsLong, c);
    int32_t out[3] = {};
    c.convertRun(packed, out, 3, c);
    EXPECT_EQ(out[0], 0xABC);
    EXPECT_EQ(out[1], 0x001);
    // Twelve set bits stay 4095 in the signed Long target because the Word source is unsigned.
    EXPECT_EQ(out[2], 0xFFF);
}

// Setup returns true here although it leaves convertRun null, so the return value alone does not
// say that a run can be converted. Callers need to test the pointer as well.
TEST(ZtsConverter, EmptyCellsLeaveTheRunConverterEmpty) {
    ZtsConverter c;
    EXPECT_TRUE(SetupZtsConverter(Locator(kZtsShort, 2, 1, 6, 4), 0, 0, 16, kZtsFloat, c));
    EXPECT_EQ(c.convertRun, nullptr);
    FieldLocator scaled = Locator(kZtsWord, 2, 1, 6, 4);
    // A unit conversion on a bit field leaves the pointer null even for Word to Double, which
    // works unscaled.
    scaled.toCaller = Linear(0.5, 0);
    EXPECT_TRUE(SetupZtsConverter(scaled, 0, 0, 16, kZtsDouble, c));
    EXPECT_EQ(c.convertRun, nullptr);
    EXPECT_TRUE(SetupZtsConverter(Locator(kZtsLong, 4, 1, 6, 4), 0, 0, 32, kZtsDouble, c));
    EXPECT_EQ(c.convertRun, nullptr);
    EXPECT_TRUE(SetupZtsConverter(Locator(kZtsString, 4, 1, 0), 0, 0, 32, kZtsDouble, c));
    EXPECT_EQ(c.convertRun, nullptr);
    // a member without storage is the sample number
    EXPECT_TRUE(SetupZtsConverter(Locator(kZtsDword, 0, 1, 0), 0, 0, 32, kZtsDword, c));
    EXPECT_EQ(c.convertRun, nullptr);
    EXPECT_EQ(c.elementBits, 0u);
}

TEST(ZtsConverter, PackedSamplesAreOneBlockCopyAndOthersSkipTheirNeighbours) {
    const int16_t values[] = {1, -2, 300, -32768, 7};
    ZtsConverter c;
    // Element index -1 asks for the whole field. The 16-bit stride equals the value width, which
    // leaves no gaps and permits the block copy.
    SetupZtsConverter(Locator(kZtsShort, 2, 1, 0), -1, 0, 16, kZtsShort, c);
    int16_t out[5] = {};
    c.convertRun(reinterpret_cast<const uint8_t*>(values), out, 5, c);
    EXPECT_EQ(std::memcmp(out, values, sizeof values), 0);
    ZtsConverter copy = c;

    // one byte of another member in each sample: the plain converter steps over it
    const uint8_t samples[] = {1, 0, 0xAA, 0xFE, 0xFF, 0xBB, 0x2C, 0x01, 0xCC};
    SetupZtsConverter(Locator(kZtsShort, 2, 1, 0), -1, 0, 24, kZtsShort, c);
    // Different pointers show that setup chose another routine once the stride grew to 24 bits.
    EXPECT_NE(c.convertRun, copy.convertRun);
    c.convertRun(samples, out, 3, c);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(out[2], 300);

    // Time64 read as Int64 over packed samples is the same block copy
    ZtsConverter t;
    SetupZtsConverter(Locator(kZtsTime64, 8, 1, 0), -1, 0, 64, kZtsInt64, t);
    ZtsConverter i;
    SetupZtsConverter(Locator(kZtsInt64, 8, 1, 0), -1, 0, 64, kZtsInt64, i);
    EXPECT_EQ(t.convertRun, i.convertRun);
}

TEST(ZtsConverter, RunsOfSeveralSamplesAgreeWithTheElementConverter) {
    // 7 samples (one pass of four and three single ones), 3 elements each, 2 padding bytes
    std::vector<uint8_t> data;
    for (int s = 0; s < 7; ++s) {
        for (int e = 0; e < 3; ++e) {
            const int16_t v = int16_t(s * 1000 - e * 777);
            data.push_back(uint8_t(v));
            // The cast to unsigned comes before the shift so that negative values give their plain
            // high byte; low byte first is the stored order.
            data.push_back(uint8_t(uint16_t(v) >> 8));
        }
        data.push_back(0x55);
        data.push_back(0x66);
    }
    FieldLocator l = Locator(kZtsShort, 2, 3, 0);
    l.toCaller = Linear(0.01, 0);
    ZtsConverter all;
    SetupZtsConverter(l, -1, 0, 64, kZtsDouble, all);
    std::vector<double> out(21, 0.0);
    all.convertRun(data.data(), out.data(), 7, all);
    for (int s = 0; s < 7; ++s)
        for (int e = 0; e < 3; ++e) EXPECT_DOUBLE_EQ(out[size_t(s * 3 + e)], (s * 1000 - e * 777) * 0.01);
    // element 2 alone
    ZtsConverter one;
    SetupZtsConverter(l, 2, 0, 64, kZtsDouble, one);
    // Picking one element is done by moving the offset, 2 * 16 = 32 bits, and reducing the count
    // to 1; the stride stays that of the sample.
    EXPECT_EQ(one.elementCount, 1u);
    EXPECT_EQ(one.bitOffset, 32u);
    std::vector<double> column(7);
    // Converts five samples from sample 2 on. Output positions follow the sample number, so sample
    // 2 goes to column[2] with 446 * 0.01 and sample 6 to column[6] with 4446 * 0.01.
    ASSERT_TRUE(ConvertSampleRange(data.data(), column.data(), 8, one, 2, 5));
    EXPECT_DOUBLE_EQ(column[2], (2000 - 1554) * 0.01);
    EXPECT_DOUBLE_EQ(column[6], (6000 - 1554) * 0.01);
    // a sample count of 0 and an element count of 0 write nothing
    std::vector<double> untouched(3, 9.0);
    all.convertRun(data.data(), untouched.data(), 0, all);
    ZtsConverter none = all;
    none.elementCount = 0;
    none.convertRun(data.data(), untouched.data(), 7, none);
    EXPECT_EQ(untouched, std::vector<double>(3, 9.0));
}

TEST(ZtsConverter, SetupChoosesTypesOffsetsAndNoDataValues) {
    ZtsConverter c;
    // requested type 0: the stored type without a unit conversion, Double with one
    SetupZtsConverter(Locator(kZtsLong, 4, 1, 0), 0, 0, 32, 0, c);
    EXPECT_EQ(c.targetType, kZtsLong);
    FieldLocator scaled = Locator(kZtsLong, 4, 1, 0);
    scaled.toCaller = Linear(0.1, 0);
    SetupZtsConverter(scaled, 0, 0, 32, 0, c);
    EXPECT_EQ(c.targetType, kZtsDouble);

    // element 2 of a Short array at bit 40; all elements
    SetupZtsConverter(Locator(kZtsShort, 2, 5, 40), 2, 0, 160, kZtsShort, c);
    EXPECT_EQ(c.bitOffset, 72u);
    EXPECT_EQ(c.elementCount, 1u);
    SetupZtsConverter(Locator(kZtsShort, 2, 5, 40), -1, 0, 160, kZtsShort, c);
    EXPECT_EQ(c.bitOffset, 40u);
    EXPECT_EQ(c.elementCount, 5u);

    // fill byte 0xFF as the no-data value in Double
    struct {
        uint8_t type, size;
        double expected;
    } fills[] = {{kZtsShort, 2, -1.0}, {kZtsWord, 2, 65535.0}, {kZtsLong, 4, -1.0}, {kZtsDword, 4, 4294967295.0}};
    for (const auto& f : fills) {
        SetupZtsConverter(Locator(f.type, f.size, 1, 0, 0, 0xFF), 0, 0, 64, kZtsDouble, c);
        // The fill byte is repeated over the stored width, read in the stored type and then
        // converted: 0xFFFF is -1 as a Short but 65535 as a Word.
        EXPECT_EQ(As<double>(c.noDataValue), f.expected) << int(f.type);
    }
}

TEST(ZtsConverter, FixedStringsAreCopiedByteByByte) {
    const char text[] = "abcdefghijkl" "ABCDEFGHIJKL" "mnopqrstuvwx" "0123456789ab";  // 2 samples of 2 strings
    ZtsConverter c;
    SetupZtsConverter(Locator(kZtsFixedString, 12, 2, 0), 0, 0, 192, kZtsFixedString, c);
    ASSERT_NE(c.convertRun, nullptr);
    // Counts characters, not strings: one string of 12 bytes per sample.
    EXPECT_EQ(c.elementCount, 12u);
    char out[48] = {};
    c.convertRun(reinterpret_cast<const uint8_t*>(text), out, 2, c);
    // With index 0 the 24-byte stride jumps over the second string of each sample, so the
    // upper-case text is left out.
    EXPECT_EQ(std::string(out, 24), std::string("abcdefghijkl" "mnopqrstuvwx"));
    SetupZtsConverter(Locator(kZtsFixedString, 12, 2, 0), -1, 0, 192, kZtsFixedString, c);
    EXPECT_EQ(c.elementCount, 24u);
    c.convertRun(reinterpret_cast<const uint8_t*>(text), out, 2, c);
    EXPECT_EQ(std::string(out, 48), std::string(text, 48));
}

TEST(ZtsConverter, RescaleRetargetsUnitsAndType) {
    ZtsConverter c;
    SetupZtsConverter(Locator(kZtsWord, 2, 1, 0, 0, 0xFF), 0, 0, 16, kZtsWord, c);
    ASSERT_TRUE(RescaleZtsConverter(c, 0.5, 1.0, kZtsDouble));
    const uint16_t v = 10;
    double out = 0;
    c.convertRun(reinterpret_cast<const uint8_t*>(&v), &out, 1, c);
    EXPECT_EQ(out, 6.0);
    // The no-data value moves along with the scaling, to 32768.5, so it can still be compared with
    // converted samples.
    EXPECT_EQ(As<double>(c.noDataValue), 65535 * 0.5 + 1.0);
    // a bit field cannot be scaled: false, the element converter and no-data value stay
    SetupZtsConverter(Locator(kZtsWord, 2, 1, 0, 4), 0, 0, 16, kZtsWord, c);
    EXPECT_FALSE(RescaleZtsConverter(c, 2.0, 0.0, 0));
}

TEST(ZtsConverter, FillsSampleNumbersAndValues) {
    uint32_t dwords[3] = {};
    // Sample numbers count from 1: starting at index 10, three entries become 11, 12 and 13.
    FillSampleNumbers(dwords, 10, 3, kZtsDword);
    EXPECT_EQ(dwords[0], 11u);
    EXPECT_EQ(dwords[2], 13u);
    // Preset to all ones, so a fill that wrote only the low half of a 64-bit entry would be
    // noticed.
    uint64_t wide[3] = {~0ull, ~0ull, ~0ull};
    FillSampleNumbers(wide, 10, 3, kZtsInt64);
    EXPECT_EQ(wide[1], 12u);
    double reals[3] = {};
    FillSampleNumbers(reals, 10, 3, kZtsDouble);
    EXPECT_EQ(reals[2], 13.0);
    uint8_t bytes[2] = {};
    FillSampleNumbers(bytes, 255, 2, kZtsByte);  // low 8 bits of 256 and 257
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    float floats[2] = {};
    // The value is taken as unsigned; read as signed it would give -1. The nearest Float is
    // 4294967296, for the expected literal as well.
    FillValue(floats, 0xFFFFFFFFu, 2, kZtsFloat);
    EXPECT_EQ(floats[1], 4294967295.0f);
    uint8_t untouched[4] = {9, 9, 9, 9};
    FillValue(untouched, 1, 4, kZtsString);
    EXPECT_EQ(untouched[0], 9);
}

TEST(ZtsConverter, FitsRefusesFieldsReachingPastTheRecord) {
    ZtsConverter c;
    SetupZtsConverter(Locator(kZtsDouble, 8, 2, 32), -1, 0, 160, kZtsDouble, c);
    // The end is 32 + 2 * 64 = 160 bits, exactly 20 bytes, so a record one byte shorter is
    // refused.
    EXPECT_TRUE(ZtsConverterFits(c, 20));
    EXPECT_FALSE(ZtsConverterFits(c, 19));
    // an element size that understates the type is measured by the type
    SetupZtsConverter(Locator(kZtsDouble, 1, 1, 0), -1, 0, 8, kZtsDouble, c);
    // The stated size of 1 byte would fit, but reading a Double takes 8.
    EXPECT_FALSE(ZtsConverterFits(c, 1));
}

}  // namespace
}  // namespace tessaro

/*
 * Pins down how typed values are described, stored, converted and parsed. The first tests build
 * structure definitions and check packed offsets, copying, lookup by name or alias, and the
 * attribute list. The later ones set a ZtsValue to one kind and read it back through its
 * converters, as text or after ConvertTo, then check parsing, ownership and comparison. Much of
 * the weight lies on edges: halves, sign extension, overflow, NaN, missing data and refused input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "records/zts_types.h"

namespace tessaro {

TEST(ZtsTypes, DefinitionsAndNames) {
    ZtsStructureDef s;
    s.Begin("Sample");
    ASSERT_TRUE(s.AddMember("speed", kZtsFloat, "m/s", 0.01f));
    EXPECT_EQ(s.members[0].def->code, 0x6B);
    EXPECT_EQ(s.members[0].def->size, 4);
    EXPECT_STREQ(ZtsTypeName(s.members[0].def->code), "Float");

    ZtsStructureDef t;
    t.Begin("T");
    t.AddMember("a", kZtsByte);
    t.AddArray("b", kZtsShort, 3);
    // Members are packed without padding: 1 byte, then 3 * 2, then 8 make 15, so the double starts
    // at the odd offset 7.
    t.AddMember("c", kZtsDouble);
    ASSERT_TRUE(t.UpdateSize());
    EXPECT_EQ(t.size, 15);
    EXPECT_EQ(t.members[0].offset, 0);
    EXPECT_EQ(t.members[1].offset, 1);
    EXPECT_EQ(t.members[2].offset, 7);
    // Member lookup ignores case and answers with the stored member itself, or null when there is
    // none.
    EXPECT_EQ(t.FindMember("B"), &t.members[1]);
    EXPECT_EQ(t.FindMember("d"), nullptr);

    EXPECT_EQ(ZtsKindFromName("STRUCT"), kZtsStructure);
    EXPECT_EQ(ZtsKindFromName("structure"), kZtsStructure);
    EXPECT_EQ(ZtsKindFromName("ulonglong"), kZtsQword);
    EXPECT_EQ(ZtsKindFromName("banana"), kZtsNoData);
    // A code without a name gives an empty string rather than null, so the result can be compared
    // or printed directly.
    EXPECT_STREQ(ZtsTypeName(20), "");

    // A structure may not grow past what 16-bit offsets address.
    ZtsStructureDef big;
    // 8000 doubles take 64000 bytes and fit. Another 1000 would reach 72000, and 9000 are 72000 by
    // themselves. A refused array leaves the member list as it was, hence one member at the end.
    big.Begin("Big");
    EXPECT_TRUE(big.AddArray("a", kZtsDouble, 8000));
    EXPECT_FALSE(big.AddArray("b", kZtsDouble, 1000));
    EXPECT_FALSE(big.AddArray("c", kZtsDouble, 9000));
    EXPECT_EQ(big.members.size(), 1u);
}

TEST(ZtsTypes, CloneSharesNothing) {
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin("S");
    s->alias = "Alias";
    s->AddArray2D("grid", kZtsWord, 2, 2, "mm");
    s->attributes.Set("k", "v");
    s->UpdateSize();
    std::unique_ptr<ZtsTypeDef> copy = s->Clone();
    // The original is destroyed before the copy is read, so a definition still shared between the
    // two would dangle here.
    s.reset();
    auto* c = dynamic_cast<ZtsStructureDef*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->alias, "Alias");
    EXPECT_EQ(c->size, 8);
    // Clone keeps the alias, size and members but not the attributes: the "k" set above is gone
    // from the copy.
    EXPECT_EQ(c->attributes.GetCount(), 0u);
    auto* grid = dynamic_cast<ZtsArrayDef*>(c->members[0].def.get());
    ASSERT_NE(grid, nullptr);
    // A two-dimensional array is an array of rows: the element is itself an array of two words, 2
    // * 2 = 4 bytes, and two rows give the 8 above.
    EXPECT_EQ(grid->element->size, 4);
}

TEST(ZtsTypes, DefinitionListFindsByNameOrAlias) {
    ZtsDefinitionList list;
    auto a = std::make_unique<ZtsStructureDef>();
    a->Begin("RiverSetup");
    a->alias = "Setup";
    list.Add(std::move(a));
    // This definition is given no name, yet the search for an empty name below must not find it.
    list.Add(std::make_unique<ZtsTypeDef>(kZtsByte, 1));
    EXPECT_NE(list.FindByName("riversetup"), nullptr);
    // The alias counts only when the second argument asks for it; the plain search sees just
    // "RiverSetup".
    EXPECT_EQ(list.FindByName("setup"), nullptr);
    EXPECT_NE(list.FindByName("SETUP", true), nullptr);
    EXPECT_EQ(list.FindByName(""), nullptr);
    list.DeleteAll();
    EXPECT_EQ(list.GetCount(), 0);
    list.Free();
}

TEST(ZtsTypes, AttributeList) {
    ZtsAttributeList a;
    a.Set("Length", "12x");
    a.Set("name", "abc");
    // Keys match ignoring case, so this replaces the "12x" stored under "Length" and the count
    // stays 2.
    a.Set("LENGTH", "7");
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_EQ(a.GetNumber("length", -1), 7);
    // The second argument answers for a missing key, the third for a key whose text is not a
    // number, such as "abc".
    EXPECT_EQ(a.GetNumberOr("name", -1, -2), -2);
    EXPECT_EQ(a.GetNumberOr("none", -1, -2), -1);
    EXPECT_STREQ(a.GetText("missing", "d"), "d");
}

TEST(ZtsValues, RoundingAndWidths) {
    struct Case {
        double x;
        int32_t expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4, -2}, {0.5, 1}, {-0.49, 0}};
    // Halves round away from zero at each width and from both float and double: 2.5 gives 3 and
    // -2.5 gives -3.
    for (const Case& c : cases) {
        ZtsValue f;
        f.SetFloat(float(c.x));
        EXPECT_EQ(f.ToInt32(), c.expected) << c.x;
        EXPECT_EQ(ZtsValue(c.x).ToInt16(), c.expected) << c.x;
        EXPECT_EQ(ZtsValue(c.x).ToInt8(), c.expected) << c.x;
    }
    // The rounding has to happen in 64 bits, as the result lies outside the 32-bit range.
    EXPECT_EQ(ZtsValue(3000000000.5).ToInt64(), 3000000001LL);
    EXPECT_EQ(ZtsValue(-3000000000.5).ToInt64(), -3000000001LL);
    // Text is a 32-bit decimal reading, sign-extended.
    EXPECT_EQ(ZtsValue("3000000000").ToInt64(), int64_t(int32_t(3000000000u)));
    EXPECT_EQ(ZtsValue("  -42xyz").ToInt64(), -42);
    // The text is read in full first and then cut to its low 16 bits: 70000 becomes 4464.
    EXPECT_EQ(ZtsValue("70000").ToInt16(), int16_t(70000 & 0xFFFF));
    // Signed kinds stay negative, unsigned ones are zero-extended.
    ZtsValue v;
    v.SetChar(-1);
    EXPECT_EQ(v.ToInt16(), -1);
    EXPECT_EQ(v.ToInt32(), -1);
    EXPECT_EQ(v.ToInt64(), -1);
    v.SetByte(200);
    EXPECT_EQ(v.ToInt16(), 200);
    v.SetShort(-2);
    EXPECT_EQ(v.ToInt32(), -2);
    EXPECT_EQ(v.ToInt64(), -2);
    v.SetWord(65534);
    EXPECT_EQ(v.ToInt32(), 65534);
    v.SetLong(-7);
    EXPECT_EQ(v.ToInt64(), -7);
    // These are the same bits as the -7 above, but the unsigned kind reads them as 4294967289.
    v.SetDword(0xFFFFFFF9u);
    EXPECT_EQ(v.ToInt64(), 0xFFFFFFF9LL);
    v.SetLong(0x12345678);
    EXPECT_EQ(v.ToInt16(), 0x5678);
    EXPECT_EQ(v.ToInt8(), 0x78);
    // Doubles beyond the 64-bit range saturate instead of overflowing.
    EXPECT_EQ(ZtsValue(1e300).ToInt64(), INT64_MAX);
    EXPECT_EQ(ZtsValue(std::nan("")).ToInt32(), 0);
}

TEST(ZtsValues, DoubleAndTimeReaders) {
    ZtsValue none;
    EXPECT_TRUE(std::isnan(none.ToDouble()));
    EXPECT_TRUE(std::isnan(none.ToFloat()));
    ZtsValue v;
    v.SetShort(-3);
    EXPECT_EQ(v.ToDouble(), -3.0);
    // Only the top bit is set, so a reading through a signed type would turn the result negative.
    v.SetQword(1ull << 63);
    EXPECT_EQ(v.ToDouble(), 9223372036854775808.0);
    EXPECT_EQ(ZtsValue(" 1.5e2").ToDouble(), 150.0);
    // Text is read as decimal, so the reading stops at the x and leaves 0.
    EXPECT_EQ(ZtsValue("0x10").ToDouble(), 0.0);
    v.SetTime64(-5);
    EXPECT_EQ(v.ToDouble(), -5.0);
    EXPECT_EQ(v.ToTime64(), -5);
    v.SetLong(-1);
    // ToTime64 zero-extends even the signed 32-bit kind, unlike ToInt64, which keeps -1.
    EXPECT_EQ(v.ToTime64(), 0xFFFFFFFFLL);
    // Doubles are truncated towards zero for a time, whereas ToInt32 rounds.
    EXPECT_EQ(ZtsValue(-2.9).ToTime64(), -2);
    // Times count microseconds from 2000/01/01: one day plus 1.5 s is 86401.5 s.
    EXPECT_EQ(ZtsValue("2000/01/02 00:00:01.500").ToTime64(), 86401500000LL);
    EXPECT_EQ(ZtsValue("not a time").ToTime64(), 0);
}

TEST(ZtsValues, TextForms) {
    char buffer[ZtsValue::kZtsTextBufferSize];
    ZtsValue v;
    v.SetInt64(-5);
    EXPECT_STREQ(v.ToText(buffer), "-5");
    v.SetQword(~0ull);
    EXPECT_STREQ(v.ToText(buffer), "18446744073709551615");
    v.SetByte(200);
    EXPECT_STREQ(v.ToText(buffer), "200");
    v.SetChar(-1);
    EXPECT_STREQ(v.ToText(buffer), "-1");
    v.SetTime64(0);
    EXPECT_STREQ(v.ToText(buffer), "2000/01/01 00:00:00.000");
    // 4383 days lead to 2012/01/01, 31 more pass January and 28 more reach the leap day; 1234000
    // microseconds add 1.234 s.
    v.SetTime64(4442LL * 86400 * 1000000 + 1234000);
    EXPECT_STREQ(v.ToText(buffer), "2012/02/29 00:00:01.234");
    ZtsValue none;
    EXPECT_STREQ(none.ToText(buffer), "");

    v.SetWord(7);
    v.ConvertTo(kZtsString);
    EXPECT_EQ(v.GetKind(), kZtsString);
    EXPECT_STREQ(v.GetText(), "7");
    v.SetTime64(123456789);
    // ConvertTo carries the microseconds over into the new kind, although ToInt64 on a Time64
    // itself answers 0.
    v.ConvertTo(kZtsInt64);
    EXPECT_EQ(v.GetKind(), kZtsInt64);
    EXPECT_EQ(v.ToInt64(), 123456789);

    ASSERT_TRUE(v.FromText("0x1F", kZtsByte));
    EXPECT_EQ(v.ToInt32(), 31);
    // The two hexadecimal halves are high and low: 1 * 2^32 + 2.
    ASSERT_TRUE(v.FromText("00000001:00000002", kZtsQword));
    EXPECT_EQ(v.ToUInt64(), (1ull << 32) + 2);
    ASSERT_TRUE(v.FromText("2.25", kZtsFloat));
    EXPECT_EQ(v.ToDouble(), 2.25);
    // A refused kind leaves the value untouched, so it is still the float from the line before.
    EXPECT_FALSE(v.FromText("1", kZtsInfo));
    EXPECT_EQ(v.GetKind(), kZtsFloat);
}

TEST(ZtsValues, ParseNumberPicksTheSmallestKind) {
    struct Case {
        const char* text;
        uint8_t kind;
        double value;
    } cases[] = {
        {"0xA", kZtsByte, 10},         {"0xABC", kZtsWord, 0xABC},
        {"0xABCDE", kZtsDword, 0xABCDE}, {"0x123456789", kZtsQword, 0x123456789},
        {"0x", kZtsByte, 0},           {"-5", kZtsLong, -5},
        {"-2147483647", kZtsInt64, -2147483647.0}, {"4294967295", kZtsQword, 4294967295.0},
        {"4294967294", kZtsDword, 4294967294.0}, {"12.75", kZtsDouble, 12.75},
        {"-0.5", kZtsDouble, -0.5},    {"", kZtsNoData, 0},
    };
    for (const Case& c : cases) {
        ZtsValue v;
        v.ParseNumber(c.text);
        EXPECT_EQ(v.GetKind(), c.kind) << c.text;
        // No data reads as NaN, which equals nothing, so only the kind can be checked for it.
        if (c.kind != kZtsNoData) {
            EXPECT_EQ(v.ToDouble(), c.value) << c.text;
        }
    }
    ZtsValue nan;
    nan.ParseNumber("nan");
    EXPECT_EQ(nan.GetKind(), kZtsDouble);
    EXPECT_TRUE(std::isnan(nan.ToDouble()));
}

TEST(ZtsValues, OwnershipAndCompare) {
    ZtsValue source("abc");
    ZtsValue copy;
    copy.Assign(source);
    source.Clear();
    EXPECT_EQ(source.GetKind(), kZtsNoData);
    EXPECT_STREQ(copy.GetText(), "abc");
    // The size of a text leaves out its terminating zero.
    EXPECT_EQ(copy.GetDataSize(), 3u);
    ZtsValue moved(std::move(copy));
    EXPECT_STREQ(moved.GetText(), "abc");
    moved.SetFloat(1.5f);
    EXPECT_EQ(moved.GetKind(), kZtsFloat);
    EXPECT_EQ(moved.GetDataSize(), 4u);

    ZtsValue a, b;
    a.SetChar(-1);
    b.SetDword(1);
    // Between different kinds the result depends on which side asks: -1 one way and 0 the other,
    // so swapping the operands does not simply flip the sign.
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 0);
    a.SetDouble(1.0);
    b.SetDouble(2.0);
    EXPECT_NE(a.Compare(b), 0);
    EXPECT_EQ(a.Compare(a), 0);
    a.SetFloat(1.0f);
    EXPECT_EQ(a.Compare(b), -1);
    ZtsValue x("abc"), y("abd");
    EXPECT_EQ(x.Compare(y), -1);
    EXPECT_EQ(y.Compare(x), 1);
}

}  // namespace tessaro

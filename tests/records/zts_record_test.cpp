/*
 * Checks unit conversion, the unit table, time parsing and record access by path. A definition is
 * built from the inside out with its sizes updated before use, and a ZtsRecord then pairs it with
 * bytes that it either borrows or copies. Reading a field resolves its path to a definition and
 * byte offset, takes the stored number, and applies the member's scale and units; writing goes the
 * other way. The expected values come from the packed layout of SetupDefinition, in which Edges
 * begins at byte 4 and an Edge takes 14 bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "records/zts_record.h"
#include "records/zts_units.h"

namespace tessaro {

namespace {

double Converted(double x, const char* from, const char* to) {
    return ConvertZtsUnits(ZtsValue(x), from, to).ToDouble();
}

// Setup { Long Count; Edge Edges[2]; } with Edge { Float(m, 0.01) DistanceToBank;
// Short(C, 0.01) Temp; FixedString(8) Name; }.
std::unique_ptr<ZtsStructureDef> SetupDefinition() {
    auto edge = std::make_unique<ZtsStructureDef>();
    edge->Begin("Edge");
    edge->AddMember("DistanceToBank", kZtsFloat, "m", 0.01f);
    edge->AddMember("Temp", kZtsShort, "C", 0.01f);
    edge->AddFixedString("Name", 8);
    // The edge needs its size, 4 + 2 + 8 = 14 bytes, before it moves into the array, because the
    // size of Setup builds on it. After the move the pointer edge must not be used.
    edge->UpdateSize();
    auto setup = std::make_unique<ZtsStructureDef>();
    setup->Begin("Setup");
    setup->AddMember("Count", kZtsLong);
    setup->AddArrayOf("Edges", std::move(edge), 2);
    setup->UpdateSize();
    return setup;
}

}  // namespace

TEST(ZtsUnits, ConversionCases) {
    EXPECT_DOUBLE_EQ(Converted(1, "m", "ft"), 3.28084);
    EXPECT_DOUBLE_EQ(Converted(1, "ft", "m"), 1 / 3.28084);
    EXPECT_DOUBLE_EQ(Converted(100, "C", "F"), 212);
    EXPECT_DOUBLE_EQ(Converted(212, "F", "C"), 100);
    EXPECT_NEAR(Converted(373.15, "K", "F"), 212, 1e-9);
    EXPECT_DOUBLE_EQ(Converted(1, "M", "FT"), 3.28084);
    // Units of different quantities, an unknown name and an empty source unit come back as NoData,
    // not as a number.
    EXPECT_TRUE(ConvertZtsUnits(ZtsValue(1.0), "m", "s").IsNoData());
    EXPECT_TRUE(ConvertZtsUnits(ZtsValue(1.0), "m", "furlong").IsNoData());
    EXPECT_TRUE(ConvertZtsUnits(ZtsValue(1.0), "", "m").IsNoData());

    ZtsUnitConversion c;
    ASSERT_TRUE(ZtsUnitConversion::Setup("cm", 1, "mm", 1, c));
    EXPECT_EQ(c.identity, 0u);
    EXPECT_DOUBLE_EQ(c.factor, 10);
    EXPECT_EQ(c.integerFactor, 10);
    ASSERT_TRUE(ZtsUnitConversion::Setup("m", 0.1f, "m", 1, c));
    EXPECT_FLOAT_EQ(float(c.factor), 0.1f);
    // Zero marks a factor that is not whole, so the conversion has to run in floating point.
    EXPECT_EQ(c.integerFactor, 0);
    ASSERT_TRUE(ZtsUnitConversion::Setup("", 1, "", 1, c));
    EXPECT_EQ(c.identity, 1u);

    // Integer members convert with integer arithmetic when the factor is whole.
    ZtsValue stored;
    stored.SetShort(25);
    ZtsValue r = ConvertZtsUnits(stored, "m", "cm");
    EXPECT_EQ(r.GetKind(), kZtsLong);
    EXPECT_EQ(r.ToInt32(), 2500);
    // 25 * 0.5 = 12.5 cannot stay an integer, so the result kind changes from Long to Double.
    r = ConvertZtsUnits(stored, "m", 0.5f, "m", 1.0f);
    EXPECT_EQ(r.GetKind(), kZtsDouble);
    EXPECT_DOUBLE_EQ(r.ToDouble(), 12.5);
}

TEST(ZtsUnits, TableLookup) {
    const ZtsUnit* table = ZtsUnitTable();
    bool found = false;
    EXPECT_EQ(FindZtsUnit("M", table, kZtsUnitCount, &found), 34);
    EXPECT_TRUE(found);
    EXPECT_EQ(FindZtsUnit("%", table, kZtsUnitCount, &found), 0);
    EXPECT_EQ(FindZtsUnit("yard/s", table, kZtsUnitCount, &found), 67);
    // A miss still returns an index, here the one after yard/s, so only found tells a hit from a
    // miss.
    EXPECT_EQ(FindZtsUnit("zzz", table, kZtsUnitCount, &found), 68);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindZtsUnit("m", table, 0, &found), -1);
    for (int32_t i = 0; i < kZtsUnitCount; ++i) {
        EXPECT_EQ(FindZtsUnit(table[i].name, table, kZtsUnitCount, &found), i) << table[i].name;
        // A base unit names no base of its own, so a conversion reaches it in one step from its
        // entry.
        const ZtsUnit& base = table[table[i].baseIndex];
        EXPECT_EQ(base.base[0], 0) << table[i].name;
    }
}

TEST(ZtsUnits, ParseTime) {
    EXPECT_EQ(ParseZtsTime("2000/01/01 00:00:00.000"), 0);
    // Times count microseconds from the start of 2000. Up to 2012 there are 12 * 365 + 3 = 4383
    // days, and 31 + 28 more lead to 29 February.
    EXPECT_EQ(ParseZtsTime("2012/02/29 00:00:00.000"), 4442LL * 86400 * 1000000);
    EXPECT_EQ(ParseZtsTime("2012"), ParseZtsTime("2012/01/01 00:00:00.000"));
    // Malformed text gives 0, which is also the value of the epoch itself.
    EXPECT_EQ(ParseZtsTime("2012/13/01 00:00:00.000"), 0);
    EXPECT_EQ(ParseZtsTime("2001/03/01   10:20:30.400"), ParseZtsTime("2001/03/01 10:20:30.400"));
    EXPECT_EQ(ParseZtsTime("2001-03-01"), 0);
}

TEST(ZtsRecords, PathsInEverySpelling) {
    std::unique_ptr<ZtsStructureDef> setup = SetupDefinition();
    ASSERT_EQ(setup->size, 4 + 2 * 14);
    uint16_t offset = 0;
    const char* spellings[] = {"Edges[1].DistanceToBank", "edges.1.distancetobank",
                               "Setup.Edges[1].DistanceToBank", "  Edges[1]DistanceToBank"};
    for (const char* path : spellings) {
        const ZtsTypeDef* d = ResolveZtsPath(setup.get(), path, &offset);
        ASSERT_NE(d, nullptr) << path;
        EXPECT_EQ(d->code, 0x6B) << path;
        EXPECT_EQ(offset, 4 + 14) << path;
    }
    EXPECT_EQ(ResolveZtsPath(setup.get(), "", &offset), setup.get());
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(ResolveZtsPath(setup.get(), "Edges[2].Temp", &offset), nullptr);
    EXPECT_EQ(ResolveZtsPath(setup.get(), "Count.x", &offset), nullptr);
    EXPECT_EQ(ResolveZtsPath(setup.get(), "Other", &offset), nullptr);
    // An index that is no number resolves to element 0; Temp lies 4 bytes for Count plus 4 for
    // DistanceToBank into the record.
    EXPECT_EQ(ResolveZtsPath(setup.get(), "Edges[x].Temp", &offset)->code, 0x65);
    EXPECT_EQ(offset, 4 + 4);

    ZtsArrayDef words(std::make_unique<ZtsTypeDef>(kZtsWord, 2), 4);
    EXPECT_NE(ResolveZtsPath(&words, "[2]", &offset), nullptr);
    EXPECT_EQ(offset, 4);
}

TEST(ZtsRecords, FieldsInUnits) {
    std::unique_ptr<ZtsStructureDef> setup = SetupDefinition();
    std::vector<uint8_t> bytes(setup->size, 0);
    ZtsRecord record(setup.get());
    ASSERT_TRUE(record.AttachData(bytes.data(), uint32_t(bytes.size())));
    EXPECT_FALSE(record.AttachData(bytes.data(), uint32_t(bytes.size() - 1)));

    // A stored 2500 at 0.01 C reads as 77 F.
    ASSERT_TRUE(record.SetFieldShort("Edges[0].Temp", "C", 25));
    // 25 / 0.01 = 2500, stored low byte first at 4 + 4 = 8. The write went through to the attached
    // buffer.
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), 2500);
    ZtsValue v;
    ASSERT_TRUE(record.GetField("Edges[0].Temp", "F", v));
    EXPECT_NEAR(v.ToDouble(), 77, 1e-5);  // the scale is a float32
    ASSERT_TRUE(record.GetField("Edges[0].Temp", nullptr, v));
    EXPECT_NEAR(v.ToDouble(), 25, 1e-5);

    ASSERT_TRUE(record.SetFieldDouble("Edges.1.DistanceToBank", "ft", 3.28084));
    ASSERT_TRUE(record.GetField("Edges[1].DistanceToBank", "m", v));
    EXPECT_NEAR(v.ToDouble(), 1.0, 1e-6);
    float stored;
    // Byte 18 is 4 + 14, the start of Edges[1]. It is no multiple of 4, so the float is copied out
    // instead of read through a pointer.
    std::memcpy(&stored, &bytes[18], 4);
    EXPECT_NEAR(stored, 100.0f, 1e-3);

    ASSERT_TRUE(record.SetFieldString("Edges[1].Name", nullptr, "bank"));
    ASSERT_TRUE(record.GetField("Edges[1].Name", nullptr, v));
    EXPECT_STREQ(v.GetText(), "bank");
    ASSERT_TRUE(record.SetFieldLong("Count", nullptr, -3));
    ASSERT_TRUE(record.GetMember("count").GetValue(v));
    EXPECT_EQ(v.ToInt32(), -3);

    // Units of another quantity read as NoData and write nothing.
    ASSERT_TRUE(record.GetField("Edges[0].Temp", "m", v));
    EXPECT_TRUE(v.IsNoData());
    std::vector<uint8_t> before = bytes;
    EXPECT_FALSE(record.SetFieldDouble("Edges[0].Temp", "m", 1));
    EXPECT_FALSE(record.SetFieldDouble("Edges[5].Temp", nullptr, 1));
    EXPECT_FALSE(record.SetFieldDouble("Edges", nullptr, 1));
    EXPECT_EQ(bytes, before);

    ZtsRecord member = record.GetMember("Edges[0].Temp");
    ASSERT_EQ(member.GetSize(), 2);
    ASSERT_TRUE(member.GetValueInUnits("K", v));
    EXPECT_NEAR(v.ToDouble(), 298.15, 1e-5);
    // The member record works on the same bytes: 212 F is 100 C, which becomes 10000 in the
    // parent's buffer.
    ASSERT_TRUE(member.SetValueInUnits("F", ZtsValue(212.0)));
    EXPECT_EQ(bytes[8] | (bytes[9] << 8), 10000);
    EXPECT_FALSE(record.GetValue(v));  // a structure has no single value
    EXPECT_EQ(record.GetMember("nothing").GetDefinition(), nullptr);

    EXPECT_EQ(record.GetElementCount(), 2);
    ZtsRecord edges = record.GetElement(1);
    ASSERT_EQ(edges.GetElementCount(), 2);
    ZtsRecord second = edges.GetElement(1);
    ASSERT_EQ(second.GetSize(), 14);
    ASSERT_TRUE(second.GetField("Name", nullptr, v));
    EXPECT_STREQ(v.GetText(), "bank");
    EXPECT_EQ(edges.GetElement(2).GetDefinition(), nullptr);
    EXPECT_EQ(member.GetElementCount(), 0);
}

TEST(ZtsRecords, AccessNeverPassesTheRecordEnd) {
    std::unique_ptr<ZtsStructureDef> setup = SetupDefinition();
    // A definition whose recorded size is larger than the bytes given.
    std::vector<uint8_t> bytes(10, 0);
    ZtsValue v;
    // Ten bytes end right behind Edges[0].Temp at 8 and 9. Name would start at 10 and Edges[1] at
    // 18, so both are refused.
    EXPECT_TRUE(GetZtsField(bytes.data(), 10, setup.get(), "Edges[0].Temp", nullptr, v));
    EXPECT_FALSE(GetZtsField(bytes.data(), 10, setup.get(), "Edges[0].Name", nullptr, v));
    EXPECT_FALSE(SetZtsField(bytes.data(), 10, setup.get(), "Edges[1].Temp", nullptr, ZtsValue(1.0)));
    ZtsRecord record(setup.get(), bytes.data(), 10);
    EXPECT_EQ(record.GetMember("Edges[1]").GetDefinition(), nullptr);

    ZtsRecord copy(setup.get());
    std::vector<uint8_t> full(setup->size, 0x11);
    ASSERT_TRUE(copy.CopyData(full.data(), uint32_t(full.size())));
    EXPECT_TRUE(copy.OwnsData());
    // Clearing the source shows that CopyData took its own bytes; Count still reads 0x11 four
    // times.
    full.assign(full.size(), 0);
    ASSERT_TRUE(copy.GetField("Count", nullptr, v));
    EXPECT_EQ(v.ToUInt32(), 0x11111111u);
    copy.FreeData();
    EXPECT_EQ(copy.GetData(), nullptr);
    EXPECT_FALSE(copy.GetField("Count", nullptr, v));
}

}  // namespace tessaro

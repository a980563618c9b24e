/*
 * Checks how a table description is built, turned into bytes and parsed back, and how values in a
 * record are reached through it. Begin and the Add calls lay fields out one after another; the
 * result then goes through Serialize and Parse, or yields a FieldLocator. The locator holds the
 * field's place, and ReadFieldValue and WriteFieldValue combine it with a data pointer and an
 * element index. SampleInfo sits one level higher: a main table with fixed sub-records and
 * sub-tables, stored as one block. Refused input shows up as a false result, which the tests check
 * beside the good cases.
 */
#include "records/sample_record_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "records/sample_tables.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

// The buffer is sized from SerializedSize() because Serialize refuses one that is too short. A
// failure is recorded with EXPECT, so the caller still gets a vector and carries on.
std::vector<uint8_t> Serialized(const SampleRecordInfo& info) {
    std::vector<uint8_t> b(info.SerializedSize());
    EXPECT_TRUE(info.Serialize(b.data(), uint32_t(b.size())));
    return b;
}

// Describes a record that consists of the field F alone. The default id is 5 because Parse turns
// down table id 0.
SampleRecordInfo OneField(uint8_t type, uint16_t count, uint8_t bitWidth, uint16_t parent = 0, uint16_t id = 5) {
    SampleRecordInfo r;
    r.Begin(id, "Rec", "S", parent, 0);
    r.AddScaledField("F", "", 1.0f, type, count, bitWidth);
    return r;
}

}  // namespace

TEST(SampleRecordInfo, HeaderAndDescriptorBytes) {
    SampleRecordInfo r;
    r.Begin(0x0102, "Main", "Samples", 0, 0);
    r.AddScaledField("Heading", "deg", 0.01f, kZtsWord, 1, 0);
    r.AddFieldWithFill("Q", "", kZtsLong, 2, 0xFF);
    const std::vector<uint8_t> b = Serialized(r);
    // A description is a 53-byte header followed by 44 bytes per field, so two fields make 141
    // bytes.
    ASSERT_EQ(b.size(), 53u + 2 * 44u);
    EXPECT_EQ(b[0], 0xE1);
    EXPECT_EQ(b[1], 2);
    // The id is stored low byte first: 0x0102 becomes 0x02, 0x01.
    EXPECT_EQ(b[2], 0x02);
    EXPECT_EQ(b[3], 0x01);
    EXPECT_EQ(b[4], 10);  // total size
    // The names start at 9 and 29 and the field count follows at 49, so each name has 20 bytes: at
    // most 19 characters and the terminating zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[9]), "Main");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[29]), "Samples");
    EXPECT_EQ(b[49], 2);
    // The record size is one Word of 2 bytes plus two Longs of 4 bytes, 10 in all. It equals the
    // total size in b[4] because this table has no fixed sub-records.
    EXPECT_EQ(b[51], 10);
    const uint8_t* f = &b[53];
    EXPECT_STREQ(reinterpret_cast<const char*>(f), "Heading");
    EXPECT_STREQ(reinterpret_cast<const char*>(f + 20), "deg");
    float scale;
    std::memcpy(&scale, f + 32, 4);
    EXPECT_FLOAT_EQ(scale, 0.01f);
    EXPECT_EQ(f[36], 3);
    EXPECT_EQ(f[37], kZtsWord);
    EXPECT_EQ(f[38], kZtsWord);
    EXPECT_EQ(f[40], 2);
    EXPECT_EQ(f[41], 1);
    // The fill byte stands at offset 39 of a descriptor, here that of the second field: 53 + 44 +
    // 39 = 136.
    EXPECT_EQ(b[53 + 44 + 39], 0xFF);
    // 140 bytes are one too few for this description.
    EXPECT_FALSE(r.Serialize(std::vector<uint8_t>(b.size() - 1).data(), uint32_t(b.size() - 1)));
}

TEST(SampleRecordInfo, EveryTableSerialisesAndParsesBackEqual) {
    size_t n = 0;
    const TableSpec* tables = MeasurementTables(&n);
    for (size_t t = 0; t < n; ++t) {
        SampleRecordInfo built;
        // The first table is the main one and gets parent 0; the others get 130, the id of the
        // main table.
        BuildTableDescription(tables[t], t ? 130 : 0, built);
        const std::vector<uint8_t> b = Serialized(built);
        SampleRecordInfo parsed;
        // The false leaves FixedString fields as they are. With true they would come back as Char
        // arrays, and the comparison with the built description is meant to cover their type too.
        ASSERT_TRUE(parsed.Parse(b.data(), uint32_t(b.size()), false)) << tables[t].name;
        EXPECT_TRUE(parsed == built) << tables[t].name;
    }
}

TEST(SampleRecordInfo, ParseRejectsAndAdjusts) {
    const std::vector<uint8_t> good = Serialized(OneField(kZtsWord, 4, 12));
    SampleRecordInfo r;
    ASSERT_TRUE(r.Parse(good.data(), uint32_t(good.size()), true));
    EXPECT_EQ(r.fields[0].bitWidth, 12);  // a 12-bit packed Word keeps its width
    // Each case changes one value in a description that has just parsed, so a failure can be put
    // down to that value. The last one claims two fields while the 97 bytes hold a single
    // descriptor.
    struct Case {
        const char* legend;
        size_t offset;
        uint8_t value;
    } rejects[] = {{"version 1", 1, 1}, {"table id 0", 2, 0}, {"marker", 0, 0xE0}, {"more fields", 49, 2}};
    for (const Case& c : rejects) {
        std::vector<uint8_t> b = good;
        b[c.offset] = c.value;
        // The id spans two bytes, so both have to be zero.
        if (c.offset == 2) b[3] = 0;
        EXPECT_FALSE(r.Parse(b.data(), uint32_t(b.size()), true)) << c.legend;
    }
    // One byte less than the 53-byte header.
    EXPECT_FALSE(r.Parse(good.data(), 52, true));

    // Widths above 15 are reset unless the type is Short or Word; every other width is
    // kept, also one wider than its element, and never fails the description.
    struct Width {
        uint8_t type;
        uint8_t width;
        uint8_t kept;
    } widths[] = {
        {kZtsShort, 16, 16}, {kZtsWord, 17, 17}, {kZtsShort, 24, 24}, {kZtsWord, 40, 40}, {kZtsLong, 20, 0},
        {kZtsLong, 15, 15},  {kZtsChar, 12, 12}, {kZtsByte, 8, 8},    {kZtsDword, 33, 0},  {kZtsFloat, 16, 0},
    };
    // Long shows the border: width 15 stays, while 20 comes back as 0. Char with width 12 is kept
    // although its element has only 8 bits.
    for (const Width& w : widths) {
        const std::vector<uint8_t> b = Serialized(OneField(w.type, 3, w.width));
        SampleRecordInfo p;
        ASSERT_TRUE(p.Parse(b.data(), uint32_t(b.size()), true)) << int(w.type) << "/" << int(w.width);
        EXPECT_EQ(p.fields[0].bitWidth, w.kept) << int(w.type) << "/" << int(w.width);
    }

    // A FixedString of 20 becomes a Char array of 20.
    SampleRecordInfo s;
    s.Begin(3, "S", "S", 0, 0);
    s.AddStringField("Status", 20);
    const std::vector<uint8_t> sb = Serialized(s);
    // The length moves from the element size to the count: one 20-byte element turns into 20
    // elements of 1 byte.
    ASSERT_TRUE(r.Parse(sb.data(), uint32_t(sb.size()), true));
    EXPECT_EQ(r.fields[0].type, kZtsChar);
    EXPECT_EQ(r.fields[0].count, 20);
    EXPECT_EQ(r.fields[0].elementSize, 1);
}

// A known prefix in front of the dash gets a number when the table has a parent, so BT-Vel with id
// 7 comes back as BT#1-Vel. The prefix matches in either case and keeps its spelling. Without a
// parent, without a dash, or with a number already there, the name stays as it was. The last case
// shows the limit: with the number put in, PCPROFILE#1-abcdefg is cut to the 19 characters that
// fit the name field.
TEST(SampleRecordInfo, StreamNames) {
    struct Case {
        const char* name;
        uint16_t id;
        uint16_t parent;
        const char* expected;
    } cases[] = {
        {"ICPROFILE-x", 4, 130, "ICPROFILE#0-x"}, {"BT-Vel", 7, 130, "BT#1-Vel"}, {"bt-Vel", 7, 130, "bt#1-Vel"},
        {"es-x", 7, 130, "es-x"},                 {"EsProfile-x", 3, 1, "EsProfile-x"},
        {"BT-Vel", 7, 0, "BT-Vel"},               {"BT.Vel", 7, 130, "BT.Vel"},
        {"VB#1-Vel", 6, 130, "VB#1-Vel"},         {"PCPROFILE-abcdefghijkl", 9, 1, "PCPROFILE#1-abcdefg"},
    };
    for (const Case& c : cases) {
        SampleRecordInfo r;
        r.Begin(c.id, c.name, "S", c.parent, 0);
        r.AddField("F", "", kZtsByte, 1);
        const std::vector<uint8_t> b = Serialized(r);
        ASSERT_TRUE(r.Parse(b.data(), uint32_t(b.size()), true));
        EXPECT_STREQ(r.recordName, c.expected) << c.name;
    }
}

TEST(SampleRecordInfo, PackedFields) {
    SampleRecordInfo r;
    r.Begin(1, "P", "S", 0, 0);
    r.AddField("Lead", "", kZtsByte, 1);
    r.AddScaledField("Signed", "", 1.0f, kZtsShort, 4, 10);
    r.AddScaledField("Unsigned", "", 1.0f, kZtsWord, 2, 12);
    // Lead takes 1 byte, four 10-bit elements take 40 bits or 5 bytes, and two 12-bit elements
    // take 24 bits or 3 bytes. Signed therefore starts at bit 8, and Unsigned at byte 6, bit 48.
    EXPECT_EQ(r.recordSize, 1 + 5 + 3);
    std::vector<uint8_t> rec(9, 0);
    FieldLocator s, u;
    ASSERT_TRUE(r.FindField("SIGNED", s));
    ASSERT_TRUE(r.FindField("unsigned", u));
    EXPECT_EQ(s.bitOffset, 8u);
    EXPECT_EQ(u.byteOffset, 6u);
    EXPECT_EQ(u.bitOffset, 48u);
    // Element 3 all ones reads -1.
    for (int b = 8 + 30; b < 8 + 40; ++b) rec[b / 8] |= uint8_t(1 << (b % 8));
    ZtsValue v;
    // Element 3 covers bits 8 + 3 x 10 = 38 to 47, counted from the low bit of each byte. Short is
    // signed, so ten one bits mean -1, and the value is delivered as a Long.
    ASSERT_TRUE(ReadFieldValue(s, rec.data(), 3, v, true));
    EXPECT_EQ(v.GetKind(), kZtsLong);
    EXPECT_EQ(v.ToInt32(), -1);
    ASSERT_TRUE(ReadFieldValue(s, rec.data(), 2, v, true));
    EXPECT_EQ(v.ToInt32(), 0);
    // The field has 4 elements, so index 4 is the first one outside it.
    EXPECT_FALSE(ReadFieldValue(s, rec.data(), 4, v, true));
    // Writing replaces exactly the field's bits.
    const std::vector<uint8_t> before = rec;
    // Ten signed bits reach from -512 to 511, and -300 is stored as 1024 - 300 = 724. Element 1
    // occupies bits 18 to 27, in bytes 2 and 3, which it shares with elements 0 and 2. A write
    // must therefore merge its bits into those bytes instead of replacing them.
    ASSERT_TRUE(WriteFieldValue(s, rec.data(), 1, ZtsValue(int32_t(-300)), true));
    ASSERT_TRUE(ReadFieldValue(s, rec.data(), 1, v, true));
    EXPECT_EQ(v.ToInt32(), -300);
    ASSERT_TRUE(ReadFieldValue(s, rec.data(), 3, v, true));
    EXPECT_EQ(v.ToInt32(), -1);
    EXPECT_EQ(rec[0], before[0]);
    // 4095 is twelve one bits. In a Word field they read as a positive number, where a signed
    // field would give -1.
    ASSERT_TRUE(WriteFieldValue(u, rec.data(), 1, ZtsValue(int32_t(4095)), true));
    ASSERT_TRUE(ReadFieldValue(u, rec.data(), 1, v, true));
    EXPECT_EQ(v.ToInt32(), 4095);
    ASSERT_TRUE(ReadFieldValue(u, rec.data(), 0, v, true));
    EXPECT_EQ(v.ToInt32(), 0);
    // No value leaves a packed field unchanged.
    const std::vector<uint8_t> kept = rec;
    ASSERT_TRUE(WriteFieldValue(u, rec.data(), 0, ZtsValue(), true));
    EXPECT_EQ(rec, kept);
    // A column pointer: the field's own data.
    ASSERT_TRUE(ReadFieldValue(s, rec.data() + 1, 3, v, false));
    EXPECT_EQ(v.ToInt32(), -1);
}

TEST(SampleRecordInfo, OddPackedWidthsCostOnlyTheirOwnValues) {
    // A stream whose sub-table has a 12-bit Char pair, a 17-bit Word pair and a 40-bit
    // Short between ordinary fields, as an instrument might describe it.
    SampleInfo info;
    info.main.Begin(20, "Main", "Samples", 0, 0);
    info.main.AddField("N", "", kZtsDword, 1);
    SampleRecordInfo& odd = info.AddSubTable(21, "Odd", true);
    odd.AddField("Lead", "", kZtsByte, 1);
    odd.AddScaledField("Char12", "", 1.0f, kZtsChar, 2, 12);  // 3 bytes
    odd.AddScaledField("Word17", "", 1.0f, kZtsWord, 2, 17);  // 34 bits: 4 bytes
    odd.AddScaledField("Short40", "", 1.0f, kZtsShort, 1, 40);  // 5 bytes
    odd.AddField("Tail", "", kZtsByte, 1);
    std::vector<uint8_t> block;
    info.Write(block);
    SampleInfo back;
    ASSERT_TRUE(back.Read(block.data(), uint32_t(block.size())));
    ASSERT_EQ(back.tables.size(), 1u);
    const SampleRecordInfo& r = back.tables[0];
    // The packed sizes are the bit totals divided by 8 and rounded down, so 34 bits get 4 bytes.
    // Char12 lies at bytes 1 to 3, Word17 at 4 to 7, Short40 at 8 to 12 and Tail at 13.
    ASSERT_EQ(r.recordSize, 1u + 3 + 4 + 5 + 1);

    std::vector<uint8_t> rec(r.recordSize, 0);
    rec[0] = 0x5A;
    rec.back() = 0xA5;
    FieldLocator c12, w17, s40;
    ASSERT_TRUE(r.FindField("Char12", c12));
    ASSERT_TRUE(r.FindField("Word17", w17));
    ASSERT_TRUE(r.FindField("Short40", s40));
    ZtsValue v;
    // A signed value wider than its element reads back as written.
    ASSERT_TRUE(WriteFieldValue(c12, rec.data(), 1, ZtsValue(int32_t(-1)), true));
    ASSERT_TRUE(ReadFieldValue(c12, rec.data(), 1, v, true));
    EXPECT_EQ(v.ToInt32(), -1);
    ASSERT_TRUE(WriteFieldValue(c12, rec.data(), 0, ZtsValue(int32_t(100)), true));
    ASSERT_TRUE(ReadFieldValue(c12, rec.data(), 0, v, true));
    EXPECT_EQ(v.ToInt32(), 100);
    ASSERT_TRUE(ReadFieldValue(c12, rec.data(), 1, v, true));
    EXPECT_EQ(v.ToInt32(), -1);
    // Element 0 holds 100, or 0x064: its low eight bits fill byte 1 and its upper four, all zero,
    // the low half of byte 2. Element 1 is all ones and takes the high half of byte 2 and the
    // whole of byte 3.
    EXPECT_EQ(rec[1], 100);
    EXPECT_EQ(rec[2], 0xF0);
    EXPECT_EQ(rec[3], 0xFF);
    // Element 0 of the 17-bit pair fits the field's 4 bytes, element 1 would not.
    ASSERT_TRUE(WriteFieldValue(w17, rec.data(), 0, ZtsValue(uint32_t(65535)), true));
    ASSERT_TRUE(ReadFieldValue(w17, rec.data(), 0, v, true));
    EXPECT_EQ(v.ToInt32(), 65535);
    // Index 1 is below the count of 2, but its bits 17 to 33 run past the 32 bits of the field.
    // The first two of the excess bits would belong to Short40.
    EXPECT_FALSE(ReadFieldValue(w17, rec.data(), 1, v, true));
    EXPECT_FALSE(WriteFieldValue(w17, rec.data(), 1, ZtsValue(uint32_t(1)), true));
    // Wider than a 32-bit integer: no value, no write.
    const std::vector<uint8_t> before = rec;
    EXPECT_FALSE(ReadFieldValue(s40, rec.data(), 0, v, true));
    EXPECT_FALSE(WriteFieldValue(s40, rec.data(), 0, ZtsValue(int32_t(3)), true));
    EXPECT_EQ(rec, before);
    // The ordinary neighbours kept their bytes and still read.
    EXPECT_EQ(rec[0], 0x5A);
    // This form looks the field up by name and expects the record's start, which spares the test a
    // locator.
    ASSERT_TRUE(ReadFieldValue(r, "Tail", rec.data(), v));
    EXPECT_EQ(v.ToInt32(), 0xA5);
}

TEST(SampleRecordInfo, PackedElementsStayInsideTheirFieldBytes) {
    // Three 10-bit elements take 30 bits, but the field is given (3 x 10) / 8 = 3 bytes:
    // the third element would reach into a fourth byte, past the end of this record.
    SampleRecordInfo r = OneField(kZtsWord, 3, 10);
    // The elements lie at bits 0 to 9, 10 to 19 and 20 to 29, while 3 bytes end at bit 23. So
    // elements 0 and 1 are usable and element 2 is refused, even though the count is 3.
    ASSERT_EQ(r.recordSize, 3u);
    std::vector<uint8_t> rec(3, 0xFF);
    FieldLocator l;
    ASSERT_TRUE(r.FindField("F", l));
    ZtsValue v;
    ASSERT_TRUE(ReadFieldValue(l, rec.data(), 1, v, true));
    EXPECT_EQ(v.ToInt32(), 1023);
    EXPECT_FALSE(ReadFieldValue(l, rec.data(), 2, v, true));
    EXPECT_FALSE(WriteFieldValue(l, rec.data(), 2, ZtsValue(int32_t(0)), true));
    // The same holds for a column pointer.
    EXPECT_FALSE(ReadFieldValue(l, rec.data(), 2, v, false));
    ASSERT_TRUE(ReadFieldValue(l, rec.data(), 0, v, false));
    EXPECT_EQ(v.ToInt32(), 1023);
}

TEST(SampleRecordInfo, FillBytes) {
    SampleRecordInfo r;
    r.Begin(1, "F", "S", 0, 0);
    r.AddFieldWithFill("Range", "", kZtsDword, 2, 0xFF);
    r.AddFieldWithFill("Speed", "", kZtsFloat, 1, 0xFF);
    std::vector<uint8_t> rec(12, 0);
    // Both fields were declared with fill byte 0xFF, so the 8 bytes of Range and the 4 of Speed
    // all take it.
    r.FillInvalid(rec.data());
    EXPECT_EQ(rec, std::vector<uint8_t>(12, 0xFF));
    FieldLocator range, speed;
    ASSERT_TRUE(r.FindField("Range", range));
    ASSERT_TRUE(r.FindField("Speed", speed));
    // The value starts as 1.0 so that the no-data result must come from the read. A filled element
    // counts as a successful read that delivers no data, unlike an index out of range, which
    // returns false.
    ZtsValue v(1.0);
    ASSERT_TRUE(ReadFieldValue(range, rec.data(), 1, v, true));
    EXPECT_TRUE(v.IsNoData());
    ASSERT_TRUE(WriteFieldValue(range, rec.data(), 1, ZtsValue(uint32_t(7)), true));
    ASSERT_TRUE(ReadFieldValue(range, rec.data(), 1, v, true));
    EXPECT_EQ(v.GetKind(), kZtsDword);
    EXPECT_EQ(v.ToInt32(), 7);
    // NaN stands for a missing number, which a Dword cannot hold, so the fill bytes are written.
    // Element 1 occupies bytes 4 to 7.
    ASSERT_TRUE(WriteFieldValue(range, rec.data(), 1, ZtsValue(std::nan("")), true));
    EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 4, rec.begin() + 8), std::vector<uint8_t>(4, 0xFF));
    ASSERT_TRUE(WriteFieldValue(speed, rec.data(), 0, ZtsValue(2.5), true));
    ASSERT_TRUE(ReadFieldValue(speed, rec.data(), 0, v, true));
    EXPECT_EQ(v.GetKind(), kZtsFloat);
    EXPECT_EQ(v.ToDouble(), 2.5);
    // Bytes 0 to 3 belong to element 0 of Range, which none of the writes above touched.
    EXPECT_TRUE(IsFillValue(rec.data(), 4, 0xFF));
    // The 0x00 in the third byte differs from the fill but is not looked at.
    const uint8_t three[3] = {0xAA, 0xAA, 0x00};
    EXPECT_TRUE(IsFillValue(three, 3, 0xAA));  // other sizes: the first 2 bytes
    EXPECT_FALSE(ReadFieldValue(range, rec.data(), 2, v, true));
}

TEST(SampleRecordInfo, ConvertedAccessAndTexts) {
    SampleRecordInfo r;
    r.Begin(1, "C", "S", 0, 0);
    r.AddScaledField("Depth", "mm", 0.1f, kZtsLong, 1, 0);
    r.AddStringField("Serial", 6);
    r.AddField("When", "", kZtsTime64, 1);
    std::vector<uint8_t> rec(r.recordSize, 0);
    FieldLocator inM, own, when;
    ASSERT_TRUE(r.FindFieldConverted("depth", "m", inM));
    ASSERT_TRUE(r.FindFieldConverted("depth", "", own));
    // Millimetres cannot be turned into degrees, so the lookup fails. The locator is reset for
    // this call and has to be looked up again before it is used.
    EXPECT_FALSE(r.FindFieldConverted("depth", "deg", inM = FieldLocator()));
    ASSERT_TRUE(r.FindFieldConverted("depth", "m", inM));
    ASSERT_TRUE(WriteFieldValue(inM, rec.data(), 0, ZtsValue(1.5), true));
    // 1.5 m is 1500 mm, and at a scale of 0.1 mm that is stored as 15000.
    EXPECT_EQ(rec[0] | (rec[1] << 8), 15000);
    ZtsValue v;
    ASSERT_TRUE(ReadFieldValue(own, rec.data(), 0, v, true));
    EXPECT_NEAR(v.ToDouble(), 1500.0, 1e-3);
    ASSERT_TRUE(r.FindFieldConverted("When", "ms", when));
    ASSERT_TRUE(WriteFieldValue(r, "When", rec.data(), ZtsValue(int32_t(5000))));
    ASSERT_TRUE(ReadFieldValue(when, rec.data(), 0, v, true));
    // The raw 5000 reads as 5 ms, so one stored unit is a thousandth of a millisecond.
    EXPECT_NEAR(v.ToDouble(), 5.0, 1e-9);
    // Texts are cut to the field and kept zero-terminated.
    ASSERT_TRUE(WriteFieldValue(r, "Serial", rec.data(), ZtsValue("SN123456")));
    // Serial has 6 bytes from offset 4, behind the Long: five characters and the zero remain of
    // the eight given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[4]), 6), std::string("SN123\0", 6));
    ASSERT_TRUE(ReadFieldValue(r, "serial", rec.data(), v));
    EXPECT_STREQ(v.GetText(), "SN123");
    EXPECT_FALSE(ReadFieldValue(r, "missing", rec.data(), v));
}

TEST(SampleInfo, FixedSubRecordsAndTheBinaryBlock) {
    SampleInfo info;
    info.main.Begin(10, "Main", "Samples", 0, 0);
    info.main.AddField("N", "", kZtsDword, 1);
    info.main.AddStringField("Status", 8);
    SampleRecordInfo& a = info.AddSubTable(11, "A", false);
    a.AddField("x", "", kZtsWord, 3);
    SampleRecordInfo& b = info.AddSubTable(12, "B", false);
    b.AddField("y", "", kZtsByte, 5);
    // AddSubTable had numbered the records in the order they were added. Raising A above B forces
    // UpdateSize to reorder them.
    info.fixedRecords[0].flags = 0x85;  // sorts behind B (0x81)
    SampleRecordInfo& t = info.AddSubTable(13, "BT-Vel", true);
    t.AddField("v", "", kZtsShort, 4);
    EXPECT_EQ(info.fixedRecords[1].flags, 0x81);
    EXPECT_EQ(info.tables[0].flags, 0x40);
    EXPECT_EQ(info.tables[0].parentId, 10);
    info.UpdateSize();
    EXPECT_EQ(info.fixedRecords[0].tableId, 12);
    // The main record has 4 + 8 = 12 bytes, followed by B with 5 and A with 3 x 2 = 6, 23 in all.
    // A thus starts at 17, behind B.
    EXPECT_EQ(info.main.totalSize, 12 + 5 + 6);
    uint32_t offset = 0;
    ASSERT_TRUE(info.FindSubRecordOffset(11, offset));
    EXPECT_EQ(offset, 12u + 5u);
    // Table 13 is a sub-table of its own and not part of the main record, so it has no offset
    // there.
    EXPECT_FALSE(info.FindSubRecordOffset(13, offset));

    std::vector<uint8_t> block;
    info.Write(block);
    // Four descriptions with 4 bytes ahead of each, two 4-byte counts, then the main table with
    // two fields and three tables with one field each: 456 bytes.
    EXPECT_EQ(block.size(), 4 * 4 + 2 * 4 + (53 + 88) + 2 * (53 + 44) + (53 + 44));
    SampleInfo back;
    ASSERT_TRUE(back.Read(block.data(), uint32_t(block.size())));
    EXPECT_EQ(back.fixedRecords.size(), 2u);
    ASSERT_EQ(back.tables.size(), 1u);
    EXPECT_STREQ(back.tables[0].recordName, "BT#1-Vel");
    EXPECT_EQ(back.main.fields[1].type, kZtsChar);  // read with FixedString conversion
    EXPECT_EQ(back.main.fields[1].count, 8);
    EXPECT_TRUE(back.fixedRecords[0] == info.fixedRecords[0]);

    // Every cut of the block and a count larger than the block fail without harm.
    for (size_t cut = 0; cut < block.size(); ++cut) EXPECT_FALSE(back.Read(block.data(), uint32_t(cut))) << cut;
    std::vector<uint8_t> big = block;
    // The first count comes after the 4 leading bytes and the main description with its two
    // fields, at byte 145.
    const size_t countAt = 4 + 53 + 88;
    // This is the highest byte of a count stored low byte first, so the number of entries grows by
    // 0x7F000000, far more than the block could hold.
    big[countAt + 3] = 0x7F;
    EXPECT_FALSE(back.Read(big.data(), uint32_t(big.size())));

    SampleInfo copy;
    copy.Assign(info);
    EXPECT_TRUE(copy.main == info.main);
    copy.Clear();
    EXPECT_TRUE(copy.main.fields.empty());
    EXPECT_TRUE(copy.tables.empty());
    SampleFieldArray fa;
    fa.Assign(info.main.fields);
    EXPECT_EQ(fa.size(), 2u);
}

}  // namespace tessaro

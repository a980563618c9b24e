// Reaching the values of a data set's samples through record and field references: the
// main part, a fixed sub-record and the sub-tables with their bit-packed rows, the fill
// byte's empty value and unit conversion on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/zdff_data_set.h"

namespace tessaro {
namespace {

// Main "Main" (id 1): Number dword, Depth word in cm with fill byte 0xFF; fixed
// sub-record "Extra" (id 5): Flag byte; sub-tables "Bins" (id 2): Level, 12-bit signed;
// "Counts" (id 3): Count, 12-bit unsigned; "Cells" (id 4): Speed word in mm/s.
SampleInfo FieldAccessInfo() {
    SampleInfo info;
    info.main.Begin(1, "Main", "S", 0, 0);
    info.main.AddField("Number", "", kZtsDword, 1);
    info.main.AddFieldWithFill("Depth", "cm", kZtsWord, 1, 0xFF);
    info.main.UpdateSizes();
    SampleRecordInfo& extra = info.AddSubTable(5, "Extra", true);
    extra.AddField("Flag", "", kZtsByte, 1);
    extra.flags = 0x40;
    extra.UpdateSizes();
    SampleRecordInfo& bins = info.AddSubTable(2, "Bins", true);
    bins.AddScaledField("Level", "", 1.0f, kZtsShort, 1, 12);
    bins.flags = 0;
    bins.UpdateSizes();
    SampleRecordInfo& counts = info.AddSubTable(3, "Counts", true);
    counts.AddScaledField("Count", "", 1.0f, kZtsWord, 1, 12);
    counts.flags = 0;
    counts.UpdateSizes();
    SampleRecordInfo& cells = info.AddSubTable(4, "Cells", true);
    cells.AddField("Speed", "mm/s", kZtsWord, 1);
    cells.flags = 0;
    cells.UpdateSizes();
    info.UpdateSize();
    return info;
}

// Rows of 12 bits, low bits first: 0xFFF, 0x005, 0x800 in five bytes
// (FF | F + 5<<4 = 5F | 00 | 00 | 08).
const std::vector<uint8_t> kPackedRows = {0xFF, 0x5F, 0x00, 0x00, 0x08};

class FieldAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        stream.Build(FieldAccessInfo());
        // Two samples of 7 bytes: Number, Depth, Flag. Sample 1's depth is all fill bytes.
        const uint8_t samples[14] = {1, 0, 0, 0, 250, 0, 9, 2, 0, 0, 0, 0xFF, 0xFF, 10};
        ASSERT_TRUE(stream.AppendSamples(samples, 2, 14));
        ASSERT_EQ(stream.GetSubTableCount(), 3u);
        for (uint32_t t = 0; t < 2; ++t) {
            ZdffSubTable& table = *stream.GetSubTable(t);
            ASSERT_EQ(table.bitsPerRow, 12u);
            table.stores[0]->records = kPackedRows;
            table.stores[0]->count = 3;
            table.stores[1]->records = {0xFF, 0x07};  // one row, 0x7FF
            table.stores[1]->count = 1;
        }
    }
    ZdffStream stream;
};

TEST_F(FieldAccessTest, RecordReferenceFindsFieldsAndTheFillByteReadsEmpty) {
    ZdffRecordRef ref;
    ASSERT_TRUE(stream.GetSample(0, ref));
    EXPECT_EQ(ref.FindField("depth"), 1);  // ASCII case ignored
    EXPECT_EQ(ref.FindField("Temperature"), -1);
    EXPECT_EQ(ref.GetFieldCount(), 2u);
    ASSERT_NE(ref.GetDescriptor(1), nullptr);
    EXPECT_STREQ(ref.GetDescriptor(1)->Name(), "Depth");
    EXPECT_EQ(ref.GetDescriptor(2), nullptr);

    ZdffFieldRef depth;
    ASSERT_TRUE(ref.GetFieldRef("Depth", depth));
    EXPECT_EQ(depth.descriptorIndex, 1u);
    ZtsValue v;
    ASSERT_TRUE(depth.GetValue(v, 0, "m"));
    EXPECT_DOUBLE_EQ(v.ToDouble(), 2.5);  // 250 cm
    ASSERT_TRUE(depth.GetValue(v, 0, ""));
    EXPECT_EQ(v.ToInt32(), 250);  // an empty unit text: the field's own
    EXPECT_FALSE(ref.GetFieldRef("Temperature", depth));

    uint32_t size = 0;
    const uint8_t* bytes = ref.GetRecordBytes(size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{1, 0, 0, 0, 250, 0}));

    // Sample 1 holds 0xFFFF, all fill bytes: an empty value, until one is written.
    ASSERT_TRUE(stream.GetSample(1, ref));
    ASSERT_TRUE(ref.GetFieldRefAt(1, depth));
    ASSERT_TRUE(depth.GetValue(v, 0, nullptr));
    EXPECT_TRUE(v.IsNoData());
    ASSERT_TRUE(depth.SetValue(0, "m", ZtsValue(1.25)));
    ASSERT_TRUE(depth.GetValue(v, 0, "cm"));
    EXPECT_EQ(v.ToInt32(), 125);
    EXPECT_FALSE(ref.GetFieldRefAt(2, depth));
}

TEST_F(FieldAccessTest, TheStreamNamesItsSubTablesAndFindsItsFixedSubRecordsById) {
    EXPECT_STREQ(stream.GetSubTableName(0), "Bins");
    EXPECT_STREQ(stream.GetSubTableName(2), "Cells");
    EXPECT_EQ(stream.GetSubTableName(3), nullptr);
    EXPECT_STREQ(stream.GetFixedSubRecordName(0), "Extra");
    EXPECT_EQ(stream.GetFixedSubRecordName(1), nullptr);
    EXPECT_EQ(stream.FindFixedSubRecordById(5), stream.GetFixedSubRecord(0));
    // Id 2 is a sub-table's, 1 the main description's: no fixed sub-record has them.
    EXPECT_EQ(stream.FindFixedSubRecordById(2), nullptr);
    EXPECT_EQ(stream.FindFixedSubRecordById(1), nullptr);
    EXPECT_EQ(stream.FindSubTableById(4), stream.GetSubTable(2));
    ZdffStream empty;
    EXPECT_EQ(empty.GetSubTableName(0), nullptr);
    EXPECT_EQ(empty.GetFixedSubRecordName(0), nullptr);
    EXPECT_EQ(empty.FindFixedSubRecordById(5), nullptr);
}

TEST_F(FieldAccessTest, SubRecordsAndSubTablesAreReachedByIndexAndName) {
    ZdffRecordRef ref;
    ASSERT_TRUE(stream.GetSample(1, ref));
    EXPECT_EQ(ref.GetSubRecordCount(), 1u);
    EXPECT_EQ(ref.GetSubTableCount(), 3u);
    EXPECT_STREQ(ref.GetSubRecordName(0), "Extra");
    EXPECT_EQ(ref.GetSubRecordName(1), nullptr);
    EXPECT_EQ(ref.FindSubRecord("EXTRA"), 0);
    EXPECT_EQ(ref.FindSubTable("cells"), 2);
    EXPECT_STREQ(ref.GetSubTableName(0), "Bins");

    ZdffRecordRef extra;
    ASSERT_TRUE(ref.GetSubRecordByName("extra", extra));
    EXPECT_EQ(extra.byteOffset, 6u);      // behind the 6-byte main part
    EXPECT_EQ(extra.descriptorBase, 2u);  // behind the main part's two descriptors
    ZtsValue v;
    ASSERT_TRUE(extra.GetValue(v, "Flag", 0, nullptr));
    EXPECT_EQ(v.ToInt32(), 10);
    uint32_t size = 0;
    const uint8_t* bytes = extra.GetRecordBytes(size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(bytes[0], 10);
    ZdffFieldRef flag;
    ASSERT_TRUE(extra.GetFieldRefAt(0, flag));
    EXPECT_EQ(flag.descriptorIndex, 2u);
    ASSERT_TRUE(flag.GetValue(v, 0, nullptr));
    EXPECT_EQ(v.ToInt32(), 10);
    // A sub-record reference has no sub-records or sub-tables of its own.
    EXPECT_EQ(extra.GetSubRecordCount(), 0u);
    EXPECT_EQ(extra.GetSubTableCount(), 0u);
    ZdffRecordRef none;
    EXPECT_FALSE(extra.GetSubRecord(0, none));
    EXPECT_FALSE(ref.GetSubRecord(1, none));

    ZdffStream view;
    ASSERT_TRUE(ref.OpenSubTableByName("Counts", view));
    EXPECT_EQ(view.GetSampleCount(), 1u);
    EXPECT_FALSE(ref.OpenSubTableByName("Nothing", view));
}

TEST_F(FieldAccessTest, SubTableValuesByNameFromBitPackedRows) {
    // Level is signed: 0xFFF reads -1, 0x800 reads -2048; Count, unsigned, 4095 and 2048.
    // Two samples of up to three rows; the second has one row (0x7FF = 2047).
    struct Case {
        const char* legend;
        uint32_t table;
        const char* field;
        std::vector<double> want;
    };
    const Case cases[] = {
        {"signed 12 bits", 0, "Level", {-1, 5, -2048, 2047, 0, 0}},
        {"unsigned 12 bits", 1, "Count", {4095, 5, 2048, 2047, 0, 0}},
    };
    for (const Case& c : cases) {
        ZdffSubTable& table = *stream.GetSubTable(c.table);
        std::vector<double> out(6, 99.0);
        ASSERT_TRUE(table.ReadValues(c.field, nullptr, 0, 2, 3, kZtsDouble, out.data()))
            << c.legend;
        EXPECT_EQ(out, c.want) << c.legend << ": missing rows read 0.0 as doubles";
        std::vector<int32_t> longs(6, 99);
        ASSERT_TRUE(table.ReadValues(c.field, "", 0, 2, 3, kZtsLong, longs.data())) << c.legend;
        EXPECT_EQ(longs[3], 2047) << c.legend;
        EXPECT_EQ(longs[4], 99) << c.legend << ": missing rows of other types stay untouched";
        EXPECT_FALSE(table.ReadValues(c.field, nullptr, 1, 2, 3, kZtsDouble, out.data()))
            << c.legend << ": the run passes the last sample";
        EXPECT_FALSE(table.ReadValues("Other", nullptr, 0, 1, 3, kZtsDouble, out.data()))
            << c.legend;
    }
    // The row bytes in memory: five and two of both packed tables, none of "Cells".
    uint64_t rows = 0, bookkeeping = 0;
    stream.GetSubTable(0)->GetStorageSize(rows, bookkeeping);
    EXPECT_EQ(rows, 7u);
    EXPECT_GE(bookkeeping, sizeof(ZdffSubTable) + 2 * sizeof(ZdffSampleStore));
    stream.GetSubTable(2)->GetStorageSize(rows, bookkeeping);
    EXPECT_EQ(rows, 0u);
    uint64_t data = 0;
    stream.GetStorageSize(data, bookkeeping);
    EXPECT_GE(data, 14u + 7u + 7u);
}

}  // namespace
}  // namespace tessaro

#include "records/sample_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tessaro {

TEST(SampleTables, RecordSizesFollowFromTheFieldLists) {
    size_t n = 0;
    const TableSpec* tables = MeasurementTables(&n);
    ASSERT_EQ(n, 20u);
    const uint16_t order[] = {130, 131, 133, 132, 143, 144, 147, 150, 134, 149,
                              135, 146, 136, 141, 148, 137, 139, 159, 162, 163};
    const uint16_t sizes[] = {48, 304, 144, 4, 9, 44, 8, 128, 228, 36, 28, 24, 64, 212, 64, 52, 16, 20, 28, 12};
    for (size_t t = 0; t < n; ++t) {
        SCOPED_TRACE(tables[t].name);
        EXPECT_EQ(tables[t].tableId, order[t]);
        SampleRecordInfo info;
        BuildTableDescription(tables[t], t ? kMainSampleTableId : 0, info);
        EXPECT_EQ(info.recordSize, sizes[t]);
        EXPECT_EQ(info.totalSize, sizes[t]);
        EXPECT_EQ(info.recordSize, tables[t].recordSize);
        EXPECT_EQ(info.fieldCount, tables[t].fieldCount);
        // Each field lies at the offset laid down for it, and the last one ends the record.
        uint32_t end = 0;
        for (size_t i = 0; i < tables[t].fieldCount; ++i) {
            FieldLocator l;
            ASSERT_TRUE(info.GetFieldLocator(uint32_t(i), l));
            EXPECT_EQ(l.byteOffset, tables[t].fields[i].offset) << tables[t].fields[i].name;
            end = l.byteOffset + info.fields[i].ByteSize();
        }
        EXPECT_EQ(end, sizes[t]);
        SampleRecordInfo copy = info;
        copy.UpdateSizes();
        EXPECT_EQ(copy.recordSize, sizes[t]);
    }
}

TEST(SampleTables, StreamDescription) {
    SampleInfo info;
    BuildMeasurementSampleInfo(info);
    EXPECT_EQ(info.main.tableId, 130);
    EXPECT_STREQ(info.main.recordName, "DerazUvorad");
    EXPECT_STREQ(info.main.structureName, "Samples");
    EXPECT_EQ(info.main.totalSize, 48);  // no fixed sub-records
    EXPECT_TRUE(info.fixedRecords.empty());
    ASSERT_EQ(info.tables.size(), 19u);
    for (const SampleRecordInfo& t : info.tables) {
        EXPECT_EQ(t.parentId, 130);
        EXPECT_EQ(t.flags, 0);
        EXPECT_STREQ(t.structureName, "SubSample");
    }
    const SampleRecordInfo& status = info.main;
    FieldLocator l;
    ASSERT_TRUE(status.FindField("status", l));
    EXPECT_EQ(l.type, kZtsFixedString);
    EXPECT_EQ(l.elementSize, 20);
    EXPECT_EQ(status.fields[6].decimals, 0);
    EXPECT_EQ(status.fields[0].decimals, 3);
}

TEST(SampleTables, ScaledValues) {
    SampleInfo info;
    BuildMeasurementSampleInfo(info);
    auto table = [&](uint16_t id) -> const SampleRecordInfo& {
        for (const SampleRecordInfo& t : info.tables)
            if (t.tableId == id) return t;
        return info.main;
    };
    std::vector<uint8_t> sensors(52, 0);
    FieldLocator heading;
    ASSERT_TRUE(table(137).FindFieldConverted("Heading", "deg", heading));
    EXPECT_STREQ(table(137).fields[heading.index].units, "deg");
    sensors[4] = 9000 & 0xFF;
    sensors[5] = 9000 >> 8;
    ZtsValue v;
    ASSERT_TRUE(ReadFieldValue(heading, sensors.data(), 0, v, true));
    EXPECT_NEAR(v.ToDouble(), 90.00, 1e-4);  // the scale is a stored float

    std::vector<uint8_t> summary(4, 0);
    FieldLocator depth;
    ASSERT_TRUE(table(132).FindFieldConverted("WaterDepth", "mm", depth));
    summary[0] = 15000 & 0xFF;
    summary[1] = 15000 >> 8;
    ASSERT_TRUE(ReadFieldValue(depth, summary.data(), 0, v, true));
    EXPECT_NEAR(v.ToDouble(), 1500.0, 1e-3);
    ASSERT_TRUE(WriteFieldValue(depth, summary.data(), 0, ZtsValue(2000.0), true));
    EXPECT_EQ(summary[0] | (summary[1] << 8), 20000);

    // Lookups stay within one table although names repeat across tables.
    FieldLocator vel;
    ASSERT_TRUE(table(136).FindField("Vel", vel));
    EXPECT_EQ(vel.byteOffset, 28u);
    ASSERT_TRUE(table(146).FindField("Vel", vel));
    EXPECT_EQ(vel.byteOffset, 0u);
}

}  // namespace tessaro

/*
 * Checks the table layouts that the program lays down for its measurement samples, and the lookup
 * of fields by name in them. MeasurementTables gives the specifications, and
 * BuildMeasurementSampleInfo turns them into a SampleInfo whose first table is the main one. The
 * tests compare sizes and offsets with fixed numbers, read and write scaled values, and repeat the
 * name lookups on a description that has passed through a ZDFF file. The file matters because
 * stored names are cut to 19 characters, so full names have to be recovered by other means.
 */
#include "records/sample_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "records/zdff_file.h"

namespace tessaro {

namespace {

// The stream description as a data file carries it: written as a "SampleInfo" header
// item of a ZDFF file and read back from that file.
SampleInfo ThroughAFile(const SampleInfo& info) {
    std::vector<uint8_t> block;
    info.Write(block);
    MemoryFileStream file;
    ZdffFileWriter w;
    EXPECT_TRUE(w.Attach(&file, 65536, 32768, 3));
    EXPECT_TRUE(w.WriteStartSection("TQ-K4", "Riverboat", 1, "", 0));
    // The item length is passed as 16 bits, so the whole description must stay below 65536 bytes.
    EXPECT_TRUE(w.WriteHeaderItem("SampleInfo", block.data(), uint16_t(block.size())));
    EXPECT_TRUE(w.BeginDataSection());
    EXPECT_TRUE(w.EndDataSection());
    EXPECT_TRUE(w.FlushBuffer());
    MemoryFileStream in(std::string(file.Bytes()));
    ZdffFileReader r;
    EXPECT_TRUE(r.Open(&in, true, true));
    SampleInfo back;
    for (const SectionEntry& e : r.Index()) {
        // The item name starts 2 bytes into the entry's header.
        const char* itemName = reinterpret_cast<const char*>(e.header.data() + 2);
        if (e.marker == kZdffHeaderItem && std::strcmp(itemName, "SampleInfo") == 0) {
            EXPECT_TRUE(back.Read(e.payload.data(), uint32_t(e.payload.size())));
        }
    }
    // If no entry matched, this is still an empty description, which the callers notice by its
    // missing tables.
    return back;
}

// The tables of a stream description in the order of MeasurementTables.
std::vector<const SampleRecordInfo*> Tables(const SampleInfo& info) {
    std::vector<const SampleRecordInfo*> t{&info.main};
    for (const SampleRecordInfo& r : info.tables) t.push_back(&r);
    return t;
}

}  // namespace

TEST(SampleTables, RecordSizesFollowFromTheFieldLists) {
    size_t n = 0;
    const TableSpec* tables = MeasurementTables(&n);
    ASSERT_EQ(n, 20u);
    const uint16_t order[] = {130, 131, 133, 132, 143, 144, 147, 150, 134, 149,
                              135, 146, 136, 141, 148, 137, 139, 159, 162, 163};
    // The sizes go with the ids above by position: table 130 has 48 bytes, 131 has 304, and so on.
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
        // Recomputing the sizes from the fields must give the same result as building the table
        // did.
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
    // A description built in memory keeps the FixedString type with one element of 20 bytes;
    // reading it from a block would turn it into 20 Chars.
    EXPECT_EQ(l.type, kZtsFixedString);
    EXPECT_EQ(l.elementSize, 20);
    EXPECT_EQ(status.fields[6].decimals, 0);
    EXPECT_EQ(status.fields[0].decimals, 3);
}

TEST(SampleTables, ScaledValues) {
    SampleInfo info;
    BuildMeasurementSampleInfo(info);
    // An id that is not among the sub-tables yields the main table, so a mistyped id would show up
    // as a failed field lookup.
    auto table = [&](uint16_t id) -> const SampleRecordInfo& {
        for (const SampleRecordInfo& t : info.tables)
            if (t.tableId == id) return t;
        return info.main;
    };
    std::vector<uint8_t> sensors(52, 0);
    FieldLocator heading;
    ASSERT_TRUE(table(137).FindFieldConverted("Heading", "deg", heading));
    EXPECT_STREQ(table(137).fields[heading.index].units, "deg");
    // Heading lies at offset 4, low byte first. The raw 9000 stands for hundredths of a degree.
    sensors[4] = 9000 & 0xFF;
    sensors[5] = 9000 >> 8;
    ZtsValue v;
    ASSERT_TRUE(ReadFieldValue(heading, sensors.data(), 0, v, true));
    EXPECT_NEAR(v.ToDouble(), 90.00, 1e-4);  // the scale is a stored float

    std::vector<uint8_t> summary(4, 0);
    FieldLocator depth;
    ASSERT_TRUE(table(132).FindFieldConverted("WaterDepth", "mm", depth));
    // The depth is stored in tenths of a millimetre: 15000 reads as 1500 mm, and writing 2000 mm
    // stores 20000.
    summary[0] = 15000 & 0xFF;
    summary[1] = 15000 >> 8;
    ASSERT_TRUE(ReadFieldValue(depth, summary.data(), 0, v, true));
    EXPECT_NEAR(v.ToDouble(), 1500.0, 1e-3);
    ASSERT_TRUE(WriteFieldValue(depth, summary.data(), 0, ZtsValue(2000.0), true));
    EXPECT_EQ(summary[0] | (summary[1] << 8), 20000);

    // Lookups stay within one table although names repeat across tables.
    FieldLocator vel;
    // Both tables have a Vel field, at byte 28 in 136 and at byte 0 in 146, so a mix-up would show
    // in the offset.
    ASSERT_TRUE(table(136).FindField("Vel", vel));
    EXPECT_EQ(vel.byteOffset, 28u);
    ASSERT_TRUE(table(146).FindField("Vel", vel));
    EXPECT_EQ(vel.byteOffset, 0u);
}

TEST(SampleTables, EveryFieldAnswersToItsFullNameInMemoryAndInAWrittenFile) {
    SampleInfo built;
    BuildMeasurementSampleInfo(built);
    const SampleInfo read = ThroughAFile(built);
    ASSERT_EQ(read.tables.size(), 19u);
    size_t n = 0;
    const TableSpec* specs = MeasurementTables(&n);
    size_t longNames = 0;
    // The cast gives both list entries the same pointer type, without which the list would have no
    // common element type.
    for (const SampleInfo* info : {static_cast<const SampleInfo*>(&built), &read}) {
        const std::vector<const SampleRecordInfo*> tables = Tables(*info);
        for (size_t t = 0; t < n; ++t) {
            for (uint32_t i = 0; i < specs[t].fieldCount; ++i) {
                const char* name = specs[t].fields[i].name;
                // The start value 99 is no index expected here, so a lookup that leaves it unset
                // is noticed.
                uint32_t index = 99;
                EXPECT_EQ(tables[t]->LookupField(name, index), FieldLookup::Found) << specs[t].name << "." << name;
                EXPECT_EQ(index, i) << specs[t].name << "." << name;
                // Name() gives the full name also after reading, while the name member holds the
                // stored form.
                EXPECT_STREQ(tables[t]->fields[i].Name(), name);
                // Counted for the read description alone, so that each name counts once. 19
                // characters are the most that fit beside the terminator, which makes these the
                // names that were cut.
                longNames += info == &read && std::strlen(name) > 19;
            }
        }
    }
    EXPECT_EQ(longNames, 15u);
    // The stored descriptor keeps its 44 bytes: the name field holds the cut name.
    const SampleRecordInfo& profile = *Tables(read)[10];
    ASSERT_EQ(profile.tableId, 135);
    // AmbiguityResolution has exactly 19 characters, so two different full names end up the same
    // in storage.
    EXPECT_STREQ(profile.fields[14].name, "AmbiguityResolution");
    EXPECT_STREQ(profile.fields[15].name, "AmbiguityResolution");
    EXPECT_TRUE(profile == *Tables(built)[10]);
}

TEST(SampleTables, TheTwoAlikeNamesReadTheirOwnValues) {
    SampleInfo built;
    BuildMeasurementSampleInfo(built);
    const SampleInfo read = ThroughAFile(built);
    // The pointers lead into built and read; the vectors returned by Tables may go.
    for (const SampleRecordInfo* profile : {Tables(built)[10], Tables(read)[10]}) {
        std::vector<uint8_t> record(profile->recordSize, 0);
        ASSERT_TRUE(WriteFieldValue(*profile, "AmbiguityResolutionType", record.data(), ZtsValue(uint32_t(7))));
        // The spelling in lower case must find the same field. The two fields are neighbours, at
        // bytes 25 and 26, so a write to the wrong one would show.
        ASSERT_TRUE(WriteFieldValue(*profile, "ambiguityresolutionbeamsetid", record.data(), ZtsValue(uint32_t(9))));
        EXPECT_EQ(record[25], 7);
        EXPECT_EQ(record[26], 9);
        ZtsValue v;
        ASSERT_TRUE(ReadFieldValue(*profile, "AmbiguityResolutionType", record.data(), v));
        EXPECT_EQ(v.ToInt32(), 7);
        ASSERT_TRUE(ReadFieldValue(*profile, "AmbiguityResolutionBeamSetId", record.data(), v));
        EXPECT_EQ(v.ToInt32(), 9);
    }
}

// A full name is decisive where the table id tells which names belong to the fields, in memory and
// in our own file. In a table from elsewhere only the first 19 characters can be compared, so a
// longer name may match a field it does not mean, or match two. A result of Ambiguous then
// replaces a guess between them.
TEST(SampleTables, LookupRuleForCutNames) {
    SampleInfo built;
    BuildMeasurementSampleInfo(built);
    const SampleInfo read = ThroughAFile(built);
    // The same tables as a file from elsewhere might carry them: the bytes as written,
    // under table ids this program does not lay down, so only stored names are known.
    auto foreign = [](const SampleRecordInfo& ours) {
        std::vector<uint8_t> b(ours.SerializedSize());
        ours.Serialize(b.data(), uint32_t(b.size()));
        // Bytes 2 and 3 hold the table id, low byte first, so this sets it to 0x01F4, or 500.
        b[2] = 0xF4;
        b[3] = 0x01;
        SampleRecordInfo r;
        EXPECT_TRUE(r.Parse(b.data(), uint32_t(b.size()), true));
        return r;
    };
    const size_t kProfile = 10, kSetup = 8, kSurvey = 2;
    const std::vector<const SampleRecordInfo*> mem = Tables(built), file = Tables(read);
    // The order here must agree with the choice made in other below.
    const SampleRecordInfo elsewhere[] = {foreign(*mem[kProfile]), foreign(*mem[kSetup]), foreign(*mem[kSurvey])};
    auto other = [&](size_t table) -> const SampleRecordInfo& {
        return elsewhere[table == kProfile ? 0 : table == kSetup ? 1 : 2];
    };
    constexpr FieldLookup F = FieldLookup::Found, N = FieldLookup::NotFound, A = FieldLookup::Ambiguous;
    struct Case {
        const char* legend;
        size_t table;
        const char* name;
        FieldLookup inMemory, inOurFile, fromElsewhere;
        // Looked at only where Found is expected; the zeros beside the other results carry no
        // meaning.
        uint32_t index;  // of the field found
    } cases[] = {
        {"a full name", kProfile, "AmbiguityResolutionType", F, F, A, 14},
        {"the other full name", kProfile, "AMBIGUITYRESOLUTIONBEAMSETID", F, F, A, 15},
        {"the stored form of both", kProfile, "AmbiguityResolution", A, A, A, 0},
        {"a longer name that is no field", kProfile, "AmbiguityResolutionTypes", N, N, A, 0},
        {"a cut name alike no other", kSetup, "StartGaugeHeightObservationTime", F, F, F, 59},
        {"its stored form", kSetup, "StartGaugeHeightObs", F, F, F, 59},
        {"a short name", kSetup, "StartGaugeHeight", F, F, F, 57},
        {"a name of exactly 19 characters", kSurvey, "pRotatedMeanVelInMs", F, F, F, 7},
        {"one that only begins with it", kSurvey, "pRotatedMeanVelInMsX", N, N, F, 7},
        {"an unknown name", kSurvey, "Nothing", N, N, N, 0},
        {"an empty name", kSurvey, "", N, N, N, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const SampleRecordInfo* where[] = {mem[c.table], file[c.table], &other(c.table)};
        const FieldLookup expected[] = {c.inMemory, c.inOurFile, c.fromElsewhere};
        // k runs through the description in memory, the one from our file and the one from
        // elsewhere.
        for (int k = 0; k < 3; ++k) {
            uint32_t index = 99;
            EXPECT_EQ(where[k]->LookupField(c.name, index), expected[k]) << k;
            FieldLocator l;
            // FindField has only true and false to offer, so an ambiguous name counts as a failure
            // just like an unknown one.
            EXPECT_EQ(where[k]->FindField(c.name, l), expected[k] == F) << k;
            if (expected[k] == F) {
                EXPECT_EQ(index, c.index) << k;
                EXPECT_EQ(l.index, c.index) << k;
            }
        }
    }
    uint32_t index = 0;
    // A null name is answered like an unknown one.
    EXPECT_EQ(mem[0]->LookupField(nullptr, index), N);
}

}  // namespace tessaro

/*
 * Checks the stationary sample record and its way to disk: the defaults of a cleared record, the
 * table definitions, and the bytes a written sample leaves in the file. MakeStationSample fills a
 * record with position-dependent values; the StationFileTest fixture writes such records, closes
 * the file and returns its index, which SampleRecords reduces to the sample records. The file
 * tests then address those records by position, 24 to a sample: the start, 22 tables and the end.
 * A change to the order in which tables are written therefore moves the indices used here as well
 * as the golden text.
 */
#include "stationary/processing/station_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "records/measurement_file.h"
#include "records/sample_tables.h"
#include "stationary/measurement/station_sample_writer.h"
#include "tests/support/temp_folder.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

// A stationary sample whose blocks hold distinct bytes, with the given cell and GPS
// counts.
StationSampleData MakeStationSample(uint32_t number, uint8_t cells, uint16_t gps) {
    StationSampleData s;
    s.Clear();
    s.sampleNumber = number;
    s.adpSampleNumber = number + 1000;
    s.process = 2;
    s.step = 4;
    s.sampleTime = 123456789;
    std::memcpy(s.status, "station", 7);
    // The low byte of 7 * i tells neighbouring bytes apart, so a block copied from a shifted
    // offset fails to compare; byte 37, for instance, holds 259 - 256 = 3.
    for (size_t i = 0; i < sizeof s.system; ++i) s.system[i] = uint8_t(i * 7);
    s.waterDepth = 51234;
    for (size_t i = 0; i < sizeof s.userSetup; ++i) s.userSetup[i] = uint8_t(i + 3);
    // Only the count is limited to what the caller asks for. The cell planes below are filled to
    // their full size, and a count such as 200 is stored as it is, so limiting the rows is left to
    // the writer.
    s.adpProfile.ncells = cells;
    for (size_t b = 0; b < kSampleBeams; ++b) {
        for (size_t c = 0; c < kSampleCells; ++c) {
            // The value depends on beam and cell, so a row gathered along the wrong axis shows:
            // beam 2, cell 4 gives 204, while beam 4 - 2 and cell 2 swapped round would not.
            s.vel[b][c] = int16_t(100 * b + c);
            s.velStd[b][c] = uint8_t(b + c);
            s.velCorrelation[b][c] = uint8_t(200 - c);
            s.amp[b][c] = int16_t(-int(c) - int(b));
            s.avgVel[b][c] = 0.001 * double(b + 1) * double(c);
            s.avgVelStd[b][c] = uint8_t(3 * c);
            s.avgVelCorrelation[b][c] = uint8_t(b);
            s.avgAmp[b][c] = int16_t(40 + b + c);
        }
    }
    // Stored without a cap, like the cell count, while all blocks get bytes. The pattern repeats
    // after 256 bytes, which is four blocks of 64, so the three blocks of the golden test all
    // differ.
    s.gpsNavCount = gps;
    for (size_t i = 0; i < sizeof s.gpsNav; ++i) (&s.gpsNav[0][0])[i] = uint8_t(i);
    s.stationSetup.midLocationInTNTHMM = 125000;
    s.stationMeasurement.stationDischarge = 1.25;
    s.movingResult.totalInCms = 42.0;
    return s;
}

// Copies n raw bytes from p on. The caller answers for the range: a slice may run over several
// neighbouring members, as the one from sampleNumber does, and then depends on their layout.
std::vector<uint8_t> Slice(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// For table records only: the payload must hold at least a table header, or the start iterator
// would lie past its end. A table without rows gives an empty vector.
std::vector<uint8_t> Rows(const SectionEntry& e) {
    return std::vector<uint8_t>(e.payload.begin() + TableHeader::kSize, e.payload.end());
}

// Drops empty lines and lines starting with '#', and ends each kept line with a newline, which is
// the form the test builds its own text in. A file that cannot be opened yields an empty string,
// so the comparison with a written sample fails.
std::string StationSampleReadGolden(const std::string& name) {
    std::ifstream in(std::string(TESSARO_STATIONARY_TEST_DATA) + "/" + name);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') out << line << '\n';
    }
    return out.str();
}

class StationFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        system.texts[0] = "TQ-K4";
        system.texts[1] = "Rio-0042";
        system.definitionVersion = 231;
        file.BuildStationDefinitions();
    }

    // Writes the samples into a new file and reads its index back.
    std::vector<SectionEntry> WriteAndRead(const std::vector<StationSampleData>& samples) {
        // The checks here are EXPECT because ASSERT needs a function returning void. Close has to
        // come before the reader opens the same path. The returned entries hold their payloads in
        // vectors of their own, so they stay usable after the reader and the file are gone.
        const std::string path = folder.File("s.sta");
        const std::vector<NamedBinaryItem> named;
        EXPECT_TRUE(file.Create(path, system, nullptr, 0, false, &definitions, &named))
            << file.LastErrorText();
        for (const StationSampleData& s : samples) EXPECT_TRUE(writer.WriteSample(file, s));
        EXPECT_TRUE(file.Close());
        File in;
        ZdffFileReader reader;
        EXPECT_TRUE(in.Open(path.c_str(), 0, 1) && reader.Open(&in, true, true));
        return reader.Index();
    }

    // Members are destroyed in reverse order, so the folder outlives the file writer that works
    // inside it.
    TempFolder folder;
    ZcpSystemInfo system;
    ZtsDefinitionList definitions;
    MeasurementFileWriter file;
    StationSampleWriter writer;
};

// The records of the data section from the first sample start on.
std::vector<const SectionEntry*> SampleRecords(const std::vector<SectionEntry>& index) {
    // Selects by record type alone and keeps the file order. The result points into the index
    // passed in, so that vector must outlive it and must not be changed; a temporary would leave
    // the pointers dangling.
    std::vector<const SectionEntry*> out;
    for (const SectionEntry& e : index) {
        const uint16_t t = e.RecordType();
        if (t == kZdffRecordSampleStart || t == kZdffRecordTable || t == kZdffRecordSampleEnd)
            out.push_back(&e);
    }
    return out;
}

}  // namespace

TEST(StationSample, LayoutSizesAndTheDefaultsOfAFreshRecord) {
    StationSampleData s;
    // Starts from nonzero garbage so that a byte Clear leaves alone shows up as 0xAB in the
    // comparison at the end.
    std::memset(static_cast<void*>(&s), 0xAB, sizeof s);
    s.Clear();
    const StationSetup& st = s.stationSetup;
    EXPECT_EQ(st.active, 1);
    EXPECT_EQ(st.isEdge, 0);
    EXPECT_FLOAT_EQ(st.velocityCorrectionFactor, 1.0f);
    EXPECT_EQ(st.enableCompass, 1);
    EXPECT_EQ(st.nFitTypeTop, 1);
    EXPECT_EQ(st.nEntireProfileTop, 0);
    EXPECT_EQ(st.nPercentageTop, 20);
    EXPECT_EQ(st.dExponentTop, 1.0f / 6.0f);
    EXPECT_EQ(st.nCellsTop, 1);
    EXPECT_EQ(st.nFitTypeBot, 1);
    EXPECT_EQ(st.nPercentageBot, 20);
    EXPECT_EQ(st.dExponentBot, 1.0f / 6.0f);
    EXPECT_EQ(st.nCellsBot, 1);
    EXPECT_EQ(st.nDiscardType, 1);
    EXPECT_EQ(st.nDiscardCells, 1);
    EXPECT_FLOAT_EQ(st.dDiscardPercent, 10.0f);
    EXPECT_EQ(st.stationSampleCount, 0);
    // PcmStats markers: four voltages and Base-State 0xFFFF, Base-Rssi 0x7F7F.
    const std::vector<uint8_t> pcm = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF};
    EXPECT_EQ(Slice(s.pcmStats, 12), pcm);
    // Every other byte is zero.
    StationSampleData expected;
    // The two blocks with nonzero defaults are taken over from the sample, so the byte comparison
    // speaks for everything outside them.
    std::memset(static_cast<void*>(&expected), 0, sizeof expected);
    expected.stationSetup = s.stationSetup;
    std::memcpy(expected.pcmStats, s.pcmStats, 12);
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
}

TEST(StationSample, ProfileClearDropsTheConfigurationsAndZeroesTheValues) {
    StationProfile p;
    // Three configurations with index 1 active give Active() something to return, which makes the
    // null after Clear meaningful.
    p.configurations.resize(3);
    p.active = 1;
    p.cellMask[7] = 1;
    p.stationResult.totalQ = 3.5;
    p.track.referenceVelocity[2] = 0.4;
    ASSERT_NE(p.Active(), nullptr);
    p.Clear();
    EXPECT_TRUE(p.configurations.empty());
    EXPECT_EQ(p.Active(), nullptr);
    EXPECT_EQ(p.cellMask[7], 0);
    EXPECT_EQ(p.stationResult.totalQ, 0.0);
    EXPECT_EQ(p.track.referenceVelocity[2], 0.0);
}

TEST(StationTables, DefinitionsHoldTheTwentyFourTablesWithTheirSizesAndFillBytes) {
    SampleInfo info;
    BuildStationSampleInfo(info);
    EXPECT_EQ(info.main.tableId, 130);
    EXPECT_EQ(info.main.recordSize, 48);
    // This is the order of the definitions, which is not the order of the records in a sample: 146
    // has index 10 here, which would make it record 11 behind a start record, yet the file tests
    // find it at record 10. The main table 130 is held apart, so 23 entries make up the 24 tables.
    const uint16_t order[] = {131, 133, 132, 143, 144, 147, 150, 134, 149, 135, 146, 136,
                              141, 148, 137, 139, 159, 138, 142, 160, 161, 162, 163};
    // Matched to the ids above by position. A size is that of one row: 24 for table 146 and 48 for
    // 160, the factors the row-cap test multiplies by the number of cells.
    const uint16_t sizes[] = {304, 144, 4,  9,  44, 8,   128, 204, 36,   28, 24, 64,
                              212, 64,  52, 16, 20, 128, 32,  48,  1784, 28, 12};
    ASSERT_EQ(info.tables.size(), std::size(order));
    for (size_t i = 0; i < info.tables.size(); ++i) {
        const SampleRecordInfo& t = info.tables[i];
        SCOPED_TRACE(t.recordName);
        EXPECT_EQ(t.tableId, order[i]);
        EXPECT_EQ(t.recordSize, sizes[i]);
        EXPECT_EQ(t.parentId, 130);
        EXPECT_STREQ(t.structureName, "SubSample");
    }
    // Each laid-down offset is where the description puts the field.
    size_t n = 0;
    const TableSpec* tables = StationTables(&n);
    // Rebuilds each description from its specification and compares the computed field offsets
    // with those laid down, so a wrong type, size or order of fields appears at the first field it
    // displaces.
    for (size_t t = 0; t < n; ++t) {
        SampleRecordInfo d;
        BuildTableDescription(tables[t], 130, d);
        EXPECT_EQ(d.recordSize, tables[t].recordSize) << tables[t].name;
        for (size_t f = 0; f < tables[t].fieldCount; ++f) {
            FieldLocator l;
            ASSERT_TRUE(d.GetFieldLocator(uint32_t(f), l));
            EXPECT_EQ(l.byteOffset, tables[t].fields[f].offset)
                << tables[t].name << "." << tables[t].fields[f].name;
        }
    }
    // The stationary "UserSetup" places its members back to back.
    const SampleRecordInfo& user = info.tables[7];
    // Index 7 is table 134 in the order above. Offset 66 directly after 65 shows that no padding
    // to a multiple of four is put in.
    FieldLocator l;
    ASSERT_TRUE(user.FindField("UserTemperature", l));
    EXPECT_EQ(l.byteOffset, 66u);
    ASSERT_TRUE(user.FindField("Measurement Quality", l));
    EXPECT_EQ(l.byteOffset, 65u);
    ASSERT_TRUE(user.FindField("setTime_NewTime", l));
    EXPECT_EQ(l.byteOffset, 176u);
    // "PcmStats" reads a fresh sample's markers as missing values.
    StationSampleData s;
    s.Clear();
    const SampleRecordInfo& pcm = info.tables.back();
    // The read itself succeeds and the value carries the no-data state, so a missing measurement
    // stays distinct from an unknown field name.
    for (const char* name : {"Pcm-AvgVoltage", "Base-Rssi", "Base-State"}) {
        ZtsValue v;
        ASSERT_TRUE(ReadFieldValue(pcm, name, s.pcmStats, v)) << name;
        EXPECT_TRUE(v.IsNoData()) << name;
    }
}

TEST_F(StationFileTest, ASampleIsWrittenAsTwentyTwoTablesInTheGoldenOrderAndReadsBack) {
    const StationSampleData s = MakeStationSample(17, 5, 3);
    const std::vector<SectionEntry> index = WriteAndRead({s});

    // The header describes all 24 tables, 159 among them, and a reader takes them.
    std::vector<uint16_t> described;
    for (const SectionEntry& e : index) {
        if (e.marker != kZdffHeaderItem || e.HeaderItemName() != "SampleInfo") continue;
        SampleRecordInfo d;
        ASSERT_TRUE(d.Parse(e.payload.data(), uint32_t(e.payload.size()), false));
        described.push_back(d.tableId);
        if (d.tableId == 134) {
            // Read from the file, the long names still answer.
            FieldLocator l;
            ASSERT_TRUE(d.FindField("StationaryDischargeMethod", l));
            EXPECT_EQ(l.byteOffset, 52u);
        }
    }
    EXPECT_EQ(described.size(), 24u);
    EXPECT_NE(std::find(described.begin(), described.end(), 159), described.end());

    const std::vector<const SectionEntry*> records = SampleRecords(index);
    std::ostringstream got;
    for (const SectionEntry* e : records) {
        const uint16_t type = e->RecordType();
        if (type == kZdffRecordTable) {
            const TableHeader h = TableHeader::Load(e->payload.data());
            EXPECT_EQ(h.parentId, 130);
            EXPECT_EQ(h.sampleNumber, 17u);
            const size_t bytes = e->payload.size() - TableHeader::kSize;
            // One line per table: id, rows, bytes per row. Table 146 with 5 cells has 120 bytes of
            // rows and gives "table 146 5 24". An empty table prints 0 instead of dividing by
            // zero.
            got << "table " << h.tableId << ' ' << h.rowCount << ' '
                << (h.rowCount ? bytes / h.rowCount : 0) << '\n';
        } else {
            got << (type == kZdffRecordSampleStart ? "start " : "end ") << int(e->payload[0]) << ' '
                << int(e->payload[1]) << '\n';
        }
    }
    EXPECT_EQ(got.str(), StationSampleReadGolden("station_sample_records.txt"));

    // Start, 22 tables and end; table 159 is described in the header but has no record. The
    // assertion also guards the fixed indices below.
    ASSERT_EQ(records.size(), 24u);
    // The main record in file order: SampleNumber, the two times, AdpSampleNumber,
    // Process, Step, Status.
    const std::vector<uint8_t>& start = records[0]->payload;
    ASSERT_EQ(start.size(), 50u);
    // The pieces add up to 20 + 4 + 2 + 2 + 20 = 48 bytes, the size of the main record; two
    // leading bytes bring the start payload to 50.
    std::vector<uint8_t> main = Slice(&s.sampleNumber, 20);
    for (const auto& part : {Slice(&s.adpSampleNumber, 4), Slice(&s.process, 2), Slice(&s.step, 2),
                             Slice(s.status, 20)})
        main.insert(main.end(), part.begin(), part.end());
    EXPECT_EQ(std::vector<uint8_t>(start.begin() + 2, start.end()), main);
    // Blocks go out unchanged; cell rows gather the four beams of a cell.
    EXPECT_EQ(Rows(*records[1]), Slice(s.system, 304));
    EXPECT_EQ(Rows(*records[8]), Slice(s.userSetup, 204));
    EXPECT_EQ(Rows(*records[15]), Slice(s.gpsNav, 3 * 64));
    EXPECT_EQ(Rows(*records[17]), Slice(&s.stationSetup, 128));
    EXPECT_EQ(Rows(*records[18]), Slice(&s.stationMeasurement, 32));
    EXPECT_EQ(Rows(*records[20]), Slice(&s.movingResult, 1784));
    const std::vector<uint8_t> raw = Rows(*records[10]);
    const std::vector<uint8_t> avg = Rows(*records[19]);
    for (size_t b = 0; b < 4; ++b) {
        // Reads the fifth and last row, where an error in the row size has added up: byte 96 of
        // 120 in the raw table, 192 of 240 in the averaged one. For beam 2 the raw velocity is 204
        // and the amplitude -6. The copy avoids reading the row through a possibly misaligned
        // pointer.
        StationRawCellRow r;
        std::memcpy(&r, raw.data() + 4 * sizeof r, sizeof r);
        EXPECT_EQ(r.vel[b], s.vel[b][4]);
        EXPECT_EQ(r.velStd[b], s.velStd[b][4]);
        EXPECT_EQ(r.velCorrelation[b], s.velCorrelation[b][4]);
        EXPECT_EQ(r.amp[b], s.amp[b][4]);
        StationAveragedCellRow a;
        std::memcpy(&a, avg.data() + 4 * sizeof a, sizeof a);
        EXPECT_EQ(a.vel[b], s.avgVel[b][4]);
        EXPECT_EQ(a.velStd[b], s.avgVelStd[b][4]);
        EXPECT_EQ(a.velCorrelation[b], s.avgVelCorrelation[b][4]);
        EXPECT_EQ(a.amp[b], s.avgAmp[b][4]);
    }
}

TEST_F(StationFileTest, CellAndGpsRowCountsAreCappedAtWhatTheRecordHolds) {
    struct Case {
        uint8_t cells;
        uint16_t gps;
        uint16_t cellRows;
        uint16_t gpsRows;
    };
    // No rows, counts above both caps, counts exactly at them, and the largest values the two
    // count types can hold.
    const Case cases[] = {
        {0, 0, 0, 0}, {200, 60, 128, 50}, {128, 50, 128, 50}, {255, 65535, 128, 50}};
    std::vector<StationSampleData> samples;
    for (const Case& c : cases)
        samples.push_back(MakeStationSample(uint32_t(samples.size() + 1), c.cells, c.gps));
    const std::vector<SectionEntry> index = WriteAndRead(samples);
    const std::vector<const SectionEntry*> records = SampleRecords(index);
    ASSERT_EQ(records.size(), 24u * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Sample i begins at record 24 * i, so the third starts at 48. This fixed stride needs a
        // table with no rows to be written all the same, as a bare header.
        const SectionEntry* const* r = &records[24 * i];
        const TableHeader raw = TableHeader::Load(r[10]->payload.data());
        const TableHeader gps = TableHeader::Load(r[15]->payload.data());
        const TableHeader avg = TableHeader::Load(r[19]->payload.data());
        EXPECT_EQ(raw.tableId, 146);
        EXPECT_EQ(raw.rowCount, cases[i].cellRows);
        EXPECT_EQ(avg.rowCount, cases[i].cellRows);
        EXPECT_EQ(gps.rowCount, cases[i].gpsRows);
        EXPECT_EQ(r[10]->payload.size(), TableHeader::kSize + 24u * cases[i].cellRows);
        EXPECT_EQ(r[19]->payload.size(), TableHeader::kSize + 48u * cases[i].cellRows);
        EXPECT_EQ(r[15]->payload.size(), TableHeader::kSize + 64u * cases[i].gpsRows);
    }
}

// The file writer is only constructed, with no Create call, so the sample writer has to report
// failure through its return value.
TEST(StationSampleWriter, AClosedFileRefusesTheSample) {
    MeasurementFileWriter file;
    StationSampleWriter writer;
    EXPECT_FALSE(writer.WriteSample(file, MakeStationSample(1, 5, 3)));
}

}  // namespace tessaro

/*
 * Records measurement files into a temporary folder, reads them back through ZdffFileReader and
 * compares them with the bytes that went in. A fixture gives each test fresh inputs and a writer
 * whose definitions are built first; the writer is then taken through Create, WriteSample and
 * Close. The index read back is walked in file order: header items, the start of the data section,
 * twenty records per sample, and its end. Other tests make Create or WriteSample fail through a
 * bad path, a bad site block or a file size limit. After a failed Create the same writer must
 * still be able to record.
 */
#include "records/measurement_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "records/sample_tables.h"
#include "records/zts_types.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

struct Inputs {
    Inputs() {
        system.texts[0] = "TQ-K4";
        system.texts[1] = "Rio-0042";
        system.texts[4] = "K4X";
        system.definitionVersion = 7;
        auto s = std::make_unique<ZtsStructureDef>();
        s->Begin("Edge");
        s->AddMember("Distance", kZtsFloat);
        s->UpdateSize();
        definitions.Add(std::move(s));
        named.push_back({"SensorA", {1, 2, 3}});
        named.push_back({"SensorB", {4, 5}});
        site.assign(3 + 1024, 0);
        // The length is stored low byte first: 00 04 is 0x0400 = 1024, the size reserved above
        // behind the three leading bytes. Create refuses a length that runs past the block.
        site[0] = 0x00;
        site[1] = 0x04;  // 1024 site bytes follow the length and the spare byte
        // The bytes count upwards, so a site block cut at the wrong offset does not compare equal.
        for (size_t i = 3; i < site.size(); ++i) site[i] = uint8_t(i);
    }
    ZcpSystemInfo system;
    ZtsDefinitionList definitions;
    std::vector<NamedBinaryItem> named;
    std::vector<uint8_t> site;
};

struct ReadBack {
    explicit ReadBack(const std::string& path) {
        // The reader is opened only on a file that did open, and ok needs both steps. Tests assert
        // it before they use the index.
        ok = file.Open(path.c_str(), 0, 1) && reader.Open(&file, true, true);
    }
    // Declared before the reader, which is given its address; members are destroyed in reverse
    // order, so the file outlives the reader.
    File file;
    ZdffFileReader reader;
    bool ok = false;
};

// Copies raw memory, so what it is compared with must have the same layout as the fields of
// SampleData.
std::vector<uint8_t> Slice(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// The payload of a table record after its 10-byte header.
std::vector<uint8_t> Rows(const SectionEntry& e) {
    // The payload must hold at least the header's bytes; with less, the range would start past its
    // end.
    return std::vector<uint8_t>(e.payload.begin() + TableHeader::kSize, e.payload.end());
}

class MeasurementFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty path means there is no folder to write to. A fatal failure in SetUp keeps the
        // test body from running.
        ASSERT_FALSE(folder.Path().empty());
        writer.BuildDefinitions();
    }
    TempFolder folder;
    Inputs in;
    MeasurementFileWriter writer;
};

}  // namespace

TEST_F(MeasurementFileTest, FileIndexesAsHeaderThenPerSampleRecordsAndReadsBackToTheSameBytes) {
    const std::string path = folder.File("m.tsd");
    ASSERT_TRUE(writer.Create(path, in.system, in.site.data(), in.site.size(), false, &in.definitions, &in.named))
        << writer.LastErrorText();
    // 20 cells here and 200 in the next sample give one table below the limit of 128 rows and one
    // that has to be cut to it.
    const SampleData first = MakeTestSample(41, 20);
    const SampleData second = MakeTestSample(42, 200);  // more cells than the planes hold
    ASSERT_TRUE(writer.WriteSample(first));
    ASSERT_TRUE(writer.WriteSample(second));
    ASSERT_TRUE(writer.Close());

    ReadBack back(path);
    ASSERT_TRUE(back.ok);
    const std::vector<SectionEntry>& ix = back.reader.Index();
    const uint8_t* start = back.reader.StartSection();
    // The start section has fixed offsets: texts[0] at 6, texts[1] at 22, the definition version
    // at 46 and texts[4] at 48. Each text is read up to its closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start + 6)), "TQ-K4");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start + 22)), "Rio-0042");
    EXPECT_EQ(start[46], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start + 48)), "K4X");

    // Header items in order.
    std::vector<std::string> items;
    // This index is the cursor for the whole walk. It stops at the first entry that is not a
    // header item, and the sample checks go on from there.
    size_t i = 0;
    for (; i < ix.size() && ix[i].marker == kZdffHeaderItem; ++i) items.push_back(ix[i].HeaderItemName());
    // One definitions item, 20 SampleInfo items, two named items and the site item make 24. That
    // is why SensorB is found at index 22 and the site bytes at 23, with the descriptions at 1 to
    // 20.
    std::vector<std::string> expected = {"ZTS_DEFS_RESOURCE"};
    for (int k = 0; k < 20; ++k) expected.push_back("SampleInfo");
    expected.insert(expected.end(), {"SensorA", "SensorB", "VedurEvudUruv"});
    ASSERT_EQ(items, expected);
    EXPECT_EQ(ix[22].payload, in.named[1].data);
    EXPECT_EQ(ix[23].payload, std::vector<uint8_t>(in.site.begin() + 3, in.site.end()));
    // The SampleInfo items are the serialised descriptions, main table first.
    SampleRecordInfo mainBack;
    ASSERT_TRUE(mainBack.Parse(ix[1].payload.data(), uint32_t(ix[1].payload.size()), false));
    EXPECT_EQ(mainBack.tableId, 130);
    SampleRecordInfo lastBack;
    ASSERT_TRUE(lastBack.Parse(ix[20].payload.data(), uint32_t(ix[20].payload.size()), false));
    EXPECT_EQ(lastBack.tableId, 163);
    EXPECT_EQ(lastBack.parentId, 130);

    ASSERT_LT(i, ix.size());
    EXPECT_EQ(ix[i].marker, kZdffDataSectionStart);
    ++i;
    // The 18 tables in the order they are written, which is not the order of their numbers. With
    // the sample's start and end records this makes 20 records per sample. A table added or moved
    // also shifts the fixed indices further down and in the process 5 test.
    const uint16_t order[] = {131, 132, 133, 143, 144, 147, 150, 134, 135,
                              146, 136, 137, 139, 141, 148, 149, 162, 163};
    for (const SampleData* s : {&first, &second}) {
        SCOPED_TRACE(s->sampleNumber);
        // Makes sure that all 20 records exist before any of them is indexed.
        ASSERT_LE(i + 20, ix.size());
        ASSERT_EQ(ix[i].RecordType(), kZdffRecordSampleStart);
        // Prefix {130, kind}, then the main record: SampleNumber, the two times,
        // AdpSampleNumber, Process, Step, Status.
        const std::vector<uint8_t>& p = ix[i].payload;
        ASSERT_EQ(p.size(), 2u + 48);
        EXPECT_EQ(p[0], 130);
        EXPECT_EQ(p[1], 18);
        // The fields do not lie together in SampleData, so the expected record is put together
        // piece by piece: 20 + 4 + 2 + 2 + 20 = 48 bytes, the size checked above.
        std::vector<uint8_t> main = Slice(reinterpret_cast<const uint8_t*>(s) + 8, 20);
        const auto tail = Slice(&s->adpSampleNumber, 4);
        main.insert(main.end(), tail.begin(), tail.end());
        const auto pr = Slice(&s->process, 2), st = Slice(&s->step, 2), status = Slice(s->status, 20);
        main.insert(main.end(), pr.begin(), pr.end());
        main.insert(main.end(), st.begin(), st.end());
        main.insert(main.end(), status.begin(), status.end());
        EXPECT_EQ(std::vector<uint8_t>(p.begin() + 2, p.end()), main);
        ++i;
        for (uint16_t id : order) {
            SCOPED_TRACE(id);
            const SectionEntry& e = ix[i++];
            ASSERT_EQ(e.RecordType(), kZdffRecordTable);
            const TableHeader h = TableHeader::Load(e.payload.data());
            EXPECT_EQ(h.tableId, id);
            EXPECT_EQ(h.parentId, 130);
            EXPECT_EQ(h.sampleNumber, s->sampleNumber);
            if (id == 146) {
                // The first sample keeps its 20 rows; the second has 200 cells and gets 128.
                const uint16_t cells = s->adpProfile.ncells > 128 ? 128 : s->adpProfile.ncells;
                ASSERT_EQ(h.rowCount, cells);
                const std::vector<uint8_t> rows = Rows(e);
                // A row takes 24 bytes: for each of four beams two for Vel, one for VelStd, one
                // for VelCorrelation and two for Amp. The sample stores these by beam and then
                // cell, the file by cell, so the writer has to regroup them.
                ASSERT_EQ(rows.size(), size_t(cells) * 24);
                // Row 5: Vel of beams 0..3, VelStd, VelCorrelation, Amp.
                const uint8_t* r = rows.data() + 5 * 24;
                for (int b = 0; b < 4; ++b) {
                    // The two bytes are joined low byte first, and the cast brings back the sign
                    // of a negative velocity.
                    EXPECT_EQ(int16_t(r[2 * b] | (r[2 * b + 1] << 8)), s->vel[b][5]);
                    EXPECT_EQ(r[8 + b], s->velStd[b][5]);
                    EXPECT_EQ(r[12 + b], s->velCorrelation[b][5]);
                    EXPECT_EQ(int16_t(r[16 + 2 * b] | (r[17 + 2 * b] << 8)), s->amp[b][5]);
                }
            }
        }
        // The blocks cut whole from the sample, counted back from the last table.
        EXPECT_EQ(Rows(ix[i - 18]), Slice(s->system, 304));
        // The cursor now stands on the sample's end record, so ix[i - 18 + k] is the table
        // order[k]: i - 17 is 132, i - 11 is 134 and i - 4 is 148.
        EXPECT_EQ(Rows(ix[i - 17]), Slice(&s->waterDepth, 4));
        EXPECT_EQ(Rows(ix[i - 16]), Slice(s->survey, 720));
        EXPECT_EQ(Rows(ix[i - 15]), Slice(s->systemStatus, 9));
        EXPECT_EQ(Rows(ix[i - 14]), Slice(s->edgeStatistics, 88));
        EXPECT_EQ(Rows(ix[i - 11]), Slice(s->userSetup, 228));
        EXPECT_EQ(Rows(ix[i - 4]), Slice(s->gpsNav, 3 * 64));  // three GpsNav rows
        EXPECT_EQ(Rows(ix[i - 1]), Slice(s->pcmStats, 12));
        ASSERT_EQ(ix[i].RecordType(), kZdffRecordSampleEnd);
        EXPECT_EQ(ix[i].payload, (std::vector<uint8_t>{130, 18}));
        ++i;
    }
    // The end of the data section must be the last entry, with nothing after it.
    ASSERT_EQ(i + 1, ix.size());
    EXPECT_EQ(ix[i].marker, kZdffDataSectionEnd);
}

TEST_F(MeasurementFileTest, CreateWithoutDefinitionsWritesOnlyTheSiteItemAndTheDataStart) {
    const std::string path = folder.File("bare");
    ASSERT_TRUE(writer.Create(path, in.system, in.site.data(), in.site.size(), true, nullptr, nullptr));
    // With true as the fifth argument Create adds "r.tsdr" to the given path, and Path() reports
    // the full name. With false the path is used as it is.
    EXPECT_EQ(writer.Path(), path + "r.tsdr");
    ASSERT_TRUE(writer.Close());
    EXPECT_TRUE(std::filesystem::exists(path + "r.tsdr"));
    ReadBack back(path + "r.tsdr");
    ASSERT_TRUE(back.ok);
    const auto& ix = back.reader.Index();
    ASSERT_EQ(ix.size(), 3u);
    EXPECT_EQ(ix[0].HeaderItemName(), "VedurEvudUruv");
    EXPECT_EQ(ix[1].marker, kZdffDataSectionStart);
    EXPECT_EQ(ix[2].marker, kZdffDataSectionEnd);
}

TEST_F(MeasurementFileTest, CreateFailuresSetTheirCodeAndTheWriterStaysUsable) {
    const std::string missing = folder.File("no-such-folder/m.tsd");
    EXPECT_FALSE(writer.Create(missing, in.system, in.site.data(), in.site.size(), false, nullptr, nullptr));
    EXPECT_EQ(writer.LastErrorCode(), 33797);
    EXPECT_EQ(writer.LastErrorText(), "Duvev (New) failed to create file '" + missing + "'.");
    // With no file open, WriteSample must fail rather than report a sample that went nowhere.
    EXPECT_FALSE(writer.WriteSample(MakeTestSample(1)));

    // A site length that runs past the block given is refused as a failed header.
    const std::string path = folder.File("short-site.tsd");
    // The length says 0x0010 = 16 bytes, but only two follow the spare byte.
    const uint8_t site[5] = {0x10, 0x00, 0, 1, 2};
    EXPECT_FALSE(writer.Create(path, in.system, site, sizeof site, false, nullptr, nullptr));
    EXPECT_EQ(writer.LastErrorCode(), 33798);
    EXPECT_EQ(writer.LastErrorText(), "Duvev (New) failed to init file '" + path + "'.");

    ASSERT_TRUE(writer.Create(folder.File("ok.tsd"), in.system, in.site.data(), in.site.size(), false,
                              &in.definitions, &in.named));
    // This is the same writer that has just failed twice.
    EXPECT_TRUE(writer.WriteSample(MakeTestSample(1)));
    EXPECT_TRUE(writer.Close());
}

TEST_F(MeasurementFileTest, Process5UsesKind27AndNoCellsWritesAnEmptyCellTable) {
    const std::string path = folder.File("p5.tsd");
    ASSERT_TRUE(writer.Create(path, in.system, in.site.data(), in.site.size(), false, nullptr, nullptr));
    SampleData s = MakeTestSample(9, 0, 5);
    s.gpsNavCount = 900;  // more entries than the block holds: only the 50 it has
    ASSERT_TRUE(writer.WriteSample(s));
    ASSERT_TRUE(writer.Close());
    ReadBack back(path);
    ASSERT_TRUE(back.ok);
    const auto& ix = back.reader.Index();
    // The site item and the start of the data section, 20 records for the sample, and the
    // section's end: 23 entries.
    ASSERT_EQ(ix.size(), 2u + 20 + 1);
    EXPECT_EQ(ix[2].payload[1], 27);
    EXPECT_EQ(ix[21].payload, (std::vector<uint8_t>{130, 27}));
    // The sample's start record is at index 2 and its tables begin at 3, so table 146, the tenth,
    // is at 12 and table 148, the fifteenth, at 17.
    const SectionEntry& cells = ix[2 + 10];
    EXPECT_EQ(TableHeader::Load(cells.payload.data()).tableId, 146);
    EXPECT_EQ(TableHeader::Load(cells.payload.data()).rowCount, 0);
    // A table without rows is not left out; its header alone is written, which keeps the 20
    // records per sample.
    EXPECT_EQ(cells.payload.size(), TableHeader::kSize);
    const SectionEntry& nav = ix[2 + 15];
    EXPECT_EQ(TableHeader::Load(nav.payload.data()).tableId, 148);
    EXPECT_EQ(TableHeader::Load(nav.payload.data()).rowCount, 50);
    // The count of 900 must not be believed: 50 rows of 64 bytes are the whole array, and more
    // would read past it.
    EXPECT_EQ(Rows(nav), Slice(s.gpsNav, sizeof s.gpsNav));
}

// A full disk, simulated by a file size limit: the failed write is reported by the
// sample (and by Close), never passed over as success.
TEST_F(MeasurementFileTest, FailedWritesOnAFullDiskAreReported) {

    {
        FileSizeLimit limit(150000);
        ASSERT_TRUE(limit.set);
        // The limit leaves room for the header, so Create succeeds and the failure falls on a
        // sample.
        ASSERT_TRUE(writer.Create(folder.File("full.tsd"), in.system, in.site.data(), in.site.size(), false,
                                  &in.definitions, &in.named));
        int written = 0;
        bool failed = false;
        // The cap of 200 samples ends the loop even if the writer hides its errors; the check
        // after the loop then fails.
        for (uint32_t n = 0; n < 200 && !failed; ++n) {
            if (writer.WriteSample(MakeTestSample(n, 128))) {
                ++written;
            } else {
                failed = true;
            }
        }
        EXPECT_TRUE(failed);
        EXPECT_LT(written, 200);
        // Close has to report the loss too, although a sample has already done so. A caller that
        // looks only at Close would otherwise take the file for complete.
        EXPECT_FALSE(writer.Close());
        EXPECT_LE(std::filesystem::file_size(folder.File("full.tsd")), 150000u);
    }
}

// A header that does not fit whole leaves no file behind (neither an empty one nor a cut
// header that would open as an empty recording), and Create reports it.
TEST_F(MeasurementFileTest, AHeaderThatCannotBeWrittenWholeLeavesNoFile) {
    // Recorded without a limit first, to learn how large a complete file is. The limits below are
    // derived from that size.
    ASSERT_TRUE(writer.Create(folder.File("whole.tsd"), in.system, in.site.data(), in.site.size(), false,
                              &in.definitions, &in.named));
    ASSERT_TRUE(writer.Close());
    // Everything Create writes: the file without the data-section end that Close adds.
    const uintmax_t whole = std::filesystem::file_size(folder.File("whole.tsd"));
    const uintmax_t header = whole - 2;
    // The limits run from no byte at all to one byte short of the header, so the failure falls at
    // its start, in its middle and at its very end.
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(100), rlim_t(header / 2), rlim_t(header - 1)}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string path = folder.File("cut" + std::to_string(limit) + ".tsd");
        {
            // The limit holds for this one Create; the file made after the loop must fit in full.
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.set);
            EXPECT_FALSE(writer.Create(path, in.system, in.site.data(), in.site.size(), false, &in.definitions,
                                       &in.named));
        }
        EXPECT_EQ(writer.LastErrorCode(), 33798);
        EXPECT_EQ(writer.LastErrorText(), "Duvev (New) failed to init file '" + path + "'.");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Room again: the writer is still usable.
    ASSERT_TRUE(writer.Create(folder.File("again.tsd"), in.system, in.site.data(), in.site.size(), false,
                              &in.definitions, &in.named));
    EXPECT_TRUE(writer.Close());
    // The same inputs must give the same size as before, so nothing from the failed attempts has
    // got into the new file.
    EXPECT_EQ(std::filesystem::file_size(folder.File("again.tsd")), whole);
}

}  // namespace tessaro

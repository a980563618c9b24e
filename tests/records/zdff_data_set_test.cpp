/*
 * Checks that samples written to a file come back unchanged as columns and single values, and that
 * cached, damaged or shortened files are handled. Tests write a file, load it with LoadZdffDataSet
 * and read it through streams, sub-tables and read plans, which fix the field, unit and target
 * type before rows are copied. The column cache depends on order: Save needs loaded samples and an
 * open source file and takes the samples out of memory, after which Load or ReadStream brings them
 * back from the cache file. Files built record by record and streams filled directly cover row
 * counts and growth.
 */
#include "records/zdff_data_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file.h"
#include "records/measurement_file.h"
#include "records/zdff_bytes.h"
#include "records/zdff_column_cache.h"
#include "records/zdff_loader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"
#include "zcp/zcp_client.h"

namespace tessaro {
namespace {

constexpr uint32_t kSamples = 7;

// Differs for every sample, so a value read from the wrong one is noticed. Sample 2 has 15020,
// which is 1.502 m or 150.2 cm.
int32_t DepthOf(uint32_t n) { return int32_t(15000 + 10 * n); }  // 0.1 mm

std::string WriteMeasurementFile(const std::string& path, uint32_t samples) {
    ZcpSystemInfo system;
    system.texts[0] = "TQ-K4";
    system.texts[1] = "Rio-0042";
    system.texts[4] = "K4X";
    ZtsDefinitionList definitions;
    std::vector<NamedBinaryItem> named{{"SensorA", {1, 2, 3}}};
    std::vector<uint8_t> site(3 + 16, 0);
    site[0] = 16;
    MeasurementFileWriter writer;
    writer.BuildDefinitions();
    // EXPECT is used here because the ASSERT macros return without a value and don't compile in a
    // function that returns one.
    EXPECT_TRUE(writer.Create(path, system, site.data(), site.size(), false, &definitions, &named));
    for (uint32_t n = 0; n < samples; ++n) {
        SampleData s = MakeTestSample(n);
        s.waterDepth = DepthOf(n);
        EXPECT_TRUE(writer.WriteSample(s));
    }
    EXPECT_TRUE(writer.Close());
    // Tests open the path that the writer reports, not the one passed in.
    return writer.Path();
}

// Reads the depth in metres, one row of table 132 per sample. Every failure returns an empty
// vector, so callers compare the size with their count before they index the result.
std::vector<double> Depths(ZdffDataSet& set, uint32_t count) {
    std::vector<double> out(count, -1.0);
    ZdffStream* stream = set.GetStream(0);
    if (!stream) return {};
    ZdffSubTable* summary = stream->FindSubTableById(132);
    ZtsConverter plan;
    if (!summary || !summary->MakeReadPlan("WaterDepth", 0, "m", kZtsDouble, plan)) return {};
    if (!summary->ReadColumn(plan, 0, count, 1, nullptr, out.data())) return {};
    return out;
}

// Each test gets its own folder and freshly written file, so a test may append to the file without
// disturbing the others.
class ZdffDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        path = WriteMeasurementFile(folder.File("m.tsd"), kSamples);
    }
    TempFolder folder;
    std::string path;
};

TEST_F(ZdffDataSetTest, MeasurementFileLoadsAndWaterDepthReadsBackInMetres) {
    // The data must read the same whether or not the source file is kept with the set.
    for (bool keepSource : {false, true}) {
        SCOPED_TRACE(keepSource);
        ZdffDataSet set;
        ZtsDefinitionList definitions;
        ASSERT_TRUE(LoadZdffDataSet(path, set, &definitions, nullptr, keepSource));
        EXPECT_EQ(set.GetState(), ZdffDataSet::kComplete);
        EXPECT_EQ(set.Identity().systemInfo.texts[1], "Rio-0042");
        ASSERT_EQ(set.GetStreamCount(), 1);
        ZdffStream& stream = *set.GetStream(0);
        // 65536 wraps to 0 in 16 bits and so gives the first stream again.
        EXPECT_EQ(set.GetStream(65536), &stream);  // the index is 16-bit
        ASSERT_EQ(stream.GetSampleCount(), kSamples);
        EXPECT_EQ(stream.GetSubTableCount(), 19u);

        const std::vector<double> depths = Depths(set, kSamples);
        ASSERT_EQ(depths.size(), kSamples);
        for (uint32_t n = 0; n < kSamples; ++n) EXPECT_NEAR(depths[n], DepthOf(n) * 1e-4, 1e-6) << n;

        // main record: a column and single values
        ZtsConverter plan;
        // A target type of 0 keeps the field's own type, which the next line shows to be a 32-bit
        // unsigned number; the buffer must have that element size.
        ASSERT_TRUE(stream.MakeReadPlan("SampleNumber", 0, nullptr, 0, plan));
        EXPECT_EQ(plan.targetType, kZtsDword);
        std::vector<uint32_t> numbers(kSamples);
        ASSERT_TRUE(stream.ReadColumn(plan, 0, kSamples, numbers.data()));
        for (uint32_t n = 0; n < kSamples; ++n) EXPECT_EQ(numbers[n], n);
        // Rows 1 to 7 are asked for but the last is 6. The whole read is refused, not shortened.
        EXPECT_FALSE(stream.ReadColumn(plan, 1, kSamples, numbers.data()));  // one past the end
        // Field names match regardless of case: other tests find the same field as "SampleTime".
        ZdffField* time = stream.FindFieldEntry("sampletime");
        ASSERT_NE(time, nullptr);
        const int64_t expectedTime = MakeTestSample(3).sampleTime;  // a copy: the field is unaligned
        EXPECT_EQ(time->GetValue(3, nullptr).ToTime64(), expectedTime);
        EXPECT_EQ(stream.FindField("Temperature"), -1);

        ZdffRecordRef ref;
        ASSERT_TRUE(stream.GetSample(2, ref));
        ZtsValue v;
        ASSERT_TRUE(ref.GetValue(v, "AdpSampleNumber", 0, nullptr));
        EXPECT_EQ(v.ToInt32(), 1002);
        ZdffStream rows;
        // Opens the rows of this one sample as a stream of their own, so row 0 in it is the first
        // row of sample 2.
        ASSERT_TRUE(ref.OpenSubTable(132, rows));
        ASSERT_EQ(rows.GetSampleCount(), 1u);
        ZdffField* depth = rows.FindFieldEntry("WaterDepth");
        ASSERT_NE(depth, nullptr);
        // The stored unit is 0.1 mm, so the factor to centimetres is 0.01: 15020 becomes 150.2.
        EXPECT_NEAR(depth->GetValue(0, "cm").ToDouble(), DepthOf(2) * 0.01, 1e-4);
    }
}

TEST_F(ZdffDataSetTest, ColumnCacheRoundTripsAndIsRefusedWhenTheSourceChanged) {
    const std::string cachePath = ZdffColumnCachePath(path);
    EXPECT_EQ(std::filesystem::path(cachePath).filename().string()[0], '.');
    std::vector<double> before;
    std::vector<int64_t> timesBefore(kSamples);
    {
        // The inner scope destroys this set before the source file is changed below.
        ZdffDataSet set;
        ASSERT_TRUE(LoadZdffDataSet(path, set, nullptr, nullptr, true));
        before = Depths(set, kSamples);
        ZtsConverter plan;
        ASSERT_TRUE(set.GetStream(0)->MakeReadPlan("SampleTime", 0, nullptr, kZtsInt64, plan));
        ASSERT_TRUE(set.GetStream(0)->ReadColumn(plan, 0, kSamples, timesBefore.data()));
        // Save moves the samples out: the stream counts 0 until the cache is loaded, so values
        // needed for comparison are read before this line.
        ASSERT_TRUE(set.ColumnCache().Save(set, cachePath, nullptr));
        EXPECT_EQ(set.GetStream(0)->GetSampleCount(), 0u);  // the samples left memory

        ASSERT_TRUE(set.ColumnCache().Load(set, cachePath));
        EXPECT_EQ(set.GetState(), ZdffDataSet::kFromColumnCache);
        ZdffStream& stream = *set.GetStream(0);
        ASSERT_EQ(stream.GetSampleCount(), kSamples);
        // Compared for exact equality, since the cache holds the same stored values and the
        // conversion is repeated on them.
        EXPECT_EQ(Depths(set, kSamples), before);
        std::vector<int64_t> times(kSamples);
        ASSERT_TRUE(stream.MakeReadPlan("SampleTime", 0, nullptr, kZtsInt64, plan));
        ASSERT_TRUE(stream.ReadColumn(plan, 0, kSamples, times.data()));
        EXPECT_EQ(times, timesBefore);
        EXPECT_EQ(stream.FindFieldEntry("AdpSampleNumber")->GetValue(4, nullptr).ToInt32(), 1004);
        std::vector<double> steps(kSamples);
        ASSERT_TRUE(stream.FindFieldEntry("Step")->ReadValues(0, kSamples, nullptr, kZtsDouble, steps.data()));
        EXPECT_EQ(steps[6], 3.0);
    }
    {
        std::ofstream grow(path, std::ios::app | std::ios::binary);
        // One extra byte at the end leaves every sample intact, yet the cache no longer belongs to
        // this state of the file and must be refused.
        grow.put('x');
    }
    ZdffDataSet set;
    ASSERT_TRUE(LoadZdffDataSet(path, set, nullptr, nullptr, true));
    // A refused cache must not cost the set its data: the cache is left closed and the samples
    // loaded above stay readable.
    EXPECT_FALSE(set.ColumnCache().Load(set, cachePath));
    EXPECT_FALSE(set.ColumnCache().IsOpen());
    EXPECT_EQ(Depths(set, kSamples), before);  // the samples loaded from the file stay
}

TEST_F(ZdffDataSetTest, ColumnCacheReadsBackSequentiallyEntryByEntry) {
    const std::string cachePath = ZdffColumnCachePath(path);
    ZdffDataSet set;
    ASSERT_TRUE(LoadZdffDataSet(path, set, nullptr, nullptr, true));
    const std::vector<double> before = Depths(set, kSamples);
    ASSERT_EQ(before.size(), kSamples);
    ASSERT_TRUE(set.ColumnCache().Save(set, cachePath, nullptr));
    ASSERT_EQ(set.GetStream(0)->GetSampleCount(), 0u);

    File reader;
    // A separate handle on the cache file. ReadStream takes the directory entry at the handle's
    // current position, so the streams have to be read in order, starting at 0.
    ASSERT_TRUE(reader.Open(cachePath.c_str(), 0, 0));
    for (uint16_t i = 0; i < set.GetStreamCount(); ++i) {
        ASSERT_TRUE(ZdffColumnCache::ReadStream(reader, *set.GetStream(i), &set.SourceFile()))
            << "stream " << i;
        // The column data lies behind the directory, so after fetching it the position must return
        // to the following entry, or the next call would read data as an entry.
        EXPECT_EQ(reader.Tell(), (i + 1u) * sizeof(ZdffColumnDirEntry));  // at the next entry
    }
    ZdffStream& stream = *set.GetStream(0);
    ASSERT_EQ(stream.GetSampleCount(), kSamples);
    ASSERT_TRUE(stream.Store()->chunks);
    // A chunk may stay unloaded only if it has no bytes.
    for (const ZdffChunk& chunk : stream.Store()->chunks->chunks)
        EXPECT_TRUE(chunk.loaded || chunk.byteSize == 0);
    EXPECT_EQ(Depths(set, kSamples), before);  // rows from the source file through the index
    EXPECT_EQ(stream.FindFieldEntry("AdpSampleNumber")->GetValue(4, nullptr).ToInt32(), 1004);
    // The terminating entry is no stream's: refused, the stream left as it was.
    EXPECT_FALSE(ZdffColumnCache::ReadStream(reader, stream, &set.SourceFile()));
    EXPECT_EQ(stream.GetSampleCount(), kSamples);
}

// A stream of ten samples with a 3-element 16-bit field, and a stream without samples.
TEST(ZdffColumnCacheLayout, SixtyByteColumnAndAStreamWithoutSamples) {
    TempFolder folder;
    const std::string source = folder.File("source.bin");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // file is opened as a source.
    std::ofstream(source, std::ios::binary) << "source bytes";
    ZdffDataSet set;
    SampleRecordInfo triple;
    triple.Begin(1, "A", "S", 0, 0);
    triple.AddField("Triple", "", kZtsWord, 3);
    triple.UpdateSizes();
    SampleRecordInfo empty;
    empty.Begin(2, "B", "S", 0, 0);
    empty.AddField("N", "", kZtsDword, 1);
    empty.UpdateSizes();
    ZdffStream* a = set.AddStream(triple);
    ASSERT_NE(set.AddStream(empty), nullptr);
    std::vector<uint8_t> samples;
    for (uint16_t n = 0; n < 30; ++n) {
        // Value n is stored as 0x1000 + n, low byte first. Sample k holds the values 3k to 3k + 2,
        // so element 2 of sample 9 is 0x1000 + 29.
        samples.push_back(uint8_t(n));
        samples.push_back(uint8_t(0x10));
    }
    ASSERT_TRUE(a->AppendSamples(samples.data(), 10, 60));
    // The samples come from memory here, but Save still needs an open source file.
    ASSERT_TRUE(set.OpenSourceFile(source, 4096));
    const std::string cachePath = folder.File(".source.bin.cols");
    ASSERT_TRUE(set.ColumnCache().Save(set, cachePath, nullptr));

    // Directory of three entries (108 bytes), then A's column of 3 x 16 bits x 10 = 60
    // bytes, then nothing for B.
    std::ifstream in(cachePath, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // Two stream entries and a terminating one, 36 bytes each, make 108.
    ASSERT_EQ(bytes.size(), 108u + 60u);
    ZdffColumnDirEntry entries[3];
    std::memcpy(entries, bytes.data(), sizeof entries);
    EXPECT_EQ(uint64_t(entries[0].position), 108u);
    EXPECT_EQ(uint64_t(entries[0].columnBytes), 60u);
    EXPECT_EQ(uint64_t(entries[1].sampleCount), 0u);
    // Even a stream without samples gets a position: 108 + 60 = 168, where A's column ends and the
    // file stops.
    EXPECT_EQ(uint64_t(entries[1].position), 168u);
    EXPECT_EQ(uint64_t(entries[1].columnBytes), 0u);
    EXPECT_EQ(uint64_t(entries[1].totalBytes), 0u);
    // With a single field, column order and sample order are the same, so the column can be
    // compared with the input bytes directly.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 108, bytes.end()), samples);

    File reader;
    ASSERT_TRUE(reader.Open(cachePath.c_str(), 0, 0));
    ASSERT_TRUE(ZdffColumnCache::ReadStream(reader, *a, &set.SourceFile()));
    ASSERT_EQ(a->GetSampleCount(), 10u);
    EXPECT_EQ(a->Store()->chunks->chunks[0].byteSize, 60u);
    EXPECT_EQ(a->Store()->chunks->chunks[0].position, 108u);
    EXPECT_EQ(a->FindFieldEntry("Triple", 2)->GetValue(9, nullptr).ToInt32(), 0x1000 + 29);
    ZdffStream& b = *set.GetStream(1);
    // The handle now stands at B's entry. A stream without samples loads successfully and has one
    // chunk of 0 bytes.
    ASSERT_TRUE(ZdffColumnCache::ReadStream(reader, b, &set.SourceFile()));
    EXPECT_EQ(b.GetSampleCount(), 0u);
    ASSERT_TRUE(b.Store()->chunks);
    EXPECT_EQ(b.Store()->chunks->chunks[0].byteSize, 0u);
}

TEST_F(ZdffDataSetTest, CacheSaveNeedsSamplesAndAnOpenSource) {
    ZdffDataSet set;
    ASSERT_TRUE(LoadZdffDataSet(path, set, nullptr, nullptr, false));
    // Loaded without keeping the source, the set has samples but no open file. Save refuses before
    // it creates anything at the target path.
    EXPECT_FALSE(set.ColumnCache().Save(set, folder.File(".none"), nullptr));  // no source file
    EXPECT_FALSE(std::filesystem::exists(folder.File(".none")));
}

TEST_F(ZdffDataSetTest, DamagedFilesLoadWithoutFault) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guarantees that the modulus bytes.size() - 76 used below is above zero.
    ASSERT_GT(good.size(), 1000u);
    const std::string damaged = folder.File("d.tsd");
    // The result of the load is not checked, since a damaged file may load or be refused. The test
    // passes as long as loading, and reading whatever was loaded, ends normally.
    auto load = [&](const std::vector<uint8_t>& bytes) {
        {
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        for (bool keep : {false, true}) {
            ZdffDataSet set;
            ZtsDefinitionList definitions;
            LoadZdffDataSet(damaged, set, &definitions, nullptr, keep);
            // Reading the depths as well makes the rows and counts taken from damaged bytes go
            // through the column path.
            if (set.GetStreamCount()) Depths(set, set.GetStream(0)->GetSampleCount());
        }
    };
    // bytes changed at many places (lengths, ids, row counts)
    uint32_t seed = 12345;
    // A fixed seed gives the same 150 damaged files on each run, so a failure can be repeated. The
    // unsigned multiplication wraps by definition.
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The first 76 bytes stay as written, and the remainder keeps the index below the file
            // size. The position and the new value come from different shifts of the seed; two of
            // the four changes may hit the same byte.
            bytes[76 + (seed >> 8) % (bytes.size() - 76)] = uint8_t(seed >> 3);
        }
        load(bytes);
    }
}

TEST_F(ZdffDataSetTest, AFileCutAnywhereLoadsExactlyTheSamplesThatEndedBeforeTheCut) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Where each sample's end record ends in the whole file: the next section starts there.
    std::vector<uint64_t> sampleEnds;
    {
        File file;
        ZdffFileReader reader;
        ASSERT_TRUE(file.Open(path.c_str(), 0, 1));
        ASSERT_TRUE(reader.Open(&file, false, false));
        const std::vector<SectionEntry>& index = reader.Index();
        // Stops one short of the end because each entry is paired with its successor, whose
        // position marks where the sample's end record stops.
        for (size_t i = 0; i + 1 < index.size(); ++i)
            if (index[i].RecordType() == kZdffRecordSampleEnd) sampleEnds.push_back(index[i + 1].position);
    }
    ASSERT_EQ(sampleEnds.size(), kSamples);
    const std::string cutPath = folder.File("cut.tsd");
    std::vector<uint64_t> cuts;
    // The added 1 keeps the step above zero and limits this loop to 97 cuts. The first is at 0, an
    // empty file.
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 97 + 1) cuts.push_back(cut);
    // and right around the end of every sample
    for (uint64_t end : sampleEnds)
        for (uint64_t cut : {end - 1, end, end + 1})
            if (cut <= good.size()) cuts.push_back(cut);
    for (uint64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        {
            // The same file is rewritten for each cut, so trunc is needed: a shorter cut would
            // otherwise keep the tail of an earlier one.
            std::ofstream out(cutPath, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(good.data()), std::streamsize(cut));
        }
        uint32_t whole = 0;
        // A sample counts if its end record lies wholly before the cut. A cut exactly at the end
        // keeps the sample, one byte less drops it.
        for (uint64_t end : sampleEnds) whole += end <= cut ? 1 : 0;
        for (bool keep : {false, true}) {
            ZdffDataSet set;
            LoadZdffDataSet(cutPath, set, nullptr, nullptr, keep);
            // A cut before the descriptions may leave no stream at all, which counts as 0 samples.
            const uint32_t loaded = set.GetStreamCount() ? set.GetStream(0)->GetSampleCount() : 0;
            ASSERT_EQ(loaded, whole) << "keepSource " << keep;
            if (whole == 0) continue;
            const std::vector<double> depths = Depths(set, whole);
            ASSERT_EQ(depths.size(), whole);
            for (uint32_t n = 0; n < whole; ++n) EXPECT_NEAR(depths[n], DepthOf(n) * 1e-4, 1e-6) << n;
        }
    }
}

// A small file of its own: stream 5 with a 4-byte main record, a sub-table 6 of 2-byte
// rows and a fixed sub-record 7 of 2 bytes.
class CraftedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        info.main.Begin(5, "Main", "S", 0, 0);
        info.main.AddField("Number", "", kZtsDword, 1);
        info.main.UpdateSizes();
        SampleRecordInfo& rows = info.AddSubTable(6, "Rows", true);
        rows.flags = 0;  // a table of rows
        rows.AddField("Value", "m", kZtsShort, 1);
        rows.UpdateSizes();
        SampleRecordInfo& fixed = info.AddSubTable(7, "Extra", true);
        // This flag makes the table a fixed part of the main record, so its two bytes are stored
        // with every sample instead of in row stores.
        fixed.flags = 0x40;
        fixed.AddField("Flag", "", kZtsWord, 1);
        fixed.UpdateSizes();
    }

    // Writes the file up to the start of its data: start section, then the descriptions of the
    // main record and both sub-tables, then the data section. After a failed step, ok skips the
    // remaining writes. Call it before Sample, and End after the last record.
    bool Begin() {
        file = std::make_unique<File>();
        if (!file->Open(folder.File("c.zdf").c_str(), 1, 0)) return false;
        bool ok = writer.Attach(file.get(), 4096, 1024, kZdffVersion) &&
                  writer.WriteStartSection("A", "B", 1, "C", 0);
        for (const SampleRecordInfo* d : {&info.main, &info.tables[0], &info.tables[1]}) {
            std::vector<uint8_t> bytes(d->SerializedSize());
            ok = ok && d->Serialize(bytes.data(), uint32_t(bytes.size())) &&
                 writer.WriteHeaderItem("SampleInfo", bytes.data(), uint16_t(bytes.size()));
        }
        return ok && writer.BeginDataSection();
    }
    // Writes one sample: start, row table, fixed sub-record, end. rowsAnnounced goes into the
    // header unchecked against the size of rows, so a test can make the two disagree.
    void Sample(uint32_t number, uint16_t rowsAnnounced, const std::vector<uint8_t>& rows, uint8_t tables = 2) {
        uint8_t main[4];
        PutLe32(main, number);
        writer.WriteSampleStart(5, main, 4, tables);
        TableHeader h{6, 5, number, rowsAnnounced};
        std::vector<uint8_t> payload(10);
        h.Store(payload.data());
        payload.insert(payload.end(), rows.begin(), rows.end());
        writer.WriteRecord(kZdffRecordTable, payload.data(), uint32_t(payload.size()));
        TableHeader f{7, 5, number, 1};
        // Reuses the payload: the new header overwrites the first 10 bytes, and the resize drops
        // old rows or makes room for the two bytes of Flag. That value is three times the sample
        // number, so sample 4 holds 12.
        f.Store(payload.data());
        payload.resize(12);
        PutLe16(payload.data() + 10, uint16_t(number * 3));
        writer.WriteRecord(kZdffRecordTable, payload.data(), 12);
        writer.WriteSampleEnd(5, tables);
    }
    // Ends the section, flushes and closes the writer while the file object still exists, then
    // releases the file so that a test can load it by path.
    std::string End() {
        writer.EndDataSection();
        writer.Flush();
        writer.Close();
        file.reset();
        return folder.File("c.zdf");
    }

    TempFolder folder;
    SampleInfo info;
    std::unique_ptr<File> file;
    ZdffFileWriter writer;
};

TEST_F(CraftedFileTest, TableRowsMustMatchTheirCountBeforeTheyAreCopied) {
    ASSERT_TRUE(Begin());
    Sample(1, 2, {1, 0, 2, 0});
    Sample(2, 100, {1, 0});           // announces 100 rows, carries one: the sample is dropped
    Sample(3, 1, {1, 0, 2, 0, 3});    // more bytes than the rows: the sample is dropped
    Sample(4, 3, {7, 0, 8, 0, 9, 0});
    // plain records of the main table (6 bytes each): whole records only
    const uint8_t plain[13] = {10, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 12};
    writer.WriteRecord(5, plain, 13);
    writer.WriteRecord(5, plain, 3);  // shorter than one record: dropped
    const std::string p = End();
    for (bool keep : {false, true}) {
        ZdffDataSet set;
        ASSERT_TRUE(LoadZdffDataSet(p, set, nullptr, nullptr, keep));
        ZdffStream& s = *set.GetStream(0);
        EXPECT_EQ(s.Store()->bits, 48u);  // main record + the fixed sub-record
        ASSERT_EQ(s.GetSampleCount(), 4u);  // the whole samples 1 and 4 and two plain records
        ZdffSubTable& t = *s.GetSubTable(0);
        std::vector<uint32_t> counts;
        for (uint32_t i = 0; i < 4; ++i) counts.push_back(t.stores[i]->count);
        // Samples 1 and 4 bring 2 and 3 rows. The plain records have no row table, yet still get
        // an empty store each, so store and sample indexes stay aligned.
        EXPECT_EQ(counts, (std::vector<uint32_t>{2, 3, 0, 0}));
        ZtsConverter plan;
        ASSERT_TRUE(t.MakeReadPlan("Value", 0, "cm", kZtsLong, plan));
        // Three slots per sample: row j of sample index i lands at 3 * i + j. The 7 m of sample 4,
        // now at index 1, is values[3] = 700 in centimetres. The third slot of the first sample
        // has no row behind it.
        std::vector<int32_t> values(4 * 3, 0);
        ASSERT_TRUE(t.ReadColumn(plan, 0, 4, 3, nullptr, values.data()));
        EXPECT_EQ(values[0], 100);
        EXPECT_EQ(values[1], 200);
        EXPECT_EQ(values[3], 700);
        EXPECT_EQ(values[5], 900);
        std::vector<uint32_t> numbers(4);
        ASSERT_TRUE(s.MakeReadPlan("Number", 0, nullptr, 0, plan));
        ASSERT_TRUE(s.ReadColumn(plan, 0, 4, numbers.data()));
        EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 4, 10, 11}));
        // the fixed sub-record's field is named after its record
        ZdffField* flag = s.FindFieldEntry("Extra.Flag");
        ASSERT_NE(flag, nullptr);
        // Index 1 is the sample numbered 4, because samples 2 and 3 were dropped: 4 * 3 = 12.
        EXPECT_EQ(flag->GetValue(1, nullptr).ToInt32(), 12);
    }
}

TEST(ZdffStreamModel, AppendGrowsInStepsAndCreatesRowStores) {
    SampleInfo info;
    info.main.Begin(1, "M", "S", 0, 0);
    info.main.AddField("N", "", kZtsDword, 1);
    info.main.UpdateSizes();
    info.AddSubTable(2, "T", true).AddField("X", "", kZtsByte, 1);
    info.tables[0].flags = 0;
    info.tables[0].UpdateSizes();
    info.UpdateSize();
    ZdffStream s;
    s.Build(info);
    std::vector<uint8_t> five(20, 1);
    // 5 samples of 4 bytes need 20 bytes. The bounds on the capacity allow spare room but less
    // than 100 bytes, and each sample gets its own row store.
    ASSERT_TRUE(s.AppendSamples(five.data(), 5, 20));
    EXPECT_GE(s.Store()->Capacity(), 20u);
    EXPECT_LT(s.Store()->Capacity(), 100u);
    EXPECT_EQ(s.GetSubTable(0)->stores.size(), 5u);
    // 16 more samples make 21, or 84 bytes. A capacity of at least 120 shows that the store grows
    // in steps larger than one sample.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(s.AppendSamples(five.data(), 1, 4));
    EXPECT_GE(s.Store()->Capacity(), 120u);
    EXPECT_FALSE(s.AppendSamples(five.data(), 1, 5));  // more bytes than one record
    EXPECT_FALSE(s.AppendSamples(five.data(), 0, 3));  // not one whole record
    // Both refused calls left the count alone: 5 + 16 = 21.
    EXPECT_EQ(s.GetSampleCount(), 21u);
    // a virtual field reads as the sample number
    SampleRecordInfo v;
    v.Begin(3, "V", "S", 0, 0);
    v.AddField("N", "", kZtsDword, 1);
    // An element size of 0 makes the field virtual: it has no stored bytes and its value is
    // derived from the row.
    v.fields[0].elementSize = 0;
    v.UpdateSizes();
    // Set after UpdateSizes, so that a sample has a size of 4 although its field takes up nothing.
    v.totalSize = 4;
    ZdffStream vs;
    vs.SetMainRecord(v);
    ASSERT_TRUE(vs.AppendEmptySamples(20));
    // The derived number starts at 1, so index 0 reads 1 and indexes 10 to 12 read 11 to 13.
    EXPECT_EQ(vs.GetField(0)->GetValue(0, nullptr).ToInt32(), 1);
    uint32_t out[3] = {};
    ASSERT_TRUE(vs.GetField(0)->ReadValues(10, 3, nullptr, kZtsDword, out));
    EXPECT_EQ(out[0], 11u);
    EXPECT_EQ(out[2], 13u);
    // Rows 18 to 20 of 20: the range check applies to virtual fields as well, though any number
    // could be derived.
    EXPECT_FALSE(vs.GetField(0)->ReadValues(18, 3, nullptr, kZtsDword, out));
}

}  // namespace
}  // namespace tessaro

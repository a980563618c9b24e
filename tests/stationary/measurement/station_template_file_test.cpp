// The station template file: written from an editor's list and from a measurement's
// stations, read back through the stationary sample layout, compared with a golden
// description of its sections.
#include "stationary/measurement/station_template_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/handlers.h"
#include "processing/sample_blocks.h"
#include "records/zdff_file.h"
#include "stationary/processing/station_blocks.h"
#include "tests/support/temp_folder.h"
#include "zcp/zcp_client.h"

namespace tessaro {
namespace {

// A station as the editor keeps it: every byte zero but the planned values.
StationRecord PlannedStation(int32_t location, bool edge) {
    StationRecord r;
    // The tests compare stations with memcmp, which sees padding as well as fields, so the whole
    // struct is cleared before the planned values go in.
    std::memset(static_cast<void*>(&r.data), 0, sizeof r.data);
    r.data.stationSetup.midLocationInTNTHMM = location;
    r.data.stationSetup.sensorDepthInTNTHMM = 5000;
    r.data.stationSetup.isEdge = edge ? 1 : 0;
    return r;
}

// An edge at both ends and a plain station between them. Locations are metres times 10000, so
// 100000 is 10 m and the name gives the three places in metres.
std::vector<StationRecord> Section0_10_20() {
    return {PlannedStation(0, true), PlannedStation(100000, false), PlannedStation(200000, true)};
}

// strnlen stops at the first NUL or at size, so a text that fills its field without a terminator
// is not read past the end.
std::string Fixed(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The golden form of a template file: names, header items, one line per station record.
std::string Describe(const std::string& path) {
    // The file is looked at twice: the reader's index gives names, header items and table counts,
    // and ReadStationTemplate gives the values. Failures come back as text, so the caller's
    // comparison shows how far the reading got.
    std::ostringstream out;
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, 1);
    ZdffFileReader reader;
    if (!file || !reader.Open(file.get(), true, true)) return "unreadable";
    const ZdffStartSection& start = reader.Start();
    out << "names \"" << Fixed(start.text1, sizeof start.text1) << "\" \""
        << Fixed(start.text2, sizeof start.text2) << "\" \""
        << Fixed(start.text3, sizeof start.text3) << "\"\n";
    for (const SectionEntry& e : reader.Index())
        if (e.marker == kZdffHeaderItem)
            out << "item " << e.HeaderItemName() << ' ' << e.payloadLength << '\n';
    std::vector<StationRecord> read;
    if (!ReadStationTemplate(path, read)) return out.str() + "stations unreadable\n";
    // The tables of each station record, from its start to its end.
    std::vector<size_t> tables;
    // A sample start opens a new count and a table adds to the latest one; tables before the first
    // sample start belong to no station and are passed over. Start, table, table, start, table
    // gives 2 and 1.
    for (const SectionEntry& e : reader.Index()) {
        if (e.RecordType() == kZdffRecordSampleStart) tables.push_back(0);
        if (e.RecordType() == kZdffRecordTable && !tables.empty()) ++tables.back();
    }
    // The loop below uses one index for both lists, so unequal lengths must end here.
    if (tables.size() != read.size()) return out.str() + "records and stations differ\n";
    for (size_t i = 0; i < read.size(); ++i) {
        const StationSampleData& s = read[i].data;
        out << "station " << tables[i] << " location " << s.stationSetup.midLocationInTNTHMM
            << " depth " << s.stationSetup.sensorDepthInTNTHMM << " edge " << s.stationSetup.isEdge
            << " bank " << UserSetupHead(s).startEdge << " firmware " << int(FirmwareLetter(s))
            << '\n';
    }
    return out.str();
}

// Each kept line ends in a newline, as in Describe. A golden file that cannot be opened gives an
// empty string, which matches nothing Describe returns.
std::string StationTemplateFileReadGolden(const std::string& name) {
    std::ifstream in(std::string(TESSARO_STATIONARY_TEST_DATA) + "/" + name);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') out << line << '\n';
    return out.str();
}

// Codes and texts are pushed together, so the same index in both belongs to one report. The text
// is copied and the caller's pointer is not kept.
struct ErrorCollector final : IErrorHandler {
    void ReportError(uint32_t code, const char* text) override {
        codes.push_back(code);
        texts.emplace_back(text);
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

}  // namespace

TEST(StationTemplateFile, TheEditorsSectionGivesTheGoldenFileAndReadsBackToTheSameStations) {
    TempFolder folder;
    const std::string path = folder.File("section.statemp");
    const std::vector<StationRecord> stations = Section0_10_20();
    ASSERT_TRUE(WriteStationTemplate(path, stations, ZcpSystemInfo(), {}, nullptr));
    EXPECT_EQ(Describe(path), StationTemplateFileReadGolden("station_template_0_10_20.txt"));

    std::vector<StationRecord> read;
    ASSERT_TRUE(ReadStationTemplate(path, read));
    ASSERT_EQ(read.size(), stations.size());
    for (size_t i = 0; i < read.size(); ++i) {
        // Byte for byte the station written, with the firmware letter the writer sets.
        StationSampleData expected = stations[i].data;
        SampleSystemBlock system = LoadBlock<SampleSystemBlock>(expected.system);
        system.firmwareVersion = kTemplateFirmwareVersion;
        StoreBlock(system, expected.system);
        EXPECT_EQ(std::memcmp(&read[i].data, &expected, sizeof expected), 0) << "station " << i;
    }
}

// A station holding a value in every byte: the file carries each table of it, so only
// what no table holds comes back otherwise: the firmware letter the writer sets, the
// padding beside the status bytes and the GPS count, the GPS entries past the count
// (the table has one row per entry in use) and the processed velocities (computed, not
// stored).
TEST(StationTemplateFile, AFilledStationReadsBackButForWhatNoTableHolds) {
    TempFolder folder;
    const std::string path = folder.File("filled.statemp");
    // The three counts go through the same path, so a later write must also replace the file left
    // by the one before.
    for (const uint16_t entries : {uint16_t(0), uint16_t(4), uint16_t(50)}) {
        SCOPED_TRACE(entries);
        std::vector<StationRecord> stations = Section0_10_20();
        StationSampleData& filled = stations[1].data;
        auto* bytes = reinterpret_cast<uint8_t*>(&filled);
        // 7 is odd, so the values run through all 256 before repeating and neighbouring bytes
        // differ: byte 0 holds 3, byte 1 holds 10, byte 36 holds 255 and byte 37 wraps to 6.
        for (size_t i = 0; i < sizeof filled; ++i) bytes[i] = uint8_t(i * 7 + 3);
        // The counts are set after the fill, which would otherwise leave pattern bytes in them.
        filled.adpProfile.ncells = uint8_t(kSampleCells);  // every cell row in use
        filled.adpProfile.nbeams = uint8_t(kSampleBeams);
        filled.gpsNavCount = entries;
        ASSERT_TRUE(WriteStationTemplate(path, stations, ZcpSystemInfo(), {}, nullptr));
        std::vector<StationRecord> read;
        ASSERT_TRUE(ReadStationTemplate(path, read));
        ASSERT_EQ(read.size(), 3u);

        StationSampleData expected = filled;
        SampleSystemBlock system = LoadBlock<SampleSystemBlock>(expected.system);
        system.firmwareVersion = kTemplateFirmwareVersion;
        StoreBlock(system, expected.system);
        std::memset(expected.systemStatusSpare, 0, sizeof expected.systemStatusSpare);
        std::memset(expected.gpsNavSpare, 0, sizeof expected.gpsNavSpare);
        // Adding to the pointer counts elements while sizeof counts bytes, so this reaches the
        // first unused row only while the elements are one byte wide. With 4 entries, rows 0 to 3
        // stay and the rest are cleared.
        std::memset(&expected.gpsNav[0][0] + size_t(entries) * sizeof expected.gpsNav[0], 0,
                    size_t(kSampleGpsNavEntries - entries) * sizeof expected.gpsNav[0]);
        std::memset(expected.processedVelocity, 0, sizeof expected.processedVelocity);
        const auto* back = reinterpret_cast<const uint8_t*>(&read[1].data);
        const auto* want = reinterpret_cast<const uint8_t*>(&expected);
        // The loop finds the offset of the first difference for the message; reaching the full
        // size means the stations are equal.
        size_t first = 0;
        while (first < sizeof expected && back[first] == want[first]) ++first;
        EXPECT_EQ(first, sizeof expected) << "first difference at byte " << first;
    }
}

TEST(StationTemplateFile, SavedFromAMeasurementItSkipsInactiveStationsAndCarriesTheStartBank) {
    TempFolder folder;
    const std::string path = folder.File("measured.statemp");
    std::vector<StationRecord> session = Section0_10_20();
    // Planned stations carry active 0, so they are switched on first and the middle one off again;
    // that one is missing from the expected text.
    for (StationRecord& r : session) r.data.stationSetup.active = 1;
    session[1].data.stationSetup.active = 0;
    ZcpSystemInfo system;
    // Texts 0, 1 and 4 come out as the three names at the start of the file, in that order.
    system.texts[0] = "TQ-K4";
    system.texts[1] = "Rio-0042";
    system.texts[4] = "K4X";
    const std::vector<uint8_t> site(2048, 0x5A);
    // The start bank 1 shows up in the first station written; the second keeps 0. The 2048 site
    // bytes appear as a header item whose name and length are compared, not its contents.
    ASSERT_TRUE(WriteSessionStationsAsTemplate(path, session, system, site, 1, nullptr));
    EXPECT_EQ(Describe(path),
              "names \"TQ-K4\" \"Rio-0042\" \"K4X\"\n"
              "item VedurEvudUruv 2048\n"
              "station 22 location 0 depth 5000 edge 1 bank 1 firmware 102\n"
              "station 22 location 200000 depth 5000 edge 1 bank 0 firmware 102\n");
    EXPECT_EQ(UserSetupHead(session[0].data).startEdge, 0) << "the session's list is not changed";
}

TEST(StationTemplateFile, FailuresAreReportedAndLeaveTheListAsItWas) {
    TempFolder folder;
    ErrorCollector errors;
    const std::string missingFolder = folder.File("no/such/folder/t.statemp");
    EXPECT_FALSE(
        WriteStationTemplate(missingFolder, Section0_10_20(), ZcpSystemInfo(), {}, &errors));
    ASSERT_EQ(errors.codes.size(), 1u);
    EXPECT_EQ(errors.codes[0], 33797u);
    EXPECT_NE(errors.texts[0].find(missingFolder), std::string::npos) << errors.texts[0];

    // One record is put in beforehand, so a failed read that cleared or extended the list would
    // change its size.
    std::vector<StationRecord> list(1);
    EXPECT_FALSE(ReadStationTemplate(folder.File("absent.statemp"), list));
    const std::string garbage = folder.File("garbage.statemp");
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before the read.
    std::ofstream(garbage) << "not a data file";
    EXPECT_FALSE(ReadStationTemplate(garbage, list));
    EXPECT_EQ(list.size(), 1u);
}

TEST(StationTemplateFile, TheChosenPathIsCutAtItsExtension) {
    // The cut is at the last dot after the last slash: river.a.b keeps .a, while the dot in data.d
    // is left alone. Without an extension the new one is appended.
    const struct {
        const char* chosen;
        const char* path;
    } cases[] = {
        {"/data/river.statemp", "/data/river.statemp"}, {"/data/river.txt", "/data/river.statemp"},
        {"/data/river", "/data/river.statemp"},         {"/data.d/river", "/data.d/river.statemp"},
        {"/data/river.a.b", "/data/river.a.statemp"},
    };
    for (const auto& c : cases) EXPECT_EQ(StationTemplatePath(c.chosen), c.path) << c.chosen;
}

}  // namespace tessaro

// The stationary session without an instrument: the step table, the station list
// lookups, the next location, the projection onto the tagline, the bounds of a sample,
// the data file's name, and loading files (site items, merge mode).
#include "stationary/measurement/station_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file.h"
#include "measurement/session.h"
#include "processing/sample_blocks.h"
#include "records/zdff_file.h"
#include "stationary/measurement/station_sample_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/station_samples.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

StationRecord StationSessionStation(uint16_t number, int32_t location, bool edge = false) {
    StationRecord r;
    r.data.stationSetup.stationNumber = number;
    r.data.stationSetup.stationId = number;
    r.data.stationSetup.midLocationInTNTHMM = location;
    r.data.stationSetup.isEdge = edge ? 1 : 0;
    r.data.stationSetup.isStationMeasurement = 1;
    return r;
}

TEST(StationSession, ComputeNextStepFollowsTheStepTable) {
    struct Case {
        int32_t step, kind, expected;
    } cases[] = {
        {5, kStationNext, 2},
        {9, kStationNext, 2},
        {6, kStationNext, 0},  // 7 is no step
        {1, kStationNext, 2},
        {3, kStationNext, 4},
        {1, kStationPrevious, 0},
        {4, kStationPrevious, 3},
        {2, kStationEndEdge, 6},
        {0, kStationEndEdge, 6},
        {8, 0, 8},
        {7, 0, 0},
        {10, 99, 0},
    };
    StationSession session;
    session.Model().process = 2;
    for (const Case& c : cases) {
        session.Model().step = c.step;
        const ProcessStep next = session.ComputeNextStep(c.kind);
        EXPECT_EQ(next.step, c.expected) << "step " << c.step << " kind " << c.kind;
        EXPECT_EQ(next.process, 2);
    }
}

TEST(StationSession, LastSampleAndStationAtFollowThePreview) {
    StationSession session;
    StationRecordList& list = session.Stations();
    struct Case {
        int count;
        int32_t preview;
        int expected;  // index, -1 none
    } cases[] = {{0, 0, -1}, {1, 0, 0}, {1, 1, -1}, {2, 1, 0}, {2, 0, 1}};
    for (const Case& c : cases) {
        list.Clear();
        for (int i = 0; i < c.count; ++i)
            list.Add(StationSessionStation(uint16_t(i + 1), 10000 * i));
        session.previewEnabled = c.preview;
        const StationRecord* got = session.GetLastSample();
        EXPECT_EQ(got, c.expected < 0 ? nullptr : list.At(c.expected))
            << c.count << " stations, preview " << c.preview;
    }
    EXPECT_EQ(session.StationAt(-5), &session.pendingStation);
    EXPECT_EQ(session.StationAt(-1), &session.pendingStation);
    EXPECT_EQ(session.StationAt(1), list.At(1));
    EXPECT_EQ(session.StationAt(2), nullptr);
}

TEST(StationSession, TheNextLocationKeepsTheSpacingOfTheLastTwoStations) {
    struct Case {
        std::vector<std::pair<uint16_t, int32_t>> stations;
        int32_t expected;
    } cases[] = {
        {{}, 0},
        {{{1, 10000}}, 20000},
        {{{1, 10000}, {2, 25000}}, 40000},
        {{{2, 25000}, {1, 10000}}, 40000},  // the higher number wins whatever the order
        {{{1, 10000}, {2, 25000}, {3, 30000}}, 35000},
    };
    for (const Case& c : cases) {
        std::vector<StationRecord> list;
        for (const auto& [n, at] : c.stations) list.push_back(StationSessionStation(n, at));
        EXPECT_EQ(StationSession::ProposeNextLocation(list), c.expected);
    }
}

TEST(StationSession, ProjectionFindsTheFootAndLeavesUnusableLinesAlone) {
    double lat = 0, lon = 0;
    // A line due east along 48 N: the foot of a point a little north lies on it.
    ASSERT_TRUE(
        StationSession::ProjectOntoLine(48.0, 11.0, 48.0, 11.01, 48.001, 11.005, &lat, &lon));
    EXPECT_NEAR(lat, 48.0, 2e-5);
    EXPECT_NEAR(lon, 11.005, 1e-5);
    // Equal line points and a line in another UTM zone leave the point as measured.
    EXPECT_FALSE(
        StationSession::ProjectOntoLine(48.0, 11.0, 48.0, 11.0, 48.001, 11.005, &lat, &lon));
    EXPECT_EQ(lat, 48.001);
    EXPECT_EQ(lon, 11.005);
    EXPECT_FALSE(
        StationSession::ProjectOntoLine(48.0, 11.9, 48.0, 12.1, 48.001, 11.95, &lat, &lon));
    EXPECT_EQ(lat, 48.001);
    EXPECT_EQ(lon, 11.95);
}

TEST(StationSession, StationRecordsNeedAnOpenFile) {
    StationSession session;
    session.Stations().Add(StationSessionStation(1, 0));
    EXPECT_EQ(session.WriteStationRecords(), 0);
}

// A disk that fills: station records the file does not take make WriteStationRecords
// answer 0 and are reported once per data file, naming it; the stations stay listed; the
// next data file starts afresh and is reported again.
TEST(StationSession, RecordsAFullDiskRefusesAreReportedOncePerDataFile) {
    struct Errors final : IErrorHandler {
        void ReportError(uint32_t code, const char* text) override {
            codes.push_back(code);
            texts.push_back(text);
        }
        std::vector<uint32_t> codes;
        std::vector<std::string> texts;
    } errors;
    TempFolder folder;
    StationSession session;
    session.errorHandler = &errors;
    for (uint16_t n = 1; n <= 3; ++n) session.Stations().Add(StationSessionStation(n, n * 10000));
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        errors.codes.clear();
        errors.texts.clear();
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), name), 1);
        EXPECT_FALSE(session.recordingIncomplete);
        EXPECT_EQ(session.recordWriteFailures, 0u);
        {
            FileSizeLimit full(std::filesystem::file_size(session.FilePath()));
            ASSERT_TRUE(full.set);
            EXPECT_EQ(session.WriteStationRecords(), 0);
            EXPECT_EQ(session.WriteStationRecords(), 0);
            EXPECT_EQ(session.CloseFile(), 0) << "the end of the data section is lost too";
        }
        EXPECT_EQ(session.recordWriteFailures, 3u) << "two saves of the list and the file's end";
        EXPECT_TRUE(session.recordingIncomplete);
        EXPECT_EQ(errors.codes, std::vector<uint32_t>{33799});
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_NE(errors.texts[0].find(session.FilePath()), std::string::npos) << errors.texts[0];
        EXPECT_EQ(errors.texts[0], session.RecordingFailureText());
        EXPECT_EQ(session.Stations().Count(), 3);
    }
}

// The disk takes only part of a save of the station list (the first bytes of its first
// record, or its first records and part of the next) and then has room again: the
// failed save is taken back out of the file, the next save writes every station, the
// one the failed save lost too, and the file reads back with exactly the window's
// stations, whole and undamaged.
TEST(StationSession, ASaveCutOffByAFullDiskIsTakenBackAndTheNextOneHoldsEveryStation) {
    for (const uint64_t room : {uint64_t(1000), uint64_t(13000)}) {
        SCOPED_TRACE(room);
        TempFolder folder;
        StationSession session;
        const auto add = [&session](uint16_t n) {
            StationRecord r = test::MakeMeasuredRecord(int16_t(100 * n), int16_t(10 * n));
            r.data.stationSetup.stationNumber = r.data.stationSetup.stationId = n;
            r.data.stationSetup.midLocationInTNTHMM = n * 10000;
            r.data.stationSetup.stationSampleCount = 8;
            r.data.step = n == 1 ? 1 : 3;  // each save opens with the start edge
            session.Stations().Add(r);
        };
        for (uint16_t n = 1; n <= 3; ++n) add(n);
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "m"), 1);
        ASSERT_EQ(session.WriteStationRecords(), 1);
        const uintmax_t saved = std::filesystem::file_size(session.FilePath());
        add(4);
        {
            FileSizeLimit full(saved + room);
            ASSERT_TRUE(full.set);
            EXPECT_EQ(session.WriteStationRecords(), 0);
        }
        EXPECT_EQ(std::filesystem::file_size(session.FilePath()), saved) << "taken back";
        EXPECT_EQ(session.StationsNotStored(), std::vector<uint16_t>{4});
        add(5);
        ASSERT_EQ(session.WriteStationRecords(), 1);
        EXPECT_TRUE(session.StationsNotStored().empty());
        ASSERT_EQ(session.CloseFile(), 1);

        StationSession back;
        StationLoadRequest request;
        request.path = session.FilePath();
        ASSERT_EQ(back.LoadFile(request), 1);
        std::vector<std::pair<int, int>> got;
        for (const StationRecord& r : back.Model().loadedStations.records)
            got.emplace_back(r.data.stationSetup.stationId, r.data.vel[0][0]);
        EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                           {1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}}));
        EXPECT_FALSE(back.FileDamaged());
        EXPECT_EQ(back.TornStationRecords(), 0u);
    }
}

TEST(StationSession, SamplesAreHeldToTheRecordsRoom) {
    StationSampleData s;
    s.Clear();
    s.gpsNavCount = 300;
    s.adpProfile.ncells = 200;
    s.adpProfile.nbeams = 9;
    BoundStationSample(s);
    EXPECT_EQ(s.gpsNavCount, 50);
    EXPECT_EQ(s.adpProfile.ncells, 128);
    EXPECT_EQ(s.adpProfile.nbeams, 4);
}

TEST(StationSession, ANameFromOutsideReachesThePathOnlyAsASafeBaseName) {
    TempFolder folder;
    StationSession session;
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "../../etc/x y"), 1);
    const std::filesystem::path path(session.FilePath());
    EXPECT_EQ(path.parent_path(), std::filesystem::path(folder.Path()));
    EXPECT_EQ(path.filename().string().find('/'), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(session.CloseFile(), 1);
}

// Two sections begun within one second (End Transect, then at once a new connection)
// have the same time-stamped name: the second takes the next free one and the first
// file stays byte for byte as its section left it; a name whose sidecar alone is on disk
// is taken too.
TEST(StationSession, ASectionBegunInTheSameSecondNeverTakesTheFileOfTheOneBefore) {
    TempFolder folder;
    const auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto at = [] { return int64_t(1000000000) * 1000000; };
    StationSession first;
    first.documentsFolder = folder.Path();
    first.clock = at;
    for (uint16_t n = 1; n <= 3; ++n) first.Stations().Add(StationSessionStation(n, n * 10000));
    ASSERT_EQ(first.NewInstrumentFile(), 1);
    ASSERT_EQ(first.WriteStationRecords(), 1);
    ASSERT_EQ(first.CloseFile(), 1);
    const std::string recorded = readAll(first.FilePath());
    ASSERT_FALSE(recorded.empty());

    StationSession second;
    second.documentsFolder = folder.Path();
    second.clock = at;
    ASSERT_EQ(second.NewInstrumentFile(), 1);
    const std::filesystem::path a(first.FilePath()), b(second.FilePath());
    EXPECT_EQ(b.parent_path(), a.parent_path());
    EXPECT_EQ(b.filename().string(), a.stem().string() + "_2.sta");
    EXPECT_EQ(second.name, a.stem().string() + "_2");
    ASSERT_EQ(second.CloseFile(), 1);
    EXPECT_TRUE(readAll(first.FilePath()) == recorded) << "the first section's file is untouched";

    // "_3" is free as a data file but its sidecar is left from elsewhere: "_4".
    std::ofstream((a.parent_path() / (a.stem().string() + "_3.wsp")).string()) << "x";
    StationSession third;
    third.documentsFolder = folder.Path();
    third.clock = at;
    ASSERT_EQ(third.NewInstrumentFile(), 1);
    EXPECT_EQ(std::filesystem::path(third.FilePath()).filename().string(), a.stem().string() + "_4.sta");
    EXPECT_EQ(third.CloseFile(), 1);
}

class StationLoadTest : public ::testing::Test {
protected:
    // A data file of the samples, with a site item of the given length (-1: none).
    std::string Write(const std::vector<StationRecord>& samples, int siteLength,
                      const std::string& name = "m.sta") {
        const std::string path = folder.File(name);
        MeasurementFileWriter file;
        file.BuildStationDefinitions();
        ZcpSystemInfo system;
        system.definitionVersion = 231;
        std::vector<uint8_t> site;
        if (siteLength >= 0) {
            site.assign(3 + size_t(siteLength), 0x41);
            site[0] = uint8_t(siteLength);
            site[1] = uint8_t(siteLength >> 8);
            site[2] = 0;
        }
        const std::vector<NamedBinaryItem> named;
        ZtsDefinitionList definitions;
        EXPECT_TRUE(file.Create(path, system, site.empty() ? nullptr : site.data(), site.size(),
                                false, &definitions, &named));
        StationSampleWriter writer;
        for (const StationRecord& r : samples) EXPECT_TRUE(writer.WriteSample(file, r.data));
        EXPECT_TRUE(file.Close());
        return path;
    }
    static StationRecord StationSample(uint16_t id, uint16_t step, uint16_t count) {
        StationRecord r = test::MakeMeasuredRecord();
        r.data.stationSetup.stationId = id;
        r.data.stationSetup.stationSampleCount = count;
        r.data.step = step;
        return r;
    }
    static StationRecord Loose() {
        StationRecord r = test::MakeMeasuredRecord();
        r.data.stationSetup.isStationMeasurement = 0;
        return r;
    }

    TempFolder folder;
};

TEST_F(StationLoadTest, AStationStartEmptiesTheStationSamplesAndOtherSamplesAreKeptApart) {
    const std::string path = Write({StationSample(1, 1, 1), StationSample(1, 2, 2), Loose(),
                                    StationSample(2, 1, 1), StationSample(2, 3, 2)},
                                   2048);
    StationSession session;
    StationLoadRequest request;
    request.path = path;
    ASSERT_EQ(session.LoadFile(request), 1);
    ASSERT_EQ(session.Model().loadedStations.Count(), 2);
    EXPECT_EQ(session.Model().loadedStations.At(0)->data.stationSetup.stationId, 2);
    EXPECT_EQ(session.Model().samples.Count(), 1);
    EXPECT_TRUE(session.LoadErrors().Empty());
    EXPECT_EQ(session.Model().step, 0);
}

TEST_F(StationLoadTest, ASiteItemOfAWrongLengthIsKeptBoundedAndListed) {
    for (int length : {0, 100, 3000}) {
        StationSession session;
        StationLoadRequest request;
        request.path = Write({Loose()}, length);
        ASSERT_EQ(session.LoadFile(request), 1) << length;
        EXPECT_EQ(session.LoadErrors().Empty(), length == 0) << length;
    }
    StationSession missing;
    StationLoadRequest request;
    request.path = folder.File("none.sta");
    EXPECT_EQ(missing.LoadFile(request), 0);
}

TEST_F(StationLoadTest, MergingReplaysStationsIntoTheOpenFile) {
    const std::string stationsOnly = Write({StationSample(1, 1, 1)}, 2048, "a.sta");
    // Without samples and without a single bank edge, merging fails and empties.
    {
        StationSession session;
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "b"), 1);
        session.Stations().Add(StationSessionStation(1, 0, false));
        StationLoadRequest request{stationsOnly, true};
        EXPECT_EQ(session.LoadFile(request), 0);
        EXPECT_EQ(session.Model().loadedStations.Count(), 0);
        EXPECT_EQ(session.Stations().Count(), 0);
    }
    // With the one bank edge it is replayed into the file; the name comes from the file.
    {
        StationSession session;
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "c"), 1);
        session.name.clear();
        session.Stations().Add(StationSessionStation(1, 0, true));
        StationLoadRequest request{stationsOnly, true};
        ASSERT_EQ(session.LoadFile(request), 1);
        EXPECT_EQ(session.Model().loadedStations.Count(), 1);
        EXPECT_EQ(session.name, "a_1");
        const std::string written = session.FilePath();
        ASSERT_EQ(session.CloseFile(), 1);
        StationSession back;
        StationLoadRequest again{written};
        ASSERT_EQ(back.LoadFile(again), 1);
        EXPECT_EQ(back.Model().loadedStations.Count(), 1);
    }
    // Samples of the station after the last one: the stations are replayed.
    {
        StationRecord next = Loose();
        next.data.stationSetup.stationId = 2;
        const std::string withSamples = Write({StationSample(1, 1, 1), next}, 2048, "d.sta");
        StationSession session;
        ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "e"), 1);
        session.Stations().Add(StationSessionStation(1, 0, true));
        StationLoadRequest request{withSamples, true};
        ASSERT_EQ(session.LoadFile(request), 1);
        EXPECT_EQ(session.Model().samples.Count(), 1);
        const std::string written = session.FilePath();
        ASSERT_EQ(session.CloseFile(), 1);
        StationSession back;
        StationLoadRequest again{written};
        ASSERT_EQ(back.LoadFile(again), 1);
        // The loose sample (written at once) and the replayed station.
        EXPECT_EQ(back.Model().samples.Count(), 1);
        EXPECT_EQ(back.Model().loadedStations.Count(), 1);
    }
}

// Bytes lost in the middle of a record (a save cut off, the next written behind it):
// the first part of one station record runs on into the tail of the next, whose start
// went with the lost bytes, and the two fit together as far as the tables go. Neither
// becomes a station; the file says a station record was cut off.
TEST_F(StationLoadTest, BytesLostInsideARecordNeverJoinItToTheTailOfTheNext) {
    std::vector<StationRecord> pass;
    for (uint16_t id = 1; id <= 5; ++id) {
        StationRecord r = StationSample(id, id == 1 ? 1 : 3, 8);
        r.data.vel[0][0] = int16_t(100 * id);  // each station of its own velocity
        pass.push_back(r);
    }
    const std::string path = Write(pass, 2048);
    // Where the sections of the third and fourth station records lie.
    std::vector<uint64_t> starts, cells;
    {
        File in;
        ZdffFileReader reader;
        ASSERT_TRUE(in.Open(path.c_str(), 0, 1) && reader.Open(&in, true, true));
        for (const SectionEntry& e : reader.Index()) {
            if (e.marker != kZdffTypedRecord) continue;
            if (e.RecordType() == kZdffRecordSampleStart) starts.push_back(e.position);
            if (e.RecordType() == kZdffRecordTable && e.payload.size() >= 2 &&
                (e.payload[0] | (e.payload[1] << 8)) == 146)
                cells.push_back(e.position);
        }
        reader.Close(true);
    }
    ASSERT_EQ(starts.size(), 5u);
    ASSERT_EQ(cells.size(), 5u);
    // From inside the third record's cell table to the fourth record's cell table.
    std::string bytes = ReadWholeFile(path);
    bytes.erase(size_t(cells[2] + 20), size_t(cells[3] - cells[2] - 20));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    StationSession session;
    StationLoadRequest request;
    request.path = path;
    ASSERT_EQ(session.LoadFile(request), 1);
    std::vector<std::pair<int, int>> got;
    for (const StationRecord& r : session.Model().loadedStations.records)
        got.emplace_back(r.data.stationSetup.stationId, r.data.vel[0][0]);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 100}, {2, 200}, {5, 500}}));
    EXPECT_EQ(session.TornStationRecords(), 1u);
    EXPECT_TRUE(session.FileDamaged());
}

// The sensor-offset marker beside the program is read as the moving-boat program reads
// it: an offset out of range is not used, and the session keeps the message.
TEST(StationSession, AMarkerOffsetOutOfRangeIsNotUsedAndItsMessageIsKept) {
    TempFolder folder;
    const auto marker = [&folder](const std::string& text) {
        std::ofstream(folder.File("usgsScreen"), std::ios::binary | std::ios::trunc) << text;
    };
    StationSession session;
    for (const char* line : {"1e308", "7.8e33"}) {
        SCOPED_TRACE(line);
        marker(std::string(line) + "\nfixed sensor\n");
        session.ReadScreenMarker(folder.Path());
        EXPECT_TRUE(session.markerFound);
        EXPECT_EQ(session.markerValue, 0.0);
        EXPECT_EQ(session.markerText, "fixed sensor");
        EXPECT_EQ(session.markerProblem, ReadScreenMarkerFile(folder.Path()).problem);
        EXPECT_NE(session.markerProblem.find(line), std::string::npos) << session.markerProblem;
    }
    marker("0.5\nfixed sensor\n");
    session.ReadScreenMarker(folder.Path());
    EXPECT_EQ(session.markerValue, 0.5);
    EXPECT_EQ(session.markerProblem, "");
}

}  // namespace
}  // namespace tessaro

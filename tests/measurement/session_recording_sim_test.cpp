// The session's new-data step and its recording against the simulated instrument over
// a pseudo-terminal: samples taken one per call, the step rule, the gap flag, the
// ".tsdr" file read back through the ZDFF reader and the data-set loader, failed writes,
// and the names and folders recordings get.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/error_codes.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"
#include "tests/measurement/live_session_fixture.h"
#include "tests/measurement/recording_readback.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"
#include "zcp/zcp_router.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

class Errors final : public IErrorHandler {
public:
    void ReportError(uint32_t code, const char* text) override { reports.push_back({code, text}); }
    std::vector<ErrorEntry> reports;
};


class SessionRecordingTest : public LiveSessionTest {
protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        if (HasFatalFailure()) return;
        session->errorHandler = &errors;
        session->AddEventHandler(&events);
    }

    SessionEvents events;
    Errors errors;
};

}  // namespace

TEST_F(SessionRecordingTest, RecordedNumbersSetTheGapFlagOnlyAtAJumpAndTheFileReadsBack) {
    // The session window resets the two before a recording.
    session->lastRecordedNumber = 4;
    session->gapFlag = 0;
    ASSERT_TRUE(session->NewInstrumentFile(u""));
    EXPECT_TRUE(session->recording);
    // The day folder of 17 May 2024 under "Bravik Data", named by the date and time.
    const std::string base = folder.Path() + "/Bravik Data/2024_05_17/20240517120000";
    EXPECT_EQ(session->recordedPath, Utf8ToUtf16(base));

    // The second 6 is the first one again (its time too), as a link that repeats bytes
    // delivers it: neither listed nor written.
    const struct {
        uint32_t number;
        bool listed;
    } fed[] = {{5, true}, {6, true}, {6, false}, {8, true}};
    std::vector<int32_t> gaps;
    for (const auto& f : fed) {
        EXPECT_EQ(Feed(Numbered(f.number)), f.listed) << f.number;
        gaps.push_back(session->gapFlag);
    }
    EXPECT_EQ(gaps, (std::vector<int32_t>{0, 0, 0, 1}));
    EXPECT_EQ(session->lastRecordedNumber, 8);
    EXPECT_EQ(session->SamplesRepeated(), 1u);
    EXPECT_EQ(events.events, (std::vector<int32_t>(3, kSessionNewData)));
    session->StopRecording();
    EXPECT_FALSE(session->recording);
    EXPECT_EQ(session->sampleWriteFailures, 0u);

    // The writer's extension; every sample comes back as it was listed.
    const std::string path = base + "r.tsdr";
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::vector<SampleData> back = ReadRecordedSamples(path);
    SampleList& all = session->Transect().listC;
    ASSERT_EQ(all.Count(), 3);
    ASSERT_EQ(back.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(&back[size_t(i)], &all.At(i)->data, kSampleDataSize), 0) << i;
    }
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(path, set), (std::vector<uint32_t>{5, 6, 8}));

    // A lower number after that is a gap as well: a sample of later time, as a new file
    // of the instrument numbers them from 1 again, so no repeat.
    session->gapFlag = 0;
    session->lastRecordedNumber = 5;
    ASSERT_TRUE(session->NewInstrumentFile(u"second"));
    SampleData lower = Numbered(4);
    lower.sampleTime = Numbered(9).sampleTime;
    ASSERT_TRUE(Feed(lower));
    EXPECT_EQ(session->gapFlag, 1);

    // A new file while one is recording ends that one properly first.
    const std::string second = folder.Path() + "/Bravik Data/2024_05_17/secondr.tsdr";
    ASSERT_TRUE(session->NewInstrumentFile(u"third"));
    {
        File file;
        ZdffFileReader reader;
        ASSERT_TRUE(file.Open(second.c_str(), 0, 1));
        ASSERT_TRUE(reader.Open(&file, false, false));
        ASSERT_FALSE(reader.Index().empty());
        EXPECT_EQ(reader.Index().back().marker, kZdffDataSectionEnd);
    }
    EXPECT_EQ(ReadRecordedSamples(second).size(), 1u);
    session->StopRecording();
}

TEST_F(SessionRecordingTest, ARecordingWhoseNameIsTakenGetsTheNextFreeNameAndReplacesNothing) {
    // The instrument clock gives two transects the same name; the second must not
    // touch the first's recording or its MATLAB export.
    const std::string day = folder.Path() + "/Bravik Data/2024_05_17/";
    ASSERT_TRUE(session->NewInstrumentFile(u"T1"));
    EXPECT_TRUE(session->recordingNameInUse.empty());
    ASSERT_TRUE(Feed(Numbered(1)));
    session->StopRecording();
    { std::ofstream(day + "T1r.mat") << "first export"; }
    // Only an export is left of a third name: that name is taken as well.
    { std::ofstream(day + "T1_2r.mat") << "second export"; }
    const auto first = std::filesystem::file_size(day + "T1r.tsdr");

    ASSERT_TRUE(session->NewInstrumentFile(u"T1"));
    EXPECT_EQ(session->recordingNameInUse, "T1");
    EXPECT_EQ(session->recordedPath, Utf8ToUtf16(day + "T1_3"));
    ASSERT_TRUE(Feed(Numbered(2)));
    ASSERT_TRUE(Feed(Numbered(3)));
    session->StopRecording();
    EXPECT_EQ(std::filesystem::file_size(day + "T1r.tsdr"), first);
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(day + "T1r.tsdr", set), (std::vector<uint32_t>{1}));
    EXPECT_EQ(ReadRecordedSamples(day + "T1_3r.tsdr").size(), 2u);
    std::string text;
    std::getline(std::ifstream(day + "T1r.mat"), text);
    EXPECT_EQ(text, "first export");

    // The writer itself never empties a file that appeared after the name was chosen.
    MeasurementFileWriter writer;
    writer.RequireNewFile(true);
    EXPECT_FALSE(
        writer.Create(day + "T1", session->SystemInfo(), nullptr, 0, true, nullptr, nullptr));
    EXPECT_EQ(writer.LastErrorCode(), kMeasurementFileErrCreate);
    EXPECT_EQ(std::filesystem::file_size(day + "T1r.tsdr"), first);
}

TEST_F(SessionRecordingTest, TheStepDecidesWhetherASampleIsTakenAndWhetherItIsWritten) {
    struct Case {
        const char* legend;
        int32_t process, step;
        uint16_t sampleStep;
        bool taken, written;
    };
    const Case cases[] = {
        {"step 3 while process 1 is in step 2", 1, 2, 3, true, true},
        {"the same sample in process 2", 2, 2, 3, false, false},
        {"the transect's own step", 2, 3, 3, true, true},
        {"step 1 in step 1: listed, never written", 1, 1, 1, true, false},
        {"step 0 in process 1, step 1", 1, 1, 0, false, false},
    };
    ASSERT_TRUE(session->NewInstrumentFile(u"steps"));
    uint32_t n = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        session->Transect().process = c.process;
        session->Transect().step = c.step;
        const int before = session->Transect().listC.Count();
        const size_t eventsBefore = events.events.size();
        ++n;
        EXPECT_EQ(Feed(Numbered(n, c.sampleStep)), c.taken);
        EXPECT_EQ(session->Transect().listC.Count(), before + (c.taken ? 1 : 0));
        EXPECT_EQ(events.events.size(), eventsBefore + (c.taken ? 1 : 0));
        EXPECT_EQ(session->lastRecordedNumber == int32_t(n), c.written);
    }
    session->StopRecording();
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(folder.Path() + "/Bravik Data/2024_05_17/stepsr.tsdr", set),
              (std::vector<uint32_t>{101, 103}));
}

// Samples of the start edge that come before its file exists go into it first, in their
// order; let go of (the transect went back to profiling), they never reach a later file.
TEST_F(SessionRecordingTest, SamplesHeldForAnExpectedRecordingOpenItOrAreLetGo) {
    session->Transect().process = 1;
    session->Transect().step = 1;
    session->ExpectRecording();
    ASSERT_TRUE(Feed(Numbered(1, 2)));
    ASSERT_TRUE(Feed(Numbered(2, 2)));
    ASSERT_TRUE(session->NewInstrumentFile(u"held"));
    session->Transect().step = 2;
    ASSERT_TRUE(Feed(Numbered(3, 2)));
    EXPECT_EQ(session->gapFlag, 0);
    EXPECT_EQ(session->samplesRecorded, 3u);
    session->StopRecording();

    session->lastRecordedNumber = 0;  // the next transect numbers from 1 again
    session->Transect().step = 1;
    session->ExpectRecording();
    ASSERT_TRUE(Feed(Numbered(7, 2)));
    session->CancelExpectedRecording();
    ASSERT_TRUE(session->NewInstrumentFile(u"after"));
    session->Transect().step = 2;
    ASSERT_TRUE(Feed(Numbered(1, 2)));
    session->StopRecording();
    EXPECT_EQ(session->gapFlag, 0);
    const std::string day = folder.Path() + "/Bravik Data/2024_05_17/";
    ZdffDataSet held, after;
    EXPECT_EQ(LoadedSampleNumbers(day + "heldr.tsdr", held), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(LoadedSampleNumbers(day + "afterr.tsdr", after), (std::vector<uint32_t>{1}));
}

TEST_F(SessionRecordingTest, LiveSamplesAreProcessedOnlyWhileTheRawVelocityFlagIsSet) {
    int calls = 0;
    std::vector<bool> restarts;
    session->liveProcessing = [&](SampleRecord& record, bool restart) {
        ++calls;
        restarts.push_back(restart);
        record.processed.cellCount = 77;
    };
    session->rawVelocity = 0;
    ASSERT_TRUE(Feed(Numbered(1)));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(session->Transect().ActiveSamples().Last()->processed.cellCount, 0);

    session->rawVelocity = 1;
    ASSERT_TRUE(Feed(Numbered(2)));
    ASSERT_TRUE(Feed(Numbered(3)));
    EXPECT_EQ(restarts, (std::vector<bool>{true, false}));
    // The list of all samples keeps the sample as received, the active list processed.
    EXPECT_EQ(session->Transect().listC.Last()->processed.cellCount, 0);
    EXPECT_EQ(session->Transect().ActiveSamples().Last()->processed.cellCount, 77);
    EXPECT_EQ(session->Transect().ActiveSamples().cursor, 2);
    EXPECT_EQ(events.events, (std::vector<int32_t>(3, kSessionNewData)));

    // Without a processing of its own the session runs the navigation processing.
    session->liveProcessing = nullptr;
    ASSERT_TRUE(Feed(Numbered(4)));
    EXPECT_EQ(session->Transect().ActiveSamples().Count(), 4);
}

// What a recording made under a file size limit holds once stopped: the file reader and
// the data-set loader find the same whole samples, and the file carries a note with
// every failure, or the user was told that it could not.
static void ExpectRecordingTrueToItsFailures(Session& session, const Errors& errors, const std::string& path,
                                             size_t listed) {
    const std::vector<SampleData> read = ReadRecordedSamples(path);
    std::vector<uint32_t> readNumbers;
    for (const SampleData& s : read) readNumbers.push_back(s.sampleNumber);
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(path, set), readNumbers);
    EXPECT_EQ(read.size() + session.sampleWriteFailures, listed);
    const bool noted = !set.TextNotes().empty() && set.TextNotes().back().first == 33799u &&
                       set.TextNotes().back().second == session.sampleWriteFailures;
    EXPECT_EQ(noted, !session.recordingNoteLost);
    if (!noted) {
        ASSERT_FALSE(errors.reports.empty());
        EXPECT_NE(errors.reports.back().text.find("note"), std::string::npos) << errors.reports.back().text;
        EXPECT_NE(errors.reports.back().text.find(path), std::string::npos);
    }
    // The session's own record of the failure stays after the stop.
    EXPECT_TRUE(session.recordingIncomplete);
    EXPECT_GT(session.sampleWriteFailures, 0u);
}

TEST_F(SessionRecordingTest, FailedWritesAreCountedReportedOnceAndNotedInTheFile) {
    struct Case {
        const char* legend;
        const char* name;
        rlim_t limit;       // bytes; 0: the header's size + 8000
        uint32_t samples;   // fed under the limit
        uint32_t afterRoom; // fed once the limit is lifted, before the stop
    };
    const Case cases[] = {
        {"the disk stays full through the stop", "full", 0, 8, 0},
        {"a 400 KB limit", "limit", 400 * 1024, 160, 0},
        {"room returns before the stop", "room", 0, 6, 3},
    };
    uint32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        errors.reports.clear();
        events.events.clear();
        ASSERT_TRUE(session->NewInstrumentFile(Utf8ToUtf16(c.name)));
        const std::string path = Utf16ToUtf8(session->recordedPath) + "r.tsdr";
        const int listedBefore = session->Transect().listC.Count();
        {
            FileSizeLimit limit(c.limit ? c.limit : std::filesystem::file_size(path) + 8000);
            ASSERT_TRUE(limit.set);
            for (uint32_t i = 0; i < c.samples; ++i) ASSERT_TRUE(Feed(Numbered(++n))) << n;
            // Every sample is still listed and announced; the failure is reported once.
            EXPECT_EQ(session->Transect().listC.Count() - listedBefore, int(c.samples));
            EXPECT_EQ(events.events.size(), size_t(c.samples));
            EXPECT_GE(session->sampleWriteFailures, 3u);
            EXPECT_TRUE(session->recordingIncomplete);
            ASSERT_EQ(errors.reports.size(), 1u);
            EXPECT_EQ(errors.reports[0].code, 33799u);
            EXPECT_NE(errors.reports[0].text.find(path), std::string::npos);
            EXPECT_EQ(session->LastError().code, 33799u);
            if (c.afterRoom == 0) session->StopRecording();  // still under the limit
        }
        for (uint32_t i = 0; i < c.afterRoom; ++i) ASSERT_TRUE(Feed(Numbered(++n))) << n;
        if (c.afterRoom > 0) {
            session->StopRecording();
            // The note went in as soon as there was room, before the samples after it.
            EXPECT_FALSE(session->recordingNoteLost);
            const std::vector<SampleData> read = ReadRecordedSamples(path);
            ASSERT_GE(read.size(), size_t(c.afterRoom));
            EXPECT_EQ(read.back().sampleNumber, n);
        }
        ExpectRecordingTrueToItsFailures(*session, errors, path, c.samples + c.afterRoom);
    }
}

// ---- without the instrument ----------------------------------------------------------

TEST(SessionRecordingNamesTest, NamesFromOutsideBecomeSafeBaseNames) {
    CalendarTime t{};
    TimeToCalendar(May17Noon(), &t);
    EXPECT_EQ(Session::DateTimeName(t), "20240517120000");
    EXPECT_EQ(Session::DayFolderName(t), "2024_05_17");
    struct Case {
        std::u16string name;
        std::string safe;
    };
    const Case cases[] = {
        {u"Loop_20260307140509", "Loop_20260307140509"},
        {u"", "20240517120000"},
        {u"..", "20240517120000"},
        {u"../..", "20240517120000"},
        {u"../../etc/passwd", "passwd"},
        {u"C:\\Data\\run.tsd", "run.tsd"},
        {u"/abs/", "20240517120000"},
        {u".hidden", "_hidden"},
        {u"a b:c*", "a_b_c_"},
        {u"Fluß", "Flu__"},
        {std::u16string(300, u'x'), std::string(Session::kMaxRecordingNameLength, 'x')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Session::SafeRecordingName(c.name, t), c.safe) << Utf16ToUtf8(c.name);
    }
}

TEST(SessionRecordingNamesTest, TheDataFolderIsMadeOrFallsBackALevel) {
    TempFolder folder;
    Session session(u"x", u"x", nullptr, nullptr);
    session.localClock = &May17Noon;
    session.documentsFolder = folder.Path();
    std::string day;
    ASSERT_TRUE(session.GetDataFolder(day));
    EXPECT_EQ(day, folder.Path() + "/Bravik Data/2024_05_17/");
    EXPECT_TRUE(std::filesystem::is_directory(day));

    // A file where "Bravik Data" should be: the day folder goes into the documents folder.
    TempFolder other;
    std::ofstream(other.File("Bravik Data")) << "in the way";
    session.documentsFolder = other.Path();
    ASSERT_TRUE(session.GetDataFolder(day));
    EXPECT_EQ(day, other.Path() + "/2024_05_17/");

    // A documents folder that is not there yet is made with the whole path below it, and
    // the recording goes into its day folder.
    TempFolder base;
    session.documentsFolder = base.Path() + "/home/user/Documents";
    ASSERT_TRUE(session.GetDataFolder(day));
    EXPECT_EQ(day, base.Path() + "/home/user/Documents/Bravik Data/2024_05_17/");
    EXPECT_TRUE(std::filesystem::is_directory(day));
    ASSERT_TRUE(session.NewInstrumentFile(u"first"));
    session.StopRecording();
    EXPECT_TRUE(std::filesystem::exists(day + "firstr.tsdr"));

    // None can be made (a file in the way of the documents folder): the failure is
    // reported, not passed over.
    Errors errors;
    session.errorHandler = &errors;
    std::ofstream(base.File("blocked")) << "in the way";
    session.documentsFolder = base.Path() + "/blocked/Documents";
    EXPECT_FALSE(session.NewInstrumentFile(u"second"));
    EXPECT_FALSE(session.recording);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].code, 33797u);
    EXPECT_NE(errors.reports[0].text.find("blocked/Documents"), std::string::npos)
        << errors.reports[0].text;
}

TEST(SessionRecordingNamesTest, TheAutomaticExportFollowsOnlyALiveRecordingWithoutAGap) {
    struct Case {
        const char* legend;
        bool live, gap, enabled, exported;
    };
    const Case cases[] = {
        {"live, no gap, enabled", true, false, true, true},
        {"a file opened from disk", false, false, true, false},
        {"a live recording with a gap", true, true, true, false},
        {"the setting off", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TempFolder folder;
        Session session(u"x", u"x", nullptr, nullptr);
        session.localClock = &May17Noon;
        session.documentsFolder = folder.Path();
        session.liveSession = c.live;
        session.gapFlag = c.gap;
        int exports = 0;
        session.automaticExportEnabled = [&] { return c.enabled; };
        session.automaticExport = [&](Session& s) {
            EXPECT_EQ(&s, &session);
            ++exports;
            return true;
        };
        ASSERT_TRUE(session.NewInstrumentFile(u"run"));
        session.StopRecording();
        session.StopRecording();  // not recording: nothing happens
        EXPECT_EQ(exports, c.exported ? 1 : 0);
    }
}

TEST(SessionRecordingNamesTest, ARecordingWhoseHeaderDoesNotFitIsReportedAndLeavesNoFile) {
    TempFolder folder;
    Errors errors;
    Session session(u"x", u"x", nullptr, nullptr);
    session.localClock = &May17Noon;
    session.documentsFolder = folder.Path();
    session.errorHandler = &errors;
    std::string day;
    ASSERT_TRUE(session.GetDataFolder(day));  // the folders exist before the disk is full
    {
        FileSizeLimit full(200);
        ASSERT_TRUE(full.set);
        EXPECT_FALSE(session.NewInstrumentFile(u"cut"));
    }
    EXPECT_FALSE(session.recording);
    EXPECT_FALSE(std::filesystem::exists(day + "cutr.tsdr"));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].code, 33798u);
    EXPECT_NE(errors.reports[0].text.find("cutr.tsdr"), std::string::npos);
    EXPECT_EQ(session.LastError().code, 33798u);
}

TEST(SessionRecordingNamesTest, AnEmptyMeasurementFileLeavesTheRecordingStateAlone) {
    TempFolder folder;
    Session session(u"x", u"x", nullptr, nullptr);
    session.SystemInfo().texts[1] = "Rio-0042";
    std::vector<uint8_t> site(3 + 1024, 0);
    site[0] = 4;
    site[3] = 'A';
    const std::string path = folder.File("empty.tsd");
    ASSERT_TRUE(session.CreateEmptyMeasurementFile(site.data(), site.size(), path));
    EXPECT_FALSE(session.recording);
    ZdffDataSet set;
    EXPECT_TRUE(LoadedSampleNumbers(path, set).empty());
    EXPECT_FALSE(
        session.CreateEmptyMeasurementFile(site.data(), site.size(), folder.File("no/such/x.tsd")));
}

// A link that passes every 12000 bytes on four times (a modem resending what it
// forwards) for a dozen samples of a transect: the samples the repeated chunks hold whole
// come again, and each is listed and recorded once, the repeats counted. (Samples cut
// at a chunk's edge are broken, and lost as they are on such a link.) A file of the
// instrument numbering from 1 again afterwards is no repeat.
TEST_F(SessionRecordingTest, SamplesTheLinkRepeatsAreListedAndRecordedOnce) {
    ASSERT_TRUE(session->NewInstrumentFile(u"repeated"));
    for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(Feed(Numbered(n))) << n;
    instrument->SetRepeatChunks(4, 12000);
    for (uint32_t n = 4; n <= 15; ++n) live->Queue(sim::MeasurementFrames(Numbered(n)));
    auto until = Clock::now() + std::chrono::seconds(20);
    while (!live->Idle() && Clock::now() < until) {
        session->ProcessNewData();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(live->Idle()) << "the simulator sent no twelve samples within 20 s";
    instrument->SetRepeatChunks(0);
    live->Queue(sim::MeasurementFrames(Numbered(16)));
    SampleList& all = session->Transect().listC;
    until = Clock::now() + std::chrono::seconds(20);
    while ((all.Count() == 0 || all.Last()->data.sampleNumber != 16) && Clock::now() < until) {
        session->ProcessNewData();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(all.Count(), 0);
    ASSERT_EQ(all.Last()->data.sampleNumber, 16u) << "sample 16 was not listed within 20 s";
    session->StopRecording();

    std::vector<uint32_t> listed;
    for (int i = 0; i < all.Count(); ++i) listed.push_back(all.At(i)->data.sampleNumber);
    EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end(), std::greater_equal<>()) ==
                listed.end())
        << "a sample listed twice or out of order: " << testing::PrintToString(listed);
    ZdffDataSet set;
    const std::vector<uint32_t> recorded =
        LoadedSampleNumbers(Utf16ToUtf8(session->recordedPath) + "r.tsdr", set);
    std::printf("the file holds %zu samples of %zu numbers; %llu repeats dropped\n",
                recorded.size(), std::set<uint32_t>(recorded.begin(), recorded.end()).size(),
                static_cast<unsigned long long>(session->SamplesRepeated()));
    EXPECT_EQ(recorded, listed);
    EXPECT_GT(session->SamplesRepeated(), 0u) << "no repeated sample came";
    EXPECT_EQ(session->LinkHealth().samplesRepeated, session->SamplesRepeated());

    // The instrument's next file counts from 1 again, its samples later in time.
    const uint64_t repeated = session->SamplesRepeated();
    SampleData next = Numbered(1);
    next.sampleTime = Numbered(17).sampleTime;
    EXPECT_TRUE(Feed(next));
    EXPECT_EQ(session->SamplesRepeated(), repeated);
}

}  // namespace tessaro

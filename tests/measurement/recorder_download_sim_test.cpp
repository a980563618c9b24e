// Downloading a session's recorder files against the simulated instrument's recorder
// over a pseudo-terminal: the UTC day folder, the skip rules, a refused name, an empty
// selection, a missing documents folder and a cancel between files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/time_base.h"
#include "measurement/recorder_download.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"
#include "zcp/zfs_download.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using Outcome = RecorderDownloadReport::Outcome;

// 2021-03-31 23:30 UTC: the local date may already be the first of April.
int64_t FixedUtc() { return CalendarToTime(2021, 3, 31, 23, 30, 0); }

// Keeps the status lines and errors; asks to abort once abortAfter files are done.
class Status final : public IStatusHandler, public IErrorHandler {
public:
    // A download adds one status line per file it finished, so the number of lines stands for the
    // files done. The default limit of 1 << 30 is out of reach, so a test that leaves it alone is
    // not cancelled.
    bool IsAborted(uint32_t) override { return int(lines.size()) >= abortAfter; }
    // A null text is stored as an empty string, because a std::string must not be built from a
    // null pointer.
    void SetStatusText(const char* text) override { lines.push_back(text ? text : ""); }
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    // The same object takes status lines and errors, so a single handler passed to the download
    // collects both.
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}
    void ReportError(uint32_t, const char* text) override { errors.push_back(text ? text : ""); }
    std::vector<std::string> lines, errors;
    int abortAfter = 1 << 30;
};

class RecorderDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare status and error lines as literal text, so the language is fixed
        // first.
        localizer.SetLanguage(0);
        std::string reason;
        ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nversion 151\n",
                                       &reason))
            << reason;
        files = std::make_shared<sim::SimFileService>();
        // The listing keeps the order of these calls, which the expected lists and the index in
        // selected depend on. Each file has its own pattern seed, so mixed-up contents would be
        // noticed.
        files->PutFile({"first.tsd", 0, 0, PatternBytes(3000, 1)});
        files->PutFile({"rawData01.bin", 0, 0, PatternBytes(100, 2)});
        files->PutFile({"RIVERADP.log", 0, 0, PatternBytes(50, 3)});
        // Joined to the day folder as it stands, this name would land one level up, beside the day
        // folders.
        files->PutFile({"../x", 0, 0, PatternBytes(10, 4)});
        files->PutFile({"second.tsd", 0, 0, PatternBytes(4000, 5)});
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(files);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        // The download works on the list this call fetches, so it has to run before RecorderFiles
        // is used.
        ASSERT_EQ(session->ListRecorderFiles(nullptr), 1);
        ASSERT_EQ(session->RecorderFiles().size(), 5u);
        request.documentsFolder = docs.Path();
        request.utcNow = FixedUtc();
    }
    void TearDown() override {
        session.reset();
        // The collector is built on the connection and therefore goes before it.
        collector.reset();
        connection.reset();
        // TearDown also runs when an assertion ended SetUp early, and then there may be no
        // instrument yet.
        if (instrument) instrument->Stop();
    }
    // Reads the request as it is at the time of the call, so a test changes the request first.
    RecorderDownloadReport Download() {
        return DownloadRecorder(session->FileSystem(), session->RecorderFiles(), request, &status);
    }
    // The date is the UTC one. A clock half an hour or more ahead of UTC would already show
    // 2021_04_01. The closing slash lets the tests append a file name directly.
    std::string Day() const { return docs.Path() + "/Bravik Data/2021_03_31/"; }

    Localizer localizer;
    TempFolder docs;
    sim::SimConfig config;
    std::shared_ptr<sim::SimFileService> files;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
    RecorderDownloadRequest request;
    Status status;
};

TEST_F(RecorderDownloadTest, AllFilesLandInTheUtcDayFolderUnderTheSkipRules) {
    request.accessLevel = 1;
    const RecorderDownloadReport r = Download();
    EXPECT_EQ(r.folder, Day());
    // The traversal name is refused and reported; that counts as a failed download.
    EXPECT_EQ(r.outcome, Outcome::Failed);
    // second.tsd comes after the refused name in the list, so a refusal does not end the run.
    EXPECT_EQ(r.downloaded, (std::vector<std::string>{"first.tsd", "second.tsd"}));
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"rawData01.bin", "RIVERADP.log"}));
    EXPECT_EQ(r.refused, std::vector<std::string>{"../x"});
    // The exact folder content also shows that no partial file is left behind.
    EXPECT_EQ(FolderNames(Day()), (std::vector<std::string>{"first.tsd", "second.tsd"}));
    EXPECT_FALSE(fs::exists(docs.Path() + "/Bravik Data/x"));
    EXPECT_EQ(ReadWholeFile(Day() + "second.tsd"), PatternBytes(4000, 5));
    EXPECT_EQ(status.lines.front(), "first.tsd successfully downloaded");
    ASSERT_EQ(status.errors.size(), 1u);
    EXPECT_EQ(status.errors[0], "Unable to download file ../x");
}

TEST_F(RecorderDownloadTest, ADownloadReplacesNoFileAndNoEarlierDownload) {
    // The instrument lists "a.part" before "a"; the day folder already holds a
    // "first.tsd" of an earlier download and a stray "second.tsd.part".
    files->PutFile({"a.part", 0, 0, PatternBytes(700, 6)});
    // If "a" were written by way of "a.part", it would destroy the file of that name downloaded
    // just before it.
    files->PutFile({"a", 0, 0, PatternBytes(900, 7)});
    // The list from SetUp does not have the two new files yet.
    ASSERT_EQ(session->ListRecorderFiles(nullptr), 1);
    fs::create_directories(Day());
    std::ofstream(Day() + "first.tsd", std::ios::binary) << "kept";
    std::ofstream(Day() + "second.tsd.part", std::ios::binary) << "stray";
    // Diagnostics mode lets the RIVERADP file through.
    request.diagnosticsMode = true;

    const RecorderDownloadReport r = Download();
    // The number goes before the extension, and only the name already taken gets one.
    EXPECT_EQ(r.downloaded,
              (std::vector<std::string>{"first(1).tsd", "rawData01.bin", "RIVERADP.log",
                                        "second.tsd", "a.part", "a"}));
    EXPECT_EQ(ReadWholeFile(Day() + "a.part"), PatternBytes(700, 6));
    EXPECT_EQ(ReadWholeFile(Day() + "a"), PatternBytes(900, 7));
    EXPECT_EQ(ReadWholeFile(Day() + "first.tsd"), "kept");
    EXPECT_EQ(ReadWholeFile(Day() + "first(1).tsd"), PatternBytes(3000, 1));
    EXPECT_EQ(ReadWholeFile(Day() + "second.tsd"), PatternBytes(4000, 5));
    EXPECT_EQ(ReadWholeFile(Day() + "second.tsd.part"), "stray");
    // The status line gives the name on disk, not the one on the instrument.
    EXPECT_EQ(status.lines.front(), "first(1).tsd successfully downloaded");
    // Without an extension the number goes to the end, and a leading dot does not begin an
    // extension.
    EXPECT_EQ(NumberedFileName("a", 2), "a(2)");
    EXPECT_EQ(NumberedFileName(".hidden", 1), ".hidden(1)");
}

TEST_F(RecorderDownloadTest, SkipRulesFollowAccessLevelRawDownloadAndDiagnostics) {
    struct Case {
        int level;
        bool raw, diagnostics;
        bool rawSkipped, adpSkipped;
    } cases[] = {
        {0, false, false, false, true},
        {1, false, false, true, true},
        {16, true, false, false, true},
        {1, false, true, true, false},
    };
    // The RIVERADP file depends on diagnostics mode alone. Raw data is skipped at level 1 without
    // the raw download, whether diagnostics mode is on or not.
    for (const Case& c : cases) {
        request.accessLevel = c.level;
        request.rawDataDownload = c.raw;
        request.diagnosticsMode = c.diagnostics;
        // Both names differ in case and ending from those in SetUp, so the rules match the start
        // of the name without regard to case.
        EXPECT_EQ(SkipRecorderFile("RAWDATA7", request), c.rawSkipped) << c.level;
        EXPECT_EQ(SkipRecorderFile("riveradp.txt", request), c.adpSkipped) << c.level;
        EXPECT_FALSE(SkipRecorderFile("first.tsd", request));
    }
}

TEST_F(RecorderDownloadTest, SelectedFilesOnlyAndAnEmptySelectionReadsNothing) {
    request.selectedOnly = true;
    // One flag for each of the five listed files, in list order.
    request.selected.assign(5, 0);
    RecorderDownloadReport r = Download();
    EXPECT_EQ(r.outcome, Outcome::NoSelection);
    // An empty selection is noticed before any folder is created.
    EXPECT_FALSE(fs::exists(docs.Path() + "/Bravik Data"));

    // Index 4 is second.tsd. The refused name is not selected, so the outcome is Done and not
    // Failed.
    request.selected[4] = 1;
    r = Download();
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(FolderNames(Day()), std::vector<std::string>{"second.tsd"});
}

TEST_F(RecorderDownloadTest, CancelStopsBeforeTheNextFile) {
    // After first.tsd there is one status line, 1 >= 1 holds, and the run ends before it reaches
    // the later files.
    status.abortAfter = 1;
    const RecorderDownloadReport r = Download();
    EXPECT_EQ(r.outcome, Outcome::Cancelled);
    EXPECT_EQ(r.downloaded, std::vector<std::string>{"first.tsd"});
    EXPECT_EQ(FolderNames(Day()), std::vector<std::string>{"first.tsd"});
}

TEST_F(RecorderDownloadTest, WithoutADocumentsFolderNothingIsRead) {
    // No folder can be created under /proc, not even by root, so this fails under any account.
    request.documentsFolder = "/proc/no-such-documents";
    const RecorderDownloadReport r = Download();
    EXPECT_EQ(r.outcome, Outcome::NoFolder);
    EXPECT_TRUE(r.downloaded.empty());
    // The outcome alone tells of the missing folder; the error handler is not called.
    EXPECT_TRUE(status.errors.empty());
}

}  // namespace
}  // namespace tessaro

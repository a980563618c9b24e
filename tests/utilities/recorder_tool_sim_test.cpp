// The recorder tool against the simulated instrument's recorder over a pseudo-terminal:
// the listing with sizes and space, downloads into the UTC day folder through ".part"
// files, refused names, failed and cancelled files, the speed raise and restore, format;
// and the dated folders with their fall-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_events.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/fake_front_end.h"
#include "utilities/data_folders.h"
#include "utilities/recorder_tool.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// 2021-03-09 23:30 UTC.
int64_t FixedUtc() { return CalendarToTime(2021, 3, 9, 23, 30, 0); }

// The comparison is strictly greater, so an exact power stays in the smaller unit: 1024 is still
// "1024.00 Bytes", while 1025 divided by 1024 is 1.00098 and prints as "1.00 KB". The same holds
// at 1048576 and 1073741824.
TEST(RecorderSizeText, UnitsChangeOnlyAboveEachPowerOf1024) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.00 Bytes"},        {1024, "1024.00 Bytes"},        {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},  {1073741824, "1024.00 MB"},     {2147483648, "2.00 GB"},
        {536870912, "512.00 MB"}, {uint64_t(1) << 32, "4.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecorderSizeText(c.bytes), c.text) << c.bytes;
}

// Names come from the instrument and become file names on this machine, so those that could point
// elsewhere are refused. Two dots inside a name, as in "x..y", are fine; ".." as the whole name is
// not. Both kinds of slash, a colon and a line break are refused on any platform.
TEST(RecorderNames, OnlyPlainNamesMayBecomeFiles) {
    for (const char* good : {"DATA0001.zdf", "a b.txt", "x..y"})
        EXPECT_TRUE(IsPlainRecorderName(good)) << good;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "a\nb"})
        EXPECT_FALSE(IsPlainRecorderName(bad)) << bad;
    // Tests length alone, since the letters themselves are acceptable. The longest accepted name
    // is not pinned down here.
    EXPECT_FALSE(IsPlainRecorderName(std::string(256, 'a')));
}

TEST(DataFolders, DayFolderUnderTheDataRootAndItsFallBack) {
    TempFolder docs;
    CalendarTime day{};
    TimeToCalendar(FixedUtc(), &day);
    EXPECT_EQ(MakeDatedDataFolder(day, docs.Path()), docs.Path() + "/Bravik Data/2021_03_09/");
    // A plain file where the data root should be: the day folder goes up a level.
    TempFolder blocked;
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the folder is asked for.
    std::ofstream(blocked.File("Bravik Data")) << "x";
    EXPECT_EQ(MakeDatedDataFolder(day, blocked.Path()), blocked.Path() + "/2021_03_09/");
    EXPECT_TRUE(fs::is_directory(blocked.File("2021_03_09")));
}

// Two logs opened for the same second must not share a file: the first gets the plain name and the
// second gets "_2" before the extension. Padding turns 1:11:00 into 011100, which keeps names of
// equal length and in time order when sorted.
TEST(DataFolders, TerminalLogsArePaddedAndNeverReplaced) {
    TempFolder docs;
    CalendarTime at{};
    TimeToCalendar(CalendarToTime(2021, 3, 9, 1, 11, 0), &at);
    EXPECT_EQ(TerminalLogName(at), "20210309_011100.txt");
    File first, second;
    std::string a, b;
    ASSERT_TRUE(OpenTerminalLog(first, at, docs.Path(), &a));
    ASSERT_TRUE(first.Write("abc", 3));
    first.Close();
    ASSERT_TRUE(OpenTerminalLog(second, at, docs.Path(), &b));
    EXPECT_EQ(a, docs.Path() + "/Bravik Data/2021_03_09/UtilitiesLogFiles/20210309_011100.txt");
    EXPECT_EQ(b, docs.Path() + "/Bravik Data/2021_03_09/UtilitiesLogFiles/20210309_011100_2.txt");
    // Read only after the second log has been opened, to show that opening it did not empty the
    // first.
    EXPECT_EQ(ReadWholeFile(a), "abc");
    File none;
    // Folders cannot be created under /proc, even by root, so this fails whoever runs the test.
    // The path argument is left out because there is no name to return.
    EXPECT_FALSE(OpenTerminalLog(none, at, "/proc/no-such-documents"));
}

class RecorderTest : public ::testing::Test {
protected:
    // Brings up a simulated instrument with two files and connects the session to it. The
    // connector takes the link kind, port and rate from ui.device, so that entry must be filled in
    // before Connect. As an ASSERT ends only this helper, tests call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void Start(uint32_t listenRate = 115200) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript("rate " + std::to_string(listenRate) +
                                           "\ntext 2 Rio-0042\ntext 5 SN4242\nversion 412\n",
                                       &reason))
            << reason;
        files = std::make_shared<sim::SimFileService>();
        files->PutFile({"first.dat", 0, 0, PatternBytes(3000, 1)});
        files->PutFile({"second.dat", 0, 0, PatternBytes(5000, 2)});
        // Free space first, then the total: 512 MB of 2 GB, which the tool shows as 25% free.
        files->SetVolumeValues(536870912, 2147483648);
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(files);
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        // 0 means that no port number was given. TearDown relies on the same value to know whether
        // there is one to unregister.
        ASSERT_NE(comPort, 0);
        auto entry = std::make_unique<ScanTableEntry>();
        entry->linkKind = kScanLinkSerialPort;
        entry->port = comPort;
        entry->baud = listenRate;
        ui.device = std::move(entry);
        session.Sampling().SetStatusWaits(100, 100);
        ASSERT_TRUE(connector.Connect(false));
    }
    // Disconnects while the simulated instrument is still running, then stops it, and gives up the
    // port number last. The checks cover a Start that failed before reaching those steps.
    void TearDown() override {
        connector.Disconnect();
        if (instrument) instrument->Stop();
        if (comPort) platform::UnregisterComPort(comPort);
    }
    // Builds a tool whose results do not depend on the machine: a temporary documents folder, a
    // fixed time and a folder opener that only notes the path. Passing true leaves out the speed
    // raise.
    std::unique_ptr<RecorderTool> Tool(bool doNotForce) {
        auto tool =
            std::make_unique<RecorderTool>(session, ui, &events, doNotForce, kScanLinkSerialPort);
        tool->documentsFolder = docs.Path();
        tool->utcClock = &FixedUtc;
        tool->openFolder = [this](const std::string& folder) { opened.push_back(folder); };
        // Reads the listing, so files a test adds must be put on the instrument before Tool is
        // called.
        tool->Fill();
        return tool;
    }
    // Must agree with the date FixedUtc returns. Change one and the other has to follow.
    std::string DayFolder() const { return docs.Path() + "/Bravik Data/2021_03_09/"; }

    sim::SimConfig config;
    std::shared_ptr<sim::SimFileService> files;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
    TempFolder docs;
    RecordingEvents events;
    FakeFrontEnd ui;
    UtilitiesSettings settings;
    // Session and connector are given the address of, or references to, events, settings and ui,
    // so those stay declared above them. Members are destroyed in reverse order, which lets the
    // two go first.
    InstrumentSession session{&events};
    InstrumentConnector connector{session, settings, ui, &events};
    std::vector<std::string> opened;
};

TEST_F(RecorderTest, AllFilesLandInTheUtcDayFolderAtTheRaisedRateAndTheLinkGoesBackTo57600) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto tool = Tool(false);
    ASSERT_EQ(tool->Files().size(), 2u);
    EXPECT_EQ(tool->Files()[1].name, "second.dat");
    // 5000 divided by 1024 is 4.8828, shown with two decimals.
    EXPECT_EQ(RecorderSizeText(tool->Files()[1].size), "4.88 KB");
    EXPECT_EQ(tool->SpaceText(), "Total Space:2.00 GB     Free Space:512.00 MB (25% Free)");

    // With true the whole list is taken and the selection can stay empty; with false the indices
    // in the second argument choose the files.
    EXPECT_EQ(tool->Download(true, {}), RecorderTool::Result::Done);
    EXPECT_EQ(ReadWholeFile(DayFolder() + "first.dat"), PatternBytes(3000, 1));
    EXPECT_EQ(ReadWholeFile(DayFolder() + "second.dat"), PatternBytes(5000, 2));
    // Comparing the complete listing also shows that no temporary ".part" file is left beside the
    // finished ones.
    EXPECT_EQ(FolderNames(DayFolder()), (std::vector<std::string>{"first.dat", "second.dat"}));
    // The final message says where the files went.
    EXPECT_EQ(ui.finalTexts, std::vector<std::string>{"All files successfully downloaded\nThe "
                                                      "files are in " +
                                                      DayFolder()});
    EXPECT_EQ(opened, std::vector<std::string>{DayFolder()});
    // Raised for the transfer, then brought back.
    EXPECT_NE(std::find(ui.shown.begin(), ui.shown.end(), recorder_text::kConnecting),
              ui.shown.end());
    EXPECT_NE(std::find(ui.shown.begin(), ui.shown.end(), recorder_text::kOldBaud), ui.shown.end());
    // The session was connected at 115200, so the link does not return to the rate it started with
    // but to 57600.
    EXPECT_EQ(session.Port()->GetBaudRate(), 57600u);
}

// The file that arrived before the failure is kept and its folder is still opened, although the
// result is Failed. Nothing of second.dat remains, under its own name or a temporary one.
TEST_F(RecorderTest, AFailingSecondFileIsReportedAndLeavesNoPartialFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    files->FailReadsOf("second.dat");
    auto tool = Tool(true);
    EXPECT_EQ(tool->Download(false, {0, 1}), RecorderTool::Result::Failed);
    EXPECT_EQ(FolderNames(DayFolder()), std::vector<std::string>{"first.dat"});
    ASSERT_EQ(ui.finalTexts.size(), 1u);
    // Calling rfind with position 0 can match only at the start, so this tests the beginning of
    // the message and leaves the rest open.
    EXPECT_EQ(ui.finalTexts[0].rfind("Error: Failed to download all data files\n", 0), 0u);
    ASSERT_FALSE(events.texts.empty());
    EXPECT_EQ(events.texts.back(), "Unable to download file second.dat");
    // Without the raise nothing changes the rate.
    EXPECT_EQ(std::find(ui.shown.begin(), ui.shown.end(), recorder_text::kConnecting),
              ui.shown.end());
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RecorderTest, AnInstrumentLostAfterTheSpeedRaiseIsReportedAndTheLinkGoesBackTo57600) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto tool = Tool(false);
    // Nothing answers from here on: each reading of the client's clock is a second, so
    // the waits for the lost instrument run out without being slept through.
    SteppingWaitClock clock(1000);
    session.Client().SetClock(&clock);
    // Set after Tool has read the listing, so there are files to fetch and the loss is met during
    // the download.
    instrument->SetSilent(true);
    EXPECT_EQ(tool->Download(true, {}), RecorderTool::Result::InstrumentLost);
    // The clock is local to this test, while TearDown still uses the session to disconnect.
    // Without this line the client would keep a pointer to a destroyed object.
    session.Client().SetClock(nullptr);
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{recorder_text::kLostAfterSpeedUp});
    EXPECT_EQ(session.Port()->GetBaudRate(), 57600u);
    // The loss is noticed before any file is begun, so not even the day folder is made and there
    // is nothing to open.
    EXPECT_FALSE(fs::exists(DayFolder()));
    EXPECT_TRUE(opened.empty());
}

TEST_F(RecorderTest, ACancelledDownloadSaysSoAndKeepsNothingOfTheFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto tool = Tool(true);
    // Raised only after Tool has filled the list, so it is the download that meets the cancel and
    // not the listing.
    events.abort = true;
    EXPECT_EQ(tool->Download(true, {}), RecorderTool::Result::Cancelled);
    EXPECT_TRUE(FolderNames(DayFolder()).empty());
    ASSERT_EQ(ui.finalTexts.size(), 1u);
    EXPECT_EQ(ui.finalTexts[0].rfind("Download canceled\n", 0), 0u);
}

// Runs a hundred times faster than the steady clock, so the transfer's minute without an
// answer passes in well under a second.
class HundredfoldClock final : public ITransferClock {
public:
    // Only the time since construction is multiplied, so the clock begins at the real tick count
    // and runs on from there. After 600 ms of real time it has moved by 60000 ms, a full minute.
    uint64_t NowMs() override { return start_ + (platform::TickCountMs() - start_) * 100; }

private:
    uint64_t start_ = platform::TickCountMs();
};

// Unlike a file whose reads fail, which leaves nothing, one cut off by silence keeps its received
// bytes under a ".partial" name. The two files finished earlier keep their own names.
TEST_F(RecorderTest, AnInstrumentFallingSilentMidFileLeavesWhatArrivedAsAPartialFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string big = PatternBytes(200000, 3);
    files->PutFile({"third.dat", 0, 0, big});
    sim::SimTransferFaults faults;
    faults.silentAfterRequests = 40;  // the first two files take a handful of requests
    files->SetFaults(faults);
    HundredfoldClock clock;
    // The file transfer has a clock of its own, separate from the one set on session.Client() in
    // the lost-instrument test.
    session.FileSystem().SetTransferClock(&clock);
    auto tool = Tool(true);
    EXPECT_EQ(tool->Download(true, {}), RecorderTool::Result::Failed);
    // Restored before the local clock goes out of scope, as the session lives on into TearDown.
    session.FileSystem().SetTransferClock(nullptr);
    EXPECT_EQ(FolderNames(DayFolder()),
              (std::vector<std::string>{"first.dat", "second.dat", "third.dat.partial"}));
    const std::string kept = ReadWholeFile(DayFolder() + "third.dat.partial");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), big.size());
    // What was kept must be an unbroken beginning of the file. The size checks alone would accept
    // gaps or wrong bytes.
    EXPECT_EQ(kept, big.substr(0, kept.size()));
    // By its name: the folder is the one the final message names.
    const std::string keptText = "What arrived is kept as third.dat.partial";
    EXPECT_NE(std::find(events.texts.begin(), events.texts.end(), keptText), events.texts.end());
}

// The name is still listed and is refused only when downloaded. The refusal makes the result
// Failed but does not stop the other two files from arriving.
TEST_F(RecorderTest, ANameThatLeavesTheFolderIsRefusedAndReported) {
    ASSERT_NO_FATAL_FAILURE(Start());
    files->PutFile({"../x", 0, 0, "evil"});
    auto tool = Tool(true);
    ASSERT_EQ(tool->Files().size(), 3u);
    EXPECT_EQ(tool->Download(true, {}), RecorderTool::Result::Failed);
    // This is where "../x" would land if it were simply joined to the day folder: one level up, in
    // the data root.
    EXPECT_FALSE(fs::exists(docs.Path() + "/Bravik Data/x"));
    EXPECT_EQ(FolderNames(DayFolder()), (std::vector<std::string>{"first.dat", "second.dat"}));
    EXPECT_EQ(events.texts.back(), "Unable to download file ../x");
}

TEST_F(RecorderTest, NoSelectionAsksForOneAndFormatEmptiesTheList) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto tool = Tool(true);
    EXPECT_EQ(tool->Download(false, {}), RecorderTool::Result::NoSelection);
    EXPECT_EQ(ui.informed, std::vector<uint32_t>{recorder_text::kNoFilesSelected});
    // The front end's answer to the question asked before formatting. A no makes Format return
    // false and leaves the list as it was.
    ui.answerYes = false;
    EXPECT_FALSE(tool->Format());
    EXPECT_EQ(tool->Files().size(), 2u);
    ui.answerYes = true;
    EXPECT_TRUE(tool->Format());
    EXPECT_TRUE(tool->Files().empty());
    EXPECT_EQ(tool->Download(true, {}), RecorderTool::Result::Nothing);
    // The list of notices adds up over the test, so it holds the one from the first download as
    // well as the new one.
    EXPECT_EQ(ui.informed, (std::vector<uint32_t>{recorder_text::kNoFilesSelected,
                                                  recorder_text::kRecorderEmpty}));
}

TEST_F(RecorderTest, AVolumeOfNoSizeIsNoRecorderUnlessItListsFiles) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Replaces the values set in Start before the tool asks for them. With a total of 0 there is
    // no percentage to work out, so the tool shows a sentence in place of the sizes.
    files->SetVolumeValues(0, 0);
    // Files listed: the recorder is there, its size unknown.
    auto tool = Tool(true);
    ASSERT_EQ(tool->Files().size(), 2u);
    EXPECT_EQ(tool->SpaceText(), "The system does not report the recorder's size.");
    // Nothing listed and no size: no recorder.
    ui.answerYes = true;
    // Formatting is used here to empty the list while the reported size stays 0, which changes
    // only one of the two conditions.
    ASSERT_TRUE(tool->Format());
    ASSERT_TRUE(tool->Files().empty());
    EXPECT_EQ(tool->SpaceText(), "The system reports no recorder.");
}

}  // namespace
}  // namespace tessaro

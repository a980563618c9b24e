// The main dialog's tools over the link, headless: the terminal against a pseudo-terminal
// peer (its keys through the message filter, the display, the log, the break read from
// the driver, the reader's clean stop) and the recorder dialog opened from the running
// main dialog's button against the simulated instrument's recorder.
#include <gtest/gtest.h>

#include <signal.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_private.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "platform/ui/grab.h"
#include "tests/support/child_process.h"
#include "tests/support/dialog_captions.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sampling_packets_seen.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/ui/open_connected.h"
#include "utilities/ui/main_dlg.h"
#include "utilities/ui/recorder_dlg.h"
#include "utilities/ui/terminal_dlg.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

bool ToolsPumpUntil(const std::function<bool()>& done, uint32_t ms) {
    ui::Application::Instance()->PumpEvents(ms, nullptr, done);
    return done();
}

// A simulated instrument in this process with the given services, its terminal known as
// a COM port while this lives.
struct SimInstrumentOnPort {
    ::testing::AssertionResult Start(const std::vector<std::shared_ptr<sim::SimService>>& services) {
        std::string reason;
        if (!config.ApplyScript("rate 115200\ntext 2 TQ\ntext 3 Rio-0042\nversion 412\n", &reason))
            return ::testing::AssertionFailure() << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        for (const auto& service : services) instrument->AddService(service);
        if (!instrument->Start()) return ::testing::AssertionFailure() << "the instrument did not start";
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        if (comPort == 0) return ::testing::AssertionFailure() << "no COM port for the instrument";
        return ::testing::AssertionSuccess();
    }
    ~SimInstrumentOnPort() {
        if (comPort) platform::UnregisterComPort(comPort);
        if (instrument) instrument->Stop();
    }
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
};

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }
    void TearDown() override {
        ui::ClearTestHooks();
        unsetenv("XDG_CONFIG_HOME");
    }
    TempFolder home;
};

// Keys typed into the command line's edit field.
QLineEdit* CommandLine(ui::Dialog& d) {
    auto* combo = qobject_cast<QComboBox*>(ui::NativeItem(d, CDlgTerminal::kCommand));
    return combo ? combo->lineEdit() : nullptr;
}

TEST_F(ToolsTest, TheTerminalSendsItsKeysShowsAndLogsWhatArrivesAndStopsCleanly) {
    PtyPair peer;
    ASSERT_TRUE(peer.ok());
    ComPortDriver port;
    ASSERT_TRUE(port.OpenByPath(peer.slavePath().c_str()));
    std::filesystem::create_directories(home.File("Documents"));
    CMainDlg main;
    CDlgTerminal terminal(main, port);
    terminal.documentsFolder = home.File("Documents");
    std::string escape, command, shown, pane;
    bool stayedOpen = false;
    uint32_t breakMs = 0;
    ui::SetDialogHook([&](ui::Dialog& d) {
        QWidget* top = ui::NativeWidget(d);
        top->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(top, 2000);
        d.FocusItem(CDlgTerminal::kCommand);
        QLineEdit* line = CommandLine(d);
        ASSERT_NE(line, nullptr);
        QTest::keyClick(line, Qt::Key_Escape);
        escape = peer.Receive(1);
        stayedOpen = d.IsWindow();
        d.SetItemText(CDlgTerminal::kCommand, "Help");
        QTest::keyClick(line, Qt::Key_Return);
        command = peer.Receive(5);
        QTest::keyClick(line, Qt::Key_B, Qt::ControlModifier);
        breakMs = port.LastBreakMs();
        peer.Send(std::string("AB\rCD\0x", 7));
        ToolsPumpUntil([&] { return terminal.Display().Text().size() >= 16; }, 3000);
        shown = terminal.Display().Text();
        pane = d.GetItemText(CDlgTerminal::kDisplay);
        d.ClickItem(CDlgTerminal::kClose);
    });
    terminal.Run();
    EXPECT_EQ(escape, "\x1B");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(command, "Help\r");
    EXPECT_GE(breakMs, CDlgTerminal::kBreakMs);
    EXPECT_FALSE(port.BreakOn());
    // The command sent is shown on a line of its own above the reply.
    EXPECT_EQ(shown, "> Help\r\nAB\r\nCD x") << "waited 3 s for the display";
    EXPECT_EQ(pane, "> Help\nAB\nCD x");
    EXPECT_EQ(terminal.History().Entries(), std::vector<std::string>{"Help"});
    ASSERT_FALSE(terminal.LogPath().empty());
    std::ifstream log(terminal.LogPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), std::string("AB\rCD\0x", 7));
    // Beside it, what was sent and what came, each line after its time of day.
    std::ifstream transcriptFile(terminal.TranscriptPath(), std::ios::binary);
    const std::string transcript(std::istreambuf_iterator<char>(transcriptFile), {});
    const std::regex time("(^|\n)[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3} ");
    EXPECT_EQ(std::regex_replace(transcript, time, "$1T "),
              "T > [Esc]\r\nT > Help\r\nT > [Break]\r\nT < AB\r\nT < CD x\r\n")
        << transcript;
}

TEST_F(ToolsTest, TheTerminalSendsTypedUmlautsOneByteEachAndEchoesThemAsTyped) {
    PtyPair peer;
    ASSERT_TRUE(peer.ok());
    ComPortDriver port;
    ASSERT_TRUE(port.OpenByPath(peer.slavePath().c_str()));
    std::filesystem::create_directories(home.File("Documents"));
    CMainDlg main;
    CDlgTerminal terminal(main, port);
    terminal.documentsFolder = home.File("Documents");
    const std::string typed = "Grüße °C";  // as the user typed it
    std::string wire, pane;
    ui::SetDialogHook([&](ui::Dialog& d) {
        QWidget* top = ui::NativeWidget(d);
        top->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(top, 2000);
        d.FocusItem(CDlgTerminal::kCommand);
        QLineEdit* line = CommandLine(d);
        ASSERT_NE(line, nullptr);
        d.SetItemText(CDlgTerminal::kCommand, typed);
        QTest::keyClick(line, Qt::Key_Return);
        wire = peer.Receive(9);
        pane = d.GetItemText(CDlgTerminal::kDisplay);
        d.ClickItem(CDlgTerminal::kClose);
    });
    terminal.Run();
    EXPECT_EQ(wire, std::string("Gr\xFC\xDF") + "e \xB0" + "C\r");
    EXPECT_EQ(pane, "> " + typed + "\n");
    EXPECT_EQ(terminal.History().Entries(), std::vector<std::string>{typed});
    std::ifstream transcriptFile(terminal.TranscriptPath(), std::ios::binary);
    const std::string transcript(std::istreambuf_iterator<char>(transcriptFile), {});
    EXPECT_NE(transcript.find("> " + typed + "\r\n"), std::string::npos) << transcript;
}

TEST_F(ToolsTest, TheRecorderButtonOpensTheFileListOfTheInstrument) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'a')});
    files->SetVolumeValues(536870912, 2147483648);
    SimInstrumentOnPort port;
    ASSERT_TRUE(port.Start({files}));
    const uint16_t comPort = port.comPort;
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        EXPECT_TRUE(main.IsItemEnabled(CMainDlg::kRecorder));
        EXPECT_TRUE(main.IsItemEnabled(CMainDlg::kTerminal));
        std::string row, size, space, spaceAfterFormat;
        int formatDefault = 0, rowsAfterFormat = -1;
        unsigned formatIcon = 0;
        bool opened = false;
        ui::SetDialogHook([&](ui::Dialog& d) {
            if (!dynamic_cast<CDlgRecorder*>(&d)) return;
            opened = true;
            row = d.GetRowText(CDlgRecorder::kList, 0, 0);
            size = d.GetRowText(CDlgRecorder::kList, 0, 1);
            space = d.GetItemText(CDlgRecorder::kSpace);
            // Format asks first, with No as the answer Return gives, under the warning
            // icon of an erase.
            ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
                formatDefault = r.defaultId;
                formatIcon = r.type & 0xF0u;
                return ui::kIdNo;
            });
            d.ClickItem(recorder_text::kFormat);
            std::string kept;
            EXPECT_TRUE(files->FileBytes("DATA0001.zdf", &kept)) << "answered No: nothing erased";
            // Answered Yes: the list and the space show the empty volume at once.
            ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdYes; });
            d.ClickItem(recorder_text::kFormat);
            rowsAfterFormat = d.GetItemCount(CDlgRecorder::kList);
            spaceAfterFormat = d.GetItemText(CDlgRecorder::kSpace);
            d.ClickItem(CDlgRecorder::kClose);
        });
        main.ClickItem(CMainDlg::kRecorder);
        EXPECT_TRUE(opened);
        EXPECT_EQ(row, "DATA0001.zdf");
        EXPECT_EQ(size, "2.93 KB");
        EXPECT_EQ(space, "Total Space:2.00 GB     Free Space:512.00 MB (25% Free)");
        EXPECT_EQ(formatDefault, ui::kIdNo);
        EXPECT_EQ(formatIcon, ui::kMbIconWarning);
        EXPECT_EQ(rowsAfterFormat, 0);
        EXPECT_EQ(spaceAfterFormat, "Total Space:2.00 GB     Free Space:2.00 GB (100% Free)");
        main.CloseProgram(ui::kIdCancel);
    }
}

TEST_F(ToolsTest, AnInstrumentGoneFromItsPortIsToldByTheHeaderAndByATerminalOpenedThen) {
    SimInstrumentOnPort port;
    ASSERT_TRUE(port.Start({}));
    const uint16_t comPort = port.comPort;
    const std::string com = "COM" + std::to_string(comPort);
    const std::string lost = "Link to " + com + " lost";
    std::string headerBefore, headerAfter, terminalText;
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        headerBefore = main.GetItemText(CMainDlg::kConnectionText);
        port.instrument->Stop();
        port.instrument.reset();  // its end of the line closes, as when the process ends
        // Nothing pressed: the header finds out by itself.
        ToolsPumpUntil([&] { return main.GetItemText(CMainDlg::kConnectionText) == lost; }, 5000);
        headerAfter = main.GetItemText(CMainDlg::kConnectionText);
        ui::SetDialogHook([&](ui::Dialog& d) {
            if (!dynamic_cast<CDlgTerminal*>(&d)) return;
            terminalText = d.GetItemText(CDlgTerminal::kLinkText);
            d.ClickItem(CDlgTerminal::kClose);
        });
        main.ClickItem(CMainDlg::kTerminal);
        main.CloseProgram(ui::kIdCancel);
    }
    EXPECT_EQ(headerBefore, "Connected to " + com + " at 460800 baud");
    EXPECT_EQ(headerAfter, lost) << "waited 5 s for the header to tell";
    EXPECT_EQ(terminalText, lost);
}

TEST_F(ToolsTest, TheTerminalsLinkTextTellsAPortThatHangsUpWhileItIsOpen) {
    auto peer = std::make_unique<PtyPair>();
    ASSERT_TRUE(peer->ok());
    ComPortDriver port;
    ASSERT_TRUE(port.OpenByPath(peer->slavePath().c_str()));
    std::filesystem::create_directories(home.File("Documents"));
    CMainDlg main;
    CDlgTerminal terminal(main, port);
    terminal.documentsFolder = home.File("Documents");
    const std::string rate = std::to_string(port.GetBaudRate());
    std::string before, after;
    ui::SetDialogHook([&](ui::Dialog& d) {
        before = d.GetItemText(CDlgTerminal::kLinkText);
        peer.reset();  // the other end goes
        ToolsPumpUntil([&] { return d.GetItemText(CDlgTerminal::kLinkText) != before; }, 5000);
        after = d.GetItemText(CDlgTerminal::kLinkText);
        d.ClickItem(CDlgTerminal::kClose);
    });
    terminal.Run();
    EXPECT_EQ(before, "Connected to COM0 at " + rate + " baud");
    EXPECT_EQ(after, "Link to COM0 lost") << "waited 5 s for the terminal to tell";
}

// Presses the progress window's button as a user does, with a click through the window
// system (which a modal window's block would swallow): Cancel once a file is being read
// (unless told not to), Close once the final message is up. Notes what the message list
// holds then, and each different "Waiting" text the status line showed.
class ProgressPresser : public ui::Window {
public:
    ProgressPresser(CMainDlg& main, bool cancel) : main_(main), cancel_(cancel) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    uint64_t cancelledAt = 0, finishedAt = 0;
    std::string finalText, cancelledOn;
    std::vector<std::string> listed, waits;
    // Sees each status text while the window is up (before any press).
    std::function<void(const std::string&)> onStatus;

protected:
    void OnTimer(int) override {
        StatusDlg& dlg = main_.Progress().Dialog();
        if (!dlg.IsWindow() || !dlg.IsVisible()) return;
        const std::string text = Utf16ToUtf8(dlg.StatusText());
        if (onStatus) onStatus(text);
        if (text.rfind("Waiting", 0) == 0 && (waits.empty() || waits.back() != text))
            waits.push_back(text);
        if (cancel_ && cancelledAt == 0 &&
            (text.rfind("Reading", 0) == 0 || text.rfind("Waiting", 0) == 0)) {
            cancelledAt = platform::TickCountMs();
            cancelledOn = text;
            Click(dlg);
        } else if (finishedAt == 0 && (cancelledAt != 0 || !cancel_) &&
                   dlg.GetItemText(StatusDlg::kCancelButton) == Localizer::LoadStringUtf8(25008)) {
            finishedAt = platform::TickCountMs();
            finalText = text;
            for (const StatusMessage& m : dlg.Messages()) listed.push_back(Utf16ToUtf8(m.text));
            Click(dlg);
        }
    }
    static void Click(StatusDlg& dlg) {
        const ui::Rect r = dlg.GetItemRect(StatusDlg::kCancelButton);
        QTest::mouseClick(ui::NativeWidget(dlg)->windowHandle(), Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

private:
    CMainDlg& main_;
    bool cancel_;
};

// What a recorder download through its progress window left: when Cancel and the final
// Close were pressed and what the window said then, and the folder it read into.
struct CancelledDownload {
    uint64_t startedAt = 0, cancelledAt = 0, finishedAt = 0;
    std::string cancelledOn, finalText, folder, documents;
    std::vector<std::string> listed, waits;
};

// Downloads every file of the recorder on comPort through the real program's recorder
// dialog, with Cancel pressed once a file is being read (unless cancel is false) and
// Close on the final message; onStatus sees the status texts on the way.
void DownloadOnPort(uint16_t comPort, const TempFolder& home, CancelledDownload& out,
                    bool cancel, ITransferClock* clock = nullptr,
                    std::function<void(const std::string&)> onStatus = {}, int language = 0) {
    out.documents = home.File("Documents");
    std::filesystem::create_directories(out.documents);
    setenv("XDG_DOCUMENTS_DIR", out.documents.c_str(), 1);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", home.Path().c_str(), 1);  // no desktop opener here
    {
        CMainDlg main;
        EXPECT_TRUE(OpenConnected(main, comPort));
        main.SelectLanguage(language);
        main.Session().FileSystem().SetTransferClock(clock);
        ProgressPresser presser(main, cancel);
        presser.onStatus = std::move(onStatus);
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* recorder = dynamic_cast<CDlgRecorder*>(&d);
            if (!recorder) return;
            d.ClickItem(recorder_text::kDownloadAll);
            out.folder = recorder->Tool().LastFolder();
            d.ClickItem(CDlgRecorder::kClose);
        });
        out.startedAt = platform::TickCountMs();
        if (!::testing::Test::HasFailure()) main.ClickItem(CMainDlg::kRecorder);
        main.Session().FileSystem().SetTransferClock(nullptr);
        out.waits = presser.waits;
        out.cancelledAt = presser.cancelledAt;
        out.finishedAt = presser.finishedAt;
        out.cancelledOn = presser.cancelledOn;
        out.finalText = presser.finalText;
        out.listed = presser.listed;
        main.SelectLanguage(0);
        main.CloseProgram(ui::kIdCancel);
    }
    setenv("PATH", path.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    if (cancel) {
        ASSERT_NE(out.cancelledAt, 0u) << "the file was never read";
    }
    ASSERT_NE(out.finishedAt, 0u) << "no final message";
    ASSERT_FALSE(out.folder.empty());
}

// As DownloadOnPort, from a simulated instrument in this process holding the files.
void DownloadThroughTheButton(std::shared_ptr<sim::SimFileService> files,
                              const TempFolder& home, CancelledDownload& out, bool cancel,
                              ITransferClock* clock = nullptr,
                              std::function<void(const std::string&)> onStatus = {},
                              int language = 0) {
    SimInstrumentOnPort port;
    ASSERT_TRUE(port.Start({files}));
    const uint16_t comPort = port.comPort;
    DownloadOnPort(comPort, home, out, cancel, clock, std::move(onStatus), language);
}

TEST_F(ToolsTest, CancelStopsARecorderFileWhileItIsReadAndKeepsWhatArrivedAsPartial) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(4 << 20, 'a')});
    // The instrument stops answering part of the way through the file.
    sim::SimTransferFaults faults;
    faults.silentAfterRequests = 30;
    files->SetFaults(faults);
    CancelledDownload d;
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheButton(files, home, d, true));
    // The wait for the silent instrument lasts a minute; Cancel ends it at once.
    EXPECT_LT(d.finishedAt - d.cancelledAt, 5000u);
    EXPECT_EQ(d.finalText, "Download canceled\nThe files are in " + d.folder);
    EXPECT_EQ(d.folder.rfind(d.documents + "/Bravik Data/", 0), 0u) << d.folder;
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(d.folder + "DATA0001.zdf"));
    EXPECT_GT(std::filesystem::file_size(d.folder + "DATA0001.zdf.partial", ec), 0u);
}

// Runs a hundred times faster than the steady clock: a transfer's minute without an
// answer passes in well under a second.
class HundredfoldTransferClock final : public ITransferClock {
public:
    uint64_t NowMs() override { return start_ + (platform::TickCountMs() - start_) * 100; }

private:
    uint64_t start_ = platform::TickCountMs();
};

TEST_F(ToolsTest, AnInstrumentFallenSilentMidFileIsWaitedForItsMinuteInCountedSecondsThenNamed) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'b')});
    files->PutFile({"DATA0002.zdf", 0, 0, std::string(1 << 20, 'a')});
    sim::SimTransferFaults faults;
    faults.silentAfterRequests = 30;  // part of the way through the second file
    files->SetFaults(faults);
    HundredfoldTransferClock clock;
    CancelledDownload d;
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheButton(files, home, d, false, &clock));
    // The wait counts its seconds from the last block up to the transfer's minute, and
    // the Cancel under it stays offered (the cancelling tests above press it).
    // (Its texts are looked at every 20 ms, two seconds of the fast clock.)
    std::vector<int> seconds;
    for (const std::string& w : d.waits) {
        int n = -1;
        char tail[8] = {};
        ASSERT_EQ(std::sscanf(w.c_str(), "Waiting for the system's answer: %ds%7s", &n, tail), 2)
            << w;
        EXPECT_STREQ(tail, "...") << w;
        seconds.push_back(n);
    }
    // A loaded machine looks less often, so the first and last seen are given room.
    ASSERT_GE(seconds.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seconds.begin(), seconds.end()));
    EXPECT_GE(seconds.front(), 3);
    EXPECT_LE(seconds.front(), 20);
    EXPECT_GE(seconds.back(), 40);
    EXPECT_LE(seconds.back(), 60) << "the wait outlasted the transfer's minute";
    EXPECT_EQ(d.finalText, "Error: Failed to download all data files\nThe files are in " + d.folder);
    const auto listed = [&](const std::string& line) {
        return std::find(d.listed.begin(), d.listed.end(), line) != d.listed.end();
    };
    EXPECT_TRUE(listed("DATA0001.zdf successfully downloaded"));
    EXPECT_TRUE(listed("Communication timeout."));
    EXPECT_TRUE(listed("What arrived is kept as DATA0002.zdf.partial"));
    EXPECT_TRUE(listed("Unable to download file DATA0002.zdf"));
    std::printf("silent instrument: final message %llu ms after Recorder was pressed\n",
                static_cast<unsigned long long>(d.finishedAt - d.startedAt));
}

TEST_F(ToolsTest, AToolOnAConnectedAnsweringInstrumentOpensWithinHalfASecond) {
    // The simulated instrument has no sampling service: its status is never answered.
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'a')});
    auto seen = std::make_shared<SamplingPacketsSeen>();
    SimInstrumentOnPort port;
    ASSERT_TRUE(port.Start({seen, files}));
    const uint16_t comPort = port.comPort;
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        // The program's own status wait (4 s), which no opening may sit behind.
        main.Session().Sampling().SetStatusWaits(SamplingClient::kStatusFirstWaitMs,
                                                 SamplingClient::kStatusNextWaitMs);
        uint64_t pressedAt = 0;
        std::vector<uint64_t> openMs;
        ui::SetDialogHook([&](ui::Dialog& d) {
            if (!dynamic_cast<CDlgRecorder*>(&d)) return;
            openMs.push_back(platform::TickCountMs() - pressedAt);
            d.ClickItem(CDlgRecorder::kClose);
        });
        for (int i = 0; i < 3; ++i) {
            pressedAt = platform::TickCountMs();
            main.ClickItem(CMainDlg::kRecorder);
        }
        ASSERT_EQ(openMs.size(), 3u);
        for (size_t i = 0; i < openMs.size(); ++i)
            std::printf("recorder opened after %llu ms\n", static_cast<unsigned long long>(openMs[i]));
        // The probe's answer says that the instrument does not sample: no opening, the
        // first neither, asks the sampling status that this instrument never answers.
        EXPECT_EQ(seen->Subtypes(), std::vector<uint8_t>{});
        EXPECT_LT(openMs[1], 500u);
        EXPECT_LT(openMs[2], 500u);
        main.CloseProgram(ui::kIdCancel);
    }
}

TEST_F(ToolsTest, CancelStopsAFlowingRecorderDownloadWithinABlockAndListsOnlyTheFileLines) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'b')});
    files->PutFile({"DATA0002.zdf", 0, 0, std::string(16 << 20, 'a')});
    CancelledDownload d;
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheButton(files, home, d, true));
    // Cancel is asked after every block that arrives: the read stops at once.
    const uint64_t stopMs = d.finishedAt - d.cancelledAt;
    EXPECT_LT(stopMs, 2000u);
    std::printf("Cancel to the final message: %llu ms\n", static_cast<unsigned long long>(stopMs));
    EXPECT_EQ(d.finalText, "Download canceled\nThe files are in " + d.folder);
    // The first count, within the first second, already gives the rate of the data.
    EXPECT_EQ(d.cancelledOn.rfind("Reading DATA0002.zdf (", 0), 0u) << d.cancelledOn;
    EXPECT_EQ(d.cancelledOn.find(" 0.00 kb/s"), std::string::npos) << d.cancelledOn;
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::exists(d.folder + "DATA0001.zdf"));
    EXPECT_FALSE(std::filesystem::exists(d.folder + "DATA0002.zdf"));
    const auto kept = std::filesystem::file_size(d.folder + "DATA0002.zdf.partial", ec);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, uint64_t(16 << 20));
    // The list holds the lines of the files, and none of the read's running counts.
    bool downloadedLine = false, partialLine = false;
    for (const std::string& line : d.listed) {
        EXPECT_NE(line.rfind("Reading", 0), 0u) << line;
        downloadedLine = downloadedLine || line == "DATA0001.zdf successfully downloaded";
        partialLine = partialLine || line.find("DATA0002.zdf.partial") != std::string::npos;
    }
    EXPECT_TRUE(downloadedLine);
    EXPECT_TRUE(partialLine) << "the partial file is not named";
}


// The simulated instrument as a program of its own, its terminal known as a COM port;
// SIGKILL takes it away as a pulled cable does. What still runs at the end is killed.
struct SimProgramPort {
    ::testing::AssertionResult Start(std::vector<std::string> args) {
        args.insert(args.begin(), TESSARO_SIM_PROGRAM);
        if (!sim.Start(args)) return ::testing::AssertionFailure() << "tessaro-sim did not start";
        if (!sim.ReadLine(path, ChildProcess::Clock::now() + std::chrono::seconds(20)))
            return ::testing::AssertionFailure() << "tessaro-sim printed no terminal within 20 s";
        comPort = platform::RegisterComPortPath(path);
        if (comPort == 0) return ::testing::AssertionFailure() << "no COM port for " << path;
        return ::testing::AssertionSuccess();
    }
    ~SimProgramPort() {
        if (comPort) platform::UnregisterComPort(comPort);
    }
    ChildProcess sim;
    std::string path;
    uint16_t comPort = 0;
};

// Every file in the day folder whose name ends with suffix.
std::vector<std::string> FilesEndingWith(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(suffix)) names.push_back(name);
    }
    return names;
}

TEST_F(ToolsTest, AnInstrumentKilledMidFileEndsTheDownloadAtOnceAndTheFinalMessageSaysWhy) {
    SimProgramPort instrument;
    ASSERT_TRUE(instrument.Start({"--rate", "115200", "--line", "text 2 TQ", "--line",
                                  "version 412", "--recorder-file", "DATA0001.zdf:3000",
                                  "--recorder-file", "DATA0002.zdf:67108864",
                                  "--recorder-file", "DATA0003.zdf:3000"}));
    uint64_t killedAt = 0;
    CancelledDownload d;
    ASSERT_NO_FATAL_FAILURE(DownloadOnPort(
        instrument.comPort, home, d, false, nullptr, [&](const std::string& text) {
            if (killedAt == 0 && text.rfind("Reading DATA0002.zdf (", 0) == 0) {
                instrument.sim.Signal(SIGKILL);
                killedAt = platform::TickCountMs();
            }
        }));
    ASSERT_NE(killedAt, 0u) << "the second file was never read";
    // The port hung up: no minute of counted waits, the end comes at once.
    const uint64_t endMs = d.finishedAt - killedAt;
    std::printf("kill to the final message: %llu ms\n", static_cast<unsigned long long>(endMs));
    EXPECT_LT(endMs, 3000u);
    EXPECT_TRUE(d.waits.empty()) << d.waits.front();
    EXPECT_EQ(d.finalText,
              "Error: Failed to download all data files\n"
              "The system's port hung up while DATA0002.zdf was read: the link is gone, and the "
              "download ended there.\nThe files are in " +
                  d.folder);
    const auto listed = [&](const std::string& line) {
        return std::find(d.listed.begin(), d.listed.end(), line) != d.listed.end();
    };
    EXPECT_TRUE(listed("DATA0001.zdf successfully downloaded"));
    EXPECT_TRUE(listed("The link to the system is gone: its port hung up."));
    EXPECT_TRUE(listed("Unable to download file DATA0002.zdf"));
    EXPECT_TRUE(listed("What arrived is kept as DATA0002.zdf.partial"));
    // Nothing is tried after the file the link was lost on.
    for (const std::string& line : d.listed)
        EXPECT_EQ(line.find("DATA0003"), std::string::npos) << line;
    EXPECT_EQ(FilesEndingWith(d.folder, ".part"), std::vector<std::string>{});
    EXPECT_EQ(FilesEndingWith(d.folder, ".partial"),
              std::vector<std::string>{"DATA0002.zdf.partial"});
}

TEST_F(ToolsTest, ADownloadIntoAFolderThatHoldsTheFileNamesTheCopyAsItIsSaved) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'a')});
    CancelledDownload first, second;
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheButton(files, home, first, false));
    ASSERT_NO_FATAL_FAILURE(DownloadThroughTheButton(files, home, second, false));
    ASSERT_EQ(first.folder, second.folder);
    ASSERT_FALSE(first.listed.empty());
    ASSERT_FALSE(second.listed.empty());
    EXPECT_EQ(first.listed[0], "DATA0001.zdf successfully downloaded");
    EXPECT_EQ(second.listed[0], "DATA0001(1).zdf successfully downloaded");
    EXPECT_TRUE(std::filesystem::exists(second.folder + "DATA0001(1).zdf"));
}

TEST_F(ToolsTest, SigtermMidFileEndsTheProgramAsItsCloseDoesAndKeepsWhatArrivedAsPartial) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(64 << 20, 'a')});
    SimInstrumentOnPort port;
    ASSERT_TRUE(port.Start({files}));
    const uint16_t comPort = port.comPort;
    const std::string documents = home.File("Documents");
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", home.Path().c_str(), 1);  // no desktop opener here
    std::string folder;
    bool signalled = false, closed = false;
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        ProgressPresser presser(main, false);
        presser.onStatus = [&](const std::string& text) {
            if (!signalled && text.rfind("Reading DATA0001.zdf (", 0) == 0) {
                signalled = true;
                ::kill(::getpid(), SIGTERM);
            }
        };
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* recorder = dynamic_cast<CDlgRecorder*>(&d);
            if (!recorder) return;
            d.ClickItem(recorder_text::kDownloadAll);
            folder = recorder->Tool().LastFolder();
        });
        main.ClickItem(CMainDlg::kRecorder);
        // The close comes once the tool returned: the window goes as its close makes it go.
        ToolsPumpUntil([&] { return !main.IsWindow(); }, 5000);
        closed = !main.IsWindow();
        if (main.IsWindow()) main.CloseProgram(ui::kIdCancel);
    }
    setenv("PATH", path.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    ASSERT_TRUE(signalled) << "the file was never read";
    EXPECT_TRUE(closed) << "the program's window was still up 5 s after SIGTERM";
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(FilesEndingWith(folder, ".part"), std::vector<std::string>{});
    EXPECT_EQ(FilesEndingWith(folder, ".partial"),
              std::vector<std::string>{"DATA0001.zdf.partial"});
}


TEST_F(ToolsTest, TheRecorderDialogShowsEveryCaptionWholeInEveryLanguage) {
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"DATA0001.zdf", 0, 0, std::string(3000, 'a')});
    SimInstrumentOnPort port;
    ASSERT_TRUE(port.Start({files}));
    const uint16_t comPort = port.comPort;
    std::vector<std::string> notes;
    // TESSARO_UTILITIES_SHOTS=<folder> saves the dialog in each language to look at.
    const char* shots = std::getenv("TESSARO_UTILITIES_SHOTS");
    {
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        std::map<int, std::string> english;
        std::string where;
        int opened = 0;
        ui::SetDialogHook([&](ui::Dialog& d) {
            if (!dynamic_cast<CDlgRecorder*>(&d)) return;
            ++opened;
            if (english.empty()) english = test_support::VisibleCaptions(d);
            test_support::NoteUntranslatedAndClipped(d, where, english, notes);
            if (shots) {
                EXPECT_TRUE(ui::GrabToPng(d, std::string(shots) + "/recorder_" + where + "png"));
            }
            d.ClickItem(CDlgRecorder::kClose);
        });
        const int languages = main.GetItemCount(CMainDlg::kLanguage);
        for (int i = 0; i < languages; ++i) {
            main.SetCurSel(CMainDlg::kLanguage, i);
            main.SelectLanguage(i);
            where = main.GetItemString(CMainDlg::kLanguage, i) + ".";
            main.ClickItem(CMainDlg::kRecorder);
        }
        EXPECT_EQ(opened, languages);
        main.SelectLanguage(0);
        main.CloseProgram(ui::kIdCancel);
    }
    for (const std::string& n : notes) ADD_FAILURE() << n;
}


TEST_F(ToolsTest, TheProgressLineOfAFileBeingReadIsInTheLanguageShown) {
    const struct {
        int language;  // in the main dialog's list
        const char* start;
        const char* end;
    } cases[] = {
        {5, "Lese DATA0001.zdf (", " Fehler)..."},
        {8, "DATA0001.zdf を読み込み中 (", " 件)..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto files = std::make_shared<sim::SimFileService>();
        files->PutFile({"DATA0001.zdf", 0, 0, std::string(4 << 20, 'a')});
        std::vector<std::string> reading;
        CancelledDownload d;
        ASSERT_NO_FATAL_FAILURE(DownloadThroughTheButton(
            files, home, d, false, nullptr,
            [&](const std::string& text) {
                if (text.find("DATA0001.zdf") != std::string::npos &&
                    text.find("kb/s") != std::string::npos)
                    reading.push_back(text);
            },
            c.language));
        ASSERT_FALSE(reading.empty()) << "no progress line while the file was read";
        for (const std::string& text : reading) {
            EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
            EXPECT_TRUE(text.ends_with(c.end)) << text;
        }
    }
}

}  // namespace
}  // namespace tessaro

// The whole program Tessaro in this process, as main() builds it (the frame, its hooks,
// the program's dialogs and tool windows), against the simulated instrument over a
// pseudo-terminal: every named command, key and toolbar button (each item of each
// drop-down) raised in a finished, a connected and an offline session window. None may
// answer "not available yet", crash, or leave a modal window or the progress window
// open. Each dialog a command opens is cancelled, each file dialog too, and each
// question answered No in one round and Yes in another.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/command_registry.h"
#include "app/program/program_windows.h"
#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/program_profile.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "dialogs/ui/dlg_beam_check.h"
#include "dialogs/ui/tool_page_windows.h"
#include "measurement/session.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/ui_private.h"
#include "sim/sim_bt_modem.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_raw_pings.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"
#include "tests/measurement/recording_readback.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_file.h"
#include "tests/support/sim_clock_script.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"
#include "zcp/ui/dlg_connect_bluetooth.h"

// Last: the toolkit's keywords would clash with the project's names.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The restart starts the program again: left to its own test
// (ProgramTest.RestartCommandStartsTheProgramInTheOtherMode).
const std::set<std::string> kEndingCommands = {"hRestart"};
// "All open transects will be closed. Continue decompressing?"
constexpr uint32_t kStringCloseAllToDecompress = 29976;
// Keys that close the active window: pressed once, at the end.
constexpr int kClosingKeyCommands[] = {cmd::kCloseWindow};

// Presses "Close" of each result the progress window waits on, as the user would.
class ResultCloser final : public ui::Window {
public:
    explicit ResultCloser(Application& app) : app_(app) {
        if (Create(nullptr, {0, 0, 1, 1}, "", 0)) SetTimer(1, 100);
    }
    ~ResultCloser() override { Destroy(); }
    std::vector<std::string> results;
    // When each was seen (steady clock), and whether its progress bar stood full then.
    std::vector<uint64_t> resultAt;
    std::vector<bool> barFull;

protected:
    void OnTimer(int) override {
        StatusDlg& d = app_.StatusDialog().Dialog();
        if (!d.IsWindow() || !d.IsVisible() ||
            d.GetItemText(StatusDlg::kCancelButton) != Localizer::LoadStringUtf8(25008))
            return;
        results.push_back(d.GetItemText(StatusDlg::kStatusLine));
        resultAt.push_back(platform::TickCountMs());
        int low = 0, high = 0;
        d.GetProgressRange(&low, &high);
        barFull.push_back(d.IsProgressBarShown() && high > low && d.GetProgressPos() == high);
        d.ClickItem(StatusDlg::kCancelButton);
    }

private:
    Application& app_;
};

class ProgramCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
            setenv(name, folder.Path().c_str(), 1);
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(std::string("rate 57600\ntext 1 TQ-K4\ntext 2 Rio-0042\n") +
                                           sim::SimRiverService::kInstrumentScript +
                                           ClockedInstrumentScript(),
                                       &reason))
            << reason;
        ASSERT_NO_FATAL_FAILURE(StartInstrument());
    }
    void TearDown() override {
        ui::ClearTestHooks();
        ui::SetDesktopOpenHook({});
        if (instrument) instrument->Stop();
    }
    // A river instrument of the fixture's script, with its sample stream and recorder.
    void StartInstrument(std::shared_ptr<sim::SimFileService> files = nullptr) {
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(std::make_shared<sim::SimRiverService>());
        samples = std::make_shared<sim::SimSampleStream>();
        instrument->AddService(samples);
        instrument->AddService(files ? files : std::make_shared<sim::SimFileService>());
        ASSERT_TRUE(instrument->Start());
    }

    // Cancels every dialog (and names one left open), answers No where a question
    // offers it, and gives no file.
    void AnswerNo() {
        ui::SetDialogHook([this](ui::Dialog& d) {
            opened.push_back(d.GetText());
            d.EndDialog(ui::kIdCancel);
        });
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            for (const auto& [id, text] : r.buttons)
                if (id == ui::kIdNo) return ui::kIdNo;
            return r.defaultId;
        });
        ui::SetFileDialogHook([](const ui::FileDialogRequest&) { return std::string(); });
    }
    // Cancels every dialog as AnswerNo does, but answers Yes where a question offers it;
    // only "close every measurement to unpack an archive?" is answered No, since the
    // rounds after it need their windows (its Yes is tested with the unpacking,
    // SessionWindowSimTest.TheArchivePacksTheOpenMeasurementAndUnpackingReopensIt).
    void AnswerNoDialogsYesQuestions() {
        AnswerNo();
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            if (r.text == Localizer::LoadStringUtf8(kStringCloseAllToDecompress)) return ui::kIdNo;
            for (const auto& [id, text] : r.buttons)
                if (id == ui::kIdYes) return ui::kIdYes;
            return r.defaultId;
        });
    }
    // Accepts every dialog with its default button and every question with Yes.
    void AnswerYes() {
        ui::SetDialogHook([](ui::Dialog& d) {
            if (const int id = d.DefaultButtonId(); id != 0) d.ClickItem(id);
            if (!d.Ended()) d.EndDialog(ui::kIdOk);
        });
        ui::SetMessageBoxHook([](const ui::MessageBoxRequest& r) {
            for (const auto& [id, text] : r.buttons)
                if (id == ui::kIdYes) return ui::kIdYes;
            return r.defaultId;
        });
    }

    static void Pump(uint32_t ms) {
        ui::Application::Instance()->PumpEvents(ms, nullptr, [] { return false; });
    }

    // Sends n samples and runs the loop until the window took them (20 s at most).
    bool TakeSamples(SessionWindow& w, uint64_t n, int step) {
        Session& s = *w.GetSession();
        const uint64_t until = s.LinkHealth().samplesTaken + n;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        uint32_t queued = 0;
        while (std::chrono::steady_clock::now() < limit) {
            if (samples->Idle() && queued < n) {
                SampleData sample = sim::MakeSimSample(++sampleNumber);
                sample.step = uint32_t(step);
                samples->QueueSample(sample);
                ++queued;
            }
            Pump(10);
            if (s.LinkHealth().samplesTaken >= until) return true;
        }
        ADD_FAILURE() << "the window took no " << n << " samples within 20 s";
        return false;
    }

    // Raises everything the user can reach on the frame, each question answered Yes or
    // No; what answered "not available yet" is returned by name.
    std::set<std::string> RaiseAll(Application& app, bool yes) {
        CMainFrame& frame = *app.Frame();
        std::set<std::string> unavailable;
        if (yes) AnswerNoDialogsYesQuestions();
        else AnswerNo();
        const auto check = [&](const std::string& what) {
            Pump(20);
            EXPECT_FALSE(app.StatusDialog().Dialog().IsVisible()) << what << ": progress left open";
            EXPECT_EQ(app.StatusDialog().nestingCount, 0) << what;
            std::string said;
            for (const LogCapture::Line& line : log.Lines()) {
                said += line.tag + ": " + line.message + "\n";
                if (line.message.find("not available yet") != std::string::npos)
                    unavailable.insert(what + ": " + line.message);
            }
            log.Clear();
            if (!frame.IsWindow()) {
                ADD_FAILURE() << what << " closed the program; the log:\n" << said;
                return false;
            }
            return true;
        };
        // The named commands, with an argument where they take one.
        for (const FrameCommandEntry& e : app.Profile().commands) {
            if (kEndingCommands.count(e.name)) continue;
            SCOPED_TRACE(e.name);
            app.Commands().Dispatch(e.name, nullptr);
            if (!check(e.name)) return unavailable;
        }
        // The keys of the accelerator table, through the frame's key handling.
        for (const Accelerator& a : app.Profile().accelerators) {
            if (a.command == cmd::kCloseWindow) continue;
            const std::string what =
                "key " + std::to_string(a.key) + "/" + std::to_string(a.modifiers);
            SCOPED_TRACE(what);
            frame.PreTranslateMessage({frame.Handle(), ui::kMsgKeyDown, a.key, a.modifiers});
            if (!check(what)) return unavailable;
        }
        // Each toolbar button; a drop-down once per item of its menu (the language the
        // one shown).
        ui::ToolBar& bar = frame.MainToolBar();
        for (const ToolBarButton& b : app.Profile().mainToolBar) {
            if (b.command == 0 || !bar.IsButtonEnabled(b.command)) continue;
            const std::string what = "button " + std::to_string(b.command);
            if (!b.dropDown) {
                bar.PressButton(b.command);
                if (!check(what)) return unavailable;
                continue;
            }
            std::vector<int> items;
            ui::SetMenuHook([&](const ui::Menu& m) {
                for (const auto& item : m.Items())
                    if (item.id != 0 && !(item.flags & ui::kMenuDisabled) &&
                        b.command != cmd::kLanguage)
                        items.push_back(item.id);
                return 0;
            });
            bar.PressButton(b.command);
            for (const int item : items) {
                ui::SetMenuHook([item](const ui::Menu&) { return item; });
                bar.PressButton(b.command);
                if (!check(what + " item " + std::to_string(item))) return unavailable;
            }
            ui::SetMenuHook({});
        }
        return unavailable;
    }

    // Runs the whole program, its new connections on that port; body runs once the
    // program's loop does, and the program closes when it returns (or, a failure, after
    // limitSeconds whatever it waits for). False when body never ran.
    bool RunProgram(const std::string& connectPort, int limitSeconds,
                    const std::function<void(Application&)>& body) {
        ProgramWindows windows;
        programWindows = &windows;
        Application app;
        Automation automation;
        automation.connectPort = connectPort;
        app.SetAutomation(automation);
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        bool ran = false;
        DelayedWork watchdog;
        app.SetFrameReady([&](Application& a) {
            windows.Attach(a, {});
            watchdog.Start(limitSeconds * 1000, [&a, limitSeconds] {
                ADD_FAILURE() << "the program's case did not end within " << limitSeconds << " s";
                a.Frame()->PostClose();
            });
            ui::Application::Instance()->Post([&] {
                ran = true;
                struct CloseAtEnd {
                    CMainFrame& frame;
                    ~CloseAtEnd() {
                        if (frame.IsWindow()) frame.PostClose();
                    }
                } closeAtEnd{*a.Frame()};
                body(a);
            });
        });
        app.Init();
        app.Run();
        programWindows = nullptr;
        return ran;
    }

    TempFolder folder;
    ProgramWindows* programWindows = nullptr;  // while RunProgram runs
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimSampleStream> samples;
    uint32_t sampleNumber = 0;
    LogCapture log;
    std::vector<std::string> opened;
    std::vector<std::string> boxes;
};

TEST_F(ProgramCommands, EveryCommandKeyAndButtonAnswersInAFinishedAConnectedAndAnOfflineWindow) {
    EXPECT_TRUE(RunProgram(instrument->DevicePath() + "@57600", 200, [&](Application& a) {
        auto closer = std::make_unique<ResultCloser>(a);
        CMainFrame& frame = *a.Frame();
        SessionWindowContainer& container = *a.SessionWindows();
        // A transect recorded and ended at its far edge: its window is finished and
        // the next one holds the link.
        AnswerYes();
        EXPECT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
        auto* first = dynamic_cast<SessionWindow*>(container.GetActiveWindow());
        ASSERT_NE(first, nullptr) << "no session window after the connection";
        ASSERT_TRUE(first->HasLiveLink());
        first->ChangeProcessStep(kStepStart, 1);
        first->ChangeProcessStep(kStepNext, 0);
        ASSERT_TRUE(TakeSamples(*first, 3, 2));
        const std::string recorded = Utf16ToUtf8(first->GetSession()->recordedPath) + "r.tsdr";
        first->ShowStepTabs(1, 1, 1, 4);
        ASSERT_EQ(container.GetCount(), 2);
        container.Activate(0);
        {
            SCOPED_TRACE("finished");
            for (const bool yes : {false, true}) {
                SCOPED_TRACE(yes ? "questions answered Yes" : "questions answered No");
                EXPECT_EQ(RaiseAll(a, yes), std::set<std::string>());
                ASSERT_TRUE(frame.IsWindow());
            }
        }
        ASSERT_TRUE(frame.IsWindow());
        container.Activate(container.GetCount() - 1);
        {
            // A service dialog that ends without a button (-1, as when the program closes
            // over it) was still run by its command.
            SCOPED_TRACE("service dialogs ended without a button");
            std::vector<std::string> ended;
            ui::SetDialogHook([&ended](ui::Dialog& d) {
                ended.push_back(d.GetText());
                d.EndDialog(-1);
            });
            log.Clear();
            for (const char* name : {"BeamCheck", "SystemTest", "ChooseGpsApp"}) {
                a.Commands().Dispatch(name, nullptr);
                Pump(20);
            }
            EXPECT_FALSE(ended.empty());
            for (const LogCapture::Line& line : log.Lines())
                EXPECT_EQ(line.message.find("not available yet"), std::string::npos)
                    << line.message;
            log.Clear();
            AnswerNo();
        }
        {
            SCOPED_TRACE("connected");
            for (const bool yes : {false, true}) {
                SCOPED_TRACE(yes ? "questions answered Yes" : "questions answered No");
                EXPECT_EQ(RaiseAll(a, yes), std::set<std::string>());
                ASSERT_TRUE(frame.IsWindow());
            }
        }
        ASSERT_TRUE(frame.IsWindow());
        ASSERT_TRUE(std::filesystem::exists(recorded)) << recorded;
        AnswerYes();
        OpenRequest request;
        request.path = recorded;
        request.hasDataFile = true;
        request.activate = true;
        container.OpenSessionWindow(request);
        Pump(200);
        auto* offline = dynamic_cast<SessionWindow*>(container.GetActiveWindow());
        ASSERT_NE(offline, nullptr);
        ASSERT_FALSE(offline->HasLiveLink());
        closer->results.clear();
        boxes.clear();
        {
            SCOPED_TRACE("offline");
            for (const bool yes : {false, true}) {
                SCOPED_TRACE(yes ? "questions answered Yes" : "questions answered No");
                EXPECT_EQ(RaiseAll(a, yes), std::set<std::string>());
                ASSERT_TRUE(frame.IsWindow());
            }
            // Without an instrument the recorder, firmware and moving-bed commands say so
            // (each of the seven in both rounds); none claims a download or fails with an
            // unknown error.
            EXPECT_GE(std::count(boxes.begin(), boxes.end(),
                                 std::string("No instrument is connected to this window.")),
                      14);
            for (const std::vector<std::string>* said : {&boxes, &closer->results})
                for (const std::string& text : *said) {
                    EXPECT_EQ(text.find("successfully downloaded"), std::string::npos) << text;
                    EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;
                }
        }
        ASSERT_TRUE(frame.IsWindow());
        // Ctrl+F4 closes the active window.
        const int before = container.GetCount();
        for (const int id : kClosingKeyCommands) frame.RunWindowCommand(id);
        EXPECT_EQ(container.GetCount(), before - 1);
        // The program closed while a download's result waits for its Close (the window
        // that holds the instrument; the finished one has none to download from): the
        // window goes once its operation is over.
        closer.reset();
        int linked = -1;
        for (int i = 0; i < container.GetCount(); ++i)
            if (auto* w = dynamic_cast<SessionWindow*>(container.GetAt(i)); w && w->HasLiveLink())
                linked = i;
        ASSERT_GE(linked, 0) << "no window holds the instrument at the end";
        container.Activate(linked);
        DelayedWork closing;
        closing.Start(1000, [&frame] { frame.PostClose(); });
        a.Commands().Dispatch("DownloadAll", nullptr);
    }));
}

// The program ended (as kill does) while the Processing Toolbox warns that no loop test
// is open for the loop correction: the box goes with the window, the page that asked is
// not touched after it, and the program ends whole.
TEST_F(ProgramCommands, EndedWhileTheToolboxAsksForALoopTestTheProgramClosesWhole) {
    SyntheticTransect river;
    river.samples = 24;
    const std::string path = folder.File("Bridge_000.tsdr");
    ASSERT_TRUE(WriteRecordingFile(path, uint32_t(river.samples), [&](uint32_t n) {
        return river.RecordedSample(int32_t(n));
    }));
    bool closedUnderTheBox = false;
    EXPECT_TRUE(RunProgram("", 60, [&](Application& a) {
        CMainFrame& frame = *a.Frame();
        AnswerYes();
        OpenRequest request;
        request.path = path;
        request.hasDataFile = true;
        request.activate = true;
        ASSERT_NE(a.SessionWindows()->OpenSessionWindow(request), nullptr);
        Pump(100);
        EXPECT_EQ(a.Commands().Dispatch("DischargeTools", nullptr), 1);
        DischargeToolWindow& tools = *programWindows->Tools();
        ASSERT_TRUE(tools.IsVisible());
        tools.SelectPage(DischargeToolWindow::kPageSystemSettings);
        auto* page = dynamic_cast<CDlgToolSystemSettings*>(&tools.PageAt(0));
        ASSERT_NE(page, nullptr);
        page->ReferenceBar().PressButton(CDlgToolSystemSettings::kLoop);
        ASSERT_TRUE(page->ReferenceBar().IsButtonChecked(CDlgToolSystemSettings::kLoop));
        ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            ::raise(SIGTERM);
            ui::Application& toolkit = *ui::Application::Instance();
            if (toolkit.PumpEvents(5000, nullptr, [&frame] { return !frame.IsWindow(); }))
                toolkit.PostQuit(toolkit.PumpedQuitCode());  // the program's own loop ends
            closedUnderTheBox = !frame.IsWindow();
            return r.defaultId;
        });
        tools.ClickItem(DischargeToolWindow::kApply);
    }));
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Please open a loop method file to calculate loop corrected discharge"});
    EXPECT_TRUE(closedUnderTheBox) << "the program did not close within 5 s of the signal";
}

// The beam check of a connected window, its instrument frozen while it measures: Close
// waits one reconnect (a second), not the connection's full wake-up, before it says that
// the instrument did not answer and the dialog ends.
TEST_F(ProgramCommands, TheBeamCheckClosedOnAnInstrumentThatFrozeEndsWithinSeconds) {
    instrument->Stop();
    std::string reason;
    ASSERT_TRUE(config.ApplyScript("ping-frequencies 3000\n", &reason)) << reason;
    instrument = std::make_unique<sim::SimInstrument>(config);
    instrument->AddService(std::make_shared<sim::SimRiverService>());
    instrument->AddService(samples);
    instrument->AddService(std::make_shared<sim::SimFileService>());
    instrument->AddService(std::make_shared<sim::SimRawPings>(4, 60, 20));
    ASSERT_TRUE(instrument->Start());
    bool live = false, ended = false;
    int64_t closeMs = -1;
    EXPECT_TRUE(RunProgram(instrument->DevicePath() + "@57600", 90, [&](Application& a) {
        AnswerYes();
        EXPECT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
        auto* w = dynamic_cast<SessionWindow*>(a.SessionWindows()->GetActiveWindow());
        ASSERT_NE(w, nullptr) << "no session window after the connection";
        ASSERT_TRUE(w->HasLiveLink());
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return r.defaultId;
        });
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* dlg = dynamic_cast<CDlgBeamCheck*>(&d);
            if (!dlg) {
                d.EndDialog(ui::kIdCancel);
                return;
            }
            const auto pumpUntil = [](const std::function<bool()>& done, uint64_t ms) {
                const platform::Stopwatch watch;
                while (!done() && watch.ElapsedMs() < ms) Pump(20);
                return done();
            };
            live = pumpUntil([&] { return dlg->Check().PingsShown() >= 2; }, 8000);
            instrument->SetSilent(true);
            Pump(300);
            const platform::Stopwatch watch;
            dlg->ClickItem(CDlgBeamCheck::kClose);
            closeMs = int64_t(watch.ElapsedMs());
            ended = dlg->Ended();
            if (!ended) dlg->EndDialog(ui::kIdCancel);
        });
        a.Commands().Dispatch("BeamCheck", nullptr);
        instrument->SetSilent(false);
        ui::SetDialogHook({});
    }));
    EXPECT_TRUE(live) << "waited 8 s for two pings";
    EXPECT_TRUE(ended) << "Close left the dialog open";
    EXPECT_GE(closeMs, 0);
    EXPECT_LT(closeMs, 4000) << "one reconnect's wait, not the 10 s of a full wake-up";
    EXPECT_EQ(boxes, std::vector<std::string>{"Please check the connection and try again"});
}

// The instrument freezes as a step goes out (it answers nothing more, as a stopped
// process): Start from idle, and Start Moving while the start edge records. The program
// asked to end then, by SIGTERM or by its window's close, hears it at once, not once the
// step's wait gives up or the window has said that it waits, and ends as a closed
// measurement does: its settings saved and the recording holding every sample taken.
TEST_F(ProgramCommands, FrozenAsAStepGoesOutTheProgramStillEndsAtOnceWhenAsked) {
    const struct {
        const char* name;
        bool moving;    // Start Moving from a recorded start edge, else Start from idle
        bool bySignal;  // SIGTERM, else the main window's close
    } rounds[] = {
        {"Start, SIGTERM", false, true},
        {"Start, window close", false, false},
        {"Start Moving, SIGTERM", true, true},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        // Each round has an instrument of its own that has not frozen.
        instrument->Stop();
        ASSERT_NO_FATAL_FAILURE(StartInstrument());
        log.Clear();
        std::string settings, recording;
        uint64_t recorded = 0;
        bool heard = false;
        using Clock = std::chrono::steady_clock;
        std::atomic<Clock::rep> askedAt{0};  // when the asker asked (the clock's count)
        const auto sinceAsked = [&askedAt] {
            const Clock::rep at = askedAt.load();
            return at == 0 ? int64_t(-1)
                           : int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         Clock::now() - Clock::time_point(Clock::duration(at)))
                                         .count());
        };
        int64_t heardMs = -1;
        EXPECT_TRUE(RunProgram(instrument->DevicePath() + "@57600", 90, [&](Application& a) {
            AnswerYes();
            settings = a.SettingsPath();
            std::filesystem::remove(settings);
            EXPECT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
            auto* w = dynamic_cast<SessionWindow*>(a.SessionWindows()->GetActiveWindow());
            ASSERT_NE(w, nullptr) << "no session window after the connection";
            ASSERT_TRUE(w->HasLiveLink());
            Session& s = *w->GetSession();
            s.edgeAlarmEnabled = 0;
            if (round.moving) {
                EXPECT_EQ(a.Commands().Dispatch("Start", nullptr), 1);
                w->Run(SessionOp::kChangeProcessStep, kStepNext, 0);  // the start edge
                ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, 2}));
                ASSERT_EQ(s.recording, 1);
                const uint64_t before = s.LinkHealth().samplesTaken;
                ASSERT_TRUE(TakeSamples(*w, 3, 2));
                recorded = s.LinkHealth().samplesTaken - before;
                recording = Utf16ToUtf8(s.recordedPath) + "r.tsdr";
            }
            CMainFrame& frame = *a.Frame();
            QWidget* native = ui::NativeWidget(frame);
            instrument->SetSilent(true);
            // Asked while the step waits, before the window says that it waits (2 s).
            std::thread asker([&, native] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                askedAt = Clock::now().time_since_epoch().count();
                if (round.bySignal) ::kill(::getpid(), SIGTERM);
                else QCoreApplication::postEvent(native, new QCloseEvent);
            });
            if (round.moving) w->Run(SessionOp::kChangeProcessStep, kStepNext, 0);
            else a.Commands().Dispatch("Start", nullptr);
            heardMs = sinceAsked();
            asker.join();
            heard = !frame.IsWindow();
        }));
        const int64_t endedMs = sinceAsked();
        std::printf("%s: the wait heard the end after %lld ms, the program ended after %lld ms\n",
                    round.name, static_cast<long long>(heardMs), static_cast<long long>(endedMs));
        EXPECT_TRUE(heard) << "the step's wait ended with the program still open";
        EXPECT_GE(heardMs, 0) << "the step's wait ended before the end was asked for";
        // The wait itself hears it within milliseconds; the window's close then tells the
        // instrument that the link closes, which a frozen one leaves unanswered (0.5 s).
        EXPECT_LT(heardMs, 1500) << "the step's wait heard the end " << heardMs << " ms late";
        EXPECT_LT(endedMs, 3000) << "the program ended " << endedMs << " ms after it was asked";
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_EQ(line.message.find("waiting for the instrument"), std::string::npos)
                << "the end was heard only after the window said it waits";
        EXPECT_TRUE(std::filesystem::exists(settings)) << "no settings saved";
        if (round.moving) {
            // Every sample the window took is in the recording, as a close mid-transect
            // leaves it.
            EXPECT_EQ(ReadRecordedSamples(recording).size(), recorded) << recording;
        }
    }
}

// The instrument stops answering as Start Moving goes out. The step's wait says that it
// waits, and no box is stacked on it that would hold the step: once the instrument answers
// the step goes on to the transect at once. A silence after that is told in a box that
// answers its OK, clicked through the window system as the user clicks (no answering
// hook), one box for it; then the samples come again and are recorded.
TEST_F(ProgramCommands, TheInstrumentSilentUnderAStepIsToldWithoutHoldingTheStep) {
    struct Box {
        std::string text;
        int64_t atMs;
    };
    std::vector<Box> seen;  // each box that came up
    int clicks = 0;
    int64_t stepMs = -1, silentFromMs = -1;
    EXPECT_TRUE(RunProgram(instrument->DevicePath() + "@57600", 90, [&](Application& a) {
        AnswerYes();
        EXPECT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
        auto* w = dynamic_cast<SessionWindow*>(a.SessionWindows()->GetActiveWindow());
        ASSERT_NE(w, nullptr) << "no session window after the connection";
        Session& s = *w->GetSession();
        s.edgeAlarmEnabled = 0;
        EXPECT_EQ(a.Commands().Dispatch("Start", nullptr), 1);
        w->Run(SessionOp::kChangeProcessStep, kStepNext, 0);  // the start edge
        ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, 2}));
        ASSERT_TRUE(TakeSamples(*w, 3, 2));
        // From here boxes are real: nothing answers them but the clicks below.
        ui::SetMessageBoxHook({});
        const platform::Stopwatch watch;
        QObject* lastBox = nullptr;
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->buttons().isEmpty()) return;
            if (box != lastBox) {
                lastBox = box;
                seen.push_back({box->text().toStdString(), int64_t(watch.ElapsedMs())});
            }
            if (watch.ElapsedMs() > 30000) {
                box->done(0);  // a deaf box fails the test rather than hanging it
                return;
            }
            ++clicks;
            QAbstractButton* ok = box->buttons().first();
            QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                              ok->mapTo(box, ok->rect().center()));
        });
        presser.start(50);
        // Its answers come 6 s late and no sample comes meanwhile: the window says it
        // waits (2 s), and the samples have stopped (3 s).
        instrument->SetLate(6000);
        w->Run(SessionOp::kChangeProcessStep, kStepNext, 0);  // Start Moving
        stepMs = int64_t(watch.ElapsedMs());
        instrument->SetLate(0);
        EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 3})) << "the step did not go on";
        EXPECT_TRUE(seen.empty()) << "a box came up inside the step's wait: " << seen[0].text;
        // Still no sample after the step: the silence is told now.
        silentFromMs = int64_t(watch.ElapsedMs());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.empty() && std::chrono::steady_clock::now() < limit) Pump(20);
        Pump(300);
        const uint64_t before = s.LinkHealth().samplesTaken;
        EXPECT_TRUE(TakeSamples(*w, 2, 3));
        EXPECT_EQ(s.LinkHealth().samplesTaken, before + 2);
        EXPECT_EQ(s.recording, 1);
        presser.stop();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box is still up";
        AnswerYes();
    }));
    std::printf("the step went on after %lld ms\n", static_cast<long long>(stepMs));
    EXPECT_GE(stepMs, 5500) << "the step went on before the instrument answered";
    EXPECT_LT(stepMs, 8000) << "the step went on " << stepMs << " ms late";
    ASSERT_EQ(seen.size(), 1u) << "one box, about the silence";
    EXPECT_GE(seen[0].atMs, silentFromMs);
    EXPECT_NE(seen[0].text.find("stopped answering"), std::string::npos) << seen[0].text;
    EXPECT_EQ(clicks, 1) << "the box did not close on its first click";
}

// A desktop with no program for the quick-start guide or for folders: "View Quick Start"
// and the folder opened after a download say so, naming what could not be opened.
TEST_F(ProgramCommands, ADesktopWithoutAHandlerIsToldForTheQuickStartAndTheDownloadFolder) {
    const std::filesystem::path program = folder.File("program");
    std::filesystem::create_directories(program);
    std::FILE* guide = std::fopen((program / "QuickStart.pdf").c_str(), "wb");
    ASSERT_NE(guide, nullptr);
    std::fputs("%PDF-1.4\n", guide);
    std::fclose(guide);
    std::vector<std::string> handed;
    ui::SetDesktopOpenHook([&handed](ui::DesktopTarget, const std::string& url) {
        handed.push_back(url);
        return false;
    });
    // A recorder with a file: the folder opens only when a download saved one.
    instrument->Stop();
    auto files = std::make_shared<sim::SimFileService>();
    files->PutFile({"first.tsdr", 0, 0, std::string(3000, 'a')});
    ASSERT_NO_FATAL_FAILURE(StartInstrument(files));
    std::vector<std::string> results;
    EXPECT_TRUE(RunProgram(instrument->DevicePath() + "@57600", 60, [&](Application& a) {
        a.SetProgramFolder(program.string() + "/");
        auto closer = std::make_unique<ResultCloser>(a);
        AnswerYes();
        EXPECT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
        auto* w = dynamic_cast<SessionWindow*>(a.SessionWindows()->GetActiveWindow());
        ASSERT_NE(w, nullptr) << "no session window after the connection";
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return r.defaultId;
        });
        a.Commands().Dispatch("ShowQuickStart", nullptr);
        a.Commands().Dispatch("DownloadAll", nullptr);
        Pump(300);
        results = closer->results;
    }));
    ui::SetDesktopOpenHook({});
    EXPECT_EQ(handed.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(boxes[0], "The desktop could not open " + (program / "QuickStart.pdf").string() + ".");
    EXPECT_EQ(boxes[1].rfind("The desktop could not open " + folder.Path() + "/Bravik Data/", 0), 0u)
        << boxes[1];
    EXPECT_EQ(results, std::vector<std::string>{"All files successfully downloaded"});
}

// A manual connection through a Bluetooth serial modem in front of the instrument: the
// program finds the modem, lists its systems in "Select a System", dials the chosen one
// and then speaks to the instrument through it: its name is read and samples come in.
// TESSARO_MODEM_SHOT=<file> saves the list as a PNG.
TEST_F(ProgramCommands, AModemConnectionListsTheSystemDialsItAndReadsTheInstrumentBehindIt) {
    sim::SimBtModem modem({{"0001950A1B2C", "VexBT:TQ-K4 Rio-0042", "Rio-0042"}});
    modem.SetBridge(instrument->DevicePath(), 57600);
    ASSERT_TRUE(modem.Start());
    std::vector<std::string> listed;
    int lists = 0;
    EXPECT_TRUE(RunProgram("btmodem:" + modem.DevicePath() + "@57600", 60, [&](Application& a) {
        AnswerYes();
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* list = dynamic_cast<DlgConnectBlueTooth*>(&d);
            if (!list) {
                d.EndDialog(ui::kIdOk);
                return;
            }
            ++lists;
            ui::Application::Instance()->PumpEvents(10000, nullptr,
                                                    [&] { return !list->Searching(); });
            for (int r = 0; r < d.GetItemCount(DlgConnectBlueTooth::kDeviceList); ++r)
                listed.push_back(d.GetRowText(DlgConnectBlueTooth::kDeviceList, r, 0));
            if (const char* shot = std::getenv("TESSARO_MODEM_SHOT")) ui::GrabToPng(d, shot);
            d.ClickItem(DlgConnectBlueTooth::kConnect);
        });
        EXPECT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
        auto* w = dynamic_cast<SessionWindow*>(a.SessionWindows()->GetActiveWindow());
        ASSERT_NE(w, nullptr) << "no session window after the modem connection";
        EXPECT_TRUE(w->HasLiveLink());
        EXPECT_TRUE(modem.InDataMode());
        EXPECT_EQ(w->GetSession()->SystemInfo().texts[1], "Rio-0042");
        EXPECT_TRUE(TakeSamples(*w, 2, 2));
    }));
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(listed, std::vector<std::string>{"Rio-0042"});
    const std::vector<std::string> commands = modem.Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "ATD0001950A1B2C"), commands.end());
    modem.Stop();
}

// "Select a System" of the Bluetooth modem cancelled: the user chose not to connect, so
// no window stays and nothing says that a connection failed.
TEST_F(ProgramCommands, ACancelledSystemChoiceOfTheBluetoothModemIsNoFailure) {
    sim::SimBtModem modem({{"0001950A1B2C", "VexBT:TQ-K4 Rio-0042", "Rio-0042"}});
    modem.SetBridge(instrument->DevicePath(), 57600);
    ASSERT_TRUE(modem.Start());
    int lists = 0;
    std::vector<std::string> results;
    EXPECT_TRUE(RunProgram("btmodem:" + modem.DevicePath() + "@57600", 60, [&](Application& a) {
        auto closer = std::make_unique<ResultCloser>(a);
        AnswerYes();
        ui::SetDialogHook([&](ui::Dialog& d) {
            if (dynamic_cast<DlgConnectBlueTooth*>(&d)) ++lists;
            d.EndDialog(ui::kIdCancel);
        });
        a.Commands().Dispatch("FileNewManual", nullptr);
        Pump(300);
        EXPECT_EQ(a.SessionWindows()->GetCount(), 0);
        EXPECT_FALSE(a.StatusDialog().Dialog().IsVisible()) << "progress left open";
        results = closer->results;
    }));
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(results, std::vector<std::string>{});
    EXPECT_FALSE(modem.InDataMode());
    modem.Stop();
}


// Calls work with the progress window's status line every 20 ms while the window is up.
class StatusWatcher final : public ui::Window {
public:
    StatusWatcher(Application& app, std::function<void(const std::string&)> work)
        : app_(app), work_(std::move(work)) {
        if (Create(nullptr, {0, 0, 1, 1}, "", 0)) SetTimer(1, 20);
    }
    ~StatusWatcher() override { Destroy(); }

protected:
    void OnTimer(int) override {
        StatusDlg& d = app_.StatusDialog().Dialog();
        if (d.IsWindow() && d.IsVisible()) work_(Utf16ToUtf8(d.StatusText()));
    }

private:
    Application& app_;
    std::function<void(const std::string&)> work_;
};

// A recorder download from the simulated instrument run as a program of its own: killed
// (SIGKILL) while the file is read, the port hangs up and the download ends at once with
// the reason, opening no folder; read whole, the bar stands full under the final text
// and the folder opens.
TEST_F(ProgramCommands, ARecorderDownloadEndsAtOnceInWordsWhenTheInstrumentIsKilledMidFile) {
    instrument->Stop();  // the fixture's own is not used here
    const struct {
        const char* legend;
        bool kill;
    } cases[] = {{"the instrument killed mid-file", true}, {"the file read whole", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ChildProcess sim;
        ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river",
                               "--recorder-file",
                               c.kill ? "BIG.tsdr:67108864" : "small.tsdr:3000"}));
        std::string path;
        ASSERT_TRUE(sim.ReadLine(path, ChildProcess::Clock::now() + std::chrono::seconds(20)))
            << "tessaro-sim printed no terminal within 20 s";
        std::vector<std::string> opened;
        ui::SetDesktopOpenHook([&opened](ui::DesktopTarget, const std::string& url) {
            opened.push_back(url);
            return true;
        });
        uint64_t killedAt = 0;
        std::vector<std::string> results;
        std::vector<uint64_t> resultAt;
        std::vector<bool> barFull;
        EXPECT_TRUE(RunProgram(path + "@57600", 120, [&](Application& a) {
            auto closer = std::make_unique<ResultCloser>(a);
            AnswerYes();
            ASSERT_EQ(a.Commands().Dispatch("FileNewManual", nullptr), 1);
            StatusWatcher killer(a, [&](const std::string& text) {
                if (c.kill && killedAt == 0 && text.rfind("Reading BIG.tsdr (", 0) == 0) {
                    sim.Signal(SIGKILL);
                    killedAt = platform::TickCountMs();
                }
            });
            a.Commands().Dispatch("DownloadAll", nullptr);
            Pump(300);
            results = closer->results;
            resultAt = closer->resultAt;
            barFull = closer->barFull;
        }));
        ui::SetDesktopOpenHook({});
        ASSERT_EQ(results.size(), 1u);
        if (c.kill) {
            ASSERT_NE(killedAt, 0u) << "the file was never read";
            EXPECT_EQ(results[0],
                      "Error: Failed to download all data files\n"
                      "The system's port hung up while BIG.tsdr was read: the link is gone, and "
                      "the download ended there.");
            // Seen by a closer that looks every 100 ms.
            EXPECT_LT(resultAt[0] - killedAt, 3000u) << "the download outlived its port";
            EXPECT_TRUE(opened.empty()) << opened.front();
        } else {
            EXPECT_EQ(results[0], "All files successfully downloaded");
            EXPECT_TRUE(barFull[0]) << "the bar stopped short of its end";
            EXPECT_EQ(opened.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace tessaro

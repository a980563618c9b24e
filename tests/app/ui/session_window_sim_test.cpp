// Session windows of the running frame against the simulated instrument over a real
// pseudo-terminal: the connection commands, the pages and keys of a window, its timers,
// the radio-modem link, the battery checks, the firmware warnings and the measurement
// that continues in a new window after a transect.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/command_registry.h"
#include "app/ui/application.h"
#include "app/ui/archive_commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/registered_messages.h"
#include "app/ui/session_commands.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/session_window.h"
#include "app/ui/tab_wnd_system.h"
#include "app/ui/session_window_container.h"
#include "app/ui/side_bar.h"
#include "app/ui/tab_wnd_ctd.h"
#include "app/ui/tab_wnd_plots.h"
#include "app/ui/tab_wnd_samples.h"
#include "base/collection_data.h"
#include "base/error_codes.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "measurement/recorder_download.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/system.h"
#include "plot/contour_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/ctd_graph_handler.h"
#include "plot/ui/track_handler.h"
#include "processing/sample_status_blocks.h"
#include "reports/discharge_summary_table.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "sim/sim_river_model.h"
#include "sim/sim_samples.h"
#include "sim/sim_tcp.h"
#include "tests/measurement/recording_readback.h"
#include "tests/support/child_process.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sim_clock_script.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/track_setup.h"

// Last: the toolkit's keywords would clash with the project's names.
#include <QtGui/QFontMetrics>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

#include "platform/ui/ui_private.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// What the connection showed and asked, in order; the answers the test chose.
struct FrontEndLog {
    std::vector<uint32_t> finished;
    std::vector<uint32_t> informed;
    std::vector<std::string> informArgs;
    std::vector<std::string> finishedTexts;
    int portDialogs = 0;
    int systemDialogs = 0;
    bool cancel = false;
    // Called as a progress text shows and as the progress window hides completely; onText
    // as the window puts a text of its own up (before a step goes to the instrument).
    std::function<void(uint32_t)> onShow;
    std::function<void()> onText;
    std::function<void()> onHideAll;
};

class RecordingFrontEnd final : public ISessionFrontEnd {
public:
    explicit RecordingFrontEnd(FrontEndLog& log, ScanTableEntry entry)
        : log_(log), entry_(std::move(entry)) {}
    void ShowStatusById(uint32_t id, bool) override {
        if (log_.onShow) log_.onShow(id);
    }
    void ShowStatusText(const std::string&) override {
        if (log_.onText) log_.onText();
    }
    void HideStatus(bool completely) override {
        if (completely && log_.onHideAll) log_.onHideAll();
    }
    void FinishStatusById(uint32_t id) override { log_.finished.push_back(id); }
    void FinishStatusText(const std::string& text) override { log_.finishedTexts.push_back(text); }
    bool StatusCancelled() override { return log_.cancel; }
    void Inform(uint32_t textId, uint32_t, bool, const std::string& arg) override {
        log_.informed.push_back(textId);
        log_.informArgs.push_back(arg);
    }
    bool SelectPortManually(int16_t* port, bool* btModem, bool* listNext) override {
        ++log_.portDialogs;
        *port = int16_t(entry_.port);
        *btModem = false;
        *listNext = entry_.linkKind != kScanLinkSerialPort;
        return true;
    }
    bool SelectSystem(const ScanRequest&, const std::string&, ScanTableEntry& chosen) override {
        ++log_.systemDialogs;
        chosen = entry_;
        return true;
    }
    bool SelectBtDevice(BtModem&, std::string*) override { return false; }

private:
    FrontEndLog& log_;
    ScanTableEntry entry_;
};

// Counts the events of a session.
class EventCounter final : public SessionEventHandler {
public:
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override {
        events.push_back(event);
        if (event == kSessionLinkIndicator) frames.push_back(b);
        return 0;
    }
    int Count(int32_t event) const {
        int n = 0;
        for (int32_t e : events) n += e == event;
        return n;
    }
    std::vector<int32_t> events;
    std::vector<int32_t> frames;
};

class SessionWindowSimTest : public ::testing::Test {
public:
    std::unique_ptr<SessionWindowContainer> container;

protected:
    void StartInstrument(const std::string& script) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(std::string("rate 57600\ntext 1 TQ-K4\ntext 2 Rio-0042\n") +
                                           sim::SimRiverService::kInstrumentScript + script,
                                       &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        river = std::make_shared<sim::SimRiverService>();
        samples = std::make_shared<sim::SimSampleStream>();
        instrument->AddService(river);
        instrument->AddService(samples);
        files = std::make_shared<sim::SimFileService>();
        instrument->AddService(files);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(ParseSerialPortEntry(instrument->DevicePath() + "@57600", entry));
    }

    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return ui::kIdOk;
        });
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        app.WireStatusHandlers();
        frame = std::make_unique<CMainFrame>(app);
        ASSERT_TRUE(frame->CreateFrame());
        container = std::make_unique<SessionWindowContainer>(app, frame->Catalog());
        frame->SetSessionWindows(container.get());
        commands = std::make_unique<SessionCommands>(app, *frame, *container);
        commands->SetFrontEndMaker(
            [this] { return std::make_unique<RecordingFrontEnd>(log, linkEntry()); });
        commands->SetWindowPreparer(
            [this](SessionWindow& w) { w.GetSession()->documentsFolder = folder.Path(); });
        commands->Install();
        SessionWindow::ResetStepKeyStamp();
    }
    void TearDown() override {
        commands.reset();
        frame->SetSessionWindows(nullptr);
        container.reset();
        if (frame->IsWindow()) frame->Destroy();
        frame.reset();
        // The frame posts a quit as it goes: taken here, so that no later test sees it.
        ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        ui::ClearTestHooks();
        if (instrument) instrument->Stop();
    }
    ScanTableEntry linkEntry() const { return link.port ? link : entry; }

    SessionWindow* Window(int index) {
        return dynamic_cast<SessionWindow*>(container->GetWindow(index));
    }

public:
    // Runs the data timer until the session has taken n more samples (20 s at most);
    // the instrument sends them in the given step (-1: the simulated sample's own).
    bool TakeSamples(SessionWindow& w, uint64_t n, int step = -1) {
        const uint64_t until = w.GetSession()->LinkHealth().samplesTaken + n;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        uint32_t queued = 0;
        while (std::chrono::steady_clock::now() < limit) {
            if (samples->Idle() && queued < n) {
                SampleData sample = sim::MakeSimSample(++sampleNumber);
                if (step >= 0) sample.step = uint32_t(step);
                samples->QueueSample(sample);
                ++queued;
            }
            w.DataTick();
            if (w.GetSession()->LinkHealth().samplesTaken >= until) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the window took no " << n << " samples within 20 s";
        return false;
    }

protected:

    // A live window on the clocked instrument at its first transect's start edge, the
    // edge dialog answered and its alarm off.
    SessionWindow* WindowAtTheStartEdge() {
        StartInstrument(ClockedInstrumentScript());
        if (HasFatalFailure()) return nullptr;
        app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&,
                                                bool) { return true; };
        SessionWindow* w = commands->NewConnection(true);
        if (!w) return nullptr;
        w->GetSession()->edgeAlarmEnabled = 0;
        w->ChangeProcessStep(kStepStart, 1);
        w->ChangeProcessStep(kStepNext, 0);
        return w;
    }

    // How many of the boxes told so far say the words.
    long Told(const std::string& words) {
        ui::Application::Instance()->ProcessPendingEvents();
        return std::count_if(log.informArgs.begin(), log.informArgs.end(),
                             [&](const std::string& t) { return t.find(words) != std::string::npos; });
    }

    // Records three samples of a transect of the clocked simulated instrument and closes
    // the window; *path is the recording.
    void RecordShortTransect(std::string* path) {
        ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
        SessionWindow* live = commands->NewConnection(true);
        ASSERT_NE(live, nullptr);
        live->ChangeProcessStep(kStepStart, 1);
        live->ChangeProcessStep(kStepNext, 0);
        ASSERT_TRUE(TakeSamples(*live, 3, 2));
        live->GetSession()->StopRecording();
        *path = Utf16ToUtf8(live->GetSession()->recordedPath) + "r.tsdr";
        container->CloseAll();
    }

    TempFolder folder;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimSampleStream> samples;
    std::shared_ptr<sim::SimFileService> files;
    ScanTableEntry entry;
    ScanTableEntry link;  // a link of another kind than the serial port
    uint32_t sampleNumber = 0;
    Application app;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<SessionCommands> commands;
    FrontEndLog log;
    std::vector<std::string> boxes;
};

// The instrument's compass records, which the window of the next transect reads.
constexpr const char* kCompassRecords =
    "struct compassCalInfo version:float\nblob compassCalInfo 4 4\nblob compassRuntimeInfo 4 4\n";

TEST_F(SessionWindowSimTest, FileNewManualConnectsReadsTheInstrumentAndAnnouncesEverySample) {
    for (int faster : {0, 1}) {
        SCOPED_TRACE(faster ? "FasterBaudRate on" : "FasterBaudRate off");
        ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
        frame->Catalog().fasterBaudRate = faster;
        ASSERT_EQ(frame->OnCommand(4, nullptr), 1);  // "FileNewManual"
        ASSERT_EQ(container->GetCount(), 1);
        SessionWindow& w = *Window(0);
        Session& s = *w.GetSession();
        EXPECT_TRUE(s.IsConnected());
        EXPECT_EQ(log.portDialogs, 1);
        EXPECT_EQ(s.SerialPort()->GetBaudRate(), faster ? 460800u : 57600u);
        const std::vector<std::string> names = river->Names();
        for (const char* asked : {"River_GetSiteInfo", "River_GetStatus"})
            EXPECT_NE(std::find(names.begin(), names.end(), asked), names.end()) << asked;
        EXPECT_TRUE(s.siteInfoRead);
        EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 0}));
        EXPECT_TRUE(w.DataTimerRunning());
        // The page strip: Sumara and System, the first selected.
        EXPECT_EQ(w.TabCount(), 2);
        EXPECT_EQ(w.SelectedTab(), 0);
        EXPECT_EQ(w.GetItemString(SessionWindow::kTabControlId, 1), "System");
        EXPECT_EQ(frame->TabImage(0) >= 0, true);

        EventCounter events;
        s.AddEventHandler(&events);
        ASSERT_TRUE(TakeSamples(w, 3));
        // Each sample as it is taken; event 3 once for each tick that took any.
        EXPECT_EQ(events.Count(kSessionSampleTaken), 3);
        EXPECT_GE(events.Count(kSessionNewData), 1);
        EXPECT_LE(events.Count(kSessionNewData), 3);
        s.RemoveEventHandler(&events);

        // Closing the window tells the instrument the link closes (status command 23).
        const auto closes = [this] {
            int n = 0;
            for (const auto& seen : instrument->StatusCommands()) n += seen.subtype == kZcpStatus_Close;
            return n;
        };
        const int before = closes();
        container->CloseAll();
        EXPECT_EQ(closes(), before + 1);
        instrument->Stop();
        instrument.reset();
        log = {};
    }
}

// The folder of a transect's recording cannot be written: at the start edge the user
// reads which folder and why, in a box that shows the whole text, and picks another
// folder (the recording lands there) or the transect does not start: the instrument
// profiles on, nothing is measured as if recorded and the samples taken stay. The step
// button says what the step allows. A folder that is only missing is made.
TEST_F(SessionWindowSimTest, AnUnwritableRecordingFolderIsNamedAndTheTransectStartsOnlyWhereItCanBeRecorded) {
    std::ofstream(folder.Path() + "/blocked") << "in the way";
    std::filesystem::create_directories(folder.Path() + "/chosen");
    const std::string chosen = folder.Path() + "/chosen";
    // What the system says of a folder under /proc, which not even root may write.
    const int denied = ::access("/proc/1", W_OK | X_OK) == 0 ? 0 : errno;
    ASSERT_NE(denied, 0) << "/proc/1 is writable here";
    const struct Case {
        const char* what;
        std::string documents;
        std::string named;   // the folder the box names ("": no box)
        std::string reason;  // what it gives as the reason
        bool answer;         // Yes: choose another folder
        ProcessStep after;
        std::string recordedIn;  // "": nothing recorded
        const char* button;
    } cases[] = {
        {"a file in the documents folder's place, No", folder.Path() + "/blocked",
         folder.Path() + "/blocked", "a file stands in its place", false, {1, 1}, "",
         "Start Edge[F5]"},
        {"a folder that may not be written, Yes and another folder", "/proc/1", "/proc/1",
         std::strerror(denied), true, {1, 2}, chosen + "/", "Start Moving[F5]"},
        {"a folder that refuses the file itself, No", "/proc", "/proc",
         std::strerror(ENOENT), false, {1, 1}, "", "Start Edge[F5]"},
        {"a missing documents folder is made", folder.Path() + "/missing/Documents", "", "",
         false, {1, 2}, folder.Path() + "/missing/Documents/Bravik Data/", "Start Moving[F5]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
        commands->SetWindowPreparer(
            [&](SessionWindow& w) { w.GetSession()->documentsFolder = c.documents; });
        std::vector<ui::MessageBoxRequest> asked;
        ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
            asked.push_back(r);
            return c.answer ? ui::kIdYes : ui::kIdNo;
        });
        int folderDialogs = 0;
        ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
            folderDialogs += r.kind == ui::FileDialogKind::Folder;
            return r.kind == ui::FileDialogKind::Folder ? chosen : std::string();
        });
        SessionWindow* live = commands->NewConnection(true);
        ASSERT_NE(live, nullptr);
        Session& s = *live->GetSession();
        live->ChangeProcessStep(kStepStart, 1);
        ASSERT_TRUE(TakeSamples(*live, 2, 1));
        const int kept = s.Transect().listC.Count();
        const std::string title = live->GetTitle();
        asked.clear();
        live->ChangeProcessStep(kStepNext, 0);
        ui::Application::Instance()->ProcessPendingEvents();
        if (c.named.empty()) {
            EXPECT_TRUE(asked.empty()) << asked.front().text;
        } else {
            ASSERT_EQ(asked.size(), 1u);
            const std::string& text = asked[0].text;
            EXPECT_NE(text.find("the folder " + c.named + " cannot be written (" + c.reason + ")"),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.find("Duvev"), std::string::npos) << text;
            EXPECT_EQ(asked[0].buttons.size(), 2u);
        }
        EXPECT_EQ(folderDialogs, c.answer ? 1 : 0);
        EXPECT_EQ(s.GetProcessStep(), c.after);
        EXPECT_EQ(river->Step(), uint32_t(c.after.step)) << "the instrument follows the window";
        EXPECT_EQ(s.recording, c.recordedIn.empty() ? 0 : 1);
        EXPECT_EQ(live->GetSideBar().GetItemText(SideBar::kButton1Id), c.button);
        if (c.recordedIn.empty()) {
            // The samples stay, and the next ones come in as profiling.
            EXPECT_EQ(s.Transect().listC.Count(), kept);
            ASSERT_TRUE(TakeSamples(*live, 2, 1));
            EXPECT_EQ(s.Transect().listC.Count(), kept + 2);
            EXPECT_EQ(live->GetTitle(), title) << "the tab takes no recording's name";
        } else {
            const std::string path = Utf16ToUtf8(s.recordedPath) + "r.tsdr";
            EXPECT_EQ(path.rfind(c.recordedIn, 0), 0u) << path;
            ASSERT_TRUE(TakeSamples(*live, 3, 2));
            s.StopRecording();
            ZdffDataSet set;
            EXPECT_EQ(LoadedSampleNumbers(path, set).size(), 3u) << path;
        }
        container->CloseAll();
        instrument->Stop();
        instrument.reset();
        ui::SetFileDialogHook({});
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return ui::kIdOk;
        });
    }
}

// The disk fills in mid-transect: the user is told once, on screen, naming the file; the
// samples still come into the window and the recording goes on when the disk takes bytes
// again.
TEST_F(SessionWindowSimTest, ADiskThatFillsInMidTransectIsToldOnceOnScreen) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* live = commands->NewConnection(true);
    ASSERT_NE(live, nullptr);
    live->ChangeProcessStep(kStepStart, 1);
    live->ChangeProcessStep(kStepNext, 0);
    ASSERT_TRUE(live->GetSession()->recording);
    ASSERT_TRUE(TakeSamples(*live, 3, 2));
    const std::string path = Utf16ToUtf8(live->GetSession()->recordedPath) + "r.tsdr";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::string said = ErrorText(ErrorId::MeasurementFileWriteFailed);
    said.replace(said.find("%s"), 2, path);
    const auto told = [&] {
        return size_t(std::count(log.informArgs.begin(), log.informArgs.end(), said) +
                      std::count(log.finishedTexts.begin(), log.finishedTexts.end(), said));
    };
    const int listed = live->GetSession()->Transect().listC.Count();
    {
        FileSizeLimit full(std::filesystem::file_size(path) + 100);
        ASSERT_TRUE(full.set);
        ASSERT_TRUE(TakeSamples(*live, 5, 2));
    }
    ui::Application::Instance()->PumpEvents(50, nullptr, [] { return false; });
    EXPECT_GT(live->GetSession()->sampleWriteFailures, 0u);
    EXPECT_EQ(told(), 1u) << "the full disk is said in the window, once";
    ASSERT_TRUE(TakeSamples(*live, 3, 2));
    ui::Application::Instance()->PumpEvents(50, nullptr, [] { return false; });
    EXPECT_EQ(told(), 1u);
    EXPECT_EQ(live->GetSession()->Transect().listC.Count(), listed + 8) << "no sample lost on screen";
    container->CloseAll();
}

// With "FasterBaudRate" on the search runs once too: a rate raised after a search that
// found nothing, and a second search after the connection failed, only double the wait.
TEST_F(SessionWindowSimTest, ASilentInstrumentLeavesNoWindowAndSaysNoSystemWasFound) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    instrument->SetSilent(true);
    SteppingWaitClock clock(50);
    uint64_t began = 0;
    commands->SetWindowPreparer([&](SessionWindow& w) {
        w.GetSession()->Client().SetClock(&clock);
        began = clock.NowMs();
    });
    uint64_t took[2] = {};
    for (const bool faster : {false, true}) {
        SCOPED_TRACE(faster ? "FasterBaudRate on" : "FasterBaudRate off");
        frame->Catalog().fasterBaudRate = faster;
        log.finished.clear();
        // The failed window lets its port go once the loop has run, as between two clicks.
        ui::Application::Instance()->PumpEvents(50, nullptr, [] { return false; });
        EXPECT_EQ(commands->NewConnection(true), nullptr);
        took[faster] = clock.NowMs() - began;
        EXPECT_EQ(container->GetCount(), 0);
        EXPECT_EQ(log.finished, std::vector<uint32_t>{session_text::kNoSystemFound});
    }
    EXPECT_LE(took[1], took[0] + 2'000) << took[0] << " ms without, " << took[1] << " ms with";
}

TEST_F(SessionWindowSimTest, APortThatWillNotOpenIsReportedAtOnceWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    link = entry;
    link.port = uint16_t(platform::RegisterComPortPath(folder.Path() + "/no-such-port"));
    EXPECT_EQ(commands->NewConnection(true), nullptr);
    EXPECT_EQ(container->GetCount(), 0);
    ASSERT_EQ(log.informed, std::vector<uint32_t>{session_text::kPortNotOpened});
    EXPECT_NE(log.informArgs[0].find("COM"), std::string::npos);
    EXPECT_GT(log.informArgs[0].size(), std::string("COM1: ").size());
    EXPECT_TRUE(log.finished.empty());
}

TEST_F(SessionWindowSimTest, FirmwareAndDataFormatWarningsAfterAConnection) {
    struct Case {
        uint16_t version;
        bool upgrade;            // 27379: firmware below 391
        const char* formatText;  // the data-format warning, or none
    };
    const Case cases[] = {
        {150, true, "Sumara"}, {201, true, "compass calibration"},
        {203, true, nullptr},  {390, true, nullptr},
        {391, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_NO_FATAL_FAILURE(StartInstrument("version " + std::to_string(c.version) + "\n"));
        ASSERT_NE(commands->NewConnection(true), nullptr);
        const bool upgraded = std::find(log.informed.begin(), log.informed.end(),
                                        session_text::kOldFirmware) != log.informed.end();
        EXPECT_EQ(upgraded, c.upgrade);
        bool format = false;
        for (const std::string& b : boxes)
            format = format || (c.formatText && b.find(c.formatText) != std::string::npos);
        EXPECT_EQ(format, c.formatText != nullptr);
        for (const std::string& b : boxes) EXPECT_EQ(b.find("%1"), std::string::npos) << b;
        container->CloseAll();
        instrument->Stop();
        instrument.reset();
        log = {};
        boxes.clear();
    }
}

// ---- the window itself ----

TEST_F(SessionWindowSimTest, PagesKeysAndTheLinkAnimation) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    Session& s = *w.GetSession();
    std::vector<std::pair<int32_t, int32_t>> steps;
    w.SetStepHandler([&](int32_t c, int32_t a) { steps.push_back({c, a}); });
    static int64_t now;
    now = 10'000'000;
    SessionWindow::SetStepKeyClock([]() -> int64_t { return now; });
    const auto key = [&](int k, int64_t mods = 0) {
        ui::Message m;
        m.id = ui::kMsgKeyDown;
        m.a = k;
        m.b = mods;
        return w.FilterMessage(m);
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Step table[] = {
        {"a new page after the second selects itself", [&] { w.OpenSamplesTab(); },
         [&] {
             EXPECT_EQ(w.TabCount(), 3);
             EXPECT_EQ(w.SelectedTab(), 2);
         }},
        {"an existing page is neither made again nor selected",
         [&] {
             w.SelectTab(0);
             w.OpenSamplesTab();
         },
         [&] {
             EXPECT_EQ(w.TabCount(), 3);
             EXPECT_EQ(w.SelectedTab(), 0);
         }},
        {"F5 twice within a second acts once",
         [&] {
             EXPECT_TRUE(key(ui::kKeyF1 + 4));
             now += 500'000;
             EXPECT_TRUE(key(ui::kKeyF1 + 4));
         },
         [&] {
             EXPECT_EQ(steps, (std::vector<std::pair<int32_t, int32_t>>{{kStepStart, 1}}));
         }},
        {"holding F5 renews the stamp: no second act until a pause",
         [&] {
             for (int i = 0; i < 5; ++i) {
                 now += 900'000;
                 key(ui::kKeyF1 + 10);
             }
             now += 1'000'001;
             key(ui::kKeyF1 + 4);
         },
         [&] { EXPECT_EQ(steps.size(), 2u); }},
        {"arrows are swallowed while connected",
         [&] {
             for (int k : {ui::kKeyLeft, ui::kKeyRight, ui::kKeyUp, ui::kKeyDown})
                 EXPECT_TRUE(key(k));
         },
         [&] {}},
        {"Ctrl and + scales the display range; + alone goes to the page",
         [&] {
             EXPECT_TRUE(key(0x6B, ui::kModControl));
             EXPECT_FALSE(key(0x6B));
         },
         [&] { EXPECT_DOUBLE_EQ(s.GetDisplayRange(), Session::kInitialDisplayRange * 1.2); }},
        {"Ctrl+F12 toggles the recorded values",
         [&] { EXPECT_TRUE(key(ui::kKeyF1 + 11, ui::kModControl)); },
         [&] { EXPECT_EQ(frame->Catalog().instrumentValuesMode, 1); }},
    };
    for (const Step& step : table) {
        SCOPED_TRACE(step.what);
        step.act();
        step.check();
    }
    SessionWindow::SetStepKeyClock(nullptr);

    // The link animation: frames 9..14 while samples come, 15 once none came for 5 s,
    // and the first tick with fresh data after that carries 9 again.
    // A sample first, so the silence of the key steps above (which may pass 5 s on a
    // slow machine) is over before the frames are counted.
    ASSERT_TRUE(TakeSamples(w, 1));
    EventCounter events;
    s.AddEventHandler(&events);
    ASSERT_TRUE(TakeSamples(w, 2));
    for (int32_t f : events.frames) {
        EXPECT_GE(f, 9);
        EXPECT_LE(f, 14);
    }
    s.RemoveEventHandler(&events);
}

// The system's clock, ahead by a set time: a silence is read on it rather than waited out.
class AheadClock final : public IWaitClock {
public:
    uint64_t NowMs() override { return SystemWaitClock().NowMs() + ahead.load(); }
    void SleepMs(uint32_t ms) override { SystemWaitClock().SleepMs(ms); }
    std::atomic<uint64_t> ahead{0};
};

TEST_F(SessionWindowSimTest, TheLinkAnimationShows15WithoutDataAnd9WhenDataReturns) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    EventCounter events;
    w->GetSession()->AddEventHandler(&events);
    // No sample has completed yet: the silence is read on a clock that is 5.1 s ahead of
    // the system's from here on, rather than waited out.
    AheadClock clock;
    w->Collector().SetSilenceClock(&clock);
    clock.ahead = 5100;
    w->DataTick();
    w->DataTick();
    ASSERT_TRUE(TakeSamples(*w, 1));
    ASSERT_GE(events.frames.size(), 3u);
    EXPECT_EQ(events.frames[0], 15);
    EXPECT_EQ(events.frames[1], 15);
    EXPECT_EQ(events.frames.back(), 9);
    w->GetSession()->RemoveEventHandler(&events);
    w->Collector().SetSilenceClock(nullptr);
}

TEST_F(SessionWindowSimTest, AnInstrumentLostMidTransectIsToldOnceWithWhatIsKept) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    ASSERT_TRUE(TakeSamples(*w, 2, 2));
    ASSERT_EQ(s.recording, 1);
    const std::string file = Utf16ToUtf8(s.recordedPath) + "r.tsdr";
    AheadClock clock;
    w->Collector().SetSilenceClock(&clock);
    const auto told = [&] { return Told("stopped answering"); };
    clock.ahead = 12000;
    w->DataTick();
    w->DataTick();
    EXPECT_EQ(told(), 1);
    ASSERT_FALSE(log.informArgs.empty());
    EXPECT_NE(log.informArgs.back().find("Every sample recorded so far is kept in " + file),
              std::string::npos)
        << log.informArgs.back();
    EXPECT_EQ(s.recording, 1) << "the recording goes on";
    // Samples come again, then stop once more: said once more.
    clock.ahead = 0;
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    clock.ahead = 12000;
    w->DataTick();
    EXPECT_EQ(told(), 2);
    w->Collector().SetSilenceClock(nullptr);
    s.StopRecording();
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(file, set).size(), 3u);
}

// Ten samples a second: the window takes two queued samples in one tick. That is no
// silence; only a real one, of several of the instrument's intervals, is told, once,
// with its seconds, and no box is stacked on one still open.
TEST_F(SessionWindowSimTest, TwoSamplesInOneTickAreNoSilenceAndARealOneIsToldOnceInSeconds) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    const auto told = [&] { return Told("stopped answering"); };
    // Stamped 100 ms apart, as an instrument streaming ten a second stamps them.
    const int64_t first = sim::MakeSimSample(sampleNumber + 1).sampleTime;
    for (int burst = 0; burst < 3; ++burst) {
        const uint64_t before = s.LinkHealth().samplesTaken;
        for (int i = 0; i < 2; ++i) {
            SampleData sample = sim::MakeSimSample(++sampleNumber);
            sample.step = 2;
            sample.sampleTime = sample.actualSampleTime = first + int64_t(sampleNumber) * 100000;
            samples->QueueSample(sample);
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!samples->Idle() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(samples->Idle()) << "the simulator sent no two samples within 20 s";
        // Both wait in the queue; then ticks take them (the first usually both).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        while (s.LinkHealth().samplesTaken < before + 2 && std::chrono::steady_clock::now() < limit)
            w->DataTick();
        ASSERT_EQ(s.LinkHealth().samplesTaken, before + 2) << "the window took no two samples";
        // The data timer's next ticks, 100 ms apart, before the next sample would come.
        for (int tick = 0; tick < 3; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            w->DataTick();
        }
        EXPECT_FALSE(s.SamplesStopped()) << "burst " << burst;
        EXPECT_EQ(told(), 0) << (log.informArgs.empty() ? "" : log.informArgs.back());
    }
    EXPECT_EQ(w->Collector().InstrumentIntervalMs(), 100u);

    // A real silence of 12 s: told once, with its seconds, however many ticks pass.
    AheadClock clock;
    w->Collector().SetSilenceClock(&clock);
    clock.ahead = 12000;
    w->DataTick();
    EXPECT_TRUE(s.SamplesStopped());
    for (int tick = 0; tick < 5; ++tick) w->DataTick();
    EXPECT_EQ(told(), 1);
    ASSERT_FALSE(log.informArgs.empty());
    EXPECT_NE(log.informArgs.back().find("no sample has come for 12 s"), std::string::npos)
        << log.informArgs.back();

    // Samples come back and stop again before the box of the first silence has been
    // shown: no second box is stacked on it. (The simulator stamps these a second apart
    // and its first some seconds after the burst: the silences are longer.)
    clock.ahead = 0;
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    clock.ahead = 30000;
    w->DataTick();
    ASSERT_TRUE(s.SamplesStopped());
    clock.ahead = 0;
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    clock.ahead = 30000;
    w->DataTick();
    ASSERT_TRUE(s.SamplesStopped());
    EXPECT_EQ(told(), 2) << "one box for the second silence, none stacked for the third";
    w->Collector().SetSilenceClock(nullptr);
    container->CloseAll();
}

// Samples that come faster than the data timer ticks (fifty, a hundred a second): each
// is taken and checked, but the pages are drawn once per tick whatever came; a sample
// the link lost is counted and told once, with how many.
TEST_F(SessionWindowSimTest, ATickDrawsOnceForTheSamplesItTookAndLostSamplesAreTold) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    EventCounter events;
    s.AddEventHandler(&events);
    // Eleven samples in a burst, the fifth of them lost on the way.
    const uint64_t before = s.LinkHealth().samplesTaken;
    for (int i = 1; i <= 11; ++i) {
        ++sampleNumber;
        if (i == 5) continue;
        SampleData sample = sim::MakeSimSample(sampleNumber);
        sample.step = 2;
        samples->QueueSample(sample);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!samples->Idle() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(samples->Idle()) << "the simulator sent no burst within 20 s";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int ticksWithSamples = 0;
    while (s.LinkHealth().samplesTaken < before + 10 && std::chrono::steady_clock::now() < limit) {
        const uint64_t taken = s.LinkHealth().samplesTaken;
        w->DataTick();
        ticksWithSamples += s.LinkHealth().samplesTaken > taken;
    }
    ASSERT_EQ(s.LinkHealth().samplesTaken, before + 10) << "the window took no ten samples";
    EXPECT_EQ(events.Count(kSessionSampleTaken), 10);
    EXPECT_EQ(events.Count(kSessionNewData), ticksWithSamples);
    EXPECT_LT(ticksWithSamples, 10) << "the burst was drawn sample by sample";
    s.RemoveEventHandler(&events);

    EXPECT_EQ(s.LinkHealth().samplesLost, 1u);
    const auto lossTold = [&] { return Told("lost on the link"); };
    EXPECT_EQ(lossTold(), 1);
    ASSERT_FALSE(log.informArgs.empty());
    EXPECT_EQ(log.informArgs.back().rfind("1 sample(s) of this measurement", 0), 0u)
        << log.informArgs.back();
    // A later loss in the same transect is not told again.
    sampleNumber += 2;
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    EXPECT_EQ(s.LinkHealth().samplesLost, 3u);
    EXPECT_EQ(lossTold(), 1);
    container->CloseAll();
}

// Samples the link delivers a second time (a modem resending what it passes on) are left
// out of the transect: each listed once, the copies counted and told once, with how many.
TEST_F(SessionWindowSimTest, SamplesTheLinkDeliversAgainAreLeftOutAndToldOnce) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    // Sends each of n new samples twice and ticks until the window took all 2 n.
    const auto sendTwice = [&](int n) {
        const uint64_t until = s.LinkHealth().samplesTaken + uint64_t(2 * n);
        for (int i = 0; i < n; ++i) {
            SampleData sample = sim::MakeSimSample(++sampleNumber);
            sample.step = 2;
            samples->QueueSample(sample);
            samples->QueueSample(sample);
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (s.LinkHealth().samplesTaken < until && std::chrono::steady_clock::now() < limit) {
            w->DataTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return s.LinkHealth().samplesTaken >= until;
    };
    const int listed = s.Transect().ActiveSamples().Count();
    ASSERT_TRUE(sendTwice(2)) << "the window took no four samples within 20 s";
    EXPECT_EQ(s.Transect().ActiveSamples().Count(), listed + 2);
    EXPECT_EQ(s.SamplesRepeated(), 2u);
    const auto repeatTold = [&] { return Told("a second time"); };
    EXPECT_EQ(repeatTold(), 1);
    ASSERT_FALSE(log.informArgs.empty());
    // The box counts the copies seen when it is told: the first pair's, or both pairs' when
    // they came in one tick.
    const std::string& said = log.informArgs.back();
    EXPECT_TRUE(said.rfind("1 sample(s) of this measurement", 0) == 0 ||
                said.rfind("2 sample(s) of this measurement", 0) == 0)
        << said;
    // Later copies are left out as well, and not told again.
    ASSERT_TRUE(sendTwice(1)) << "the window took no two samples within 20 s";
    EXPECT_EQ(s.Transect().ActiveSamples().Count(), listed + 3);
    EXPECT_EQ(s.SamplesRepeated(), 3u);
    EXPECT_EQ(repeatTold(), 1);
    container->CloseAll();
}

// The instrument freezes just as the step to "Start Moving" goes out: the window says it
// waits for the instrument, and the step goes through once the instrument answers again.
TEST_F(SessionWindowSimTest, AnInstrumentFrozenAsAStepGoesOutIsSaidToBeWaitedFor) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, 2}));
    int waiting = 0;
    log.onShow = [&](uint32_t id) {
        if (id != session_text::kWaitingForInstrument) return;
        ++waiting;
        instrument->SetLate(0);  // the instrument goes on after this freeze
    };
    // Frozen for 3 s, as a stopped process that goes on again: every packet in hand is
    // answered that late.
    instrument->SetLate(3000);
    const auto start = std::chrono::steady_clock::now();
    w->ChangeProcessStep(kStepNext, 0);  // F5 "Start Moving"
    const auto took = std::chrono::steady_clock::now() - start;
    log.onShow = nullptr;
    EXPECT_EQ(waiting, 1) << "nothing said the window waits for the instrument";
    EXPECT_GE(took, std::chrono::milliseconds(2000));
    EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 3}));
    // A step the instrument answers at once says nothing of waiting.
    log.onShow = [&](uint32_t id) { waiting += id == session_text::kWaitingForInstrument; };
    w->ChangeProcessStep(kStepNext, 0);
    log.onShow = nullptr;
    EXPECT_EQ(waiting, 1);
    EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 4}));
    container->CloseAll();
}

TEST_F(SessionWindowSimTest, TheCtdLayoutHasNoSideBarAndThePageTakesTheWidth) {
    OpenRequest request;
    request.path = SessionWindowContainer::kNewConnection;
    std::unique_ptr<ISessionWindow> own =
        commands->MakeSessionWindow(app, frame->Catalog(), "ctd", "ctd", 0);
    auto* w = dynamic_cast<SessionWindow*>(own.get());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Create(frame.get(), {0, 0, 600, 400}, "SessionWindow", ui::kStyleChild));
    w->Show(true);
    ASSERT_TRUE(w->CreateViews(false, true));
    EXPECT_FALSE(w->SideBarShown());
    ASSERT_EQ(w->TabCount(), 1);
    EXPECT_EQ(w->Page(0)->Kind(), SessionWindow::kPageCtd);
    const ui::Rect page = w->Page(0)->GetWindowRect();
    EXPECT_EQ(page.Width(), 600 - 4 * SessionWindow::kMargin);
    EXPECT_EQ(w->SideBarRect().Width(), 0);
}

// ---- radio modem and battery ----

TEST_F(SessionWindowSimTest, RadioModemLinks) {
    struct Case {
        const char* what;
        std::string address;
        std::string script;
        bool linked;
        bool sendsCommand22;
    };
    const Case cases[] = {
        {"an address without the at sign fails before anything is sent", "1A2B", "", false, false},
        {"state 4 on the first poll links at once", "1A2B@7", "radio-connecting 0\n", true, true},
        {"state 3 for more than 500 ms fails", "1A2B@7", "radio-connecting never\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\nradio-link 22\n" + c.script));
        link = entry;
        link.linkKind = kScanLinkRadioModem;
        link.address = c.address;
        SessionWindow* w = commands->NewConnection(true);
        EXPECT_EQ(w != nullptr, c.linked);
        bool sent22 = false;
        for (const auto& seen : instrument->StatusCommands())
            sent22 = sent22 || seen.subtype == kZcpStatus_Command22;
        EXPECT_EQ(sent22, c.sendsCommand22);
        if (w) {
            EXPECT_TRUE(w->StatusTimerRunning());
            EXPECT_TRUE(w->RadioLinkOpen());
            EXPECT_EQ(w->GetSession()->radioTransmitPower, 22);
            // The system page offers no firmware update over a radio link.
            auto* system = dynamic_cast<TabWndSystem*>(w->Page(w->FindTab(SessionWindow::kPageSystem)));
            ASSERT_NE(system, nullptr);
            system->RefreshPage();
            const ui::HtmlElement* firmware = system->Panel().Document().FindById("aUpdateFirmware");
            ASSERT_NE(firmware, nullptr);
            EXPECT_EQ(firmware->InnerText(), "");
            w->StatusTick();
        } else {
            EXPECT_EQ(log.finished, std::vector<uint32_t>{session_text::kLinkFailed});
        }
        container->CloseAll();
        instrument->Stop();
        instrument.reset();
        log = {};
        link = {};
    }
}

TEST_F(SessionWindowSimTest, BatteryChecks) {
    struct Case {
        const char* what;
        uint32_t kind;
        std::string script;
        bool good;
        uint32_t shown;  // 0: nothing shown
    };
    const Case cases[] = {
        // A battery that would read low, so that a cable link that was checked would show it.
        {"a cable link is not checked", kScanLinkSerialPort, "battery 9400\n", true, 0},
        {"a radio battery reading 0 mV eleven times is accepted", kScanLinkRadioModem,
         "battery 0\n", true, 0},
        {"a radio battery of 9.4 V is low", kScanLinkRadioModem, "battery 9400\n", false,
         session_text::kBatteryLow},
        {"a radio battery of 12 V is good", kScanLinkRadioModem, "battery 12000\n", true, 0},
        {"a sensor test of 14.0 V is good", kScanLinkBluetooth, "", true, 0},
        {"a sensor test of 12.9 V is low", kScanLinkBluetooth, "sensor-test 1,2,3,129\n", false,
         session_text::kBatteryLow},
        {"an empty sensor test cannot be judged", kScanLinkBluetooth, "sensor-test  \n", false, 0},
        {"a sensor test without a fourth number is accepted", kScanLinkBluetooth,
         "sensor-test 1,2\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(
            StartInstrument("version 151\nradio-link 19\nradio-connecting 0\n" + c.script));
        link = entry;
        link.linkKind = kScanLinkRadioModem;
        link.address = "1@1";
        SessionWindow* w = commands->NewConnection(true);
        ASSERT_NE(w, nullptr);
        ScanTableEntry as = w->LinkSettings();
        as.linkKind = c.kind;
        w->SetLinkSettings(as);
        log = {};
        EXPECT_EQ(w->CheckBatteryVoltage(), c.good);
        if (c.shown) EXPECT_EQ(log.informed, std::vector<uint32_t>{c.shown});
        else EXPECT_TRUE(log.informed.empty());
        container->CloseAll();
        instrument->Stop();
        instrument.reset();
        link = {};
    }
}

// ---- continuing after a transect ----

TEST_F(SessionWindowSimTest, AfterAnEndEdgeTheNewWindowHoldsTheLinkAndStartsAtTheOtherBank) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    SessionWindow* old = commands->NewConnection(true);
    ASSERT_NE(old, nullptr);
    ZtsValue left;
    left.SetByte(0);
    old->GetSession()->Transect().setup.SetValue(20001, left);
    old->ShowStepTabs(1, 1, 1, 4);
    ASSERT_EQ(container->GetCount(), 2);
    SessionWindow& next = *Window(1);
    EXPECT_EQ(container->GetActiveIndex(), 1);
    // The instrument has no compass calibration record and no compass run-time value,
    // as the first connection found: the new window connects all the same.
    EXPECT_EQ(std::count(log.finished.begin(), log.finished.end(), 26921u), 0)
        << "\"Failed to connect to Tessaro system.\" shown";
    EXPECT_EQ(next.GetSession()->CompassCalibrationRecord().Definition(), nullptr);
    EXPECT_FALSE(old->GetSession()->IsConnected());
    EXPECT_FALSE(old->DataTimerRunning());
    EXPECT_TRUE(next.GetSession()->IsConnected());
    EXPECT_EQ(old->GetSession()->transectEnded, 1);
    ZtsValue edge;
    ASSERT_TRUE(next.GetSession()->Transect().setup.GetValue(20001, edge));
    EXPECT_EQ(edge.ToInt32(), 1);
    ASSERT_TRUE(TakeSamples(next, 1));
    // Closing the old window leaves the new one's link alone.
    container->RemoveSessionWindow(old);
    EXPECT_TRUE(next.GetSession()->IsConnected());
}

// F5 as the user presses it: through the frame's key handling to the active window,
// a pause of two seconds after the last press.
bool PressF5(CMainFrame& frame) {
    static int64_t now = 10'000'000;
    now += 2'000'000;
    SessionWindow::SetStepKeyClock([]() -> int64_t { return now; });
    ui::Message m;
    m.target = frame.Handle();
    m.id = ui::kMsgKeyDown;
    m.a = ui::kKeyF1 + 4;
    const bool taken = frame.PreTranslateMessage(m);
    SessionWindow::SetStepKeyClock(nullptr);
    return taken;
}

// The threads of this process of the name (as the kernel keeps it, 15 characters).
int ThreadsNamed(const std::string& name) {
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++n;
    }
    return n;
}

// Takes one more sample of step 4 when the window says its transect ended.
class LateSample final : public SessionEventHandler {
public:
    LateSample(SessionWindowSimTest& test, SessionWindow& w) : test_(test), w_(w) {}
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t) override {
        if (event == kSessionNewData && a == kSessionTransectEnded && !taken)
            taken = test_.TakeSamples(w_, 1, 4);
        return 0;
    }
    bool taken = false;

private:
    SessionWindowSimTest& test_;
    SessionWindow& w_;
};

TEST_F(SessionWindowSimTest, TwoTransectsInARowByF5EachInItsOwnWindowAndFile) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript() + kCompassRecords));
    app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&, bool) {
        return true;
    };
    commands->SetWindowPreparer([this](SessionWindow& w) {
        w.GetSession()->documentsFolder = folder.Path();
        w.GetSession()->edgeAlarmEnabled = 0;
    });
    const int pumpsBefore = ThreadsNamed("ZcpPump");
    ASSERT_NE(commands->NewConnection(true), nullptr);
    std::vector<std::string> files;
    std::vector<std::vector<uint32_t>> recorded;
    for (int transect = 0; transect < 2; ++transect) {
        SCOPED_TRACE(transect);
        ASSERT_EQ(container->GetCount(), transect + 1);
        SessionWindow& w = *Window(transect);
        Session& s = *w.GetSession();
        ASSERT_EQ(container->GetActiveIndex(), transect);
        // The first window starts the system; the next waits at its start edge.
        EXPECT_EQ(w.GetSideBar().GetItemText(SideBar::kButton1Id),
                  transect == 0 ? "Start System[F5]" : "Start Edge[F5]");
        if (transect == 0) {
            ASSERT_TRUE(PressF5(*frame));
        }
        EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 1}));
        EXPECT_EQ(river->Step(), 1u);
        std::vector<uint32_t> numbers;
        for (int step = 2; step <= 4; ++step) {
            ASSERT_TRUE(PressF5(*frame));
            ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, step}));
            ASSERT_EQ(river->Step(), uint32_t(step));
            ASSERT_TRUE(TakeSamples(w, 2, step));
        }
        ASSERT_EQ(s.recording, 1);
        files.push_back(Utf16ToUtf8(s.recordedPath) + "r.tsdr");
        // A sample of the end edge still on its way is taken as the transect ends (the
        // program's progress window runs the data timer meanwhile).
        LateSample late(*this, w);
        s.AddEventHandler(&late);
        ASSERT_TRUE(PressF5(*frame));  // End Transect: the next one opens its window
        s.RemoveEventHandler(&late);
        EXPECT_TRUE(late.taken);
        EXPECT_EQ(s.recording, 0);
        // The finished window holds its samples once, as an opened recording does.
        EXPECT_EQ(s.Transect().listC.Count(), 0);
        for (int i = 0; i < s.Transect().listB.Count(); ++i)
            if (s.Transect().listB.At(i)->data.step >= 2)
                numbers.push_back(s.Transect().listB.At(i)->data.sampleNumber);
        recorded.push_back(numbers);
    }
    ASSERT_EQ(container->GetCount(), 3);
    // Only the live window pumps the link: the finished transects' windows hold no thread.
    EXPECT_EQ(ThreadsNamed("ZcpPump"), pumpsBefore + 1);
    // The instrument's clock gave both transects one name: the second took the next
    // free one and said so.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0], files[1]);
    EXPECT_EQ(std::filesystem::path(files[1]).filename().string(), "20260307140509_2r.tsdr");
    const auto renamed =
        std::count_if(log.informArgs.begin(), log.informArgs.end(), [](const std::string& text) {
            return text.find("is recorded as") != std::string::npos &&
                   text.find("20260307140509_2r.tsdr") != std::string::npos;
        });
    EXPECT_EQ(renamed, 1);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        ZdffDataSet set;
        EXPECT_EQ(recorded[i].size(), 7u);
        EXPECT_EQ(LoadedSampleNumbers(files[i], set), recorded[i]);
    }
    EXPECT_NE(recorded[0], recorded[1]);
}

// F8 as the user presses it, through the frame's key handling to the active window.
bool PressF8(CMainFrame& frame) {
    ui::Message m;
    m.target = frame.Handle();
    m.id = ui::kMsgKeyDown;
    m.a = ui::kKeyF1 + 7;
    return frame.PreTranslateMessage(m);
}

// The value the side bar shows in its row whose caption begins with the text ("?": none).
std::string SideBarValue(SessionWindow& w, const std::string& caption) {
    for (const SideBarRow& row : w.GetSideBar().ShownRows())
        if (!row.header && row.caption.rfind(caption, 0) == 0) return row.value;
    return "?";
}

// The side bar's value cell of the row with that caption shows its text whole: the text
// and the margins the list draws it with fit the cell's column. Says why not otherwise.
std::string SideBarValueCut(SessionWindow& w, const std::string& caption) {
    auto* list = qobject_cast<QTreeWidget*>(ui::NativeItem(w.GetSideBar(), SideBar::kListId));
    if (!list) return "no side bar list";
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!item->text(0).startsWith(QString::fromStdString(caption))) continue;
        const int margin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const int need = QFontMetrics(list->font()).horizontalAdvance(item->text(1)) + 2 * margin;
        const int have = list->columnWidth(1);
        if (need <= have) return "";
        return "\"" + item->text(1).toStdString() + "\" needs " + std::to_string(need) +
               " pixels, its column has " + std::to_string(have) + " of the list's " +
               std::to_string(list->viewport()->width());
    }
    return "no row " + caption;
}

// Runs the window's data timer until the condition holds (20 s at most).
bool TickUntil(SessionWindow& w, const std::function<bool()>& done, const char* what) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        w.DataTick();
        ui::Application::Instance()->ProcessPendingEvents();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "not within 20 s: " << what;
    return false;
}

// Stop System [F8] answered Yes in mid-transect, with the automatic MATLAB export on (it
// processes every sample again): the window shows the stopped system (its pair, its step
// button, the side bar's process and step), and F5 then starts a new measurement in the
// same window, as the stopped state allows, instead of walking on through the transect.
TEST_F(SessionWindowSimTest, AfterStopSystemTheWindowShowsTheStoppedStateAndF5StartsAfresh) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&, bool) {
        return true;
    };
    frame->Catalog().automaticMatlabExport = 1;
    frame->Catalog().AppendDefaultLists();
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    s.edgeAlarmEnabled = 0;
    int asked = 0;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest&) {
        ++asked;
        return ui::kIdYes;
    });
    ASSERT_TRUE(PressF5(*frame));
    for (int step = 2; step <= 3; ++step) {
        ASSERT_TRUE(PressF5(*frame));
        ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, step}));
        ASSERT_TRUE(TakeSamples(*w, 3, step));
    }
    const std::string recorded = Utf16ToUtf8(s.recordedPath);
    ASSERT_TRUE(PressF8(*frame));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(std::filesystem::exists(recorded + "r.mat")) << "the automatic export ran";
    EXPECT_EQ(s.GetProcessStep(), (ProcessStep{0, 0}));
    EXPECT_FALSE(river->Running());
    EXPECT_EQ(s.recording, 0);
    EXPECT_EQ(w->GetSideBar().GetItemText(SideBar::kButton1Id), "Start a Measurement[F5]");
    EXPECT_FALSE(w->GetSideBar().IsItemVisible(SideBar::kButton2Id));
    EXPECT_EQ(SideBarValue(*w, "Process"), "Idle");
    EXPECT_EQ(SideBarValue(*w, "Step"), "Standby");
    // F5 starts the system again: profiling, in this window.
    ASSERT_TRUE(PressF5(*frame));
    EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 1}));
    EXPECT_TRUE(river->Running());
    EXPECT_EQ(river->Step(), 1u);
    EXPECT_EQ(container->GetCount(), 1);
    EXPECT_EQ(w->GetSideBar().GetItemText(SideBar::kButton1Id), "Start Edge[F5]");
    EXPECT_EQ(asked, 1);
}

// The window that continues after End Transect only profiles: the running figures that
// the instrument's samples still carry of the transect before are none of its own, and
// it shows none; a sample of its own transect shows its figures.
TEST_F(SessionWindowSimTest, TheWindowAfterEndTransectShowsNoTransectFiguresWhileItProfiles) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript() + kCompassRecords));
    frame->Catalog().AppendDefaultLists();
    SessionWindow* old = commands->NewConnection(true);
    ASSERT_NE(old, nullptr);
    old->ShowStepTabs(1, 1, 1, 4);  // as End Transect ends a transect
    ASSERT_EQ(container->GetCount(), 2);
    SessionWindow& next = *Window(1);
    ASSERT_EQ(next.GetSession()->GetProcessStep(), (ProcessStep{1, 1}));
    // The instrument's figures of the transect before, in every reference's row.
    const auto take = [&](uint32_t step) {
        SampleData sample = sim::MakeSimSample(++sampleNumber);
        sample.step = step;
        SampleSurveyRow row{};
        row.totalInCms = 199.705f;
        row.endTrackDist = 50.72f;
        row.trackDmg = 50.72f;
        for (auto& r : sample.survey) std::memcpy(r, &row, sizeof row);
        const uint64_t before = next.GetSession()->LinkHealth().samplesTaken;
        samples->QueueSample(sample);
        return TickUntil(
            next, [&] { return next.GetSession()->LinkHealth().samplesTaken > before; },
            "the sample taken");
    };
    ASSERT_TRUE(take(1));
    for (const char* caption : {"Total Q (", "Track (", "DMG ("})
        EXPECT_EQ(SideBarValue(next, caption), "--") << caption;
    EXPECT_EQ(SideBarValue(next, "Step"), "Profiling");
    ASSERT_TRUE(take(2));
    for (const char* caption : {"Total Q (", "Track (", "DMG ("})
        EXPECT_NE(SideBarValue(next, caption), "--") << caption;
}

// The instrument killed in mid-transect: the window says the instrument is gone and ends
// the measurement itself (recording closed, the pair (0, 0), the link let go of, no
// panel left that a key would be dropped behind), whether the data timer sees the loss
// (SIGKILL) or the next step key does (SIGTERM, then F5 at once). The recording reopens
// marked as a transect without its end edge, and the discharge summary marks it too.
TEST_F(SessionWindowSimTest, AnInstrumentKilledMidTransectEndsItInTheWindowAndItsRecordingLacksAnEndEdge) {
    app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&, bool) {
        return true;
    };
    frame->Catalog().AppendDefaultLists();
    for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal == SIGKILL ? "SIGKILL" : "SIGTERM");
        ChildProcess sim;
        ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river", "--recorder",
                               "--gate", "--samples", "10", "--line", "text 1 TQ-K4", "--line",
                               "text 2 Rio-0042", "--line", "version 412"}));
        std::string device;
        ASSERT_TRUE(sim.ReadLine(device, std::chrono::steady_clock::now() + std::chrono::seconds(20)))
            << "tessaro-sim printed no terminal within 20 s";
        ASSERT_TRUE(ParseSerialPortEntry(device + "@57600", entry));
        SessionWindow* w = commands->NewConnection(true);
        ASSERT_NE(w, nullptr);
        Session& s = *w->GetSession();
        s.edgeAlarmEnabled = 0;
        w->ChangeProcessStep(kStepStart, 1);
        w->ChangeProcessStep(kStepNext, 0);
        w->ChangeProcessStep(kStepNext, 0);
        ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, 3}));
        ASSERT_EQ(s.recording, 1);
        const int before = s.Transect().listC.Count();
        ASSERT_TRUE(TickUntil(*w, [&] { return s.Transect().listC.Count() >= before + 5; },
                              "five samples of the transect"));
        const std::string file = Utf16ToUtf8(s.recordedPath) + "r.tsdr";
        log.finished.clear();
        log.finishedTexts.clear();
        sim.Signal(signal);
        ASSERT_TRUE(sim.WaitExit(std::chrono::seconds(10))) << "tessaro-sim did not end";
        if (signal == SIGKILL)
            ASSERT_TRUE(TickUntil(*w, [&] { return !s.IsConnected(); }, "the instrument gone"));
        else
            w->ChangeProcessStep(kStepNext, 0);  // End Edge [F5]
        ui::Application::Instance()->ProcessPendingEvents();
        const auto told = std::count_if(log.informArgs.begin(), log.informArgs.end(),
                                        [&](const std::string& t) {
                                            return t.find("The instrument is gone") == 0 &&
                                                   t.find(file) != std::string::npos;
                                        });
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(log.finished.empty() && log.finishedTexts.empty())
            << "a failure panel is left up";
        EXPECT_FALSE(s.IsConnected());
        EXPECT_EQ(s.GetProcessStep(), (ProcessStep{0, 0}));
        EXPECT_EQ(s.recording, 0);
        EXPECT_FALSE(w->DataTimerRunning());
        EXPECT_EQ(SideBarValue(*w, "Process"), "Idle");
        EXPECT_EQ(SideBarValue(*w, "Step"), "Standby");
        EXPECT_TRUE(PressF8(*frame));
        EXPECT_EQ(s.GetProcessStep(), (ProcessStep{0, 0}));
        container->CloseAll();

        SessionWindow* reopened = commands->OpenFile(file);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(SideBarValue(*reopened, "Step"), "In Transect (no end edge)");
        EXPECT_EQ(SideBarValueCut(*reopened, "Step"), "") << "the step's mark is cut";
        DischargeSummaryTable table(frame->Catalog(), app.Transects(0));
        table.Fill({});
        ASSERT_EQ(table.TransectRows(), 1);
        bool marked = false;
        for (const auto& cell : table.Rows()[0].cells)
            marked = marked || cell.text.find("(no end edge)") != std::string::npos;
        EXPECT_TRUE(marked);
        container->CloseAll();
        app.Transects(0).RemoveAll();
        log = {};
    }
}

TEST_F(SessionWindowSimTest, TheOldWindowKeepsTheLinkWhenTheNextTransectsWindowFails) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript() + kCompassRecords));
    SessionWindow* old = commands->NewConnection(true);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(TakeSamples(*old, 2));
    const int kept = old->GetSession()->Transect().listC.Count();
    // The instrument falls silent while the new window reads its settings and speaks
    // again once that window has given up.
    bool armed = true;
    log.onShow = [&](uint32_t id) {
        if (armed && id == session_text::kGettingInfo) instrument->SetSilent(true);
    };
    log.onHideAll = [&] {
        if (!armed) return;
        armed = false;
        instrument->SetSilent(false);
    };
    old->ShowStepTabs(1, 1, 1, 4);
    EXPECT_FALSE(armed) << "the new window never gave up";
    ASSERT_EQ(container->GetCount(), 1);
    EXPECT_TRUE(old->GetSession()->IsConnected());
    EXPECT_NE(old->GetSession()->SerialPort(), nullptr);
    EXPECT_TRUE(old->DataTimerRunning());
    EXPECT_EQ(old->GetSession()->GetProcessStep(), (ProcessStep{1, 1}));
    // Its samples stay, and new ones arrive.
    EXPECT_EQ(old->GetSession()->Transect().listC.Count(), kept);
    ASSERT_TRUE(TakeSamples(*old, 2));
}

TEST_F(SessionWindowSimTest, ASocketLinkConnectsAndTheNextTransectMakesItsOwnSocket) {
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(std::string("text 1 TQ-K4\nversion 151\n") +
                                       sim::SimRiverService::kInstrumentScript + kCompassRecords,
                                   &reason))
        << reason;
    sim::SimTcpServer server(config);
    auto tcpRiver = std::make_shared<sim::SimRiverService>();
    server.AddService(tcpRiver);
    server.AddService(std::make_shared<sim::SimFileService>());
    ASSERT_TRUE(server.Start(0));
    link.port = 1;
    link.linkKind = kScanLinkBluetoothDirect;
    link.address = "00:11:22:33:44:55";
    commands->SetWindowPreparer([&](SessionWindow& w) {
        w.SetSocketEndpoint(kSocketFamilyTcp, server.Port(), "127.0.0.1");
    });
    SessionWindow* old = commands->NewConnection(true);
    ASSERT_NE(old, nullptr) << (log.finished.empty() ? 0 : log.finished[0]);
    EXPECT_TRUE(old->HasLiveLink());
    EXPECT_NE(old->LinkSocket(), nullptr);
    old->ShowStepTabs(1, 1, 1, 4);
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_FALSE(old->HasLiveLink());
    EXPECT_EQ(old->LinkSocket(), nullptr);
    EXPECT_TRUE(Window(1)->HasLiveLink());
    EXPECT_EQ(server.Accepted(), 2u);
    container->CloseAll();
    server.Stop();
}

TEST_F(SessionWindowSimTest, ClosingTheWindowWhileItConnectsDoesNotCrash) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    // The instrument list is shown while the window exists: the user closes it then.
    link = entry;
    link.linkKind = kScanLinkSerialPort;
    commands->SetFrontEndMaker([this] {
        struct Closing final : ISessionFrontEnd {
            SessionWindowSimTest* test;
            FrontEndLog* log;
            ScanTableEntry e;
            void ShowStatusById(uint32_t, bool) override {}
            void ShowStatusText(const std::string&) override {}
            void HideStatus(bool) override {}
            void FinishStatusById(uint32_t id) override { log->finished.push_back(id); }
            bool StatusCancelled() override { return false; }
            void Inform(uint32_t id, uint32_t, bool, const std::string&) override {
                log->informed.push_back(id);
            }
            bool SelectPortManually(int16_t* p, bool* b, bool* l) override {
                *p = int16_t(e.port);
                *b = false;
                *l = false;
                test->container->RemoveSessionWindow(test->container->GetWindow(0));
                // The loop runs the container's posted clean-up while the connection goes on.
                ui::Application::Instance()->PumpEvents(50, nullptr, [] { return false; });
                return true;
            }
            bool SelectSystem(const ScanRequest&, const std::string&, ScanTableEntry&) override {
                return false;
            }
            bool SelectBtDevice(BtModem&, std::string*) override { return false; }
        };
        auto c = std::make_unique<Closing>();
        c->test = this;
        c->log = &log;
        c->e = entry;
        return c;
    });
    EXPECT_EQ(commands->NewConnection(true), nullptr);
    EXPECT_EQ(container->GetCount(), 0);
    ui::Application::Instance()->PumpEvents(50, nullptr, [] { return false; });
}

TEST_F(SessionWindowSimTest, AWindowClosedWhileItWaitsLeavesTheLoopAtRest) {
    // The window is closed while its connection waits for the user (the port list up):
    // it stays until the connection is over, and the loop meanwhile rests between events
    // instead of looking at the closed window without pause.
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    link = entry;
    link.linkKind = kScanLinkSerialPort;
    double busyShare = -1;
    commands->SetFrontEndMaker([this, &busyShare] {
        struct Waiting final : ISessionFrontEnd {
            SessionWindowSimTest* test;
            double* busyShare;
            ScanTableEntry e;
            void ShowStatusById(uint32_t, bool) override {}
            void ShowStatusText(const std::string&) override {}
            void HideStatus(bool) override {}
            void FinishStatusById(uint32_t) override {}
            bool StatusCancelled() override { return false; }
            void Inform(uint32_t, uint32_t, bool, const std::string&) override {}
            bool SelectPortManually(int16_t* p, bool* b, bool* l) override {
                *p = int16_t(e.port);
                *b = false;
                *l = false;
                test->container->RemoveSessionWindow(test->container->GetWindow(0));
                // The user takes a while to answer: the loop runs meanwhile.
                const auto cpu = [] {
                    timespec t{};
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
                };
                const double before = cpu();
                ui::Application::Instance()->PumpEvents(600, nullptr, [] { return false; });
                *busyShare = (cpu() - before) / 600.0;
                return true;
            }
            bool SelectSystem(const ScanRequest&, const std::string&, ScanTableEntry&) override {
                return false;
            }
            bool SelectBtDevice(BtModem&, std::string*) override { return false; }
        };
        auto w = std::make_unique<Waiting>();
        w->test = this;
        w->busyShare = &busyShare;
        w->e = entry;
        return w;
    });
    EXPECT_EQ(commands->NewConnection(true), nullptr);
    EXPECT_EQ(container->GetCount(), 0);
    ASSERT_GE(busyShare, 0) << "the port list was not asked for";
    EXPECT_LT(busyShare, 0.5) << "the loop ran without rest while the closed window waited";
    ui::Application::Instance()->PumpEvents(200, nullptr, [] { return false; });
}

TEST_F(SessionWindowSimTest, ManyDataTicksKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    // This instrument sends no samples, and kNoDataMs after the last one the window turns
    // its link indicator to "no data" once, with the pages it draws. The warm-up runs past
    // that, so that the ticks measured are those of one steady state however slowly the
    // machine runs them.
    const auto warmUp = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(SessionWindow::kNoDataMs + 1000);
    for (int i = 0; i < 2000 || std::chrono::steady_clock::now() < warmUp; ++i) w->DataTick();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 20000; ++i) w->DataTick();
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
#endif
}

// ---- program modes ----

TEST_F(SessionWindowSimTest, DiagnosticsModeTogglesAndTheManualOpensOnlyWebAddresses) {
    app.SetDiagnosticsMode(0);
    frame->RunWindowCommand(cmd::kDiagnosticsMode);
    EXPECT_EQ(app.GetDiagnosticsMode(), 1);
    frame->RunWindowCommand(cmd::kDiagnosticsMode);
    EXPECT_EQ(app.GetDiagnosticsMode(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], Localizer::LoadStringUtf8(session_text::kDiagnosticsOn));
    EXPECT_EQ(boxes[1], Localizer::LoadStringUtf8(session_text::kDiagnosticsOff));

    std::vector<std::string> opened;
    ui::SetDesktopOpenHook([&](ui::DesktopTarget, const std::string& target) {
        opened.push_back(target);
        return true;
    });
    // No address set (the default): nothing is opened and the user is told where to set it.
    boxes.clear();
    EXPECT_EQ(frame->OnCommand(29, nullptr), 1);  // "ShowManual"
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("No address of the online manual is set. Enter it as ManualAddress in ", 0),
              0u)
        << boxes[0];
    for (const char* address :
         {"https://docs.example/manual", "file:///bin/sh", "/bin/sh", "javascript:x"}) {
        app.Settings().Root().SetValue(SessionCommands::kManualKey, VexLib::Variant::Text(address));
        EXPECT_EQ(frame->OnCommand(29, nullptr), 1);  // "ShowManual"
    }
    // Each refused address was said, the web address was opened without a word.
    EXPECT_EQ(boxes.size(), 4u);
    ui::SetDesktopOpenHook([](ui::DesktopTarget, const std::string&) { return false; });
    app.Settings().Root().SetValue(SessionCommands::kManualKey,
                                   VexLib::Variant::Text("https://docs.example/manual"));
    frame->OnCommand(29, nullptr);
    EXPECT_EQ(boxes.back(), "The desktop could not open https://docs.example/manual.");
    ui::SetDesktopOpenHook(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://docs.example/manual"});
}

// ---- the measurement steps ----

namespace {

int CountSets(sim::SimInstrument& instrument, const char* name) {
    int n = 0;
    for (const auto& c : instrument.Commands())
        n += c.name == name && (c.operation == kZcpCommand_Set || c.operation == kZcpCommand_SetEx);
    return n;
}

double LastTotal(const SampleList& list) {
    const SampleRecord* last = list.At(list.Count() - 1);
    const ConfigurationResult* r =
        last ? const_cast<SampleRecord*>(last)->processed.Current() : nullptr;
    return r ? r->total : std::nan("");
}

}  // namespace

TEST_F(SessionWindowSimTest, AWholeTransectIsRecordedAndReopensWithTheSameSamplesAndDischarge) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript() + kCompassRecords));
    frame->Catalog().AppendDefaultLists();  // as the settings file's load gives them
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    Session& s = *w.GetSession();
    std::vector<bool> edgeDialogs;
    app.SessionDialogs().runEdgeDialog = [&](ui::Window*, ParameterCatalog&, Session&, bool start) {
        edgeDialogs.push_back(start);
        return true;
    };
    s.edgeAlarmEnabled = 0;  // the edges end by the user's step, not by a count
    const int setsBefore = CountSets(*instrument, "RiverUserSetup");
    struct Row {
        const char* what;
        int32_t command, argument;
        ProcessStep after;
        uint64_t samples;  // taken while in the new step
    };
    const Row rows[] = {
        {"Start", kStepStart, 1, {1, 1}, 0},
        {"start edge: a new file, the edge dialog", kStepNext, 0, {1, 2}, 3},
        {"moving", kStepNext, 0, {1, 3}, 6},
        {"end edge: the end-edge dialog", kStepNext, 0, {1, 4}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.command == kStepStart) frame->OnCommand(21, nullptr);  // "Start"
        else w.ChangeProcessStep(row.command, row.argument);
        EXPECT_EQ(s.GetProcessStep(), row.after);
        EXPECT_EQ(river->Step(), uint32_t(row.after.step));
        if (row.samples) {
            ASSERT_TRUE(TakeSamples(w, row.samples, row.after.step));
        }
    }
    EXPECT_EQ(edgeDialogs, (std::vector<bool>{true, false}));
    // Each edge dialog's settings went out once.
    EXPECT_EQ(CountSets(*instrument, "RiverUserSetup") - setsBefore, 2);
    ASSERT_EQ(s.recording, 1);
    const std::string recorded = Utf16ToUtf8(s.recordedPath) + "r.tsdr";
    // The samples page, once shown, lists the transect and follows its new samples.
    const int liveTab = w.FindTab(SessionWindow::kPageSamples);
    ASSERT_TRUE(w.SelectTabAt(liveTab));
    s.Notify(kSessionTabSelection, liveTab, 0);
    auto* livePage = dynamic_cast<TabWndSamples*>(w.Page(liveTab));
    ASSERT_NE(livePage, nullptr);
    EXPECT_EQ(livePage->GetItemCount(TabWndSamples::kListId), 12);
    ASSERT_TRUE(TakeSamples(w, 1, 4));
    const int live = s.Transect().listB.Count();
    EXPECT_EQ(live, 13);
    EXPECT_EQ(livePage->GetItemCount(TabWndSamples::kListId), live);

    // Next: the transect ends, the measurement goes on in a new window.
    w.ChangeProcessStep(kStepNext, 0);
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(s.recording, 0);
    // The recording lies in the day folder under the instrument's file name.
    const std::filesystem::path file(recorded);
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << recorded;
    EXPECT_EQ(file.stem().string(), "20260307140509r");  // the instrument clock's time
    EXPECT_EQ(file.parent_path().parent_path().filename().string(), Session::kDataFolderName);
    s.Transect().Reprocess(false, false);
    const double liveTotal = LastTotal(s.Transect().listB);

    // "OpenDataFile" opens it again: the same samples, the same discharge.
    VexLib::CollectionRef args;
    args.Append(VexLib::Variant::Text(recorded));
    EXPECT_EQ(frame->OnCommand(2, args.Get()), 1);
    ASSERT_EQ(container->GetCount(), 3);
    Session& reopened = *Window(2)->GetSession();
    ASSERT_EQ(reopened.Transect().listB.Count(), live);
    for (int i = 0; i < live; ++i)
        EXPECT_EQ(reopened.Transect().listB.At(i)->data.sampleNumber,
                  s.Transect().listB.At(i)->data.sampleNumber);
    // Its samples page lists every sample with its discharge columns.
    SessionWindow& again = *Window(2);
    const int tab = again.FindTab(SessionWindow::kPageSamples);
    ASSERT_TRUE(again.SelectTabAt(tab));
    reopened.Notify(kSessionTabSelection, tab, 0);
    auto* page = dynamic_cast<TabWndSamples*>(again.Page(tab));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetItemCount(TabWndSamples::kListId), live);
    const int totalColumn = 14;  // "Total Q" of the default list
    ASSERT_EQ(page->GetColumnTitle(TabWndSamples::kListId, totalColumn).substr(0, 7), "Total Q");
    EXPECT_NE(page->GetRowText(TabWndSamples::kListId, live - 1, totalColumn), "");
    EXPECT_EQ(page->GetRowText(TabWndSamples::kListId, live - 1, totalColumn + 1), "--");
    // Its time-series and transect pages: the plots stacked in rows of one height.
    for (int32_t kind : {TabWndTimeSeries::kPageId, TabWndTransect::kPageId}) {
        SCOPED_TRACE(kind);
        const int plotsTab = again.FindTab(kind);
        ASSERT_TRUE(again.SelectTabAt(plotsTab));
        auto* plots = dynamic_cast<PlotStackPage*>(again.Page(plotsTab));
        ASSERT_NE(plots, nullptr);
        ASSERT_EQ(plots->GraphCount(), kind == TabWndTimeSeries::kPageId ? 5u : 3u);
        const int height = plots->GraphAt(0)->GetGraph()->GetWindowRect().Height();
        EXPECT_GT(height, 20);
        for (size_t i = 1; i < plots->GraphCount(); ++i)
            EXPECT_EQ(plots->GraphAt(i)->GetGraph()->GetWindowRect().Height(), height);
    }
    reopened.Transect().Reprocess(false, false);
    const double total = LastTotal(reopened.Transect().listB);
    ASSERT_FALSE(std::isnan(liveTotal));
    EXPECT_NEAR(total, liveTotal, std::abs(liveTotal) * 1e-9 + 1e-300);
}

TEST_F(SessionWindowSimTest, ABankChangedInTheStartEdgeDialogReachesTheLiveDischarge) {
    // The window takes the samples that come while the start edge's dialog is up; the
    // user then chooses the right bank in place of the left one it offered. The live
    // discharge follows the bank the dialog sent (the sign of every discharge turns with
    // it), as the same samples processed again under that set-up give it.
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    Session& s = *w.GetSession();
    s.edgeAlarmEnabled = 0;
    // The set-up the river's samples are measured in: the bottom track as reference,
    // earth coordinates, no composite tracks.
    test::SetBottomTrackEarthSetup(s.Transect().setup);
    // The simulated river's samples, so that the transect has a discharge.
    const sim::SimRiverModel model{sim::SimRiverConfig{}};
    sim::SimRiverBoat boat(model);
    uint32_t number = 0;
    const auto take = [&](uint64_t n, uint32_t step) {
        const uint64_t until = s.LinkHealth().samplesTaken + n;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        uint64_t queued = 0;
        while (std::chrono::steady_clock::now() < limit) {
            if (samples->Idle() && queued < n) {
                SampleData sample = boat.Next(++number, step, "River", 1);
                sample.process = 1;
                sample.step = step;
                samples->QueueSample(sample);
                ++queued;
            }
            w.DataTick();
            if (s.LinkHealth().samplesTaken >= until) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the window took no " << n << " samples within 20 s";
        return false;
    };
    app.SessionDialogs().runEdgeDialog = [&](ui::Window*, ParameterCatalog&, Session& session,
                                             bool start) {
        if (!start) return true;
        EXPECT_TRUE(take(2, 2));
        ZtsValue v;
        v.SetWord(1);
        session.Transect().setup.SetValue(20001, v);
        return true;
    };
    w.ChangeProcessStep(kStepStart, 1);
    w.ChangeProcessStep(kStepNext, 0);
    ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, 2}));
    ASSERT_TRUE(take(1, 2));
    w.ChangeProcessStep(kStepNext, 0);
    ASSERT_TRUE(take(6, 3));
    const double live = LastTotal(s.Transect().listB);
    ASSERT_FALSE(std::isnan(live));
    EXPECT_NE(live, 0.0);
    s.Transect().Reprocess(false, false);
    const double again = LastTotal(s.Transect().listB);
    EXPECT_NEAR(live, again, std::abs(again) * 1e-9);
}

TEST_F(SessionWindowSimTest, StepCommandsAbortAndTheirEdgeCases) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    Session& s = *w.GetSession();
    int answer = ui::kIdNo;
    std::vector<std::string> asked;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        asked.push_back(r.text);
        return answer;
    });
    const std::string abortQuestion = Localizer::LoadStringUtf8(session_text::kAbortQuestion);
    s.edgeAlarmEnabled = 1;
    s.edgeAlarmMode = 0;  // automatic edge without the dialog
    s.edgeAlarmCount = 2;
    struct Row {
        const char* what;
        std::function<void()> act;
        ProcessStep after;
        bool running;
    };
    const Row rows[] = {
        {"Start from the connected state",
         [&] { w.ChangeProcessStep(kStepStart, 1); },
         {1, 1},
         true},
        {"previous from step 1 ends the process",
         [&] { w.ChangeProcessStep(kStepPrevious, 0); },
         {0, 0},
         false},
        {"the registered message starts it",
         [&] { SendChangeProcessStep(w, kStepStart, 1); },
         {1, 1},
         true},
        {"abort answered No changes nothing",
         [&] {
             answer = ui::kIdNo;
             w.ChangeProcessStep(kStepStop, 0);
         },
         {1, 1},
         true},
        {"automatic start edge sends the settings",
         [&] { w.ChangeProcessStep(kStepNext, 0); },
         {1, 2},
         true},
        {"the automatic advance fires once the edge samples are in",
         [&] { ASSERT_TRUE(TakeSamples(w, 2, 2)); },
         {1, 3},
         true},
        {"abort answered Yes stops and re-arms both advances",
         [&] {
             answer = ui::kIdYes;
             instrument->RemoveVariable("Setup");  // the results cannot be read
             w.ChangeProcessStep(kStepStop, 0);
         },
         {0, 0},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        EXPECT_EQ(s.GetProcessStep(), row.after);
        EXPECT_EQ(river->Running(), row.running);
    }
    EXPECT_EQ(std::count(asked.begin(), asked.end(), abortQuestion), 2);
    // The instrument has no results record to give: the user hears it, and the window
    // shows the stopped system all the same.
    EXPECT_EQ(std::count(log.finished.begin(), log.finished.end(), session_text::kNoResults), 1);
    EXPECT_EQ(w.GetSideBar().GetItemText(SideBar::kButton1Id), "Start a Measurement[F5]");
    EXPECT_FALSE(w.GetSideBar().IsItemVisible(SideBar::kButton2Id));
    EXPECT_TRUE(w.StartEdgeArmed());
    EXPECT_TRUE(w.EndEdgeArmed());
    EXPECT_FALSE(w.DataTimerRunning());
    EXPECT_EQ(s.gapFlag, 0);
}

TEST_F(SessionWindowSimTest, AStepCommandWhileOneIsUnderWayIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    // The edge dialog runs inside the step change: a key pressed meanwhile is dropped.
    int nested = 0;
    app.SessionDialogs().runEdgeDialog = [&](ui::Window*, ParameterCatalog&, Session&, bool) {
        EXPECT_TRUE(w.StepChangeRunning());
        w.ChangeProcessStep(kStepNext, 0);
        ++nested;
        return false;
    };
    w.ChangeProcessStep(kStepStart, 1);
    w.ChangeProcessStep(kStepNext, 0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(w.GetSession()->GetProcessStep(), (ProcessStep{1, 2}));
    EXPECT_FALSE(w.StepChangeRunning());
}

TEST_F(SessionWindowSimTest, MovingBedTestsForceTheirSettingsOnlyWhenNeededAndPutThemBack) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    SetupModel& setup = w.GetSession()->Transect().setup;
    const auto set = [&](int32_t reference, int32_t composite, int32_t coordinates) {
        test::SetTrackSetup(setup, reference, composite, coordinates);
    };
    const auto value = [&](int32_t id) {
        ZtsValue v;
        setup.GetValue(id, v);
        return v.ToInt32();
    };
    std::vector<int32_t> during;
    app.SessionDialogs().runLoopMethod = [&](ui::Window*, ParameterCatalog&, Session& s) {
        EXPECT_EQ(s.isLoopTest, 1);
        during = {value(20005), value(20006), value(20042), value(20004)};
    };
    struct Row {
        const char* what;
        int32_t reference, composite, coordinates;
        int sets;
    };
    const Row rows[] = {
        {"already 1, off, ENU: nothing is sent", 1, 0, 2, 0},
        {"GGA, composite, XYZ: forced, then put back", 2, 1, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        set(row.reference, row.composite, row.coordinates);
        const int before = CountSets(*instrument, "RiverUserSetup");
        w.RunLoopTest();
        EXPECT_EQ(CountSets(*instrument, "RiverUserSetup") - before, row.sets);
        EXPECT_EQ(during, (std::vector<int32_t>{1, 1, 0, 2}));
        EXPECT_EQ(value(20005), row.reference);
        EXPECT_EQ(value(20042), row.composite);
        EXPECT_EQ(value(20004), row.coordinates);
        EXPECT_EQ(w.GetSession()->isLoopTest, 0);
    }
    // The SMBA test asks its criteria first; Cancel sends nothing.
    set(2, 1, 1);
    int smbaRuns = 0;
    app.SessionDialogs().runSmbaCriteria = [&](ui::Window*, int32_t* seconds, int32_t* stations) {
        EXPECT_EQ(*seconds, 300);
        EXPECT_EQ(*stations, 3);
        return smbaRuns++ > 0;
    };
    app.SessionDialogs().runSmbaMethod = [&](ui::Window*, ParameterCatalog&, Session& s, int32_t,
                                             int32_t) {
        EXPECT_EQ(s.isSmbaTest, 1);
        EXPECT_EQ(value(20005), 1);
        EXPECT_EQ(value(20004), 1);  // the coordinate system stays
    };
    int before = CountSets(*instrument, "RiverUserSetup");
    w.RunSmbaTest();
    EXPECT_EQ(CountSets(*instrument, "RiverUserSetup"), before);
    w.RunSmbaTest();
    EXPECT_EQ(CountSets(*instrument, "RiverUserSetup") - before, 2);
    EXPECT_EQ(value(20005), 2);
}

TEST_F(SessionWindowSimTest, TheStationDialogEndCountsAsOkAndASyncFailureHasItsOwnText) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    int result = SessionDialogHooks::kStationDialogEnd;
    // The instrument keeps the stations it was given.
    const uint8_t first[kStationHeaderSize] = {1};
    ASSERT_TRUE(w.UpdateStation(0, first));
    app.SessionDialogs().runStationDialog = [&](ui::Window*, ParameterCatalog&, Session&,
                                                uint8_t* header, const ProcessStep&) {
        header[0] = 7;
        return result;
    };
    struct Row {
        const char* what;
        int dialog;
        bool ok, end;
    };
    const Row rows[] = {
        {"End", SessionDialogHooks::kStationDialogEnd, true, true},
        {"OK", ui::kIdOk, true, false},
        {"Cancel", ui::kIdCancel, false, false},
    };
    // The instrument model acknowledges a request for a whole station but sends no station
    // sample, so the synchronisation after each update waits out its 6 s for one. Each
    // reading of this clock is a millisecond, so that wait passes without sleeping, while
    // the waits for answers that do come (which also wait on the link) keep their pace.
    SteppingWaitClock stationClock(1);
    w.GetSession()->Client().SetClock(&stationClock);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        result = row.dialog;
        bool end = false;
        const std::vector<std::string> before = river->Names();
        const size_t puts = size_t(std::count(before.begin(), before.end(), "River_PutStation"));
        EXPECT_EQ(w.RetrieveStationData(0, &end), row.ok);
        EXPECT_EQ(end, row.end);
        const std::vector<std::string> names = river->Names();
        EXPECT_EQ(size_t(std::count(names.begin(), names.end(), "River_PutStation")) - puts,
                  row.ok ? 1u : 0u);
    }
    // A silent instrument: the waits run on a clock that steps, not on the wall clock.
    SteppingWaitClock clock(50);
    w.GetSession()->Client().SetClock(&clock);
    river->Silence("River_GetStationCount");
    log.finished.clear();
    EXPECT_FALSE(w.SyncStations());
    EXPECT_EQ(log.finished, std::vector<uint32_t>{session_text::kStationSyncFailed});
    // The window closes (and says goodbye to the instrument) while its clock lives.
    container->CloseAll();
}

// ---- opening files by type ----

TEST_F(SessionWindowSimTest, OpeningFilesByType) {
    // A short recording of the simulated instrument to open.
    std::string recorded;
    ASSERT_NO_FATAL_FAILURE(RecordShortTransect(&recorded));
    const auto copy = [&](const std::string& name) {
        const std::string to = folder.File(name);
        std::filesystem::copy_file(recorded, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    };
    FileOpener& opener = commands->Opener();
    std::vector<std::string> answers;  // what the next file dialogs answer, in turn
    std::vector<ui::FileDialogRequest> dialogs;
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        dialogs.push_back(r);
        if (answers.empty()) return std::string();
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    const auto open = [&](const std::string& path, bool loop = false) {
        OpenRequest r;
        r.path = path;
        r.loopTest = loop;
        return opener.OpenFile(r);
    };

    SCOPED_TRACE("a missing file");
    boxes.clear();
    const std::string missing = folder.File("gone.tsdr");
    EXPECT_FALSE(open(missing));
    EXPECT_EQ(boxes, std::vector<std::string>{Localizer::LoadStringUtf8(27034, missing)});
    EXPECT_EQ(container->GetCount(), 0);

    SCOPED_TRACE("a folder or a named pipe where the file should be, with no one writing");
    const std::string pipe = folder.File("pipe.tsdr");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("folder.tsdr"));
    for (const std::string& path : {pipe, folder.File("folder.tsdr")}) {
        boxes.clear();
        EXPECT_FALSE(open(path));
        EXPECT_EQ(boxes, std::vector<std::string>{Localizer::LoadStringUtf8(29936, path)});
        // Straight into a window, as a script's file list opens it, the same words.
        boxes.clear();
        OpenRequest direct;
        direct.path = path;
        direct.hasDataFile = true;
        EXPECT_EQ(container->OpenSessionWindow(direct), nullptr);
        EXPECT_EQ(boxes, std::vector<std::string>{Localizer::LoadStringUtf8(29936, path)});
    }
    EXPECT_EQ(container->GetCount(), 0);

    SCOPED_TRACE("memory above 90 percent; at 90 the file opens");
    boxes.clear();
    opener.SetMemoryLoad([] { return 91; });
    EXPECT_FALSE(open(copy("a.tsdr")));
    EXPECT_EQ(boxes, std::vector<std::string>{Localizer::LoadStringUtf8(27035)});
    opener.SetMemoryLoad([] { return 90; });
    EXPECT_TRUE(open(folder.File("a.tsdr")));
    EXPECT_EQ(container->GetCount(), 1);
    // The application's current site information is that measurement's until it closes.
    EXPECT_EQ(app.GetCurrentSiteInfo(),
              &container->GetWindow(0)->GetSession()->Transect().siteInfo);
    container->CloseAll();
    EXPECT_EQ(app.GetCurrentSiteInfo(), nullptr);

    SCOPED_TRACE("a damaged settings file beside the measurement is told once");
    const std::string damaged = copy("damaged.tsdr");
    const std::string sidecar = folder.File("damaged.wsp");
    {
        std::ofstream out(sidecar, std::ios::binary);
        out << std::string("\x05\x00\x00\x00garbage", 11);
    }
    boxes.clear();
    EXPECT_TRUE(open(damaged));
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), Localizer::LoadStringUtf8(29938, sidecar)), 1)
        << ::testing::PrintToString(boxes);
    container->CloseAll();

    SCOPED_TRACE("a loop file is refused outside the loop command");
    const std::string loop = copy("Loop_1.tsdr");
    EXPECT_FALSE(open(loop));
    EXPECT_EQ(container->GetCount(), 0);
    std::vector<int32_t> during;
    app.SessionDialogs().runLoopResults = [&](ui::Window*, ParameterCatalog&, Session& session) {
        ZtsValue v;
        session.Transect().setup.GetValue(20004, v);
        during.push_back(v.ToInt32());
        session.Transect().setup.GetValue(20042, v);
        during.push_back(v.ToInt32());
    };
    answers = {loop};
    frame->RunWindowCommand(cmd::kMethodFile);
    ASSERT_EQ(container->GetCount(), 1);
    EXPECT_EQ(container->LoopWindowIndex(), 0);
    EXPECT_EQ(during, (std::vector<int32_t>{2, 0}));
    container->CloseAll();

    SCOPED_TRACE("two data files: code-unit order, the folder is kept");
    const std::string lower = copy("b.tsdr");
    const std::string upper = copy("B.tsdr");
    answers = {lower + "\n" + upper};
    frame->RunWindowCommand(cmd::kOpenFiles);
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->GetWindow(0)->GetPath(), upper);
    EXPECT_EQ(container->GetWindow(1)->GetPath(), lower);
    EXPECT_EQ(app.Settings()
                  .Root()
                  .GetNode("Files")
                  .GetValue("DefaultPath", VexLib::Variant::Text(""))
                  .ToText(),
              std::filesystem::path(lower).parent_path().string());
    container->CloseAll();

    SCOPED_TRACE("CTD casts without a measurement get a window of their own");
    const std::vector<CtdRow> rows = {
        {1, 500, 12, 0.2f, 20}, {2, 500, 12, 1.2f, 21}, {3, 500, 12, 2.4f, 22}};
    const std::vector<FixRow> fixes = {{8.5, 47.25, 400, 1.5f, 2.5f, 9}};
    const std::string cast1 = folder.File("cast1.ctd"), cast2 = folder.File("cast2.ctd");
    ASSERT_TRUE(WriteCtdCastFile(cast1, rows, fixes, 100, 150));
    ASSERT_TRUE(WriteCtdCastFile(cast2, rows, fixes, 100, 150));
    answers = {cast1 + "\n" + cast2};
    frame->RunWindowCommand(cmd::kCtdFiles);
    ASSERT_EQ(container->GetCount(), 1);
    EXPECT_EQ(container->GetWindow(0)->GetSession()->CtdCasts().size(), 2u);
    EXPECT_EQ(container->GetWindow(0)->GetSession()->ctdLast, 1);
    container->CloseAll();

    SCOPED_TRACE("with a measurement open the casts go to the CTD window, which shows them");
    EXPECT_TRUE(open(copy("c.tsdr")));
    answers = {cast1 + "\n" + cast2};
    frame->RunWindowCommand(cmd::kCtdFiles);
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->GetActiveIndex(), container->CtdWindowIndex());
    auto* ctd = dynamic_cast<SessionWindow*>(container->GetWindow(container->CtdWindowIndex()));
    ASSERT_NE(ctd, nullptr);
    auto* page = dynamic_cast<TabWndCtd*>(ctd->Page(ctd->SelectedTab()));
    ASSERT_NE(page, nullptr) << "the CTD page is shown";
    EXPECT_TRUE(page->IsVisible());
    EXPECT_EQ(page->Temperature()->lineLayer()->Series().size(), 2u);
    // Its check box: the named command of the panel reaches the active window.
    app.Commands().RegisterApplicationCommands(frame.get());
    VexLib::CollectionRef argument;
    argument.AppendValue(VexLib::Variant::Text("1"));
    EXPECT_EQ(app.Commands().Dispatch("SelectCtdFile", argument.Get()), 1);
    EXPECT_EQ(ctd->GetSession()->CtdCasts()[1].kind, 0);
    EXPECT_EQ(page->Temperature()->lineLayer()->Series().size(), 1u);
    // The measurement's track plots mark the cast chosen for it (the Processing
    // Toolbox's CTD page sets the choice), taken from the CTD window's casts.
    Session& measured = *container->GetWindow(container->CtdWindowIndex() == 0 ? 1 : 0)->GetSession();
    ASSERT_TRUE(measured.CtdCasts().empty());
    EXPECT_EQ(SessionCtdCast(measured), nullptr) << "no cast chosen";
    measured.selectedCast = 1;
    EXPECT_EQ(SessionCtdCast(measured), &ctd->GetSession()->CtdCasts()[1]);
    measured.selectedCast = 2;
    EXPECT_EQ(SessionCtdCast(measured), nullptr) << "past the loaded casts";
    container->CloseAll();

    SCOPED_TRACE("of several shapefiles only the first is read; an unreadable one is said");
    boxes.clear();
    const std::string map1 = folder.File("m\u00e4p1.shp"), map2 = folder.File("map2.shp");
    answers = {map1 + "\n" + map2};
    frame->RunWindowCommand(cmd::kGisFile);
    EXPECT_EQ(boxes, std::vector<std::string>{Localizer::LoadStringUtf8(29905, map1)});
    ASSERT_NE(frame->Catalog().GetBackgroundMap(), nullptr);
    EXPECT_TRUE(frame->Catalog().GetBackgroundMap()->HasError());
}

TEST(FileOpenerTest, DataFilesOpenInCodeUnitOrder) {
    EXPECT_EQ(FileOpener::SortForOpening({"/d/b.tsdr", "/d/B.tsdr", "/d/a.tsdr"}),
              (std::vector<std::string>{"/d/B.tsdr", "/d/a.tsdr", "/d/b.tsdr"}));
}

TEST(SiteInfoPathTest, OnlyAnExactSiteinfoExtensionIsKept) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/s/site.siteinfo", "/s/site.siteinfo"},
        {"/s/site.txt", "/s/site.txt.siteinfo"},
        {"/s/site.SITEINFO", "/s/site.SITEINFO.siteinfo"},
        {"/s/site", "/s/site.siteinfo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionWindow::SiteInfoPath(c.chosen), c.written) << c.chosen;
}

TEST_F(SessionWindowSimTest, SiteInformationFilesSaveOpenAndTheFirmware150Boundary) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    Session& s = *w.GetSession();
    std::string answer;
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return answer; });
    struct Row {
        uint16_t fileVersion, ownVersion;
        bool warned;
    };
    const Row rows[] = {{151, 150, true}, {150, 151, true}, {200, 151, false}, {151, 200, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.fileVersion) + " in " + std::to_string(row.ownVersion));
        s.SystemInfo().definitionVersion = row.fileVersion;
        answer = folder.File("site" + std::to_string(row.fileVersion) + ".txt");
        w.SaveSiteInformation();
        const std::string written = answer + ".siteinfo";
        ASSERT_TRUE(std::filesystem::is_regular_file(written));
        s.SystemInfo().definitionVersion = row.ownVersion;
        log.informed.clear();
        const size_t puts = river->Log().size();
        answer = written;
        w.OpenSiteInformation();
        EXPECT_EQ(log.informed, row.warned ? std::vector<uint32_t>{session_text::kSiteIncompatible}
                                           : std::vector<uint32_t>{});
        // A loaded file goes to the connected instrument.
        const std::vector<std::string> names = river->Names();
        EXPECT_EQ(std::count(names.begin() + long(puts), names.end(), "River_PutSiteInfo"),
                  row.warned ? 0 : 1);
    }
    SCOPED_TRACE("the name offered is the site's, and a pattern is refused in words");
    std::string offered;
    ASSERT_TRUE(s.Transect().siteInfo.SetField(kSiteName, u"Rio Verde",
                                               s.SystemInfo().definitionVersion));
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        offered = r.suggestedName;
        return folder.File("*.siteinfo");
    });
    log.informed.clear();
    w.SaveSiteInformation();
    EXPECT_EQ(offered, "Rio_Verde.siteinfo");
    EXPECT_EQ(log.informed, std::vector<uint32_t>{session_text::kWildcardFileName});
    EXPECT_FALSE(std::filesystem::exists(folder.File("*.siteinfo")));
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return answer; });

    SCOPED_TRACE("a file that no longer exists does nothing");
    log.informed.clear();
    const size_t sent = river->Log().size();
    answer = folder.File("gone.siteinfo");
    w.OpenSiteInformation();
    EXPECT_TRUE(log.informed.empty());
    EXPECT_EQ(river->Log().size(), sent);
}

// ---- the side bar ----

TEST_F(SessionWindowSimTest, TheSideBarStepButtonsDriveTheInstrumentWhileStripAndListFollow) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript() + kCompassRecords));
    frame->Catalog().AppendDefaultLists();
    SessionWindow* connected = commands->NewConnection(true);
    ASSERT_NE(connected, nullptr);
    SessionWindow& w = *connected;
    Session& s = *w.GetSession();
    app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&, bool) {
        return true;
    };
    s.edgeAlarmEnabled = 0;
    SideBar& bar = w.GetSideBar();
    ASSERT_TRUE(bar.IsWindow());
    EXPECT_EQ(bar.GetWindowRect().Width(), SessionWindow::kSideBarWidth);
    EXPECT_EQ(bar.GetItemText(SideBar::kButton1Id), "Start System[F5]");
    EXPECT_TRUE(bar.IsItemVisible(SideBar::kButton1Id));
    EXPECT_FALSE(bar.IsItemVisible(SideBar::kButton2Id));

    struct Row {
        const char* first;  // button 1 after the click
        ProcessStep after;
        uint64_t samples;
    };
    const Row rows[] = {
        {"Start Edge[F5]", {1, 1}, 0},
        {"Start Moving[F5]", {1, 2}, 3},
        {"End Edge[F5]", {1, 3}, 4},
        {"End Transect[F5]", {1, 4}, 2},
    };
    bar.IndicatorPanel().SetBits(kIndicatorCompass, true);
    int alerts = 0;  // pushed since the last reset
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        const bool startEdge = bar.StartEdgeArmed();
        bar.IndicatorPanel().SetStatus({0, 0, 0, 1, 1});
        SessionWindow::ResetStepKeyStamp();
        bar.ClickItem(SideBar::kButton1Id);
        EXPECT_EQ(s.GetProcessStep(), row.after);
        EXPECT_EQ(river->Step(), uint32_t(row.after.step)) << "the instrument followed";
        EXPECT_EQ(bar.GetItemText(SideBar::kButton1Id), row.first);
        EXPECT_EQ(bar.GetItemText(SideBar::kButton2Id), "Stop System[F8]");
        EXPECT_TRUE(bar.IsItemVisible(SideBar::kButton2Id));
        const IndicatorCell& compass = bar.IndicatorPanel().Model().Cells().back();
        alerts = startEdge ? 0 : alerts + 1;
        EXPECT_EQ(compass.magneticCount, alerts) << "only Start Edge resets the alert counts";
        if (row.samples) {
            ASSERT_TRUE(TakeSamples(w, row.samples, row.after.step));
            EXPECT_NE(bar.Status().Shown()[7], 0) << "the strip follows the samples";
            const std::vector<SideBarRow>& shown = bar.ShownRows();
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(bar.GetItemCount(SideBar::kListId), int(shown.size()));
            bool sampleRow = false;
            for (size_t i = 0; i < shown.size(); ++i)
                if (shown[i].caption.rfind("Sample", 0) == 0) {
                    sampleRow = true;
                    EXPECT_EQ(shown[i].value, std::to_string(sampleNumber));
                    EXPECT_EQ(bar.GetRowText(SideBar::kListId, int(i), 1), shown[i].value);
                }
            EXPECT_TRUE(sampleRow);
        }
        if (row.after.step == 3) {
            // Moving: the transect page came up, and its plots draw the samples taken.
            auto* page = dynamic_cast<TabWndTransect*>(w.Page(w.FindTab(TabWndTransect::kPageId)));
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->IsVisible());
            EXPECT_EQ(page->Contour()->contourLayer()->Columns().size(), row.samples);
        }
    }
    // End Transect: the measurement goes on in a new window.
    bar.ClickItem(SideBar::kButton1Id);
    EXPECT_EQ(container->GetCount(), 2);
    EXPECT_EQ(river->Step(), 1u);
    // The instrument's command log: the measurement started at the start edge's step,
    // each button's step in order, the file closed at End Transect and the next
    // transect's first step.
    std::vector<std::string> measurement;
    for (const sim::SimRiverService::Received& r : river->Log()) {
        if (r.name == "River_Step" && r.payload.size() >= 4)
            measurement.push_back("Step " + std::to_string(r.payload[0] | r.payload[1] << 8 |
                                                           r.payload[2] << 16 |
                                                           r.payload[3] << 24));
        else if (r.name == "River_StartEx" || r.name == "River_Close")
            measurement.push_back(r.name.substr(6));
    }
    EXPECT_EQ(measurement, (std::vector<std::string>{"StartEx", "Step 2", "Step 3", "Step 4",
                                                     "Step 0", "Close", "Step 1"}));
}

TEST_F(SessionWindowSimTest, TenThousandSideBarRedrawsKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    frame->Catalog().AppendDefaultLists();
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(TakeSamples(*w, 4));
    SideBar& bar = w->GetSideBar();
    // Each a new sample's side bar: the list, the alert test, the strip's picture.
    const auto redraw = [&](int n) {
        for (int i = 0; i < n; ++i) {
            bar.OnSessionEvent(kSessionNewData, 0, 0);
            bar.Status().Render(9 + i % 7);
        }
    };
    redraw(500);
    const size_t before = mallinfo2().uordblks;
    redraw(10000);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
    EXPECT_FALSE(w->GetSideBar().ShownRows().empty());
#endif
}

// 2021-03-31 23:30 UTC.
int64_t DownloadDay() { return CalendarToTime(2021, 3, 31, 23, 30, 0); }

TEST_F(SessionWindowSimTest, RecorderDownloadsFromTheNamedCommands) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("version 151\n"));
    files->PutFile({"first.tsd", 0, 0, std::string(3000, 'a')});
    files->PutFile({"../x", 0, 0, "escape"});
    files->PutFile({"second.tsd", 0, 0, std::string(2000, 'b')});
    ASSERT_EQ(frame->OnCommand(4, nullptr), 1);  // "FileNewManual"
    SessionWindow& w = *Window(0);
    Session& s = *w.GetSession();
    ASSERT_EQ(s.ListRecorderFiles(nullptr), 1);
    w.documentsFolder = folder.Path();
    w.utcClock = &DownloadDay;
    std::vector<std::string> opened;
    w.openFolder = [&](const std::string& f) { opened.push_back(f); };

    // Nothing ticked: the warning, and nothing read.
    log.informed.clear();
    EXPECT_EQ(frame->OnCommand(10, nullptr), 1);  // "DownloadSelected"
    EXPECT_EQ(log.informed, std::vector<uint32_t>{recorder_download_text::kNoFilesSelected});
    EXPECT_FALSE(std::filesystem::exists(folder.File("Bravik Data")));

    // "SelectFile" 2 ticks the third file; only it is fetched.
    VexLib::CollectionRef args;
    args.Append(VexLib::Variant::Text("2"));
    frame->OnCommand(27, args.Get());
    EXPECT_EQ(s.recorderSelected, (std::vector<int32_t>{0, 0, 1}));
    frame->OnCommand(10, nullptr);
    const std::string day = folder.Path() + "/Bravik Data/2021_03_31/";
    EXPECT_TRUE(std::filesystem::exists(day + "second.tsd"));
    EXPECT_FALSE(std::filesystem::exists(day + "first.tsd"));
    EXPECT_EQ(log.finished.back(), recorder_download_text::kAllDownloaded);
    EXPECT_EQ(opened, std::vector<std::string>{day});

    // Everything: the traversal name is refused and the download says not all came.
    frame->OnCommand(8, nullptr);  // "DownloadAll"
    EXPECT_TRUE(std::filesystem::exists(day + "first.tsd"));
    EXPECT_FALSE(std::filesystem::exists(folder.File("Bravik Data/x")));
    EXPECT_EQ(log.finished.back(), recorder_download_text::kFailedSome);
    // The link went up for the download and is back at the usual rate, which the tab's
    // title names again.
    EXPECT_EQ(s.SerialPort()->GetBaudRate(), 57600u);
    EXPECT_TRUE(w.GetTitle().ends_with(" 57600")) << w.GetTitle();

    // The raw-data download flag flips on "DownloadRawData".
    frame->OnCommand(24, nullptr);
    EXPECT_EQ(s.GetRawDataDownload(), 1);
}

TEST_F(SessionWindowSimTest, TheArchivePacksTheOpenMeasurementAndUnpackingReopensIt) {
    std::string recorded;
    ASSERT_NO_FATAL_FAILURE(RecordShortTransect(&recorded));
    const std::string site = folder.File("site");
    std::filesystem::create_directories(site + "/CompassCal");
    const std::string data = site + "/20210331_120000r.tsdr";
    std::filesystem::copy_file(recorded, data);
    std::ofstream(site + "/CompassCal/CompassCal_1.txt") << "log";
    ASSERT_NE(commands->OpenFile(data), nullptr);

    std::vector<ui::FileDialogRequest> dialogs;
    std::string answer = folder.File("packed.TQ");
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        dialogs.push_back(r);
        return answer;
    });
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return ui::kIdYes;
    });
    ArchiveCommands& archive = commands->Archive();
    boxes.clear();
    archive.RunMenuCommand(ArchiveCommands::kCompressCommand);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, ui::FileDialogKind::Save);
    EXPECT_EQ(dialogs[0].initialFolder, site);
    EXPECT_EQ(dialogs[0].suggestedName.size(), std::string("2024.03.07_14.05.09.TQ").size());
    ASSERT_TRUE(std::filesystem::exists(answer));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Decompressing closes the open measurement (asked first), empties the summary's
    // post-processing page and opens the unpacked one.
    int summaryCleared = 0;
    FrameServices services = frame->Services();
    services.clearPostProcessingSummary = [&] {
        EXPECT_EQ(container->GetCount(), 0) << "cleared after the windows closed";
        ++summaryCleared;
    };
    frame->SetServices(services);
    archive.RunMenuCommand(ArchiveCommands::kDecompressCommand);
    EXPECT_EQ(summaryCleared, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "All open transects will be closed. Continue decompressing?");
    ASSERT_EQ(container->GetCount(), 1);
    EXPECT_EQ(container->GetWindow(0)->GetPath(), folder.File("packed") + "/20210331_120000r.tsdr");
    EXPECT_TRUE(std::filesystem::exists(folder.File("packed/CompassCal/CompassCal_1.txt")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("packed/20210331_120000r.wsp")));
}

}  // namespace

namespace {

// Takes what the window's data timer finds until the simulator has sent everything
// queued and nothing more comes for a while (20 s at most).
void DrainLink(SessionWindow& w, sim::SimSampleStream& stream) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stream.Idle() && std::chrono::steady_clock::now() < limit) {
        w.DataTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(stream.Idle()) << "the simulator sent no burst within 20 s";
    for (int i = 0; i < 60; ++i) {
        w.DataTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Start Moving, End Edge and End Transect by F5; the next transect's window opens.
void EndTransectByF5(CMainFrame& frame, SessionWindow& w) {
    for (int step = 3; step <= 4; ++step) {
        ASSERT_TRUE(PressF5(frame));
        ASSERT_EQ(w.GetSession()->GetProcessStep(), (ProcessStep{1, step}));
    }
    ASSERT_TRUE(PressF5(frame));
}

}  // namespace

// The disk fills in mid-transect: the title says the transect is not recorded while the
// file takes nothing, the side bar says how many samples the file holds, and End
// Transect says what the file lacks and that the automatic export was not written.
TEST_F(SessionWindowSimTest, AFullDiskIsMarkedWhileItLastsAndEndTransectSaysWhatTheFileLacks) {
    frame->Catalog().AppendDefaultLists();
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    frame->Catalog().automaticMatlabExport = 1;
    Session& s = *w->GetSession();
    ASSERT_TRUE(s.recording);
    ASSERT_TRUE(TakeSamples(*w, 3, 2));
    const std::string base = Utf16ToUtf8(s.recordedPath);
    const std::string path = base + "r.tsdr";
    EXPECT_EQ(w->GetTitle().find("Not recorded"), std::string::npos) << w->GetTitle();
    {
        FileSizeLimit full(std::filesystem::file_size(path) + 100);
        ASSERT_TRUE(full.set);
        ASSERT_TRUE(TakeSamples(*w, 5, 2));
        EXPECT_NE(w->GetTitle().find(" - Not recorded"), std::string::npos) << w->GetTitle();
        w->GetSideBar().RefreshList();
        EXPECT_EQ(SideBarValue(*w, "Samples in the file"), "3 of 8");
    }
    // Room again: the mark goes with the first sample the file takes; the count stays.
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    EXPECT_EQ(w->GetTitle().find("Not recorded"), std::string::npos) << w->GetTitle();
    // The export cannot be made: a folder stands where it goes.
    std::filesystem::create_directory(base + "r.mat");
    log.informArgs.clear();
    ASSERT_NO_FATAL_FAILURE(EndTransectByF5(*frame, *w));
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(s.recording, 0);
    EXPECT_EQ(Told("The recording " + path + " holds only 4 of this transect's 9 samples"), 1);
    EXPECT_EQ(Told("The automatic MATLAB export " + base + "r.mat could not be written."), 1);
    // The finished transect's side bar keeps saying it.
    w->GetSideBar().RefreshList();
    EXPECT_EQ(SideBarValue(*w, "Samples in the file"), "4 of 9");
    EXPECT_EQ(SideBarValueCut(*w, "Samples in the file"), "");
    EXPECT_EQ(SideBarValueCut(*w, "Step"), "");
    EXPECT_EQ(ReadRecordedSamples(path).size(), 4u);
    container->CloseAll();
}

// Closing the window of a transect whose file lost samples says what the file lacks.
TEST_F(SessionWindowSimTest, ClosingATransectWhoseFileLostSamplesSaysWhatItLacks) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(TakeSamples(*w, 2, 2));
    const std::string path = Utf16ToUtf8(w->GetSession()->recordedPath) + "r.tsdr";
    {
        FileSizeLimit full(std::filesystem::file_size(path) + 100);
        ASSERT_TRUE(full.set);
        ASSERT_TRUE(TakeSamples(*w, 2, 2));
    }
    log.informArgs.clear();
    container->CloseActive();
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_EQ(Told("holds only 2 of this transect's 4 samples"), 1);
}

// A sample of the start edge taken while the step is confirmed and the file made (the
// progress window runs the data timer meanwhile) is the recording's first: no gap, and
// the automatic export is written. A gap later leaves the export out, and says so.
TEST_F(SessionWindowSimTest, TheStartEdgesFirstSampleIsRecordedAndASkippedExportIsTold) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument(ClockedInstrumentScript()));
    app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&, bool) {
        return true;
    };
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    s.edgeAlarmEnabled = 0;
    frame->Catalog().automaticMatlabExport = 1;
    w->ChangeProcessStep(kStepStart, 1);
    ASSERT_EQ(s.GetProcessStep(), (ProcessStep{1, 1}));
    bool early = false;
    log.onText = [&] {
        if (early || s.GetProcessStep().step != 1) return;
        early = true;
        ASSERT_TRUE(TakeSamples(*w, 1, 2));  // sample 1, before the file exists
    };
    w->ChangeProcessStep(kStepNext, 0);
    log.onText = nullptr;
    ASSERT_TRUE(early);
    ASSERT_TRUE(s.recording);
    ASSERT_TRUE(TakeSamples(*w, 3, 2));
    const std::string base = Utf16ToUtf8(s.recordedPath);
    EXPECT_EQ(s.gapFlag, 0);
    EXPECT_EQ(s.lastRecordedNumber, 4);
    // One number skipped: the export is left out, and End Transect says so.
    ++sampleNumber;
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    EXPECT_EQ(s.gapFlag, 1);
    log.informArgs.clear();
    ASSERT_NO_FATAL_FAILURE(EndTransectByF5(*frame, *w));
    EXPECT_EQ(s.automaticExportResult, Session::AutomaticExport::kSkippedForGap);
    EXPECT_EQ(Told("The automatic MATLAB export was not written"), 1);
    EXPECT_FALSE(std::filesystem::exists(base + "r.mat"));
    ZdffDataSet set;
    EXPECT_EQ(LoadedSampleNumbers(base + "r.tsdr", set), (std::vector<uint32_t>{1, 2, 3, 4, 6}));
    container->CloseAll();
}

// Samples lost to damaged frames: the box names the damage, and End Transect gives the
// final count once more were lost.
TEST_F(SessionWindowSimTest, SamplesLostToDamagedFramesAreToldWithTheCauseAndTheFinalCount) {
    SessionWindow* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(w = WindowAtTheStartEdge());
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    instrument->SetCorruptEvery(3000);
    for (int i = 0; i < 12; ++i) {
        SampleData sample = sim::MakeSimSample(++sampleNumber);
        sample.step = 2;
        samples->QueueSample(sample);
    }
    DrainLink(*w, *samples);
    instrument->SetCorruptEvery(0);
    ASSERT_TRUE(TakeSamples(*w, 1, 2));  // shows the loss of the last ones too
    ASSERT_GT(s.LinkHealth().framesDiscarded, 0u);
    const uint64_t first = s.SamplesLost();
    ASSERT_GT(first, 0u);
    EXPECT_EQ(Told("delivered damaged data"), 1);
    EXPECT_EQ(Told(std::to_string(first) + " sample(s) of this measurement were lost"), 1);
    // More lost after the box: the final count comes with End Transect.
    sampleNumber += 3;
    ASSERT_TRUE(TakeSamples(*w, 1, 2));
    EXPECT_EQ(Told("delivered damaged data"), 1);
    ASSERT_NO_FATAL_FAILURE(EndTransectByF5(*frame, *w));
    EXPECT_EQ(Told(std::to_string(first + 3) + " sample(s) of this measurement were lost"), 1);
    EXPECT_EQ(Told("delivered damaged data"), 2);
    container->CloseAll();
}

}  // namespace tessaro

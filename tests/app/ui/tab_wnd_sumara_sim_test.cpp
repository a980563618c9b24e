// The guided summary page of a session window connected to the simulated instrument
// over a real pseudo-terminal, in the running frame: its lights and tables with the
// instrument's clock, its Start link starting a transect, a refresh ignored while the
// instrument runs, and its Print link writing a PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_commands.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "app/ui/tab_wnd_sumara.h"
#include "base/time_base.h"
#include "link/scan_device.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/html/html_panel.h"
#include "platform/ui/system.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"
#include "tests/support/sim_clock_script.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Takes the simulated instrument's port without asking.
class PortFrontEnd final : public ISessionFrontEnd {
public:
    explicit PortFrontEnd(ScanTableEntry entry) : entry_(std::move(entry)) {}
    void ShowStatusById(uint32_t, bool) override {}
    void ShowStatusText(const std::string&) override {}
    void HideStatus(bool) override {}
    void FinishStatusById(uint32_t) override {}
    bool StatusCancelled() override { return false; }
    void Inform(uint32_t, uint32_t, bool, const std::string&) override {}
    bool SelectPortManually(int16_t* port, bool* btModem, bool* listNext) override {
        *port = int16_t(entry_.port);
        *btModem = false;
        *listNext = false;
        return true;
    }
    bool SelectSystem(const ScanRequest&, const std::string&, ScanTableEntry& chosen) override {
        chosen = entry_;
        return true;
    }
    bool SelectBtDevice(BtModem&, std::string*) override { return false; }

private:
    ScanTableEntry entry_;
};


class SumaraSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdOk; });
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(std::string("rate 57600\ntext 1 TQ-K4\ntext 2 Rio-0042\n") +
                                           sim::SimRiverService::kInstrumentScript + ClockedInstrumentScript(),
                                       &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        river = std::make_shared<sim::SimRiverService>();
        instrument->AddService(river);
        instrument->AddService(std::make_shared<sim::SimSampleStream>());
        instrument->AddService(std::make_shared<sim::SimFileService>());
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(ParseSerialPortEntry(instrument->DevicePath() + "@57600", entry));

        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        app.WireStatusHandlers();
        frame = std::make_unique<CMainFrame>(app);
        ASSERT_TRUE(frame->CreateFrame());
        // The named commands reach this frame, as the program's own do.
        app.Commands().RegisterApplicationCommands(frame.get());
        container = std::make_unique<SessionWindowContainer>(app, frame->Catalog());
        frame->SetSessionWindows(container.get());
        commands = std::make_unique<SessionCommands>(app, *frame, *container);
        commands->SetFrontEndMaker([this] { return std::make_unique<PortFrontEnd>(entry); });
        commands->SetWindowPreparer(
            [this](SessionWindow& w) { w.GetSession()->documentsFolder = folder.Path(); });
        commands->Install();
    }
    void TearDown() override {
        commands.reset();
        frame->SetSessionWindows(nullptr);
        container.reset();
        if (frame->IsWindow()) frame->Destroy();
        frame.reset();
        ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        ui::ClearTestHooks();
        if (instrument) instrument->Stop();
    }

    TempFolder folder;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimRiverService> river;
    ScanTableEntry entry;
    Application app;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<SessionWindowContainer> container;
    std::unique_ptr<SessionCommands> commands;
};

bool Shown(ui::HtmlDocument& doc, const char* id) {
    ui::HtmlElement* e = doc.FindById(id);
    return e && !e->HasAttribute("hidden");
}

TEST_F(SumaraSimTest, TheLivePageShowsTheInstrumentAndItsStartLinkStartsATransect) {
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    Session& s = *w->GetSession();
    const int index = w->FindTab(SessionWindow::kPageSumara);
    ASSERT_GE(index, 0);
    auto* page = dynamic_cast<TabWndSumara*>(w->Page(index));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(w->SelectTabAt(index));
    ASSERT_TRUE(page->IsVisible());
    w->NotifySession(kSessionTabSelection, index, 0);
    ASSERT_GE(page->RefreshCount(), 1);
    ui::HtmlDocument& doc = page->Panel().Document();

    // Nothing was checked since start-up: the three checks are red and so is Start.
    EXPECT_TRUE(Shown(doc, "spanSetTimeRed"));
    EXPECT_TRUE(Shown(doc, "spanSystemTestRed"));
    EXPECT_TRUE(Shown(doc, "spanCompassCalibrationRed"));
    EXPECT_TRUE(Shown(doc, "spanStartMeasurementRed"));
    EXPECT_TRUE(Shown(doc, "divStartMeasurement"));
    EXPECT_FALSE(Shown(doc, "divFileName"));
    const std::string times = doc.FindById("tblSetTime")->InnerText();
    EXPECT_NE(times.find("ADP Time = 03/07/2026 14:05:09"), std::string::npos) << times;
    EXPECT_NE(times.find("PC Time = "), std::string::npos) << times;
    EXPECT_EQ(s.GetColorCodeStatus(), 15);

    // The Start link raises the named command, which starts the transect.
    ui::HtmlElement* start = doc.FindById("hrefStart");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->InnerText(), "Start Measurement");
    ASSERT_TRUE(page->Panel().OnBehaviorEvent(start, ui::kHtmlHyperlinkClick));
    EXPECT_EQ(s.GetProcessStep(), (ProcessStep{1, 1}));
    EXPECT_EQ(river->Step(), 1u);

    // While the instrument runs, a data change leaves the page alone.
    ASSERT_TRUE(s.GetCommandObject() && s.GetCommandObject()->Started());
    const int before = page->RefreshCount();
    s.Notify(kSessionDataChanged, 0, 0);
    EXPECT_EQ(page->RefreshCount(), before);

    // "Default_Print" prints the page (to a PDF here, without the dialog).
    const std::string pdf = folder.Path() + "/sumara.pdf";
    page->Panel().Panel().SetPrintFileForTests(pdf);
    ui::HtmlElement* print = doc.FindById("aPrint");
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(page->Panel().OnBehaviorEvent(print, ui::kHtmlHyperlinkClick));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}

TEST_F(SumaraSimTest, ARefreshAskedWhileThePageIsFillingWaitsForTheFillToEnd) {
    // Filling a live page reads the instrument's clock, and events are served while the
    // answer is awaited: a refresh they ask for (another command's session event) must
    // not replace the document the fill is writing into.
    SessionWindow* w = commands->NewConnection(true);
    ASSERT_NE(w, nullptr);
    const int index = w->FindTab(SessionWindow::kPageSumara);
    ASSERT_GE(index, 0);
    auto* page = dynamic_cast<TabWndSumara*>(w->Page(index));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(w->SelectTabAt(index));
    const int before = page->RefreshCount();
    int nested = 0;
    const std::function<void()> ask = [&] {
        page->OnSessionEvent(kSessionChangedByWindow, 0, 0);
        if (++nested < 3) ui::Application::Instance()->Post(ask);
    };
    ui::Application::Instance()->Post(ask);
    // As inside a connection's set-up: a progress window is up, and a wait pumps events.
    app.ShowStatus(u"", false, false, false);
    w->NotifySession(kSessionTabSelection, index, 0);
    app.StatusDialog().Dialog().Hide(true);
    ui::Application::Instance()->PumpEvents(20000, nullptr, [&] { return nested >= 3; });
    ASSERT_EQ(nested, 3);
    EXPECT_GT(page->RefreshCount(), before);
    const ui::HtmlElement* times = page->Panel().Document().FindById("tblSetTime");
    ASSERT_NE(times, nullptr);
    EXPECT_NE(times->InnerText().find("ADP Time = "), std::string::npos);
}

}  // namespace
}  // namespace tessaro

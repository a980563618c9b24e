// The stationary session window's service dialogs headless: the GPS application dialog
// against the simulated receiver behind the instrument's gate over a pseudo-terminal
// (the change button detects while nothing was recorded at opening, and switches
// otherwise, storing nothing), the system test's opening without "Use Last System Test",
// and the summary report's layout with the tablet print link.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/gps_receiver_setup.h"
#include "dialogs/ui/dlg_gps_app.h"
#include "dialogs/ui/dlg_system_test.h"
#include "measurement/river_data_collector.h"
#include "measurement/system_connection.h"
#include "measurement/system_test.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/html/html_dom.h"
#include "reports/summary_report.h"
#include "reports/ui/dlg_summary_report.h"
#include "sim/sim_gate.h"
#include "sim/sim_river.h"
#include "stationary/ui/station_session_dialogs.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/recording_events.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Drives three service dialogs without a user: a hook set before Run reads or presses items while
// the dialog is open, stores what it saw in locals and ends the dialog, and the expectations
// follow after Run. For the GPS dialog, Open starts a simulated instrument from a script, connects
// to it and opens the gate to its receiver; Press then works the button and Read takes a snapshot
// of the texts. The system test dialog is only opened and closed over a connection that was never
// made. The report dialog is shown with small pages written on the spot, resized, and measured
// afterwards.
class StationGpsAppTest : public SimLinkTest {
protected:
    void Open(const std::string& script) {
        // The gate service has to be in the list before Connect is called, and is kept here so
        // that Receiver can reach the simulated receiver later.
        gate = std::make_shared<sim::SimGateService>(50);
        services = {gate};
        // A fatal failure inside Connect returns from Connect only; the wrapper makes Open stop as
        // well. The tests wrap their call of Open for the same reason.
        ASSERT_NO_FATAL_FAILURE(
            Connect("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nascii on\n" + script));
        connection = std::make_unique<SystemConnection>(client, info);
        ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
        connection->SetGpsConfigurator(&gps);
        ASSERT_TRUE(connection->OpenGpsGate(&events)) << connection->LastError().text;
    }
    // Takes the connection down while everything it uses still exists. The events, the clock and
    // the configurator are declared after it and would be destroyed before it if this were left to
    // the destructors.
    void TearDown() override {
        ui::ClearTestHooks();
        // Null when Open stopped before creating it.
        if (connection) {
            // The gate is closed first, with the configurator still attached and the link still
            // up; the base class takes its part down last.
            if (connection->Gate()) connection->CloseGpsGate();
            connection->SetGpsConfigurator(nullptr);
            connection->Release();
        }
        connection.reset();
        SimLinkTest::TearDown();
    }
    // Valid only after Open, which creates the gate.
    sim::SimGpsPort& Receiver() { return static_cast<sim::SimGpsPort&>(gate->Gps()); }
    // Presses the change button and lets its timer finish a switch: the receiver's
    // restart passes on the stepping clock without being slept through (bounded).
    void Press(CDlgGpsApp& dlg) {
        dlg.ClickItem(CDlgGpsApp::kChange);
        // At most 400 rounds. Each moves the stepping clock on by 500 ms and pumps events for 20
        // ms so that the dialog's timer can run: up to 200 s of simulated time in about 8 s of
        // real time.
        for (int i = 0; i < 400 && dlg.Changing(); ++i) {
            clock.SleepMs(500);
            ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        }
        EXPECT_FALSE(dlg.Changing()) << "waited 8 s for the switch to end";
    }
    // What a user sees of the dialog at one moment. The defaulted comparison covers all three
    // fields, so whole sequences of snapshots can be compared at once.
    struct Shown {
        std::string state, button;
        bool buttonVisible = false;
        bool operator==(const Shown&) const = default;
    };
    static Shown Read(CDlgGpsApp& d) {
        return {d.GetItemText(CDlgGpsApp::kState), d.GetItemText(CDlgGpsApp::kChange),
                d.IsItemVisible(CDlgGpsApp::kChange)};
    }

    std::shared_ptr<sim::SimGateService> gate;
    ZcpSystemInfo info;
    std::unique_ptr<SystemConnection> connection;
    RecordingEvents events;
    // Declared before gps, which is constructed from it.
    SteppingWaitClock clock{10};
    GpsReceiverSetup gps{clock};
};

TEST_F(StationGpsAppTest, AnRtkReceiverTogglesBothTextsOnEachPress) {
    // The first name is the application running at the start, the second the one to switch to.
    ASSERT_NO_FATAL_FAILURE(Open("gps-app LOCRTK WAAS\n"));
    int reconnects = 0;
    // The dialog calls this to reconnect after a switch; two presses therefore give a count of
    // two.
    CDlgGpsApp dlg(*connection, gps, [&] {
        ++reconnects;
        return true;
    });
    std::vector<Shown> seen;
    ui::SetDialogHook([&](ui::Dialog& d) {
        // Removes itself first, so it serves this one dialog only.
        ui::SetDialogHook({});
        seen.push_back(Read(dlg));
        // RTK to differential; the next press goes back, which is why the receiver ends with the
        // application it started with.
        Press(dlg);
        seen.push_back(Read(dlg));
        Press(dlg);
        seen.push_back(Read(dlg));
        d.EndDialog(ui::kIdCancel);
    });
    dlg.Run(nullptr);
    const Shown rtk{"GPS Application is RTK", "Change to DIFF", true};
    const Shown diff{"GPS Application is Differential", "Change to RTK", true};
    EXPECT_EQ(seen, (std::vector<Shown>{rtk, diff, rtk}));
    EXPECT_EQ(reconnects, 2);
    EXPECT_EQ(dlg.DisplayedKind(), kGpsRtk) << "the application recorded at opening stays";
    EXPECT_EQ(Receiver().RunningApplication(), "LOCRTK");
}

TEST_F(StationGpsAppTest, AfterASilentOpeningEachPressDetectsAgain) {
    // The silent receiver gives the dialog nothing to record when it opens, and that decides what
    // the button does for as long as the dialog is open.
    ASSERT_NO_FATAL_FAILURE(Open("gps-app LOCRTK WAAS\nfault gps-silent\n"));
    bool linkAnswers = true;
    // Captured by reference, so the hook can let the link fail while the dialog is open.
    CDlgGpsApp dlg(*connection, gps, [&] { return linkAnswers; });
    std::vector<Shown> seen;
    std::vector<std::string> warnings;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        warnings.push_back(r.text);
        return ui::kIdOk;
    });
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        seen.push_back(Read(dlg));
        // From here on the receiver can be detected, so the next press finds RTK.
        Receiver().SetApplications("LOCRTK", "WAAS", false);
        Press(dlg);
        seen.push_back(Read(dlg));
        // The button now reads "Change to DIFF", yet the press only detects, because nothing was
        // recorded at opening.
        Press(dlg);  // detects again: no switch
        seen.push_back(Read(dlg));
        // A link that does not answer: the warning, and the texts stay.
        linkAnswers = false;
        Press(dlg);
        seen.push_back(Read(dlg));
        d.EndDialog(ui::kIdCancel);
    });
    dlg.Run(nullptr);
    const Shown rtk{"GPS Application is RTK", "Change to DIFF", true};
    // Stops here if a snapshot is missing, since the lines below index all four.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (Shown{"GPS connect failed", "Get GPS Application", true}));
    EXPECT_EQ(seen[1], rtk);
    EXPECT_EQ(seen[2], rtk);
    EXPECT_EQ(seen[3], rtk);
    EXPECT_EQ(Receiver().RunningApplication(), "LOCRTK") << "nothing was switched";
    // Exactly one warning, from the last press; neither the failed opening nor the two detections
    // brought up a box.
    EXPECT_EQ(warnings, std::vector<std::string>{"Please check the connection and try again"});
}

TEST(StationSystemTestDialog, OpensWithoutUseLastSystemTest) {
    ZcpClient client;
    ZcpSystemInfo info;
    // Never connected: the test only opens the dialog, reads it and closes it, without starting a
    // run.
    SystemConnection connection(client, info);
    RiverDataCollector commands(connection);
    TempFolder docs;
    SystemTestRun run(connection, commands, nullptr, nullptr, 231, "Rio-0042", docs.Path());
    // The final false is the choice under test, a dialog without the "Use Last System Test" item.
    CDlgSystemTest dlg(
        run, 231, [] { return false; }, false);
    struct Opening {
        std::string caption, start, status;
        // Starts as true, so the expectation fails if the hook never ran.
        bool useLast = true;
    } seen;
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        seen = {d.GetText(), d.GetItemText(CDlgSystemTest::kStart),
                d.GetItemText(CDlgSystemTest::kStatus), d.HasItem(CDlgSystemTest::kUseLast)};
        d.EndDialog(ui::kIdCancel);
    });
    dlg.Run(nullptr);
    // Called by hand, because this test has no fixture to do it.
    ui::ClearTestHooks();
    EXPECT_EQ(seen.caption, "System Test");
    EXPECT_EQ(seen.start, "Start");
    EXPECT_EQ(seen.status, "Press start to begin system test");
    EXPECT_FALSE(seen.useLast);
    // Closing without pressing Start must not look like a passed or a failed test.
    EXPECT_EQ(dlg.ResultCode(), kSystemTestNotRun);
}

// ---- the summary report's layout ----

class StationReportLayoutTest : public ::testing::Test {
protected:
    void TearDown() override {
        ui::ClearTestHooks();
        // The mode is global, so it is reset here for the tests that follow.
        SetTabletMode(false);
    }
    std::string Page(const std::string& body) {
        const std::string path = folder.File("report.htm");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when its path is returned. A second call in a test overwrites the first page.
        std::ofstream(path) << "<html><body>" << body << "</body></html>";
        return path;
    }
    // Opens the dialog, resizes it and answers what the panel showed after the resize.
    struct After {
        // All fields start as false or empty, so a dialog that never opened cannot pass for a good
        // result.
        bool panelFills = false;
        bool visible = false;
        std::string printStyle;
        bool hasPrint = false;
    };
    After OpenAndResize(const std::string& path) {
        Localizer localizer;
        ParameterCatalog catalog(localizer, 0);
        SummaryReport report(catalog, "1.0");
        DlgSummaryReport dlg(report, path);
        // Installed before Run, so that it is in place when the hook resizes the dialog.
        InstallStationReportLayout(dlg);
        After after;
        ui::SetDialogHook([&](ui::Dialog& d) {
            ui::SetDialogHook({});
            d.Move(ui::Rect{0, 0, 640, 480});
            // Lets the resize be handled before anything is measured.
            ui::Application::Instance()->ProcessPendingEvents();
            const ui::Rect client = d.GetClientRect();
            const ui::Rect panel = dlg.Panel().Panel().GetClientRect();
            // Compares widths and heights, not positions: the panel must be as large as the
            // dialog's client area.
            after.panelFills = panel.right - panel.left == client.right - client.left &&
                               panel.bottom - panel.top == client.bottom - client.top;
            after.visible = dlg.Panel().Panel().IsVisible();
            // Null for a page without the link; hasPrint then stays false and the style empty.
            if (ui::HtmlElement* link = dlg.Panel().Document().FindById("aPrint")) {
                after.hasPrint = true;
                if (const std::string* style = link->GetAttribute("style"))
                    after.printStyle = *style;
            }
            d.EndDialog(ui::kIdCancel);
        });
        dlg.Run(nullptr);
        return after;
    }
    TempFolder folder;
};

TEST_F(StationReportLayoutTest, InTabletModeThePrintLinkKeepsTheTabletSizeAfterAResize) {
    SetTabletMode(true);
    const After a = OpenAndResize(Page("<a id=\"aPrint\" style=\"font-size: 8pt\">Print</a>"));
    EXPECT_TRUE(a.panelFills);
    EXPECT_TRUE(a.visible);
    ASSERT_TRUE(a.hasPrint);
    // The page was written with 8pt, so finding 11pt shows that the tablet size was set and
    // survived the resize. The search accepts any other text in the style.
    EXPECT_NE(a.printStyle.find("11pt"), std::string::npos) << a.printStyle;
}

TEST_F(StationReportLayoutTest, APageWithoutThePrintLinkIsShownUnchanged) {
    SetTabletMode(true);
    // The paragraph carries the same 8pt style under another id, so the page has a style but no
    // print link.
    const After a = OpenAndResize(Page("<p id=\"other\" style=\"font-size: 8pt\">text</p>"));
    EXPECT_TRUE(a.panelFills);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(a.hasPrint);
    // Outside tablet mode the print link keeps its own size.
    SetTabletMode(false);
    const After desktop =
        OpenAndResize(Page("<a id=\"aPrint\" style=\"font-size: 8pt\">Print</a>"));
    // Compared as a whole string: without tablet mode the attribute must be exactly what the page
    // said, even after the resize.
    EXPECT_EQ(desktop.printStyle, "font-size: 8pt");
}

}  // namespace
}  // namespace tessaro

// The main frame: its window and layout, the placement it keeps in "WP", the named
// commands and window commands it runs, its keys, menus, language switch, session
// cycling and tab strip, and "hRestart".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/program_icon.h"
#include "app/ui/registered_messages.h"
#include "app/ui/tablet_mode.h"
#include "base/collection_data.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/menu.h"
#include "tests/app/ui/frame_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using frame_test::Call;
using frame_test::FakeContainer;
using frame_test::FakeWindow;

// A frame with every hook recording what it was asked, over a container of fake windows.
struct FrameFixture : ::testing::Test {
    // The frame object is built here but its window is not: each test calls CreateFrame itself, so
    // it can put settings in place first.
    FrameFixture() {
        app.Language().SetLanguage(0);
        app.SetLanguage(0);
        frame = std::make_unique<CMainFrame>(app);
        // Counting from 1 up to kCount hooks the operations by number, so one added before kCount
        // is recorded without a change here.
        for (int op = 1; op < static_cast<int>(FrameOp::kCount); ++op)
            frame->SetHook(static_cast<FrameOp>(op), [this, op](const std::string& text, int value) {
                hooked.push_back({static_cast<FrameOp>(op), text});
                // Only the question for the cycling period has a meaningful answer; a test sets it
                // through the period member.
                return op == static_cast<int>(FrameOp::kAskCyclePeriod) ? period : 0;
            });
        frame->Catalog().AddListener(&listener);
        FrameServices services;
        // Stands in for the file manager, keeping the last culture the frame passed on.
        services.setFileManagerCulture = [this](const std::string& c) { culture = c; };
        frame->SetServices(services);
    }
    ~FrameFixture() override {
        // Tests install menu and message box hooks that capture their own locals by reference.
        // Those locals are gone by now, so the hooks must not run again.
        ui::SetMenuHook({});
        ui::SetMessageBoxHook({});
        // The listener and the container are taken out while the frame is still alive, because
        // both calls go through it.
        if (frame) frame->Catalog().RemoveListener(&listener);
        if (frame) frame->SetSessionWindows(nullptr);
        frame.reset();
        // Delivers what the frame's end left in the queue while the members it may refer to still
        // exist.
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // Adds windows titled from "Window 1" with process numbers from 0, so the second window has
    // process number 1. Pass -1 as the active index when there are none.
    void Open(int windows, int active) {
        for (int i = 0; i < windows; ++i) {
            owned.push_back(std::make_unique<FakeWindow>("Window " + std::to_string(i + 1), i));
            container.windows.push_back(owned.back().get());
        }
        container.active = active;
        // Comes last, because the frame builds its tabs from what the container holds at this
        // call.
        frame->SetSessionWindows(&container);
    }
    // Gives the key straight to the frame's filter without the event queue. True means that the
    // frame consumed it, false that it goes on to the focused control.
    bool Key(uint32_t message, int key, int64_t mods) {
        return frame->PreTranslateMessage({frame->Handle(), message, key, mods});
    }

    // Declared first and so destroyed last, after everything built on it.
    Application app;
    std::unique_ptr<CMainFrame> frame;
    FakeContainer container;
    std::vector<std::unique_ptr<FakeWindow>> owned;
    std::vector<std::pair<FrameOp, std::string>> hooked;
    // Counts the catalogue's notifications with code 1.
    struct Listener : UiEventHandler {
        int32_t OnUiEvent(int32_t code, int32_t value) override {
            // The value is checked as well as the code: a notification with another value does not
            // count.
            if (code == kUiDisplayChanged && value == 0) ++count;
            return 0;
        }
        int count = 0;
    } listener;
    // A running total over the whole test, so a check of one step has to compare it with the total
    // before that step.
    int& catalogNotices = listener.count;
    // 0 is the answer of a cancelled period dialog.
    int period = 0;
    std::string culture;
};

TEST_F(FrameFixture, OpensWithBothToolbarsHiddenTabStripSplitterAndToolWindowAreas) {
    ASSERT_TRUE(frame->CreateFrame());
    EXPECT_EQ(frame->GetText(), "Tessaro Dido");
    // Several sizes are asked for, so that the icon need not be scaled from a single picture.
    EXPECT_GE(frame->IconSizeCount(), 4);
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_TRUE(frame->MainToolBar().IsVisible());
    EXPECT_GE(frame->MainToolBar().ButtonCount(), 12);
    EXPECT_GT(frame->MainToolBar().ButtonRect(cmd::kLanguage).Width(), 0);
    // No session window: the tab strip and the second toolbar are hidden.
    EXPECT_TRUE(frame->HasItem(CMainFrame::kTabStripId));
    EXPECT_FALSE(frame->IsItemVisible(CMainFrame::kTabStripId));
    EXPECT_FALSE(frame->SecondToolBar().IsVisible());
    EXPECT_TRUE(frame->SplitterWindow().IsVisible());
    EXPECT_EQ(frame->ContainerWindow().GetText(), "SessionWindowContainer");
    EXPECT_FALSE(frame->DischargeToolWindow().IsVisible());
    EXPECT_FALSE(frame->DischargeSummaryWindow().IsVisible());
    // Gives the index of the pane shown alone: 0 is the container's. With both panes shown it is
    // -1, as checked further down.
    EXPECT_EQ(frame->SplitterWindow().SinglePane(), 0);
    // Tooltips are the strings of the command ids; the method-file button has its own.
    EXPECT_EQ(frame->MainToolBar().TooltipText(cmd::kOpenFiles), "Open file (Ctrl+O)");
    EXPECT_EQ(frame->MainToolBar().TooltipText(cmd::kMethodFile), "Load Moving Bed Method File");

    // A window opened: one tab with its title, the second toolbar shown.
    Open(1, 0);
    EXPECT_TRUE(frame->IsItemVisible(CMainFrame::kTabStripId));
    EXPECT_TRUE(frame->SecondToolBar().IsVisible());
    ASSERT_EQ(frame->GetItemCount(CMainFrame::kTabStripId), 1);
    EXPECT_EQ(frame->GetItemString(CMainFrame::kTabStripId, 0), "Window 1");

    // The tool window takes the right edge from the tab strip, the second toolbar and
    // the splitter; hiding it gives the space back.
    const int clientRight = frame->GetClientRect().right;
    EXPECT_TRUE(frame->RunWindowCommand(cmd::kToolWindowButton));
    ASSERT_TRUE(frame->DischargeToolWindow().IsVisible());
    // The expected edge in client coordinates: a client 1000 wide with a tool window 300 wide
    // would put it at 700.
    const int edge = clientRight - frame->DischargeToolWindow().GetWindowRect().Width();
    // Window rectangles are in screen coordinates, so the right side is converted before it is
    // compared with the edge. The y of 0 plays no part.
    const auto rightOf = [&](ui::Window& w) {
        return frame->ScreenToClient({w.GetWindowRect().right, 0}).x;
    };
    EXPECT_EQ(rightOf(frame->SplitterWindow()), edge);
    EXPECT_EQ(rightOf(frame->SecondToolBar()), edge);
    // The strip only has to stay left of the edge and may end before it, unlike the two windows
    // above, which have to meet it exactly.
    EXPECT_LE(frame->GetItemRect(CMainFrame::kTabStripId).right, edge);
    // The window command above and this call work the same switch, so one undoes the other.
    frame->ToggleDischargeToolWindow();
    EXPECT_EQ(rightOf(frame->SplitterWindow()), clientRight);

    // The summary window shown: both panes; hidden again: the container alone.
    frame->ToggleDischargeSummaryWindow();
    EXPECT_TRUE(frame->DischargeSummaryWindow().IsVisible());
    EXPECT_EQ(frame->SplitterWindow().SinglePane(), -1);
    frame->ToggleDischargeSummaryWindow();
    EXPECT_EQ(frame->SplitterWindow().SinglePane(), 0);

    // Closing the last window hides the strip and the second toolbar again.
    frame->CloseActiveSession();
    EXPECT_EQ(container.closed, 1);
    EXPECT_EQ(frame->GetItemCount(CMainFrame::kTabStripId), 0);
    EXPECT_FALSE(frame->IsItemVisible(CMainFrame::kTabStripId));
    EXPECT_FALSE(frame->SecondToolBar().IsVisible());
}

// The program's tool windows fill the frame's areas (the summary below its area's title
// strip); one that hides itself and sends "Tessaro.ToolWindow.Close" closes its area, and
// shows again with it.
TEST_F(FrameFixture, AToolWindowThatClosesItselfClosesItsArea) {
    ASSERT_TRUE(frame->CreateFrame());
    ui::Window tools, summary;
    // Both contents start 10 by 10, so a size that matches the area can only come from the frame's
    // own layout.
    ASSERT_TRUE(tools.Create(&frame->DischargeToolWindow(), {0, 0, 10, 10}, "",
                             ui::kStyleChild | ui::kStyleVisible));
    ASSERT_TRUE(summary.Create(&frame->DischargeSummaryWindow(), {0, 0, 10, 10}, "",
                               ui::kStyleChild | ui::kStyleVisible));
    frame->SetToolWindowContents(&tools, &summary);
    frame->ToggleDischargeToolWindow();
    frame->ToggleDischargeSummaryWindow();
    EXPECT_EQ(tools.GetClientRect().Width(), frame->DischargeToolWindow().GetClientRect().Width());
    constexpr int kTitleStrip = 20;
    // The summary fills its area except for the 20 pixels of the title strip; the tools above have
    // no strip in their way and are compared by width alone.
    EXPECT_EQ(summary.GetClientRect().Height(),
              frame->DischargeSummaryWindow().GetClientRect().Height() - kTitleStrip);
    // Hiding has to come before the message. The message carries two zeros and does not say which
    // window closed, so the frame can only tell by which content is no longer visible: here the
    // summary, while the tools stay open.
    summary.Show(false);
    frame->SendMessage(GetRegisteredMessages().toolWindowClose, 0, 0);
    EXPECT_FALSE(frame->DischargeSummaryWindow().IsVisible());
    EXPECT_TRUE(frame->DischargeToolWindow().IsVisible());
    EXPECT_EQ(frame->SplitterWindow().SinglePane(), 0);
    // The content hid itself, so showing the area alone would leave it empty; the toggle has to
    // show both.
    frame->ToggleDischargeSummaryWindow();
    EXPECT_TRUE(frame->DischargeSummaryWindow().IsVisible());
    EXPECT_TRUE(summary.IsVisible());
    // The frame holds pointers to two locals and outlives them, so they are taken back before this
    // scope ends.
    frame->SetToolWindowContents(nullptr, nullptr);
}

TEST_F(FrameFixture, ASmallWindowKeepsTheSummaryInsideAndTheToolbarsApart) {
    ASSERT_TRUE(frame->CreateFrame());
    frame->ToggleDischargeSummaryWindow();
    frame->ToggleDischargeToolWindow();
    // Both corners are converted to client coordinates before they are compared. The last
    // condition rejects a window squeezed to no height, which would otherwise count as inside.
    const auto insideClient = [&](ui::Window& w) {
        const ui::Rect r = w.GetWindowRect();
        const ui::Point tl = frame->ScreenToClient({r.left, r.top});
        const ui::Point br = frame->ScreenToClient({r.right, r.bottom});
        const ui::Rect c = frame->GetClientRect();
        return tl.x >= c.left && tl.y >= c.top && br.x <= c.right && br.y <= c.bottom && br.y > tl.y;
    };
    // The top left corner is kept through all sizes, so only width and height change.
    const ui::Rect at = frame->GetWindowRect();
    // Goes small, large, then far too small: the second size shows that the layout recovers, and
    // at 300 by 200 the frame has to hold its minimum size instead.
    for (const ui::Size size : {ui::Size{640, 480}, ui::Size{1200, 820}, ui::Size{300, 200}}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        frame->Move({at.left, at.top, at.left + size.cx, at.top + size.cy});
        // Lays out at once, so the checks do not depend on a size event that may still be waiting.
        frame->UpdateLayout();
        EXPECT_TRUE(frame->DischargeSummaryWindow().IsVisible());
        EXPECT_TRUE(insideClient(frame->DischargeSummaryWindow()));
        // The toolbar ends before the tool window begins.
        EXPECT_LE(frame->MainToolBar().GetWindowRect().right, frame->DischargeToolWindow().GetWindowRect().left);
        EXPECT_GE(frame->GetWindowRect().Width(), CMainFrame::kMinimumWidth);
        EXPECT_GE(frame->GetWindowRect().Height(), CMainFrame::kMinimumHeight);
    }
}

TEST_F(FrameFixture, PlacementIsStoredOnDestroyAndRestoredByTheNextFrame) {
    VexLib::CollectionRef wp = app.Settings().Root().GetNode("WP");
    wp.SetValue("x", VexLib::Variant::I4(40));
    wp.SetValue("y", VexLib::Variant::I4(30));
    wp.SetValue("w", VexLib::Variant::I4(900));
    wp.SetValue("h", VexLib::Variant::I4(640));
    wp.SetValue("showCmd", VexLib::Variant::Int(1));
    // The placement is read while the window is created, so the values above have to be stored
    // before this call.
    ASSERT_TRUE(frame->CreateFrame());
    EXPECT_FALSE(frame->IsMaximized());
    EXPECT_EQ(frame->GetWindowRect().Width(), 900);
    EXPECT_EQ(frame->GetWindowRect().Height(), 640);
    frame->Move({70, 50, 70 + 800, 50 + 600});
    // The actual rectangle is read back because the desktop may place a window elsewhere than
    // asked. The next frame is compared with this one, not with 70 and 50.
    const ui::Rect moved = frame->GetWindowRect();
    frame->Destroy();
    ui::Application::Instance()->ProcessPendingEvents();
    // The moved width of 800 has replaced the 900 stored at the start. The default of 0 makes a
    // missing value fail the check.
    EXPECT_EQ(wp.PeekValue("w", VexLib::Variant::I4(0)).ToInt64(), 800);
    EXPECT_EQ(wp.PeekValue("showCmd", VexLib::Variant::Int(0)).ToInt64(), 1);

    // A restart: the next frame opens where the last one was.
    CMainFrame next(app);
    // Uses the same application object and so the same settings, which is what makes it a restart
    // as far as the placement is concerned.
    ASSERT_TRUE(next.CreateFrame());
    EXPECT_EQ(next.GetWindowRect().left, moved.left);
    EXPECT_EQ(next.GetWindowRect().top, moved.top);
    EXPECT_EQ(next.GetWindowRect().Width(), moved.Width());
    EXPECT_EQ(next.GetWindowRect().Height(), moved.Height());
    next.Destroy();
    ui::Application::Instance()->ProcessPendingEvents();

    // Reset settings remove "WP": nothing is stored then.
    CMainFrame third(app);
    ASSERT_TRUE(third.CreateFrame());
    // Removed while the window is open, so its end has to notice that "WP" is gone and not write
    // it anew.
    app.Settings().Root().RemoveAll();
    third.Destroy();
    // FindNode answers null for a node that is not there, so the check shows that the end of the
    // frame has not made one.
    EXPECT_TRUE(app.Settings().Root().FindNode("WP").IsNull());
}

TEST_F(FrameFixture, MissingOrOddPlacementOpensMaximized) {
    // The first pass has a usable x of 10 and show command 2, the second show command 3 with an x
    // of -1. Both have to end maximized.
    for (int show : {2, 3}) {
        VexLib::CollectionRef wp = app.Settings().Root().GetNode("WP");
        wp.SetValue("x", VexLib::Variant::I4(show == 2 ? 10 : -1));
        wp.SetValue("y", VexLib::Variant::I4(10));
        wp.SetValue("w", VexLib::Variant::I4(700));
        wp.SetValue("h", VexLib::Variant::I4(500));
        wp.SetValue("showCmd", VexLib::Variant::Int(show));
        // A new frame for each pass, since the stored placement is read once, on creation. Its end
        // may store values again, so each pass first writes all five.
        CMainFrame f(app);
        ASSERT_TRUE(f.CreateFrame());
        EXPECT_EQ(f.PlacementShowCommand(), CMainFrame::kShowMaximized) << show;
        f.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
}

// What each named command is specified to do with an active window.
struct Expected {
    const char* name;
    const char* argument;  // null: no arguments
    FrameOp frameOp;       // kNone: a window operation
    Call call;             // the window's operation
    bool notify;           // catalogue notification 1 afterwards
};

// Two tests walk this table, one with an active window and one without. A row with kNone is
// checked against the window's recorded call, any other against the hook. "SelectFile" has two
// rows: "12" arrives as 12, and "x", which is no number, as 0. A new named command needs a row
// here and a new total in the test below.
const Expected kCommands[] = {
    {"FileOpen", nullptr, FrameOp::kOpenDataFiles, {}, false},
    {"OpenDataFile", "/data/a.tsd", FrameOp::kOpenFile, {}, false},
    {"FileNew", nullptr, FrameOp::kNewConnectionAuto, {}, false},
    {"FileNewManual", nullptr, FrameOp::kNewConnectionManual, {}, false},
    {"AppSettings", nullptr, FrameOp::kShowAppSettings, {}, false},
    {"DownloadAll", nullptr, FrameOp::kNone, {SessionOp::kDownloadRecorderFiles, 0, 0}, false},
    {"DownloadNew", nullptr, FrameOp::kNone, {SessionOp::kDownloadRecorderFiles, 1, 0}, false},
    {"DownloadSelected", nullptr, FrameOp::kNone, {SessionOp::kDownloadRecorderFiles, 2, 0}, false},
    {"FormatRecorder", nullptr, FrameOp::kNone, {SessionOp::kFormatRecorder, 0, 0}, false},
    {"UpdateFirmware", nullptr, FrameOp::kNone, {SessionOp::kUpdateFirmware, 0, 0}, false},
    {"SetTime", nullptr, FrameOp::kNone, {SessionOp::kSetInstrumentTime, 0, 0}, true},
    {"CompassCalibration", nullptr, FrameOp::kNone, {SessionOp::kCalibrateCompass, 0, 0}, true},
    {"BeamCheck", nullptr, FrameOp::kNone, {SessionOp::kRunBeamCheck, 0, 0}, false},
    {"LoopMethod", nullptr, FrameOp::kNone, {SessionOp::kRunLoopTest, 0, 0}, false},
    {"SiteInformation", nullptr, FrameOp::kNone, {SessionOp::kEditSiteInformation, 0, 0}, true},
    {"SystemSettings", nullptr, FrameOp::kNone, {SessionOp::kEditSystemSettings, 0, 0}, false},
    {"DisplaySettings", nullptr, FrameOp::kNone, {SessionOp::kEditDisplaySettings, 0, 0}, false},
    {"DischargeMeasurement", nullptr, FrameOp::kNone, {SessionOp::kEditMeasurementSettings, 0, 0}, false},
    {"Start", nullptr, FrameOp::kNone, {SessionOp::kChangeProcessStep, 3, 1}, false},
    {"ChangeMeasurementMethod", nullptr, FrameOp::kNone, {SessionOp::kChooseMeasurementMethod, 0, 0}, false},
    {"RecordRawData", nullptr, FrameOp::kNone, {SessionOp::kToggleRawRecording, 0, 0}, false},
    {"DownloadRawData", nullptr, FrameOp::kNone, {SessionOp::kToggleRawDownload, 0, 0}, false},
    {"SystemTest", nullptr, FrameOp::kNone, {SessionOp::kRunSystemTest, 0, 0}, true},
    {"ChooseGpsApp", nullptr, FrameOp::kNone, {SessionOp::kChooseGpsApplication, 0, 0}, false},
    {"SelectFile", "12", FrameOp::kNone, {SessionOp::kToggleRecorderFile, 12, 0}, false},
    {"SelectFile", "x", FrameOp::kNone, {SessionOp::kToggleRecorderFile, 0, 0}, false},
    {"ShowQuickStart", nullptr, FrameOp::kShowQuickStart, {}, false},
    {"ShowManual", nullptr, FrameOp::kShowManual, {}, false},
    {"SelectCtdFile", "3", FrameOp::kNone, {SessionOp::kToggleCtdFile, 3, 0}, false},
    {"EdgeSettings", nullptr, FrameOp::kNone, {SessionOp::kEditEdgeSettings, 0, 0}, false},
    {"ProfileExtrapolationSettings", nullptr, FrameOp::kNone, {SessionOp::kEditExtrapolationSettings, 0, 0}, false},
    {"ChangeUnits", nullptr, FrameOp::kChangeUnits, {}, false},
    {"ChangeGpsSelect", nullptr, FrameOp::kNone, {SessionOp::kChooseGpsSelect, 0, 0}, false},
    {"ChangeCompositeTracks", nullptr, FrameOp::kNone, {SessionOp::kChooseCompositeTracks, 0, 0}, false},
    {"SmbaMethod", nullptr, FrameOp::kNone, {SessionOp::kRunSmbaTest, 0, 0}, false},
    {"ChangeHeadingSource", nullptr, FrameOp::kNone, {SessionOp::kChooseHeadingSource, 0, 0}, false},
    {"OpenSiteInformation", nullptr, FrameOp::kNone, {SessionOp::kOpenSiteInformation, 0, 0}, true},
    {"SaveSiteInformation", nullptr, FrameOp::kNone, {SessionOp::kSaveSiteInformation, 0, 0}, true},
    {"OpenCompassCal", nullptr, FrameOp::kNone, {SessionOp::kOpenCompassCalibration, 0, 0}, true},
    {"ManualConfiguration", nullptr, FrameOp::kNone, {SessionOp::kConfigureManually, 0, 0}, false},
};

TEST_F(FrameFixture, EveryNamedCommandRunsItsOperationOnTheActiveWindowOrTheFrame) {
    ASSERT_TRUE(frame->CreateFrame());
    // Binds the command names to this frame; the calls to Dispatch below reach it only through
    // this registration.
    app.Commands().RegisterApplicationCommands(frame.get());
    // The second window is the active one, so an operation sent to the first window by mistake
    // shows up.
    Open(2, 1);
    FakeWindow& active = *owned[1];
    // Keyed by name, so a command with two rows counts once in the total below.
    std::map<std::string, int> seen;
    for (const Expected& e : kCommands) {
        SCOPED_TRACE(std::string(e.name) + " " + (e.argument ? e.argument : ""));
        ++seen[e.name];
        VexLib::CollectionRef args;
        // The argument travels as the first item of a collection. A row without one passes null to
        // Dispatch, not an empty collection.
        if (e.argument) args.Append(VexLib::Variant::Text(e.argument));
        // Both logs are emptied for each row, so the sizes checked below belong to this one
        // dispatch.
        hooked.clear();
        active.calls.clear();
        // The total keeps growing over the rows, so the check takes the difference.
        const int notices = catalogNotices;
        EXPECT_EQ(app.Commands().Dispatch(e.name, e.argument ? args.Get() : nullptr), 1);
        if (e.frameOp != FrameOp::kNone) {
            ASSERT_EQ(hooked.size(), 1u);
            EXPECT_EQ(hooked[0].first, e.frameOp);
            // The argument reaches the hook as its text; without an argument the text is empty.
            EXPECT_EQ(hooked[0].second, e.argument ? e.argument : "");
            EXPECT_TRUE(active.calls.empty());
        } else {
            EXPECT_TRUE(hooked.empty());
            ASSERT_EQ(active.calls.size(), 1u);
            EXPECT_EQ(active.calls[0], e.call);
        }
        EXPECT_EQ(catalogNotices - notices, e.notify ? 1 : 0);
        EXPECT_TRUE(owned[0]->calls.empty());  // only the active window
    }
    // "Start" follows the chosen measurement method.
    active.calls.clear();
    // With the default status of 0, "Start" is the step change in the table; with 2 it runs the
    // loop test and with 3 the SMBA test.
    active.methodStatus = 2;
    app.Commands().Dispatch("Start", nullptr);
    active.methodStatus = 3;
    app.Commands().Dispatch("Start", nullptr);
    EXPECT_EQ(active.calls, (std::vector<Call>{{SessionOp::kRunLoopTest, 0, 0}, {SessionOp::kRunSmbaTest, 0, 0}}));

    // The two tool windows and "hRestart" are the frame's own (listed with the table's
    // other 38 names they make all 42).
    seen["DischargeTools"] = seen["DischargeSummary"] = seen["hRestart"] = 1;
    EXPECT_EQ(seen.size(), 42u);
    EXPECT_EQ(app.Commands().Dispatch("DischargeTools", nullptr), 1);
    EXPECT_TRUE(frame->DischargeToolWindow().IsVisible());
    EXPECT_EQ(app.Commands().Dispatch("DischargeSummary", nullptr), 1);
    EXPECT_TRUE(frame->DischargeSummaryWindow().IsVisible());
    // 0 and 43 lie just outside the command numbers. They answer 0, for not handled, where a known
    // number answers 1 even if it does nothing.
    EXPECT_EQ(frame->OnCommand(0, nullptr), 0);
    EXPECT_EQ(frame->OnCommand(43, nullptr), 0);
}

TEST_F(FrameFixture, WithoutAWindowOrATargetCommandsAreHandledAndDoNothing) {
    ASSERT_TRUE(frame->CreateFrame());
    app.Commands().RegisterApplicationCommands(frame.get());
    // A container is set but is empty, which is a different state from having no container at all.
    Open(0, -1);
    for (const Expected& e : kCommands) {
        hooked.clear();
        // No arguments are passed, not even for the rows that have one, so a missing argument has
        // to be harmless too.
        EXPECT_EQ(app.Commands().Dispatch(e.name, nullptr), 1) << e.name;
        // Only the frame's own commands reach a hook.
        EXPECT_EQ(hooked.size(), e.frameOp != FrameOp::kNone && e.frameOp != FrameOp::kChangeUnits ? 1u : 0u)
            << e.name;
    }
    // Rows such as "SetTime" notify after working on a window; with no window there is nothing to
    // announce.
    EXPECT_EQ(catalogNotices, 0);

    // A frame without hooks: its later operations are not yet available and do nothing.
    CMainFrame bare(app);
    ASSERT_TRUE(bare.CreateFrame());
    // Operations the frame carries out itself count as available without a hook.
    EXPECT_TRUE(bare.IsAvailable(FrameOp::kToggleDischargeTools));
    EXPECT_TRUE(bare.IsAvailable(FrameOp::kToggleUiModeAndRestart));
    EXPECT_FALSE(bare.IsAvailable(FrameOp::kOpenDataFiles));
    EXPECT_FALSE(bare.IsAvailable(FrameOp::kAskCyclePeriod));
    // Every number answers 1 even though no hook is set. None of these may ask for a restart,
    // which the next line checks.
    for (int n = 1; n <= 41; ++n) EXPECT_EQ(bare.OnCommand(n, nullptr), 1) << n;
    EXPECT_FALSE(app.GetRestart());
    bare.Destroy();
}

TEST_F(FrameFixture, CommandsNotYetAvailableAreShownDisabledAndSaySoOnce) {
    CMainFrame bare(app);
    ASSERT_TRUE(bare.CreateFrame());
    ui::ToolBar& bar = bare.MainToolBar();
    // Each of these buttons depends on a hook, and this frame has none.
    const int unavailable[] = {cmd::kNewConnection, cmd::kOpenFiles,  cmd::kArchive,    cmd::kFileManager,
                               cmd::kGisFile,       cmd::kCtdFiles,   cmd::kMethodFile, cmd::kAppSettings};
    for (int id : unavailable) EXPECT_FALSE(bar.IsButtonEnabled(id)) << id;
    // The frame's own windows are there from the start.
    EXPECT_TRUE(bar.IsButtonEnabled(cmd::kToolWindow));
    EXPECT_TRUE(bar.IsButtonEnabled(cmd::kSummaryWindow));
    EXPECT_TRUE(bar.IsButtonEnabled(cmd::kLanguage));

    // The capture begins after the frame is created, so lines logged during creation are not
    // counted.
    LogCapture log;
    auto notAvailable = [&] {
        size_t n = 0;
        // Each call counts over all lines captured so far, so the expected number rises from 1 to
        // 2 and does not start again.
        for (const auto& line : log.Lines()) n += line.message.find("not available yet") != std::string::npos;
        return n;
    };
    // Three requests by two routes lead to one log line, because the frame remembers by operation,
    // not by command, what it has already said.
    EXPECT_TRUE(bare.RunWindowCommand(cmd::kOpenFiles));
    EXPECT_TRUE(bare.RunWindowCommand(cmd::kOpenFiles));
    EXPECT_EQ(bare.OnCommand(1, nullptr), 1);  // "FileOpen": the same operation
    EXPECT_EQ(notAvailable(), 1u);
    EXPECT_TRUE(bare.ToldUnavailable(FrameOp::kOpenDataFiles));
    // Another operation gets a line of its own, so the note is once for each operation and not
    // once for the frame.
    EXPECT_TRUE(bare.RunWindowCommand(cmd::kAbout));
    EXPECT_EQ(notAvailable(), 2u);

    // A hook that lands enables its button.
    bare.SetHook(FrameOp::kOpenDataFiles, [](const std::string&, int) { return 1; });
    // The button is updated by SetHook itself, with no layout or event in between, and only the
    // one whose operation has landed.
    EXPECT_TRUE(bar.IsButtonEnabled(cmd::kOpenFiles));
    EXPECT_FALSE(bar.IsButtonEnabled(cmd::kGisFile));
    // This button opens a menu with two kinds of file. One hook is enough to enable it; the loop
    // file's operation is still without one.
    bare.SetHook(FrameOp::kLoadSmbaMethodFile, [](const std::string&, int) { return 1; });
    EXPECT_TRUE(bar.IsButtonEnabled(cmd::kMethodFile));
    bare.Destroy();
}

TEST_F(FrameFixture, AFolderOfOlderFilesOpensItsAdpFilesThenItsSdsFiles) {
    ASSERT_TRUE(frame->CreateFrame());
    TempFolder folder;
    // The mixed case of "a.ADP" shows that the extension is compared without regard to case, and
    // the text file has to be passed over. The content does not matter, because the hook only
    // records the path.
    for (const char* name : {"b.adp", "a.ADP", "c.sds", "0.txt", "z.sds"})
        std::ofstream(folder.File(name)) << "x";
    std::filesystem::create_directories(folder.File("d.adp"));  // a folder is no file
    Open(2, 0);
    hooked.clear();
    // The result counts the files handed over: two ADP and two SDS files make 4, without the text
    // file and the folder.
    EXPECT_EQ(frame->OpenLegacyFolder(folder.Path()), 4);
    std::vector<std::string> opened;
    // Filtered by operation, so only the opening of files is compared, in the order it happened.
    for (const auto& [op, text] : hooked)
        if (op == FrameOp::kOpenFile) opened.push_back(text);
    EXPECT_EQ(opened, (std::vector<std::string>{folder.File("a.ADP"), folder.File("b.adp"),
                                                folder.File("c.sds"), folder.File("z.sds")}));
    // The hooks open nothing, so the container still has its two windows. The first was active,
    // and the last one, index 1, has to be shown now.
    EXPECT_EQ(container.active, 1) << "the last tab shown";
    // A missing folder counts as no files and raises nothing.
    EXPECT_EQ(frame->OpenLegacyFolder(folder.File("missing")), 0);
}

TEST_F(FrameFixture, AcceleratorsLeaveTextKeysToEditableControls) {
    ASSERT_TRUE(frame->CreateFrame());
    // Ctrl+O, Ctrl+N and Ctrl+Shift+N reach their operations and are consumed: Ctrl+N
    // the automatic search, Ctrl+Shift+N the manual connection the start page names.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'O', ui::kModControl));
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'N', ui::kModControl));
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'N', ui::kModControl | ui::kModShift));
    ASSERT_EQ(hooked.size(), 3u);
    EXPECT_EQ(hooked[0].first, FrameOp::kOpenDataFiles);
    EXPECT_EQ(hooked[1].first, FrameOp::kNewConnectionAuto);
    EXPECT_EQ(hooked[2].first, FrameOp::kNewConnectionManual);
    // Ctrl+T toggles the tool window; an unhandled key of the table is consumed.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'T', ui::kModControl));
    EXPECT_TRUE(frame->DischargeToolWindow().IsVisible());
    // Ctrl+F5 is in the table without an operation behind it, but is still kept from the focused
    // control.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, ui::kKeyF1 + 4, ui::kModControl));
    // A key outside the table is left for whatever has the focus.
    EXPECT_FALSE(Key(ui::kMsgKeyDown, 'Q', ui::kModControl));

    // With no text field focused Ctrl+C compresses and Return is taken.
    hooked.clear();
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'C', ui::kModControl));
    // Return is taken but runs nothing, which is why only the compress call is logged.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, ui::kKeyReturn, 0));
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].first, FrameOp::kCompressActiveFiles);

    // An edit field with the focus keeps copy, cut, paste, undo and Return.
    ASSERT_TRUE(frame->ContainerWindow().CreateControl(ui::ControlKind::Edit, 77, {4, 4, 200, 28}, "text"));
    // The field is a child of the container and not of the frame, so the frame has to look at
    // whichever control has the focus, however deep.
    frame->ContainerWindow().FocusItem(77);
    // The focus change has to be delivered before the keys are tried, since the answer depends on
    // it.
    ui::Application::Instance()->ProcessPendingEvents();
    hooked.clear();
    // Shift+Insert is the older key for paste and has to be left to the field just like Ctrl+V.
    // False lets the key go on to the control.
    for (auto [key, mods] : std::vector<std::pair<int, int64_t>>{{'C', ui::kModControl},
                                                                  {'V', ui::kModControl},
                                                                  {'X', ui::kModControl},
                                                                  {'Z', ui::kModControl},
                                                                  {ui::kKeyInsert, ui::kModShift},
                                                                  {ui::kKeyReturn, 0}})
        EXPECT_FALSE(Key(ui::kMsgKeyDown, key, mods)) << key;
    EXPECT_TRUE(hooked.empty());
    // Other keys still work from the field.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'O', ui::kModControl));
    // A read-only field edits nothing: the frame takes the keys again.
    frame->ContainerWindow().DestroyItem(77);
    // A focused edit field is not enough to keep the keys: with the read-only style the frame
    // treats it like any other control.
    frame->ContainerWindow().CreateControl(ui::ControlKind::Edit, 78, {4, 4, 200, 28}, "",
                                           ui::kStyleVisible | ui::kCtlReadOnly);
    frame->ContainerWindow().FocusItem(78);
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'V', ui::kModControl));
}

TEST_F(FrameFixture, CtrlDigitOpensTheRecentFileAtThatPositionOnKeyUp) {
    ASSERT_TRUE(frame->CreateFrame());
    // Each added file goes to the front, so the list reads 1, 2, 3, 4 in the end and the digit in
    // the name is the file's position.
    for (const char* path : {"/d/4.tsd", "/d/3.tsd", "/d/2.tsd", "/d/1.tsd"}) app.AddRecentFile(path);
    EXPECT_FALSE(Key(ui::kMsgKeyUp, '2', 0));  // without Ctrl
    EXPECT_TRUE(Key(ui::kMsgKeyUp, '2', ui::kModControl));
    EXPECT_TRUE(Key(ui::kMsgKeyUp, 0x61, ui::kModControl));  // number pad 1
    // Only four files were added, so there is no fifth. Positions count from 1, so 0 names none
    // either. Both keys are passed on.
    EXPECT_FALSE(Key(ui::kMsgKeyUp, '5', ui::kModControl));
    EXPECT_FALSE(Key(ui::kMsgKeyUp, '0', ui::kModControl));
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[0], std::make_pair(FrameOp::kOpenFile, std::string("/d/2.tsd")));
    EXPECT_EQ(hooked[1], std::make_pair(FrameOp::kOpenFile, std::string("/d/1.tsd")));
}

TEST_F(FrameFixture, LanguageMenuSwitchesEveryTextOfTheFrame) {
    ASSERT_TRUE(frame->CreateFrame());
    Open(1, 0);
    std::vector<std::string> items;
    // Takes the place of the popup menu: the frame gets the returned id as the chosen item. It
    // runs while the button is pressed, so the items are complete when PressButton returns.
    ui::SetMenuHook([&](const ui::Menu& m) {
        for (const auto& item : m.Items()) items.push_back(item.text);
        return cmd::kMenuLanguageFirst + 6;  // Deutsch
    });
    frame->MainToolBar().PressButton(cmd::kLanguage);
    // The position in the menu is the language number, from 0 to 16, so choosing the first id plus
    // 6 sets language 6.
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items[6], "Deutsch");
    // Every choice has texts of its own: none is marked as showing English.
    EXPECT_EQ(items[0], "English(US)");
    EXPECT_EQ(items[1], "English(UK)");
    EXPECT_EQ(items[4], "中文");
    EXPECT_EQ(items[8], "한국어");
    EXPECT_EQ(items[10], "Português (Br)");
    EXPECT_EQ(items[11], "Türkçe");
    EXPECT_EQ(items[12], "Magyar");
    EXPECT_EQ(items[13], "Afrikaans");
    EXPECT_EQ(items[14], "Español(Mexico)");
    EXPECT_EQ(items[15], "Polski");
    EXPECT_EQ(items[16], "Русский");
    EXPECT_EQ(items[5], "Français");
    EXPECT_EQ(app.GetLanguage(), 6);
    EXPECT_EQ(frame->DischargeSummaryWindow().GetText(), "Abflussübersicht");
    EXPECT_EQ(frame->MainToolBar().TooltipText(cmd::kOpenFiles), "Datei öffnen (Strg+O)");
    EXPECT_EQ(frame->SecondToolBar().TooltipText(cmd::kCloseWindow), "Dieses Fenster schließen");
    // The culture reached the service callback, so the file manager follows without the frame
    // knowing its window.
    EXPECT_EQ(culture, "de");
    // One switch gives one notification, although texts, tooltips and the start page all change.
    EXPECT_EQ(catalogNotices, 1);
    EXPECT_EQ(container.refreshes, 1);
    // The documentation menu is built in the new language.
    items.clear();
    ui::SetMenuHook([&](const ui::Menu& m) {
        for (const auto& item : m.Items()) items.push_back(item.text);
        return cmd::kMenuQuickStart;
    });
    frame->MainToolBar().PressButton(cmd::kDocumentation);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], "Kurzanleitung anzeigen");
    EXPECT_EQ(hooked.back().first, FrameOp::kShowQuickStart);
    // The same language again reloads the texts without a change; back to English.
    frame->SwitchLanguage(6);
    EXPECT_EQ(frame->DischargeSummaryWindow().GetText(), "Abflussübersicht");
    EXPECT_EQ(catalogNotices, 2);
    frame->SwitchLanguage(0);
    EXPECT_EQ(frame->DischargeSummaryWindow().GetText(), "Discharge Summary");
    EXPECT_EQ(culture, "en-US");
    app.Language().SetLanguage(0);
}

TEST_F(FrameFixture, MethodFileMenuLoadsTheChosenKind) {
    ASSERT_TRUE(frame->CreateFrame());
    int answer = cmd::kMenuSmbaFile;
    // The answer is captured by reference, so this one hook serves all three presses with a
    // different choice each time.
    ui::SetMenuHook([&](const ui::Menu&) { return answer; });
    frame->MainToolBar().PressButton(cmd::kMethodFile);
    answer = cmd::kMenuLoopFile;
    frame->MainToolBar().PressButton(cmd::kMethodFile);
    answer = 0;  // dismissed
    frame->MainToolBar().PressButton(cmd::kMethodFile);
    // The dismissed menu adds nothing: three presses, two calls.
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[0].first, FrameOp::kLoadSmbaMethodFile);
    EXPECT_EQ(hooked[1].first, FrameOp::kLoadLoopMethodFile);
}

TEST_F(FrameFixture, SessionCyclingNeedsAdminModeSixteen) {
    ASSERT_TRUE(frame->CreateFrame());
    Open(3, 0);
    std::vector<std::string> boxes;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        // Text and caption are joined with a bar, so an expected string that ends in the bar means
        // an empty caption.
        boxes.push_back(r.text + "|" + r.caption);
        return 1;
    });
    // 15 is the highest level that is still refused, one below the 16 used later.
    for (int level : {1, 15}) {
        app.SetAdminMode(static_cast<uint8_t>(level));
        // F3 is consumed even when cycling is refused, so the key does not go on to a control.
        EXPECT_TRUE(Key(ui::kMsgKeyDown, ui::kKeyF1 + 2, 0));
        EXPECT_FALSE(frame->IsCycling());
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enable Admin mode|", "Please enable Admin mode|"}));
    // The level is checked before the period is asked for.
    EXPECT_TRUE(hooked.empty());

    app.SetAdminMode(16);
    period = 0;  // the period dialog cancelled
    // With the level right the period is asked for, but an answer of 0 leaves cycling off.
    frame->ToggleSessionCycling();
    EXPECT_FALSE(frame->IsCycling());
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].first, FrameOp::kAskCyclePeriod);
    period = 1000;
    frame->ToggleSessionCycling();
    EXPECT_TRUE(frame->IsCycling());
    // Each tick activates the next window.
    ui::Application::Instance()->PumpEvents(1400, nullptr, [&] { return container.active != 0; });
    // The wait of 1400 is longer than one period of 1000 and shorter than two, and it stops at the
    // first change. So the active window moves from 0 to 1 and no further.
    EXPECT_EQ(container.active, 1);
    // The same call ends cycling, so no tick moves the windows after this test.
    frame->ToggleSessionCycling();
    EXPECT_FALSE(frame->IsCycling());
    // Still the two boxes from the refused levels: level 16 brings up none.
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(FrameFixture, SessionAndPageNavigationWrapsAround) {
    ASSERT_TRUE(frame->CreateFrame());
    frame->ActivateNextSession(1);  // no container windows: nothing
    // The last of three windows is active, so one step forward has to wrap to the first.
    Open(3, 2);
    EXPECT_TRUE(Key(ui::kMsgKeyDown, ui::kKeyTab, ui::kModControl));
    EXPECT_EQ(container.active, 0);
    // The tab strip follows the container, so both show the same window.
    EXPECT_EQ(frame->GetCurSel(CMainFrame::kTabStripId), 0);
    // From index 0 one step back is -1, which wraps to 2.
    frame->ActivateNextSession(-1);
    EXPECT_EQ(container.active, 2);
    frame->SelectSessionTab(7);  // outside: ignored
    EXPECT_EQ(container.active, 2);

    // PageUp from the first page goes to the last and tells the Session (event 12).
    FakeWindow& w = *owned[2];
    // The fake window has four tabs. From 0 back wraps to 3, and the next key forward wraps to 0;
    // the second number of each event is the page now selected.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, ui::kKeyPrior, 0));
    EXPECT_EQ(w.selected, 3);
    EXPECT_TRUE(Key(ui::kMsgKeyDown, ui::kKeyNext, 0));
    EXPECT_EQ(w.selected, 0);
    EXPECT_EQ(w.events, (std::vector<std::pair<int, int>>{{12, 3}, {12, 0}}));

    // Ctrl+Shift+X and Ctrl+Shift+T reach the active window.
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'X', ui::kModControl | ui::kModShift));
    EXPECT_TRUE(Key(ui::kMsgKeyDown, 'T', ui::kModControl | ui::kModShift));
    EXPECT_EQ(w.calls, (std::vector<Call>{{SessionOp::kTrimSamplesBeforeCursor, 0, 0},
                                          {SessionOp::kSyncStationsAndShowSamples, 0, 0}}));

    // Closing the active window activates the one now at the active index.
    frame->SecondToolBar().PressButton(cmd::kCloseWindow);
    EXPECT_EQ(container.closed, 1);
    EXPECT_EQ(frame->GetItemCount(CMainFrame::kTabStripId), 2);
    EXPECT_EQ(container.active, 1);
}

TEST_F(FrameFixture, ContainerEventsRetitleTabsAndShowLinkAnimation) {
    ASSERT_TRUE(frame->CreateFrame());
    Open(2, 0);
    // The frame registers itself as the event handler when it is given the container.
    ASSERT_EQ(container.handler, frame.get());
    FakeWindow& second = *owned[1];
    // Changing the window alone does not touch its tab; the text is read again when an event
    // arrives.
    second.title = "Live";
    second.live = true;
    // The event names the window by index and brings the picture to show: 11 is used because this
    // window has a live link.
    container.handler->OnSwcEvent(kSwcLinkAnimation, 1, 11);
    EXPECT_EQ(frame->GetItemString(CMainFrame::kTabStripId, 1), "Live");
    EXPECT_EQ(frame->TabImage(1), 11);
    second.live = false;
    container.handler->OnSwcEvent(kSwcLinkAnimation, 1, 12);
    // Once the link is gone the picture in the event, 12, is ignored.
    EXPECT_EQ(frame->TabImage(1), 1);  // its process number
    // A step change retitles the active window's tab.
    owned[0]->title = "Moving";
    owned[0]->process = 2;
    // This event gives no window of its own to look up, only two zeros; the frame updates the
    // active one, index 0.
    container.handler->OnSwcEvent(kSwcStepChanged, 0, 0);
    EXPECT_EQ(frame->GetItemString(CMainFrame::kTabStripId, 0), "Moving");
    EXPECT_EQ(frame->TabImage(0), 2);
    // The container answers null for index 9, and the frame has to let the event pass.
    container.handler->OnSwcEvent(kSwcLinkAnimation, 9, 1);  // no such window
    frame->Destroy();
    // The frame takes itself out on Destroy, because the container can outlive it and would
    // otherwise call a window that is gone.
    EXPECT_EQ(container.handler, nullptr);
}

TEST_F(FrameFixture, RestartCommandStoresTheOtherModeAndCloses) {
    ASSERT_TRUE(frame->CreateFrame());
    app.Commands().RegisterApplicationCommands(frame.get());
    // The mode is shared by the whole process, so it is set here and not assumed.
    SetTabletMode(false);
    EXPECT_EQ(app.Commands().Dispatch("hRestart", nullptr), 1);
    EXPECT_TRUE(app.GetRestart());
    EXPECT_EQ(app.Settings().Root().FindNode("Tablet").PeekValue("UiMode", VexLib::Variant::Text("")).ToText(),
              "tablet");
    ui::Application& toolkit = *ui::Application::Instance();
    // The close is queued and not carried out inside the command, so the window is still there
    // when Dispatch returns. Only after the queue has run is it gone.
    toolkit.ProcessPendingEvents();  // the close request
    toolkit.ProcessPendingEvents();  // the quit it posts ends no loop here
    EXPECT_FALSE(frame->IsWindow());

    // From tablet mode the other mode is the desktop; the tablet frame has no caption,
    // opens maximized and toggles its placement on message 1678.
    SetTabletMode(true);
    CMainFrame second(app);
    ASSERT_TRUE(second.CreateFrame());
    // Tablet buttons are at least 32 high, to be hit with a finger.
    EXPECT_EQ(second.MainToolBar().ButtonHeight() >= 32, true);
    EXPECT_EQ(second.PlacementShowCommand(), CMainFrame::kShowMaximized);
    // The same message goes both ways: maximized to normal, then back.
    second.SendMessage(CMainFrame::kMsgToggleTabletMaximize);
    EXPECT_EQ(second.PlacementShowCommand(), CMainFrame::kShowNormal);
    second.SendMessage(CMainFrame::kMsgToggleTabletMaximize);
    EXPECT_EQ(second.PlacementShowCommand(), CMainFrame::kShowMaximized);
    // The stored word for the desktop is "PC".
    second.ToggleUiModeAndRestart();
    EXPECT_EQ(app.Settings().Root().FindNode("Tablet").PeekValue("UiMode", VexLib::Variant::Text("")).ToText(),
              "PC");
    // Ends the window directly, so the close that the toggle queued finds nothing left to do when
    // the queue runs.
    second.Destroy();
    toolkit.ProcessPendingEvents();
    // Put back because a frame made by a later test would otherwise be a tablet frame.
    SetTabletMode(false);
}

// Without a caption the tablet frame carries its own boxes: the menu box with the
// window's system menu at the band's left, the minimise-or-close box at its right edge.
TEST_F(FrameFixture, TheTabletFrameHasItsMenuAndMinimiseOrCloseBoxes) {
    SetTabletMode(true);
    {
        // The block ends this frame's life before the mode is set back, so it is never in the
        // wrong mode.
        CMainFrame tablet(app);
        ASSERT_TRUE(tablet.CreateFrame());
        ASSERT_NE(tablet.TabletMenuBox(), nullptr);
        ASSERT_NE(tablet.TabletCloseBox(), nullptr);
        const ui::Rect client = tablet.GetClientRect();
        const ui::Rect box = tablet.TabletCloseBox()->GetWindowRect();
        // Window rectangles are in screen coordinates, so the box's right side is converted before
        // it is compared with the client's.
        EXPECT_EQ(tablet.ScreenToClient({box.right, 0}).x, client.right);
        // The second toolbar has to end where the box begins or earlier, or the two would overlap.
        EXPECT_LE(tablet.ScreenToClient({tablet.SecondToolBar().GetWindowRect().right, 0}).x,
                  client.right - box.Width());
        // One box has two uses, told apart by where it is clicked. 10 is measured from the box's
        // own left side.
        tablet.TabletCloseBox()->Click(10);  // the left quarter minimises
        // Minimizing is only looked at after the queue has run.
        ui::Application::Instance()->ProcessPendingEvents();
        EXPECT_TRUE(tablet.IsMinimized());
        tablet.SendMessage(DrawHelp::kMsgSysCommand,
                           CMainFrame::kScRestore);  // as the menu posts it
        EXPECT_FALSE(tablet.IsMinimized());
        tablet.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    SetTabletMode(false);
    CMainFrame desktop(app);
    ASSERT_TRUE(desktop.CreateFrame());
    // A desktop frame has a caption with its own menu and buttons, so it makes no such box.
    EXPECT_EQ(desktop.TabletMenuBox(), nullptr);
    desktop.Destroy();
    ui::Application::Instance()->ProcessPendingEvents();
}

TEST(MainFrame, ProgramPictureIsOpaqueInsideItsBadgeOnly) {
    const ui::Bitmap icon = DrawProgramIcon(64);
    ASSERT_EQ(icon.Width(), 64);
    // The top 8 of the 32 bits are the opacity, so shifting by 24 leaves just that: 0 is fully
    // transparent and 0xFF opaque.
    EXPECT_EQ(icon.GetPixel(0, 0).argb >> 24, 0u);       // outside the round badge
    // This point is 18 pixels below the centre at 32, well inside a circle that fits a 64 pixel
    // square.
    EXPECT_EQ(icon.GetPixel(32, 50).argb >> 24, 0xFFu);  // inside it
}

}  // namespace
}  // namespace tessaro

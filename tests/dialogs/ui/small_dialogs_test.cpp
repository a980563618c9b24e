// The small dialogs headless: each one driven through its controls by a dialog hook,
// and reached from the main frame's keys, menus and named commands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/about_dlg.h"
#include "dialogs/ui/dlg_app_settings.h"
#include "dialogs/ui/dlg_pitch_roll.h"
#include "dialogs/ui/dlg_scale.h"
#include "dialogs/ui/dlg_set_time.h"
#include "dialogs/ui/program_dialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Runs each dialog with a hook and records every message box (answered with OK).
class DialogTest : public ::testing::Test {
protected:
    DialogTest() {
        localizer.SetLanguage(0);
        // The text and caption are kept in step, one of each for a box, and the OK answer lets the
        // dialog's own handler carry on at once.
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            captions.push_back(r.caption);
            return ui::kIdOk;
        });
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
    }
    ~DialogTest() override {
        // The hooks hold this fixture's address and have to be cleared before its members are
        // destroyed. The pending events are handled last, after the owner window has gone.
        ui::ClearTestHooks();
        owner.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // Arms the steps for one dialog. They run inside Run, so they may capture a test's locals by
    // reference, and they must close the dialog or Run does not return.
    void Hook(std::function<void(ui::Dialog&)> steps) {
        ui::SetDialogHook([steps](ui::Dialog& d) {
            // Clearing the hook destroys this lambda: the steps are copied out first.
            const std::function<void(ui::Dialog&)> run = steps;
            ui::SetDialogHook({});  // dialogs the steps open run without it
            run(d);
        });
    }

    Localizer localizer;
    ui::Window owner;
    std::vector<std::string> messages, captions;
};

// A catalog listener that writes down the code and value of the notices it gets, in order, so a
// test can tell an unchanged catalog (an empty list) from a changed one.
struct Notices : UiEventHandler {
    int32_t OnUiEvent(int32_t code, int32_t value) override {
        seen.emplace_back(code, value);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

TEST_F(DialogTest, ScaleRefusesARangeThatDoesNotRiseAndStaysOpen) {
    ParameterCatalog catalog(localizer, 0);
    Notices notices;
    catalog.AddListener(&notices);
    // A copy and not a reference, so that the later comparison is against the state before the
    // dialog and not against the entry itself.
    const ParameterEntry before = *catalog.FindEntry(10001);
    bool mirrorEnabled = true;
    Hook([&](ui::Dialog& d) {
        EXPECT_FALSE(d.IsItemEnabled(DlgScale::kMinimum));  // automatic at first
        d.ClickItem(DlgScale::kManual);
        EXPECT_TRUE(d.IsItemEnabled(DlgScale::kMinimum));
        mirrorEnabled = d.IsItemEnabled(DlgScale::kMirror);
        // The maximum must be strictly greater: 2 to 2 is refused, 2 to 3 passes. The step of 0
        // then brings the second refusal, and Cancel leaves without storing.
        d.SetItemText(DlgScale::kMinimum, "2");
        d.SetItemText(DlgScale::kMaximum, "2");
        d.ClickItem(DlgScale::kOk);
        EXPECT_TRUE(d.IsVisible());  // still open, for the maximum to be mended
        d.SetItemText(DlgScale::kMaximum, "3");
        d.SetItemText(DlgScale::kStep, "0");
        d.ClickItem(DlgScale::kOk);
        EXPECT_TRUE(d.IsVisible());
        d.ClickItem(DlgScale::kCancel);
    });
    EXPECT_EQ(ShowScaleDialog(&owner, catalog, 10001), ui::kIdCancel);
    EXPECT_FALSE(mirrorEnabled);  // no second axis
    EXPECT_EQ(messages, (std::vector<std::string>{"Maximum must be greater than Minimum",
                                                  "Step must be greater than 0"}));
    EXPECT_EQ(captions.front(), "Input Error");
    // Clicking Manual switched the control only. After two refused OKs and a Cancel the catalog
    // keeps its automatic setting and has told its listeners nothing.
    EXPECT_EQ(catalog.FindEntry(10001)->autoScale, before.autoScale);
    EXPECT_TRUE(notices.seen.empty());

    // A range with a step, mirrored to the other axis.
    Hook([&](ui::Dialog& d) {
        d.ClickItem(DlgScale::kManual);
        EXPECT_TRUE(d.IsItemEnabled(DlgScale::kMirror));
        d.SetItemText(DlgScale::kMinimum, "0");
        d.SetItemText(DlgScale::kMaximum, "3");
        d.SetItemText(DlgScale::kStep, "0.5");
        d.CheckItem(DlgScale::kMirror, true);
        d.ClickItem(DlgScale::kOk);
    });
    // The fourth argument names the other axis. It is what enables the mirror box, which was
    // disabled when the same dialog was opened without it.
    EXPECT_EQ(ShowScaleDialog(&owner, catalog, 10001, 10059), ui::kIdOk);
    // The order is part of the check: the mirrored axis 10059 is announced first, then 10001
    // itself, both with code 5.
    EXPECT_EQ(notices.seen, (std::vector<std::pair<int32_t, int32_t>>{{5, 10059}, {5, 10001}}));
    // Reopened: the same numbers, manual.
    Hook([&](ui::Dialog& d) {
        EXPECT_TRUE(d.IsItemChecked(DlgScale::kManual));
        // Reads the fields as numbers through the catalog's localizer, so the check does not
        // depend on how many decimals the text shows.
        EXPECT_DOUBLE_EQ(
            LocalizerUi::GetDlgItemLocalNumber(d, DlgScale::kMaximum, catalog.GetLocalizer()), 3.0);
        EXPECT_DOUBLE_EQ(
            LocalizerUi::GetDlgItemLocalNumber(d, DlgScale::kStep, catalog.GetLocalizer()), 0.5);
        d.ClickItem(DlgScale::kCancel);
    });
    ShowScaleDialog(&owner, catalog, 10001);
    // An id without a scale to edit gives 0, which differs from both the OK and the Cancel result.
    // No hook is armed for this call.
    EXPECT_EQ(ShowScaleDialog(&owner, catalog, 9999), 0);
    // The catalog holds a bare pointer, and the listener, declared after the catalog, is destroyed
    // before it. It is therefore taken off while both still exist.
    catalog.RemoveListener(&notices);
}

TEST_F(DialogTest, SetTimeShowsTheInstrumentsTimeAndReturnsThePickedOne) {
    DlgSetTime dlg;
    dlg.SetTime(StampOfPickerTime({2031, 9, 9, 1, 46, 40, 250}));
    Hook([&](ui::Dialog& d) {
        // PC time is the initial choice, so the pickers are disabled, yet they already show the
        // time handed over by SetTime.
        EXPECT_TRUE(d.IsItemChecked(DlgSetTime::kUsePcTime));
        EXPECT_FALSE(d.IsItemEnabled(DlgSetTime::kDate));
        EXPECT_FALSE(d.IsItemEnabled(DlgSetTime::kTime));
        const ui::DateTime shown = d.GetDateTime(DlgSetTime::kDate);
        EXPECT_EQ(shown.year, 2031);
        EXPECT_EQ(shown.day, 9);
        EXPECT_EQ(d.GetDateTime(DlgSetTime::kTime).minute, 46);
        // The click unchecks the box, and that enables the pickers.
        d.ClickItem(DlgSetTime::kUsePcTime);
        EXPECT_TRUE(d.IsItemEnabled(DlgSetTime::kDate));
        ui::DateTime t{};
        t.year = 2023, t.month = 5, t.day = 1;
        d.SetDateTime(DlgSetTime::kDate, t);
        // Date and time come from two separate pickers. The result must take the day from the
        // first and the hour, minute and second from the second.
        t.hour = 12, t.minute = 30, t.second = 15;
        d.SetDateTime(DlgSetTime::kTime, t);
        d.ClickItem(DlgSetTime::kSetTime);
    });
    ASSERT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_FALSE(dlg.UsePcTime());
    // EXPECT_NEAR works on doubles, hence the casts. The margin of 1 leaves room for a fraction
    // lost on the way through the pickers.
    EXPECT_NEAR(double(dlg.GetTime()), double(CalendarToTime(2023, 5, 1, 12, 30, 15)), 1.0);

    // "Use PC time" left checked: the time chosen is the PC's (passed on as -1).
    DlgSetTime pc;
    Hook([](ui::Dialog& d) { d.ClickItem(DlgSetTime::kSetTime); });
    ASSERT_EQ(pc.Run(&owner), ui::kIdOk);
    EXPECT_TRUE(pc.UsePcTime());
    // The same object is run a second time, so an earlier OK must not decide the result of the
    // later Cancel.
    Hook([](ui::Dialog& d) { d.ClickItem(DlgSetTime::kCancel); });
    EXPECT_EQ(pc.Run(&owner), ui::kIdCancel);
}

TEST_F(DialogTest, PitchAndRollGiveSymmetricLimits) {
    // A null pitch or roll means that the field is left as the dialog proposed it. The four limits
    // are lowest and highest pitch, then lowest and highest roll. In the last row the sign of -20
    // is dropped, giving -20 to 20, and text that is no number counts as 0, giving 0 to 0.
    struct Case {
        const char *pitch, *roll;
        PitchRollLimits limits;
    } cases[] = {
        {nullptr, nullptr, {-15, 15, -15, 15}},  // OK without changes
        {"20", "10", {-20, 20, -10, 10}},
        {"-20", "abc", {-20, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        Hook([&](ui::Dialog& d) {
            // Checked in every round: the proposal is 15 again even after a round that entered 20,
            // so an entry is not carried over to the next dialog.
            EXPECT_EQ(d.GetItemText(DlgPitchRoll::kPitch), "15");
            if (c.pitch) d.SetItemText(DlgPitchRoll::kPitch, c.pitch);
            if (c.roll) d.SetItemText(DlgPitchRoll::kRoll, c.roll);
            d.ClickItem(DlgPitchRoll::kOk);
        });
        // All zeros match none of the rows, so limits that were never filled in fail the
        // comparison.
        PitchRollLimits limits{0, 0, 0, 0};
        EXPECT_TRUE(AskExpectedPitchRoll(&owner, &limits));
        EXPECT_EQ(limits, c.limits) << (c.pitch ? c.pitch : "unchanged");
    }
    Hook([](ui::Dialog& d) { d.ClickItem(DlgPitchRoll::kCancel); });
    // Cancel returns false, and the null pointer shows that no limits are needed in that case.
    EXPECT_FALSE(AskExpectedPitchRoll(&owner, nullptr));
}

TEST_F(DialogTest, ProgramSettingsTellOnlyWhatChanged) {
    ParameterCatalog catalog(localizer, 0);
    AppSettings settings;
    // Set beforehand so that the end of the test can show that the two OKs left the path alone,
    // although the dialog does not show its folder field here.
    settings.SetZipFilesPath("/zips/");
    Notices notices;
    catalog.AddListener(&notices);
    // Cancel after changing the units changes nothing.
    Hook([](ui::Dialog& d) {
        EXPECT_FALSE(d.IsItemVisible(DlgAppSettings::kFolder));
        // Entry 0 is what the formatter gives for it: degrees, minutes and seconds.
        EXPECT_EQ(d.GetItemString(DlgAppSettings::kLatLon, 0), "Degrees Minutes Seconds");
        // Entry 1 is metric and entry 0 English, as the catalog's unit system before and after the
        // change shows.
        EXPECT_EQ(d.GetCurSel(DlgAppSettings::kUnitSystem), 1);
        d.SetCurSel(DlgAppSettings::kUnitSystem, 0);
        d.ClickItem(DlgAppSettings::kCancel);
    });
    // The dialog is a temporary that lives until the end of this statement. Each run therefore
    // starts afresh from the settings and the catalog, not from an earlier dialog's controls.
    DlgAppSettings(settings, catalog).Run(&owner);
    EXPECT_EQ(catalog.unitSystem, kUnitsMetric);
    // OK without changes.
    Hook([](ui::Dialog& d) { d.ClickItem(DlgAppSettings::kOk); });
    DlgAppSettings(settings, catalog).Run(&owner);
    // Covers both runs above: neither the cancelled change nor the OK without changes may reach a
    // listener or show a message.
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_TRUE(messages.empty());
    // Units and baud rate in one OK.
    Hook([](ui::Dialog& d) {
        d.SetCurSel(DlgAppSettings::kUnitSystem, 0);
        d.ClickItem(DlgAppSettings::kFasterBaud);
        d.ClickItem(DlgAppSettings::kOk);
    });
    DlgAppSettings(settings, catalog).Run(&owner);
    // Two things changed in one OK, the units and the baud rate, so two notices are expected. The
    // message is the one for the baud rate.
    EXPECT_EQ(notices.seen.size(), 2u);
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Please reset the system before establishing a direct connection"});
    EXPECT_EQ(catalog.unitSystem, kUnitsEnglish);
    std::string zip;
    settings.GetZipFilesPath(zip);
    EXPECT_EQ(zip, "/zips/");
    // Taken off before the listener, a local declared after the catalog, is destroyed.
    catalog.RemoveListener(&notices);
}

TEST_F(DialogTest, TheCodeGivesTheLevelAndCancelKeepsIt) {
    AccessCodes codes;
    // An ASSERT, because without the loaded codes the rows below would prove nothing.
    ASSERT_TRUE(codes.Load(std::string(TESSARO_DIALOGS_DATA) + "/admin-codes.conf"));
    // The level starts at 7, a value that only the cancelled row expects back. A wrong code
    // confirmed with OK therefore has to write 0, and Cancel has to ignore what was typed.
    struct Case {
        const char* typed;
        bool ok;
        int32_t level;
    } cases[] = {{"TIDEWATER9", true, 1}, {"wrong", true, 0}, {"fullcurrent1234", false, 7}};
    for (const Case& c : cases) {
        int32_t level = 7;
        Hook([&](ui::Dialog& d) {
            d.SetItemText(DlgAdminMode::kCode, c.typed);
            d.ClickItem(c.ok ? DlgAdminMode::kOk : DlgAdminMode::kCancel);
        });
        DlgAdminMode(codes, &level).Run(&owner);
        EXPECT_EQ(level, c.level) << c.typed;
    }
}

TEST_F(DialogTest, TheIntervalIsAtLeastOneSecond) {
    DlgTimeElapse dlg(kCycleIntervalProposed);
    Hook([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetItemText(DlgTimeElapse::kInterval), "2000");
        // The bound is inclusive: 999 is refused and leaves the dialog open, 1000 is accepted.
        d.SetItemText(DlgTimeElapse::kInterval, "999");
        d.ClickItem(ui::kIdOk);
        EXPECT_TRUE(d.IsVisible());  // still open
        d.SetItemText(DlgTimeElapse::kInterval, "1000");
        d.ClickItem(ui::kIdOk);
    });
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_EQ(dlg.Interval(), 1000);
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter a value greater than 1000 msec"});
}

// The frame of a program with the small dialogs installed, as the program sets it up.
// One frame for the suite: a destroyed frame ends the toolkit's loops for good (it
// posts the program's quit), so it goes only after the suite's last dialog.
class ProgramDialogsTest : public DialogTest {
protected:
    // Runs once for the suite, so the program's state, such as the administrator level, carries
    // over from one test to the next, and a test has to set what it relies on. The program has its
    // own localizer, so its language is set here as well as in the fixture.
    static void SetUpTestSuite() {
        app = new Application;
        app->Language().SetLanguage(0);
        frame = new CMainFrame(*app);
        EXPECT_TRUE(frame->CreateFrame());
        InstallProgramDialogs(*app, *frame);
    }
    static void TearDownTestSuite() {
        // The window goes first, then the frame object, and the program last, because the frame
        // was built on a reference to it.
        frame->Destroy();
        delete frame;
        delete app;
    }
    // Ctrl+Alt+Shift+A, as the user presses it.
    static bool AdminKey() {
        // Hands the key straight to the frame without the event queue. The result tells whether
        // the frame took the key for itself.
        return frame->PreTranslateMessage(
            {frame->Handle(), ui::kMsgKeyDown, 'A', ui::kModControl | ui::kModAlt | ui::kModShift});
    }
    static Application* app;
    static CMainFrame* frame;
};
Application* ProgramDialogsTest::app = nullptr;
CMainFrame* ProgramDialogsTest::frame = nullptr;

TEST_F(ProgramDialogsTest, EachDialogOpensFromItsCommandKeyOrMenu) {
    std::vector<std::string> opened;
    // Notes the caption and closes the dialog directly, without relying on a button, so the same
    // steps fit any dialog opened here.
    const auto closeAndNote = [&](ui::Dialog& d) {
        opened.push_back(d.GetText());
        d.EndDialog(ui::kIdCancel);
    };
    for (FrameOp op : {FrameOp::kShowAppSettings, FrameOp::kChangeUnits, FrameOp::kShowAbout,
                       FrameOp::kShowAdminMode, FrameOp::kAskCyclePeriod})
        EXPECT_TRUE(frame->IsAvailable(op));
    // The hook serves one dialog, so it is armed again before each command. A command that opened
    // nothing would leave the list one caption short.
    Hook(closeAndNote);
    EXPECT_EQ(frame->OnCommand(7, nullptr), 1);  // "AppSettings"
    Hook(closeAndNote);
    frame->RunWindowCommand(cmd::kAppSettings);  // the toolbar button
    Hook(closeAndNote);
    frame->RunWindowCommand(cmd::kAbout);
    EXPECT_EQ(opened, (std::vector<std::string>{"Program Settings", "Program Settings",
                                                "About Tessaro Dido"}));
    EXPECT_FALSE(frame->ToldUnavailable(FrameOp::kShowAbout));
}

TEST_F(ProgramDialogsTest, AdministratorModeNeedsInstalledCodes) {
    // No codes beside the program: the dialog does not open, the level stays.
    app->SetProgramFolder("/nonexistent/");
    // The program is shared by the suite, so the level is put into a known state before it is
    // checked for not changing.
    app->SetAdminMode(0);
    bool opened = false;
    Hook([&](ui::Dialog& d) {
        opened = true;
        d.EndDialog(ui::kIdCancel);
    });
    // The key counts as handled even though the dialog does not open; the user gets the message
    // instead. The hook stays armed and is replaced by the next call of Hook.
    EXPECT_TRUE(AdminKey());
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages,
              std::vector<std::string>{
                  "Administrator mode is not available: this installation has no access codes."});
    EXPECT_EQ(app->GetAdminMode(), 0);

    // The test installation's codes: the full level opens the tab cycling's interval.
    app->SetProgramFolder(std::string(TESSARO_DIALOGS_DATA) + "/");
    // The lists are compared whole, so the message of the first part has to go.
    messages.clear();
    Hook([](ui::Dialog& d) {
        d.SetItemText(DlgAdminMode::kCode, "FullCurrent1234");
        d.ClickItem(DlgAdminMode::kOk);
    });
    frame->RunWindowCommand(cmd::kAdminMode);
    EXPECT_EQ(app->GetAdminMode(), 16);
    EXPECT_EQ(messages, std::vector<std::string>{"Administrator mode has been enabled."});
    EXPECT_EQ(captions.back(), "Admin");

    Hook([](ui::Dialog& d) { d.ClickItem(ui::kIdOk); });  // 2000 ms proposed
    // The command toggles: the first run asks for the interval and starts the cycling, the second
    // stops it without asking, which is why no further hook is armed.
    frame->RunWindowCommand(cmd::kCycleSessions);
    EXPECT_TRUE(frame->IsCycling());
    frame->RunWindowCommand(cmd::kCycleSessions);
    EXPECT_FALSE(frame->IsCycling());

    // Cancel keeps the level and says so again; a wrong code turns the mode off.
    messages.clear();
    // The level is 16 at this point. Cancel leaves it there, and the enabled message appears once
    // more.
    Hook([](ui::Dialog& d) { d.ClickItem(DlgAdminMode::kCancel); });
    frame->RunWindowCommand(cmd::kAdminMode);
    EXPECT_EQ(app->GetAdminMode(), 16);
    Hook([](ui::Dialog& d) {
        d.SetItemText(DlgAdminMode::kCode, "guess");
        d.ClickItem(DlgAdminMode::kOk);
    });
    frame->RunWindowCommand(cmd::kAdminMode);
    EXPECT_EQ(app->GetAdminMode(), 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"Administrator mode has been enabled.",
                                                  "Administrator mode has been disabled."}));
}

TEST_F(ProgramDialogsTest, TheSetUpDialogsOpenFromTheSessionWindowsCommands) {
    EXPECT_TRUE(frame->IsAvailable(FrameOp::kEditDebugSample));
    // Both handlers are called later in the test, and an ASSERT stops it here if one was not
    // installed.
    ASSERT_TRUE(app->SessionDialogs().runSetupDialog);
    ASSERT_TRUE(app->SessionDialogs().runEdgeDialog);
    SessionWindow window(*app, frame->Catalog(), "/data/river.tsd", "river");
    window.GetSession()->SystemInfo().definitionVersion = 160;
    std::vector<std::string> opened;
    // Pairs a frame command's number with the caption its dialog must show. The number is looked
    // up for its session operation, which the session window then runs, so the whole way from
    // command to dialog is covered.
    const std::pair<int, const char*> commands[] = {
        {18, "System Settings"},      {31, "Edge Inputs"},
        {20, "Measurement Settings"}, {19, "Discharge Display Settings"},
        {37, "Heading Source"},       {34, "GPS Connected"},
        {22, "Measurement Method"},   {35, "Composite Tracks"},
        {17, "Site Information"},     {32, "Profile Extrapolation"},
    };
    size_t runs = 0;
    for (const auto& [number, caption] : commands) {
        Hook([&](ui::Dialog& d) {
            opened.push_back(d.GetText());
            d.EndDialog(ui::kIdCancel);
        });
        window.Run(FindFrameCommand(number)->sessionOp, 0, 0);
        // Stops at the first command that opened no dialog. Otherwise the next line would compare
        // with the caption of an earlier command, or read from an empty list.
        ASSERT_EQ(opened.size(), ++runs) << caption;
        EXPECT_EQ(opened.back(), caption);
    }
    // The edge dialog of the measurement steps.
    Hook([&](ui::Dialog& d) {
        opened.push_back(d.GetText());
        d.EndDialog(ui::kIdCancel);
    });
    // Called directly and not through a command. Closing with Cancel makes it return false, and
    // the caption "Edge" tells this dialog from the "Edge Inputs" of command 31.
    EXPECT_FALSE(
        app->SessionDialogs().runEdgeDialog(frame, frame->Catalog(), *window.GetSession(), true));
    EXPECT_EQ(opened.back(), "Edge");
}

}  // namespace
}  // namespace tessaro

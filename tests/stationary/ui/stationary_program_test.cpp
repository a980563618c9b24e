// The stationary program on the shared application object and main frame: its settings
// rules (folder, version 2.13, five recent files), its 35 named commands and where each
// goes, its keys, toolbar and language menu, and its session-window container with the
// start page over stationary files written by the measurement file writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "dialogs/ui/dlg_session_choices.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/html/html_dom.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "records/measurement_file.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_sample_writer.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_discharge_summary_window.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_window_container.h"
#include "stationary/ui/stationary_profile.h"
#include "stationary/ui/stationary_program.h"
#include "tests/app/ui/frame_test_support.h"
#include "tests/platform/ui/ui_test_main.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/station_samples.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
using frame_test::Call;
using frame_test::FakeContainer;
using frame_test::FakeWindow;
using VexLib::CollectionRef;
using VexLib::Variant;

// The toolkit's application object comes from the environment that
// station_template_dialogs_test.cpp registers for the whole test program.

// The program's tables for one test; the moving-boat ones again afterwards.
struct StationaryTables {
    // Both tables are process-wide, so they have to be in place before an Application is built
    // from the stationary profile. That is why the tests and fixtures here declare their
    // StationaryTables ahead of the application.
    StationaryTables() {
        SetProgramStringModule(&StationaryProgramStringModule());
        Localizer::SetLanguageTable(StationaryLanguageTable());
    }
    // The hooks are cleared as well as the tables because tests install lambdas that capture their
    // own locals or the fixture by reference; one left behind would be called with dead references
    // by a later test. The desktop-open and file-dialog hooks are not cleared here, so a test that
    // sets them must reset them itself.
    ~StationaryTables() {
        ui::SetMenuHook({});
        ui::SetMessageBoxHook({});
        ui::SetDialogHook({});
        Localizer::SetLanguageTable({});
        SetProgramStringModule(nullptr);
    }
};

// Returns the path even when saving fails. The failure is recorded by the non-fatal EXPECT, and
// the caller goes on to load whatever is there.
std::string WriteSettings(const TempFolder& folder, const char* name, CollectionRef root) {
    const std::string path = folder.Path() + "/" + name;
    EXPECT_TRUE(root.SaveToFile(path));
    return path;
}

// Covers the version gate by loading three settings files in turn into one application, then the
// recent-file list, and last a default-constructed Application for contrast.
TEST(StationaryProgram, SettingsOlderThan2_13AreDiscardedAndFiveRecentFilesKept) {
    StationaryTables tables;
    Application app(StationaryProfile());
    EXPECT_NE(app.SettingsPath().find("/Tessaro Stationary Dido/AppSettings.conf"),
              std::string::npos);
    TempFolder folder;
    struct Case {
        const char* legend;
        bool withVersion;
        double version;
        bool kept;
    };
    // 2.12 and 2.13 sit on either side of the limit, so the pair shows that the limit itself is
    // still accepted. The third case leaves the version value out entirely instead of writing 0.
    for (const Case& c :
         {Case{"2.12 is older", true, 2.12, false}, Case{"2.13 is kept", true, 2.13, true},
          Case{"none counts as 0", false, 0, false}}) {
        SCOPED_TRACE(c.legend);
        // A new collection for each case keeps the version of the previous round from leaking into
        // the case that must have none.
        CollectionRef root;
        if (c.withVersion) root.SetValue("ProductVersion", Variant::R8(c.version));
        // Language 6 is the marker for the rest of the file. It differs from the default 0, so
        // GetLanguage tells a kept file (6) from a discarded one (0).
        root.SetValue("Language", Variant::UI1(6));
        // Each round overwrites the same a.conf and loads it into the same settings object, so the
        // 2.13 case also leaves a language behind that the versionless case after it must drop
        // again.
        app.Settings().LoadSettings(WriteSettings(folder, "a.conf", root), "");
        // FindIndex is negative for a missing name. Checking the raw collection as well as the
        // getter separates a discarded value from one that is stored but not returned.
        EXPECT_EQ(app.Settings().Root().FindIndex("Language") >= 0, c.kept);
        EXPECT_EQ(app.Settings().GetLanguage(), c.kept ? 6 : 0);
    }

    // Six paths go in, one more than the list holds, so the oldest, /d/1.sta, has to fall out at
    // the far end.
    for (const char* path :
         {"/d/1.sta", "/d/2.sta", "/d/3.sta", "/d/4.sta", "/d/5.sta", "/d/6.sta"})
        app.AddRecentFile(path);
    // The node is looked up again on each call, so the same lambda shows the list as it stands
    // after each later AddRecentFile.
    const auto recent = [&] {
        std::vector<std::string> list;
        CollectionRef node = app.Settings().Root().FindNode("RecentFiles");
        for (int i = 0; i < node.Count(); ++i) list.push_back(node.GetValueAt(i).ToText());
        return list;
    };
    EXPECT_EQ(recent(), (std::vector<std::string>{"/d/6.sta", "/d/5.sta", "/d/4.sta", "/d/3.sta",
                                                  "/d/2.sta"}));
    // A case variant of an entry moves it first, written as given; the count stays.
    app.AddRecentFile("/D/3.STA");
    EXPECT_EQ(recent(), (std::vector<std::string>{"/D/3.STA", "/d/6.sta", "/d/5.sta", "/d/4.sta",
                                                  "/d/2.sta"}));

    // The moving-boat program keeps its own rules.
    Application movingBoat;
    // Built without a profile, this application uses the default rules: four recent files instead
    // of five and a settings folder of its own, even though the stationary tables are still set.
    EXPECT_EQ(movingBoat.Settings().RecentFileCount(), 4);
    EXPECT_NE(movingBoat.SettingsPath().find("/Tessaro Dido/AppSettings.conf"), std::string::npos);
}

// The frame of the stationary program over a container of fake windows; every hook
// records what it was asked.
struct StationFrame : ::testing::Test {
    // The language is set to 0 in the localizer and in the application before the frame exists, so
    // a language left by an earlier test cannot reach the frame's texts.
    StationFrame() {
        app.Language().SetLanguage(0);
        app.SetLanguage(0);
        frame = std::make_unique<CMainFrame>(app);
        // Every operation from 1 up to, but not including, kCount gets a recording hook. A new
        // FrameOp is therefore covered without touching this loop, provided it is added before
        // kCount.
        for (int op = 1; op < static_cast<int>(FrameOp::kCount); ++op)
            frame->SetHook(static_cast<FrameOp>(op), [this, op](const std::string& text, int) {
                // The operation is captured by value, since the loop variable has moved on by the
                // time the hook runs. The integer argument of the hook is dropped; only the text
                // is kept for comparison.
                hooked.push_back({static_cast<FrameOp>(op), text});
                // The values are chosen to stand out from the 1 of a plain handled command. If a
                // command passes on its operation's result, Dispatch gives 7 or 0; if it answers
                // for itself, Dispatch gives 1.
                return op == static_cast<int>(FrameOp::kModifyStationTemplate) ? 0 : 7;
            });
        FrameServices services;
        services.languageChanged = [this](int language) { languages.push_back(language); };
        services.setFileManagerCulture = [this](const std::string& c) { culture = c; };
        frame->SetServices(services);
    }
    // The frame has to go first and by hand. Members are destroyed in reverse order, so container
    // and owned would otherwise disappear while the frame still pointed at them. Pending events
    // are then run while the application and the tables still exist.
    ~StationFrame() override {
        if (frame) frame->SetSessionWindows(nullptr);
        frame.reset();
        ui::Application::Instance()->ProcessPendingEvents();
        app.Language().SetLanguage(0);
    }
    // Fills the fake container with windows named "Window 1", "Window 2" and so on, and hands it
    // to the frame. The container holds raw pointers and owned keeps the objects; as they sit
    // behind unique_ptr, growing the vector does not move them. An active index of -1 means no
    // active window.
    void Open(int windows, int active) {
        for (int i = 0; i < windows; ++i) {
            owned.push_back(std::make_unique<FakeWindow>("Window " + std::to_string(i + 1), i));
            container.windows.push_back(owned.back().get());
        }
        container.active = active;
        frame->SetSessionWindows(&container);
    }
    // Sends a key press the way the message loop would, through PreTranslateMessage with the frame
    // as target. True means that the frame consumed the key.
    bool Key(int key, int64_t mods) {
        return frame->PreTranslateMessage({frame->Handle(), ui::kMsgKeyDown, key, mods});
    }

    // Declared first, so it is constructed before the application and destroyed after everything
    // else in the fixture. Reordering these members would build the application with the wrong
    // tables.
    StationaryTables tables;
    Application app{StationaryProfile()};
    std::unique_ptr<CMainFrame> frame;
    FakeContainer container;
    std::vector<std::unique_ptr<FakeWindow>> owned;
    // What the frame hooks were asked, in order. Tests clear it before an action so that the size
    // shows how many operations that one action raised.
    std::vector<std::pair<FrameOp, std::string>> hooked;
    std::vector<int> languages;
    std::string culture;
};

TEST_F(StationFrame, The35CommandsReachTheirTargetsAndMovingBoatNamesNone) {
    ASSERT_TRUE(frame->CreateFrame());
    EXPECT_EQ(frame->GetText(), "Tessaro Stationary Dido");
    RegisterProfileCommands(app.Commands(), StationaryProfile(), frame.get());
    EXPECT_EQ(app.Commands().Count(), 35u);
    // Two windows with the second active: the first is there to show that a command goes to the
    // active window alone.
    Open(2, 1);
    FakeWindow& active = *owned[1];
    using S = SessionOp;
    using F = FrameOp;
    // One row tells where a command must arrive. A null argument means dispatching without a
    // collection, kNone as frameOp means no hook may fire, and an empty call means the active
    // window must stay untouched. Rows with neither, such as DischargeTools, are handled by the
    // frame itself, and their effect is checked after the loop. "hRestart" has no row.
    struct Expected {
        const char* name;
        const char* argument;
        F frameOp;
        Call call;
        int result;
    };
    // In registration order: 1 to 15, 24, 25, 16 to 23, 26 to 29, 35, 30 to 34.
    const Expected kExpected[] = {
        {"FileOpen", nullptr, F::kOpenDataFiles, {}, 1},
        {"OpenDataFile", "/m/a.sta", F::kOpenFile, {}, 1},
        {"FileNew", nullptr, F::kNewConnectionAuto, {}, 1},
        {"FileNewManual", nullptr, F::kNewConnectionManual, {}, 1},
        {"DischargeTools", nullptr, F::kNone, {}, 1},
        {"DischargeSummary", nullptr, F::kNone, {}, 1},
        {"AppSettings", nullptr, F::kShowAppSettings, {}, 1},
        {"DownloadAll", nullptr, F::kNone, {S::kDownloadRecorderFiles, 0, 0}, 1},
        {"DownloadNew", nullptr, F::kNone, {S::kDownloadRecorderFiles, 1, 0}, 1},
        {"DownloadSelected", nullptr, F::kNone, {S::kDownloadRecorderFiles, 2, 0}, 1},
        {"FormatRecorder", nullptr, F::kNone, {S::kFormatRecorder, 0, 0}, 1},
        {"UpdateFirmware", nullptr, F::kNone, {S::kUpdateFirmware, 0, 0}, 1},
        {"SetTime", nullptr, F::kNone, {S::kSetInstrumentTime, 0, 0}, 1},
        {"CompassCalibration", nullptr, F::kNone, {S::kCalibrateCompass, 0, 0}, 1},
        {"BeamCheck", nullptr, F::kNone, {S::kRunBeamCheck, 0, 0}, 1},
        {"SystemTest", nullptr, F::kNone, {S::kRunSystemTest, 0, 0}, 1},
        {"ChooseGpsApp", nullptr, F::kNone, {S::kChooseGpsApplication, 0, 0}, 1},
        {"SiteInformation", nullptr, F::kNone, {S::kEditSiteInformation, 0, 0}, 1},
        {"SystemSettings", nullptr, F::kNone, {S::kEditSystemSettings, 0, 0}, 1},
        {"DisplaySettings", nullptr, F::kNone, {S::kEditDisplaySettings, 0, 0}, 1},
        {"DischargeMeasurement", nullptr, F::kNone, {S::kEditMeasurementSettings, 0, 0}, 1},
        {"Start", nullptr, F::kNone, {S::kChangeProcessStep, 1, 0}, 1},
        {"ChangeMeasurementType", "2", F::kNone, {S::kChangeMeasurementType, 2, 0}, 1},
        {"RecordRawData", nullptr, F::kNone, {S::kToggleRawRecording, 0, 0}, 1},
        {"DownloadRawData", nullptr, F::kNone, {S::kToggleRawDownload, 0, 0}, 1},
        {"SelectFile", "3", F::kNone, {S::kToggleRecorderFile, 3, 0}, 1},
        {"SelectCtdFile", "1", F::kNone, {S::kToggleCtdFile, 1, 0}, 1},
        {"ShowQuickStart", nullptr, F::kShowQuickStart, {}, 1},
        {"ShowManual", nullptr, F::kShowManual, {}, 1},
        {"StationTemplate", nullptr, F::kNone, {S::kStationTemplate, 0, 0}, 1},
        // The template commands answer their operation's result.
        {"CreateTemplate", nullptr, F::kCreateStationTemplate, {}, 7},
        {"ModifyTemplate", nullptr, F::kModifyStationTemplate, {}, 0},
        {"OpenSiteInformation", nullptr, F::kNone, {S::kOpenSiteInformation, 0, 0}, 1},
        {"SaveSiteInformation", nullptr, F::kNone, {S::kSaveSiteInformation, 0, 0}, 1},
    };
    // Each row is checked from both sides: the expected target received exactly one request, and
    // the other targets received none.
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        CollectionRef args;
        // The argument always travels as text. A frame operation gets it unchanged ("/m/a.sta"),
        // while a session operation gets it as a number: "2" for ChangeMeasurementType arrives as
        // the first value 2 of the call.
        if (e.argument) args.Append(Variant::Text(e.argument));
        // Both recorders are emptied before each dispatch; otherwise the calls of the previous
        // rows would be counted against this one.
        hooked.clear();
        active.calls.clear();
        EXPECT_EQ(app.Commands().Dispatch(e.name, e.argument ? args.Get() : nullptr), e.result);
        if (e.frameOp != F::kNone) {
            ASSERT_EQ(hooked.size(), 1u);
            EXPECT_EQ(hooked[0].first, e.frameOp);
            EXPECT_EQ(hooked[0].second, e.argument ? e.argument : "");
        } else {
            EXPECT_TRUE(hooked.empty());
        }
        if (e.call.op != S::kNone) EXPECT_EQ(active.calls, std::vector<Call>{e.call});
        else EXPECT_TRUE(active.calls.empty());
        EXPECT_TRUE(owned[0]->calls.empty());
    }
    // "DischargeSummary" hides the summary and never shows it.
    EXPECT_FALSE(frame->DischargeSummaryWindow().IsVisible());
    frame->RunWindowCommand(cmd::kSummaryWindowButton);
    EXPECT_FALSE(frame->DischargeSummaryWindow().IsVisible());
    // The DischargeTools row left neither a hook nor a session call to compare, so the visible
    // tool pane is what shows that it reached the frame.
    EXPECT_TRUE(frame->DischargeToolWindow().IsVisible());
    // The moving-boat commands find nothing here; numbers past 35 are not handled.
    for (const char* name :
         {"ChangeUnits", "LoopMethod", "ChangeMeasurementMethod", "EdgeSettings",
          "ProfileExtrapolationSettings", "ChangeGpsSelect", "ChangeCompositeTracks", "SmbaMethod",
          "ChangeHeadingSource", "OpenCompassCal", "ManualConfiguration"})
        EXPECT_EQ(app.Commands().Dispatch(name, nullptr), 0) << name;
    EXPECT_EQ(frame->OnCommand(36, nullptr), 0);
    // Without a window the window commands are handled and do nothing.
    container.windows.clear();
    // The index has to drop to -1 together with the list, or the fake container would name an
    // active window it no longer has. The windows themselves live on in owned.
    container.active = -1;
    // The answer stays 1, unlike the 0 of an unknown name: the command is known and only lacks a
    // target.
    EXPECT_EQ(app.Commands().Dispatch("Start", nullptr), 1);
}

// The summary pane keeps its title strip ("Discharge Summary") above the summary window
// the program puts into it: the window's report and export buttons and its tabs start
// below the strip, also after the frame changed its size.
TEST_F(StationFrame, TheSummaryWindowLiesBelowItsPanesTitle) {
    ASSERT_TRUE(frame->CreateFrame());
    StationParameterCatalog catalog(app.Language(), 0);
    StationDischargeSummaryWindow summary(catalog);
    ui::Window& pane = frame->DischargeSummaryWindow();
    // Created as a child of the pane with the pane's whole client area, title strip included. The
    // offset measured below can therefore only come from the layout the frame applies once it
    // knows the content.
    ASSERT_TRUE(summary.Create(&pane, pane.GetClientRect(), "DischargeSummaryWindow",
                               ui::kStyleChild | ui::kStyleVisible));
    frame->SetSummaryPaneContent(&summary);
    // The pane starts hidden, so one toggle shows it. The assertion after it stops the test if
    // that ever changes, since the rectangles would then mean little.
    frame->ToggleDischargeSummaryWindow();
    ASSERT_TRUE(pane.IsVisible());
    EXPECT_EQ(pane.GetText(), "Discharge Summary");
    constexpr int kTitleStrip = 20;
    // Width 0 stands for the frame's initial size, with no move. The second round resizes it to
    // 900 by 700 and so checks the layout again after a change.
    for (const int width : {0, 900}) {
        if (width) frame->Move({0, 0, width, 700});
        // Events are run before measuring, so that layout work still queued after the move is
        // already reflected in both rectangles.
        ui::Application::Instance()->ProcessPendingEvents();
        SCOPED_TRACE(width);
        const ui::Rect area = pane.GetWindowRect();
        const ui::Rect shown = summary.GetWindowRect();
        // Both rectangles are window rectangles and so share one coordinate system. With the
        // pane's top at 100 the summary must start at 120; as the bottoms are equal, it is exactly
        // 20 lower in height than the pane.
        EXPECT_EQ(shown.top, area.top + kTitleStrip);
        EXPECT_EQ(shown.bottom, area.bottom);
        EXPECT_EQ(shown.Width(), area.Width());
    }
    // The summary is a local and dies before the fixture's frame does, so the frame must let go of
    // it first.
    frame->SetSummaryPaneContent(nullptr);
}

TEST_F(StationFrame, KeysAndToolbarAreTheProgramsOwn) {
    ASSERT_TRUE(frame->CreateFrame());
    Open(1, 0);
    // 16 buttons with 5 separators on the first toolbar.
    EXPECT_EQ(frame->MainToolBar().ButtonCount(), 16);
    EXPECT_EQ(frame->MainToolBar().ButtonImage(cmd::kLanguage), 11);
    EXPECT_EQ(frame->MainToolBar().TooltipText(stationary_cmd::kCtdFiles), "Load Kestrin CTD File");
    EXPECT_EQ(frame->MainToolBar().TooltipText(stationary_cmd::kCompressFiles),
              "Compress files (CTRL+C)");
    struct KeyCase {
        int key;
        int64_t mods;
        FrameOp op;
    };
    const int64_t C = ui::kModControl, Sh = ui::kModShift, Al = ui::kModAlt;
    // Ctrl+N and Ctrl+Shift+N differ in Shift alone and must raise different operations, so the
    // modifiers have to match exactly and not merely include Ctrl.
    for (const KeyCase& k : {KeyCase{'N', C | Sh, FrameOp::kNewConnectionManual},
                             KeyCase{'N', C, FrameOp::kNewConnectionAuto},
                             KeyCase{'C', C, FrameOp::kCompressActiveFiles},
                             KeyCase{'M', C, FrameOp::kShowFileManager},
                             KeyCase{'R', C, FrameOp::kDischargeSummaryReport},
                             KeyCase{ui::kKeyF1, C | Al | Sh, FrameOp::kResetSettings}}) {
        hooked.clear();
        EXPECT_TRUE(Key(k.key, k.mods));
        // Exactly one operation per key press: a key bound to two commands, or handled twice on
        // its way, would show here as a second entry.
        ASSERT_EQ(hooked.size(), 1u) << k.key;
        EXPECT_EQ(hooked[0].first, k.op);
    }
    frame->MainToolBar().PressButton(stationary_cmd::kCtdFiles);
    EXPECT_EQ(hooked.back().first, FrameOp::kOpenCtdFiles);
    // Ctrl+S is bound twice; the first binding (hide the summary) wins.
    frame->ToggleDischargeSummaryWindow();
    ASSERT_TRUE(frame->DischargeSummaryWindow().IsVisible());
    EXPECT_TRUE(Key('S', C));
    EXPECT_FALSE(frame->DischargeSummaryWindow().IsVisible());
    EXPECT_TRUE(Key('S', C));
    EXPECT_FALSE(frame->DischargeSummaryWindow().IsVisible());
    // PageUp on the first page gives the last; PageDown on the last the first.
    FakeWindow& w = *owned[0];
    EXPECT_TRUE(Key(ui::kKeyPrior, 0));
    EXPECT_EQ(w.selected, w.tabs - 1);
    EXPECT_TRUE(Key(ui::kKeyNext, 0));
    EXPECT_EQ(w.selected, 0);
    // Each page change also notifies the window with event 12 and the new tab index, in the order
    // the keys were pressed. With three tabs, for example, the list would be {12, 2} and then {12,
    // 0}.
    EXPECT_EQ(w.events, (std::vector<std::pair<int, int>>{{12, w.tabs - 1}, {12, 0}}));
    // Ctrl+Shift+X removes the stations before the current one; Ctrl+Shift+T shows the samples.
    EXPECT_TRUE(Key('X', C | Sh));
    EXPECT_TRUE(Key('T', C | Sh));
    // Each key leaves one call on the active window, with both numeric arguments 0.
    EXPECT_EQ(w.calls, (std::vector<Call>{{SessionOp::kTrimSamplesBeforeCursor, 0, 0},
                                          {SessionOp::kSyncStationsAndShowSamples, 0, 0}}));
}

TEST_F(StationFrame, RussianIsLanguage15WithImage26AndReloadsTheStartPage) {
    ASSERT_TRUE(frame->CreateFrame());
    Open(0, -1);
    std::vector<std::string> items;
    std::vector<bool> checked;
    // The hook below captures this by reference, so changing it later changes what the simulated
    // user picks. Menu entries are numbered upwards from kMenuLanguageFirst, which makes the
    // offset the language number.
    int choose = cmd::kMenuLanguageFirst + 15;
    // Stands in for the popup menu: it copies the texts and check marks that would be shown and
    // returns the chosen command. Both lists are cleared first, so they describe the latest menu
    // only.
    ui::SetMenuHook([&](const ui::Menu& m) {
        items.clear();
        checked.clear();
        for (const auto& item : m.Items()) {
            items.push_back(item.text);
            checked.push_back((item.flags & ui::kMenuChecked) != 0);
        }
        return choose;
    });
    frame->MainToolBar().PressButton(cmd::kLanguage);
    // Languages 0 to 15 make 16 entries, and the entry's position equals the language number,
    // which the index 15 below relies on.
    ASSERT_EQ(items.size(), 16u);
    // Searching backwards from position 0 is a prefix test, so the entry may carry more text after
    // the language's name.
    EXPECT_EQ(items[15].rfind("Русский", 0), 0u);
    EXPECT_EQ(app.GetLanguage(), 15);
    // The services are told once, with the new number and the culture name. A second notification
    // for the same choice would make this list longer.
    EXPECT_EQ(languages, std::vector<int>{15});
    EXPECT_EQ(culture, "ru");
    // Language 0 has image 11 in the toolbar test; language 15 lies 15 images further, at 26.
    EXPECT_EQ(frame->MainToolBar().ButtonImage(cmd::kLanguage), 26);
    EXPECT_EQ(container.refreshes, 1);
    // 0 means that the menu was dismissed. The second opening changes nothing and serves only to
    // read where the check mark now stands.
    choose = 0;
    frame->MainToolBar().PressButton(cmd::kLanguage);
    EXPECT_TRUE(checked[15]);
    EXPECT_FALSE(checked[0]);
    // The documentation menu: the manual, a separator and the About box.
    ui::SetMenuHook([&](const ui::Menu& m) {
        items.clear();
        for (const auto& item : m.Items()) items.push_back(item.text);
        return cmd::kAbout;
    });
    // The frame is still in Russian here, and the texts compared below are the English ones. The
    // recorder is cleared after the switch, so that only the About choice is counted.
    frame->SwitchLanguage(0);
    hooked.clear();
    frame->MainToolBar().PressButton(cmd::kDocumentation);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "View Documentation");
    EXPECT_EQ(items[2], "About Tessaro Stationary Dido");
    // The hook answered with kAbout, so a single kShowAbout operation must follow from the menu
    // choice.
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].first, FrameOp::kShowAbout);
}

// ---- the container ----

// A session window of the container tests: it owns its session and a plain window,
// records what the container asks, and may close itself from inside an operation.
class TestStationWindow final : public IStationSessionWindow {
public:
    TestStationWindow(std::string name, StationWindowContainer& container)
        : name_(std::move(name)), container_(container) {}
    StationSession* GetStationSession() override { return &session_; }
    ui::Window* GetWindow() override { return &window_; }
    // Only kFormatRecorder does something: it closes the window from inside its own call. The name
    // is written afterwards on purpose, because that touches a member of this object; it is valid
    // only while the container keeps a closed window alive until the running operation has
    // returned.
    void Run(SessionOp op, int32_t, int32_t) override {
        if (op != SessionOp::kFormatRecorder) return;
        // A link of its own page: the window closes itself, then goes on.
        container_.CloseSessionWindow(this);
        name_ += " (closed)";
    }
    int32_t MeasurementMethodStatus() const override { return 0; }
    std::string GetTitle() const override { return name_; }
    int32_t ProcessNumber() const override { return 2; }
    bool HasLiveLink() const override { return false; }
    int TabCount() const override { return 3; }
    int SelectedTab() const override { return 0; }
    void SelectTab(int) override {}
    // Passes the event straight to the session, so the container's notifications act on real
    // session state instead of being recorded.
    void NotifySession(int32_t event, int32_t a, int32_t b) override {
        session_.Notify(event, a, b);
    }
    void WriteSettingsFile() override { ++*settingsWritten; }
    void MarkCasts(bool last) override { castsLast = last; }

    // Shared so that a test can hold on to the counter and read it after the window has been
    // closed and destroyed.
    std::shared_ptr<int> settingsWritten = std::make_shared<int>(0);
    // The argument of the latest MarkCasts call; it stays false until the container makes one.
    bool castsLast = false;

private:
    std::string name_;
    StationWindowContainer& container_;
    StationSession session_;
    ui::Window window_;
};

// The fixture is itself the window factory, so the container under test creates TestStationWindow
// objects while its session loading and bookkeeping remain the real ones.
class StationContainer : public ::testing::Test, public IStationWindowFactory {
protected:
    // The order matters. The page is copied before the program folder is set, the catalogue exists
    // before the container that refers to it, and the host window is created before the container
    // builds its panel inside it.
    StationContainer() {
        // The program's own start page beside a program folder of the test's.
        const fs::path views = fs::path(folder.Path()) / "Resources" / "Views";
        fs::create_directories(views);
        // Without an error code argument copy_file throws, so a missing source page ends the test
        // at once instead of leading to confusing lookups in an empty page.
        fs::copy_file(
            fs::path(TESSARO_SOURCE_DIR) / "stationary/program/Resources/Views/startup.htm",
            views / "startup.htm");
        app.SetProgramFolder(folder.Path() + "/");
        catalog = std::make_unique<StationParameterCatalog>(app.Language(), 0);
        container =
            std::make_unique<StationWindowContainer>(app, *catalog, StationaryProfile().startPage);
        container->SetFactory(this);
        host.Create(nullptr, {0, 0, 800, 600}, "host", 0);
        host.Show(true);
        container->CreateIn(host);
        // Message boxes are collected and answered with their default button, so no test waits for
        // input and error texts can be compared.
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return r.defaultId;
        });
    }
    // The container goes before the host, because its panel lies inside that window; plain member
    // destruction would take the host first. The events left over are run while the application
    // and catalogue are still alive.
    ~StationContainer() override {
        container.reset();
        host.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    std::unique_ptr<IStationSessionWindow> MakeStationWindow(Application&, StationParameterCatalog&,
                                                             const std::string&,
                                                             const std::string& name) override {
        // The window gets the display name chosen by the container, which is why GetTitle in the
        // tests shows the container's naming. The container is safe to dereference, as it is the
        // one that makes this call.
        return std::make_unique<TestStationWindow>(name, *container);
    }
    // A stored measurement of two stations and a sample between stations, written by the
    // program's own writer.
    std::string WriteMeasurement(const std::string& name) {
        const std::string path = folder.Path() + "/" + name;
        MeasurementFileWriter file;
        file.BuildStationDefinitions();
        ZcpSystemInfo system;
        system.definitionVersion = 231;
        const std::vector<NamedBinaryItem> named;
        ZtsDefinitionList definitions;
        // The site block: its 16-bit length, a reserved byte and 2048 bytes.
        std::vector<uint8_t> site(3 + 2048, 0x41);
        // The length is stored low byte first: 2048 is 0x0800, giving 0x00 and then 0x08. The
        // remaining 2048 bytes keep the filler value.
        site[0] = uint8_t(2048 & 0xFF);
        site[1] = uint8_t(2048 >> 8);
        site[2] = 0;
        EXPECT_TRUE(
            file.Create(path, system, site.data(), site.size(), false, &definitions, &named));
        // One writer serves all three samples, so whatever it tracks from one sample to the next
        // carries over between the stations.
        StationSampleWriter writer;
        // Two stations with the ids 1 and 2, each with a sample count of 1, made from the same
        // measured record.
        for (uint16_t id : {1, 2}) {
            StationRecord r = test::MakeMeasuredRecord();
            r.data.stationSetup.stationId = id;
            r.data.stationSetup.stationSampleCount = 1;
            r.data.step = 3;
            EXPECT_TRUE(writer.WriteSample(file, r.data));
        }
        // And a sample between stations.
        StationRecord loose = test::MakeMeasuredRecord();
        // Clearing this flag is the only change to the record; it is what marks the sample as
        // lying outside a station.
        loose.data.stationSetup.isStationMeasurement = 0;
        EXPECT_TRUE(writer.WriteSample(file, loose.data));
        // Closing before the return matters, since the tests open the path for reading straight
        // away.
        EXPECT_TRUE(file.Close());
        return path;
    }
    std::string WriteCast(const std::string& name) {
        const std::string path = folder.Path() + "/" + name;
        EXPECT_TRUE(WriteCtdCastFile(path, {{1, 4.5f, 12.0f, 0.5f, 20}, {2, 4.6f, 11.8f, 1.5f, 20}},
                                     {}, 2, 1));
        return path;
    }
    // The text of the start page's element of that id.
    std::string PageText(const char* id) {
        // A missing element gives "(missing)" instead of a null access, so a wrong id shows up as
        // a readable text difference.
        ui::HtmlElement* e = container->StartPage().Document().FindById(id);
        return e ? e->InnerText() : std::string("(missing)");
    }
    // Collects the link texts two levels below the block: its children are the rows, and the
    // anchors are looked for directly inside them. Text nodes are skipped before the tag is asked
    // for. An absent block gives an empty list, which then fails the comparison.
    std::vector<std::string> StartPageLinks() {
        std::vector<std::string> texts;
        ui::HtmlElement* block = container->StartPage().Document().FindById("divRecentFiles");
        if (!block) return texts;
        for (const auto& row : block->Children())
            for (const auto& link : row->Children())
                if (!link->IsText() && link->Tag() == "a") texts.push_back(link->InnerText());
        return texts;
    }

    // As in the frame fixture, the tables come first. The temporary folder also precedes the
    // application, so it outlives the application that uses it as program folder.
    StationaryTables tables;
    TempFolder folder;
    Application app{StationaryProfile()};
    std::unique_ptr<StationParameterCatalog> catalog;
    std::unique_ptr<StationWindowContainer> container;
    ui::Window host;
    std::vector<std::string> messages;
};

TEST_F(StationContainer, ClosingKeepsTheCurrentCastWindowOrForgetsIt) {
    // This request and the one for the measurement below differ in their path and in the last two
    // flags, both set for the cast.
    StationOpenRequest cast{WriteCast("a.ctd"), 0, true, true, true, true};
    IStationSessionWindow* a = container->OpenSessionWindow(cast);
    ASSERT_NE(a, nullptr) << (messages.empty() ? "" : messages[0]);
    EXPECT_EQ(container->CurrentIndex(), 0);
    // castsLast starts out false, so true shows that opening the cast led to a MarkCasts(true)
    // call.
    EXPECT_TRUE(static_cast<TestStationWindow*>(a)->castsLast);
    StationOpenRequest file{WriteMeasurement("b.sta"), 0, true, true, false, false};
    IStationSessionWindow* b = container->OpenSessionWindow(file);
    ASSERT_NE(b, nullptr) << (messages.empty() ? "" : messages[0]);
    // The title is the file name without folder and extension: "b.sta" becomes "b".
    EXPECT_EQ(b->GetTitle(), "b");
    EXPECT_EQ(container->GetActiveIndex(), 1);
    // The samples come from the real loader reading the file written above, so an empty model
    // would point to the reading or the writing.
    EXPECT_GT(b->GetStationSession()->Model().samples.Count(), 0);

    // The counter is taken before closing, because b must not be touched once the container has
    // closed it.
    const std::shared_ptr<int> bSettings = static_cast<TestStationWindow*>(b)->settingsWritten;
    container->CloseSessionWindow(b);
    // Closing a measurement writes its settings file exactly once; the counter started at 0.
    EXPECT_EQ(*bSettings, 1);
    EXPECT_EQ(container->CurrentIndex(), 0) << "closing B keeps A current";
    EXPECT_EQ(container->GetActiveIndex(), 0);
    // A cast that fails to load into the current window leaves it open and unchanged.
    StationOpenRequest broken{folder.Path() + "/missing.ctd", 0, true, true, true, true};
    // A failed open returns null and reports the file in a message box. Count and current index
    // are checked next to show that no half-opened window was left behind.
    EXPECT_EQ(container->OpenSessionWindow(broken), nullptr);
    EXPECT_EQ(container->GetCount(), 1);
    EXPECT_EQ(container->CurrentIndex(), 0);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("missing.ctd"), std::string::npos);
    container->CloseSessionWindow(a);
    // -1 is the value for no current cast window. With the last window gone the start page has to
    // come back.
    EXPECT_EQ(container->CurrentIndex(), -1);
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_TRUE(container->StartPage().Panel().IsVisible());
}

TEST_F(StationContainer, TheStartPageListsFiveRecentFilesAndItsOwnTexts) {
    // m1 is added first and is the one dropped; the page then lists m6 down to m2, with CTRL+1 on
    // the newest.
    for (int i = 1; i <= 6; ++i) app.AddRecentFile("/data/m" + std::to_string(i) + ".sta");
    container->Refresh();
    ui::HtmlDocument& page = container->StartPage().Document();
    EXPECT_EQ(StartPageLinks(),
              (std::vector<std::string>{"(CTRL+1) /data/m6.sta", "(CTRL+2) /data/m5.sta",
                                        "(CTRL+3) /data/m4.sta", "(CTRL+4) /data/m3.sta",
                                        "(CTRL+5) /data/m2.sta"}));
    EXPECT_EQ(PageText("aConnect"), "Connect to system (auto detect CTRL+N)");
    EXPECT_EQ(PageText("aConnectManual"), "Connect to system (manual CTRL+SHIFT+N)");
    EXPECT_EQ(PageText("aRestart"), "Restart in tablet display mode");
    EXPECT_EQ(PageText("spanVersion"), "4.2");
    for (const char* id : {"aShowHideDischargeSummary", "aShowQuickStart"}) {
        ui::HtmlElement* e = page.FindById(id);
        ASSERT_NE(e, nullptr);
        // GetAttribute gives null for a missing attribute, so being present is enough here,
        // whatever the value of "hidden" is.
        ASSERT_NE(e->GetAttribute("hidden"), nullptr) << id;
    }
    // The template links keep the page's texts and raise the template commands.
    for (const auto& [id, href] : std::map<std::string, std::string>{
             {"aCreateTemplate", "CreateTemplate"}, {"aModifyTemplate", "ModifyTemplate"}}) {
        ui::HtmlElement* e = page.FindById(id.c_str());
        ASSERT_NE(e, nullptr) << id;
        ASSERT_NE(e->GetAttribute("href"), nullptr);
        EXPECT_EQ(*e->GetAttribute("href"), href);
    }
    // A path from the settings is a text and an attribute value, never markup.
    app.AddRecentFile("/data/<b>x</b>.sta");
    container->RefreshStartPage();
    // If the path were inserted as markup, the b element would be parsed and the text would read
    // "/data/x.sta". Finding the angle brackets in the text shows that they were escaped or set as
    // text.
    EXPECT_EQ(StartPageLinks().front(), "(CTRL+1) /data/<b>x</b>.sta");
}

// The program's own frame commands over the active measurement: Ctrl+Shift+F9 shows its
// debug sample 1-based and keeps the number entered 0-based; "ShowQuickStart" hands the
// guide beside the program to the desktop, and says so when it is missing.
TEST_F(StationContainer, DebugSampleKeyAndQuickStartActOnTheProgramsOwnWindows) {
    CMainFrame frame(app);
    StationaryProgram program(app);
    // The frame has no window of its own in this test. It only needs the container, the program
    // attached to it and the registered commands to route the calls.
    frame.SetSessionWindows(container.get());
    program.Attach(frame);
    RegisterProfileCommands(app.Commands(), StationaryProfile(), &frame);
    StationOpenRequest file{WriteMeasurement("b.sta"), 0, true, true, false, false};
    IStationSessionWindow* b = container->OpenSessionWindow(file);
    ASSERT_NE(b, nullptr);
    StationSession& session = *b->GetStationSession();

    std::vector<std::string> shown;
    // Plays the user: any other dialog is cancelled, while the sample dialog has its initial
    // number noted, gets 7 typed in and is confirmed.
    ui::SetDialogHook([&](ui::Dialog& d) {
        if (!dynamic_cast<DlgDebugSample*>(&d)) {
            d.EndDialog(ui::kIdCancel);
            return;
        }
        shown.push_back(d.GetItemText(DlgDebugSample::kNumber));
        d.SetItemText(DlgDebugSample::kNumber, "7");
        d.ClickItem(ui::kIdOk);
    });
    EXPECT_TRUE(frame.RunWindowCommand(cmd::kDebugSample));
    EXPECT_EQ(shown, std::vector<std::string>{"0"}) << "none yet: shown as 0";
    // The 7 entered is stored as 7 - 1 = 6, and the next opening shows 6 + 1 = 7 again.
    EXPECT_EQ(session.debugSampleNumber, 6);
    EXPECT_TRUE(frame.RunWindowCommand(cmd::kDebugSample));
    EXPECT_EQ(shown.back(), "7");

    std::vector<std::string> opened;
    ui::SetDesktopOpenHook([&](ui::DesktopTarget, const std::string& target) {
        opened.push_back(target);
        return true;
    });
    // Only the difference counts, since opening the measurement may already have left messages.
    const size_t before = messages.size();
    app.Commands().Dispatch("ShowQuickStart", nullptr);
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_NE(messages.back().find("QuickStart.pdf"), std::string::npos) << messages.back();
    // With the file missing, the desktop must not be asked at all; the message replaces the
    // attempt.
    EXPECT_TRUE(opened.empty());
    // Four bytes are enough, as the hook records the target without opening it.
    TempFolder::WriteBytes(folder.Path() + "/QuickStart.pdf", {'%', 'P', 'D', 'F'});
    EXPECT_EQ(app.Commands().Dispatch("ShowQuickStart", nullptr), 1);
    EXPECT_EQ(opened, std::vector<std::string>{"file://" + folder.Path() + "/QuickStart.pdf"});
    // This hook captures a local and is not covered by the StationaryTables cleanup, so it has to
    // be removed before the test returns.
    ui::SetDesktopOpenHook({});
    container->CloseSessionWindow(b);
    // The container belongs to the fixture and the frame to this test; the link is cut before the
    // frame is destroyed.
    frame.SetSessionWindows(nullptr);
}

// Every named command of the program over the frame as the program wires it, with a
// stored measurement active: none is left without its action ("not available yet").
// Dialogs and file dialogs are cancelled, questions answered with their default.
// "hRestart" would start the program again and is left out.
TEST_F(StationContainer, EveryNamedCommandOfTheProgramHasItsAction) {
    CMainFrame frame(app);
    StationaryProgram program(app);
    frame.SetSessionWindows(container.get());
    program.Attach(frame);
    StationFrameCommands files(app, frame, *container);
    // A fixed reading keeps the commands that look at memory use independent of the machine the
    // test runs on.
    files.SetMemoryLoad([] { return 10; });
    // An empty list is what a cancelled file selection gives, so commands that ask for files end
    // there.
    files.askFiles = [](const std::string&, bool) { return std::vector<std::string>(); };
    files.Install();
    RegisterProfileCommands(app.Commands(), StationaryProfile(), &frame);
    StationOpenRequest file{WriteMeasurement("b.sta"), 0, true, true, false, false};
    IStationSessionWindow* b = container->OpenSessionWindow(file);
    ASSERT_NE(b, nullptr);
    std::vector<std::string> dialogs;
    ui::SetDialogHook([&](ui::Dialog& d) {
        dialogs.push_back(d.GetText());
        d.EndDialog(ui::kIdCancel);
    });
    ui::SetFileDialogHook([](const ui::FileDialogRequest&) { return std::string(); });
    ui::SetDesktopOpenHook([](ui::DesktopTarget, const std::string&) { return true; });
    LogCapture log;
    // The names come from the profile itself, so a command added there is tested without a change
    // here.
    for (const FrameCommandEntry& c : StationaryProfile().commands) {
        if (std::string(c.name) == "hRestart") continue;
        SCOPED_TRACE(c.name);
        CollectionRef args;
        // Every command gets the same "0", whether it expects an argument or not. For commands
        // that take a number or a path it is a harmless value that can still be converted.
        args.Append(Variant::Text("0"));
        app.Commands().Dispatch(c.name, args.Get());
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_EQ(line.message.find("not available yet"), std::string::npos) << line.message;
        // Cleared after each command, so a message found is always charged to the command named in
        // the trace.
        log.Clear();
    }
    ui::SetDesktopOpenHook({});
    ui::SetFileDialogHook({});
    // The installed actions refer to files, a local that is destroyed before the program and the
    // frame, so they are taken out first.
    files.Uninstall();
    // One of the commands may already have closed the measurement. The container is therefore
    // asked for its count and its first window, and the pointer b is not used again.
    if (container->GetCount() > 0) container->CloseSessionWindow(container->GetWindow(0));
    frame.SetSessionWindows(nullptr);
}

TEST_F(StationContainer, TheStartPageAndANewConnectionsTabSpeakTheChosenLanguage) {
    constexpr int kGerman = 6;
    app.Language().SetLanguage(kGerman);
    // Changing the language does not by itself rewrite the page here; the texts are filled in by
    // the refresh.
    container->RefreshStartPage();
    EXPECT_EQ(PageText("divStationTemplates"), "Stationsvorlagen");
    EXPECT_EQ(PageText("aCreateTemplate"), "Stationsvorlage anlegen");
    EXPECT_EQ(PageText("aModifyTemplate"), "Stationsvorlage ändern");
    EXPECT_EQ(PageText("divSubtitle"), "Abfluss Abschnitt für Abschnitt an festen Stationen");
    StationOpenRequest connection;
    // kNewConnection takes the place of a file path, so the window's name cannot come from a file
    // name and is a translated text instead.
    connection.path = StationWindowContainer::kNewConnection;
    IStationSessionWindow* w = container->OpenSessionWindow(connection);
    // Set back before the assertion, because a failing ASSERT leaves the test at once and would
    // keep German for the tests that follow. It also means the title below was fixed in German
    // when the window was opened.
    app.Language().SetLanguage(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetTitle(), "Neue Verbindung");
}

TEST_F(StationContainer, AWindowClosingItselfFromItsOwnLinkTouchesNothingFreed) {
    StationOpenRequest file{WriteMeasurement("c.sta"), 0, true, true, false, false};
    IStationSessionWindow* c = container->OpenSessionWindow(file);
    ASSERT_NE(c, nullptr) << messages.size() << (messages.empty() ? "" : messages[0]);
    // Run closes the window and then writes to its own member, so a container that destroyed the
    // window at once would make this call write into freed memory.
    c->Run(SessionOp::kFormatRecorder, 0, 0);
    // The window leaves the container's list immediately, before any event is run. The pointer c
    // is not used from here on.
    EXPECT_EQ(container->GetCount(), 0);
    ui::Application::Instance()->ProcessPendingEvents();
    EXPECT_TRUE(container->StartPage().Panel().IsVisible());
}

}  // namespace
}  // namespace tessaro

// The stationary processing toolbox on the offscreen platform over the program's own
// session windows: its pages show what the measurement holds, Apply stores, reprocesses
// and marks a measurement from its file modified and does nothing to a connected or
// finished one, Lock writes the sidecar that closing then leaves alone, Reset to Field
// asks first, and both exports run under the status dialog with progress and write
// their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_toolbox_window.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_events.h"
#include "tests/support/station_measurement_file.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
using Box = StationToolboxWindow;
using SystemPage = StationToolSystemWindow;
using ThresholdsPage = StationToolThresholdsWindow;

// A session window whose instrument link is open: the toolbox must leave it alone.
class ToolboxLiveWindow final : public IStationSessionWindow {
public:
    StationSession* GetStationSession() override { return &session; }
    ui::Window* GetWindow() override { return &window; }
    void Run(SessionOp, int32_t, int32_t) override {}
    int32_t MeasurementMethodStatus() const override { return 0; }
    std::string GetTitle() const override { return "live"; }
    int32_t ProcessNumber() const override { return 2; }
    // This answer is what sets the window apart from one opened from a file; the rest of the class
    // only fills in the interface.
    bool HasLiveLink() const override { return true; }
    int TabCount() const override { return 0; }
    int SelectedTab() const override { return 0; }
    void SelectTab(int) override {}
    // Events are passed on to the session, so handlers added to it hear them as they would with a
    // real window.
    void NotifySession(int32_t event, int32_t a, int32_t b) override {
        session.Notify(event, a, b);
    }

    StationSession session;
    ui::Window window;
};

// Keeps the event codes in order of arrival and drops their arguments. The tests create it on the
// stack, so it must be removed from the session before it goes out of scope.
class ToolboxEventLog final : public SessionEventHandler {
public:
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        seen.push_back(event);
        return 0;
    }
    std::vector<int32_t> seen;
};

class StationToolbox : public ::testing::Test, public IStationWindowFactory {
protected:
    StationToolbox() {
        // The string module, language table and language are set before the catalog and the
        // windows are built, because those take their texts from them.
        SetProgramStringModule(&StationaryProgramStringModule());
        Localizer::SetLanguageTable(StationaryLanguageTable());
        app.Language().SetLanguage(0);
        catalog = std::make_unique<StationParameterCatalog>(app.Language(), 0);
        container =
            std::make_unique<StationWindowContainer>(app, *catalog, StationaryProfile().startPage);
        // The factory has to be known before the first OpenSessionWindow, which gets its window
        // from it.
        container->SetFactory(this);
        host.Create(nullptr, {0, 0, 1000, 800}, "host", 0);
        host.Show(true);
        container->CreateIn(host);
        box = std::make_unique<Box>(*catalog, 1);
        box->Create(&host, {700, 0, 1000, 800}, "toolbox", ui::kStyleChild | ui::kStyleVisible);
        // The toolbox is handed a plain pointer, so the container must outlive it; the destructor
        // resets the two in that order.
        box->SetContainer(container.get());
        ToolServices services;
        // Exports report their progress to this recorder, while the two callbacks below note when
        // the status dialog would be shown and hidden.
        services.status = &progress;
        services.showStatus = [this](const std::u16string& text, bool bar) {
            statusTitles.push_back(text);
            statusBar = bar;
        };
        services.hideStatus = [this] { ++statusHidden; };
        box->SetServices(std::move(services));
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            captions.push_back(r.caption);
            // Zero stands for no choice made by the test, and the box is then answered with its
            // own default button.
            return answer ? answer : r.defaultId;
        });
    }
    ~StationToolbox() override {
        // The hook captures this, so it goes first. The toolbox follows before the container it
        // points to, and the host window they were created in comes last.
        ui::SetMessageBoxHook({});
        box.reset();
        container.reset();
        host.Destroy();
        // Work the closing windows have queued is run while the language table and string module
        // are still installed.
        ui::Application::Instance()->ProcessPendingEvents();
        Localizer::SetLanguageTable({});
        SetProgramStringModule(nullptr);
    }

    std::unique_ptr<IStationSessionWindow> MakeStationWindow(Application& a,
                                                             StationParameterCatalog& c,
                                                             const std::string& path,
                                                             const std::string& name) override {
        if (path == "live") return std::make_unique<ToolboxLiveWindow>();
        return realWindows.MakeStationWindow(a, c, path, name);
    }

    // A stored measurement opened into a new, active window.
    StationSessionWindow* Open(const std::string& name) {
        // The measurement is written anew on each call, so opening the same name twice starts from
        // the same stored data. What the lock test finds the second time therefore has to come
        // from the sidecar beside it.
        const std::string path = folder.File(name);
        test::WriteTwoStationMeasurement(path);
        auto* w = dynamic_cast<StationSessionWindow*>(
            container->OpenSessionWindow({path, 0, true, true, false, false}));
        // This check does not stop the test, and a failed open or another kind of window gives
        // null, so callers assert on the result before using it.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    SystemPage& System() {
        // The cast is to a reference, so a page of another type throws std::bad_cast instead of
        // giving a null pointer.
        return dynamic_cast<SystemPage&>(box->PageAt(Box::kPageSystemSettings));
    }
    ThresholdsPage& Thresholds() {
        return dynamic_cast<ThresholdsPage&>(box->PageAt(Box::kPageThresholds));
    }
    double Setup(StationSession& s, int32_t id) {
        // The result of GetDisplayValue is not checked; a value it leaves untouched shows up as
        // -1, which none of the tests expects.
        double v = -1;
        s.Model().setup.GetDisplayValue(id, v, true);
        return v;
    }

    // Members are destroyed in reverse order, so the folder outlasts the windows that have files
    // open in it, and the application outlasts the catalog and container built on it.
    TempFolder folder;
    Application app{StationaryProfile()};
    std::unique_ptr<StationParameterCatalog> catalog;
    StationWindowFactory realWindows;
    std::unique_ptr<StationWindowContainer> container;
    ui::Window host;
    std::unique_ptr<Box> box;
    RecordingEvents progress;
    std::vector<std::u16string> statusTitles;
    bool statusBar = false;
    int statusHidden = 0;
    std::vector<std::string> messages, captions;
    // The button id the message box hook returns, or 0 for the default button of the box.
    int answer = 0;
};

TEST_F(StationToolbox, ThePagesShowTheMeasurementAndAreDisabledWithoutOne) {
    ASSERT_EQ(box->PageCount(), 3);
    EXPECT_EQ(box->GetItemCount(Box::kPageCombo), 3);
    EXPECT_EQ(box->GetItemString(Box::kPageCombo, 0), "System Settings");
    EXPECT_EQ(box->GetItemString(Box::kPageCombo, 2), "Kestrin CTD Sound Speed Correction");
    EXPECT_FALSE(box->IsItemVisible(Box::kApplyAll)) << "not offered in this program";
    EXPECT_EQ(box->Tools().TooltipText(Box::kExportAscii), "ASCII Export");
    // Nothing open: no Apply, no Lock, no page control.
    EXPECT_FALSE(box->IsItemEnabled(Box::kApply));
    EXPECT_FALSE(box->Tools().IsButtonEnabled(Box::kLock));
    EXPECT_FALSE(System().IsItemEnabled(SystemPage::kAzimuth));

    StationSessionWindow* w = Open("bow.sta");
    ASSERT_NE(w, nullptr);
    StationSession& s = *w->GetStationSession();
    // These values go straight into the model, past the toolbox, so its pages do not show them
    // until the event below is raised.
    ASSERT_TRUE(s.Model().setup.SetDisplayValue(20003, 45.0, true, false));
    ASSERT_TRUE(s.Model().setup.SetDisplayValue(20005, 1, true, false));
    s.Model().options.thresholds.minCellSnr = 2.5f;
    // Announcing a change of the active window makes the toolbox read the session again: azimuth
    // 45 appears as "45.0", reference 1 as Bottom-Track checked and System unchecked, and the SNR
    // threshold as "2.5".
    container->RaiseEvent(kSwcActiveChanged, 0, 0);

    EXPECT_TRUE(box->IsItemEnabled(Box::kApply));
    EXPECT_TRUE(box->Tools().IsButtonEnabled(Box::kLock));
    EXPECT_EQ(System().GetItemText(SystemPage::kAzimuth), "45.0");
    EXPECT_TRUE(System().TrackBar().IsButtonChecked(SystemPage::kBottomTrack));
    EXPECT_FALSE(System().TrackBar().IsButtonChecked(SystemPage::kSystem));
    EXPECT_EQ(System().GetItemText(SystemPage::kAzimuthLabel), "Tagline Azimuth (deg)");
    EXPECT_TRUE(System().IsItemEnabled(SystemPage::kAzimuth));
    // The fixed sound speed takes the salinity and the temperature row with it.
    System().ClickItem(SystemPage::kSpeedCheck);
    EXPECT_TRUE(System().IsItemEnabled(SystemPage::kSoundSpeed));
    EXPECT_FALSE(System().IsItemEnabled(SystemPage::kSalinity));
    EXPECT_FALSE(System().IsItemEnabled(SystemPage::kTemperatureCheck));
    EXPECT_EQ(Thresholds().GetItemText(ThresholdsPage::kMinBeamSnr), "2.5");
    EXPECT_TRUE(Thresholds().IsItemVisible(ThresholdsPage::kCorrelationGroup));
}

// A button whose face is a letter or a picture says what it does when the mouse rests
// on it: the toolbar's four, the two pairs of the system page and the close box, in the
// user's language.
TEST_F(StationToolbox, EveryLetterOrPictureButtonNamesWhatItDoes) {
    // The program's texts for the toolbars' tooltips, as it installs them at start.
    LocalizerUi::InstallStringSource();
    ASSERT_NE(Open("bow.sta"), nullptr);
    container->RaiseEvent(kSwcActiveChanged, 0, 0);
    // The bars are held by reference, so the table is valid only while the toolbox and its pages
    // exist.
    const struct {
        ui::ToolBar& bar;
        int id;
        const char* text;
    } buttons[] = {
        {box->Tools(), Box::kLock, "Lock Measurement"},
        {box->Tools(), Box::kResetToField, "Reset to Field"},
        {box->Tools(), Box::kExportMatlab, "Export to Matlab"},
        {box->Tools(), Box::kExportAscii, "ASCII Export"},
        {System().TrackBar(), SystemPage::kSystem, "System"},
        {System().TrackBar(), SystemPage::kBottomTrack, "Bottom-Track"},
        {System().DepthBar(), SystemPage::kVerticalBeam, "Vertical beam for depth"},
        {System().DepthBar(), SystemPage::kBottomTrackDepth, "Bottom-Track for depth"},
    };
    for (const auto& b : buttons) EXPECT_EQ(b.bar.TooltipText(b.id), b.text);

    // Push buttons with a face of one or two characters, on the window and every page.
    std::vector<ui::Window*> windows = {box.get()};
    for (int i = 0; i < box->PageCount(); ++i) windows.push_back(&box->PageAt(i));
    int letters = 0;
    for (ui::Window* w : windows) {
        for (int id : w->ItemIds()) {
            // A button with no text has size 0 and is examined too, which is how one with only a
            // picture is caught.
            if (w->ItemKind(id) != ui::ControlKind::Button || w->GetItemText(id).size() > 2)
                continue;
            ++letters;
            EXPECT_FALSE(w->GetItemTooltip(id).empty())
                << "button " << id << " \"" << w->GetItemText(id) << "\"";
        }
    }
    // Without this the loop would also pass if it had found no such button at all.
    EXPECT_GE(letters, 1) << "the close box";
    EXPECT_EQ(box->GetItemTooltip(Box::kCloseButton), "Close the Processing Toolbox");

    catalog->SetLanguage(6);  // German
    // Setting the language alone does not refresh the open windows; the notification makes them
    // load their texts again.
    catalog->Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(box->GetItemTooltip(Box::kCloseButton), "Verarbeitungswerkzeug schließen");
    // The button's id is also the id of its string, so the expected text can be loaded with the
    // same constant.
    EXPECT_EQ(box->Tools().TooltipText(Box::kLock), Localizer::LoadStringUtf8(Box::kLock));
    // The fixture's destructor does not remove the string source installed at the start of this
    // test, so that is done here, after the language is set back.
    catalog->SetLanguage(0);
    ui::SetStringSource(nullptr);
}

TEST_F(StationToolbox, ApplyStoresReprocessesAndMarksAMeasurementFromItsFile) {
    StationSessionWindow* w = Open("bow.sta");
    ASSERT_NE(w, nullptr);
    StationSession& s = *w->GetStationSession();
    ToolboxEventLog events;
    s.AddEventHandler(&events);

    // A refused azimuth: its message, nothing stored.
    System().SetItemText(SystemPage::kAzimuth, "360.1");
    box->RunCommand(Box::kApply);
    EXPECT_EQ(messages, std::vector<std::string>{"Tagline Azimuth must be between 0 and 360"});
    EXPECT_EQ(s.modified, 0);
    EXPECT_TRUE(events.seen.empty());

    // 360 with Bottom-Track: stored in both references, reprocessed, modified, event 2.
    System().SetItemText(SystemPage::kAzimuth, "360");
    System().TrackBar().PressButton(SystemPage::kBottomTrack);
    EXPECT_FALSE(System().TrackBar().IsButtonChecked(SystemPage::kSystem)) << "a pair";
    box->RunCommand(Box::kApply);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Setup(s, 20003), 360.0);
    EXPECT_EQ(Setup(s, 20005), 1.0);
    EXPECT_EQ(Setup(s, 20006), 1.0);
    EXPECT_EQ(s.modified, 1);
    // Azimuth and reference changed together, yet one Apply sends a single event, and the refused
    // Apply before it added none.
    EXPECT_EQ(events.seen, std::vector<int32_t>{kStationEventDataChanged});

    // The thresholds page takes any numbers.
    box->SelectPage(Box::kPageThresholds);
    // A negative threshold is stored as typed, without the kind of range check the azimuth has.
    Thresholds().SetItemText(ThresholdsPage::kMinBeamSnr, "-7.5");
    box->RunCommand(Box::kApply);
    EXPECT_FLOAT_EQ(s.Model().options.thresholds.minCellSnr, -7.5f);

    // Reset to Field asks first: No changes nothing, Yes puts the thresholds back.
    answer = ui::kIdNo;
    box->RunCommand(Box::kResetToField);
    EXPECT_EQ(messages.back(), "Reset these settings back to those collected in the field?");
    EXPECT_FLOAT_EQ(s.Model().options.thresholds.minCellSnr, -7.5f);
    answer = ui::kIdYes;
    box->RunCommand(Box::kResetToField);
    // Yes puts back the field value of 1.0 in the model, and the page is refreshed to match.
    EXPECT_FLOAT_EQ(s.Model().options.thresholds.minCellSnr, 1.0f);
    EXPECT_EQ(Thresholds().GetItemText(ThresholdsPage::kMinBeamSnr), "1.0");
    // The session lives on until teardown while the log ends with this scope, so the session must
    // not keep a pointer to it.
    s.RemoveEventHandler(&events);
}

// Runs every toolbox command against two sessions that must not change. The recorded messages and
// status titles are not cleared between the cases, so the checks in the second round cover both.
TEST_F(StationToolbox, ConnectedAndFinishedMeasurementsAreLeftAlone) {
    struct Case {
        const char* legend;
        bool live;
    };
    for (const Case c : {Case{"connected", true}, Case{"finished", false}}) {
        SCOPED_TRACE(c.legend);
        StationSession* s = nullptr;
        if (c.live) {
            IStationSessionWindow* w = container->OpenSessionWindow({"live", 0, false, true});
            ASSERT_NE(w, nullptr);
            s = w->GetStationSession();
        } else {
            StationSessionWindow* w = Open("ended.sta");
            ASSERT_NE(w, nullptr);
            // Setting the flag directly spares the test from running a measurement through to its
            // end; the file is otherwise an ordinary one.
            w->Steps().finished = true;
            s = w->GetStationSession();
        }
        // Read before the commands run, so that the check compares with whatever the session
        // started with.
        const double azimuth = Setup(*s, 20003);
        ToolboxEventLog events;
        s->AddEventHandler(&events);
        // A valid azimuth is typed so that Apply would have something to store if it did not hold
        // back.
        System().SetItemText(SystemPage::kAzimuth, "12");
        // With Yes as the answer, a reset question that did appear would go through and be seen,
        // both in the messages and in the settings.
        answer = ui::kIdYes;
        // Apply to all is hidden in this program but can still arrive as a command, so it is run
        // along with the others.
        for (int command : {Box::kApply, Box::kApplyAll, Box::kLock, Box::kResetToField,
                            Box::kExportMatlab, Box::kExportAscii})
            box->RunCommand(command);
        EXPECT_EQ(Setup(*s, 20003), azimuth);
        EXPECT_EQ(s->modified, 0);
        EXPECT_EQ(s->locked, 0);
        // The button must not stay pressed after a lock that did not happen.
        EXPECT_FALSE(box->Tools().IsButtonChecked(Box::kLock));
        EXPECT_TRUE(events.seen.empty());
        EXPECT_TRUE(messages.empty()) << "not even the reset question";
        EXPECT_TRUE(statusTitles.empty());
        // The handler is taken off while the session still exists; closing the window below may
        // end it.
        s->RemoveEventHandler(&events);
        container->CloseActive();
        // Finishes what closing has queued before the next case opens its window.
        ui::Application::Instance()->ProcessPendingEvents();
    }
}

TEST_F(StationToolbox, LockWritesTheSidecarThatClosingLeavesAlone) {
    StationSessionWindow* w = Open("locked.sta");
    ASSERT_NE(w, nullptr);
    StationSession& s = *w->GetStationSession();
    // The sidecar is written by the command itself, as it is read here while the window is still
    // open.
    box->RunCommand(Box::kLock);
    EXPECT_EQ(s.locked, 1);
    EXPECT_TRUE(box->Tools().IsButtonChecked(Box::kLock));
    const std::string sidecar = folder.File("locked.wsp");
    const std::string written = ReadWholeFile(sidecar);
    ASSERT_FALSE(written.empty());

    // A change after the lock is not written when the window closes.
    System().SetItemText(SystemPage::kAzimuth, "90");
    box->RunCommand(Box::kApply);
    container->CloseActive();
    ui::Application::Instance()->ProcessPendingEvents();
    EXPECT_EQ(ReadWholeFile(sidecar), written);

    // Opened again, the measurement is still locked; Lock again unlocks it.
    StationSessionWindow* again = Open("locked.sta");
    ASSERT_NE(again, nullptr);
    // The lock state is read back on opening, and the toolbar button follows it without any
    // command being run.
    EXPECT_EQ(again->GetStationSession()->locked, 1);
    EXPECT_TRUE(box->Tools().IsButtonChecked(Box::kLock));
    // The same command toggles, so a second press clears both the flag and the button.
    box->RunCommand(Box::kLock);
    EXPECT_EQ(again->GetStationSession()->locked, 0);
    EXPECT_FALSE(box->Tools().IsButtonChecked(Box::kLock));
}

TEST_F(StationToolbox, BothExportsRunWithProgressAndWriteTheirFiles) {
    ASSERT_NE(Open("q1.sta"), nullptr);
    box->RunCommand(Box::kExportAscii);
    ASSERT_EQ(statusTitles.size(), 1u);
    // The title takes the file's name without folder or extension, so q1.sta gives "q1".
    EXPECT_EQ(statusTitles[0], u"Exporting...q1");
    EXPECT_TRUE(statusBar);
    // The count matches the one title shown, so the status dialog does not stay up after the
    // export.
    EXPECT_EQ(statusHidden, 1);
    for (const char* ext : {".vel", ".snr", ".sum"})
        EXPECT_TRUE(fs::exists(folder.File(std::string("q1") + ext))) << ext;
    ASSERT_EQ(messages.size(), 1u);
    // Three files are written but the message names only the .vel one.
    EXPECT_EQ(messages[0], folder.File("q1.vel") + " successfully exported.");
    EXPECT_EQ(captions[0], "ASCII Export");

    box->RunCommand(Box::kExportMatlab);
    // The counts run on from the first export, so two titles and two hides mean one pair for each.
    EXPECT_EQ(statusTitles.size(), 2u);
    EXPECT_EQ(statusHidden, 2);
    EXPECT_GT(progress.progressCalls, 0) << "the status dialog's handler follows the export";
    EXPECT_GT(fs::file_size(folder.File("q1.mat")), 128u);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(captions[1], "Matlab Export");

    // A file that cannot be written says so instead of reporting success.
    fs::remove(folder.File("q1.vel"));
    // A folder in the place of the output file makes opening it for writing fail whatever rights
    // the user has. The file left by the first export has to be removed before the folder can take
    // its name.
    fs::create_directory(folder.File("q1.vel"));
    box->RunCommand(Box::kExportAscii);
    // The failure adds exactly one box, so no success message comes with it.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "Failed to export file.");
}

}  // namespace
}  // namespace tessaro

// The older compass's calibration dialog headless, connected to the simulated instrument
// with the text compass on its gate: what it shows when it opens, a run started with
// "Start" that fills the roses, graphs and seconds, and "Close" during a run, which stops
// the run with all its effects (results stored and sent, log completed) before it closes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "compass/ui/compass_plot_window.h"
#include "dialogs/ui/dlg_compass.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/file_dialog.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_compass_instrument.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Drives the older compass's dialog by its item ids and reads back texts, visibility, roses and
// graphs. The fixture tests start the rig, build a dialog from Context and hand their steps to
// Run, which plants them as a one-shot hook that executes inside dlg.Run and ends by closing the
// dialog. Message boxes are answered OK and their texts gathered in messages, so a test can tell
// which appeared. The last test stands apart: it needs no instrument and looks at single pixels of
// a plot window.
class DlgCompassTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook captures this, so it must not outlive the fixture; TearDown clears it before
        // anything else.
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return ui::kIdOk;
        });
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
    }
    void TearDown() override {
        ui::ClearTestHooks();
        owner.Destroy();
        // Delivers the events still queued after the owner is destroyed, while the rig is still
        // up; the rig stops last.
        ui::Application::Instance()->ProcessPendingEvents();
        rig.Stop();
    }
    // Needs a started rig, since the session is dereferenced here. The pointers are raw and stay
    // owned by the rig; setup points into the session itself, so results a test writes there are
    // the ones the dialog is given.
    CompassCalRunContext Context(uint16_t version) {
        CompassCalRunContext c;
        c.connection = rig.connection.get();
        c.link = rig.session->SerialPort();
        c.setup = &rig.session->Transect().setup;
        c.serial = "Rio-0042";
        c.systemVersion = version;
        c.documentsFolder = documents.Path();
        return c;
    }
    // Runs the dialog with the steps as its hook; the dialog's end code.
    int Run(CDlgCompass& dlg, std::function<void(CDlgCompass&)> steps) {
        // The steps are held by value and the dialog by reference, which is enough because the
        // hook fires within dlg.Run. The hook's own argument is ignored in favour of dlg, so the
        // steps can reach the members of CDlgCompass.
        ui::SetDialogHook([steps, &dlg](ui::Dialog&) {
            // The copy must come before the hook is cleared: clearing replaces the function that
            // is running, and its captured steps go with it. Clearing before running keeps the
            // steps from being entered again by a dialog they open themselves.
            const std::function<void(CDlgCompass&)> run = steps;
            ui::SetDialogHook({});
            run(dlg);
        });
        return dlg.Run(&owner);
    }
    // Lets the dialog's timer take samples until the run has n (bounded).
    static bool PumpSamples(CDlgCompass& dlg, size_t n) {
        platform::Stopwatch watch;
        // Samples are taken on this thread by a timer event, so the count grows only while events
        // are pumped; a plain sleep would run into the 8 s limit.
        while (dlg.CalibrationRun().Series().Count() < n && watch.ElapsedMs() < 8000)
            ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        // Compares the count once more, so a timeout is reported as false and a sample taken in
        // the last pass still counts.
        return dlg.CalibrationRun().Series().Count() >= n;
    }

    TextCompassInstrument rig;
    TempFolder documents;
    ui::Window owner;
    std::vector<std::string> messages;
};

TEST_F(DlgCompassTest, ItOpensWithTheRecommendationsAndTheStoredCalibrationInItsTitle) {
    // Start reports its failures as fatal ones, which by themselves leave only Start; the wrapper
    // makes them end the test before the session is used.
    ASSERT_NO_FATAL_FAILURE(rig.Start(203));
    ParameterCatalog catalog(rig.localizer, 0);
    CDlgCompass dlg(Context(203), catalog, CDlgCompass::kCalibration);
    // These limits are set before the dialog runs and come back below as the pitch graph's upper
    // limit of 15 and as the limits set on rose 2.
    dlg.SetLimits({-15, 15, -15, 15});
    const int end = Run(dlg, [](CDlgCompass& d) {
        // A search from the end that may match only at position 0 is a starts-with check: what
        // follows the bracket in the title is left open.
        EXPECT_EQ(d.GetText().rfind("Compass Calibration - S/N = Rio-0042 (", 0), 0u)
            << d.GetText();
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::kUseLast)) << "nothing calibrated is stored yet";
        EXPECT_EQ(d.GetItemText(CDlgCompass::kResultText).rfind("Calibration Recommendations:", 0),
                  0u);
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::kCriteria));
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::kSecondsLabel));
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Start");
        EXPECT_EQ(d.GetItemText(CDlgCompass::kPitchStatLabels[4]), "SDev ROC");
        EXPECT_EQ(d.GetItemText(CDlgCompass::kRollStatLabels[1]), "Max");
        EXPECT_EQ(d.GetItemText(CDlgCompass::kPitch), "0.0");
        EXPECT_EQ(d.Rose(0).Rose().Sectors()[0], 1) << "heading 0 counted at the start";
        EXPECT_EQ(d.Rose(1).Rose().GetMode(), CompassRose::kPitch);
        EXPECT_TRUE(d.Rose(2).Rose().LimitsSet());
        // A fatal failure inside the steps leaves only the lambda. It guards the dereference
        // below, while the test body goes on after Run.
        ASSERT_NE(d.Graph(1), nullptr);
        EXPECT_EQ(d.Graph(1)->limits.upperPitch, 15);
        EXPECT_EQ(d.Graph(4)->values().size(), 1u);
        d.ClickItem(CDlgCompass::kClose);
    });
    // Closing without a calibration ends as a cancel and leaves the dialog unaccepted, in contrast
    // to taking the stored calibration.
    EXPECT_EQ(end, ui::kIdCancel);
    EXPECT_FALSE(dlg.Accepted());
}

TEST_F(DlgCompassTest, CloseDuringARunStopsItWithAllItsEffects) {
    ASSERT_NO_FATAL_FAILURE(rig.Start(203));
    ParameterCatalog catalog(rig.localizer, 0);
    CDlgCompass dlg(Context(203), catalog, CDlgCompass::kCalibration);
    std::string log;
    Run(dlg, [&](CDlgCompass& d) {
        d.ClickItem(CDlgCompass::kStartStop);
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Stop");
        EXPECT_TRUE(d.IsItemVisible(CDlgCompass::kSecondsLabel));
        // Without this wait the checks below could run before the first sample, and Close would
        // stop an empty run.
        ASSERT_TRUE(PumpSamples(d, 5)) << "waited 8 s for five compass samples";
        EXPECT_GT(d.Graph(0)->values().size(), 4u);
        EXPECT_EQ(d.Rose(0).Rose().Sectors()[0], 1) << "the start clears the roses and counts 0";
        // The circle has 90 sectors of 4 degrees, so heading 28 falls in sector 28 / 4 = 7. At
        // least four hits are asked for, not an exact number, because the timer may take more
        // samples than waited for.
        EXPECT_GE(d.Rose(0).Rose().Sectors()[7], 4) << "the compass heads 28 degrees";
        EXPECT_FALSE(d.Rose(0).Picture().IsNull());
        // The path is taken while the run is going, but the file is read only after Run returns,
        // when the closing has completed it.
        log = d.CalibrationRun().LogPath();
        d.ClickItem(CDlgCompass::kClose);
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(rig.port->IsOpen()) << "the gate is closed";
    EXPECT_FALSE(rig.port->Compass().Calibrating());
    // The 8 stored here is the H8 of the score line looked for in the log below.
    EXPECT_EQ(rig.Stored(kResultCompassH), 8) << "the results went to the instrument";
    EXPECT_EQ(rig.Stored(kResultCompassType), 1);
    // Read as binary so that the carriage return before the line feed is compared as it was
    // written.
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Calibration score: M12.50Q7H8V6\r\n"), std::string::npos) << log;
}

TEST_F(DlgCompassTest, ACompassThatDoesNotAnswerShowsTheCompassError) {
    ASSERT_NO_FATAL_FAILURE(rig.Start(203));
    // Silenced only after the rig has started, so the session connects normally and the failure
    // belongs to the compass alone.
    rig.port->Compass().SetSilent(true);
    ParameterCatalog catalog(rig.localizer, 0);
    CDlgCompass dlg(Context(203), catalog, CDlgCompass::kCalibration);
    Run(dlg, [](CDlgCompass& d) {
        d.ClickItem(CDlgCompass::kStartStop);
        // The start has already failed by the time the click returns: the message box is answered
        // by the hook, so no events need pumping.
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Start") << "the dialog stays idle";
        d.ClickItem(CDlgCompass::kClose);
    });
    // Comparing the whole list also fails if the error is shown twice or another message joins it.
    EXPECT_EQ(messages, std::vector<std::string>{"Compass is not responding"});
    EXPECT_FALSE(rig.port->IsOpen());
}

TEST_F(DlgCompassTest, AStoredCalibrationThatPassesCanBeTakenAsItStands) {
    ASSERT_NO_FATAL_FAILURE(rig.Start(203));
    SetupModel& setup = rig.session->Transect().setup;
    const std::pair<int32_t, int32_t> stored[] = {{kResultCompassH, 8},
                                                  {kResultCompassV, 6},
                                                  {kResultCompassQ, 7},
                                                  {kResultCompassType, 1},
                                                  {kResultCompassDuration, 90}};
    // The whole-number results share this loop; M is a fractional value and is set on its own
    // below.
    for (const auto& [id, value] : stored) ASSERT_TRUE(setup.SetResultValue(id, ZtsValue(value)));
    ASSERT_TRUE(setup.SetResultValue(kResultCompassM, ZtsValue(12.4)));
    ParameterCatalog catalog(rig.localizer, 0);
    CDlgCompass dlg(Context(203), catalog, CDlgCompass::kCalibration);
    const int end = Run(dlg, [](CDlgCompass& d) {
        ASSERT_TRUE(d.IsItemVisible(CDlgCompass::kUseLast));
        EXPECT_EQ(d.GetItemText(CDlgCompass::kUseLast), "Use Last Compass Calibration");
        // This button ends the dialog by itself, with OK and the calibration accepted, so no Close
        // follows.
        d.ClickItem(CDlgCompass::kUseLast);
    });
    EXPECT_EQ(end, ui::kIdOk);
    EXPECT_TRUE(dlg.Accepted());

    // The same calibration stored 30 s long does not pass above version 202.
    ASSERT_TRUE(setup.SetResultValue(kResultCompassDuration, ZtsValue(int32_t(30))));
    // A new dialog on the same session. Only the duration went from 90 to 30, so the missing
    // button can be put down to that value alone.
    CDlgCompass again(Context(203), catalog, CDlgCompass::kCalibration);
    Run(again, [](CDlgCompass& d) {
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::kUseLast));
        d.ClickItem(CDlgCompass::kClose);
    });
}

TEST_F(DlgCompassTest, ReviewModeShowsTheReviewLayoutAndStartsNoRun) {
    ASSERT_NO_FATAL_FAILURE(rig.Start(203));
    ParameterCatalog catalog(rig.localizer, 0);
    CDlgCompass dlg(Context(203), catalog, CDlgCompass::kReview);
    Run(dlg, [](CDlgCompass& d) {
        // The button that reads "Start" in calibration mode keeps its id here and opens a log
        // instead.
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Open");
        EXPECT_TRUE(d.IsItemVisible(CDlgCompass::kCriteria));
        EXPECT_TRUE(d.IsItemVisible(CDlgCompass::kReviewText));
        EXPECT_TRUE(d.IsItemVisible(CDlgCompass::kCriteriaText));
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::kResultText));
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::kUseLast));
        // "Open" asks for a log to replay; cancelling it starts nothing.
        int asked = 0;
        ui::SetFileDialogHook([&asked](const ui::FileDialogRequest&) {
            ++asked;
            return std::string();
        });
        d.ClickItem(CDlgCompass::kStartStop);
        // The hook holds a reference to asked, a local of these steps, so it is removed before
        // they end.
        ui::SetFileDialogHook({});
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(d.CalibrationRun().Running());
        d.ClickItem(CDlgCompass::kClose);
    });
    // Neither opening the dialog in review mode nor its "Open" button may leave the instrument's
    // gate open.
    EXPECT_FALSE(rig.port->IsOpen());
}

TEST(CompassPlotWindow, RedrawPaintsTheVisitedSectorsIntoItsPicture) {
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 300, 300}, "parent", ui::kStyleCaption));
    CCompassPlotWindow rose;
    // The window is opaque black until it is created on a parent, and white afterwards; the pixel
    // check for unvisited sectors relies on that white.
    EXPECT_EQ(rose.Background().argb, 0xFF000000u);
    ASSERT_TRUE(rose.CreateOn(&parent, {0, 0, 202, 202}));
    EXPECT_EQ(rose.Background().argb, 0xFFFFFFFFu);
    EXPECT_EQ(rose.Rose().Sectors().size(), 90u);
    // Five times the same heading: the sector has to be visited more than once to take the
    // repeated colour.
    for (int i = 0; i < 5; ++i) rose.AddHeading(0.02);
    rose.RedrawAt(3.0, 0.2);  // the pointer well away from the sector looked at
    const ui::Bitmap& picture = rose.Picture();
    ASSERT_FALSE(picture.IsNull());
    // Inside the rim at 3.5 degrees: the repeated sector's dark green.
    EXPECT_EQ(picture.GetPixel(106, 16).argb, CompassRose::kRepeatedArgb);
    // 41 to the left and 49 down from the centre, about 220 degrees clockwise from the top, far
    // from the one sector visited.
    EXPECT_EQ(picture.GetPixel(60, 150).argb, 0xFFFFFFFFu) << "unvisited sectors stay white";
    parent.Destroy();
}

}  // namespace
}  // namespace tessaro

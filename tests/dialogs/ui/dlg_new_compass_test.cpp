// The newer compass's calibration dialog headless against the simulated instrument with
// the compass module on its gate: a run from "Start" to "Stop" plots, stores and passes;
// "Close" during a run stores nothing; a stored ".ccal" is viewed with its time. And the
// review of an older-compass log in CDlgCompass with the criteria's lights.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/parameter_catalog.h"
#include "compass/calibration_summary.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "tests/support/compass_module_instrument.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Runs the newer dialog live and in review through a SessionCompassCalHost that joins it to the
// rig's session, and the older dialog in review on an empty context. Tests with an instrument call
// Start first; the two older-compass tests leave the rig and host alone. Live steps pump events
// until enough attitudes are plotted, press Stop or Close, and then compare what was stored.
// Review tests write their own files into the temporary folder and check what the dialog makes of
// them.
class DlgNewCompassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return ui::kIdOk;
        });
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
    }
    void TearDown() override {
        ui::ClearTestHooks();
        owner.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
        // The host was built on references to the rig's session and connection, so it goes before
        // the rig stops. For tests that never called Start there is no host and the reset does
        // nothing.
        host.reset();
        rig.Stop();
    }
    void Start() {
        ASSERT_NO_FATAL_FAILURE(rig.Start(368));
        // Built only once the rig runs, because the session and connection are dereferenced here.
        // If the rig fails, host stays null, which is why callers wrap Start and stop before using
        // *host.
        host = std::make_unique<SessionCompassCalHost>(*rig.session, *rig.connection, nullptr);
    }
    // Serves both dialog types. Callers name D themselves, because it cannot be deduced from a
    // lambda passed where a std::function is expected.
    template <typename D>
    int Run(D& dlg, std::function<void(D&)> steps) {
        ui::SetDialogHook([steps, &dlg](ui::Dialog&) {
            // Copied out first, since clearing the hook on the next line destroys the function
            // being executed together with its captures.
            const std::function<void(D&)> run = steps;
            ui::SetDialogHook({});
            run(dlg);
        });
        return dlg.Run(&owner);
    }
    static bool PumpAttitudes(CDlgNewCompass& dlg, size_t n) {
        platform::Stopwatch watch;
        // Attitudes are plotted while events are pumped, so the wait has to pump; 10 s bound it
        // when the compass delivers nothing.
        while (dlg.CalibrationRun().PlottedCount() < n && watch.ElapsedMs() < 10000)
            ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        return dlg.CalibrationRun().PlottedCount() >= n;
    }

    CompassModuleInstrument rig;
    TempFolder documents;
    std::unique_ptr<SessionCompassCalHost> host;
    ui::Window owner;
    std::vector<std::string> messages;
};

TEST_F(DlgNewCompassTest, ARunFromStartToStopPlotsStoresAndPasses) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The session window's battery check runs as the dialog opens, before the set-up.
    int batteryChecks = 0;
    host->checkBattery = [&batteryChecks] { ++batteryChecks; };
    CDlgNewCompass dlg(*host, CDlgNewCompass::kLive, {documents.Path()});
    Run<CDlgNewCompass>(dlg, [&batteryChecks](CDlgNewCompass& d) {
        // Already one before any button is pressed, and exactly one: the check belongs to the
        // opening, not to "Start".
        EXPECT_EQ(batteryChecks, 1);
        EXPECT_EQ(d.GetText(), "Compass Calibration");
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kStartStop), "Start");
        // Nothing can be zoomed before a run; the same item is enabled once the run has stopped.
        EXPECT_FALSE(d.IsItemEnabled(CDlgNewCompass::kZoom));
        d.ClickItem(CDlgNewCompass::kStartStop);
        EXPECT_TRUE(d.Running());
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kStartStop), "Stop");
        // This run has to end in a passed calibration, so it collects far more than the 200
        // attitudes of the closing test, which wants no result.
        ASSERT_TRUE(PumpAttitudes(d, 1500));
        EXPECT_TRUE(d.PitchPlot().HeadingLine());
        EXPECT_FALSE(d.PitchPlot().Points().empty());
        // The same button stops the run. The results are read straight after the click without
        // pumping, so stopping, computing and storing must be finished when it returns.
        d.ClickItem(CDlgNewCompass::kStartStop);
        EXPECT_FALSE(d.Running());
        // Close keeps its id and changes only its label, so the click that ends these steps still
        // addresses kClose.
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kClose), "OK");
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kStartStop), "Start");
        EXPECT_TRUE(d.IsItemEnabled(CDlgNewCompass::kZoom));
        // Only the beginning is compared: the verdict is fixed, while the figures that follow
        // depend on how many attitudes the timer happened to take.
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kResults)
                      .rfind("Magnetic influence is acceptable\r\nPassed Calibration", 0),
                  0u);
        EXPECT_NE(d.GetItemText(CDlgNewCompass::kPitchRange).find(" deg"), std::string::npos);
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kErrorLabel).rfind("Error from calibration: ", 0),
                  0u);
        EXPECT_FALSE(d.PitchPlot().HeadingLine()) << "a finished run shows the engine's points";
        d.ClickItem(CDlgNewCompass::kClose);
    });
    // The streamed part is evaluated only when the check fails, that is when there is a message,
    // so front() is not reached on an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // Asked through a free function and not through the dialog: the outcome has to be available
    // outside it.
    EXPECT_EQ(CalibrationPassed(), 1);
    EXPECT_FALSE(dlg.CalibrationRun().CcalPath().empty());
    EXPECT_FALSE(rig.module->IsOpen()) << "the gate is closed";
}

TEST_F(DlgNewCompassTest, ClosingDuringARunStoresNothingAndAViewedFileShowsItsTime) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A snapshot of the instrument's variable, compared after the dialog closes: unchanged bytes
    // show that nothing was sent.
    const std::vector<uint8_t> before = rig.instrument->VariableBytes("compassCalInfo");
    {
        // The inner block destroys this dialog before the review dialog is opened on the same
        // host.
        CDlgNewCompass dlg(*host, CDlgNewCompass::kLive, {documents.Path()});
        Run<CDlgNewCompass>(dlg, [](CDlgNewCompass& d) {
            d.ClickItem(CDlgNewCompass::kStartStop);
            // Makes sure that the run had data to store; otherwise the checks after Close would
            // hold for a run that never got going.
            ASSERT_TRUE(PumpAttitudes(d, 200));
            d.ClickItem(CDlgNewCompass::kClose);
        });
        EXPECT_TRUE(dlg.CalibrationRun().CcalPath().empty());
        EXPECT_EQ(rig.instrument->VariableBytes("compassCalInfo"), before);
        EXPECT_FALSE(rig.module->IsOpen());
    }

    // A ".ccal" of a collection that lasted 75 minutes, viewed in review mode.
    CalibrationEngine engine;
    // A computed engine writes a genuine file, of which only the duration line is then replaced,
    // so the rest is what the dialog meets in practice.
    ComputeTurningRun(engine, 720);
    const std::string path = documents.File("run.ccal");
    ASSERT_TRUE(engine.SaveText(path));
    // The duration line as a 75-minute run writes it.
    {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("CAL_DURATION:");
        ASSERT_NE(at, std::string::npos);
        // Stops at the line ending, which stays in the text, so the replacement works for either
        // kind of line end.
        const size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end - at, "CAL_DURATION:4500.00");
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before the dialog loads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    CDlgNewCompass review(*host, CDlgNewCompass::kReview, {documents.Path()});
    Run<CDlgNewCompass>(review, [&path](CDlgNewCompass& d) {
        EXPECT_FALSE(d.IsItemVisible(CDlgNewCompass::kStartStop));
        // The figures, their labels and the time read in the default font made bold
        // and 1.2 times as large (whole pixels); the buttons keep the default font.
        const ui::Font base = ui::DefaultGuiFont();
        for (int id : {CDlgNewCompass::kPitchRange, CDlgNewCompass::kRollRange,
                       CDlgNewCompass::kPitchLabel, CDlgNewCompass::kRollLabel,
                       CDlgNewCompass::kErrorLabel, CDlgNewCompass::kTime}) {
            const ui::Font f = d.GetItemFont(id);
            EXPECT_TRUE(f.style & ui::kFontBold) << id;
            EXPECT_TRUE(f.pixelSize) << id;
            // The fraction is cut, not rounded: a base size of 9 gives 10.8 and therefore 10.
            EXPECT_EQ(f.pointSize, std::trunc(base.pointSize * 1.2f)) << id;
        }
        // The counter-check: bold is set for the listed items, not for the dialog as a whole.
        EXPECT_FALSE(d.GetItemFont(CDlgNewCompass::kClose).style & ui::kFontBold);
        ASSERT_TRUE(d.LoadCalibration(path));
        EXPECT_EQ(d.GetText(), path);
        // 4500 s is one hour, 15 minutes and 0 seconds; the text carries the minutes and seconds.
        EXPECT_EQ(d.GetItemText(CDlgNewCompass::kTime), "Time: 15:00");
        EXPECT_FALSE(d.PitchPlot().Points().empty());
        d.ClickItem(CDlgNewCompass::kClose);
    });
}

TEST_F(DlgNewCompassTest, AReviewedLogIsJudgedByTheCriteriaWithLights) {
    // The older compass's dialog, without an instrument.
    Localizer localizer;
    localizer.SetLanguage(0);
    ParameterCatalog catalog(localizer, 0);
    // Left as constructed: reviewing a log needs neither connection nor setup from the context.
    CompassCalRunContext context;
    CDlgCompass dlg(context, catalog, CDlgCompass::kReview);
    const std::string path = documents.File("CompassCal2026.01.02_10.00.00_snX.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << "Serial Number: X\r\n\r\nHeading\t\tPitch\t\tRoll\r\n";
        // 50 headings 7.2 apart cover 0 to 352.8, one turn. Pitch alternates between 6 and -6 in
        // equal numbers, so its mean is 0 and its deviation exactly 6; in the same way roll's is
        // 8.
        for (int k = 0; k < 50; ++k)
            out << 7.2 * k << "\t" << (k % 2 ? 6 : -6) << "\t" << (k % 2 ? 8 : -8) << "\r\n";
        out << "Calibration score: M12.50Q7H8V3\r\n";
    }
    Run<CDlgCompass>(dlg, [&path](CDlgCompass& d) {
        // A file that cannot be read is refused with false, and the same dialog must still accept
        // a good log afterwards.
        EXPECT_FALSE(d.ReviewLog(path + ".missing"));
        ASSERT_TRUE(d.ReviewLog(path));
        EXPECT_FALSE(d.GetItemText(CDlgCompass::kReviewText).empty());
        EXPECT_FALSE(d.GetItemText(CDlgCompass::kCriteriaText).empty());
        // Pitch deviates by 6 and roll by 8: within 4 to 12, green; the rates (about 60
        // degrees a second) within 20 to 100, green.
        for (int s = 0; s < 4; ++s) EXPECT_EQ(d.ShownLight(s), 1) << s;
        d.Criteria().maxStdDev = 6;  // a bound equal to the statistic is still green
        d.Criteria().maxRateStdDev = 20;
        // The lights are evaluated again after the bounds change. The codes checked here are 0 for
        // red, 1 for green and 2 for yellow.
        d.ShowCriteriaEvaluation();
        EXPECT_EQ(d.ShownLight(0), 1);
        EXPECT_EQ(d.ShownLight(2), 0) << "roll 8 above 6: red";
        // The rate of about 60 is above its new upper bound of 20. Lights 0 and 2 show the
        // deviations of pitch and roll, light 1 a rate.
        EXPECT_EQ(d.ShownLight(1), 0);
        // The lower bound now lies above the upper bound of 6; pitch at 6 still meets the upper
        // one and fails only the lower, which gives yellow and not red.
        d.Criteria().minStdDev = 7;
        d.ShowCriteriaEvaluation();
        EXPECT_EQ(d.ShownLight(0), 2) << "pitch 6 below 7: yellow";
        d.ClickItem(CDlgCompass::kClose);
    });
}

// "Open" asks in the folder kept as "DefaultPath" and keeps the folder chosen there; a log
// longer than twice the run's duration (110 s) in samples is plotted in seconds.
TEST_F(DlgNewCompassTest, AReviewAsksInTheKeptFolderKeepsTheChosenOneAndPlotsALongLogInSeconds) {
    Localizer localizer;
    localizer.SetLanguage(0);
    ParameterCatalog catalog(localizer, 0);
    CompassCalRunContext context;
    CDlgCompass dlg(context, catalog, CDlgCompass::kReview);
    const std::string kept = documents.Path() + "/kept/";
    // Set before the dialog runs, so the first question already starts in this folder. The folder
    // need not exist, as the hook only notes its name.
    dlg.fileSettings.SetValue("DefaultPath", VexLib::Variant::Text(kept));
    const std::string folder = documents.Path() + "/logs";
    std::filesystem::create_directories(folder);
    // Writes a log and returns its full path. The stream closes when the lambda returns, so the
    // file is complete before it is reviewed.
    const auto write = [&](const std::string& name, int samples) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << "Heading\t\tPitch\t\tRoll\r\n";
        for (int k = 0; k < samples; ++k) out << k % 360 << "\t1\t2\r\n";
        out << "Calibration score: M1.00Q7H8V3\r\n";
        return folder + "/" + name;
    };
    // 220 samples: not more than twice 110, by sample; 221: in seconds.
    const std::string shortLog = write("CompassCal2026.01.02_10.00.00_snA.txt", 220);
    const std::string longLog = write("CompassCal2026.01.02_11.00.00_snA.txt", 221);
    std::vector<std::string> askedIn;
    std::string answer = shortLog;
    // answer is captured by reference, so the steps can change which file the next question
    // returns.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        askedIn.push_back(r.initialFolder);
        return answer;
    });
    Run<CDlgCompass>(dlg, [&](CDlgCompass& d) {
        d.ClickItem(CDlgCompass::kStartStop);
        for (int g = 0; g < 5; ++g) {
            ASSERT_NE(d.Graph(g), nullptr) << g;
            EXPECT_EQ(d.Graph(g)->rateFlag, 1) << g;
        }
        answer = longLog;
        d.ClickItem(CDlgCompass::kStartStop);
        for (int g = 0; g < 5; ++g) {
            ASSERT_NE(d.Graph(g), nullptr) << g;
            // One sample more than twice 110 switches all five graphs from rate flag 1 to 5. They
            // are fetched again after the second log, not kept from the first.
            EXPECT_EQ(d.Graph(g)->rateFlag, 5) << g;
        }
        d.ClickItem(CDlgCompass::kClose);
    });
    // The hook refers to locals of this test, so it is taken away here; TearDown would come after
    // they are gone.
    ui::SetFileDialogHook({});
    // The second question starts in the folder chosen by the first, which shows that the setting
    // is updated after each choice and not just at the end.
    EXPECT_EQ(askedIn, (std::vector<std::string>{kept, folder + "/"}));
    // The folder is kept with a trailing slash, although the test built its name without one.
    EXPECT_EQ(dlg.fileSettings.GetValue("DefaultPath", VexLib::Variant::Text("")).ToText(),
              folder + "/");
}

}  // namespace
}  // namespace tessaro

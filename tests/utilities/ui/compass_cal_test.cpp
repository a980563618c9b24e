// The utilities program's compass calibration: its time-series graph (the handler's
// utilities form on the utilities catalogue) and its rose drawn headless, and the dialog
// opened from the running main dialog's button against the simulated instrument with the
// text compass on its gate over a pseudo-terminal. The seconds are counted on an injected
// clock, so the two-minute run takes a few seconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "compass/ui/compass_plot_window.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/window.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "plot/ui/beam_check_handler.h"
#include "sim/sim_compass_module.h"
#include "sim/sim_gate.h"
#include "sim/sim_instrument.h"
#include "sim/sim_text_compass.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "utilities/ui/main_dlg.h"
#include "utilities/utilities_catalog.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// ---- the graph ----

class CompassGraphTest : public ::testing::Test {
protected:
    // The window, the graph and the pixel scan in Count share this one size, so the scan covers
    // exactly the area given to the graph.
    static constexpr int kWidth = 400, kHeight = 240;

    // Builds the graph without the dialog: a parent window, a font from the catalogue, then the
    // graph as its child. The handler takes the graph over at the end, so the local pointer is
    // empty afterwards and tests reach the graph through handler.GetGraph().
    void SetUp() override {
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Compass", ui::kStyleVisible);
        font = PlotFont(catalog.GraphFont());
        auto graph = CreateGraph(&parent, &font, false);
        ASSERT_NE(graph, nullptr);
        graph->Move({0, 0, kWidth, kHeight});
        handler.CreateLayers(&catalog, std::move(graph));
    }
    // Counts the pixels of exactly this colour over the whole picture. The mask drops the alpha
    // byte, so 0xFF0000FF in the picture matches 0x0000FF here; a pixel blended with its
    // background does not count.
    int Count(uint32_t rgb) const {
        const ui::Bitmap& picture = handler.GetGraph()->Picture();
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += (picture.GetPixel(x, y).argb & 0xFFFFFF) == rgb;
        return n;
    }

    // The order of these members matters: the catalogue is built from the localizer, and the graph
    // is given the addresses of parent and font. Members are destroyed in reverse, so the handler
    // goes before the window and font its graph was made with.
    Localizer localizer;
    UtilitiesCatalog catalog{localizer};
    ui::Window parent;
    ui::Font font;
    CompassCalTimeSeriesHandler handler{CompassCalGraphOptions::Utilities()};
};

TEST_F(CompassGraphTest, EachQuantityHasItsColourTitleAndPaddedRange) {
    const struct {
        const char* what;
        std::vector<double> values;
        int32_t parameter;
        uint32_t color;
        const char16_t* title;
        AxisRange x, y;
    } cases[] = {
        {"headings that stay at 45",
         {45, 45, 45},
         10004,
         0xFF0000FF,
         u"Heading (deg)",
         {0, 2, 0.5, 1},
         {47.25, -2.25, 10, 0}},
        {"rolls that stay at -3",
         {-3, -3},
         10003,
         0xFF000000,
         u"Roll (deg)",
         {0, 1, 0.2, 1},
         {0.15, -3.15, 1, 0}},
        {"pitches all 0",
         {0, 0, 0, 0},
         10002,
         0xFFFFA500,
         u"Pitch (deg)",
         {0, 3, 1, 0},
         {1.05, -0.05, 0.2, 1}},
        {"120 readings",
         std::vector<double>(120, 10.0),
         10004,
         0xFF0000FF,
         u"Heading (deg)",
         {0, 119, 20, 0},
         {10.5, -0.5, 2, 0}},
    };
    // One handler serves all the cases in turn, so the check for a single series also shows that
    // SetValues replaces the earlier line and does not add a second one.
    for (const auto& c : cases) {
        handler.SetValues(c.values, c.parameter);
        const auto& series = handler.layers().lines->Series();
        ASSERT_EQ(series.size(), 1u) << c.what;
        EXPECT_EQ(series[0]->color, c.color) << c.what;
        EXPECT_EQ(series[0]->width, 2.0f);
        // The sizes must agree before back() is read. The first reading is at second 0, so 120
        // readings end at x = 119.
        ASSERT_EQ(series[0]->points.size(), c.values.size());
        EXPECT_EQ(series[0]->points.back().x, double(c.values.size() - 1)) << "x is the second";
        EXPECT_EQ(handler.GetGraph()->GetYAxis().title(), c.title) << c.what;
        EXPECT_EQ(handler.GetGraph()->GetXAxis().title(), u"Duration in seconds");
        const AxisRange& x = handler.xRange();
        const AxisRange& y = handler.yRange();
        EXPECT_DOUBLE_EQ(x.first, c.x.first) << c.what;
        EXPECT_DOUBLE_EQ(x.second, c.x.second) << c.what << ": the x extent is not padded";
        EXPECT_DOUBLE_EQ(x.step, c.x.step) << c.what;
        // The padded y ends come from a multiplication and may differ in the last bits, hence the
        // tolerance; the unpadded x ends are whole numbers and are compared as doubles directly.
        EXPECT_NEAR(y.first, c.y.first, 1e-9) << c.what;
        EXPECT_NEAR(y.second, c.y.second, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(y.step, c.y.step) << c.what;
        EXPECT_EQ(y.decimals, c.y.decimals) << c.what;
    }
    // The picture holds the last case only, the 120 headings in blue, so the count cannot come
    // from the black or orange lines before it.
    EXPECT_GT(Count(0x0000FF), 50) << "the last heading line is drawn";
}

// Two limits of SetValues: a single reading gives an x range from 0 to 0, on which no line can be
// drawn, and an empty list leaves the earlier values, line and colour standing.
TEST_F(CompassGraphTest, OneReadingDrawsNothingAndAnEmptyCallKeepsTheGraph) {
    handler.SetValues({45.0}, 10004);
    EXPECT_EQ(handler.xRange().first, 0);
    EXPECT_EQ(handler.xRange().second, 0);
    EXPECT_EQ(handler.xRange().step, 0) << "no span, no step";
    EXPECT_EQ(Count(0x0000FF), 0) << "an empty range draws no line";
    // The second reading gives the x axis a span of 1, which is enough for a line. This also shows
    // that the zero count above came from the missing span and not from a graph that cannot draw.
    handler.SetValues({45.0, 46.0}, 10004);
    EXPECT_GT(Count(0x0000FF), 0);
    // The parameter differs on purpose: had the empty call been taken as pitches, the series would
    // have turned orange and the two values would be gone.
    handler.SetValues({}, 10002);
    EXPECT_EQ(handler.values().size(), 2u);
    EXPECT_EQ(handler.layers().lines->Series()[0]->color, 0xFF0000FFu) << "still the heading";
}

// ---- the rose ----

TEST(UtilitiesCompassRose, SectorsTakeTheirColoursByCoverageAndFoldedOnesTheOppositeSide) {
    // With 10 degree sectors counted clockwise from the top, the pixels can be placed by hand.
    // Taking (101, 101) as the centre of the 202 pixel square, (108, 20) lies 7 right and 81 up,
    // about 5 degrees, in sector 0. (182, 103) lies 81 right and 2 down, about 91 degrees, in
    // sector 9. (45, 45) lies at 315 degrees, where nothing was counted.
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 300, 300}, "parent", ui::kStyleCaption));
    CCompassPlotWindow heading;
    ASSERT_TRUE(heading.CreateOn(&parent, {0, 0, 202, 202}));
    ASSERT_TRUE(heading.Rose().SetStep(10));
    heading.ResetSectors();
    // AddHeading takes radians and returns how often that heading's sector has been hit so far, so
    // the five calls give 1 to 5. The value 1.5708 in the next call is slightly above a quarter
    // turn, which puts it in sector 9 and not in sector 8.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(heading.AddHeading(0.05), i);  // 2.9 degrees
    EXPECT_EQ(heading.AddHeading(1.5708), 1);                             // bin 9, 90 degrees
    heading.RedrawAt(3.9, 0.2);
    const ui::Bitmap& p = heading.Picture();
    EXPECT_EQ(p.GetPixel(108, 20).argb, 0xFF006400u) << "five times: dark green, at the top";
    EXPECT_EQ(p.GetPixel(182, 103).argb, 0xFF20B2AAu) << "once: light sea green, to the right";
    EXPECT_EQ(p.GetPixel(45, 45).argb, 0xFFFFFFFFu) << "uncovered: not drawn";

    // Pitch mode: the sector at -s and its opposite half turn away, both painted.
    CCompassPlotWindow pitch;
    // In pitch mode the angle is measured from the x axis and positive values run downwards. The
    // 0.05 radians fall in the first sector: (180, 106) is 79 right and 5 down, about 4 degrees
    // below the axis, and (20, 96) is its mirror point through the centre.
    ASSERT_TRUE(pitch.CreateOn(&parent, {0, 0, 202, 202}));
    pitch.Rose().SetMode(CompassRose::kPitch);
    ASSERT_TRUE(pitch.Rose().SetStep(10));
    pitch.ResetSectors();
    pitch.AddHeading(0.05);
    pitch.RedrawAt(1.2, 1.0);
    const ui::Bitmap& q = pitch.Picture();
    EXPECT_EQ(q.GetPixel(180, 106).argb, 0xFF20B2AAu) << "just below the x axis on the right";
    EXPECT_EQ(q.GetPixel(20, 96).argb, 0xFF20B2AAu) << "the opposite sector on the left";
    EXPECT_EQ(q.GetPixel(101, 20).argb, 0xFFFFFFFFu) << "nothing else";
    parent.Destroy();
}

// ---- the dialog in the running program ----

bool CompassCalPumpUntil(const std::function<bool()>& done, uint32_t ms) {
    // Lets the program's events run on this thread until done holds or ms of real time have
    // passed, whatever clock the dialog was given. The condition is asked once more on return, so
    // success in the last slice still counts, and done must give the same answer when asked twice
    // in a row.
    platform::Stopwatch watch;
    while (!done() && watch.ElapsedMs() < ms)
        ui::Application::Instance()->PumpEvents(5, nullptr, [] { return false; });
    return done();
}

// Binary mode keeps the "\r\n" endings that the tests look for. A file that cannot be opened gives
// an empty string, so the text checks fail and not the read.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search moves on by one character after a hit, so overlapping hits count: "aa" is found twice
// in "aaa". The line ends and tabs counted here cannot overlap. part must not be empty, as an
// empty string is found at each position.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A test first calls StartInstrument, which sets comPort, then installs its message box hook, and
// then passes its steps to RunDialog. The instrument, the port and the collected messages outlive
// the dialogs, so they can be checked after the program has closed.
class CompassProgramTest : public ::testing::Test {
protected:
    // The settings folder is redirected for the whole process, so the program under test neither
    // reads nor changes the user's own settings. TearDown takes the variable away again.
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }
    // Runs after a failed ASSERT too, so the port and the instrument may not exist yet. The hooks
    // go first because they refer to locals of the test body that has already ended. The port is
    // unregistered before the instrument behind it stops.
    void TearDown() override {
        ui::ClearTestHooks();
        unsetenv("XDG_CONFIG_HOME");
        SetTabletMode(false);
        if (comPort) platform::UnregisterComPort(comPort);
        if (instrument) instrument->Stop();
    }
    // The instrument with the text compass of that firmware version on its gate.
    void StartInstrument(const std::string& compassVersion) {
        std::string reason;
        // The serial number in text 5 holds a slash and a space on purpose, to show what becomes
        // of them in the log's file name. The rate must match the baud that RunDialog puts in the
        // scan entry.
        ASSERT_TRUE(
            config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 3 4.12\n"
                               "text 5 Rio/0042 x\nversion 412\n"
                               "command Compass_HotCal OK\n",
                               &reason))
            << reason;
        sim::SimTextCompassConfig compass;
        compass.rate = 38400;
        compass.version = compassVersion;
        compass.heading = 0.5;
        compass.headingStep = 0.01;
        compass.rockPeriod = 50;
        instrument = std::make_unique<sim::SimInstrument>(config);
        auto gates = std::make_shared<sim::SimGateService>(20);
        // The fixture keeps its own share of the port next to the gate service's, so that a test
        // can silence the compass or read the commands it received while the program is using it.
        port = std::make_shared<sim::SimTextCompassGatePort>(compass);
        gates->ReplaceDevice(1, port);
        instrument->AddService(gates);
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        // Zero means that no port was registered; TearDown relies on the same value to skip the
        // release.
        ASSERT_NE(comPort, 0);
    }
    // Opens the main dialog connected to the instrument, presses "Compass Calibration"
    // and runs the steps in the dialog it opens; false when no compass dialog opened.
    bool RunDialog(IWaitClock& clock, const std::function<void(CDlgCompass&)>& steps) {
        CMainDlg main;
        ScanTableEntry entry;
        entry.linkKind = kScanLinkSerialPort;
        entry.port = comPort;
        entry.baud = 115200;
        main.SetPresetDevice(entry);
        main.Session().Sampling().SetStatusWaits(100, 100);
        // The log goes to the temporary documents folder, and the seconds are counted on the
        // caller's clock. Only a pointer is passed, so the clock has to outlive main; the tests
        // declare it before they call RunDialog.
        main.SetCompassRunOverrides(documents.Path(), &clock);
        if (!main.Open()) return false;
        // An ASSERT cannot be used here, because it returns without a value and this method
        // returns bool.
        EXPECT_TRUE(CompassCalPumpUntil([&] { return main.Connector().Connected(); }, 10000))
            << "waited 10 s for the connection";
        EXPECT_TRUE(main.IsItemEnabled(CMainDlg::kCompass));
        bool opened = false;
        // The hook lets dialogs of other types pass, and takes itself off at the first
        // CDlgCompass, so the steps run once and a dialog opened by them is not caught.
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* dlg = dynamic_cast<CDlgCompass*>(&d);
            if (!dlg) return;
            ui::SetDialogHook({});
            opened = true;
            steps(*dlg);
            // An ASSERT that fails in the steps leaves only the lambda, with the dialog still
            // open. This click ends the dialog then, so that the main dialog can go on and close.
            if (!dlg->Ended()) dlg->ClickItem(CDlgCompass::kClose);
        });
        // The steps run inside this click, through the hook set above; after it, opened tells
        // whether they ran.
        main.ClickItem(CMainDlg::kCompass);
        main.CloseProgram(ui::kIdCancel);
        return opened;
    }
    // The number of readings in the run's series, one for each counted second, which is fewer than
    // the samples the compass sends when the clock moves by less than a second a sample.
    static int Recorded(CDlgCompass& d) { return int(d.CalibrationRun().Series().Count()); }
    std::string LogPath(CDlgCompass& d) { return d.CalibrationRun().LogPath(); }

    TempFolder home, documents;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimTextCompassGatePort> port;
    uint16_t comPort = 0;
    std::vector<std::string> messages;
};

// Follows a run of a version 2 compass from the start to Close during the run, then reads the log:
// header, one line a reading, score line, report. The values taken from the dialog are copied out,
// because it is gone when RunDialog returns.
TEST_F(CompassProgramTest, ARunRecordsOneReadingASecondAndCloseWritesTheDetailedScoreFirst) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("2.10"));
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return r.defaultId;
    });
    // One step of 501 ms falls short of a second and two make 1002 ms, so about half of the
    // samples are recorded.
    SteppingWaitClock clock(501);  // every other compass sample is a second later
    std::string log, shownAtStart, result;
    int recorded = 0;
    const bool opened = RunDialog(clock, [&](CDlgCompass& d) {
        EXPECT_TRUE(d.UtilitiesForm());
        EXPECT_EQ(d.GetText(), "Compass Calibration");
        shownAtStart = d.GetItemText(CDlgCompass::UtilitiesIds::kResultText);
        EXPECT_EQ(d.GetItemText(CDlgCompass::UtilitiesIds::kPitch), "0.0\u00B0");
        EXPECT_FALSE(d.IsItemVisible(CDlgCompass::UtilitiesIds::kSecondsLabel));
        d.ClickItem(CDlgCompass::kStartStop);
        // In these steps an ASSERT ends only the lambda, not the test. The checks after RunDialog
        // still run, with whatever had been copied out by then.
        ASSERT_TRUE(d.Running());
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Stop");
        ASSERT_TRUE(CompassCalPumpUntil([&] { return Recorded(d) >= 6; }, 8000))
            << "waited 8 s for six readings";
        // No events are pumped between this count and the click on Close, so the label, the bar,
        // the graph and later the log can be compared with exactly this number.
        recorded = Recorded(d);
        EXPECT_EQ(d.GetItemText(CDlgCompass::UtilitiesIds::kSecondsLabel),
                  std::to_string(recorded) + " seconds");
        EXPECT_EQ(d.GetPos(CDlgCompass::UtilitiesIds::kProgress), recorded);
        ASSERT_NE(d.Graph(0), nullptr);
        EXPECT_EQ(int(d.Graph(0)->values().size()), recorded) << "one value a reading";
        EXPECT_EQ(d.Graph(0)->options().fedByDialog, true);
        EXPECT_GT(d.Rose(0).Rose().Sectors()[0] + 0, 0);
        // The path is taken while the run is still there, before Close ends it.
        log = LogPath(d);
        // Close during a run has to finish the calibration first: the result read after it already
        // holds the report, although the dialog has ended.
        d.ClickItem(CDlgCompass::kClose);
        EXPECT_TRUE(d.Ended());
        result = d.GetItemText(CDlgCompass::UtilitiesIds::kResultText);
    });
    ASSERT_TRUE(opened);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the heading. The same form is used for the messages and the log below.
    EXPECT_EQ(shownAtStart.rfind("Calibration Recommendations:", 0), 0u) << shownAtStart;
    EXPECT_NE(shownAtStart.find("expected measurement conditions. The required duration"),
              std::string::npos)
        << "the first two recommendations are one paragraph";
    // The part after << is evaluated only when the check fails, that is when there is a first
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_FALSE(port->IsOpen()) << "the gate is closed";
    EXPECT_FALSE(port->Compass().Calibrating());
    // A 2.x compass gives the detailed report with the duration.
    EXPECT_NE(result.find("Calibration duration = "), std::string::npos) << result;

    // The serial number "Rio/0042 x" kept to a safe name of ten characters at most.
    EXPECT_EQ(std::filesystem::path(log).filename().string().substr(29), "_snRio_0042_x.txt")
        << log;
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.rfind("Heading\t\tPitch\t\tRoll\r\n", 0), 0u) << text;
    // The header and the score line come on top of the readings: six readings need at least eight
    // line ends. The report adds more.
    EXPECT_GE(int(CountOf(text, "\r\n")), recorded + 2);
    const size_t score = text.find("Calibration score: M12.50Q7\r\n");
    ASSERT_NE(score, std::string::npos) << text;
    // The header has four tabs and a reading has two, so six readings give 4 + 12 = 16 tabs before
    // the score. A reading missing from the log or written after the score would change the sum.
    EXPECT_EQ(CountOf(text.substr(0, score), "\t"), size_t(4 + 2 * recorded))
        << "the header and one line a recorded reading";
    EXPECT_NE(text.find("Calibration duration = "), score) << "the report follows the score";
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line ends too";
}

// Left to run, a calibration ends by itself at 120 readings. The test follows the bar's colour on
// the way and checks the order at the end: the verdict is in the dialog before the warning box
// appears.
TEST_F(CompassProgramTest, TheRunStopsAt120WithTheWarningAfterTheVerdictOfAnOlderCompass) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("1.9"));
    SteppingWaitClock clock(1001);  // every compass sample is a recorded second
    std::string resultAtWarning, log;
    std::map<int, uint32_t> bar;
    // Lets the message box hook look into the dialog at the moment the warning is shown. It is set
    // only while the steps run, and the hook does nothing with the dialog when it is null.
    CDlgCompass* dialog = nullptr;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        if (dialog) resultAtWarning = dialog->GetItemText(CDlgCompass::UtilitiesIds::kResultText);
        return r.defaultId;
    });
    const bool opened = RunDialog(clock, [&](CDlgCompass& d) {
        dialog = &d;
        d.ClickItem(CDlgCompass::kStartStop);
        ASSERT_TRUE(d.Running());
        log = LogPath(d);
        // The bar's colour at each count, read as the run goes.
        CompassCalPumpUntil(
            [&] {
                // The condition also collects: at each pass it notes the colour under the bar's
                // position, so the last colour seen at a count stays. The pass that finds the run
                // stopped overwrites the entry for 120 with the final green.
                bar[d.GetPos(CDlgCompass::UtilitiesIds::kProgress)] =
                    d.GetItemBarColor(CDlgCompass::UtilitiesIds::kProgress).argb;
                return !d.Running();
            },
            30000);
        ASSERT_FALSE(d.Running()) << "waited 30 s for the 120th reading";
        EXPECT_EQ(d.GetPos(CDlgCompass::UtilitiesIds::kProgress), 120);
        EXPECT_EQ(d.GetItemText(CDlgCompass::UtilitiesIds::kSecondsLabel), "120 seconds");
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Start");
        // Stopped, the bar says only that the run was long enough: green, not the red of
        // its blinking at the even count 120.
        EXPECT_EQ(d.GetItemBarColor(CDlgCompass::UtilitiesIds::kProgress).argb, 0xFF008000u);
        dialog = nullptr;
    });
    ASSERT_TRUE(opened);
    // The colours expected while the run goes: red up to 60, green from 61, and after 110 a
    // blinking in which odd counts are green and even ones red, as 111 and 112 show.
    const uint32_t red = 0xFFFF0000, green = 0xFF008000;
    for (const auto& [count, colour] : std::map<int, uint32_t>{
             {1, red}, {60, red}, {61, green}, {110, green}, {111, green}, {112, red}})
        if (bar.count(count)) {
            // A count that went by between two passes has no entry and is skipped. The size check
            // below keeps the loop from passing with hardly any counts seen.
            EXPECT_EQ(bar[count], colour) << "the bar at " << count;
        }
    EXPECT_GE(bar.size(), 100u) << "most counts were seen";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Maximum allowable calibration time has been reached.", 0), 0u);
    EXPECT_NE(resultAtWarning.find("Calibration score: M12.50Q7"), std::string::npos)
        << "the verdict with its score line is shown before the warning: " << resultAtWarning;
    // The older compass gives the score but not the detailed report, so the duration line that
    // version 2.10 brings must be absent.
    EXPECT_EQ(resultAtWarning.find("Calibration duration"), std::string::npos);
    const std::string text = ReadFile(log);
    // The header and 120 readings make 121 line ends; the score adds to them.
    EXPECT_EQ(CountOf(text, "\r\n") >= 121, true);
    EXPECT_NE(text.find("Calibration score: M12.50Q7\r\n"), std::string::npos);
}

TEST_F(CompassProgramTest, ACompassFallenSilentMidRunIsToldUntilItsReadingsComeAgain) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("2.10"));
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return r.defaultId;
    });
    SteppingWaitClock clock(501);
    // The expected notice is loaded from the string table, so a change of its wording does not
    // break the test.
    const std::string told = Localizer::LoadStringUtf8(29916);
    std::string shownSilent, shownAgain;
    // Starts as false so that steps cut short by a failed ASSERT also fail the check after the
    // dialog.
    bool stillRunning = false;
    const bool opened = RunDialog(clock, [&](CDlgCompass& d) {
        d.SetSilenceNoticeMs(300);  // the program waits 10 s
        d.ClickItem(CDlgCompass::kStartStop);
        ASSERT_TRUE(d.Running());
        ASSERT_TRUE(CompassCalPumpUntil([&] { return Recorded(d) >= 2; }, 8000))
            << "waited 8 s for two readings";
        EXPECT_FALSE(d.SilenceShown()) << "readings flow";
        // Only the compass goes quiet; the gate and the instrument keep working, so what is tested
        // is missing readings and not a lost connection.
        port->Compass().SetSilent(true);
        ASSERT_TRUE(CompassCalPumpUntil([&] { return d.SilenceShown(); }, 5000))
            << "waited 5 s for the silence to be told";
        shownSilent = d.GetItemText(CDlgCompass::UtilitiesIds::kResultText);
        stillRunning = d.Running();
        port->Compass().SetSilent(false);
        ASSERT_TRUE(CompassCalPumpUntil([&] { return !d.SilenceShown(); }, 5000))
            << "waited 5 s for the readings to come again";
        shownAgain = d.GetItemText(CDlgCompass::UtilitiesIds::kResultText);
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(shownSilent, told);
    EXPECT_TRUE(stillRunning) << "Stop or Close ends the run, as always";
    EXPECT_EQ(shownAgain, "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(CompassProgramTest, TwoTapsOnStartWithinASecondInTabletModeStartOnce) {
    // The last tap is shared by all windows: one an earlier test made is forgotten.
    SetTabletTickSource({});
    ASSERT_NO_FATAL_FAILURE(StartInstrument("2.10"));
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return r.defaultId;
    });
    SteppingWaitClock clock(501);
    const bool opened = RunDialog(clock, [&](CDlgCompass& d) {
        // Tablet mode is turned on only now, with the dialog open, so the click that opened it
        // does not count as a tap.
        SetTabletMode(true);
        d.ClickItem(CDlgCompass::kStartStop);
        d.ClickItem(CDlgCompass::kStartStop);
        EXPECT_TRUE(d.Running()) << "the second tap neither stopped nor restarted the run";
        // Turned off before RunDialog clicks Close, as that click comes within a second of the two
        // taps and could be dropped like the second one.
        SetTabletMode(false);
    });
    ASSERT_TRUE(opened);
    size_t starts = 0;
    // Each start sends this command to the compass once. Running alone would not tell one start
    // from a stop followed by a new start, so the commands are counted.
    for (const std::string& c : port->Compass().Commands()) starts += c == "mpcal=e";
    EXPECT_EQ(starts, 1u);
}

TEST_F(CompassProgramTest, ACompassThatDoesNotIdentifyClosesTheGateAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("2.10"));
    // Silent before the dialog opens, so the start itself fails. The steps need no waiting: when
    // the click on Start returns, the attempt is over and the button reads "Start" again.
    port->Compass().SetSilent(true);
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        // Text and caption are joined, so the single comparison at the end covers both of them and
        // also that exactly one box was shown.
        messages.push_back(r.text + "|" + r.caption);
        return r.defaultId;
    });
    SteppingWaitClock clock(501);
    const bool opened = RunDialog(clock, [&](CDlgCompass& d) {
        d.ClickItem(CDlgCompass::kStartStop);
        EXPECT_FALSE(d.Running());
        EXPECT_EQ(d.GetItemText(CDlgCompass::kStartStop), "Start");
    });
    ASSERT_TRUE(opened);
    EXPECT_EQ(messages, std::vector<std::string>{"Compass is not responding|Compass Error"});
    EXPECT_FALSE(port->IsOpen());
}

// The utilities program connected to an instrument whose compass module (version 3, the
// newer compass) turns on its gate; run is given the newer dialog opened by the main
// dialog's button, and the module. The messages shown are collected.
void RunNewerCompassDialog(
    uint32_t runLimitMs,
    const std::function<void(CDlgNewCompass&, sim::SimCompassModuleGatePort&)>& run,
    std::vector<std::string>* messages, bool* opened) {
    TempFolder home, documents;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(
        "rate 115200\ntext 1 TQ-K4\ntext 3 4.12\ntext 5 Rio-0042\nversion 412\n", &reason))
        << reason;
    // The variables of the module must be in the configuration before the instrument is built from
    // it.
    sim::AddCompassModuleVariables(config);
    sim::SimInstrument instrument(config);
    auto gates = std::make_shared<sim::SimGateService>(20);
    auto module = std::make_shared<sim::SimCompassModuleGatePort>(
        sim::SimCompassModuleOptions{}, sim::SimCompassMotion::kTurning, 12);
    gates->ReplaceDevice(1, module);
    instrument.AddService(gates);
    ASSERT_TRUE(instrument.Start());
    const uint16_t comPort = platform::RegisterComPortPath(instrument.DevicePath());
    ASSERT_NE(comPort, 0);
    ui::SetMessageBoxHook([messages](const ui::MessageBoxRequest& r) {
        messages->push_back(r.text);
        return r.defaultId;
    });
    {
        // The inner block ends the main dialog before the hooks, the port and the instrument that
        // it uses are taken down.
        CMainDlg main;
        main.SetCompassModuleLimit(runLimitMs);
        ScanTableEntry entry;
        entry.linkKind = kScanLinkSerialPort;
        entry.port = comPort;
        entry.baud = 115200;
        main.SetPresetDevice(entry);
        main.Session().Sampling().SetStatusWaits(100, 100);
        // No clock is injected here, unlike in the tests above, so the length of the run is
        // bounded by the limit that the caller gives in milliseconds.
        main.SetCompassRunOverrides(documents.Path(), nullptr);
        ASSERT_TRUE(main.Open());
        ASSERT_TRUE(CompassCalPumpUntil([&] { return main.Connector().Connected(); }, 10000))
            << "waited 10 s for the connection";
        // The session must have recognised the newer compass by now, as the same button opens
        // either of the two calibration dialogs.
        EXPECT_TRUE(main.Session().NewerCompass());
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* dlg = dynamic_cast<CDlgNewCompass*>(&d);
            if (!dlg) return;
            ui::SetDialogHook({});
            *opened = true;
            run(*dlg, *module);
            dlg->ClickItem(CDlgNewCompass::kClose);
            // If Close has not ended the dialog, it is ended here, so that the main dialog can go
            // on and close.
            if (!dlg->Ended()) dlg->EndDialog(ui::kIdCancel);
        });
        main.ClickItem(CMainDlg::kCompass);
        main.CloseProgram(ui::kIdCancel);
    }
    ui::ClearTestHooks();
    platform::UnregisterComPort(comPort);
    instrument.Stop();
    unsetenv("XDG_CONFIG_HOME");
}

TEST(CompassModuleProgramTest, ACompassOfVersion3OpensTheNewerDialogOverTheUtilitiesSession) {
    std::vector<std::string> messages;
    bool opened = false, sampled = false, endedAlone = false;
    ASSERT_NO_FATAL_FAILURE(RunNewerCompassDialog(
        3000,
        [&](CDlgNewCompass& dlg, sim::SimCompassModuleGatePort&) {
            dlg.ClickItem(CDlgNewCompass::kStartStop);
            // The 50 plotted samples must arrive before the limit of 3 s ends the run; the longer
            // waits only leave room for a slow machine.
            sampled =
                CompassCalPumpUntil([&] { return dlg.CalibrationRun().PlottedCount() > 50; }, 8000);
            // Left alone, the run ends by itself at its limit and says so.
            endedAlone =
                CompassCalPumpUntil([&] { return !dlg.CalibrationRun().Running(); }, 10000);
        },
        &messages, &opened));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(sampled) << "waited 8 s for the module's samples";
    EXPECT_TRUE(endedAlone) << "waited 10 s after the samples for the run's end at 3 s";
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Maximum allowable calibration time has been reached.", 0), 0u)
        << messages.back();
}

TEST(CompassModuleProgramTest, ANewerCompassFallenSilentMidRunIsToldUntilItsReadingsComeAgain) {
    std::vector<std::string> messages;
    // toldAfterStop starts as true and the other flags as false, the values that fail the checks
    // below if the steps end early.
    bool opened = false, stillRunning = false, toldAfterStop = true;
    std::string shownSilent, shownAgain;
    // The limit of 120 s is far above the 23 s that the four waits can take together, so the run
    // cannot end by itself and clear the notice.
    ASSERT_NO_FATAL_FAILURE(RunNewerCompassDialog(
        120000,
        [&](CDlgNewCompass& dlg, sim::SimCompassModuleGatePort& module) {
            dlg.SetSilenceNoticeMs(300);  // the program waits 10 s
            dlg.ClickItem(CDlgNewCompass::kStartStop);
            ASSERT_TRUE(dlg.Running());
            ASSERT_TRUE(
                CompassCalPumpUntil([&] { return dlg.CalibrationRun().PlottedCount() > 50; }, 8000))
                << "waited 8 s for the module's samples";
            EXPECT_FALSE(dlg.SilenceShown()) << "readings flow";
            // Without a motion the module delivers no samples, which is how it falls silent.
            // Setting the turning motion again below brings the readings back.
            module.Samples().SetMotion(sim::SimCompassMotion::kNone);
            ASSERT_TRUE(CompassCalPumpUntil([&] { return dlg.SilenceShown(); }, 5000))
                << "waited 5 s for the silence to be told";
            shownSilent = dlg.GetItemText(CDlgNewCompass::kResults);
            stillRunning = dlg.Running();
            module.Samples().SetMotion(sim::SimCompassMotion::kTurning, 12);
            ASSERT_TRUE(CompassCalPumpUntil([&] { return !dlg.SilenceShown(); }, 5000))
                << "waited 5 s for the readings to come again";
            shownAgain = dlg.GetItemText(CDlgNewCompass::kResults);
            // Silent again, then stopped: the notice goes with the run.
            module.Samples().SetMotion(sim::SimCompassMotion::kNone);
            // The second silence shows that the notice can come back after it was cleared, and it
            // leaves the notice on display for the Stop that follows.
            ASSERT_TRUE(CompassCalPumpUntil([&] { return dlg.SilenceShown(); }, 5000))
                << "waited 5 s for the second silence to be told";
            dlg.ClickItem(CDlgNewCompass::kStartStop);
            toldAfterStop =
                dlg.GetItemText(CDlgNewCompass::kResults) == Localizer::LoadStringUtf8(29916);
        },
        &messages, &opened));
    EXPECT_TRUE(opened);
    EXPECT_EQ(shownSilent, Localizer::LoadStringUtf8(29916));
    EXPECT_TRUE(stillRunning) << "Stop or Close ends the run, as always";
    EXPECT_EQ(shownAgain, "");
    EXPECT_FALSE(toldAfterStop);
}

}  // namespace
}  // namespace tessaro

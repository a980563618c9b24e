// The utilities program's beam check: its graph (the beam-check handler's utilities form
// on the utilities catalogue) drawn headless and checked at chosen pixels, and the
// dialog opened from the running main dialog's button against the simulated
// instrument's raw pings over a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "dialogs/ui/dlg_beam_check.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/window.h"
#include "plot/color_scale.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "plot/ui/beam_check_handler.h"
#include "sim/sim_instrument.h"
#include "sim/sim_raw_pings.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/ui/open_connected.h"
#include "utilities/ui/main_dlg.h"
#include "utilities/utilities_catalog.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Tests the beam-check graph at two levels. BeamGraphTest hands made-up profiles straight to a
// BeamCheckGraphHandler and reads axes, layers and pixels back from its picture.
// BeamCheckProgramTest starts a simulated instrument, registers its device path as a COM port,
// connects a main dialog and clicks its beam-check button. A dialog hook set before that click
// carries out the test's steps inside the opened dialog and ends by closing it; it leaves its
// findings in local variables, most of which are judged after the click returns.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x008000, kOrange = 0xFFA500;

// Keeps a window of the graph's size as the parent. The window has to be visible, because the
// handler ignores profiles while its parent is hidden.
class BeamGraphTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 500, kHeight = 560;

    void SetUp() override {
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "BeamCheck", ui::kStyleVisible);
        // NewGraph passes the address of this font on, so it is set before the first graph is
        // made.
        font = PlotFont(catalog.GraphFont());
    }
    // The caller owns the graph, which fills the parent window; the result is null if none could
    // be created.
    std::unique_ptr<IGraph> NewGraph() {
        auto graph = CreateGraph(&parent, &font, false);
        if (graph) graph->Move({0, 0, kWidth, kHeight});
        return graph;
    }
    // Moves a new graph into the handler. ColorAt, Count and LineAt read that graph's picture, so
    // a test calls this, or CreateLayers itself, before them.
    void Start() { handler.CreateLayers(&catalog, NewGraph()); }
    // Beams of n cells from 0.5 m, 0.25 m apart, beam b at 20 + 40 b dB.
    static BeamCheckProfile Profile(uint32_t beams, uint32_t cells, int16_t scale = 1500) {
        BeamCheckProfile p;
        p.cellCount = cells;
        p.beamCount = beams;
        p.ampMaxValue = scale;
        for (uint32_t i = 0; i < cells; ++i) {
            p.range.push_back(0.5 + 0.25 * i);
            // The same value in every cell makes each beam a straight vertical line, so LineAt can
            // look for it at a single height. Four beams lie at 20, 60, 100 and 140 dB.
            for (uint32_t b = 0; b < beams; ++b) p.intensity[b].push_back(20.0 + 40 * b);
        }
        return p;
    }
    uint32_t ColorAt(int x, int y) const {
        // The mask drops the alpha byte so that the result compares directly with the colour
        // constants.
        return handler.GetGraph()->Picture().GetPixel(x, y).argb & 0xFFFFFF;
    }
    // How many pixels of the colour the rectangle holds.
    int Count(const ui::Rect& r, uint32_t rgb) const {
        int n = 0;
        // The right and bottom edges are exclusive.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += ColorAt(x, y) == rgb;
        return n;
    }
    // Whether the vertical line of a beam at x dB passes the middle of the plot.
    bool LineAt(double db, uint32_t rgb) const {
        // Divides by the width of the x range, which is zero until a profile has been set, so it
        // is meaningful only after SetProfile.
        const IGraph& g = *handler.GetGraph();
        const ui::Rect plot = g.plotRect();
        const AxisRange& x = handler.xRange();
        // With an axis from -10 to 140, 20 dB lies 30/150 of the way across, a fifth of the plot's
        // width from its left edge.
        const int px = plot.left + int((db - x.first) / (x.second - x.first) * plot.Width());
        const int py = (plot.top + plot.bottom) / 2;
        // Two pixels either way absorb the rounding of the column.
        for (int d = -2; d <= 2; ++d)
            if (ColorAt(px + d, py) == rgb) return true;
        return false;
    }
    // Leaves the picture as a PNG under the test's temporary folder for a person to look at; no
    // check reads it back.
    void Save(const std::string& name) const {
        const std::filesystem::path dir =
            std::filesystem::path(::testing::TempDir()) / "plot_pictures";
        std::filesystem::create_directories(dir);
        handler.GetGraph()->Picture().SavePng((dir / (name + ".png")).string());
    }

    Localizer localizer;
    UtilitiesCatalog catalog{localizer};
    ui::Window parent;
    ui::Font font;
    // Declared last and so destroyed first, while the catalogue, window and font that its graph
    // was built with still exist.
    BeamCheckGraphHandler handler{BeamCheckGraphOptions::Utilities()};
};

TEST_F(BeamGraphTest, ASecondSetOfLayersReplacesTheFirst) {
    std::unique_ptr<IGraph> graph = NewGraph();
    ASSERT_NE(graph, nullptr);
    // Two layers are put in under names the handler uses as well; if it kept them, the count below
    // would be six instead of four.
    graph->AddNewLayer<GridLayer>("gridlayerleft");
    graph->AddNewLayer<LineLayer>("linelayerleft");
    handler.CreateLayers(&catalog, std::move(graph));
    const IGraph& g = *handler.GetGraph();
    ASSERT_EQ(g.LayerCount(), 4u);
    const char* names[] = {"gridlayerleft", "elementlayerleft", "linelayerleft", "legendlayer"};
    // Finding the same layer by place and by name proves the drawing order and that no older layer
    // of that name is found first.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g.LayerAt(i), g.FindLayer(names[i])) << names[i];
    // Until a profile arrives both axes hold an empty range from 0 to 0.
    for (const AxisRange* r : {&handler.xRange(), &handler.yRange()}) {
        EXPECT_EQ(r->first, 0);
        EXPECT_EQ(r->second, 0);
        EXPECT_EQ(r->step, 1.0);
        EXPECT_EQ(r->decimals, 1);
    }
    EXPECT_EQ(handler.GetCatalog(), nullptr) << "no catalogue listener in this form";
    EXPECT_EQ(handler.GetGraphCatalog(), &catalog);
}

TEST_F(BeamGraphTest, ThreeBeamsDrawRedBlueAndGreenWithFourNumberedSwatches) {
    Start();
    const BeamCheckProfile p = Profile(3, 40);
    handler.SetProfile(&p);
    Save("utilities_beam_check");
    const auto& series = handler.layers().lines->Series();
    ASSERT_EQ(series.size(), 3u);
    for (const auto& s : series) EXPECT_EQ(s->width, 3.0f);
    // In a point the level comes first and the range second; the last of 40 cells lies at 10.25 m.
    EXPECT_EQ(series[0]->points[39], (PointD{20, 0.5 + 0.25 * 39}));
    const IGraph& g = *handler.GetGraph();
    EXPECT_EQ(handler.GetGraph()->GetYAxis().title(), u"Range (m)");
    EXPECT_EQ(handler.GetGraph()->GetXAxis().title(), u"SNR (dB)");
    EXPECT_TRUE(LineAt(20, kRed));
    EXPECT_TRUE(LineAt(60, kBlue));
    EXPECT_TRUE(LineAt(100, kGreen));

    // The legend in the bottom left corner: "SNR" and four swatches, beam 4's orange
    // among them though no line is orange.
    const LegendLayer& legend = *handler.layers().legend;
    EXPECT_EQ(legend.corner(), kCornerBottomLeft);
    ASSERT_EQ(legend.Items().size(), 1u);
    EXPECT_EQ(legend.Items()[0]->caption, u"SNR");
    EXPECT_EQ(legend.EntryTexts(*legend.Items()[0]),
              (std::vector<std::string>{" 1", " 2", " 3", " 4"}));
    const ui::Rect box = legend.rect();
    EXPECT_GT(box.top, g.plotRect().top + g.plotRect().Height() / 2) << "bottom";
    for (uint32_t rgb : {kRed, kBlue, kGreen, kOrange})
        EXPECT_GT(Count(box, rgb), 0) << std::hex << rgb;
    // The legend box lies inside the plot, so equal counts mean that all the orange belongs to the
    // swatch.
    EXPECT_EQ(Count(g.plotRect(), kOrange), Count(box, kOrange)) << "no line of beam 4";
}

TEST_F(BeamGraphTest, TheAxesFollowTheScaleAndTheLastCell) {
    Start();
    // The x axis runs from -10 to a tenth of the scale less 10: 2550 gives 245, and 1500 gives
    // 140. The y axis adds 5 % of the last range at both ends, so 12 m gives -0.6 to 12.6. When
    // the last range is zero or negative, or there are no cells, it falls back to 1.05 down to
    // -0.05.
    const struct {
        int16_t scale;
        uint32_t cells;
        double lastRange;
        AxisRange x, y;
    } cases[] = {
        {2550, 47, 12.0, {-10, 245, 50, 0}, {-0.6, 12.6, 2, 0}},
        {1500, 1, 0.0, {-10, 140, 20, 0}, {1.05, -0.05, 0.2, 1}},
        {1500, 3, -1.5, {-10, 140, 20, 0}, {1.05, -0.05, 0.2, 1}},
        {1000, 0, 0.0, {-10, 90, 20, 0}, {1.05, -0.05, 0.2, 1}},
    };
    for (const auto& c : cases) {
        BeamCheckProfile p = Profile(4, c.cells, c.scale);
        // Only the last cell's range is replaced. Without cells the vector is empty and has no
        // last element to write to.
        if (c.cells) p.range.back() = c.lastRange;
        handler.SetProfile(&p);
        const AxisRange& x = handler.xRange();
        const AxisRange& y = handler.yRange();
        EXPECT_DOUBLE_EQ(x.first, c.x.first) << c.scale;
        EXPECT_DOUBLE_EQ(x.second, c.x.second) << c.scale;
        EXPECT_DOUBLE_EQ(x.step, c.x.step) << c.scale;
        EXPECT_EQ(x.decimals, c.x.decimals) << c.scale;
        // Compared with a tolerance because the 5 % margin is not exact in floating point.
        EXPECT_NEAR(y.first, c.y.first, 1e-9) << c.lastRange;
        EXPECT_NEAR(y.second, c.y.second, 1e-9) << c.lastRange;
        EXPECT_DOUBLE_EQ(y.step, c.y.step) << c.lastRange;
        EXPECT_EQ(y.decimals, c.y.decimals) << c.lastRange;
        // Each beam gets its series even when the profile has no cells.
        EXPECT_EQ(handler.layers().lines->Series().size(), 4u);
    }
}

TEST_F(BeamGraphTest, AHiddenDialogDrawsNothingAndTheNextPingAfterShowingDoes) {
    Start();
    const BeamCheckProfile p = Profile(4, 20);
    parent.Show(false);
    handler.SetProfile(&p);
    EXPECT_EQ(handler.profile(), nullptr);
    EXPECT_TRUE(handler.layers().lines->Series().empty());
    // Clearing the profile while hidden must be harmless too.
    handler.SetProfile(nullptr);
    EXPECT_TRUE(handler.layers().lines->Series().empty());
    parent.Show(true);
    // The profile given while hidden was dropped, not kept for later, so showing the window is not
    // enough and it has to be set again.
    handler.SetProfile(&p);
    // The handler holds the caller's pointer and not a copy, so the profile must live as long as
    // the handler uses it.
    EXPECT_EQ(handler.profile(), &p);
    EXPECT_EQ(handler.layers().lines->Series().size(), 4u);
    EXPECT_TRUE(LineAt(20, kRed));
}

// ---- the dialog in the running program ----

bool BeamCheckPumpUntil(const std::function<bool()>& done, uint32_t ms) {
    // Waits without blocking the user interface: events are pumped in short slices on the calling
    // thread, so the open dialog goes on working while the condition is tested between slices. The
    // condition runs many times and should have no side effects.
    platform::Stopwatch watch;
    while (!done() && watch.ElapsedMs() < ms)
        ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
    // Asked once more after the loop, so a condition that came true during the last slice still
    // counts.
    return done();
}

// Runs the whole program against one simulated instrument per test. The configuration folder is
// redirected to a temporary one, so settings of the user running the tests neither influence the
// program nor get changed.
class BeamCheckProgramTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1); }
    void TearDown() override {
        // The hooks refer to local variables of the test that has just ended, so they go first.
        // The port and the instrument are checked because a failed start can leave either unset.
        ui::ClearTestHooks();
        if (comPort) platform::UnregisterComPort(comPort);
        if (instrument) instrument->Stop();
        unsetenv("XDG_CONFIG_HOME");
    }
    // The instrument of the script at 115200 baud, with a raw-ping stream of four beams
    // unless told otherwise.
    void StartPingingInstrument(const std::string& script, bool withPings = true) {
        std::string reason;
        // The rate is put in front of the caller's script, so the tests list only what differs
        // between them.
        ASSERT_TRUE(config.ApplyScript("rate 115200\n" + script, &reason)) << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        // Without pings the pointer stays null, and such a test must not use it.
        if (withPings) {
            pings = std::make_shared<sim::SimRawPings>(4, 60, 20);
            instrument->AddService(pings);
        }
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        ASSERT_NE(comPort, 0);
    }
    TempFolder home;
    sim::SimConfig config;
    std::shared_ptr<sim::SimRawPings> pings;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
};

// The pixels of text in the x axis's label band right of the plot rectangle: there only
// the right half of a label on the plot's right edge can be.
int LabelPixelsRightOfThePlot(const IGraph& graph) {
    const ui::Bitmap& picture = graph.Picture();
    const ui::Rect plot = graph.plotRect();
    // The bottom right pixel of the picture serves as the background colour, which holds as long
    // as nothing is drawn in that corner.
    const uint32_t background = picture.GetPixel(picture.Width() - 1, picture.Height() - 1).argb;
    int n = 0;
    // Starting two pixels outside the plot, below and to the right, keeps its border out of the
    // count; the band ends at the picture's bottom if that comes sooner.
    for (int y = plot.bottom + 2; y < std::min(plot.bottom + 20, picture.Height()); ++y)
        for (int x = plot.right + 2; x < picture.Width(); ++x)
            n += picture.GetPixel(x, y).argb != background;
    return n;
}

// Every message box answered with its default button, its text noted.
void NoteMessages(std::vector<std::string>& messages) {
    // The vector is captured by reference and has to outlive the boxes shown while this hook is
    // set; the tests therefore declare it before the main dialog.
    ui::SetMessageBoxHook([&messages](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return r.defaultId;
    });
}

TEST_F(BeamCheckProgramTest, TheButtonShowsLiveProfilesAndErrorsAndClosingStopsTheStream) {
    // A fatal failure inside the helper returns only from the helper; this macro ends the test as
    // well, before it goes on without an instrument.
    ASSERT_NO_FATAL_FAILURE(
        StartPingingInstrument("text 1 TQ-K4\ntext 3 4.12\ntext 5 Rio-0042\nversion 412\n"
                               "ping-frequencies 3000 1000\n"));
    {
        std::vector<std::string> messages;
        NoteMessages(messages);
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        ASSERT_TRUE(main.IsItemEnabled(CMainDlg::kBeamCheck));
        // Starting values that fail the later checks: if the hook never meets the dialog, the test
        // fails instead of passing unnoticed.
        bool opened = false, live = false, shownError = false;
        std::string systemLine, combo;
        size_t lines = 0;
        int labelRightHalf = 0;
        uint32_t stopsBeforeClose = 0;
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* dlg = dynamic_cast<CDlgBeamCheck*>(&d);
            // Other dialogs leave the hook in place. Once the beam check appears the hook is
            // removed, so the steps run once.
            if (!dlg) return;
            ui::SetDialogHook({});
            opened = true;
            systemLine = dlg->GetItemText(CDlgBeamCheck::kSystemLine);
            live = BeamCheckPumpUntil([&] { return dlg->Check().PingsShown() >= 3; }, 8000);
            combo = dlg->GetItemText(CDlgBeamCheck::kFrequencies);
            // Without a graph the line count stays 0 and the check after the click reports it.
            if (BeamCheckGraphHandler* graph = dlg->Graph()) {
                lines = graph->layers().lines->Series().size();
                EXPECT_TRUE(graph->options().fedByDialog);
                labelRightHalf = LabelPixelsRightOfThePlot(*graph->GetGraph());
            }
            pings->SendErrorNext("Beam 2 receive fault");
            shownError = BeamCheckPumpUntil(
                [&] {
                    return dlg->GetItemText(CDlgBeamCheck::kErrorLine) == "Beam 2 receive fault";
                },
                5000);
            // Read just before closing, because stops may have been counted earlier; the later
            // check asks for an increase and not for a fixed number.
            stopsBeforeClose = pings->Stops();
            // The longest notice of that line, the frozen instrument's, fits it whole.
            dlg->SetItemText(CDlgBeamCheck::kErrorLine, Localizer::LoadStringUtf8(25263));
            for (const ui::Window::ClippedText& c : dlg->ClippedTexts())
                if (c.id == CDlgBeamCheck::kErrorLine)
                    ADD_FAILURE() << "cut: " << c.text << " needs " << c.need << " px, has " << c.have;
            dlg->ClickItem(CDlgBeamCheck::kClose);
        });
        main.ClickItem(CMainDlg::kBeamCheck);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
        EXPECT_TRUE(live) << "waited 8 s for three pings";
        EXPECT_EQ(lines, 4u);
        // The x axis ends at 100 dB (scale 1100) on the plot's right edge: the right half
        // of its label "100" is drawn, not cut off by the window's edge.
        EXPECT_GT(labelRightHalf, 0);
        // The instrument offers 3000 and 1000; the box shows 3000.
        EXPECT_EQ(combo, "3000");
        EXPECT_NE(systemLine.find("TQ-K4"), std::string::npos) << systemLine;
        EXPECT_TRUE(shownError) << "waited 5 s for the error text";
        // The stop travels over the serial link and may be counted a moment after the dialog has
        // closed, so it is polled for.
        platform::Stopwatch watch;
        while (pings->Stops() <= stopsBeforeClose && watch.ElapsedMs() < 3000) platform::SleepMs(5);
        EXPECT_GT(pings->Stops(), stopsBeforeClose) << "waited 3 s for the stop";
        main.CloseProgram(ui::kIdCancel);
    }
}

TEST_F(BeamCheckProgramTest, AnInstrumentWithoutTheBeamCheckIsToldAboutNotLeftEmpty) {
    ASSERT_NO_FATAL_FAILURE(StartPingingInstrument("text 1 TQ-K4\nversion 412\n", false));
    {
        std::vector<std::string> messages;
        NoteMessages(messages);
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        bool told = false;
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* dlg = dynamic_cast<CDlgBeamCheck*>(&d);
            if (!dlg) return;
            ui::SetDialogHook({});
            // The margin of 5 s on top of the query's own wait lets that wait run out first; the
            // hook then notes the message while events are pumped.
            told = BeamCheckPumpUntil([&] { return !messages.empty(); },
                                      uint32_t(BeamCheck::kQueryWaitMs) + 5000);
            dlg->ClickItem(CDlgBeamCheck::kClose);
        });
        main.ClickItem(CMainDlg::kBeamCheck);
        EXPECT_TRUE(told) << "no word within the query's wait";
        // Comparing the whole list also proves that the message came exactly once.
        EXPECT_EQ(messages, std::vector<std::string>{"The system does not answer the beam check: "
                                                     "it offers no beam frequencies."});
        main.CloseProgram(ui::kIdCancel);
    }
}

TEST_F(BeamCheckProgramTest, CloseOnAnInstrumentThatFrozeEndsTheDialogWithinSeconds) {
    ASSERT_NO_FATAL_FAILURE(
        StartPingingInstrument("text 1 TQ-K4\nversion 412\nping-frequencies 3000\n"));
    {
        std::vector<std::string> messages;
        NoteMessages(messages);
        CMainDlg main;
        ASSERT_TRUE(OpenConnected(main, comPort));
        bool live = false, ended = false;
        // A negative start shows that the time was never taken, which the lower bound below turns
        // into a failure.
        int64_t closeMs = -1;
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* dlg = dynamic_cast<CDlgBeamCheck*>(&d);
            if (!dlg) return;
            ui::SetDialogHook({});
            live = BeamCheckPumpUntil([&] { return dlg->Check().PingsShown() >= 2; }, 8000);
            instrument->SetSilent(true);
            // The condition is never true, so this is a plain pause of 300 ms in which the dialog
            // keeps running against the silent instrument.
            BeamCheckPumpUntil([] { return false; }, 300);
            platform::Stopwatch watch;
            // The watch spans the click alone, so it measures the work that closing does before
            // the click returns.
            dlg->ClickItem(CDlgBeamCheck::kClose);
            closeMs = int64_t(watch.ElapsedMs());
            ended = dlg->Ended();
            // The outcome is already recorded; ending the dialog by force lets a failed close show
            // up as a failed check instead of a dialog that stays open.
            if (!ended) dlg->EndDialog(ui::kIdCancel);
        });
        main.ClickItem(CMainDlg::kBeamCheck);
        EXPECT_TRUE(live) << "waited 8 s for two pings";
        EXPECT_TRUE(ended) << "Close left the dialog open";
        // One reconnect's wait, not the 10 s of a full wake-up.
        EXPECT_GE(closeMs, 0);
        EXPECT_LT(closeMs, 4000);
        EXPECT_EQ(messages, std::vector<std::string>{"Please check the connection and try again"});
        // The instrument answers again before the program closes, so the close is not made against
        // a silent link.
        instrument->SetSilent(false);
        main.CloseProgram(ui::kIdCancel);
    }
}

}  // namespace
}  // namespace tessaro

// The profile handler over a session holding a synthetic transect: which sample each
// step mode shows, the lines and standard-deviation bands of the components, the
// signal bars, the fitted curves of the discharge profile, the legend entries it builds
// and the cases that draw nothing; the picture is checked at chosen pixels and saved.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plot/element_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/profile_handler.h"
#include "tests/plot/plot_handler_fixture.h"

namespace tessaro {
namespace {

// Drives a ProfileHandler by session events and catalogue notifications, then reads back its
// layers, ranges, legend and picture. SetUp hands the handler its graph, layout and session in
// that order and puts the cursor on an in-transect sample. A test changes the cursor, the layout
// or the window's visibility directly, which by itself announces nothing, and then sends the event
// that makes the handler rebuild. Samples, catalogue and window come from the base fixture and are
// new for each test.
constexpr int32_t kProfileGraphId = 512 | 0x30;

class ProfileHandlerTest : public PlotHandlerFixture {
protected:
    // The base SetUp has to run first: it records the samples and creates the parent window that
    // NewGraph attaches the graph to.
    void SetUp() override {
        PlotHandlerFixture::SetUp();
        layout = &catalog.GetDisplaySettings().GetTabWindowLayout(512).GetGraphLayout(
            kProfileGraphId, 10001, 10059, 10000, 10000, 0);
        handler.CreateLayers(&catalog, NewGraph());
        // The tests dereference the graph without asking, so a missing one ends the test here,
        // before its body runs.
        ASSERT_NE(handler.GetGraph(), nullptr);
        handler.SetLayout(layout);
        handler.SetSession(&session);
        // With 20 samples and 3 at each edge, sample 10 lies well inside the transect.
        List().cursor = 10;
    }
    // Looks at the upper layer only, so the polygon of the bed, which sits in the lower layer,
    // does not add to the count of bands.
    size_t Count(GraphicsElement::Kind kind) const {
        size_t n = 0;
        for (const auto& e : handler.upperElements()->Elements()) n += e->kind() == kind;
        return n;
    }

    // Points into the display settings of the catalogue and is not owned; what a test writes here
    // is what the handler reads.
    GraphLayout* layout = nullptr;
    // As a member of the derived fixture it is destroyed before the session, catalogue and window
    // of the base, which it was given.
    ProfileHandler handler;
};

TEST_F(ProfileHandlerTest, VelocityDrawsOneLineAndOneBandPerComponent) {
    session.Notify(1, 0, 0);
    // Has to stop the test on failure, since the series are indexed up to 3 further down.
    ASSERT_EQ(handler.lineLayer()->Series().size(), 4u) << "four beams' components";
    EXPECT_EQ(Count(GraphicsElement::kPolygon), 4u);
    for (const auto& s : handler.lineLayer()->Series()) {
        EXPECT_EQ(s->points.size(), size_t(t.cells));
        EXPECT_EQ(s->width, 3.0f);
        EXPECT_EQ(s->color >> 24, 0xFFu);
    }
    for (const auto& e : handler.upperElements()->Elements()) {
        const auto& band = static_cast<const PolygonElement&>(*e);
        EXPECT_EQ(band.fillColor >> 24, 0x20u) << "translucent";
        // Two vertices per cell, one for each side of the band: 20 cells give 40.
        EXPECT_EQ(band.vertices.size(), 2u * t.cells);
    }
    // The colours follow the legend's stops.
    const LegendItem* def = catalog.FindLegendItem(10001);
    ASSERT_NE(def, nullptr);
    // Bounded by the four lines and by the stops, so a legend with fewer stops is not read past
    // its end.
    for (size_t j = 0; j < 4 && j < def->stops.size(); ++j)
        EXPECT_EQ(handler.lineLayer()->Series()[j]->color,
                  ArgbOf(GetSeriesColor(def->stops[j].colour), 0xFF));
    // A title entry and one entry per component.
    if (def->kind == kLegendPerComponent) {
        // The title takes entry 0, which moves component j to entry j + 1.
        ASSERT_EQ(handler.legendEntries().size(), def->stops.size() + 1);
        EXPECT_EQ(handler.legendEntries()[0].kind, kLegendTitle);
        EXPECT_EQ(handler.legendEntries()[1].kind, kLegendOneComponent);
        EXPECT_FALSE(handler.legendEntries()[1].caption.empty());
    }
    // The grey water below the bed, and depth growing downward.
    ASSERT_EQ(handler.lowerElements()->Elements().size(), 1u);
    EXPECT_EQ(static_cast<const PolygonElement&>(*handler.lowerElements()->Elements()[0]).fillColor,
              0xFF808080u);
    // PixelOf puts the first end of a range at the top of the plot, so first below second is what
    // places larger depths lower.
    EXPECT_LT(handler.yRange().first, handler.yRange().second);

    IGraph& graph = *handler.GetGraph();
    Save(graph, "profile_velocity");
    auto pixelOf = [&](double x, double y) {
        return ColorAt(graph, PixelOf(graph, handler.xRange(), handler.yRange(), x, y));
    };
    // East: the power-law profile, clear of the other components near 0.
    const PointD p = handler.lineLayer()->Series()[0]->points[5];
    // ColorAt drops the alpha byte, so it is masked off the expected colour too.
    EXPECT_EQ(pixelOf(p.x, p.y), handler.lineLayer()->Series()[0]->color & 0xFFFFFF)
        << "the first component's line";
    // The y value is halfway between the bed and the lower end of the range, which keeps the probe
    // inside the margin under the bed.
    EXPECT_EQ(pixelOf((handler.xRange().first + handler.xRange().second) / 2,
                      (t.Depth() + handler.yRange().second) / 2),
              0x808080u)
        << "below the bed";
}

TEST_F(ProfileHandlerTest, SignalDrawsColouredBarsOverAFixedRange) {
    layout->xAxis = 10008;
    // Writing xAxis only changes the layout; this notification makes the handler rebuild for the
    // new parameter, with no session event needed.
    catalog.Notify(kUiRangeChanged, 10008);
    EXPECT_TRUE(handler.lineLayer()->Series().empty());
    EXPECT_EQ(Count(GraphicsElement::kRectangle), size_t(t.cells));
    EXPECT_LT(handler.xRange().first, -100);
    EXPECT_GT(handler.xRange().second, 100);
    // The span of 200 gives a margin of 6 at each end.
    EXPECT_NEAR(handler.xRange().first, -106, 1e-9) << "-100 to 100 padded by 3 percent";
    EXPECT_FALSE(handler.legendLayer()->showEntries());
    // Each bar in the scale's colour of its value (20 dB: between navy and azure).
    const auto& bar = static_cast<const RectangleElement&>(*handler.upperElements()->Elements()[0]);
    EXPECT_EQ(bar.fillColor, ArgbOf(handler.colorScale().ColorOf(20), 0xFF));
    // A bar reaches equally far to both sides of x = 0, so its ends differ only in sign.
    EXPECT_FLOAT_EQ(bar.x1, -bar.x2);
    Save(*handler.GetGraph(), "profile_signal");
}

TEST_F(ProfileHandlerTest, DischargeShowsTheThreeFittedZones) {
    layout->xAxis = 10138;
    catalog.Notify(kUiRangeChanged, 10138);
    // The measured cells, then Top Fit, Power Law and Bottom Fit.
    ASSERT_EQ(handler.lineLayer()->Series().size(), 4u);
    // These are references into the current series and hold only until the next rebuild, so no
    // event may be sent while they are in use.
    const auto& top = handler.lineLayer()->Series()[1]->points;
    const auto& middle = handler.lineLayer()->Series()[2]->points;
    const auto& bottom = handler.lineLayer()->Series()[3]->points;
    ASSERT_EQ(top.size(), 20u);
    EXPECT_NEAR(top.front().y, 0, 1e-9) << "the top zone starts at the surface";
    // Points lie at cell centres. Dividing millimetres by 2000 gives half a cell in metres, so a
    // 100 mm cell would begin 0.05 above its point.
    EXPECT_NEAR(middle.front().y,
                handler.lineLayer()->Series()[0]->points.front().y - t.cellSizeMm / 2000.0, 0.02)
        << "the middle zone starts at the first good cell's top";
    EXPECT_GT(bottom.back().y, middle.back().y);
    EXPECT_LT(bottom.back().y, t.Depth() + 0.01);
    for (const PointD& p : middle) EXPECT_GT(p.x, 0);
    EXPECT_GE(handler.legendLayer()->Items().size(), 3u);
    Save(*handler.GetGraph(), "profile_discharge");

    // Without a result there is nothing to fit.
    SampleRecord bare = t.Sample(5);
    std::vector<double> values, depths;
    // A false return goes with an empty value list, so a caller has no partial curve to draw.
    EXPECT_FALSE(ExtrapolationCurve(bare, 10139, 1, 1, values, depths));
    EXPECT_TRUE(values.empty());
}

TEST_F(ProfileHandlerTest, StepModesPickTheSampleShown) {
    // Samples 0-2 start edge, 3-16 in transect, 17-19 end edge.
    struct Case {
        // Mode 0 shows the cursor's own sample, mode 1 the last start-edge sample up to the cursor
        // and mode 2 the last end-edge one, with -1 when none has been reached. Mode 5 acts as 1
        // when startEdge is 0 and as 2 when it is 1; mode 6 is the reverse. So 6 with startEdge 1
        // and cursor 19 looks back to the start edge and gives 2.
        int32_t mode, startEdge, cursor, shown;
    } cases[] = {
        {0, 0, 10, 10}, {1, 0, 10, 2},  {2, 0, 10, -1}, {2, 0, 19, 19}, {5, 0, 10, 2},
        {5, 1, 10, -1}, {5, 1, 18, 18}, {6, 0, 19, 19}, {6, 1, 19, 2},  {1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // PickSample takes the cursor from the list and not as an argument, so it must be set
        // before the call.
        List().cursor = c.cursor;
        EXPECT_EQ(ProfileHandler::PickSample(List(), c.mode, c.startEdge), c.shown)
            << c.mode << " " << c.startEdge << " " << c.cursor;
    }
    // The edges page's left-bank profile with the start edge on the right: the last
    // end-edge sample; none up to the cursor gives an empty, redrawn plot.
    SetStartEdge(1);
    handler.SetStepMode(5);
    List().cursor = 10;
    session.Notify(1, 0, 0);
    // The cursor is valid here, but the end edge begins only at sample 17, so nothing is picked at
    // 10.
    EXPECT_TRUE(handler.lineLayer()->Series().empty());
    EXPECT_FALSE(handler.GetGraph()->Picture().IsNull());
    List().cursor = 19;
    session.Notify(1, 0, 0);
    EXPECT_EQ(handler.lineLayer()->Series().size(), 4u);
}

TEST_F(ProfileHandlerTest, NothingIsDrawnForCursorMinusOneOrAHiddenPage) {
    session.Notify(1, 0, 0);
    const PointD p = handler.lineLayer()->Series()[0]->points[5];
    IGraph& graph = *handler.GetGraph();
    // The pixel is worked out while the ranges still belong to the drawn picture, so that the same
    // spot can be compared after the layers are cleared.
    const auto [px, py] = PixelOf(graph, handler.xRange(), handler.yRange(), p.x, p.y);
    const uint32_t line = graph.Picture().GetPixel(px, py).argb;
    List().cursor = -1;
    session.Notify(1, 0, 0);
    EXPECT_TRUE(handler.lineLayer()->Series().empty()) << "the layers are cleared";
    EXPECT_EQ(graph.Picture().GetPixel(px, py).argb, line) << "but the picture is not redrawn";

    List().cursor = 10;
    parent.Show(false);
    // With the parent hidden the event only records that an update is due; the layers stay empty
    // from the step before although the cursor is valid again.
    session.Notify(3, 0, 0);
    EXPECT_TRUE(handler.needsUpdate());
    EXPECT_TRUE(handler.lineLayer()->Series().empty());
    session.Notify(3, 1, 0);  // a new step announced: no update either way
    parent.Show(true);
    // Once the window is visible, this event carries out the postponed update and clears the flag.
    session.Notify(12, 0, 0);
    EXPECT_FALSE(handler.needsUpdate());
    EXPECT_EQ(handler.lineLayer()->Series().size(), 4u);
}

TEST_F(ProfileHandlerTest, TheSnrTitleCarriesTheWaterProfilingMode) {
    for (auto [mode, text] : {std::pair{0, u" Invalid"},
                              {1, u" - 3MHz HD"},
                              {2, u" - 3MHz IC"},
                              {3, u" - 1MHz HD"},
                              {4, u" - 1MHz IC"},
                              {7, u""}})
        EXPECT_EQ(std::u16string(WaterModeText(mode)), std::u16string(text)) << mode;
    layout->xAxis = 10012;
    catalog.Notify(kUiRangeChanged, 10012);
    ASSERT_FALSE(handler.legendEntries().empty());
    const std::u16string& title = handler.legendEntries()[0].caption;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(title.rfind(catalog.FindLegendItem(10012)->caption, 0), 0u);
    // Only the length is compared, which shows that some text follows the caption without tying
    // the test to the mode of the synthetic samples.
    EXPECT_GT(title.size(), catalog.FindLegendItem(10012)->caption.size());
}

TEST_F(ProfileHandlerTest, TheStandardDoubleClickOpensTheScaleDialogOfTheAxis) {
    session.Notify(1, 0, 0);
    IGraph& graph = *handler.GetGraph();
    std::vector<int32_t> opened;
    // The runner is static and so shared by all handlers, and this one captures a local vector by
    // reference. It must be taken out again before the test returns.
    IGraphHandler::SetScaleDialogRunner([&](IGraph&, ParameterCatalog&, int32_t parameter,
                                            int32_t) { opened.push_back(parameter); });
    const platform::ui::Rect left = graph.leftBand(), bottom = graph.bottomBand(),
                             plot = graph.plotRect();
    bool handled = true;
    handler.OnLButtonDblClk(left.left + 2, (left.top + left.bottom) / 2, &handled);
    handler.OnLButtonDblClk((bottom.left + bottom.right) / 2, bottom.top + 2, &handled);
    handler.OnLButtonDblClk(plot.left + 20, plot.top + 20, &handled);
    // No notification follows, so the double click has to read the parameter from the layout at
    // the moment it happens.
    layout->xAxis = 10000;
    handler.OnLButtonDblClk((bottom.left + bottom.right) / 2, bottom.top + 2, &handled);
    IGraphHandler::SetScaleDialogRunner({});
    EXPECT_EQ(opened, (std::vector<int32_t>{10059, 10001}))
        << "the plot area and None open nothing";
}

}  // namespace
}  // namespace tessaro

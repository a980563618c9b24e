// The contour handler over a session holding a synthetic transect: what each update
// builds (columns, bed, depth line, colour scale, ranges), the step filters, stations
// with their click and ice boxes, the deferred update of a hidden page, the tooltip and
// the axis double-click; the picture is checked at chosen pixels and saved for a look.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "plot/contour_layer.h"
#include "plot/element_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/contour_handler.h"
#include "tests/plot/plot_handler_fixture.h"

namespace tessaro {
namespace {

constexpr int32_t kContourGraphId = 512 | 0x20;

// A contour whose link state and station values the test sets.
class TestContour : public ContourHandler {
public:
    bool connected = false;
    bool stationValues = false;
    double iceThickness = 0.5, surfaceToIce = 0.2, surfaceToSlush = 0.6;
    int32_t surface = 0;

protected:
    bool SessionConnected() const override { return connected; }
    double SampleValue(const SampleRecord& s, int32_t id) const override {
        if (stationValues) {
            const double i = s.data.sampleNumber;
            switch (id) {
                case 10162: return i * 10;
                case 10163: return i * 10 + 5;
                case 10164: return i * 10 + 10;
                case 10107: return surface;
                case 10108: return iceThickness;
                case 10109: return surfaceToIce;
                case 10110: return surfaceToSlush;
                default: break;
            }
        }
        return ContourHandler::SampleValue(s, id);
    }
};

class ContourHandlerTest : public PlotHandlerFixture {
protected:
    void SetUp() override {
        PlotHandlerFixture::SetUp();
        layout = &catalog.GetDisplaySettings().GetTabWindowLayout(512).GetGraphLayout(
            kContourGraphId, 10056, 10059, 10000, 10001, 0);
        handler.CreateLayers(&catalog, NewGraph());
        ASSERT_NE(handler.GetGraph(), nullptr);
        handler.SetLayout(layout);
        handler.SetSession(&session);
    }
    size_t Columns() const { return handler.contourLayer()->Columns().size(); }
    // Turns the list into stations (process 2) in list A, the list a station
    // measurement shows.
    void MakeStations(int count) {
        TransectData& transect = session.Transect();
        transect.process = 2;
        for (int i = 0; i < count; ++i) {
            SampleRecord r = *List().At(i);
            r.data.process = 2;
            ASSERT_TRUE(transect.listA.Add(r));
        }
        transect.listA.cursor = 0;
        handler.stationValues = true;
    }

    GraphLayout* layout = nullptr;
    TestContour handler;
};

TEST_F(ContourHandlerTest, DrawsTheTransectWithBedDepthLineAndColourBar) {
    session.Notify(3, 0, 0);
    EXPECT_FALSE(handler.needsUpdate());
    // Step filter 3: the in-transect samples 3 to 16.
    ASSERT_EQ(Columns(), 14u);
    const ContourColumn& first = *handler.contourLayer()->Columns()[0];
    EXPECT_EQ(first.values.size(), size_t(t.cells));
    EXPECT_NEAR(first.cellHeight, t.cellSizeMm / 1000.0, 1e-6);
    EXPECT_LT(first.xLeft, first.xRight);
    // The bed polygon, the cell line and the depth line through every column.
    ASSERT_EQ(handler.cellLineLayer()->Series().size(), 1u);
    EXPECT_EQ(handler.cellLineLayer()->Series()[0]->points.size(), 28u);
    ASSERT_EQ(handler.lineLayer()->Series().size(), 1u);
    const auto& depth = handler.lineLayer()->Series()[0]->points;
    EXPECT_EQ(depth.size(), 16u);  // first start, every middle, last end
    EXPECT_NEAR(depth.front().y, t.Depth(), 0.01);
    // Six stops from magenta to red over a range of round steps.
    const auto& stops = handler.colorScale().Stops();
    ASSERT_EQ(stops.size(), 6u);
    EXPECT_EQ(ColorRefOf(stops[0].red, stops[0].green, stops[0].blue), ColorRefOf(255, 0, 255));
    EXPECT_EQ(ColorRefOf(stops[5].red, stops[5].green, stops[5].blue), ColorRefOf(255, 0, 0));
    EXPECT_GT(handler.colorScale().step, 0);
    EXPECT_NEAR(std::remainder(stops[0].value, handler.colorScale().step), 0, 1e-9);
    EXPECT_FALSE(handler.legendLayer()->title().empty());
    EXPECT_LT(handler.xRange().first, handler.xRange().second) << "left bank start: left to right";
    EXPECT_LT(handler.yRange().first, handler.yRange().second) << "depth grows downward";
    EXPECT_GT(handler.yRange().second, t.Depth());

    // The picture: a painted cell, grey below the bed, the colour bar's frame.
    IGraph& graph = *handler.GetGraph();
    Save(graph, "contour");
    auto pixelOf = [&](double x, double y) {
        return ColorAt(graph, PixelOf(graph, handler.xRange(), handler.yRange(), x, y));
    };
    const double midX = (first.xLeft + first.xRight) / 2;
    const uint32_t cell = pixelOf(midX, first.yTop + 2.5 * first.cellHeight);
    EXPECT_NE(cell, 0xFFFFFFu) << "a painted cell";
    EXPECT_EQ(cell, ArgbOf(handler.colorScale().ColorOf(first.values[2]), 0) & 0xFFFFFF);
    EXPECT_EQ(pixelOf(midX, (t.Depth() + handler.yRange().second) / 2), 0x808080u)
        << "below the bed";
    const platform::ui::Rect bar = handler.legendLayer()->rect();
    EXPECT_EQ(bar.Width(), ContourLegendWidth(graph.plotRect().Width())) << "a fifth of the plot";
    EXPECT_EQ(graph.Picture().GetPixel(bar.left, bar.top + 10).argb & 0xFFFFFF, 0u);
}

TEST_F(ContourHandlerTest, EdgeCasesOfTheUpdate) {
    // Cursor -1: no column, but axes, captions and the scale (0 to 1: no valid cell).
    List().cursor = -1;
    session.Notify(1, 0, 0);
    EXPECT_EQ(Columns(), 0u);
    EXPECT_FALSE(handler.GetGraph()->GetXAxis().title().empty());
    EXPECT_EQ(handler.colorScale().Stops().front().value, 0);
    EXPECT_EQ(handler.colorScale().Stops().back().value, 1);

    // Moving the cursor back shrinks the contour to the samples up to it.
    List().cursor = 19;
    session.Notify(1, 0, 0);
    EXPECT_EQ(Columns(), 14u);
    List().cursor = 10;
    session.Notify(1, 0, 0);
    EXPECT_EQ(Columns(), 8u);

    // Event 2 with a = 1 is no reason to rebuild; other events nothing.
    List().cursor = 19;
    session.Notify(2, 1, 0);
    EXPECT_EQ(Columns(), 8u);
    session.Notify(5, 0, 0);
    EXPECT_EQ(Columns(), 8u);

    // The start edge on the right bank runs the x axis from the larger value.
    SetStartEdge(1);
    session.Notify(1, 0, 0);
    EXPECT_GT(handler.xRange().first, handler.xRange().second);
    SetStartEdge(0);

    // "Vb Signal": colour range 0 to 100 in steps of 20, no bed and no cell line, but
    // the depth line.
    layout->zAxis = 10008;
    catalog.Notify(kUiRangeChanged, 10008);
    std::vector<double> values;
    for (const ColorStop& s : handler.colorScale().Stops()) values.push_back(s.value);
    EXPECT_EQ(values, (std::vector<double>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(handler.colorScale().step, 20);
    EXPECT_TRUE(handler.cellLineLayer()->Series().empty());
    for (const auto& e : handler.elementLayer()->Elements())
        EXPECT_NE(e->kind(), GraphicsElement::kPolygon);
    EXPECT_EQ(handler.lineLayer()->Series().size(), 1u);
}

TEST_F(ContourHandlerTest, StepFilters) {
    struct Case {
        int32_t filter, step, startEdge;
        bool drawn;
    } cases[] = {
        {1, 2, 0, true},  {1, 3, 0, false}, {2, 4, 0, true},  {2, 2, 0, false}, {3, 3, 0, true},
        {3, 2, 0, false}, {4, 1, 0, true},  {4, 3, 1, true},  {4, 2, 0, false}, {5, 2, 0, true},
        {5, 4, 0, false}, {5, 2, 1, false}, {5, 4, 1, true},  {5, 3, 0, false}, {5, 3, 7, true},
        {6, 2, 1, true},  {6, 4, 0, true},  {6, 2, 0, false}, {6, 3, 1, false}, {0, 0, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContourHandler::StepDrawn(c.filter, c.step, c.startEdge), c.drawn)
            << c.filter << " " << c.step << " " << c.startEdge;
    handler.SetStepFilter(ContourHandler::kStartEdgeOnly);
    session.Notify(1, 0, 0);
    EXPECT_EQ(Columns(), 3u);
    handler.SetStepFilter(0);
    session.Notify(1, 0, 0);
    EXPECT_EQ(Columns(), 20u);
}

TEST_F(ContourHandlerTest, AHiddenPageDefersItsUpdateToEvent12) {
    parent.Show(false);
    session.Notify(3, 0, 0);
    EXPECT_TRUE(handler.needsUpdate());
    EXPECT_EQ(Columns(), 0u);
    parent.Show(true);
    session.Notify(12, 1, 0);
    EXPECT_FALSE(handler.needsUpdate());
    EXPECT_EQ(Columns(), 14u);
    // Without a pending update event 12 rebuilds nothing.
    handler.contourLayer()->Clear();
    session.Notify(12, 1, 0);
    EXPECT_EQ(Columns(), 0u);
}

TEST_F(ContourHandlerTest, StationsAreDrawnAllAndAClickSelectsOneUnlessConnected) {
    MakeStations(5);
    handler.surface = 1;  // ice whose top lies above the surface
    session.Notify(1, 0, 0);
    ASSERT_EQ(Columns(), 5u) << "every station, whatever the cursor";
    EXPECT_LT(handler.yRange().first, 0) << "the ice box stays inside the plot";
    int ice = 0, boxes = 0;
    for (const auto& e : handler.elementLayer()->Elements()) {
        if (e->kind() != GraphicsElement::kRectangle) continue;
        const auto& r = static_cast<const RectangleElement&>(*e);
        ice += r.hatchStyle == 1;
        boxes += r.style == RectangleElement::kStyleOutlineOnly;
    }
    EXPECT_EQ(ice, 5);
    EXPECT_EQ(boxes, 5);

    SessionEvents events;
    session.AddEventHandler(&events);
    IGraph& graph = *handler.GetGraph();
    // Station 3 spans x 30 to 40.
    const auto [px, py] = PixelOf(graph, handler.xRange(), handler.yRange(), 35, 1.0);
    bool handled = true;
    handler.connected = true;
    handler.OnLButtonUp(px, py, &handled);
    EXPECT_EQ(session.Transect().listA.cursor, 0) << "no click while connected";
    EXPECT_EQ(events.cursorMoved, 0);
    handler.connected = false;
    handler.OnLButtonUp(px, py, &handled);
    EXPECT_EQ(session.Transect().listA.cursor, 3);
    EXPECT_EQ(events.cursorMoved, 1);
    session.RemoveEventHandler(&events);
}

TEST_F(ContourHandlerTest, AClickOnAMovingBoatContourMovesNothing) {
    session.Notify(1, 0, 0);
    bool handled = true;
    const platform::ui::Rect plot = handler.GetGraph()->plotRect();
    handler.OnLButtonUp(plot.left + 50, plot.top + 50, &handled);
    EXPECT_EQ(List().cursor, 19);
}

TEST_F(ContourHandlerTest, TooltipReadsTheCellAndTheDoubleClickOpensTheScaleDialog) {
    session.Notify(1, 0, 0);
    IGraph& graph = *handler.GetGraph();
    const ContourColumn& c = *handler.contourLayer()->Columns()[5];
    const platform::ui::Rect plot = graph.plotRect();
    const auto [px, py] = PixelOf(graph, handler.xRange(), handler.yRange(),
                                  (c.xLeft + c.xRight) / 2, c.yTop + 1.5 * c.cellHeight);
    bool handled = true;
    handler.OnMouseMove(px, py, &handled);
    EXPECT_NE(graph.toolTipTitle().find(" = "), std::string::npos) << graph.toolTipTitle();
    EXPECT_NE(graph.toolTipText().find("\n"), std::string::npos) << graph.toolTipText();
    // Over the bed below the cells: no cell, no tooltip.
    const int below = plot.bottom - 2;
    handler.OnMouseMove(px, below, &handled);
    EXPECT_TRUE(graph.toolTipTitle().empty());

    std::vector<int32_t> opened;
    IGraphHandler::SetScaleDialogRunner([&](IGraph&, ParameterCatalog&, int32_t parameter,
                                            int32_t second) { opened.push_back(parameter); });
    const platform::ui::Rect left = graph.leftBand(), bottom = graph.bottomBand();
    handler.OnLButtonDblClk(left.left + 2, (left.top + left.bottom) / 2, &handled);
    handler.OnLButtonDblClk(px, py, &handled);
    handler.OnLButtonDblClk((bottom.left + bottom.right) / 2, bottom.top + 2, &handled);
    IGraphHandler::SetScaleDialogRunner({});
    EXPECT_EQ(opened, (std::vector<int32_t>{10059, 10001})) << "the bottom band opens nothing here";
}

TEST_F(ContourHandlerTest, MoreColumnsThanPixelsReadOnlyTheCellsThePictureShows) {
    session.Notify(1, 0, 0);
    ASSERT_EQ(Columns(), 14u);
    std::vector<std::vector<float>> wide;
    for (const auto& c : handler.contourLayer()->Columns()) {
        EXPECT_FALSE(c->pending) << "a column to a pixel or more holds its values";
        wide.push_back(c->values);
    }
    std::vector<double> stops;
    for (const ColorStop& s : handler.colorScale().Stops()) stops.push_back(s.value);

    // A plot a few pixels wide: the same columns and colour range, the values read for
    // the columns that paint (and for the one the mouse is over).
    IGraph& graph = *handler.GetGraph();
    int width = 200;
    while (width > 40 && graph.plotRect().Width() >= 8) graph.Move({0, 0, --width, kHeight});
    ASSERT_LT(graph.plotRect().Width(), 8);
    ASSERT_GT(graph.plotRect().Width(), 0);
    session.Notify(1, 0, 0);
    ASSERT_EQ(Columns(), 14u);
    std::vector<double> narrowStops;
    for (const ColorStop& s : handler.colorScale().Stops()) narrowStops.push_back(s.value);
    EXPECT_EQ(narrowStops, stops);
    size_t pending = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        const ContourColumn& c = *handler.contourLayer()->Columns()[i];
        EXPECT_EQ(c.CellCount(), wide[i].size());
        if (c.pending) {
            ++pending;
        } else {
            EXPECT_EQ(c.values, wide[i]) << "column " << i;
        }
    }
    EXPECT_GE(pending, 6u) << "14 columns over fewer than 8 pixels";
    for (size_t i = 0; i < wide.size(); ++i) {
        double v = 0;
        const bool valid = handler.contourLayer()->GetCellValue(int(i), 2, &v);
        if (valid) {
            EXPECT_EQ(float(v), wide[i][2]) << "column " << i;
        }
        EXPECT_EQ(handler.contourLayer()->Columns()[i]->values, wide[i]) << "column " << i;
    }
}

TEST_F(ContourHandlerTest, RebuildingOnEverySampleKeepsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    auto rebuild = [&](int times) {
        for (int i = 0; i < times; ++i) session.Notify(3, 0, 0);
    };
    rebuild(50);
    const size_t before = mallinfo2().uordblks;
    rebuild(2000);  // more than three minutes of samples at 10 Hz
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
#endif
}

}  // namespace
}  // namespace tessaro

// The station graphs over a synthetic section (tests/support/station_section.h): what
// the builders put into the layers (section shapes by method, edge and inactive cases,
// the colour range, the percent bars and labels, the profile lines, bands, bars and fit
// curves), the handlers' click, double-click and pending update, and the text layer and
// track legend rendered to a picture and checked at chosen pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "plot/color_scale.h"
#include "plot/contour_layer.h"
#include "plot/element_layer.h"
#include "plot/graph_canvas.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "plot/text_layer.h"
#include "plot/track_legend_layer.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_percent_builder.h"
#include "stationary/graphs/station_profile_builder.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_contour_handler.h"
#include "stationary/ui/station_percent_handler.h"
#include "stationary/ui/station_profile_handler.h"
#include "tests/support/station_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using namespace station_id;
using test::MakeStations;
using test::SectionStation;

// Positional shorthand for a section table. Tests pass step 1 for the start edge, 3 for a measured
// station, 6 for the end edge, and 8 and 9 for an island's start and end. Surface 1 gives ice, 2
// gives ice with slush, and the default 0 gives no cover.
SectionStation At(double location, double depth, uint16_t step, int cells, uint32_t surface = 0) {
    SectionStation s;
    s.location = location;
    s.depth = depth;
    s.step = step;
    s.cells = cells;
    s.surface = surface;
    return s;
}

// Start edge, two stations, an end edge of depth 0.
std::vector<SectionStation> SmallSection() {
    // The spacing of 5 m puts the middles between neighbours at 2.5, 7.5 and 12.5, which many
    // expected coordinates rely on. Index 1, 2.0 m deep with four cells, is the station that the
    // tests select.
    return {At(0, 0.4, 1, 0), At(5, 2.0, 3, 4), At(10, 2.5, 3, 5), At(15, 0.0, 6, 0)};
}

// Holds the layers, scale and axes as members, so one test can build several times into the same
// objects and compare the results. A test that changes contourLayout or axes affects its own later
// builds, not other tests, since gtest makes a new fixture for each test.
class StationGraphsTest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so the catalogue already exists when the string
    // module is set. The destructor body in turn runs before the members go, so the module is
    // unset while the catalogue is still alive.
    StationGraphsTest() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationGraphsTest() override { SetProgramStringModule(nullptr); }

    // Keeps a pointer to the list, not a copy: the list must outlive the input, and edits to its
    // records are seen by the next build with the same input.
    StationGraphInput Input(const std::vector<StationRecord>& list) {
        StationGraphInput in;
        in.catalog = &catalog;
        in.stations = &list;
        in.selected = 1;
        in.ratedDischarge = 10;
        return in;
    }
    // The result lands in the fixture's layers and axes. References taken from an earlier build
    // should be fetched again after calling this.
    bool Contour(const StationGraphInput& in) {
        return BuildStationContour(in, contourLayout, contour, axes);
    }
    // The element layer's polygons: start bank, end bank, islands, then the section.
    const PolygonElement& Polygon(size_t index) const {
        // The cast is unchecked, so the caller has to know the element order. Index 0 is the
        // selection frame, a rectangle, which is why the polygons begin at 1.
        return static_cast<const PolygonElement&>(*elements.Elements()[index]);
    }

    // Declared before the catalogue, which takes it in its constructor; members are built in the
    // order of declaration.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    // The contour layer, the legend and the layer bundle below take this scale's address, so the
    // builder's colour range can be read here directly.
    ColorScale scale;
    ContourLayer contourLayer{&scale};
    LineLayer cellLine, bedLine;
    ElementLayer elements;
    ContourLegendLayer legend{&scale};
    // Plain pointers to the members above; the builder fills those objects, and the tests then
    // inspect them without a canvas or a window.
    StationContourLayers contour{&contourLayer, &cellLine, &elements, &bedLine, &legend, &scale};
    // Location runs across, depth runs down and velocity gives the colour. The edge case test
    // replaces the colour value through zAxis.
    GraphLayout contourLayout{1, kLocation, kDepth, kNone, kVelocity, 0, 2};
    StationGraphAxes axes;
};

void ExpectPoints(const std::vector<PointD>& got, const std::vector<PointD>& want,
                  const char* what) {
    // A fatal assertion leaves this helper but not the calling test. It is needed before the loop,
    // which indexes both vectors by the size of the first.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << ", point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << ", point " << i;
    }
}

TEST_F(StationGraphsTest, SectionShapesFollowTheDischargeMethod) {
    const std::vector<StationRecord> list = MakeStations(SmallSection());
    StationGraphInput in = Input(list);

    // The same input is built with both methods, so differences in the shapes come from
    // dischargeMethod alone.
    in.dischargeMethod = 0;  // mid-section
    ASSERT_TRUE(Contour(in));
    EXPECT_EQ(contourLayer.Columns().size(), 4u);
    // Frame, start bank, end bank, section; no island, no cover, no ground.
    ASSERT_EQ(elements.Elements().size(), 4u);
    // The bank ends at 2.5, the middle between the edge at 0 and the station at 5, and its bed
    // falls from the edge's 0.4 to the station's 2.0.
    ExpectPoints(Polygon(1).vertices, {{0, 0}, {0, 0.4}, {2.5, 2.0}, {2.5, 0}},
                 "opened at the start edge, closed at the next station");
    EXPECT_TRUE(Polygon(2).vertices.empty()) << "an end edge without depth: no end bank";
    // Four stations with three points each and two closing points make 14.
    EXPECT_EQ(Polygon(3).vertices.size(), 4u * 3 + 2) << "three points a station, closed";
    EXPECT_NEAR(Polygon(3).vertices.back().y, axes.y.second, 1e-9) << "closed at the padded bed";

    in.dischargeMethod = 1;  // mean-section
    ASSERT_TRUE(Contour(in));
    // This refers to a polygon inside the element layer, so it is taken after the second build and
    // not carried over from the first.
    const std::vector<PointD>& endBank = Polygon(2).vertices;
    // Over the end edge from the surface, down to the last station's bed at its start.
    ExpectPoints(endBank, {{12.5, 0}, {15, 0}, {15, 0}, {12.5, 2.5}}, "an end bank of depth 0");
    // Eight points, against 14 for the same stations with the mid-section method.
    EXPECT_EQ(Polygon(3).vertices.size(), 3u + 3 + 2) << "shared middles between stations";

    // The good-data line and the bed line run through every station.
    ASSERT_EQ(cellLine.Series().size(), 1u);
    EXPECT_EQ(cellLine.Series()[0]->points.size(), 8u);
    ASSERT_EQ(bedLine.Series().size(), 1u);
    EXPECT_EQ(bedLine.Series()[0]->color, 0xFFDCDCDCu);
    // The selected station's frame: its extent and cells, outline only.
    const auto& frame = static_cast<const RectangleElement&>(*elements.Elements()[0]);
    EXPECT_EQ(frame.style, RectangleElement::kStyleOutlineOnly);
    // The frame reaches from the middle of 0 and 5 to the middle of 5 and 10, so from 2.5 to 7.5.
    EXPECT_FLOAT_EQ(frame.x1, 2.5f);
    EXPECT_FLOAT_EQ(frame.x2, 7.5f);
    // Four cells of 0.25 m below a start of 0.5 m end at 1.5 m, above the bed at 2.0 m.
    EXPECT_FLOAT_EQ(frame.y2, 0.5f + 4 * 0.25f);
}

TEST_F(StationGraphsTest, EdgeCasesOfTheContourRanges) {
    // No stations: nothing changes.
    const std::vector<StationRecord> none;
    // Marker values that differ from the ranges expected below. Finding 7 again after the failed
    // build shows that the axes were left alone.
    axes.x = {7, 8, 1, 0};
    EXPECT_FALSE(Contour(Input(none)));
    EXPECT_EQ(axes.x.first, 7);

    // All inactive: empty layers, both ranges 0 to 1 padded.
    std::vector<StationRecord> list = MakeStations(SmallSection());
    // The records stay in the list, so this differs from an empty list: the build succeeds but has
    // no station to draw.
    for (StationRecord& r : list) r.data.stationSetup.active = 0;
    ASSERT_TRUE(Contour(Input(list)));
    EXPECT_TRUE(contourLayer.Columns().empty());
    // The padding is 3 percent of the span at each end: 0 to 1 becomes -0.03 to 1.03.
    EXPECT_NEAR(axes.x.first, -0.03, 1e-9);
    EXPECT_NEAR(axes.x.second, 1.03, 1e-9);
    EXPECT_NEAR(axes.y.second, 1.03, 1e-9);
    // The frame is still element 0 without an active selection, so code that indexes the elements
    // keeps its offsets.
    const auto& frame = static_cast<const RectangleElement&>(*elements.Elements()[0]);
    EXPECT_EQ(frame.x1, frame.x2) << "an inactive selection leaves the frame empty";

    // Equal values widen the colour range to 0.
    list = MakeStations(SmallSection());
    // With a single value of 0.4 the smallest and largest are equal and the range would have no
    // width, so its lower end moves to 0.
    for (StationRecord& r : list)
        for (uint32_t k = 0; k < kSampleCells; ++k) r.data.avgVel[0][k] = 0.4;
    ASSERT_TRUE(Contour(Input(list)));
    EXPECT_EQ(scale.Stops().front().value, 0);
    EXPECT_GE(scale.Stops().back().value, 0.4f) << "rounded up to the colour step";
    // Widening to 0 does not help when the values are 0 themselves, so the upper end has to become
    // 1.
    for (StationRecord& r : list)
        for (uint32_t k = 0; k < kSampleCells; ++k) r.data.avgVel[0][k] = 0;
    ASSERT_TRUE(Contour(Input(list)));
    EXPECT_EQ(scale.Stops().back().value, 1) << "0 to 1 for values of 0";

    // "Vb Signal": no outline, no statistics, 0 to 100, invalid cells unpainted.
    contourLayout.zAxis = kVbSignal;
    ASSERT_TRUE(Contour(Input(list)));
    EXPECT_TRUE(cellLine.Series().empty());
    EXPECT_EQ(elements.Elements().size(), 1u) << "the selection frame alone";
    EXPECT_EQ(scale.Stops().front().value, 0);
    EXPECT_EQ(scale.Stops().back().value, 100);
    EXPECT_EQ(contourLayer.invalidColor(), 0xFFFFFFu);
}

TEST_F(StationGraphsTest, IslandIceAndSlushShapes) {
    // The island starts at 10 m and ends at 20 m, with a measured station on either side. Ice lies
    // on the station at 5 m, and ice with slush on the island's start.
    const std::vector<StationRecord> list =
        MakeStations({At(0, 0.4, 1, 0), At(5, 2.0, 3, 4, 1), At(10, 1.0, 8, 0, 2),
                      At(20, 1.0, 9, 0), At(25, 2.0, 3, 4), At(30, 0.2, 6, 0)});
    StationGraphInput in = Input(list);
    in.dischargeMethod = 1;
    ASSERT_TRUE(Contour(in));
    // Frame, start bank, end bank, island start, island end, section, then the cover:
    // ice at 5 m, ice and slush at the island's start.
    ASSERT_GE(elements.Elements().size(), 9u);
    const PolygonElement& islandStart = Polygon(3);
    ASSERT_EQ(islandStart.vertices.size(), 4u);
    // 15 is the middle between the island's start at 10 and its end at 20.
    EXPECT_EQ(islandStart.vertices[1], (PointD{15, 0})) << "the island's start reaches its end";
    EXPECT_EQ(Polygon(4).vertices.size(), 4u) << "the island end, opened and closed";
    int gradients = 0, hatches = 0;
    for (const auto& e : elements.Elements()) {
        // The layer mixes polygons and rectangles, so the kind is checked before the unchecked
        // cast.
        if (e->kind() != GraphicsElement::kRectangle) continue;
        const auto& r = static_cast<const RectangleElement&>(*e);
        if (r.style == RectangleElement::kStyleVerticalGradient) {
            ++gradients;
            EXPECT_FLOAT_EQ(r.y2, 0.3f) << "to the bottom of the ice";
        }
        if (r.style == RectangleElement::kStyleDiagonalCross) {
            ++hatches;
            // Slush begins where the ice ends, at 0.3 m, and is 0.25 m thick, which gives the
            // lower edge of 0.55 m.
            EXPECT_FLOAT_EQ(r.y1, 0.3f);
            EXPECT_FLOAT_EQ(r.y2, 0.55f);
            EXPECT_EQ(r.fillColor, 0xFF0000FFu);
        }
    }
    // Both covered stations carry ice, but one of them has slush as well, hence two gradients and
    // one hatch.
    EXPECT_EQ(gradients, 2);
    EXPECT_EQ(hatches, 1);
    // The bed line dips to the surface over the island.
    const auto& bed = bedLine.Series()[0]->points;
    EXPECT_TRUE(
        std::any_of(bed.begin(), bed.end(), [](const PointD& p) { return p.x == 15 && p.y == 0; }));
}

// A contour handler whose link state the test sets.
class TestContourHandler : public StationContourHandler {
public:
    // Closed by default. A test may flip it between two events without a new notification, since
    // the handler asks through the override below.
    bool linkOpen = false;

protected:
    bool SessionLinkOpen() const override { return linkOpen; }
};

// Counts the catalogue's open requests.
struct OpenRequests : StationUiEventHandler {
    // The event's value carries the station index and its text the session name. Other event codes
    // are ignored, so the count is not disturbed by them.
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override {
        if (code == kStationOpenRequest) {
            ++count;
            index = value;
            // The text pointer may be null; the identity then becomes an empty string instead of
            // keeping the one from an earlier request.
            identity = text ? *text : std::u16string();
        }
        return 0;
    }
    int count = 0;
    // -1 means that no request has arrived, since 0 is a valid station index.
    int32_t index = -1;
    std::u16string identity;
};

// Adds a real parent window, a font and a session to the layers of the base fixture. Handlers are
// locals of the test body, so they and the graphs handed to them are gone before these members are
// destroyed.
class StationGraphHandlersTest : public StationGraphsTest {
protected:
    static constexpr int kWidth = 900, kHeight = 360;

    // The window is created here because NewGraph passes it as the parent, so it must exist before
    // a test makes its first graph.
    void SetUp() override {
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Graphs", ui::kStyleVisible);
        session.name = "Section-1";
        session.Model().stations.records = MakeStations(SmallSection());
        session.Model().stations.cursor = 1;
    }
    // Passes ownership to the caller, which hands the graph on to a handler. The graph is given
    // the address of the fixture's font.
    std::unique_ptr<IGraph> NewGraph() {
        auto graph = CreateGraph(&parent, &font, true);
        if (graph) graph->Move({0, 0, kWidth, kHeight});
        return graph;
    }
    // The client pixel of a data point in the plot rectangle of the handler's ranges.
    static ui::Point PixelOf(const IGraph& graph, const AxisRange& x, const AxisRange& y, double dx,
                             double dy) {
        // Linear mapping that also works for a reversed range, because numerator and denominator
        // change sign together. With x from 15 to 0, a point at 9 lies at (9 - 15) / (0 - 15) =
        // 0.4 of the width. The two ends of a range must differ.
        const ui::Rect plot = graph.plotRect();
        return {plot.left + int((dx - x.first) / (x.second - x.first) * plot.Width()),
                plot.top + int((dy - y.first) / (y.second - y.first) * plot.Height())};
    }
    static uint32_t ColorAt(const IGraph& graph, ui::Point p) {
        // Drops the alpha byte, so expected colours are written as plain red, green and blue.
        return graph.Picture().GetPixel(p.x, p.y).argb & 0xFFFFFF;
    }
    static void Save(const IGraph& graph, const std::string& name) {
        // The picture is for looking at after a run; no check reads it. A later run with the same
        // temporary directory and name uses the same path.
        const std::filesystem::path dir =
            std::filesystem::path(::testing::TempDir()) / "station_graph_pictures";
        std::filesystem::create_directories(dir);
        graph.Picture().SavePng((dir / (name + ".png")).string());
    }
    // Both objects are passed by address and must outlive the handler. The tests pass fixture
    // members, which do.
    void StartHandler(StationGraphHandler& h, GraphLayout& l) {
        h.SetLayout(&l);
        h.SetStationSession(&session);
    }

    ui::Window parent;
    // Built from the catalogue's font, which is possible here because the base class and its
    // members are constructed first.
    ui::Font font = PlotFont(catalog.Font());
    StationSession session;
};

TEST_F(StationGraphHandlersTest, ClickSelectsTheColumnUnderItInEitherDirection) {
    TestContourHandler handler;
    handler.CreateLayers(&catalog, NewGraph());
    StartHandler(handler, contourLayout);
    // Right-bank start with increasing locations: the largest location at the left.
    ASSERT_TRUE(session.Model().setup.SetDisplayValue(kStationStartEdgeId, 1, true, true));
    session.Notify(2);
    // Confirms that the axis really is reversed; otherwise the click below would test the ordinary
    // direction again.
    ASSERT_GT(handler.xRange().first, handler.xRange().second);
    IGraph& graph = *handler.GetGraph();
    // 9.0 m is nearer to the station at 10 m than to the one at 5 m: the middle between them is
    // 7.5, so the point falls in the column of index 2.
    const ui::Point p = PixelOf(graph, handler.xRange(), handler.yRange(), 9.0, 1.0);
    bool handled = true;
    handler.OnLButtonUp(p.x, p.y, &handled);
    EXPECT_EQ(session.Model().stations.cursor, 2) << "the station at 10 m";

    // Profiling live: the column position is the index; otherwise through the active
    // stations (the inactive start edge is no column).
    session.Model().stations.records[0].data.stationSetup.active = 0;
    session.Notify(2);
    // The pixel is worked out again because dropping the start edge can change the range. 6.0 m
    // lies in the column of the station at 5 m, now the first one.
    const ui::Point q = PixelOf(graph, handler.xRange(), handler.yRange(), 6.0, 1.0);
    handler.OnLButtonUp(q.x, q.y, &handled);
    EXPECT_EQ(session.Model().stations.cursor, 1) << "first column: station 1";
    handler.linkOpen = true;
    // Step 3 together with an open link means profiling. No notification follows, so the handler
    // has to read both at the moment of the click.
    session.Model().step = 3;
    handler.OnLButtonUp(q.x, q.y, &handled);
    EXPECT_EQ(session.Model().stations.cursor, 0) << "while profiling: column 0 is index 0";

    // A double-click opens the station through the catalogue, not while the link is
    // open in standby or profiling, not on a locked session.
    OpenRequests requests;
    // The listener is a local object registered by address, so it has to be removed before the
    // test ends.
    catalog.AddListener(&requests);
    handler.linkOpen = false;
    session.Notify(2);
    handler.OnLButtonDblClk(q.x, q.y, &handled);
    EXPECT_EQ(requests.count, 1);
    // The request carries the station's index in the list, 1, although its column is number 0.
    EXPECT_EQ(requests.index, 1);
    EXPECT_EQ(requests.identity, u"Section-1");
    session.locked = 1;
    handler.OnLButtonDblClk(q.x, q.y, &handled);
    // Unlocked again, so that the next refusal is due to the open link and not to the lock.
    session.locked = 0;
    handler.linkOpen = true;
    session.Model().step = 0;
    // Called directly, which shows that the refusal while the link is open in standby also holds
    // without a mouse event.
    handler.OpenStation(1);
    // Still 1 after two refused attempts, one on the locked session and one with the link open.
    EXPECT_EQ(requests.count, 1);
    catalog.RemoveListener(&requests);

    // The tooltip reads the cell under the mouse; a point without a valid cell empties it.
    handler.OnMouseMove(q.x, q.y, &handled);
    EXPECT_NE(graph.toolTipTitle().find(" = "), std::string::npos);
    // At 0.1 m the point is inside the station's column but above its first cell, which starts at
    // 0.5 m.
    const ui::Point air = PixelOf(graph, handler.xRange(), handler.yRange(), 6.0, 0.1);
    handler.OnMouseMove(air.x, air.y, &handled);
    EXPECT_TRUE(graph.toolTipTitle().empty());
}

TEST_F(StationGraphHandlersTest, ContourPictureAndPendingUpdate) {
    session.Model().stations.records = MakeStations(test::SectionLayout(20, 2.0, 4.0, 14, 3));
    session.Model().stations.cursor = 4;
    StationContourHandler handler;
    handler.CreateLayers(&catalog, NewGraph());
    StartHandler(handler, contourLayout);
    // Hiding the parent makes the graph invisible too, so the notification that follows must leave
    // the layers empty and set the update mark.
    parent.Show(false);
    session.Notify(2);
    EXPECT_TRUE(handler.needsUpdate()) << "a hidden graph only marks itself";
    EXPECT_TRUE(handler.contourLayer()->Columns().empty());
    parent.Show(true);
    // The next notification after the window is shown does the build that was put off and clears
    // the mark.
    session.Notify(12);
    EXPECT_FALSE(handler.needsUpdate());
    ASSERT_FALSE(handler.contourLayer()->Columns().empty());
    IGraph& graph = *handler.GetGraph();
    Save(graph, "station_contour");
    // Below a deep station's bed: the white section, then black below the padded
    // range's ground; a station's cells are painted (neither white nor black).
    const StationRecord& deep = session.Model().stations.records[6];
    // The stored location counts tenths of a millimetre; dividing by 10000 gives metres, the unit
    // of the axis.
    const double x = deep.data.stationSetup.midLocationInTNTHMM / 10000.0;
    const double depth = deep.data.movingResult.waterDepthInM;
    // 0.08 m below the bed is outside the painted cells but still inside the section polygon.
    EXPECT_EQ(ColorAt(graph, PixelOf(graph, handler.xRange(), handler.yRange(), x, depth + 0.08)),
              0xFFFFFFu)
        << "the section below the bed is white";
    const uint32_t cell =
        ColorAt(graph, PixelOf(graph, handler.xRange(), handler.yRange(), x, 0.8));
    EXPECT_NE(cell, 0xFFFFFFu);
    EXPECT_NE(cell, 0u);
    const ui::Point bank = PixelOf(graph, handler.xRange(), handler.yRange(), 0.3, 0.36);
    EXPECT_EQ(ColorAt(graph, bank), 0u) << "the start bank is black";
}

TEST_F(StationGraphsTest, PercentBarsLabelsAndRange) {
    std::vector<StationRecord> list = MakeStations(SmallSection());
    GridLayer grid;
    ElementLayer bars;
    LineLayer lines;
    TextLayer labels;
    const StationPercentLayers layers{&grid, &bars, &lines, &labels};
    GraphLayout layout{2, kLocation, kPercentDischarge, kNone, kNone, 0, 2};
    StationGraphInput in = Input(list);

    ASSERT_TRUE(BuildStationPercent(in, layout, layers, axes));
    ASSERT_EQ(bars.Elements().size(), 4u);
    ASSERT_EQ(labels.Items().size(), 4u);
    EXPECT_FALSE(labels.Items()[0]->visible) << "an edge's label is hidden";
    EXPECT_TRUE(labels.Items()[1]->visible);
    // The share of the deepest station sets the top, padded by 3 percent.
    double largest = 0;
    for (const auto& item : labels.Items()) largest = std::max(largest, double(item->value));
    // The expected top below holds only if the largest share exceeds the floor of 0.3, so this is
    // checked first.
    ASSERT_GT(largest, kPercentRangeFloor);
    // The strip starts at 0, so its span equals the largest share: 40 percent would give a top of
    // 41.2. The top is stored in y.first and the bottom in y.second.
    EXPECT_NEAR(axes.y.first, largest * 1.03, 1e-5);
    EXPECT_EQ(axes.y.second, 0);
    const auto& bar = static_cast<const RectangleElement&>(*bars.Elements()[2]);
    EXPECT_FLOAT_EQ(bar.y1, labels.Items()[2]->value);
    EXPECT_EQ(bar.y2, 0.0f);
    EXPECT_EQ(bar.outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(axes.yTitle, u"%Q       Total");

    // Water flowing the other way at a station (an eddy by a bank): its bar runs down
    // from 0 and the strip reaches below it, padded as the top is.
    list[1].data.movingResult.totalInCms = -std::fabs(list[1].data.movingResult.totalInCms);
    ASSERT_TRUE(BuildStationPercent(in, layout, layers, axes));
    const double reverse = labels.Items()[1]->value;
    ASSERT_LT(reverse, 0);
    const auto& down = static_cast<const RectangleElement&>(*bars.Elements()[1]);
    EXPECT_FLOAT_EQ(down.y1, float(reverse));
    EXPECT_EQ(down.y2, 0.0f);
    double top = kPercentRangeFloor;
    for (const auto& item : labels.Items()) top = std::max(top, double(item->value));
    // The padding now follows the whole span. With a top of 40 and a reverse share of -10 it is 50
    // x 0.03 = 1.5, giving 41.5 and -11.5.
    EXPECT_NEAR(axes.y.first, top + (top - reverse) * 0.03, 1e-5);
    EXPECT_NEAR(axes.y.second, reverse - (top - reverse) * 0.03, 1e-5);
    list = MakeStations(SmallSection());
    in = Input(list);

    // Small shares keep the floor of 0.3; a rated discharge of 0 hides every label.
    for (StationRecord& r : list) r.data.movingResult.totalInCms *= 0.001;
    in.ratedDischarge = 0;
    ASSERT_TRUE(BuildStationPercent(in, layout, layers, axes));
    // The floor is padded like a measured top: 0.3 x 1.03 = 0.309.
    EXPECT_NEAR(axes.y.first, kPercentRangeFloor * 1.03, 1e-9);
    for (const auto& item : labels.Items()) EXPECT_FALSE(item->visible);

    // "None": no bars, both ranges 0 to 0.
    layout.yAxisLeft = kNone;
    // Having nothing to show still counts as a successful build, unlike an empty station list in
    // the contour; the bars of the build before must be cleared.
    ASSERT_TRUE(BuildStationPercent(in, layout, layers, axes));
    EXPECT_TRUE(bars.Elements().empty());
    EXPECT_EQ(axes.x.first, 0);
    EXPECT_EQ(axes.x.second, 0);
    EXPECT_EQ(axes.y.first, 0);
    EXPECT_EQ(axes.y.second, 0);
}

class StationProfileTest : public StationGraphsTest {
protected:
    // Builds the profile of the station at index 1, which Input selects. The x parameter stays in
    // the layout until the next call, and coordinate system 2 is the one used again for the
    // expected component label.
    bool Build(const std::vector<StationRecord>& list, int32_t x) {
        layout.xAxis = x;
        StationGraphInput in = Input(list);
        in.coordinateSystem = 2;
        return BuildStationProfile(in, layout, layers, axes);
    }
    std::vector<StationRecord> Stations() { return MakeStations(SmallSection()); }

    ColorScale signal;
    ElementLayer ground, upper;
    GridLayer grid;
    LineLayer lines;
    LegendLayer profileLegend{nullptr, nullptr};
    std::vector<LegendItem> entries;
    StationProfileLayers layers{&ground, &grid, &upper, &lines, &profileLegend, &signal, &entries};
    GraphLayout layout{3, kVelocity, kDepth, kNone, kNone, 0, 2};

    // The signal scale and the catalogue's default legends are prepared before any build, since
    // the profile draws on both.
    void SetUp() override {
        FillSignalScale(signal);
        catalog.BuildDefaultLegends();
    }
};

TEST_F(StationProfileTest, FourBeamsWithBandsAndComponentLegend) {
    const std::vector<StationRecord> list = Stations();
    ASSERT_TRUE(Build(list, kVelocity));
    EXPECT_EQ(lines.Series().size(), 4u);
    int bands = 0;
    for (const auto& e : upper.Elements()) {
        if (e->kind() != GraphicsElement::kPolygon) continue;
        ++bands;
        // The top byte is the alpha value: 0x20 of 0xFF, about an eighth, so the bands stay
        // see-through.
        EXPECT_EQ(static_cast<const PolygonElement&>(*e).fillColor >> 24, 0x20u);
        // Eight vertices for a station of four cells, two for each cell.
        EXPECT_EQ(static_cast<const PolygonElement&>(*e).vertices.size(), 8u);
    }
    EXPECT_EQ(bands, 4);
    ASSERT_EQ(entries.size(), 5u) << "a title and one entry per component";
    EXPECT_EQ(entries[0].kind, kLegendTitle);
    EXPECT_EQ(entries[1].caption, catalog.GetComponentLabel(kVelocity, 0, 2));
    EXPECT_EQ(profileLegend.Items().size(), 5u);
    // Ground from the bed to the padded bottom over the padded width.
    const auto& g = static_cast<const PolygonElement&>(*ground.Elements()[0]);
    EXPECT_EQ(g.vertices[0], (PointD{axes.x.first, 2.0}));
    EXPECT_EQ(g.vertices[2], (PointD{axes.x.second, axes.y.second}));

    // The SNR title names the profiling mode: 1 MHz, high definition.
    std::vector<StationRecord> snr = Stations();
    // The block is copied out, changed and stored back; changing the copy alone would leave the
    // record as it was.
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(snr[1].data.system);
    // The frequency is in kilohertz, so 1000 appears in the title as 1MHz.
    system.frequency[0] = 1000;
    StoreBlock(system, snr[1].data.system);
    snr[1].data.adpProfile.velocityProfileType = 2;
    ASSERT_TRUE(Build(snr, kSnr));
    ASSERT_FALSE(entries.empty());
    const std::u16string& title = entries[0].caption;
    // The suffix is ten characters long. A shorter title would make substr throw instead of
    // failing the comparison.
    EXPECT_EQ(title.substr(title.size() - 10), u" - 1MHz HD");
    // Type 7 has no mode text, so the frequency must disappear as well.
    snr[1].data.adpProfile.velocityProfileType = 7;
    ASSERT_TRUE(Build(snr, kSnr));
    // Read from the entries again, as the rebuild may have replaced the string that title refers
    // to.
    EXPECT_EQ(entries[0].caption.find(u"MHz"), std::u16string::npos);
}

TEST_F(StationProfileTest, SignalBarsSpanMinusToPlusAndHideTheLegend) {
    std::vector<StationRecord> list = Stations();
    ASSERT_TRUE(Build(list, kVbSignal));
    // One bar per cell, invalid ones included, from -v to v.
    ASSERT_EQ(upper.Elements().size(), 4u);
    const auto& bar = static_cast<const RectangleElement&>(*upper.Elements()[3]);
    // Raw amplitudes are stored in tenths, so 0.1 turns them into the plotted unit.
    const float v = list[1].data.amp[0][3] * 0.1f;
    EXPECT_FLOAT_EQ(bar.x1, -v);
    EXPECT_FLOAT_EQ(bar.x2, v);
    EXPECT_EQ(bar.fillColor, bar.outlineColor) << "a plain fill";
    EXPECT_FALSE(profileLegend.visible());
    // The range is fixed at -100 to 100, a span of 200; 3 percent of that is 6 at each end.
    EXPECT_NEAR(axes.x.first, -106, 1e-9);
    EXPECT_NEAR(axes.x.second, 106, 1e-9);
}

TEST_F(StationProfileTest, FitCurvesAndTheirLegendCaptions) {
    std::vector<StationRecord> list = Stations();
    // A reference into the list, so the change of fit type further down reaches the next build
    // directly.
    StationSetup& setup = list[1].data.stationSetup;
    setup.nFitTypeBot = 1;
    setup.nEntireProfileBot = 2;  // percentage cells: "No Slip"
    setup.nPercentageBot = 20;
    ASSERT_TRUE(Build(list, kNormalVelocity));
    ASSERT_EQ(lines.Series().size(), 3u) << "the profile, the top and the bottom curve";
    const LegendItem* bottom = profileLegend.Items().back();
    const std::u16string& caption = bottom->caption;
    EXPECT_NE(caption.find(u" - No Slip ("), std::u16string::npos);
    EXPECT_EQ(caption.substr(caption.size() - 2), u"%)");
    const auto& bottomCurve = lines.Series()[2]->points;
    ASSERT_EQ(bottomCurve.size(), 20u);
    EXPECT_NEAR(bottomCurve.back().x, 0, 1e-9) << "a power law ends at 0 at the bed";
    // The last of the 20 points lies on the bed itself, at the station's depth of 2.0 m.
    EXPECT_NEAR(bottomCurve.back().y, 2.0, 1e-5);

    // Built again, the captions do not grow.
    ASSERT_TRUE(Build(list, kNormalVelocity));
    EXPECT_EQ(profileLegend.Items().back()->caption, caption);

    // A constant bottom keeps its value down to the bed.
    setup.nFitTypeBot = 0;
    ASSERT_TRUE(Build(list, kNormalVelocity));
    const auto& constant = lines.Series()[2]->points;
    // The constant curve is compared with the station's own bottom value for the same component,
    // and its caption carries no percentage, as there is no power law to describe.
    EXPECT_NEAR(constant.back().x, list[1].profile.stationResult.rotatedBottom[1], 1e-6);
    EXPECT_EQ(profileLegend.Items().back()->caption.find(u"("), std::u16string::npos);
}

TEST_F(StationProfileTest, ThreePointTopFollowsItsLine) {
    std::vector<StationRecord> list = Stations();
    list[1].data.stationSetup.nFitTypeTop = 2;
    std::vector<double> values;
    ASSERT_TRUE(ComputeFitCurve(catalog, kTopFit, list[1], values, 20));
    CellValues cells;
    ASSERT_TRUE(catalog.GetCellValues(list[1], kNormalVelocity, 0, cells));
    double slope = 0, intercept = 0;
    FitThreePointTop(list[1].profile, cells, slope, intercept);
    // A slope of 0 would make the comparison below pass for a flat curve too, so it is ruled out
    // first.
    EXPECT_NE(slope, 0);
    // The 0.5 m above the first cell is divided into 20 steps of 0.025 m: value 4 belongs to 0.1
    // m, and the last one to 0.475 m, one step short of the cells.
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(values[size_t(i)], intercept + slope * (0.5 / 20 * i), 1e-6) << i;
    // The line through three cells of a straight profile is that line.
    StationProfile p;
    p.cellStart = 1.0f;
    p.cellSize = 0.5f;
    // Starting at cell 1 and leaving out cell 2, the first three usable cells are 1, 3 and 4, with
    // centres at 1.75, 2.75 and 3.25 m. Their values 1.3, 0.9 and 0.7 give a slope of -0.4 and,
    // carried up to the surface, 2.
    p.firstGoodCell = 1;
    p.validCellCount = 5;
    p.cellMask[2] = 1;  // skipped
    CellValues straight;
    straight.SetCount(8);
    for (int k = 0; k < 8; ++k)
        straight.values[size_t(k)] = float(2 - 0.4 * (1.0 + (k + 0.5) * 0.5));
    FitThreePointTop(p, straight, slope, intercept);
    EXPECT_NEAR(slope, -0.4, 1e-5);
    EXPECT_NEAR(intercept, 2, 1e-5);

    // Without usable cells every value is 0.
    list[1].profile.validCellCount = 0;
    ASSERT_TRUE(ComputeFitCurve(catalog, kTopFit, list[1], values, 20));
    for (double v : values) EXPECT_EQ(v, 0);
    // One point does not make a curve, and kDepth is not a fit parameter; both are refused with
    // false instead of being filled with zeros.
    EXPECT_FALSE(ComputeFitCurve(catalog, kTopFit, list[1], values, 1));
    EXPECT_FALSE(ComputeFitCurve(catalog, kDepth, list[1], values, 20));
}

// The two layers drawn on a canvas of their own.
class StationLayersTest : public ::testing::Test {
protected:
    // Without margins, axes or a frame the plot fills the picture, so pixels follow directly from
    // the data: 400 pixels for 0 to 100 are 4 for each unit. It also keeps axis text out of the
    // dark pixel counts.
    StationLayersTest() {
        canvas.SetMargins(0, 0, 0, 0);
        canvas.SetAxisBands(0, 0, 0, 0);
        canvas.ShowBottomXAxis(false);
        canvas.ShowLeftYAxis(false);
        canvas.ShowRightYAxis(false);
        canvas.SetFrame(false);
    }
    ui::Bitmap Render() {
        canvas.SetRanges(&x, &y);
        return canvas.Render(400, 200, 0);
    }
    static bool Dark(const ui::Bitmap& b, int px, int py) {
        // Tests the lowest byte alone, which is blue. Black on white is told apart, but pure red
        // would count as dark and pure blue would not.
        return (b.GetPixel(px, py).argb & 0xFF) < 0x80;
    }
    // The right and bottom limits are excluded, so neighbouring areas can share a limit without
    // counting a pixel twice.
    static int DarkIn(const ui::Bitmap& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) n += Dark(b, px, py) ? 1 : 0;
        return n;
    }

    // Declared before the canvas, which takes its address when it is constructed.
    ui::Font font = PlotFont(CatalogFont{});
    GraphCanvas canvas{&font};
    AxisRange x{0, 100, 10, 0};
    // The first value belongs to the top edge, so this axis runs from 1 at the top to 0 at the
    // bottom.
    AxisRange y{1, 0, 1, 0};
};

TEST_F(StationLayersTest, TextLabelsAreCentredNearTheTop) {
    TextLayer* text = canvas.AddNewLayer<TextLayer>("textlayer");
    text->SetFont(&font);
    ui::Bitmap empty = Render();
    EXPECT_EQ(DarkIn(empty, 0, 0, 400, 200), 0) << "no items, nothing drawn";
    text->Add(std::make_unique<TextItem>("88.8", 60.f, 40.f, 88.8f, 0.f, false));
    EXPECT_EQ(DarkIn(Render(), 0, 0, 400, 200), 0) << "an invisible item";
    text->Add(std::make_unique<TextItem>("88.8", 60.f, 40.f, 88.8f, 0.f, true));
    const ui::Bitmap b = Render();
    // Centred on 50 (the interval given right to left): pixel 200 of 400.
    EXPECT_EQ(text->LabelCentre(60.f, 40.f), text->LabelCentre(40.f, 60.f));
    // The area reaches 20 pixels to either side of the centre; the two checks after it make sure
    // that nothing is drawn far to the left or right.
    EXPECT_GT(DarkIn(b, 180, 10, 220, 30), 0);
    EXPECT_EQ(DarkIn(b, 0, 0, 170, 200), 0);
    EXPECT_EQ(DarkIn(b, 230, 0, 400, 200), 0);
    EXPECT_EQ(DarkIn(b, 0, 0, 400, 9), 0) << "the label's top is 10 pixels down";
}

TEST_F(StationLayersTest, TrackLegendListsTheTracksInItsCorner) {
    auto* legend = canvas.AddNewLayer<StationTrackLegendLayer>("tracklegend");
    legend->SetFont(&font);
    legend->corner = kCornerNone;
    legend->AddEntry({"Bottom", 0xFFFF0000, 0xFF0000FF});
    legend->AddEntry({"GGA", 0xFF00FF00, 0xFF000000});
    legend->AddEntry({"VTG", 0xFF0000FF, 0xFF000000});
    EXPECT_EQ(DarkIn(Render(), 0, 0, 400, 200), 0) << "position 0 draws nothing";
    legend->corner = kCornerTopRight;
    const ui::Bitmap b = Render();
    const ui::Rect box = legend->rect();
    EXPECT_EQ(box.Height(), 40) << "three entries: 3 x 12 + 4";
    // The height worked out from the counts alone must agree with the box that was really drawn.
    EXPECT_EQ(StationTrackLegendLayer::BoxHeight(3, 2), 40);
    // The box keeps 4 pixels of distance from the right and top edges of the picture.
    EXPECT_EQ(box.right, 400 - 4);
    EXPECT_EQ(box.top, 4);
    EXPECT_TRUE(Dark(b, box.left, box.top + 5)) << "the black frame";
    // The first track's line in red at its line top + 10.
    const ui::Color line = b.GetPixel(box.left + 6, box.top + 2 + 10);
    EXPECT_EQ(line.argb & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(b.GetPixel(box.left + 3, box.bottom - 3).argb & 0xFFFFFF, 0xFFFFFFu)
        << "white inside, no scale bar below the list";
}

}  // namespace
}  // namespace tessaro

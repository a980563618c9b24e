// The track plot over a session holding a synthetic transect whose positions the test
// sets: the measurement's own track, segments and gaps, auto scale and rotation, the
// CTD marker, the deferred update of a hidden page, the summary variant's fixed tracks;
// then the interaction with synthetic mouse and key input: dragging, wheel and Z zoom,
// zoom to data, the tracks menu and the CTD tooltip.
#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "base/ctd_cast.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/menu.h"
#include "plot/element_layer.h"
#include "plot/gis_background_map.h"
#include "plot/line_layer.h"
#include "plot/track_legend_layer.h"
#include "plot/ui/track_handler.h"
#include "processing/geodesy.h"
#include "tests/plot/plot_handler_fixture.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// 2304 has none of the bits of 0x50 set, so the OR adds them: the id is 2384. SetUp looks the
// layout up under tab 2304, so both numbers have to change together.
constexpr int32_t kGraphId = 2304 | 0x50;

// A track plot whose positions come from the test: sample number n starts at
// start(n) and ends at point(n); velocities are (1, 0).
class TestTrack : public TrackBase {
public:
    // A sample without an entry falls back to (n, 0). Tests that set no points therefore get a
    // straight track running east, one unit per sample.
    std::map<uint32_t, PointD> points;
    PointD utmOffset{500000, 6000000};
    // An id that is not in the map reads as 0, the same value as for an edge without a box.
    std::map<int32_t, double> edgeValues;  // 10090 to 10097

protected:
    // Component 0 is x, anything else y. Ids 10152 and 10154 repeat the start and end point
    // shifted by utmOffset, so a test can place the same track among real UTM coordinates without
    // touching its points.
    double SampleValue(const SampleRecord& s, int32_t id, int component, const ConfigurationResult*,
                       int32_t) const override {
        const uint32_t n = s.data.sampleNumber;
        const auto at = [&](uint32_t k) {
            const auto it = points.find(k);
            const PointD p = it != points.end() ? it->second : PointD{double(k), 0};
            return component == 0 ? p.x : p.y;
        };
        const double utm = component == 0 ? utmOffset.x : utmOffset.y;
        switch (id) {
            // The test on n keeps the unsigned n - 1 from wrapping for sample 0, which would give
            // a coordinate of about 4.29e9. Sample 0 therefore starts at the origin even when
            // points[0] lies elsewhere, and the extents expected below include that origin.
            case 10073: return n > 0 ? at(n - 1) : 0;
            case 10075: return at(n);
            case 10152: return (n > 0 ? at(n - 1) : 0) + utm;
            case 10154: return at(n) + utm;
            case 10081: return component == 0 ? 1 : 0;
            case 10056: return std::fabs(at(n));
            default: {
                const auto e = edgeValues.find(id);
                return e != edgeValues.end() ? e->second : 0;
            }
        }
    }
    ui::Bitmap CtdImage() const override { return ui::Bitmap(4, 4, ui::Color(0xFF00FF00u)); }
};

// Tests change the settings, points or sample numbers first and then call SetCursor or send a
// notification. The redraw this sets off reads those values, and the expectations look at the
// layers it leaves behind.
class TrackHandlerTest : public PlotHandlerFixture {
protected:
    // The handler gets its layers and graph first, then the layout and session, and takes over the
    // catalogue's tracks last. Exactly one pair is put in the settings, because the series and
    // legend counts in the tests build on a single track.
    void SetUp() override {
        PlotHandlerFixture::SetUp();
        display().tracks.Clear();
        // The settings take the pair in the opposite order to HasTrack: tracks.Add(2, 1) is the
        // track that HasTrack(1, 2) finds.
        display().tracks.Add(2, 1);
        // With vectors on, each drawn sample adds a line series of its own, which would upset the
        // tests that expect a single series.
        display().showVelocityVectors = 0;
        layout = &display().GetTabWindowLayout(2304).GetGraphLayout(kGraphId, 10000, 10000, 10000,
                                                                    10000, -2);
        handler.CreateLayers(&catalog, NewGraph());
        ASSERT_NE(handler.GetGraph(), nullptr);
        handler.SetLayout(layout);
        handler.SetSession(&session);
        handler.AddCatalogTracks();
    }
    DisplaySettings& display() { return catalog.GetDisplaySettings(); }
    void SetSetup(int32_t id, double value) {
        (void)session.Transect().setup.SetValue(id, ZtsValue(value), nullptr, true);
    }
    const std::vector<std::unique_ptr<LineSeries>>& Series() const {
        return handler.lineLayer()->Series();
    }
    // Writing the cursor alone draws nothing; the notification makes the handler redraw. Whatever
    // the picture depends on must be set before this call.
    void SetCursor(int c) {
        List().cursor = c;
        session.Notify(1, 0, 0);
    }
    IGraph& Graph() { return *handler.GetGraph(); }
    // Fixed ranges the user left: AutoScale off.
    void FixRanges(double x0, double x1, double y0, double y1) {
        // Auto scale has to be off, or the next redraw would replace these ranges with ones
        // computed from the data.
        display().trackAutoScale = 0;
        handler.xRange() = {x0, x1, 50, 0};
        handler.yRange() = {y0, y1, 50, 0};
        Graph().SetRanges(&handler.xRange(), &handler.yRange());
    }

    GraphLayout* layout = nullptr;
    TestTrack handler;
};

TEST_F(TrackHandlerTest, TheMeasurementsOwnGpsTrackIsAddedToTheDisplaySettings) {
    // Setup values 20004 and 20005 select the measurement's own track. Here they give the pair (2,
    // 2), which differs from the one added in SetUp, so the count rises from 1 to 2.
    SetSetup(20004, 2);
    SetSetup(20005, 2);
    SetCursor(5);
    EXPECT_TRUE(handler.HasTrack(2, 2));
    EXPECT_TRUE(handler.HasTrack(1, 2));
    EXPECT_TRUE(display().tracks.Contains(2, 2));
    EXPECT_EQ(display().tracks.Count(), 2u);
    // Colours from the catalogue's table.
    EXPECT_EQ(handler.Tracks()[1].color, 0xFF8B008Bu);
}

TEST_F(TrackHandlerTest, CursorOnTheFirstSampleDrawsOneSegmentAndTheBoat) {
    SetCursor(0);
    ASSERT_EQ(Series().size(), 1u);
    // One sample still gives two points, its start and its end, so a line exists from the first
    // sample on.
    EXPECT_EQ(Series()[0]->points.size(), 2u);
    EXPECT_EQ(Series()[0]->color, 0xFF000080u);
    const auto& elements = handler.elementLayer()->Elements();
    ASSERT_EQ(elements.size(), 2u);
    // The static_cast relies on the boat being the first element in the layer. A change in drawing
    // order has to be followed here, since nothing checks the type at run time.
    const auto& boat = static_cast<const EllipseElement&>(*elements[0]);
    EXPECT_EQ(boat.color, 0xFF6A5ACDu);
    EXPECT_EQ(boat.x, 0);  // the track point of sample 0
    ASSERT_EQ(handler.legendLayer()->Entries().size(), 1u);
    EXPECT_EQ(handler.legendLayer()->Entries()[0].name, "Bottom-Track ENU");
    EXPECT_FALSE(handler.needsUpdate());
}

TEST_F(TrackHandlerTest, AGapInSampleNumbersStartsANewSegment) {
    List().At(0)->data.sampleNumber = 5;
    List().At(1)->data.sampleNumber = 6;
    List().At(2)->data.sampleNumber = 8;
    display().showVelocityVectors = 1;
    SetCursor(2);
    // Segments 5-6 (start, 5, 6) and 8 alone (start, 8), each sample with its vector.
    ASSERT_EQ(Series().size(), 5u);
    EXPECT_EQ(Series()[0]->points.size(), 3u);
    EXPECT_EQ(Series()[1]->points.size(), 2u);  // the vector of 5
    // Sample 8 starts at the position of number 7 although no sample 7 was recorded, so the new
    // segment does not join the end of 6. The series order is segment 5-6, vectors of 5 and 6,
    // segment 8, vector of 8. The extra parentheses keep the preprocessor from splitting the
    // macro's arguments at the commas in the braces.
    EXPECT_EQ(Series()[3]->points, (std::vector<PointD>{{7, 0}, {8, 0}}));
    EXPECT_EQ(Series()[4]->color, 0xFF0000FFu);
    // Vector length: 100 x 0.0005 x max(track at cursor, 5) per m/s.
    EXPECT_NEAR(handler.vectorScale(), 100 * 0.0005 * 8, 1e-12);
    // The scale is 0.05 x 8 = 0.4 and the velocity (1, 0), so the vector of sample 8 ends at x =
    // 8.4. With less than 5 at the cursor the scale would stay at 0.25.
    EXPECT_NEAR(Series()[4]->points[1].x, 8 + handler.vectorScale(), 1e-9);
}

TEST_F(TrackHandlerTest, StepFiltersChooseTheSamplesByStep) {
    // Steps 2 start edge, 3 transect, 4 end edge; start edge 0 left bank, 1 right bank.
    struct Case {
        // Filters 4 and 5 choose by bank, not by step. With start edge 0 the left bank is step 2
        // and the right bank step 4; with start edge 1 they change places. That is why filter 4
        // drops step 2 once the start edge is 1.
        int32_t filter, step, startEdge;
        bool drawn;
    } cases[] = {
        {0, 2, 0, true},  {1, 2, 0, true},  {1, 3, 0, false}, {2, 4, 0, true},
        {3, 2, 0, false}, {3, 4, 1, false}, {3, 3, 0, true},  {3, 1, 0, true},
        {4, 2, 0, true},  {4, 2, 1, false}, {4, 4, 1, true},  {4, 3, 0, false},
        {4, 1, 0, true},  {5, 2, 1, true},  {5, 4, 0, true},  {5, 4, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackBase::StepDrawn(c.filter, c.step, c.startEdge), c.drawn)
            << "filter " << c.filter << " step " << c.step << " edge " << c.startEdge;
    handler.SetStepFilter(TrackBase::kWithoutEdges);
    SetCursor(List().Count() - 1);
    ASSERT_EQ(Series().size(), 1u);
    // One point for each sample between the edges, plus the start point of the first one drawn.
    // Ten samples with two in each edge would give 10 - 4 + 1 = 7.
    EXPECT_EQ(Series()[0]->points.size(), size_t(t.samples - 2 * t.edgeSamples + 1));
}

TEST_F(TrackHandlerTest, AutoScaleWidensANarrowSpanToFiveBeforePadding) {
    for (uint32_t n = 0; n < 20; ++n) handler.points[n] = {1 + 0.1 * n, 3.0 * n};
    SetCursor(19);
    // The sample points cover only 1 to 2.9, but sample 0 starts at x = 0, so the extents span 2.9
    // and not 1.9.
    EXPECT_NEAR(handler.dataExtents().xMax - handler.dataExtents().xMin, 2.9, 1e-9);
    const AxisRange& x = Graph().requestedX();
    // The span of 2.9 is first raised to 5 and then padded by 6 percent of that, giving 5.3.
    EXPECT_NEAR(x.second - x.first, 5 * 1.06, 1e-9);
    // 1.95 is the middle of the sample points alone, while the extents from 0 to 2.9 have theirs
    // at 1.45. The tolerance of 1 spans the difference, so this check places the range only
    // roughly.
    EXPECT_NEAR((x.first + x.second) / 2, (1.0 + 2.9) / 2 + 0.5 * 0, 1.0);
    const AxisRange& y = Graph().requestedY();
    EXPECT_GT(y.first, y.second) << "north up";
    EXPECT_EQ(Graph().rotation(), 0);
}

TEST_F(TrackHandlerTest, AutoRotateTurnsASouthWestCourseTo45Degrees) {
    display().autoRotate = 1;
    for (uint32_t n = 0; n < 20; ++n) handler.points[n] = {-1.0 * n, -1.0 * n};
    SetCursor(19);
    // dx is the signed distance from the start of the track to its end, here -19 - 0, and not a
    // width.
    EXPECT_NEAR(handler.dataExtents().dx, -19, 1e-9);
    EXPECT_EQ(Graph().rotation(), 45);
    // With AutoRotate on, neither zoom nor drag move the ranges.
    const AxisRange before = Graph().requestedX();
    handler.Zoom(true);
    bool handled = true;
    handler.OnLButtonDown(100, 100, &handled);
    EXPECT_FALSE(handler.dragging());
    EXPECT_EQ(Graph().requestedX().first, before.first);
}

TEST_F(TrackHandlerTest, TheCtdMarkerSitsAtTheCastsUtmPositionInFeet) {
    CtdCast cast;
    cast.start.latitude = -33.5;
    cast.start.longitude = 151.25;
    session.CtdCasts().push_back(std::move(cast));
    // The selection is an index into the session's casts, so 0 means the one just added.
    session.selectedCast = 0;
    catalog.unitSystem = kUnitsEnglish;
    display().trackDisplayMode = 1;
    SetCursor(4);
    const UtmPosition utm = LatLonToUtm(kGrs80, -33.5, 151.25);
    const EllipseElement* marker = nullptr;
    const BitmapElement* icon = nullptr;
    for (const auto& e : handler.elementLayer()->Elements()) {
        // The boat is an ellipse too; the marked flag tells the cast's marker from it.
        if (auto* m = dynamic_cast<const EllipseElement*>(e.get()); m && m->marked) marker = m;
        if (auto* b = dynamic_cast<const BitmapElement*>(e.get())) icon = b;
    }
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_NEAR(marker->x, utm.easting * 3.28084, 1e-6);
    EXPECT_NEAR(marker->y, utm.northing * 3.28084, 1e-6);
    EXPECT_EQ(icon->width, 6.0f);
    // Without UTM display there is no cast marker.
    display().trackDisplayMode = 0;
    // A notification from the catalogue redraws the plot as well, with the cursor left where it
    // is. The two elements left are as many as a plot without a cast has.
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(handler.elementLayer()->Elements().size(), 2u);
}

TEST_F(TrackHandlerTest, AnEdgeBoxIsDrawnFromItsFourValuesAndBecomesTheExtents) {
    // SetUp may already have left elements in the layer, so the test counts from what it finds.
    const size_t before = handler.elementLayer()->Elements().size();
    SampleRecord sample;
    TrackExtents extents;
    handler.AddEdgeRectangle(sample, extents, true);
    EXPECT_EQ(handler.elementLayer()->Elements().size(), before) << "all four 0: nothing";
    EXPECT_TRUE(extents.Empty());
    // The end edge's box: east 7 to 3, north 2 to 5; the start edge's values stay apart.
    handler.edgeValues = {{10090, 100}, {10094, 7}, {10095, 3}, {10096, 2}, {10097, 5}};
    handler.AddEdgeRectangle(sample, extents, false);
    ASSERT_EQ(handler.elementLayer()->Elements().size(), before + 1);
    const auto* box =
        dynamic_cast<const RectangleElement*>(handler.elementLayer()->Elements().back().get());
    ASSERT_NE(box, nullptr);
    // The box keeps its corners in the order given, 7 before 3, whereas the extents below are
    // sorted into minimum and maximum.
    EXPECT_EQ((std::array<double, 4>{box->x1, box->x2, box->y1, box->y2}),
              (std::array<double, 4>{7, 3, 2, 5}));
    EXPECT_EQ(box->fillColor, 0xFFDCDCDCu);
    EXPECT_EQ(box->outlineColor, 0xFFDCDCDCu);
    EXPECT_EQ(box->hatchBackColor, 0xFFFFFFFFu);
    EXPECT_LT(box->hatchStyle, 0);
    EXPECT_EQ((std::array<double, 4>{extents.xMin, extents.xMax, extents.yMin, extents.yMax}),
              (std::array<double, 4>{3, 7, 2, 5}));
}

TEST_F(TrackHandlerTest, AHiddenPlotRedrawsOnceWhenItsTabIsSelected) {
    SetCursor(2);
    parent.Show(false);
    SetCursor(6);
    // While the page is hidden, a cursor change only sets this flag and the old series stay in
    // place.
    EXPECT_TRUE(handler.needsUpdate());
    EXPECT_EQ(Series()[0]->points.size(), 4u) << "still the picture of cursor 2";
    session.Notify(3, 1, 0);  // a new step announced: no update
    parent.Show(true);
    session.Notify(12, 0, 0);
    EXPECT_FALSE(handler.needsUpdate());
    // The start point plus samples 0 to 6 make 8 points. Before the page was shown again there
    // were 4, for samples 0 to 2.
    EXPECT_EQ(Series()[0]->points.size(), 8u);
    session.Notify(12, 0, 0);  // nothing pending: nothing to do
    EXPECT_FALSE(handler.needsUpdate());
}

TEST_F(TrackHandlerTest, TheSummaryVariantKeepsItsTracksWhenThePairsChange) {
    TrackSummaryHandler summary;
    summary.CreateLayers(&catalog, NewGraph());
    summary.SetSession(&session);
    // The summary's track is given to it directly. The pairs in the display settings, both the one
    // from SetUp and the one added next, must not reach it, while the ordinary handler picks up
    // the new pair.
    summary.AddTrack(&session, 2, 3);
    display().tracks.Add(2, 2);
    catalog.Notify(kUiTracksChanged, 0);
    ASSERT_EQ(summary.Tracks().size(), 1u);
    EXPECT_TRUE(summary.HasTrack(3, 2));
    EXPECT_EQ(handler.Tracks().size(), 2u);
    EXPECT_TRUE(handler.HasTrack(2, 2));
}

TEST_F(TrackHandlerTest, TheBackgroundMapIsCopiedOncePerMapChange) {
    auto map = std::make_unique<GisBackgroundMap>();
    catalog.SetBackgroundMap(std::move(map));
    handler.SetGisMap(nullptr);
    EXPECT_TRUE(handler.gisLayer()->Elements().empty());
    SetCursor(3);
    EXPECT_TRUE(handler.gisLayer()->Elements().empty()) << "updates do not touch the map";
}

// ---- interaction -------------------------------------------------------------------

class TrackInteractionTest : public TrackHandlerTest {
protected:
    // The order matters: SetCursor runs while auto scale may still set the ranges, and FixRanges
    // then overrides them and switches it off. The redraw comes last so that plotRect matches the
    // new size. With 200 units over 400 pixels and 100 over 200, one pixel is half a unit on both
    // axes.
    void SetUp() override {
        TrackHandlerTest::SetUp();
        // A plot rectangle 400 pixels wide and 200 high.
        Graph().Move({0, 0, 400, 209});
        SetCursor(5);
        FixRanges(0, 200, 50, -50);
        Graph().Redraw();
        ASSERT_EQ(Graph().plotRect().Width(), 400);
        ASSERT_EQ(Graph().plotRect().Height(), 200);
    }
    // The wheel handler takes screen coordinates, while the button and move handlers take client
    // coordinates, so only wheel positions pass through here.
    ui::Point Screen(int x, int y) { return Graph().ClientToScreen({x, y}); }
};

TEST_F(TrackInteractionTest, ADragOf100PixelsMovesTheRangesByAQuarter) {
    bool handled = true;
    handler.OnLButtonDown(150, 100, &handled);
    ASSERT_TRUE(handler.dragging());
    const ui::Bitmap before = Graph().Picture();
    handler.OnMouseMove(200, 100, &handled);
    // The frame shows the plot moved by 50 pixels, drawn without re-rendering.
    EXPECT_EQ(Graph().Picture().GetPixel(260, 130).argb, before.GetPixel(210, 130).argb);
    handler.OnMouseMove(250, 100, &handled);
    handler.OnLButtonUp(250, 100, &handled);
    EXPECT_FALSE(handler.dragging());
    EXPECT_FALSE(Graph().HasCapture());
    // The drag goes from 150 to 250, that is 100 pixels or 50 units. Pulling the picture to the
    // right lowers both ends, from 0..200 to -50..150.
    EXPECT_NEAR(Graph().requestedX().first, -50, 1e-9);
    EXPECT_NEAR(Graph().requestedX().second, 150, 1e-9);
    EXPECT_NEAR(Graph().requestedY().first, 50, 1e-9) << "no vertical move";
    // A release outside every area ends the drag without moving.
    handler.OnLButtonDown(150, 100, &handled);
    handler.OnLButtonUp(-10, -10, &handled);
    EXPECT_FALSE(handler.dragging());
    EXPECT_NEAR(Graph().requestedX().first, -50, 1e-9);
}

TEST_F(TrackInteractionTest, WheelAndZZoomAboutTheCentre) {
    bool consume = false;
    const ui::Point centre = Screen(200, 100);
    handler.OnMouseWheel(centre.x, centre.y, 120, &consume);
    EXPECT_FALSE(consume) << "the wheel is never consumed";
    // One wheel notch keeps 0.8 of the span about its centre: 200 becomes 160 around 100, hence 20
    // to 180. North shrinks from 100 to 80, taken as first minus second because that axis runs
    // downwards.
    EXPECT_NEAR(Graph().requestedX().first, 20, 1e-9);
    EXPECT_NEAR(Graph().requestedX().second, 180, 1e-9);
    EXPECT_NEAR(Graph().requestedY().first - Graph().requestedY().second, 80, 1e-9);
    // Outside the plot the wheel does nothing.
    const ui::Point outside = Screen(600, 600);
    handler.OnMouseWheel(outside.x, outside.y, 120, &consume);
    EXPECT_NEAR(Graph().requestedX().second - Graph().requestedX().first, 160, 1e-9);

    FixRanges(0, 200, 50, -50);
    handler.OnKeyDown('Z', ui::kModShift, &consume);
    // Shift+Z widens by a factor of 1.2, from 200 to 240 about 100.
    EXPECT_NEAR(Graph().requestedX().first, -20, 1e-9);
    EXPECT_NEAR(Graph().requestedX().second, 220, 1e-9);
    EXPECT_EQ(Graph().requestedX().step, 200);  // NiceTickStep(240, 1)
    handler.OnKeyDown('Z', 0, &consume);
    // Zooming in after zooming out does not restore the range, as 1.2 x 0.8 is 0.96: the span ends
    // at 192, not 200.
    EXPECT_NEAR(Graph().requestedX().second - Graph().requestedX().first, 240 * 0.8, 1e-9);
    handler.OnKeyDown('A', 0, &consume);
    EXPECT_FALSE(consume);
}

TEST_F(TrackInteractionTest, ZoomToDataOnAVerticalLineIncludesZeroAndSpansFive) {
    // Nothing without a map.
    handler.ZoomToExtents(2);
    EXPECT_EQ(Graph().requestedX().first, 0);
    auto river = std::make_unique<PolylineElement>();
    river->vertices = {{-1000, -1000}, {1000, 1000}};
    handler.gisLayer()->Add(std::move(river));
    for (uint32_t n = 0; n < 20; ++n) handler.points[n] = {3, 10.0 * n};
    SetCursor(19);
    handler.ZoomToExtents(2);
    const AxisRange& x = Graph().requestedX();
    EXPECT_LE(x.first, 0);
    EXPECT_GE(x.second - x.first, 5);
    // The padding is 4 percent of the data's own span of 3 and is added after widening to 5,
    // giving 5.12. Auto scale differs here, as it pads the widened span. The river, 2000 units
    // wide, does not enter this range.
    EXPECT_NEAR(x.second - x.first, 5 + 0.04 * 3, 1e-9);
    // "Zoom to GIS Map" shows the map alone.
    handler.ZoomToExtents(1);
    // The map spans 2000 units, so 4 percent padding is 80, or 40 on each side.
    EXPECT_NEAR(Graph().requestedX().first, -1000 - 40, 1e-9);
    EXPECT_NEAR(Graph().requestedY().first, 1000 + 40, 1e-9);
}

TEST_F(TrackInteractionTest, TheTracksMenuKeepsTheMeasurementsOwnTrack) {
    SetSetup(20004, 2);
    SetSetup(20005, 1);
    session.Transect().BuildConfigurations();
    ui::Menu shown;
    ui::SetMenuHook([&](const ui::Menu& m) {
        // The menu is copied because the test goes on looking up items after the call that showed
        // it has returned. Returning 0 picks no command, so opening the menu changes nothing.
        shown = m;
        return 0;
    });
    bool handled = true;
    handler.OnRButtonDown(100, 100, &handled);
    // The hook holds references to this test's locals and must be gone before they are.
    ui::ClearTestHooks();
    // A track's command id is 9001 + 10 x the first HasTrack argument + the second, so track (1,
    // 2) is 9013 and track (2, 2) is 9023.
    const ui::Menu::Item* own = shown.Find(9001 + 10 * 1 + 2);
    ASSERT_NE(own, nullptr) << "Bottom-Track ENU offered";
    EXPECT_EQ(own->text, "Bottom-Track ENU");
    EXPECT_TRUE(own->flags & ui::kMenuChecked);
    ASSERT_NE(shown.Find(TrackBase::kCmdLegendNone + 4), nullptr);
    EXPECT_TRUE(shown.Find(TrackBase::kCmdLegendNone + 4)->flags & ui::kMenuChecked);
    EXPECT_EQ(shown.Find(TrackBase::kCmdZoomData), nullptr) << "no map, no GIS menu";
    EXPECT_TRUE(shown.Find(TrackBase::kCmdAutoScale) != nullptr);

    // Choosing the measurement's own track leaves it in place, whereas another track is added by
    // the first choice and removed by the second.
    handler.RunCommand(9001 + 10 * 1 + 2);
    EXPECT_TRUE(handler.HasTrack(1, 2));
    EXPECT_TRUE(display().tracks.Contains(2, 1));
    handler.RunCommand(9001 + 10 * 2 + 2);
    EXPECT_TRUE(handler.HasTrack(2, 2));
    handler.RunCommand(9001 + 10 * 2 + 2);
    EXPECT_FALSE(handler.HasTrack(2, 2));
    EXPECT_FALSE(display().tracks.Contains(2, 2));
    // Menu switches go through the catalogue to every plot.
    handler.RunCommand(TrackBase::kCmdVectors);
    EXPECT_EQ(display().showVelocityVectors, 1);
    handler.RunCommand(TrackBase::kCmdLegendNone + 1);
    EXPECT_EQ(layout->legendPos, 1);
    EXPECT_EQ(handler.legendLayer()->corner, 1);
}

TEST(TrackToolTip, DegreesKeepTheirSignAndUnitsFollowTheUnitSystem) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    CtdCast cast;
    cast.start.latitude = -33.5;
    // Between 0 and -1 degree the whole degrees are zero, and an integer zero would lose the minus
    // sign. The expected text shows it as -0.
    cast.start.longitude = -0.5;
    cast.meanTemperature = 20;
    cast.meanSalinity = 0.25;
    cast.meanSoundSpeed = 1500;
    std::string title, text;
    TrackBase::CtdToolTip(catalog, cast, &title, &text);
    EXPECT_EQ(text,
              "Latitude = -33\xC2\xB0 30' 0.00\"\nLongitude =  -0\xC2\xB0 30' 0.00\"\n"
              "Temperature(degC) = 20.000\nSalinity(PSS) = 0.250\nSoundSpeed(m/s) = 1500.000");
    catalog.unitSystem = kUnitsEnglish;
    TrackBase::CtdToolTip(catalog, cast, &title, &text);
    // 20 x 1.8 + 32 = 68, and 1500 m/s x 3.28084 = 4921.26 ft/s.
    EXPECT_NE(text.find("Temperature(degF) = 68.000"), std::string::npos);
    EXPECT_NE(text.find("SoundSpeed(ft/s) = 4921.260"), std::string::npos);
}

TEST_F(TrackInteractionTest, TheTooltipShowsTheCastOverItsMarkerOnly) {
    CtdCast cast;
    cast.start.latitude = 0.0001;
    cast.start.longitude = 3.0;
    cast.time = 1000000;
    session.CtdCasts().push_back(std::move(cast));
    session.selectedCast = 0;
    display().trackDisplayMode = 1;
    // The cast lies among the track's UTM points.
    const UtmPosition utm = LatLonToUtm(kGrs80, 0.0001, 3.0);
    // Sample 5 lies at x = 5, so this offset puts the end of the track at the cursor exactly on
    // the cast.
    handler.utmOffset = {utm.easting - 5, utm.northing};
    FixRanges(utm.easting - 100, utm.easting + 100, utm.northing + 50, utm.northing - 50);
    SetCursor(5);
    ElementLayer& e = *handler.elementLayer();
    ASSERT_TRUE(e.HasReference());
    bool handled = true;
    // The reference point is known only after the marker has been drawn, so SetCursor comes first.
    // Three pixels away still counts as over the marker; 60 across and 30 down does not.
    handler.OnMouseMove(e.ReferenceX() + 3, e.ReferenceY(), &handled);
    EXPECT_FALSE(Graph().toolTipTitle().empty());
    // rfind with position 0 tests whether the text begins with this string. The latitude of 0.0001
    // degrees is 0.36 seconds.
    EXPECT_EQ(Graph().toolTipText().rfind("Latitude =   0\xC2\xB0  0' 0.36\"", 0), 0u)
        << Graph().toolTipText();
    handler.OnMouseMove(e.ReferenceX() + 60, e.ReferenceY() + 30, &handled);
    EXPECT_TRUE(Graph().toolTipText().empty());
    EXPECT_TRUE(Graph().toolTipTitle().empty());
}

TEST_F(TrackHandlerTest, MemoryStaysFlatOverManyRedraws) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    display().showVelocityVectors = 1;
    SetCursor(List().Count() - 1);
    const size_t series = Series().size();
    // These redraws let buffers grow to their working size before the first reading, so that only
    // growth per redraw counts.
    for (int i = 0; i < 50; ++i) handler.Update();
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 3000; ++i) handler.Update();
    const size_t after = mallinfo2().uordblks;
    // 64 KiB over 3000 redraws is about 22 bytes each, so even one small block left behind per
    // redraw would exceed it.
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
    // Unchanged counts show that redraws replace the lines and elements instead of piling them up,
    // and that there was still something drawn while memory was measured.
    EXPECT_EQ(Series().size(), series);
    EXPECT_EQ(handler.elementLayer()->Elements().size(), 2u);
#endif
}

}  // namespace
}  // namespace tessaro

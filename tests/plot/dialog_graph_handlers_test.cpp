// The graphs of the dialogs (beam check, compass time series, SMBA moving-bed velocity)
// and the discharge series, each driven through its handler as its dialog or page will
// drive it: what each draws, its axes, when it only marks an update pending, and the
// picture at chosen pixels (saved beside the test's temporary files).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "measurement/system_connection.h"
#include "measurement/transect_list.h"
#include "plot/color_scale.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/beam_check_handler.h"
#include "plot/ui/discharge_series_handler.h"
#include "plot/ui/smba_method_handler.h"
#include "tests/plot/plot_handler_fixture.h"

namespace tessaro {
namespace {

// Runs each handler without its dialog: CreateLayers binds it to the fixture's catalogue and a new
// graph, SetLayout names the axis parameters, and then the data goes in. Results are read back
// from the handler's layers and ranges, and for some pictures from the colour of single pixels. In
// a vertical range, first is the value at the top edge, so an upward axis has first greater than
// second and a depth or range axis the reverse. Catalogue, session and parent window are shared
// through the fixture, so a changed unit, layout field or visibility takes effect at the next data
// call or notification.
constexpr int32_t kDialogTab = 2560;

class DialogGraphTest : public PlotHandlerFixture {
protected:
    // Hands out a reference into the catalogue's display settings, so handler and test work on the
    // same layout: a handler may rewrite its axis fields, and a test may edit them and notify.
    // 10000 stands for no parameter on an axis. Two handlers in one test need different graph ids
    // to keep their layouts apart.
    GraphLayout& Layout(int32_t graphId, int32_t x, int32_t yLeft, int32_t yRight = 10000) {
        return catalog.GetDisplaySettings()
            .GetTabWindowLayout(kDialogTab)
            .GetGraphLayout(graphId, x, yLeft, yRight, 10000, 0);
    }
    // The picture's colour at a data point of the handler's ranges.
    static uint32_t ColorOf(const IGraph& graph, const AxisRange& x, const AxisRange& y, double dx,
                            double dy) {
        // The ranges must be the ones the graph was last drawn with, since they convert the data
        // point to a pixel. The result is compared without alpha, so expected ARGB values are
        // masked with 0xFFFFFF.
        return ColorAt(graph, PixelOf(graph, x, y, dx, dy));
    }
    // Whether a one-pixel line of the colour passes the data point (the pixel or one
    // above or below it).
    static bool LineAt(const IGraph& graph, const AxisRange& x, const AxisRange& y, double dx,
                       double dy, uint32_t rgb) {
        // Rounding can put a line of width 1 on the neighbouring row, so three rows are searched
        // in the point's column. Only horizontal or nearly horizontal lines suit this check.
        const platform::ui::Point p = PixelOf(graph, x, y, dx, dy);
        for (int d = -1; d <= 1; ++d)
            if (ColorAt(graph, {p.x, p.y + d}) == rgb) return true;
        return false;
    }
};

// ---- beam check ----

// Four beams of 30 bins, 0.25 m apart from 0.5 m; each beam at an intensity of its own.
BeamCheckProfile FourBeams() {
    BeamCheckProfile p;
    p.cellCount = 30;
    p.beamCount = 4;
    p.ampMaxValue = 1500;
    // Bin i lies at 0.5 + 0.25 * i, so the last of the 30 is at 7.75 m. Each beam keeps one
    // intensity over all bins (20, 50, 80 and 110), which makes it a straight vertical line that
    // can be probed at any range between.
    for (uint32_t i = 0; i < p.cellCount; ++i) {
        p.range.push_back(0.5 + 0.25 * i);
        for (int b = 0; b < 4; ++b) p.intensity[b].push_back(20.0 + 30 * b);
    }
    return p;
}

TEST_F(DialogGraphTest, ABeamProfileDrawsOneLinePerBeamAgainstRange) {
    GraphLayout& layout = Layout(0x0A01, 10012, 10000);
    BeamCheckGraphHandler handler;
    handler.CreateLayers(&catalog, NewGraph());
    handler.SetLayout(&layout);
    ASSERT_NE(handler.GetGraph()->FindLayer("gridlayerleft"), nullptr);
    ASSERT_NE(handler.GetGraph()->FindLayer("legendlayer"), nullptr);

    const BeamCheckProfile profile = FourBeams();
    handler.SetProfile(&profile);
    EXPECT_FALSE(handler.needsUpdate());
    // The layout was made with no left parameter (10000); drawing the profile writes the range
    // parameter into it.
    EXPECT_EQ(layout.yAxisLeft, 10065) << "the range takes the left axis";
    const auto& series = handler.layers().lines->Series();
    ASSERT_EQ(series.size(), 4u);
    const LegendItem* snr = catalog.FindLegendItem(10012);
    ASSERT_NE(snr, nullptr);
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(series[j]->width, 3.0f);
        // Beam j takes its colour from stop j of the catalogue entry of the x parameter, so that
        // entry needs at least four stops.
        EXPECT_EQ(series[j]->color, ArgbOf(GetSeriesColor(snr->stops[j].colour), 0xFF));
        ASSERT_EQ(series[j]->points.size(), 30u);
        // Intensity is x and range is y: for the second beam the last point is (50, 7.75).
        EXPECT_EQ(series[j]->points[29], (PointD{20.0 + 30 * j, 0.5 + 0.25 * 29}));
    }
    // The four beams share a single legend item, unlike the SMBA graph, where each series adds its
    // own.
    EXPECT_EQ(handler.layers().legend->Items().size(), 1u);
    // The beams cover 20 to 110, and the axis reaches 30 beyond them at both ends: 20 - 30 = -10
    // and 110 + 30 = 140.
    EXPECT_DOUBLE_EQ(handler.xRange().first, -10);
    EXPECT_DOUBLE_EQ(handler.xRange().second, 140);
    // Every bin inside, growing downward.
    EXPECT_LT(handler.yRange().first, 0.5);
    EXPECT_GT(handler.yRange().second, 0.5 + 0.25 * 29);

    IGraph& graph = *handler.GetGraph();
    Save(graph, "beam_check");
    // Range 4.0 falls between two of the bin ends of the profile, and the line is 3 pixels wide,
    // so a single pixel is enough here.
    EXPECT_EQ(ColorOf(graph, handler.xRange(), handler.yRange(), 50, 4.0),
              ArgbOf(GetSeriesColor(snr->stops[1].colour), 0xFF) & 0xFFFFFF)
        << "beam 2's line at intensity 50";

    // Ping sets arrive on the dialog's timer: each replaces the lines, and the layers
    // stay as small as after the first.
    for (int i = 0; i < 300; ++i) handler.SetProfile(&profile);
    EXPECT_EQ(handler.layers().lines->Series().size(), 4u);
    EXPECT_EQ(handler.layers().legend->Items().size(), 1u);
}

TEST_F(DialogGraphTest, ABeamProfileWaitsWhileTheGraphIsHiddenOrThereIsNone) {
    GraphLayout& layout = Layout(0x0A02, 10012, 10000);
    BeamCheckGraphHandler handler;
    handler.CreateLayers(&catalog, NewGraph());
    handler.SetLayout(&layout);
    // Without a profile there is nothing to draw, so the handler only notes that an update is due.
    handler.SetProfile(nullptr);
    EXPECT_TRUE(handler.needsUpdate());
    const BeamCheckProfile profile = FourBeams();
    parent.Show(false);
    handler.SetProfile(&profile);
    EXPECT_TRUE(handler.needsUpdate());
    // A profile passed while the parent is hidden is not kept, so the pending update has no data
    // of its own: the caller has to pass the profile again once the graph shows.
    EXPECT_EQ(handler.profile(), nullptr);
    EXPECT_TRUE(handler.layers().lines->Series().empty());
}

// ---- compass time series ----

class CompassSeriesTest : public DialogGraphTest {
protected:
    void Start(int32_t parameter, bool tenths = false) {
        // The remainder keeps each parameter's graph id within 0x0A10 to 0x0A1F, below the SMBA
        // graph's 0x0A20. For example 10002 % 16 = 2 gives 0x0A12, and 10015 gives 0x0A1F.
        layout = &Layout(0x0A10 + parameter % 16, 10006, parameter);
        handler.CreateLayers(&catalog, NewGraph(), tenths);
        handler.SetLayout(layout);
    }
    static std::vector<double> Wave(size_t n, double amplitude) {
        std::vector<double> v;
        // Steps of 0.2 rad take about 31 samples for a full period, so 50 samples include both a
        // crest and a trough close to the full amplitude.
        for (size_t i = 0; i < n; ++i) v.push_back(amplitude * std::sin(i * 0.2));
        return v;
    }
    const LineSeries& Series(size_t i) const { return *handler.layers().lines->Series()[i]; }

    GraphLayout* layout = nullptr;
    CompassCalTimeSeriesHandler handler;
};

TEST_F(CompassSeriesTest, PitchWithAllFourLimitsDrawsRedLimitLinesAndABoundRange) {
    Start(10002);
    // The first two values bound pitch and the last two bound roll. Pitch draws only its own pair,
    // -5 and 5, but its automatic range becomes fixed only when all four are set.
    handler.limits = {-5, 5, -8, 8};
    handler.SetValues(Wave(50, 3));
    ASSERT_EQ(handler.layers().lines->Series().size(), 3u);
    EXPECT_EQ(Series(0).color, 0xFF000000u) << "pitch in black";
    EXPECT_EQ(Series(0).width, 2.0f);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(Series(i).color, kCompassLimitColor);
        EXPECT_EQ(Series(i).width, 1.0f);
        // A limit line has one point per sample, so it runs the whole length of the data.
        ASSERT_EQ(Series(i).points.size(), 50u);
    }
    EXPECT_EQ(Series(1).points[7].y, -5);
    EXPECT_EQ(Series(2).points[7].y, 5);
    // -10 to 10 widened by 5 percent of 20, 11 at the top.
    EXPECT_DOUBLE_EQ(handler.yRange().first, 11);
    EXPECT_DOUBLE_EQ(handler.yRange().second, -11);
    EXPECT_EQ(handler.layers().legend->Items().size(), 1u);
    EXPECT_EQ(handler.layers().legend->corner(), kCornerNone);
    EXPECT_EQ(handler.GetGraph()->GetXAxis().title(), u"Duration in seconds");

    IGraph& graph = *handler.GetGraph();
    Save(graph, "compass_pitch_limits");
    EXPECT_TRUE(LineAt(graph, handler.xRange(), handler.yRange(), 20, 5, 0xFF0000))
        << "the upper limit line";
}

TEST_F(CompassSeriesTest, RollWithoutItsUpperLimitDrawsNoLimitsAndSpansTheData) {
    Start(10003);
    // One unset value is enough to drop both roll lines, even though the lower limit of -8 is
    // given.
    handler.limits = {-5, 5, -8, CompassLimits::kUnset};
    handler.SetValues(Wave(50, 3));
    // The two limit series are still created, only without points, so the count stays at three and
    // the data is always series 0.
    ASSERT_EQ(handler.layers().lines->Series().size(), 3u);
    EXPECT_EQ(Series(0).color, 0xFFFFA500u) << "roll in orange";
    EXPECT_TRUE(Series(1).points.empty());
    EXPECT_TRUE(Series(2).points.empty());
    // The data's own range with 5 percent margins contains every value.
    EXPECT_GT(handler.yRange().first, 2.9);
    EXPECT_LT(handler.yRange().first, 3.5);
    EXPECT_LT(handler.yRange().second, -2.9);
}

TEST_F(CompassSeriesTest, ASeriesWithoutCatalogueEntryNeedsNoLegend) {
    Start(10015);
    // Guards the premise of the test: with a catalogue entry for 10015 the empty legend below
    // would prove nothing.
    ASSERT_EQ(catalog.FindLegendItem(10015), nullptr);
    handler.SetValues(Wave(20, 1));
    ASSERT_EQ(handler.layers().lines->Series().size(), 3u);
    EXPECT_EQ(Series(0).color, 0xFF008000u);
    EXPECT_TRUE(handler.layers().legend->Items().empty());
}

TEST_F(CompassSeriesTest, TheRateFlagSetsTheSampleSpacing) {
    struct Case {
        // The flag acts as samples per second: 100 values have 99 gaps, so flag 1 ends at 99 s and
        // flag 5 at 99 / 5 = 19.8 s. It is set before SetValues, which works out the time axis.
        int32_t rateFlag;
        double last;
    } cases[] = {{1, 99}, {5, 19.8}};
    Start(10002);
    for (const Case& c : cases) {
        handler.rateFlag = c.rateFlag;
        handler.SetValues(Wave(100, 2));
        EXPECT_DOUBLE_EQ(handler.xRange().first, 0) << c.rateFlag;
        EXPECT_NEAR(handler.xRange().second, c.last, 1e-9) << c.rateFlag;
    }
}

TEST_F(CompassSeriesTest, UpdatesDrawTheSeriesOnceAndWaitWithoutValues) {
    Start(10002, true);
    EXPECT_TRUE(handler.GetGraph()->GetXAxis().tenths());
    // An empty vector is treated as no data: it leaves the update pending, and the next non-empty
    // one clears it.
    handler.SetValues({});
    EXPECT_TRUE(handler.needsUpdate());
    handler.SetValues(Wave(30, 2));
    EXPECT_FALSE(handler.needsUpdate());
    // A range change of the series' parameter redraws without doubling the lines.
    catalog.Notify(kUiRangeChanged, 10002);
    // The handler redraws from the values it kept. A redraw that added to the layers instead of
    // replacing their content would give six lines after one notification and nine after two.
    catalog.Notify(kUiRangeChanged, 10002);
    EXPECT_EQ(handler.layers().lines->Series().size(), 3u);
    EXPECT_EQ(handler.layers().legend->Items().size(), 1u);
    // A fixed range of the entry replaces the automatic one.
    ParameterEntry* pitch = catalog.FindEntry(10002);
    pitch->autoScale = 0;
    pitch->minimum = -1000;  // raw hundredths of a degree
    pitch->maximum = 1000;
    pitch->step = 500;
    // Entry limits are raw integers, here divided by 100: -1000 to 1000 with step 500 becomes -10
    // to 10 with step 5. A fixed range gets no 5 percent margin, and the larger end is still on
    // top.
    catalog.Notify(kUiRangeChanged, 10002);
    EXPECT_DOUBLE_EQ(handler.yRange().first, 10);
    EXPECT_DOUBLE_EQ(handler.yRange().second, -10);
    EXPECT_DOUBLE_EQ(handler.yRange().step, 5);
}

// ---- SMBA moving-bed velocity ----

class SmbaGraphTest : public DialogGraphTest {
protected:
    void SetUp() override {
        DialogGraphTest::SetUp();
        layout = &Layout(0x0A20, 10035, 10000);
        handler.CreateLayers(&catalog, NewGraph());
        handler.SetLayout(layout);
    }
    GraphLayout* layout = nullptr;
    SmbaMethodGraphHandler handler;
};

TEST_F(SmbaGraphTest, NineSeriesCycleThroughTheEightColours) {
    const uint32_t expected[9] = {0xFF0000FF, 0xFFFF0000, 0xFF000080, 0xFF008000, 0xFFFFA500,
                                  0xFFFFFF00, 0xFF000000, 0xFF800080, 0xFF0000FF};
    // The label's last character is u'1' + i, which stays a digit only up to i = 8, so this naming
    // holds for nine series at most.
    for (int i = 0; i < 9; ++i)
        handler.AddSeries({0.1, 0.2 + 0.01 * i, 0.15}, i == 0,
                          u"Smba_00" + std::u16string(1, u'1' + i));
    const auto& series = handler.layers().lines->Series();
    ASSERT_EQ(series.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(series[i]->color, expected[i]) << i;
        EXPECT_EQ(series[i]->width, 2.0f);
    }
    // The index names the slot of the latest series, not the next one: the ninth series has
    // wrapped round to slot 0 and is blue like the first.
    EXPECT_EQ(handler.seriesIndex(), 0);
    EXPECT_EQ(layout->yAxisLeft, 10065);
    // Each slot's legend entry names its test and carries the slot as colour code.
    const auto& items = handler.layers().legend->Items();
    // Slot 0 is used twice, yet both tests keep a legend entry, so entries go by series and not by
    // colour.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[3]->id, 10093);
    EXPECT_EQ(items[3]->caption, u"Smba_004");
    EXPECT_EQ(items[3]->stops.front().colour, 3);

    // A new first series starts the picture again.
    handler.AddSeries({0.3}, true, u"again");
    // The first-series flag clears lines and legend together; clearing only one would leave
    // captions without lines or the reverse.
    EXPECT_EQ(handler.layers().lines->Series().size(), 1u);
    EXPECT_EQ(handler.layers().legend->Items().size(), 1u);
}

TEST_F(SmbaGraphTest, ALargerSecondSeriesWidensTheAxesForBoth) {
    handler.AddSeries({0.1, 0.2, 0.1}, true, u"first");
    const AxisRange firstY = handler.yRange();
    handler.AddSeries({0.1, 0.5, 0.9, 0.4, 0.2}, false, u"second");
    // The top end moves up from just above 0.2 to just above 0.9, as the range is rebuilt from all
    // series since the last first one.
    EXPECT_GT(handler.yRange().first, firstY.first);
    // The running extent holds the plain data limits, before any margin, so margins don't pile up
    // as series are added.
    EXPECT_DOUBLE_EQ(handler.runningExtent().yMin, 0.1);
    EXPECT_DOUBLE_EQ(handler.runningExtent().yMax, 0.9);
    // Samples are placed by index from 0, so five values end at 4, and the peak of 0.9 probed
    // below sits at x = 2.
    EXPECT_DOUBLE_EQ(handler.xRange().second, 4) << "the longer series";
    EXPECT_EQ(handler.layers().lines->Series().size(), 2u);

    IGraph& graph = *handler.GetGraph();
    Save(graph, "smba_two_tests");
    EXPECT_EQ(ColorOf(graph, handler.xRange(), handler.yRange(), 2, 0.9), 0xFF0000u)
        << "the second test's line in red";
}

TEST_F(SmbaGraphTest, EnglishUnitsAndAnAllZeroSeries) {
    catalog.unitSystem = kUnitsEnglish;
    handler.AddSeries({1.0, 2.0}, true, u"feet");
    EXPECT_EQ(handler.GetGraph()->GetYAxis().title(), u"Moving-Bed Velocity in ft/s");
    // Values arrive in metres per second and are converted as the series is added: 2.0 becomes
    // 6.56168 ft/s.
    EXPECT_DOUBLE_EQ(handler.layers().lines->Series()[0]->points[1].y, 2.0 * 3.28084);

    catalog.unitSystem = kUnitsMetric;
    handler.AddSeries({0.0, 0.0, 0.0}, true, u"zero");
    EXPECT_EQ(handler.GetGraph()->GetYAxis().title(), u"Moving-Bed Velocity in m/s");
    // 0 to 1 before the 5 percent margin.
    EXPECT_DOUBLE_EQ(handler.yRange().first, 1.05);
    EXPECT_DOUBLE_EQ(handler.yRange().second, -0.05);

    handler.AddSeries({}, false, u"empty");
    EXPECT_TRUE(handler.needsUpdate());
    // An empty series that is not the first leaves the picture as it was; the zero series is still
    // there.
    EXPECT_EQ(handler.layers().lines->Series().size(), 1u);
}

// ---- discharge series ----

class DischargeSeriesTest : public DialogGraphTest {
protected:
    void SetUp() override {
        DialogGraphTest::SetUp();
        layout = &Layout(0x0A30, 10035, 10053);
        handler.CreateLayers(&catalog, NewGraph());
        handler.SetLayout(layout);
        handler.SetSession(&session);
    }
    // Times are given in seconds and stored in microseconds. The list takes the record as raw
    // bytes, hence the copy. A failed ASSERT here returns only from this helper, and the calling
    // test runs on.
    void AddTransect(double total, int64_t startS, int64_t durationS) {
        TransectSummaryRecord r = EmptyTransectSummary();
        r.startTime = startS * 1000000;
        r.durationUs = durationS * 1000000;
        r.use = 1;
        r.slots[0].totalDischarge = float(total);
        uint8_t bytes[kTransectSummarySize];
        std::memcpy(bytes, &r, sizeof bytes);
        ASSERT_TRUE(list.AddSummary(bytes));
    }
    const RectangleElement& Bar(size_t i) const {
        // The cast is unchecked, so it is valid only while the bar layer holds nothing but
        // rectangles.
        return static_cast<const RectangleElement&>(*handler.leftBars()->Elements()[i]);
    }

    GraphLayout* layout = nullptr;
    // Declared before the handler, which keeps a pointer to it: members are destroyed in reverse
    // order, so the list outlives its user.
    TransectList list;
    DischargeSeriesHandler handler;
};

TEST_F(DischargeSeriesTest, TwoTransectsGiveTwoBarsOnAPaddedRange) {
    EXPECT_EQ(handler.xParameters(), (std::vector<int32_t>{10035, 10006}));
    EXPECT_EQ(handler.GetGraph()->LayerCount(), 7u);
    session.Notify(2, 0, 0);
    EXPECT_TRUE(handler.needsUpdate()) << "no list yet";

    AddTransect(10, 1000, 300);
    AddTransect(12, 2000, 400);
    handler.SetTransectList(&list);
    EXPECT_FALSE(handler.needsUpdate());
    ASSERT_EQ(handler.leftBars()->Elements().size(), 2u);
    // By transect number each bar is centred on its 1-based position and one unit wide: the first
    // spans 0.5 to 1.5, the second 1.5 to 2.5, with no gap between them.
    EXPECT_FLOAT_EQ(Bar(0).x1, 0.5f);
    EXPECT_FLOAT_EQ(Bar(0).x2, 1.5f);
    EXPECT_FLOAT_EQ(Bar(1).x1, 1.5f);
    EXPECT_FLOAT_EQ(Bar(1).y1, 12.0f);
    EXPECT_FLOAT_EQ(Bar(1).y2, 0.0f);
    EXPECT_DOUBLE_EQ(handler.xRange().first, 0.5);
    EXPECT_DOUBLE_EQ(handler.xRange().second, 2.5);
    // The totals 10 and 12 span 2, and 5 percent of that is 0.1 at each end. The bars' base at 0
    // is not part of the range, so their lower part is cut off at 9.9.
    EXPECT_NEAR(handler.yRange().first, 12.1, 1e-9);
    EXPECT_NEAR(handler.yRange().second, 9.9, 1e-9);
    EXPECT_FALSE(handler.rightGrid()->visible()) << "the left axis has a parameter";
    EXPECT_EQ(handler.legendLayer()->Items().size(), 1u);

    IGraph& graph = *handler.GetGraph();
    Save(graph, "discharge_series");
    const uint32_t bar = Bar(1).fillColor & 0xFFFFFF;
    EXPECT_EQ(ColorOf(graph, handler.xRange(), handler.yRange(), 2.0, 11.0), bar);
    EXPECT_NE(ColorOf(graph, handler.xRange(), handler.yRange(), 1.0, 11.0), bar)
        << "the first bar ends at 10";

    // Along time: each bar spans its transect.
    layout->xAxis = 10006;
    // The layout is edited directly, so the handler learns of it only through this notification.
    // Bars then run from start to start plus duration in seconds: 1000 to 1300, and 2000 to 2400,
    // where the axis ends.
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_FLOAT_EQ(Bar(0).x1, 1000.0f);
    EXPECT_FLOAT_EQ(Bar(0).x2, 1300.0f);
    EXPECT_DOUBLE_EQ(handler.xRange().second, 2400);
}

TEST_F(DischargeSeriesTest, ADepthGrowsDownwardAndNoneClearsItsAxis) {
    AddTransect(10, 1000, 300);
    layout->yAxisLeft = 10000;
    layout->yAxisRight = 10059;
    handler.SetTransectList(&list);
    EXPECT_LT(handler.rightRange().first, handler.rightRange().second);
    ASSERT_EQ(handler.rightBars()->Elements().size(), 1u);
    EXPECT_TRUE(handler.leftBars()->Elements().empty());
    // With no left parameter the left range is reset to 0 and 0, and the right grid takes over
    // from the left one.
    EXPECT_DOUBLE_EQ(handler.yRange().first, 0);
    EXPECT_DOUBLE_EQ(handler.yRange().second, 0);
    EXPECT_TRUE(handler.rightGrid()->visible());
    // Compares addresses, not values: the bar layer refers to the handler's own range, so it must
    // be the right one and not the left.
    EXPECT_EQ(handler.rightBars()->yRange(), &handler.rightRange());

    // Hidden: only pending, caught up at the view selection.
    parent.Show(false);
    session.Notify(2, 0, 0);
    EXPECT_TRUE(handler.needsUpdate());
    parent.Show(true);
    session.Notify(12, 0, 0);
    EXPECT_FALSE(handler.needsUpdate());
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The scale dialog each axis band opens: the discharge series' own (left and right y
// axes) and the dialog graphs' standard one (left y and bottom x).
TEST_F(DischargeSeriesTest, AxisDoubleClicksOpenTheScaleDialogOfTheirParameter) {
    std::vector<int32_t> opened;
    // The runner is static and so shared by all handlers; it replaces the real dialog and records
    // which parameter would have been opened. The second parameter is 10000, none, for every band
    // used here.
    IGraphHandler::SetScaleDialogRunner(
        [&](IGraph&, ParameterCatalog&, int32_t parameter, int32_t second) {
            EXPECT_EQ(second, 10000);
            opened.push_back(parameter);
        });
    AddTransect(10, 1000, 300);
    layout->yAxisRight = 10059;
    handler.SetTransectList(&list);
    IGraph& graph = *handler.GetGraph();
    auto centre = [](const platform::ui::Rect& r) {
        return platform::ui::Point{r.left + r.Width() / 2, r.top + r.Height() / 2};
    };
    for (const platform::ui::Rect& band :
         {graph.leftBand(), graph.rightBand(), graph.bottomBand()}) {
        const platform::ui::Point p = centre(band);
        handler.OnLButtonDblClk(p.x, p.y, nullptr);
    }
    EXPECT_EQ(opened, (std::vector<int32_t>{10053, 10059})) << "the bottom band opens nothing";

    opened.clear();
    // The x parameter is left at none on purpose, while the left axis has pitch, so only one of
    // the two bands has something to open.
    GraphLayout& compassLayout = Layout(0x0A40, 10000, 10002);
    CompassCalTimeSeriesHandler compass;
    compass.CreateLayers(&catalog, NewGraph(), false);
    compass.SetLayout(&compassLayout);
    compass.SetValues({1, 2, 3});
    IGraph& compassGraph = *compass.GetGraph();
    for (const platform::ui::Rect& band : {compassGraph.leftBand(), compassGraph.bottomBand()}) {
        const platform::ui::Point p = centre(band);
        compass.OnLButtonDblClk(p.x, p.y, nullptr);
    }
    EXPECT_EQ(opened, (std::vector<int32_t>{10002})) << "x is None: no dialog";
    // The runner captures the local vector by reference, so it has to be removed before the test
    // ends; otherwise a later double click would write to a destroyed object.
    IGraphHandler::SetScaleDialogRunner(nullptr);
}

}  // namespace
}  // namespace tessaro

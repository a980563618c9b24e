// The time-series plot over the synthetic transect: what each draw style puts into
// which layer, the limit lines of pitch, the ranges of depth-like and code quantities,
// the heading correction, a start at the right bank, the edge filter, and when the plot
// rebuilds. Pictures are saved beside the test's temporary files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot/color_scale.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/time_series_rules.h"
#include "plot/ui/time_series_handler.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "tests/plot/plot_handler_fixture.h"

namespace tessaro {
namespace {

// Checks which lines, bars, arrows, ranges and titles a TimeSeriesHandler produces for chosen
// parameters. A test prepares the samples or the catalogue's legend items, calls Make to connect a
// handler with a new graph, and then fills the layers by Update or by a session event; later
// changes show only after another of these. The left and right axes have their own layers and
// ranges and share the x range. The last test calls the position and code rules directly, without
// a session.
constexpr int32_t kTimeSeriesPage = 3072;

class TimeSeriesTest : public PlotHandlerFixture {
protected:
    // Leaving out the right parameter gives a plot with a left axis only. Nothing is drawn yet, so
    // a test can still set a filter or change the data before the first Update.
    void Make(int32_t x, int32_t left, int32_t right = kNoParameter) {
        layout = &catalog.GetDisplaySettings()
                      .GetTabWindowLayout(kTimeSeriesPage)
                      .GetGraphLayout(kTimeSeriesPage | 1, x, left, right, kNoParameter, 0);
        // The axes are assigned once more after the lookup, so the layout holds the requested ones
        // whatever it contained before.
        layout->xAxis = x;
        layout->yAxisLeft = left;
        layout->yAxisRight = right;
        handler = std::make_unique<TimeSeriesHandler>();
        handler->CreateLayers(&catalog, NewGraph());
        handler->SetLayout(layout);
        handler->SetSession(&session);
    }
    // Pitch is stored in hundredths of a degree but its limits in tenths: 9.0 becomes 900, while a
    // limit of -5 becomes -50. Rounding before the cast keeps a product just below a whole number
    // from losing one unit.
    void SetPitch(int i, double degrees, double lower, double upper) {
        SampleData& d = List().At(i)->data;
        auto sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
        sensors.pitch = int16_t(std::lround(degrees * 100));
        // LoadBlock's result is held in a local copy, so the change reaches the sample only when
        // it is stored back.
        StoreBlock(sensors, d.adpSensors);
        auto extras = LoadBlock<SampleCompassExtrasBlock>(d.compassExtras);
        extras.pitchLimitL = int16_t(std::lround(lower * 10));
        extras.pitchLimitH = int16_t(std::lround(upper * 10));
        StoreBlock(extras, d.compassExtras);
    }
    // Takes the raw stored unit, so 35500 stands for 355 degrees.
    void SetHeading(int i, uint16_t hundredths) {
        SampleData& d = List().At(i)->data;
        auto sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
        sensors.heading = hundredths;
        StoreBlock(sensors, d.adpSensors);
    }

    GraphLayout* layout = nullptr;
    // Null until Make has run, which each test here must therefore call before using it.
    std::unique_ptr<TimeSeriesHandler> handler;
};

TEST_F(TimeSeriesTest, PitchInLinesHasItsTwoLimitSeriesAndTheRightAxisStaysEmpty) {
    // Sample 10 alone lies outside the limits of -5 and 5; the other samples stay at 1.
    for (int i = 0; i < t.samples; ++i) SetPitch(i, i == 10 ? 9.0 : 1.0, -5, 5);
    Make(kSeriesXSample, TimeSeriesHandler::kPitch);
    handler->Update();
    Save(*handler->GetGraph(), "time_series_pitch");

    const auto& series = handler->leftLines()->Series();
    // The checks below rely on this order: 0 is the value, 1 the lower limit and 2 the upper one.
    ASSERT_EQ(series.size(), 3u) << "value, lower and upper limit";
    EXPECT_EQ(series[0]->dashStyle, LineSeries::kSolid);
    EXPECT_FLOAT_EQ(series[0]->width, 2.0f);
    EXPECT_EQ(series[1]->dashStyle, LineSeries::kDotted);
    EXPECT_EQ(series[2]->dashStyle, LineSeries::kDashed);
    for (const auto& s : series) {
        EXPECT_TRUE(s->markOutliers);
        EXPECT_EQ(s->points.size(), size_t(t.samples));
    }
    EXPECT_FLOAT_EQ(series[1]->width, 0.3f);
    EXPECT_EQ(series[1]->color, series[0]->color) << "limits take the colour of the value";
    EXPECT_DOUBLE_EQ(series[0]->points[10].y, 9.0);
    EXPECT_DOUBLE_EQ(series[1]->points[0].y, -5.0);
    EXPECT_DOUBLE_EQ(series[2]->points[0].y, 5.0);
    EXPECT_FALSE(handler->leftLines()->antiAliased()) << "the limit rule draws opaque";
    EXPECT_TRUE(handler->rightLines()->Series().empty());
    EXPECT_TRUE(handler->rightElements()->Elements().empty());
    EXPECT_FALSE(handler->rightGrid()->visible());
    EXPECT_EQ(handler->legendLayer()->Items().size(), 1u);
    // Pitch is drawn with larger values higher; the limits are in the extents.
    EXPECT_GT(handler->yRange().first, 9.0);
    // The first end is the top of the plot, so an upward axis has its larger value first and ends
    // below the lower limit.
    EXPECT_LT(handler->yRange().second, -5.0);
    // Equal ends are what ComputeTransform refuses to map, so they mark the right axis as unused.
    EXPECT_EQ(handler->rightRange().first, handler->rightRange().second);
}

TEST_F(TimeSeriesTest, BothAxesNoneGiveAnEmptyPlotWithZeroedRanges) {
    Make(kSeriesXTrack, kNoParameter, kNoParameter);
    handler->Update();
    EXPECT_TRUE(handler->leftLines()->Series().empty());
    EXPECT_TRUE(handler->leftElements()->Elements().empty());
    EXPECT_TRUE(handler->legendLayer()->Items().empty());
    // PadRanges would turn empty extents into -0.03 to 1.03, so plain zeros show that no padded
    // range was set.
    for (const AxisRange* r : {&handler->xRange(), &handler->yRange(), &handler->rightRange()}) {
        EXPECT_EQ(r->first, 0);
        EXPECT_EQ(r->second, 0);
        EXPECT_EQ(r->step, 0);
    }
    EXPECT_TRUE(handler->rightGrid()->visible()) << "the right grid stands in for the left";
}

TEST_F(TimeSeriesTest, DepthGrowsDownwardFromTheSurfaceAndBreaksAtZero) {
    // A depth of 0 counts as no measurement, not as a bed at the surface, so it must break the
    // line and not pull it up to 0.
    List().At(8)->processed.Current()->waterDepth = 0;
    Make(kSeriesXSample, 10059);
    handler->Update();
    const auto& series = handler->leftLines()->Series();
    ASSERT_EQ(series.size(), 2u) << "the sample without depth splits the line";
    EXPECT_EQ(series[0]->points.size(), 8u);
    // Samples 0 to 7 form the first piece and 9 to 19 the second: 8 and 11 points, with sample 8
    // in neither.
    EXPECT_EQ(series[1]->points.size(), size_t(t.samples - 9));
    const AxisRange& y = handler->yRange();
    EXPECT_LT(y.first, y.second) << "depth grows downward";
    // From the surface (0) to the bed, with the 3 percent margin.
    const double span = t.Depth();
    // The margin reaches above the surface, so the upper end is negative: a depth of 5 would give
    // -0.15 to 5.15.
    EXPECT_NEAR(y.first, -0.03 * span, 1e-6);
    EXPECT_NEAR(y.second, 1.03 * span, 1e-6);
}

TEST_F(TimeSeriesTest, TrackReferenceRunsFromZeroToFiveAndItsLegendNamesTheCodes) {
    Make(kSeriesXSample, 10147);
    handler->Update();
    const AxisRange& y = handler->yRange();
    // 0 to 5 in steps of 1, padded by 3 percent at both ends.
    EXPECT_NEAR(y.first, 5.15, 1e-9);
    EXPECT_NEAR(y.second, -0.15, 1e-9);
    EXPECT_EQ(y.step, 1);
    EXPECT_EQ(handler->GetGraph()->GetYAxis().title(), u"Track Reference Code");
    ASSERT_EQ(handler->legendLayer()->Items().size(), 1u);
    const std::u16string& name = handler->legendLayer()->Items()[0]->caption;
    EXPECT_EQ(
        name,
        u"Track Reference Code\n 0 - \n 1 - 3MHz BT\n 2 - 1MHz BT\n 3 - GGA\n 4 - VTG\n 5 - ");
    // A line break stands before each code from 0 to 5, which makes six. Codes without a name keep
    // their line.
    EXPECT_EQ(std::count(name.begin(), name.end(), u'\n'), 6);
    Save(*handler->GetGraph(), "time_series_track_reference");
}

TEST_F(TimeSeriesTest, TheHeadingCorrectionFoldsIntoAFullTurn) {
    for (int i = 0; i < t.samples; ++i) SetHeading(i, 35500);
    // The correction is a setting of the transect and not of the samples, whose stored heading
    // stays at 355.
    ASSERT_TRUE(session.Transect().setup.SetValue(20044, ZtsValue(10.0), nullptr, true));
    Make(kSeriesXSample, TimeSeriesHandler::kTrueNorthHeading);
    handler->Update();
    ASSERT_FALSE(handler->leftLines()->Series().empty());
    // 355 + 10 = 365, and one full turn less is 5.
    EXPECT_NEAR(handler->leftLines()->Series()[0]->points[0].y, 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(FoldHeading(355, 10), 5);
    EXPECT_DOUBLE_EQ(FoldHeading(5, -10), 355);
    // A sum of exactly 360 becomes 0, so a folded heading stays below 360; negative sums such as 5
    // - 10 gain a turn and give 355.
    EXPECT_DOUBLE_EQ(FoldHeading(350, 10), 0);
}

TEST_F(TimeSeriesTest, AStartAtTheRightBankDrawsTheXAxisBackwards) {
    Make(kSeriesXSample, 10005);
    handler->Update();
    EXPECT_LT(handler->xRange().first, handler->xRange().second);
    // Only the setup value changes. The second Update has to read it again and swap the ends of
    // the same x range.
    SetStartEdge(1);
    handler->Update();
    EXPECT_GT(handler->xRange().first, handler->xRange().second);
}

TEST_F(TimeSeriesTest, TheEdgeFilterLeavesEdgeSamplesOutOfLinesAndExtents) {
    Make(kSeriesXSample, 10005);
    // The filter is set before the first Update, so the extents never include the edge samples.
    handler->SetStepFilter(TimeSeriesHandler::kSkipEdges);
    handler->Update();
    ASSERT_EQ(handler->leftLines()->Series().size(), 1u);
    const auto& points = handler->leftLines()->Series()[0]->points;
    ASSERT_EQ(points.size(), size_t(t.samples - 2 * t.edgeSamples));
    // The points keep their sample numbers: the first one left is at x = 3 and is not renumbered
    // to 0.
    EXPECT_EQ(points.front().x, t.edgeSamples);
    // Samples 3 to 16, each half a unit wide on both sides, padded by 3 percent.
    const double lo = t.edgeSamples - 0.5, hi = t.samples - t.edgeSamples - 0.5;
    // The span runs from 2.5 to 16.5, so 3 percent of 14 is 0.42 and the axis reaches from 2.08 to
    // 16.92.
    EXPECT_NEAR(handler->xRange().first, lo - 0.03 * (hi - lo), 1e-9);
    EXPECT_NEAR(handler->xRange().second, hi + 0.03 * (hi - lo), 1e-9);
}

TEST_F(TimeSeriesTest, SampleColumnsAreOneWideAndCentredOnTheSampleNumber) {
    // Draw style 0 gives columns, 1 lines and 2 arrows. It belongs to the legend item in the
    // catalogue, so it is set before the handler builds its layers.
    catalog.FindLegendItem(10005)->drawStyle = 0;
    Make(kSeriesXSample, 10005);
    handler->Update();
    const auto& bars = handler->leftElements()->Elements();
    ASSERT_EQ(bars.size(), size_t(t.samples));
    EXPECT_TRUE(handler->leftLines()->Series().empty());
    for (int i = 0; i < t.samples; ++i) {
        // The element must really be a rectangle before its corners are read; any other kind gives
        // null and stops the test.
        const auto* r = dynamic_cast<const RectangleElement*>(bars[size_t(i)].get());
        ASSERT_NE(r, nullptr);
        // Sample 3 covers 2.5 to 3.5, so neighbouring columns touch without overlapping.
        EXPECT_FLOAT_EQ(r->x1, i - 0.5f);
        EXPECT_FLOAT_EQ(r->x2, i + 0.5f);
        EXPECT_FLOAT_EQ(r->y2, 0.0f);
        EXPECT_FLOAT_EQ(r->y1, 10.0f) << "the synthetic water is at 10 degC";
    }
    Save(*handler->GetGraph(), "time_series_columns");
}

TEST_F(TimeSeriesTest, ArrowsAreDrawnSmoothFromTheAxis) {
    catalog.FindLegendItem(TimeSeriesHandler::kNormVelocity)->drawStyle = 2;
    Make(kSeriesXSample, TimeSeriesHandler::kNormVelocity, 10005);
    handler->Update();
    const auto& arrows = handler->leftLines()->Series();
    // Each arrow is a series of its own, unlike a line, where one series holds all samples.
    ASSERT_EQ(arrows.size(), size_t(t.samples));
    EXPECT_TRUE(handler->leftLines()->antiAliased());
    EXPECT_TRUE(arrows[0]->arrow);
    EXPECT_FLOAT_EQ(arrows[0]->width, 4.0f);
    EXPECT_EQ(arrows[0]->points.front(), (PointD{0, 0}));
    // The right axis keeps its own range and layers.
    EXPECT_EQ(handler->rightLines()->Series().size(), 1u);
    // Addresses are compared, not values: each layer must refer to the handler's own range for its
    // side, so that a changed range reaches the right layer.
    EXPECT_EQ(handler->rightLines()->yRange(), &handler->rightRange());
    EXPECT_EQ(handler->leftLines()->yRange(), &handler->yRange());
}

TEST_F(TimeSeriesTest, TheTwoSidesNeverShareAColour) {
    // Temperature on the left and voltage on the right, both lines of one colour: the
    // right side's line and its legend symbol take the next colour.
    LegendItem* left = catalog.UpdateCaption(10005);
    LegendItem* right = catalog.UpdateCaption(10043);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_FALSE(left->stops.empty());
    ASSERT_FALSE(right->stops.empty());
    left->drawStyle = right->drawStyle = 1;
    // Forces the clash by giving both sides the same colour number.
    right->stops[0].colour = left->stops[0].colour;
    Make(kSeriesXSample, 10005, 10043);
    handler->Update();
    ASSERT_FALSE(handler->leftLines()->Series().empty());
    ASSERT_FALSE(handler->rightLines()->Series().empty());
    EXPECT_NE(handler->leftLines()->Series()[0]->color, handler->rightLines()->Series()[0]->color);
    // The replacement applies to this plot only; writing it back would change the parameter's
    // colour for other users of the catalogue.
    EXPECT_EQ(right->stops[0].colour, left->stops[0].colour) << "the catalogue keeps its colours";
    // Of different colours, each keeps its own.
    right->stops[0].colour = (left->stops[0].colour + 3) % 7;
    // Moving on by 3 within 0 to 6 cannot end on the same number, as 5 gives 1, so this pass has
    // no clash to resolve.
    handler->Update();
    EXPECT_EQ(handler->rightLines()->Series()[0]->color,
              ArgbOf(GetSeriesColor(right->stops[0].colour), 0xFF));
}

TEST_F(TimeSeriesTest, SessionEventsRebuildAndOfferMagneticErrorOnlyWhenTheDataCarryIt) {
    Make(kSeriesXSample, 10005);
    // Counts anew at each call, so it also notices a parameter that was offered twice.
    const auto count = [&] {
        return std::count(handler->yParameters().begin(), handler->yParameters().end(),
                          TimeSeriesHandler::kMagneticError);
    };
    EXPECT_EQ(count(), 0);
    session.magneticError = 1;
    session.Notify(2, 0, 0);
    // A second event with the flag still set must leave one entry and not append another.
    session.Notify(1, 0, 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(handler->yParameters().back(), TimeSeriesHandler::kMagneticError);
    EXPECT_EQ(handler->leftLines()->Series().size(), 1u);
    // A new step (3 with a = 1) does not rebuild.
    handler->GetGraph()->ClearLayers();
    // The layers were emptied by hand just before, so finding them still empty proves that this
    // event caused no rebuild.
    session.Notify(3, 1, 0);
    EXPECT_TRUE(handler->leftLines()->Series().empty());
    session.magneticError = 0;
    session.Notify(3, 0, 0);
    // The list follows the flag in both directions: once the data no longer carry the value, the
    // next rebuilding event removes the entry.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(handler->leftLines()->Series().size(), 1u);
}

TEST_F(TimeSeriesTest, AHiddenPlotWaitsForTheViewSelection) {
    Make(kSeriesXSample, 10005);
    parent.Show(false);
    // Make has drawn nothing yet and the parent is hidden, so this event can only set the flag.
    session.Notify(2, 0, 0);
    EXPECT_TRUE(handler->needsUpdate());
    EXPECT_TRUE(handler->leftLines()->Series().empty());
    parent.Show(true);
    // The flag alone draws nothing when the window returns; this event makes the handler catch up.
    session.Notify(12, 0, 0);
    EXPECT_FALSE(handler->needsUpdate());
    EXPECT_EQ(handler->leftLines()->Series().size(), 1u);
}

TEST_F(TimeSeriesTest, TheCommonXAxisComesFromTheDisplaySettings) {
    Make(kSeriesXSample, 10005);
    catalog.GetDisplaySettings().xAxisParameter = kSeriesXTrack;
    // Storing the new x parameter in the settings does not tell the plot. On this notification the
    // handler copies it into its layout and renames the axis.
    catalog.Notify(kUiLegendChanged, -5);
    EXPECT_EQ(layout->xAxis, kSeriesXTrack);
    EXPECT_EQ(handler->GetGraph()->GetXAxis().title(),
              catalog.GetCaptionById(kSeriesXTrack, true, false, -1, 0));
}

TEST(TimeSeriesRules, PositionsAndMarkers) {
    SamplePositionValues v;
    v.sample = 7;
    v.startTrack = 10;
    v.endTrack = 14;
    v.startLocation = 1;
    v.midLocation = 2;
    v.endLocation = 3;
    // Distinct from all values in v, so a result of 4, 5, 6 can only have come from here.
    const SamplePosition previous{4, 5, 6};
    const struct {
        // For the track, a moving sample takes the midpoint of its ends, (10 + 14) / 2 = 12, while
        // a stationary one takes the three location values as given.
        int32_t x;
        bool stationary;
        SamplePosition want;
    } cases[] = {
        {kSeriesXSample, true, {6.5, 7, 7.5}},  // "Sample" wins over stations
        {kSeriesXTrack, false, {10, 12, 14}},
        {kSeriesXTrack, true, {1, 2, 3}},
        {10006, false, {4, 5, 6}},  // any other parameter keeps the previous position
    };
    for (const auto& c : cases) {
        const SamplePosition p = PositionOf(c.x, c.stationary, v, previous);
        EXPECT_EQ(p.x0, c.want.x0) << c.x;
        EXPECT_EQ(p.x, c.want.x) << c.x;
        EXPECT_EQ(p.x1, c.want.x1) << c.x;
    }
    // The limit lies between 3263.8 and 3263.9. Not-a-number is not counted as missing, so a
    // caller has to deal with it separately.
    EXPECT_TRUE(IsMissingAttitude(3263.9));
    EXPECT_FALSE(IsMissingAttitude(3263.8));
    EXPECT_FALSE(IsMissingAttitude(std::nan("")));
    EXPECT_EQ(CodeRangeMaximum(10146), 4);
    EXPECT_EQ(CodeRangeMaximum(10148), 3);
    // The legend lists the codes from 0 up to the maximum checked above, 3 for this parameter, and
    // the caption passed in becomes its first line.
    EXPECT_EQ(CodeLegendName(10148, u"D"), u"D\n 0 - \n 1 - VB\n 2 - 3MHz\n 3 - 1MHz");
}

}  // namespace
}  // namespace tessaro

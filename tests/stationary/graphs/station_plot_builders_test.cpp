// The station time series, the station track and the transect page's layout over a
// synthetic section (tests/support/station_section.h): what the builders put into the
// layers (code axes and legends, line breaks, limit lines, bars, the axis orientation,
// tagline and arrows, the vector scale, the rotation) and the five graphs' places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "plot/element_layer.h"
#include "plot/graphics_elements.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"
#include "plot/time_series_rules.h"
#include "plot/track_legend_layer.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_contour_builder.h"
#include "stationary/graphs/station_series_builder.h"
#include "stationary/graphs/station_track_builder.h"
#include "stationary/graphs/station_transect_layout.h"
#include "tests/stationary/graphs/station_plots_fixture.h"

namespace tessaro {
namespace {

using namespace station_id;
using test::StationPlotsTest;

// Checks the plot builders by running them on the fixture's four stations and reading back the
// layers, legends and axis ranges they filled. Input() hands over pointers to the stations and the
// catalogue, so a test changes a record or a legend item in place and the next build sees it.
// Series clears the two shared layers before it builds, so what is asserted belongs to the latest
// call. The track tests clear nothing themselves, and their counts after a repeated Build hold
// because the builder replaces the layers' content. The page layout is plain arithmetic on a
// rectangle and needs no fixture.
constexpr int32_t kTrackCode = 10119;
constexpr int32_t kAlignment = 10150;
constexpr int32_t kMagneticError = 10205;
constexpr int32_t kNormVel = 10063;

// ---- the station time series -------------------------------------------------------

TEST_F(StationPlotsTest, TrackReferenceCodeHasItsTitleLegendAndFixedRange) {
    ParameterEntry* entry = catalog.FindEntry(kTrackCode);
    ASSERT_NE(entry, nullptr);
    // Automatic scaling is switched on so that the padded 0 to 3 range below is checked against
    // it.
    entry->autoScale = 1;
    const StationSeriesResult r = Series(kLocation, kTrackCode, Input());
    ASSERT_TRUE(r.built);
    EXPECT_EQ(r.yTitle, u"Track Reference Code");
    ASSERT_NE(r.legend, nullptr);
    const std::u16string tail = u"\n 3 - System (default)";
    // The length has to be settled first: size() less tail.size() is unsigned and would wrap for a
    // shorter caption, and substr would then throw.
    ASSERT_GE(r.legend->caption.size(), tail.size());
    EXPECT_EQ(r.legend->caption.substr(0, 20), u"Track Reference Code");
    EXPECT_EQ(r.legend->caption.substr(r.legend->caption.size() - tail.size()), tail);
    EXPECT_NE(r.legend->caption.find(u"\n 0 - InValid"), std::u16string::npos);
    // 0 to 3 padded by 3 percent of the span, top first.
    EXPECT_NEAR(yRange.first, 3.09, 1e-9);
    EXPECT_NEAR(yRange.second, -0.09, 1e-9);
    EXPECT_DOUBLE_EQ(yRange.step, 1.0);
    // Either layer will do, because the test sets no draw style and so leaves open whether the
    // codes come out as elements or as lines.
    EXPECT_EQ(elements.Elements().size() + lines.Series().size() > 0, true);
}

TEST_F(StationPlotsTest, AlignmentFoldsIntoHalfATurnEitherWay) {
    struct Case {
        double azimuth, heading, degrees;
    };
    // Angles go in as hundredths of a degree. The expected values follow azimuth less heading less
    // 90, with a full turn added or taken off outside -180 to 180: 0 - 100 - 90 = -190 gives 170,
    // and 360 - 0 - 90 = 270 gives -90. Exactly -180 stays as it is.
    for (const Case& c : {Case{0, 10000, 170}, Case{27000, 1000, 170}, Case{9000, 0, 0},
                          Case{9000, 18000, -180}, Case{36000, 0, -90}})
        EXPECT_NEAR(StationAlignmentDegrees(c.azimuth, c.heading), c.degrees, 1e-9)
            << c.azimuth << " less " << c.heading;
    // Pitch and roll marked missing.
    EXPECT_TRUE(IsMissingAttitude(3263.9));
    EXPECT_FALSE(IsMissingAttitude(32.6));
}

TEST_F(StationPlotsTest, AlignmentIsPlottedFromTheTaglineAndTheHeading) {
    for (StationRecord& r : stations) {
        // LoadBlock yields a copy of the stored block, so the new heading reaches the record only
        // through StoreBlock.
        SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(r.data.adpSensors);
        sensors.heading = 10000;
        StoreBlock(sensors, r.data.adpSensors);
    }
    LegendItem* item = catalog.UpdateCaption(kAlignment);
    ASSERT_NE(item, nullptr);
    // The assertions read the line layer, and this is the style whose points arrive there.
    item->drawStyle = 1;
    StationGraphInput in = Input();
    // With the heading of 10000 this is the first case of the folding test, hence 170 at all the
    // points.
    in.taglineAzimuthRaw = 0;
    ASSERT_TRUE(Series(kLocation, kAlignment, in).built);
    ASSERT_FALSE(lines.Series().empty());
    for (const PointD& p : lines.Series()[0]->points) EXPECT_NEAR(p.y, 170, 1e-9);
}

TEST_F(StationPlotsTest, AMissingValueSplitsALine) {
    // Depth runs downwards: 0 is missing.
    const ParameterEntry* depth = catalog.FindEntry(kDepth);
    ASSERT_NE(depth, nullptr);
    // A precondition for the rest: the split at 0 and the reversed axis are expected of a depth of
    // this kind.
    ASSERT_EQ(depth->kind, 2);
    LegendItem* item = catalog.UpdateCaption(kDepth);
    ASSERT_NE(item, nullptr);
    item->drawStyle = 1;
    // One stop leaves one colour, so the two series counted below are the pieces of a single line.
    item->stops.resize(1);
    // The depths 1.0, 2.0, 2.5 and 1.5 lose their third value, which leaves a piece of two points
    // and a piece holding just the 1.5. A lone point still makes a series of its own.
    stations[2].data.movingResult.waterDepthInM = 0;
    ASSERT_TRUE(Series(kLocation, kDepth, Input()).built);
    ASSERT_EQ(lines.Series().size(), 2u);
    EXPECT_EQ(lines.Series()[0]->points.size(), 2u);
    EXPECT_EQ(lines.Series()[1]->points.size(), 1u);
    EXPECT_NEAR(lines.Series()[1]->points[0].y, 1.5, 1e-6);
    // Downwards: the smaller depth at the top.
    EXPECT_LT(yRange.first, yRange.second);
}

TEST_F(StationPlotsTest, MagneticErrorDrawsItsLimitLines) {
    for (size_t i = 0; i < stations.size(); ++i) {
        SampleCompassExtrasBlock compass =
            LoadBlock<SampleCompassExtrasBlock>(stations[i].data.compassExtras);
        // The stations get 1, not a number, 3 and 4, so the last one lies above the 3.5 limit.
        compass.magError = i == 1 ? NAN : float(1.0 + double(i));
        StoreBlock(compass, stations[i].data.compassExtras);
    }
    LegendItem* item = catalog.UpdateCaption(kMagneticError);
    ASSERT_NE(item, nullptr);
    item->drawStyle = 1;
    item->stops.resize(3);
    ASSERT_TRUE(Series(kLocation, kMagneticError, Input()).built);
    // The order matters to the indices below: the measured values, then the limit at 0, then the
    // limit at 3.5.
    ASSERT_EQ(lines.Series().size(), 3u);
    // Three points in one series mean the line runs on across the skipped value, unlike the zero
    // depth, which cuts it in two.
    EXPECT_EQ(lines.Series()[0]->points.size(), 3u) << "the value that is not a number skipped";
    EXPECT_TRUE(lines.Series()[0]->markOutliers);
    for (const PointD& p : lines.Series()[1]->points) EXPECT_EQ(p.y, 0.0);
    for (const PointD& p : lines.Series()[2]->points) EXPECT_EQ(p.y, 3.5);
    EXPECT_EQ(lines.Series()[1]->dashStyle, LineSeries::kDotted);
    EXPECT_EQ(lines.Series()[2]->dashStyle, LineSeries::kDashed);
    EXPECT_FLOAT_EQ(lines.Series()[2]->width, 0.3f);
}

TEST_F(StationPlotsTest, ArrowsBarsAndWhatAddsNothing) {
    // Normal velocity is drawn as arrows from the section line; with one colour in its
    // legend only the normal part.
    ASSERT_TRUE(Series(kLocation, kNormVel, Input()).built);
    // There is one series per arrow, in station order. Index 1 is the station at 5 m, whose normal
    // velocity is 0.5 + 0.1 x 1 = 0.6.
    ASSERT_EQ(lines.Series().size(), 4u);
    EXPECT_TRUE(lines.Series()[1]->arrow);
    EXPECT_EQ(lines.Series()[1]->points[0].x, 5.0);
    EXPECT_NEAR(lines.Series()[1]->points[1].x, 5.0, 1e-6);
    EXPECT_NEAR(lines.Series()[1]->points[1].y, 0.6, 1e-6);
    LegendItem* arrows = catalog.UpdateCaption(kNormVel);
    ASSERT_NE(arrows, nullptr);
    // The second stop brings in the velocity along the section, 0.2 at all the stations, so the
    // tip moves from 5.0 to 5.2.
    arrows->stops.resize(2);
    ASSERT_TRUE(Series(kLocation, kNormVel, Input()).built);
    EXPECT_NEAR(lines.Series()[1]->points[1].x, 5.2, 1e-6) << "both parts with two colours";

    // "% Discharge" as bars over each station's extent, one per colour of its legend,
    // white outlines for a station measurement.
    StationGraphInput in = Input();
    in.process = 2;
    // The number of colours is read from the built-in legend, so the expected count follows the
    // catalogue.
    const size_t colours = catalog.UpdateCaption(kPercentDischarge)->stops.size();
    ASSERT_TRUE(Series(kLocation, kPercentDischarge, in).built);
    ASSERT_EQ(elements.Elements().size(), 4 * colours);
    // The bars lie station by station, so index colours is the first bar of the station at 5 m.
    // Its extent reaches halfway to the neighbours at 0 and 10 m, which gives 2.5 to 7.5. The cast
    // relies on the bars being rectangle elements.
    const auto& bar = static_cast<const RectangleElement&>(*elements.Elements()[colours]);
    EXPECT_FLOAT_EQ(bar.x1, 2.5f);
    EXPECT_FLOAT_EQ(bar.x2, 7.5f);
    EXPECT_EQ(bar.outlineColor, 0xFFFFFFFFu);

    // Unprocessed stations add nothing; "None" empties its axis.
    for (StationRecord& r : stations) r.data.process = 0;
    const StationSeriesResult none = Series(kLocation, kPercentDischarge, Input());
    EXPECT_TRUE(lines.Series().empty());
    EXPECT_TRUE(elements.Elements().empty());
    (void)none;
    const StationSeriesResult right = Series(kLocation, kNone, Input());
    EXPECT_FALSE(right.built);
    // yRange outlives the call, so the axis must be written even when nothing is built; otherwise
    // the former graph's scale would remain.
    EXPECT_EQ(yRange.first, 0);
    EXPECT_EQ(yRange.second, 0);
    EXPECT_EQ(yRange.step, 0);
    EXPECT_TRUE(lines.Series().empty());
}

TEST_F(StationPlotsTest, TheSectionsStartAndDirectionOrientTheAxes) {
    // Changing either flag turns the axis round, and changing both cancels out: (0, false) and (1,
    // true) put the largest location at the left. An axis whose first end exceeds its second is
    // one with the largest value left.
    struct Case {
        int32_t startEdge;
        bool increasing;
        bool largestLeft;
    };
    for (const Case& c :
         {Case{0, false, true}, Case{1, false, false}, Case{0, true, false}, Case{1, true, true}}) {
        StationGraphInput in = Input();
        in.startEdge = c.startEdge;
        in.increasingLocations = c.increasing;
        ASSERT_TRUE(Series(kLocation, kPercentDischarge, in).built);
        EXPECT_EQ(xRange.first > xRange.second, c.largestLeft)
            << "series, start edge " << c.startEdge << ", increasing " << c.increasing;

        std::vector<StationPlotTrack> tracks(1);
        tracks[0].input = in;
        GridLayer grid;
        TrackLegendLayer legend;
        const StationTrackResult t =
            BuildStationTrack(tracks, {}, {&grid, &elements, &lines, &legend}, 0, 400, 200, {}, {});
        // The ranges count only once the builder reports them set; with AutoScale off it leaves
        // this false.
        ASSERT_TRUE(t.rangesSet);
        EXPECT_EQ(t.x.first > t.x.second, c.largestLeft)
            << "track, start edge " << c.startEdge << ", increasing " << c.increasing;
    }
    // The sample number spreads a station over one unit about its number.
    for (StationRecord& r : stations) r.data.sampleNumber = 7;
    ASSERT_TRUE(Series(kSample, kPercentDischarge, Input()).built);
    // All four stations share the number 7, so the first bar can speak for the rest.
    const auto& bar = static_cast<const RectangleElement&>(*elements.Elements()[0]);
    EXPECT_FLOAT_EQ(bar.x1, 6.5f);
    EXPECT_FLOAT_EQ(bar.x2, 7.5f);
}

// ---- the station track ---------------------------------------------------------------

class StationTrackBuildTest : public StationPlotsTest {
protected:
    // Builds into the fixture's layers and passes 0.123 as the measurement's own vector scale, a
    // number that is easy to recognise when it comes back unchanged. The tracks are copied, but
    // their inputs still point at the fixture's stations.
    StationTrackResult Build(const StationTrackOptions& options,
                             std::vector<StationPlotTrack> tracks) {
        return BuildStationTrack(tracks, options, {&grid, &elements, &lines, &legend}, 0.123, 600,
                                 300, {}, {});
    }
    // The input also carries the address of the last record, so the station list must not be
    // resized between this call and the build.
    std::vector<StationPlotTrack> OneTrack() {
        std::vector<StationPlotTrack> tracks(1);
        tracks[0].input = Input();
        return tracks;
    }
    // Picks the arrow series of exactly this colour, in layer order; the tagline is no arrow and
    // drops out. The layer owns the series, so the pointers must not be used after another Build.
    std::vector<const LineSeries*> Arrows(uint32_t colour) const {
        std::vector<const LineSeries*> out;
        for (const auto& s : lines.Series())
            if (s->arrow && s->color == colour) out.push_back(s.get());
        return out;
    }
    GridLayer grid;
    TrackLegendLayer legend;
};

TEST_F(StationTrackBuildTest, TaglineAndBlueArrowsWithoutTrueVelocity) {
    stations[3].data.process = 0;  // no arrows for an unprocessed station
    const StationTrackResult r = Build({}, OneTrack());
    ASSERT_FALSE(lines.Series().empty());
    const LineSeries& tagline = *lines.Series()[0];
    EXPECT_EQ(tagline.color, 0xFF000000u);
    EXPECT_FLOAT_EQ(tagline.width, 1.5f);
    ASSERT_EQ(tagline.points.size(), 1u) << "the last station is not processed: no end";
    EXPECT_EQ(tagline.points[0].x, 0.0);
    EXPECT_TRUE(Arrows(0xFFFF0000).empty());
    // Colours are ARGB: 0xFF0000FF is opaque blue, 0xFFFF0000 opaque red.
    const std::vector<const LineSeries*> blue = Arrows(0xFF0000FF);
    // The unprocessed station was the last one, so index 1 is still the station at 5 m.
    ASSERT_EQ(blue.size(), 3u);
    // Straight up from the middle of the station's extent, as long as its normal velocity.
    EXPECT_EQ(blue[1]->points[0].x, 5.0);
    EXPECT_EQ(blue[1]->points[1].x, 5.0);
    EXPECT_NEAR(blue[1]->points[1].y, 0.6, 1e-6);
    // The legend names both arrows, whatever the true-velocity switch says.
    ASSERT_EQ(legend.Entries().size(), 2u);
    EXPECT_EQ(legend.Entries()[0].name, "Normal Velocity  m/s");
    EXPECT_EQ(legend.Entries()[1].name, "True Velocity  m/s");
    EXPECT_EQ(legend.Entries()[1].arrowColor, 0xFFFF0000u);
    EXPECT_TRUE(r.rangesSet);
}

TEST_F(StationTrackBuildTest, TrueVelocityAddsRedArrowsAlongTheSection) {
    StationTrackOptions options;
    options.trueVelocity = true;
    std::vector<StationPlotTrack> tracks = OneTrack();
    const StationTrackResult r = Build(options, tracks);
    const std::vector<const LineSeries*> red = Arrows(0xFFFF0000);
    ASSERT_EQ(red.size(), 4u);
    ASSERT_EQ(Arrows(0xFF0000FF).size(), 4u);
    // A scale of 0 would let the length check below pass with arrows that have no horizontal part.
    EXPECT_GT(r.workingScale, 0);
    // The part along the section, 0.2, is laid out on the location axis and therefore goes through
    // workingScale, whereas a blue arrow's height is the velocity itself.
    EXPECT_NEAR(red[0]->points[1].x - red[0]->points[0].x, 0.2 * r.workingScale, 1e-6)
        << "to larger x from a start edge of 0";
    ASSERT_EQ(lines.Series()[0]->points.size(), 2u);
    EXPECT_EQ(lines.Series()[0]->points[1].x, 15.0) << "the tagline ends at the last end location";

    // The records stay the same; the start edge alone reverses the part along the section. The
    // pointers in red belong to the former build, so the arrows are fetched anew.
    tracks[0].input.startEdge = 1;
    Build(options, tracks);
    const std::vector<const LineSeries*> back = Arrows(0xFFFF0000);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_LT(back[0]->points[1].x, back[0]->points[0].x) << "to smaller x from the right bank";

    // Without vectors only the tagline.
    options.showVectors = false;
    // trueVelocity is still on, so showVectors overrides it for both colours.
    Build(options, tracks);
    EXPECT_EQ(lines.Series().size(), 1u);
}

TEST_F(StationTrackBuildTest, VectorScaleAndRotation) {
    EXPECT_DOUBLE_EQ(ComputeStationVectorScale({}), 0.005);
    Build({}, {});
    // The two empty cases differ: no tracks at all falls back to a fixed scale, while a track
    // without stations gives 0.
    EXPECT_DOUBLE_EQ(legend.arrowScale, 0.5) << "no tracks";
    std::vector<StationRecord> none;
    std::vector<StationPlotTrack> empty = OneTrack();
    // Just the list is replaced; lastStation still points at the fixture's final record, and even
    // so not so much as a tagline may be drawn.
    empty[0].input.stations = &none;
    EXPECT_EQ(Build({}, empty).vectorScale, 0.0);
    EXPECT_EQ(legend.arrowScale, 0.0) << "no stations";
    EXPECT_EQ(lines.Series().size(), 0u);
    // Largest |Mid Location| 15 m: 4 x 15 x 0.00025.
    EXPECT_NEAR(ComputeStationVectorScale(OneTrack()), 0.015, 1e-12);
    // AutoScale off keeps the measurement's scale.
    StationTrackOptions fixed;
    fixed.autoScale = false;
    const StationTrackResult kept = Build(fixed, OneTrack());
    // The scale computed for this section would be 0.015, so 0.123 shows that the value handed
    // over was kept.
    EXPECT_DOUBLE_EQ(kept.vectorScale, 0.123);
    EXPECT_FALSE(kept.rangesSet);
    EXPECT_FALSE(Arrows(0xFF0000FF).empty()) << "arrows are drawn with AutoScale off too";
    EXPECT_EQ(legend.Entries().size(), 2u);

    // AutoRotate: a line that runs to smaller x (atan2 = 180 degrees) folds to 0.
    std::reverse(stations.begin(), stations.end());
    for (StationRecord& r : stations)
        std::swap(r.data.stationSetup.startLocationInTNTHMM,
                  r.data.stationSetup.endLocationInTNTHMM);
    StationTrackOptions rotate;
    rotate.autoRotate = true;
    const StationTrackResult turned = Build(rotate, OneTrack());
    // The direction is checked apart from the angle, because a line already running to larger x
    // would give a rotation of 0 as well.
    EXPECT_LT(turned.extents.dx, 0);
    EXPECT_EQ(turned.extents.dy, 0);
    EXPECT_EQ(turned.rotation, 0);
}

// ---- the transect page's layout ------------------------------------------------------

TEST(StationTransectLayoutTest, FiveGraphsInTheirFixedPlaces) {
    // 300 pixels high after the margin of 2.
    auto b = StationTransectLayout(0, 0, 604, 304, 2);
    // Boxes are left, top, width, height. The profiles share the upper half, 150 of 300, side by
    // side; the track and the percent strip take a twelfth each, 25, and the contour the last
    // third, 100.
    EXPECT_EQ(b[kTransectSnrProfile], (LayoutBox{2, 2, 300, 150}));
    EXPECT_EQ(b[kTransectVelocityProfile], (LayoutBox{302, 2, 300, 150}));
    EXPECT_EQ(b[kTransectTrack], (LayoutBox{2, 152, 600, 25}));
    EXPECT_EQ(b[kTransectPercent], (LayoutBox{2, 177, 600, 25}));
    EXPECT_EQ(b[kTransectContour], (LayoutBox{2, 202, 600, 100}));
    // A tall page: the strip stays 60 pixels at the foot of its band, a gap above it.
    b = StationTransectLayout(0, 0, 600, 900, 0);
    EXPECT_EQ(b[kTransectTrack].height, 75);
    EXPECT_EQ(b[kTransectPercent].height, kPercentStripMaximum);
    // The strip's band runs from 525 to 600, and 60 pixels at its foot put the top at 540, 15
    // below the track.
    EXPECT_EQ(b[kTransectPercent].top + b[kTransectPercent].height, 600);
    EXPECT_GT(b[kTransectPercent].top, b[kTransectTrack].top + b[kTransectTrack].height);
}

}  // namespace
}  // namespace tessaro

// The shared CTD, discharge-series and track-summary graphs in the stationary program,
// over the stationary catalogue and a synthetic section (tests/support/station_section.h):
// which of the catalogue's three-argument events and the session's events redraw each
// one, what they draw, and the CTD page's graphs following the casts' boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "measurement/transect_list.h"
#include "platform/ui/window.h"
#include "plot/ctd_ranges.h"
#include "plot/element_layer.h"
#include "plot/graphics_elements.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_discharge.h"
#include "stationary/ui/station_ctd_panel.h"
#include "stationary/ui/station_series_handlers.h"
#include "tests/stationary/graphs/station_plots_fixture.h"
#include "tests/support/station_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using test::StationPlotsTest;

constexpr int32_t kSeriesGraphId = 0x2f1;
constexpr int32_t kOtherGraphId = 0x2f2;
constexpr int32_t kTotalDischarge = 10053;

// A cast of records 0.5 m apart whose temperature falls from the given surface value.
CtdCast SeriesTestCast(double surfaceTemperature, int records, bool shown) {
    CtdCast cast;
    cast.kind = shown ? 1 : 0;
    for (int i = 0; i < records; ++i) {
        CtdProfilePoint p;
        p.number = i + 1;
        p.depth = 0.5 * (i + 1);
        p.temperature = surfaceTemperature - 0.2 * i;
        p.salinity = 0.1 + 0.01 * i;
        p.soundSpeed = 1480 + i;
        cast.profile.Add(p);
    }
    return cast;
}

class StationSeriesHandlersTest : public StationPlotsTest {
protected:
    static constexpr int kWidth = 900, kHeight = 400;

    void SetUp() override {
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Series", ui::kStyleVisible);
        session.name = "Section-1";
        session.Model().stations.records = test::PlotSection();
    }
    std::unique_ptr<IGraph> Plot() {
        auto graph = CreateGraph(&parent, &font, false);
        if (graph) graph->Move({0, 0, kWidth, kHeight});
        return graph;
    }
    // One measurement entry per station, as the stationary summary lists them, with
    // totals of 1, 2, 3 and 4 m3/s.
    void FillMeasurements(TransectList& list) {
        const std::vector<StationRecord>& records = session.Model().stations.records;
        const SetupBlock setup{};
        for (size_t i = 0; i < records.size(); ++i) {
            TransectSummaryRecord summary = EmptyTransectSummary();
            FillStationTransectSummary(summary, "Station", int32_t(i + 1),
                                       846720000000000 + int64_t(i) * 60000000, setup, records[i]);
            summary.use = 1;
            summary.slots[0].totalDischarge = float(i + 1);
            uint8_t bytes[kTransectSummarySize];
            std::memcpy(bytes, &summary, sizeof bytes);
            list.AddSummary(bytes);
        }
        list.UpdateStatistics();
    }

    ui::Window parent;
    ui::Font font = PlotFont(catalog.Font());
    StationSession session;
};

// The table of which events redraw which graph: every row is sent to the discharge
// series, the CTD graph and the summary track at once.
TEST_F(StationSeriesHandlersTest, EachGraphRedrawsOnItsOwnCatalogueEvents) {
    TransectList list(TransectStatisticsForm::kStationary);
    FillMeasurements(list);
    ASSERT_EQ(list.Count(), 4);

    GraphLayout seriesLayout{kSeriesGraphId, 10035, kTotalDischarge, 10000, 10000, 2, 2};
    StationDischargeSeriesHandler series;
    series.CreateLayers(&catalog, Plot());
    series.SetLayout(&seriesLayout);
    series.SetTransectList(&list);
    ASSERT_EQ(series.leftBars()->Elements().size(), 4u) << "one bar a measurement";

    GraphLayout ctdLayout{kSeriesGraphId, 10000, 10000, 10000, 10000, -2, 2};
    StationCtdGraphHandler ctd;
    ctd.CreateLayers(&catalog, Plot());
    ctd.SetLayout(&ctdLayout);

    GraphLayout trackLayout{kSeriesGraphId, 10000, 10000, 10000, 10000, -2, 2};
    StationTrackSummaryHandler track;
    track.CreateLayers(&catalog, Plot());
    track.SetLayout(&trackLayout);
    track.SetStationSession(&session);
    track.AddTrack(2, 0);
    track.Update();
    ASSERT_FALSE(track.layers().lines->Series().empty());
    EXPECT_EQ(catalog.ListenerCount(), 3u);

    struct Row {
        int32_t code, value;
        bool series, track;
    } rows[] = {
        {1, 0, true, true},                 // display or language change
        {3, kSeriesGraphId, true, true},    // this graph's legend
        {3, kOtherGraphId, false, false},   // another graph's
        {5, kTotalDischarge, true, false},  // the series' left quantity's range
        {5, 10002, false, false},           // another quantity's range
        {6, 0, false, false},               // the track list: a summary keeps its tracks
        {9, 0, false, false},               // a background map loaded
        {7, 3, false, false},               // a column set
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "code " << row.code << " value " << row.value);
        series.leftBars()->Clear();
        track.layers().lines->Clear();
        catalog.Notify(row.code, row.value, u"a text the graphs must not keep");
        EXPECT_EQ(!series.leftBars()->Elements().empty(), row.series);
        EXPECT_EQ(!track.layers().lines->Series().empty(), row.track);
    }
    EXPECT_EQ(track.TrackCount(), 1u) << "the creator's track stays";

    // Code 3 with -5: only the discharge series takes the common x parameter.
    catalog.GetDisplaySettings().xAxisParameter = 10006;
    catalog.Notify(3, -5);
    EXPECT_EQ(seriesLayout.xAxis, 10006);
    EXPECT_EQ(ctdLayout.xAxis, 10000);
    EXPECT_EQ(trackLayout.xAxis, 10000);
    // A common x the bars cannot be laid out along is not taken.
    catalog.GetDisplaySettings().xAxisParameter = 10163;
    catalog.Notify(3, -5);
    EXPECT_EQ(seriesLayout.xAxis, 10006);
}

// The session's events: 1, 2 and 3 redraw the discharge series whatever their
// argument (event 3 with 1 too), 12 only when a redraw is pending, others never.
TEST_F(StationSeriesHandlersTest, DischargeSeriesFollowsTheStationSession) {
    TransectList list(TransectStatisticsForm::kStationary);
    FillMeasurements(list);
    GraphLayout layout{kSeriesGraphId, 10035, kTotalDischarge, 10000, 10000, 2, 2};
    StationDischargeSeriesHandler series;
    series.CreateLayers(&catalog, Plot());
    series.SetLayout(&layout);
    series.SetStationSession(&session);
    series.SetTransectList(&list);

    struct Row {
        int32_t event, a;
        bool redraws;
    } rows[] = {{1, 0, true},   {2, 0, true},   {3, 1, true}, {3, 0, true},
                {12, 0, false}, {10, 0, false}, {4, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "event " << row.event << " a " << row.a);
        series.leftBars()->Clear();
        session.Notify(row.event, row.a, 0);
        EXPECT_EQ(!series.leftBars()->Elements().empty(), row.redraws);
    }
    // Hidden, an update is only marked; event 12 brings it once shown.
    parent.Show(false);
    series.leftBars()->Clear();
    session.Notify(3, 0, 0);
    EXPECT_TRUE(series.needsUpdate());
    parent.Show(true);
    session.Notify(12, 0, 0);
    EXPECT_FALSE(series.needsUpdate());
    EXPECT_EQ(series.leftBars()->Elements().size(), 4u);

    // The bars' heights are the measurements' total discharge, the axis title its caption.
    double expected = 0;
    int32_t precision = 0;
    ASSERT_TRUE(catalog.ReadTransectValue(list.GetItem(2)->record, kTotalDischarge, 0, expected,
                                          precision));
    EXPECT_DOUBLE_EQ(expected, 3.0);
    const auto* bar = dynamic_cast<const RectangleElement*>(series.leftBars()->Elements()[2].get());
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->y1, float(expected));
    EXPECT_EQ(series.GetGraph()->GetYAxis().title(),
              catalog.GetCaptionById(kTotalDischarge, true, false, -1, 0));
}

// The CTD page's graphs: every cast of the session in turn, a cast whose box is cleared
// keeps its colour but is not drawn; toggling a box tells the session's listeners.
TEST_F(StationSeriesHandlersTest, CtdGraphsDrawTheShownCastsAndFollowTheirBoxes) {
    session.CtdCasts().push_back(SeriesTestCast(12.0, 6, true));
    session.CtdCasts().push_back(SeriesTestCast(16.0, 8, true));
    session.CtdCasts().push_back(SeriesTestCast(20.0, 4, false));
    StationCtdGraphs graphs;
    ASSERT_TRUE(graphs.Create(catalog, parent));
    graphs.Place({0, 0, kWidth, kHeight});
    EXPECT_EQ(catalog.ListenerCount(), 3u);
    graphs.Plot(session);

    StationCtdGraphHandler& temperature = *graphs.Temperature();
    EXPECT_EQ(temperature.parameter(), kCtdTemperature);
    EXPECT_EQ(graphs.Salinity()->parameter(), kCtdSalinity);
    EXPECT_EQ(graphs.SoundSpeed()->parameter(), kCtdSoundSpeed);
    EXPECT_EQ(temperature.lineLayer()->Series().size(), 2u) << "the hidden cast is not drawn";
    EXPECT_EQ(temperature.colorIndex(), 2) << "but it takes its colour";
    // The temperature axis covers both shown casts (11 to 16 degC), the depth the
    // deeper one.
    EXPECT_LE(temperature.xRange().first, 11.0);
    EXPECT_GE(temperature.xRange().second, 16.0);
    EXPECT_GE(std::max(temperature.yRange().first, temperature.yRange().second), 4.0);

    int toggles = 0;
    struct Counter final : SessionEventHandler {
        int* count;
        explicit Counter(int* c) : count(c) {}
        int32_t OnSessionEvent(int32_t event, int32_t a, int32_t) override {
            if (event == kSessionTabSelection && a == StationCtdGraphs::kCastToggled) ++*count;
            return 0;
        }
    } counter(&toggles);
    session.AddEventHandler(&counter);
    EXPECT_TRUE(ToggleStationCtdCast(session, 2));
    EXPECT_TRUE(ToggleStationCtdCast(session, 0));
    EXPECT_FALSE(ToggleStationCtdCast(session, 3)) << "no such cast";
    EXPECT_FALSE(ToggleStationCtdCast(session, -1));
    session.RemoveEventHandler(&counter);
    EXPECT_EQ(toggles, 2);
    graphs.Plot(session);
    EXPECT_EQ(temperature.lineLayer()->Series().size(), 2u) << "casts 2 and 3 now";
    EXPECT_GE(temperature.xRange().second, 20.0);

    // The catalogue's events reach the graphs' own rule, which draws nothing: only
    // AddCast changes the picture.
    catalog.Notify(1, 0, u"text");
    catalog.Notify(5, kCtdTemperature, u"text");
    EXPECT_EQ(temperature.lineLayer()->Series().size(), 2u);
}

}  // namespace
}  // namespace tessaro

// The station time series, the station track and the transect page's layout over a
// synthetic section (tests/support/station_section.h): the track handler's context
// menu and events, the handlers rendered to a picture and checked at chosen pixels,
// and the five-graph page with its stored axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "plot/element_layer.h"
#include "plot/graphics_elements.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "plot/time_series_rules.h"
#include "plot/track_legend_layer.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "stationary/graphs/station_series_builder.h"
#include "stationary/graphs/station_track_builder.h"
#include "stationary/graphs/station_transect_layout.h"
#include "stationary/station_parameter_catalog.h"
#include "stationary/station_session.h"
#include "stationary/station_strings.h"
#include "stationary/ui/station_plot_pages.h"
#include "stationary/ui/station_time_series_handler.h"
#include "stationary/ui/station_track_handler.h"
#include "tests/stationary/graphs/station_plots_fixture.h"
#include "tests/support/station_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using namespace station_id;
using test::StationPlotsTest;

// ---- the handlers in windows -----------------------------------------------------------

class StationPlotHandlersTest : public StationPlotsTest {
protected:
    static constexpr int kWidth = 800, kHeight = 400;

    void SetUp() override {
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Plots", ui::kStyleVisible);
        hidden.Create(nullptr, {0, 0, kWidth, kHeight}, "Hidden", 0);
        session.name = "Section-1";
        session.Model().stations.records = test::PlotSection();
    }
    void TearDown() override { ui::SetMenuHook({}); }
    std::unique_ptr<StationTrackHandler> Track(ui::Window& owner, GraphLayout& l) {
        auto h = CreateStationTrackHandler(&catalog, &owner, &session, &l, &font);
        if (h && h->GetGraph()) h->GetGraph()->Move({0, 0, kWidth, kHeight});
        if (h) h->AddTrack(2, 0);
        return h;
    }
    static uint32_t ColorAt(const IGraph& graph, const AxisRange& x, const AxisRange& y, double dx,
                            double dy) {
        const ui::Rect plot = graph.plotRect();
        const int px = plot.left + int((dx - x.first) / (x.second - x.first) * plot.Width());
        const int py = plot.top + int((dy - y.first) / (y.second - y.first) * plot.Height());
        return graph.Picture().GetPixel(px, py).argb & 0xFFFFFF;
    }

    ui::Window parent, hidden;
    ui::Font font = PlotFont(catalog.Font());
    StationSession session;
    GraphLayout trackLayout{0x250, kNone, kNone, kNone, kNone, -2, 2};
    GraphLayout otherLayout{0x251, kNone, kNone, kNone, kNone, -2, 2};
};

TEST_F(StationPlotHandlersTest, TrackMenuMovesTheLegendAndSwitchesTrueVelocity) {
    auto track = Track(hidden, trackLayout);
    auto other = Track(hidden, otherLayout);
    ASSERT_TRUE(track && other);
    // Hidden plots only mark a refresh: which one was asked for shows.
    std::vector<std::string> items;
    ui::SetMenuHook([&](const ui::Menu& menu) {
        for (const auto& item : menu.Items())
            if (!item.separator) items.push_back(item.text);
        return int(StationTrackHandler::kCmdLegendNone + 4);  // "Bottom Right"
    });
    IGraph& g = *track->GetGraph();
    const ui::Rect plot = g.plotRect();
    ASSERT_TRUE(track->ShowMenu((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
    EXPECT_EQ(items,
              (std::vector<std::string>{"True Velocity", "Legend Position", "Save to Clipboard"}));
    EXPECT_EQ(trackLayout.legendPos, 4);
    EXPECT_TRUE(track->needsUpdate());
    EXPECT_FALSE(other->needsUpdate()) << "only this plot refreshes";

    track->RunCommand(StationTrackHandler::kCmdTrueVelocity);
    EXPECT_EQ(catalog.GetDisplaySettings().trueVelocity, 1);
    EXPECT_TRUE(other->needsUpdate()) << "every plot refreshes";

    // Outside the window: no menu.
    int menus = 0;
    ui::SetMenuHook([&](const ui::Menu&) { return ++menus, 0; });
    EXPECT_FALSE(track->ShowMenu(-50, -50));
    EXPECT_EQ(menus, 0);
}

TEST_F(StationPlotHandlersTest, TrackAndTimeSeriesRenderTheirStations) {
    catalog.GetDisplaySettings().trueVelocity = 1;
    auto track = Track(parent, trackLayout);
    ASSERT_TRUE(track);
    session.Notify(kStationEventDataChanged);
    ASSERT_FALSE(track->needsUpdate());
    IGraph& g = *track->GetGraph();
    ui::demo::Pump();
    // The blue arrow of the station at 5 m, halfway up; the tagline at 0.
    EXPECT_EQ(ColorAt(g, track->xRange(), track->yRange(), 5.0, 0.3), 0x0000FFu);
    EXPECT_EQ(ColorAt(g, track->xRange(), track->yRange(), 2.5, 0.0), 0x000000u);
    EXPECT_EQ(ColorAt(g, track->xRange(), track->yRange(), 3.5, 0.5), 0xFFFFFFu);

    GraphLayout seriesLayout{0xc40, kLocation, kPercentDischarge, kNone, kNone, -2, 2};
    auto series = CreateStationTimeSeriesHandler(&catalog, &parent, &session, &seriesLayout, &font);
    ASSERT_TRUE(series && series->GetGraph());
    series->GetGraph()->Move({0, 0, kWidth, kHeight});
    series->Update();
    ASSERT_FALSE(series->left().elements->Elements().empty());
    EXPECT_TRUE(series->right().elements->Elements().empty());
    EXPECT_FALSE(series->rightGrid()->visible()) << "a left quantity hides the right grid";
    const auto& bar = static_cast<const RectangleElement&>(*series->left().elements->Elements()[1]);
    EXPECT_NE(ColorAt(*series->GetGraph(), series->xRange(), series->yRange(), 5.0, bar.y1 / 2),
              0xFFFFFFu)
        << "the bar of the station at 5 m is filled";
    // Event 3 with -5: the common x parameter.
    catalog.GetDisplaySettings().xAxisParameter = kSample;
    catalog.Notify(3, -5);
    EXPECT_EQ(seriesLayout.xAxis, kSample);
}

TEST_F(StationPlotHandlersTest, TransectPageKeepsStoredAxesAndPlacesItsGraphs) {
    // A user's earlier choice for the first profile survives; the others get defaults.
    TabWindowLayout& stored = catalog.GetDisplaySettings().GetTabWindowLayout(0x200);
    stored.GetGraphLayout(0x200 | 0 | kStationProfileBits, kVelocity, kDepth, kNone, kNone, -2);
    StationTransectPage page(&catalog, &session);
    ASSERT_TRUE(
        page.Create(&parent, {0, 0, 604, 304}, "Transect", ui::kStyleVisible | ui::kStyleChild));
    ASSERT_EQ(page.GraphCount(), 5u);
    EXPECT_EQ(page.GraphAt(0)->layout()->xAxis, kVelocity);
    EXPECT_EQ(page.GraphAt(1)->layout()->xAxis, kNormalVelocity);
    EXPECT_EQ(page.GraphAt(1)->layout()->graphId, 0x200 | 1 | kStationProfileBits);
    EXPECT_EQ(page.GraphAt(2)->layout()->graphId, 0x200 | 2 | kStationTrackBits);
    EXPECT_EQ(page.GraphAt(3)->layout()->yAxisLeft, kPercentDischarge);
    EXPECT_EQ(page.GraphAt(4)->layout()->zAxis, kNormalVelocity);
    EXPECT_EQ(page.GraphAt(2)->GetGraph()->GetText(), "Track");
    page.Move({0, 0, 604, 304});
    const ui::Rect track = page.GraphAt(2)->GetGraph()->GetClientRect();
    EXPECT_EQ(track.bottom - track.top, 25);
    EXPECT_EQ(page.GraphAt(4)->GetGraph()->GetClientRect().bottom, 100);
}

}  // namespace
}  // namespace tessaro

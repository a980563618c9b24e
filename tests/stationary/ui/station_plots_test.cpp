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

#include "base/collection_data.h"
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
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_series_builder.h"
#include "stationary/graphs/station_track_builder.h"
#include "stationary/graphs/station_transect_layout.h"
#include "stationary/measurement/station_session.h"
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
    // Size of the parent window and of the graphs the fixture moves into it. The pixel checks go
    // through plotRect() and the axis ranges, so they hold no coordinates that depend on these
    // numbers.
    static constexpr int kWidth = 800, kHeight = 400;

    void SetUp() override {
        parent.Create(nullptr, {0, 0, kWidth, kHeight}, "Plots", ui::kStyleVisible);
        session.name = "Section-1";
        session.Model().stations.records = test::PlotSection();
    }
    // The hooks the tests install capture their locals by reference, and the hook is set through a
    // free function that outlives the test body. Clearing it here, which gtest also does after a
    // failed ASSERT, keeps a later menu from calling into a dead frame.
    void TearDown() override { ui::SetMenuHook({}); }
    // Returns null when the factory does, so callers assert on the result before using it. The
    // handler gets plain pointers to the catalog, session, layout and font, so the layout passed
    // in has to outlive it; the fixture's own layouts do.
    std::unique_ptr<StationTrackHandler> Track(ui::Window& owner, GraphLayout& l) {
        auto h = CreateStationTrackHandler(&catalog, &owner, &session, &l, &font);
        if (h && h->GetGraph()) h->GetGraph()->Move({0, 0, kWidth, kHeight});
        if (h) h->AddTrack(2, 0);
        return h;
    }
    // Maps an axis value linearly to a pixel of the rendered picture: x.first lies at the plot's
    // left edge and y.first at its top. With an axis of 0 to 10 on a plot 700 pixels wide starting
    // at 50, dx = 5 reads column 50 + 350 = 400. The range must not be empty, as its length is the
    // divisor, and the point must lie inside it.
    static uint32_t ColorAt(const IGraph& graph, const AxisRange& x, const AxisRange& y, double dx,
                            double dy) {
        const ui::Rect plot = graph.plotRect();
        const int px = plot.left + int((dx - x.first) / (x.second - x.first) * plot.Width());
        const int py = plot.top + int((dy - y.first) / (y.second - y.first) * plot.Height());
        // The mask drops the alpha byte and leaves 0xRRGGBB, which the colour tests below rely on
        // when they shift by 16 without a mask.
        return graph.Picture().GetPixel(px, py).argb & 0xFFFFFF;
    }

    ui::Window parent;
    // Built from the catalog the base fixture holds, which is constructed before any member here.
    ui::Font font = PlotFont(catalog.Font());
    StationSession session;
    // The two layouts differ only in their first value. Each plot gets its own, so a legend moved
    // in one can be told from the other.
    GraphLayout trackLayout{0x250, kNone, kNone, kNone, kNone, -2, 2};
    GraphLayout otherLayout{0x251, kNone, kNone, kNone, kNone, -2, 2};
};

// Counts its refreshes.
struct CountingTrack : StationTrackHandler {
    // Counts first and then runs the real refresh, so the plot still changes as it would without
    // the counter.
    void Update() override {
        ++updates;
        StationTrackHandler::Update();
    }
    int updates = 0;
};

// Both plots share the catalog and the session but not the layout. The legend position is stored
// in the layout, so it touches one plot; true velocity is stored in the catalog's display
// settings, so it reaches both.
TEST_F(StationPlotHandlersTest, TrackMenuMovesTheLegendAndSwitchesTrueVelocity) {
    CountingTrack track, other;
    for (CountingTrack* t : {&track, &other}) {
        // Assembled by hand because the factory returns a plain StationTrackHandler, which would
        // not count. The graph is sized before it is moved into the handler, since the local
        // pointer is empty afterwards.
        auto graph = CreateGraph(&parent, &font, false);
        ASSERT_TRUE(graph);
        graph->Move({0, 0, kWidth, kHeight});
        t->CreateLayers(&catalog, std::move(graph));
        t->SetLayout(t == &track ? &trackLayout : &otherLayout);
        t->SetStationSession(&session);
        t->AddTrack(2, 0);
    }
    session.Notify(kStationEventDataChanged);
    std::vector<std::string> items;
    // Takes the user's place: it receives the menu, notes its item texts and returns the id of the
    // chosen command.
    ui::SetMenuHook([&](const ui::Menu& menu) {
        for (const auto& item : menu.Items())
            if (!item.separator) items.push_back(item.text);
        // Legend commands are numbered from kCmdLegendNone by position, so an offset of 4 has to
        // arrive as legendPos 4 and as corner 4 in the legend layer.
        return int(StationTrackHandler::kCmdLegendNone + 4);  // "Bottom Right"
    });
    // Read after the session's event, so the refreshes that event caused are not charged to the
    // menu command.
    const int before = other.updates;
    IGraph& g = *track.GetGraph();
    const ui::Rect plot = g.plotRect();
    ASSERT_TRUE(track.ShowMenu((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
    // The list holds only the top level: "Bottom Right" is not in it, though its command was
    // chosen.
    EXPECT_EQ(items,
              (std::vector<std::string>{"True Velocity", "Legend Position", "Save to Clipboard"}));
    EXPECT_EQ(trackLayout.legendPos, 4);
    EXPECT_EQ(track.legendLayer()->corner, 4) << "this plot refreshed";
    EXPECT_EQ(other.updates, before) << "only this plot refreshes";

    // Runs the command without a menu. The other plot's count must rise by exactly one from the
    // same starting value, which also shows that the legend change added nothing.
    track.RunCommand(StationTrackHandler::kCmdTrueVelocity);
    EXPECT_EQ(catalog.GetDisplaySettings().trueVelocity, 1);
    EXPECT_EQ(other.updates, before + 1) << "every plot refreshes";

    // Outside the plot window: no menu.
    int menus = 0;
    // The comma expression counts the call and then returns 0, so a count of zero below means the
    // hook was never reached.
    ui::SetMenuHook([&](const ui::Menu&) { return ++menus, 0; });
    EXPECT_FALSE(track.ShowMenu(-50, -50));
    EXPECT_EQ(menus, 0);
}

TEST_F(StationPlotHandlersTest, TrackAndTimeSeriesRenderTheirStations) {
    catalog.GetDisplaySettings().trueVelocity = 1;
    auto track = Track(parent, trackLayout);
    ASSERT_TRUE(track);
    // The event, not a direct Update call, has to refresh the track; needsUpdate() confirms it
    // before any pixel is read.
    session.Notify(kStationEventDataChanged);
    ASSERT_FALSE(track->needsUpdate());
    IGraph& g = *track->GetGraph();
    ui::demo::Pump();
    // The blue arrow of the station at 5 m, halfway up; the tagline at 0; neither
    // between the stations.
    const auto blue = [](uint32_t c) {
        // Blue is the low byte, green the middle and red the top one. 0x0000FF passes, while
        // 0x000080 fails the first comparison.
        return (c & 0xFF) > 0xC0 && (c >> 8 & 0xFF) < 0x40 && (c >> 16) < 0x40;
    };
    const auto dark = [](uint32_t c) {
        // All three channels must be below 0x80, so black passes and 0x0000FF does not: no pixel
        // can count as both blue and dark.
        return (c & 0xFF) < 0x80 && (c >> 8 & 0xFF) < 0x80 && (c >> 16) < 0x80;
    };
    EXPECT_TRUE(blue(ColorAt(g, track->xRange(), track->yRange(), 5.0, 0.3)));
    EXPECT_TRUE(dark(ColorAt(g, track->xRange(), track->yRange(), 2.5, 0.0)));
    const uint32_t between = ColorAt(g, track->xRange(), track->yRange(), 3.6, 0.45);
    EXPECT_FALSE(blue(between) || dark(between)) << std::hex << between;

    GraphLayout seriesLayout{0xc40, kLocation, kPercentDischarge, kNone, kNone, -2, 2};
    auto series = CreateStationTimeSeriesHandler(&catalog, &parent, &session, &seriesLayout, &font);
    ASSERT_TRUE(series && series->GetGraph());
    series->GetGraph()->Move({0, 0, kWidth, kHeight});
    // This handler was created after the session's event above, so it is filled by a direct call.
    series->Update();
    ASSERT_FALSE(series->left().elements->Elements().empty());
    EXPECT_TRUE(series->right().elements->Elements().empty());
    EXPECT_FALSE(series->rightGrid()->visible()) << "a left quantity hides the right grid";
    // The cast is unchecked, so element 1 has to be the rectangle of the station at 5 m. Half of
    // y1 is a height inside the bar, away from its top edge.
    const auto& bar = static_cast<const RectangleElement&>(*series->left().elements->Elements()[1]);
    EXPECT_NE(ColorAt(*series->GetGraph(), series->xRange(), series->yRange(), 5.0, bar.y1 / 2),
              0xFFFFFFu)
        << "the bar of the station at 5 m is filled";
    // Event 3 with -5: the common x parameter.
    catalog.GetDisplaySettings().xAxisParameter = kSample;
    // The setting alone changes no layout; the event makes the handler copy it into its own, which
    // started with kLocation.
    catalog.Notify(3, -5);
    EXPECT_EQ(seriesLayout.xAxis, kSample);
}

TEST_F(StationPlotHandlersTest, TransectPageKeepsStoredAxesAndPlacesItsGraphs) {
    {
        // The inner scope destroys the page before the settings are saved, so the changed quantity
        // has to survive in the catalog and not in the page.
        StationTransectPage page(&catalog, &session);
        ASSERT_TRUE(page.Create(&parent, {0, 0, 604, 304}, "Transect",
                                ui::kStyleVisible | ui::kStyleChild));
        ASSERT_EQ(page.GraphCount(), 5u);
        EXPECT_EQ(page.GraphAt(0)->layout()->xAxis, kSnr);
        EXPECT_EQ(page.GraphAt(1)->layout()->xAxis, kNormalVelocity);
        EXPECT_EQ(page.GraphAt(1)->layout()->graphId, 0x200 | 1 | kStationProfileBits);
        EXPECT_EQ(page.GraphAt(2)->layout()->graphId, 0x200 | 2 | kStationTrackBits);
        EXPECT_EQ(page.GraphAt(3)->layout()->yAxisLeft, kPercentDischarge);
        EXPECT_EQ(page.GraphAt(4)->layout()->zAxis, kNormalVelocity);
        EXPECT_EQ(page.GraphAt(2)->GetGraph()->GetText(), "Track");
        page.Move({0, 0, 604, 304});
        ui::demo::Pump();
        // 300 pixels after the margin: 150, 25, 25, 100.
        EXPECT_EQ(page.GraphAt(0)->GetGraph()->GetClientRect().bottom, 150);
        EXPECT_EQ(page.GraphAt(2)->GetGraph()->GetClientRect().bottom, 25);
        EXPECT_EQ(page.GraphAt(3)->GetGraph()->GetClientRect().bottom, 25);
        EXPECT_EQ(page.GraphAt(4)->GetGraph()->GetClientRect().bottom, 100);
        // The user picks another quantity for the first profile.
        page.GraphAt(0)->layout()->xAxis = kVelocity;
    }
    // Saved and read back by the next start: the choice holds, the others keep theirs.
    VexLib::CollectionRef node;
    ASSERT_EQ(catalog.SaveSettings(node), 1);
    // A second catalog with its own localizer shares nothing with the first but the saved node, so
    // kVelocity below can only come from there.
    Localizer otherLocalizer;
    StationParameterCatalog restarted{otherLocalizer, 0};
    restarted.LoadSettings(node);
    StationTransectPage page(&restarted, &session);
    ASSERT_TRUE(
        page.Create(&parent, {0, 0, 604, 304}, "Transect", ui::kStyleVisible | ui::kStyleChild));
    ASSERT_EQ(page.GraphCount(), 5u);
    EXPECT_EQ(page.GraphAt(0)->layout()->xAxis, kVelocity);
    EXPECT_EQ(page.GraphAt(1)->layout()->xAxis, kNormalVelocity);
}

// Every label a transect page graph draws (its axes' tick labels and the track's grid
// labels) keeps clear of the others and inside its plot window, for twelve stations
// across 30 m: at the size of a session window on a 1280 x 1024 screen (a 44-pixel
// track and percent strip, a percent plot 10 pixels high), at the smallest layout
// (25-pixel strips) and on a large screen.
TEST_F(StationPlotHandlersTest, TransectPageLabelsNeverRunIntoEachOther) {
    // Positions run from 2.5 to 30 in steps of 2.5, and the second argument from 1.0 to 2.1.
    std::vector<test::SectionStation> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(test::PlotStationAt(2.5 * i + 2.5, 1.0 + 0.1 * i));
    session.Model().stations.records = test::MakeStations(twelve);
    auto& records = session.Model().stations.records;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].data.movingResult.rotatedMeanVelocityInMs[0] = 0.1f;
        // Runs from -0.4 at the first station to -0.62 at the twelfth, so the values are negative
        // and differ from station to station.
        records[i].data.movingResult.rotatedMeanVelocityInMs[1] = float(-0.4 - 0.02 * double(i));
    }
    struct Size {
        int width, height;
        int strip;  // the track and percent strips' height
    };
    // The strips take a twelfth of the height less 4 pixels: 528 / 12 = 44 and 300 / 12 = 25. The
    // largest page would give 900 / 12 = 75, but 60 is expected, so that share does not hold at
    // every size.
    for (const Size size : {Size{864, 532, 44}, Size{604, 304, 25}, Size{1204, 904, 60}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        // Declared before the page, so the page is destroyed before the window it is a child of.
        ui::Window frame;
        ASSERT_TRUE(frame.Create(nullptr, {0, 0, size.width, size.height}, "Frame", ui::kStyleVisible));
        StationTransectPage page(&catalog, &session);
        ASSERT_TRUE(page.Create(&frame, {0, 0, size.width, size.height}, "Transect",
                                ui::kStyleVisible | ui::kStyleChild));
        page.Move({0, 0, size.width, size.height});
        session.Notify(kStationEventDataChanged);
        ui::demo::Pump();
        ASSERT_EQ(page.GraphCount(), 5u);
        EXPECT_EQ(page.GraphAt(3)->GetGraph()->GetClientRect().bottom, size.strip);
        for (size_t i = 0; i < page.GraphCount(); ++i) {
            IGraph& g = *page.GraphAt(i)->GetGraph();
            SCOPED_TRACE(g.GetText() + " " + std::to_string(i));
            g.Redraw();
            std::vector<DrawnLabel> labels;
            // The casts give the braced list one element type, which the loop needs because the x
            // and y axes are of different classes.
            for (const IAxis* axis : {static_cast<const IAxis*>(&g.GetXAxis()),
                                      static_cast<const IAxis*>(&g.GetYAxis()),
                                      static_cast<const IAxis*>(&g.GetRightYAxis())})
                labels.insert(labels.end(), axis->drawnLabels().begin(), axis->drawnLabels().end());
            // A graph without a grid layer of this name yields null and is checked by its axis
            // labels alone.
            if (const GridLayer* grid = g.FindLayerAs<GridLayer>("gridlayer"))
                labels.insert(labels.end(), grid->drawnLabels().begin(), grid->drawnLabels().end());
            const ui::Rect c = g.GetClientRect();
            for (size_t a = 0; a < labels.size(); ++a) {
                const ui::RectF& box = labels[a].box;
                EXPECT_TRUE(box.x >= float(c.left) && box.y >= float(c.top) &&
                            box.x + box.width <= float(c.right) && box.y + box.height <= float(c.bottom))
                    << "\"" << labels[a].text << "\" at " << box.x << ", " << box.y << " in " << c.right
                    << " x " << c.bottom;
                // Starting at a + 1 compares each pair once and no label with itself: six labels
                // make 15 pairs.
                for (size_t b = a + 1; b < labels.size(); ++b)
                    EXPECT_FALSE(LabelBoxesOverlap(box, labels[b].box))
                        << "\"" << labels[a].text << "\" at " << box.y << " and \"" << labels[b].text
                        << "\" at " << labels[b].box.y;
            }
            // Where there is room the labels stay: the contour keeps several on each
            // axis.
            if (i == 4) {
                // The checks above also pass when nothing is drawn, so this minimum keeps a graph
                // from meeting them by dropping its labels.
                EXPECT_GE(g.GetXAxis().drawnLabels().size(), 3u);
                EXPECT_GE(g.GetYAxis().drawnLabels().size(), 3u);
            }
        }
    }
}

// The time-series page's five plots at the size of a session window on a 1280 x 1024
// screen: a side axis's title longer than its plot window is high ("Normal Velocity
// (m/s)", "Depth Reference Code") reads from its start, cut with an ellipsis at its
// end, and stays inside the window; a title that fits is drawn whole.
TEST_F(StationPlotHandlersTest, TimeSeriesTitlesStayInsideTheirPlotWindows) {
    std::vector<test::SectionStation> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(test::PlotStationAt(2.5 * i + 2.5, 1.0 + 0.1 * i));
    session.Model().stations.records = test::MakeStations(twelve);
    ui::Window frame;
    ASSERT_TRUE(frame.Create(nullptr, {0, 0, 864, 532}, "Frame", ui::kStyleVisible));
    StationTimeSeriesPage page(&catalog, &session);
    ASSERT_TRUE(page.Create(&frame, {0, 0, 864, 532}, "Time Series", ui::kStyleVisible | ui::kStyleChild));
    page.Move({0, 0, 864, 532});
    session.Notify(kStationEventDataChanged);
    ui::demo::Pump();
    ASSERT_EQ(page.GraphCount(), 5u);
    // Counts the shortened titles, so the test fails if the ellipsis branch below was never taken.
    int cut = 0;
    for (size_t i = 0; i < page.GraphCount(); ++i) {
        IGraph& g = *page.GraphAt(i)->GetGraph();
        g.Redraw();
        const ui::Rect c = g.GetClientRect();
        for (const YAxis* axis : {&g.GetYAxis(), &g.GetRightYAxis()}) {
            const std::string title = Utf16ToUtf8(axis->title());
            SCOPED_TRACE(std::to_string(i) + " \"" + title + "\"");
            // An axis without a title draws none, and the check for drawn text below would fail on
            // it.
            if (title.empty()) continue;
            const DrawnLabel& drawn = axis->drawnTitle();
            ASSERT_FALSE(drawn.text.empty());
            const ui::RectF& box = drawn.box;
            EXPECT_TRUE(box.x >= float(c.left) && box.y >= float(c.top) &&
                        box.x + box.width <= float(c.right) + 0.5f && box.y + box.height <= float(c.bottom) + 0.5f)
                << box.x << ", " << box.y << " " << box.width << " x " << box.height << " in " << c.right << " x "
                << c.bottom;
            if (drawn.text == title) continue;
            ++cut;
            const std::string ellipsis = "\u2026";
            // Guards the subtraction in the next statement, whose unsigned result would wrap if
            // the text were shorter than the ellipsis, and demands that some of the title is left.
            // Sizes are in bytes, so the whole multi-byte ellipsis is removed.
            ASSERT_GT(drawn.text.size(), ellipsis.size());
            const std::string kept = drawn.text.substr(0, drawn.text.size() - ellipsis.size());
            EXPECT_EQ(drawn.text.substr(kept.size()), ellipsis);
            // With a start position of 0, rfind can match only at the beginning, so this is a
            // prefix test: "Normal Vel" kept from "Normal Velocity (m/s)" gives 0, while a piece
            // from the middle gives npos.
            EXPECT_EQ(title.rfind(kept, 0), 0u) << drawn.text;
        }
    }
    EXPECT_GT(cut, 0) << "every title fitted: the case shows nothing";
}

}  // namespace
}  // namespace tessaro

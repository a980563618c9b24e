// The time-series and transect pages: their rows, the plots they make with the stored
// or default axes of their layouts, the transect page's lined-up plot areas, and that
// the plots (not the page) follow the session, also over many redraws.
#include <gtest/gtest.h>
#include <malloc.h>

#include "app/ui/tab_wnd_plots.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "plot/contour_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/time_series_handler.h"
#include "plot/ui/track_handler.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(StackPlotRows, RowsOfTheIntegerQuotientWithTheRestLeftAtTheBottom) {
    struct Case {
        const char* what;
        ui::Rect client;
        int count;
        int height;  // of every row
    };
    const Case cases[] = {
        {"301 pixels in five plots", {0, 0, 800, 305}, 5, 60},
        {"three plots of a 600-pixel page", {0, 0, 800, 600}, 3, 198},
        {"one plot takes it all", {0, 0, 400, 104}, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ui::Rect> rows = StackPlotRows(c.client, 2, c.count);
        ASSERT_EQ(rows.size(), size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(rows[size_t(i)],
                      (ui::Rect{2, 2 + i * c.height, c.client.right - 2, 2 + (i + 1) * c.height}));
        }
    }
    // 301 = 5 x 60 + 1: the pixel left over stays empty below the last plot.
    EXPECT_EQ(StackPlotRows({0, 0, 800, 305}, 2, 5).back().bottom, 302);
    EXPECT_TRUE(StackPlotRows({0, 0, 800, 305}, 2, 0).empty());
}

class PlotPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog.BuildLegendItems();
        ASSERT_TRUE(parent.Create(nullptr, {0, 0, 800, 600}, "session", ui::kStyleVisible));
    }
    // The page created, shown and laid out in a client of 800 x height.
    void Open(PlotStackPage& page, int32_t kind, int height) {
        page.Init(kind, 0, "page", " ", &catalog, nullptr, &session, 1);
        ASSERT_TRUE(page.Create(&parent, {0, 0, 800, height}, "page", ui::kStyleChild));
        page.Show();
        page.Move({0, 0, 800, height - 1});
        page.Move({0, 0, 800, height});
    }
    bool Fill() {
        return transect.Record(session.Transect(), [](int32_t, SampleRecord&) {});
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"file", u"title", nullptr, nullptr};
    SyntheticTransect transect;
    ui::Window parent;
};

TEST_F(PlotPagesTest, TheTimeSeriesPageStacksItsFivePlotsWithTheirDefaultOrStoredAxes) {
    catalog.GetDisplaySettings().xAxisParameter = 10035;  // "Sample"
    // Plot 3 was set to show salinity on its right axis in an earlier run.
    TabWindowLayout& stored = catalog.GetDisplaySettings().GetTabWindowLayout(3072);
    stored.GetGraphLayout(3072 | 2 | 0x40, 10056, 10043, 10000, 10000, -2).yAxisRight = 10006;

    TabWndTimeSeries page;
    ASSERT_NO_FATAL_FAILURE(Open(page, TabWndTimeSeries::kPageId, 305));
    ASSERT_EQ(page.GraphCount(), 5u);
    struct Expect {
        int32_t id, x, left, right;
    };
    const Expect expected[] = {
        {0xC40, 10035, 10099, 10100}, {0xC41, 10035, 10058, 10064},
        {0xC42, 10056, 10043, 10006},  // the stored choice, not the defaults
        {0xC43, 10035, 10116, 10113}, {0xC44, 10035, 10002, 10003},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* plot = dynamic_cast<TimeSeriesHandler*>(page.GraphAt(i));
        ASSERT_NE(plot, nullptr);
        const GraphLayout* layout = plot->layout();
        EXPECT_EQ(layout->graphId, expected[i].id);
        EXPECT_EQ(layout->xAxis, expected[i].x);
        EXPECT_EQ(layout->yAxisLeft, expected[i].left);
        EXPECT_EQ(layout->yAxisRight, expected[i].right);
        EXPECT_EQ(layout->zAxis, 10000);
        EXPECT_EQ(layout->component, -2);
        EXPECT_EQ(plot->stepFilter(), TimeSeriesHandler::kSkipEdges);
        IGraph* graph = plot->GetGraph();
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetText(), "TimeSeries");
        // 301 pixels between the margins: five rows of 60.
        const ui::Rect at = graph->GetWindowRect();
        EXPECT_EQ(at.Height(), 60);
        EXPECT_EQ(at.Width(), 796);
    }
    EXPECT_EQ(stored.graphs.size(), 5u) << "the four missing layouts appended";
    // The plots listen themselves; the page and its plots go with its window.
    EXPECT_EQ(session.HandlerCount(), 6u);
    page.Destroy();
    EXPECT_EQ(page.GraphCount(), 0u);
    EXPECT_EQ(session.HandlerCount(), 0u);
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

TEST_F(PlotPagesTest, TheTransectPageLinesUpTheDepthsTrackAndContour) {
    catalog.GetDisplaySettings().tracks.Add(2, 1);
    TabWndTransect page;
    ASSERT_NO_FATAL_FAILURE(Open(page, TabWndTransect::kPageId, 600));
    ASSERT_EQ(page.GraphCount(), 3u);
    TimeSeriesHandler* depths = page.Depths();
    TrackHandler* track = page.Track();
    ContourHandler* contour = page.Contour();
    ASSERT_TRUE(depths && track && contour);

    EXPECT_EQ(depths->layout()->graphId, 0x240);
    EXPECT_EQ(depths->layout()->xAxis, 10056);
    EXPECT_EQ(depths->layout()->yAxisLeft, 10099);
    EXPECT_EQ(depths->layout()->yAxisRight, 10100);
    EXPECT_EQ(depths->stepFilter(), TimeSeriesHandler::kSkipEdges);

    const GraphLayout* t = track->layout();
    EXPECT_EQ(t->graphId, 0x251);
    EXPECT_EQ((std::vector<int32_t>{t->xAxis, t->yAxisLeft, t->yAxisRight, t->zAxis}),
              (std::vector<int32_t>(4, 10000)));
    EXPECT_EQ(t->component, -2);
    EXPECT_EQ(track->stepFilter(), TrackBase::kWithoutEdges);
    EXPECT_TRUE(track->HasTrack(1, 2)) << "the catalogue's track list";
    EXPECT_EQ(track->GetGraph()->GetText(), "Track");

    const GraphLayout* c = contour->layout();
    EXPECT_EQ(c->graphId, 0x222);
    EXPECT_EQ(c->xAxis, 10056);
    EXPECT_EQ(c->yAxisLeft, 10059);
    EXPECT_EQ(c->yAxisRight, 10000);
    EXPECT_EQ(c->zAxis, 10084);
    EXPECT_EQ(c->component, 0);
    EXPECT_EQ(contour->GetGraph()->GetText(), "Contour");

    // Margins (0, 5, 0, 0) and axis bands (40, 0, 40, 30): the track takes both axis
    // widths, the contour the right one it does not draw.
    EXPECT_EQ(depths->GetGraph()->margins(), (ui::Rect{0, 5, 0, 0}));
    EXPECT_EQ(track->GetGraph()->margins(), (ui::Rect{40, 5, 40, 0}));
    EXPECT_EQ(contour->GetGraph()->margins(), (ui::Rect{0, 5, 40, 0}));

    // 596 pixels: three rows of 198, in list order.
    const ui::Rect rows[] = {depths->GetGraph()->GetWindowRect(),
                             track->GetGraph()->GetWindowRect(),
                             contour->GetGraph()->GetWindowRect()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].Height(), 198);
        if (i) {
            EXPECT_EQ(rows[i].top, rows[i - 1].bottom);
        }
    }
    page.Destroy();
    EXPECT_EQ(session.HandlerCount(), 0u);
}

TEST_F(PlotPagesTest, ThePagesIgnoreSessionEventsAndThePlotsRedrawThemselves) {
    catalog.AppendDefaultLists();
    TabWndTransect page;
    ASSERT_NO_FATAL_FAILURE(Open(page, TabWndTransect::kPageId, 600));
    ASSERT_TRUE(Fill());
    // Reaching the page itself: nothing drawn, nothing answered.
    EXPECT_EQ(page.OnSessionEvent(kSessionNewData, 0, 0), 0);
    EXPECT_TRUE(page.Depths()->leftLines()->Series().empty());
    EXPECT_TRUE(page.Contour()->contourLayer()->Columns().empty());
    // Through the session, every plot draws the transect (edges left out).
    session.Notify(kSessionNewData, 0, 0);
    const auto& depths = page.Depths()->leftLines()->Series();
    ASSERT_FALSE(depths.empty());
    size_t points = 0;
    for (const auto& s : depths) points += s->points.size();
    const size_t inTransect = size_t(transect.samples - 2 * transect.edgeSamples);
    EXPECT_EQ(points, inTransect);
    EXPECT_EQ(page.Contour()->contourLayer()->Columns().size(), inTransect);
    ASSERT_FALSE(page.Track()->Tracks().empty());
    EXPECT_FALSE(page.Track()->lineLayer()->Series().empty());
    page.Destroy();
}

// A transect keeps only the result on display in its samples; the page's track of that
// configuration draws from it without computing the three configurations left out (a
// whole pass over the transect, and three more results in every sample).
TEST_F(PlotPagesTest, TheTransectPageDrawsWithoutComputingTheConfigurationsLeftOut) {
    catalog.AppendDefaultLists();
    ASSERT_TRUE(Fill());
    ASSERT_EQ(session.Transect().configurations.size(), 4u);
    const ProcessedSample& middle = session.Transect().listB.At(transect.samples / 2)->processed;
    ASSERT_NE(middle.ResultAt(0), nullptr);
    ASSERT_EQ(middle.ResultAt(1), nullptr) << "the pass keeps one result";
    TabWndTransect page;
    ASSERT_NO_FATAL_FAILURE(Open(page, TabWndTransect::kPageId, 600));
    session.Notify(kSessionDataChanged, 0, 0);
    EXPECT_FALSE(page.Track()->lineLayer()->Series().empty());
    EXPECT_FALSE(page.Contour()->contourLayer()->Columns().empty());
    EXPECT_EQ(middle.ResultAt(1), nullptr) << "a configuration left out was computed";
    page.Destroy();
}

TEST_F(PlotPagesTest, TenThousandSampleRedrawsKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    catalog.AppendDefaultLists();
    transect.samples = 8;
    transect.edgeSamples = 2;
    ASSERT_TRUE(Fill());
    // The transect page holds one plot of each kind (the time-series page five of the
    // first): 10 000 new samples redraw it.
    TabWndTransect page;
    ASSERT_NO_FATAL_FAILURE(Open(page, TabWndTransect::kPageId, 305));
    SampleList& list = session.Transect().listB;
    const auto redraw = [&](int n) {
        for (int i = 0; i < n; ++i) {
            list.cursor = i % list.Count();
            session.Notify(kSessionNewData, 0, 0);
        }
    };
    redraw(500);
    const size_t before = mallinfo2().uordblks;
    redraw(10000);
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
    EXPECT_FALSE(page.Contour()->contourLayer()->Columns().empty());
    page.Destroy();
#endif
}

}  // namespace
}  // namespace tessaro

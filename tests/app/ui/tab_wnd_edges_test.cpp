// The edges page: where its lists and six plots go, its hidden statistics lists, the
// plots' bank filters and that stored axis choices stay.
#include <gtest/gtest.h>

#include "app/ui/tab_wnd_edges.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/profile_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Checks the edges page first as pure geometry and then as a live window. LayOutEdgesPage turns a
// client rectangle, a margin and a list-header height into rectangles for two lists and six plots.
// The page test stores a graph layout in the catalogue before Init, shows and sizes the page, and
// then reads lists, filters and axes back. The page listens to the session and the catalogue, so
// the test ends by checking that Destroy leaves no listener on either.
TEST(TabWndEdges, APageOf600PixelsLaysOutAsTheBandsSay) {
    const int h = 20;
    const EdgesPageLayout at = LayOutEdgesPage({0, 0, 800, 600}, 2, h);
    // H = 596, w = 398, q = 199: lists from 2 + h to 100, tracks to 398, the bottom row
    // from 398 to 596.
    EXPECT_EQ(at.leftList, (ui::Rect{2, 22, 398, 100}));
    // The lists leave 4 pixels between them and lie over the top of the two track plots, which
    // also start at 22; that works because the page keeps the lists hidden.
    EXPECT_EQ(at.rightList, (ui::Rect{402, 22, 798, 100}));
    EXPECT_EQ(at.graphs[0], (ui::Rect{2, 22, 400, 398}));
    EXPECT_EQ(at.graphs[1], (ui::Rect{400, 22, 798, 398}));
    // Each is 2 + k x 199, so the last plot ends at 599 + 199 = 798, the inner right edge.
    const int lefts[4] = {2, 201, 400, 599};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(at.graphs[size_t(2 + k)], (ui::Rect{lefts[k], 398, lefts[k] + 199, 596})) << k;
}

TEST(TabWndEdges, HiddenListsHoldTheirRowsAndThePlotsFilterTheirBank) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    catalog.unitSystem = kUnitsMetric;
    Session session(u"file", u"title", nullptr, nullptr);
    session.Transect().process = 1;
    // A contour layout stored from an earlier run.
    TabWindowLayout& stored = catalog.GetDisplaySettings().GetTabWindowLayout(2816);
    // A graph id is the page id combined with the plot's number in the low hex digit and its kind
    // in the next: 0x50 track, 0x30 profile, 0x20 contour. This one is plot 3, the left contour,
    // with z axis 10001 where the right contour, which has no stored layout, gets 10084.
    stored.GetGraphLayout(2816 | 3 | 0x20, 10057, 10059, 10000, 10001, 0).legendPos = 3;

    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 800, 600}, "session", ui::kStyleVisible));
    TabWndEdges page;
    page.Init(2816, 27079, "Edges", " ", &catalog, nullptr, &session, 1);
    ASSERT_TRUE(page.Create(&parent, {0, 0, 800, 600}, "TabWndEdges", ui::kStyleChild));
    // Hidden: a resize does nothing.
    const int before = page.Track(0)->GetGraph()->GetClientRect().Width();
    page.Move({0, 0, 800, 500});
    EXPECT_EQ(page.Track(0)->GetGraph()->GetClientRect().Width(), before) << "not laid out";
    page.Show();
    page.Move({0, 0, 800, 600});

    for (const int id : {TabWndEdges::kLeftListId, TabWndEdges::kRightListId}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(page.HasItem(id));
        EXPECT_FALSE(page.IsItemVisible(id));
        ASSERT_EQ(page.GetItemCount(id), 5);
        ASSERT_EQ(page.GetColumnCount(id), 5);
        EXPECT_EQ(page.GetColumnTitle(id, 4), "Std Dev");
        EXPECT_EQ(page.GetRowText(id, 0, 0), "Sample");
        EXPECT_EQ(page.GetRowText(id, 1, 0), "Depth (m)");
        EXPECT_EQ(page.GetRowText(id, 4, 0), "DMG (m)");
        // Column 0 holds the caption, so values start at 1; the session has no samples, and they
        // read 0.
        for (int k = 1; k < 5; ++k) EXPECT_EQ(page.GetRowText(id, 3, k), "0");
    }
    // The header height comes from the control itself, so it is measured here and not fixed at 20
    // as in the geometry test.
    const int h = page.GetHeaderHeight(TabWndEdges::kLeftListId);
    EXPECT_GT(h, 0);
    const ui::Rect left = page.GetItemRect(TabWndEdges::kLeftListId);
    EXPECT_EQ(left.top, 2 + h);
    EXPECT_EQ(left.bottom, 100);
    EXPECT_EQ(page.GetColumnWidth(TabWndEdges::kLeftListId, 0),
              page.ItemClientWidth(TabWndEdges::kLeftListId) / 5);
    EXPECT_EQ(page.Track(1)->GetGraph()->GetClientRect().Height(), 398 - (2 + h));
    EXPECT_EQ(page.Contour(1)->GetGraph()->GetClientRect().Width(), 199);

    ASSERT_EQ(page.GraphCount(), 6u);
    EXPECT_EQ(page.Track(0)->stepFilter(), TrackBase::kLeftBankEdge);
    EXPECT_EQ(page.Track(1)->stepFilter(), TrackBase::kRightBankEdge);
    EXPECT_EQ(page.Profile(0)->stepMode(), 5);
    EXPECT_EQ(page.Profile(1)->stepMode(), 6);
    EXPECT_EQ(page.Contour(0)->stepFilter(), ContourHandler::kLeftBankEdge);
    EXPECT_EQ(page.Contour(1)->stepFilter(), ContourHandler::kRightBankEdge);
    EXPECT_EQ(page.Track(1)->layout()->graphId, 2816 | 1 | 0x50);
    EXPECT_EQ(page.Profile(0)->layout()->graphId, 2816 | 2 | 0x30);
    EXPECT_EQ(page.Profile(0)->layout()->xAxis, 10012);
    EXPECT_EQ(page.Contour(0)->layout()->zAxis, 10001) << "the stored choice, not Speed";
    EXPECT_EQ(page.Contour(0)->layout()->legendPos, 3);
    EXPECT_EQ(page.Contour(1)->layout()->graphId, 2816 | 5 | 0x20);
    EXPECT_EQ(page.Contour(1)->layout()->zAxis, 10084);

    // Units change the captions.
    catalog.unitSystem = kUnitsEnglish;
    // The captions are rewritten on this notification, so it must follow the change of the unit
    // system.
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(page.GetRowText(TabWndEdges::kRightListId, 1, 0), "Depth (ft)");
    page.Destroy();
    EXPECT_EQ(page.GraphCount(), 0u);
    EXPECT_EQ(session.HandlerCount(), 0u);
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

}  // namespace
}  // namespace tessaro

// The Navigation page: its two plots, where it puts them and that stored axis choices
// of its layout stay in force.
#include <gtest/gtest.h>

#include "app/ui/tab_wnd_gis.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(TabWndGis, APageOf600PixelsGivesTheTrackTwoThirdsAndTheContourTheRest) {
    const GisPageLayout at = LayOutGisPage({0, 0, 800, 600}, 2);
    EXPECT_EQ(at.track, (ui::Rect{2, 2, 798, 396}));
    EXPECT_EQ(at.track.Height(), 394);
    EXPECT_EQ(at.contour, (ui::Rect{2, 398, 798, 596}));
}

TEST(TabWndGis, MakesBothPlotsAndKeepsStoredLayouts) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    Session session(u"file", u"title", nullptr, nullptr);
    // A layout stored from an earlier run: the contour showed velocity.
    TabWindowLayout& stored = catalog.GetDisplaySettings().GetTabWindowLayout(2304);
    stored.GetGraphLayout(2304 | 0x60, 10057, 10059, 10000, 10001, 1).legendPos = 2;
    catalog.GetDisplaySettings().tracks.Add(2, 1);

    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 800, 600}, "session", ui::kStyleVisible));
    TabWndGis page;
    page.Init(2304, 27081, "Navigation", " ", &catalog, nullptr, &session, 1);
    ASSERT_TRUE(page.Create(&parent, {0, 0, 800, 600}, "TabWndGis", ui::kStyleChild));
    page.Show();
    page.Move({0, 0, 800, 500});
    page.Move({0, 0, 800, 600});
    ASSERT_EQ(page.GraphCount(), 2u);
    TrackHandler* track = page.Track();
    ContourHandler* contour = page.Contour();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(track->layout()->graphId, 2304 | 0x50);
    EXPECT_EQ(track->stepFilter(), TrackBase::kWithoutEdges);
    EXPECT_TRUE(track->HasTrack(1, 2));
    EXPECT_EQ(contour->layout()->zAxis, 10001) << "the stored choice, not Speed";
    EXPECT_EQ(contour->layout()->xAxis, 10057);
    EXPECT_EQ(contour->layout()->legendPos, 2);
    EXPECT_EQ(contour->stepFilter(), 4);
    EXPECT_EQ(stored.graphs.size(), 2u);
    // Placed by the page's size.
    EXPECT_EQ(track->GetGraph()->GetClientRect().Height(), 394);
    EXPECT_EQ(contour->GetGraph()->GetClientRect().Height(), 198);
    // The plots listen themselves; the page goes with its window.
    EXPECT_EQ(session.HandlerCount(), 3u);
    page.Destroy();
    EXPECT_EQ(page.GraphCount(), 0u);
    EXPECT_EQ(session.HandlerCount(), 0u);
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

}  // namespace
}  // namespace tessaro

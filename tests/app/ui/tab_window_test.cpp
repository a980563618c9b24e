// The tab page base, the tablet-mode helpers and the frame's drawn pictures.
#include <gtest/gtest.h>

#include <set>

#include "app/ui/frame_icons.h"
#include "app/ui/tab_window.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Checks three parts of the frame's user interface. A page registers with a session and a
// catalogue in Init, receives their notifications through two overridable methods, and leaves both
// lists when its window is destroyed or the page is deleted; CountingPage counts the calls, so a
// delivered event can be told from a dropped one. The tablet helpers share a mode flag and a tick
// source outside the test, which therefore resets both at its end. The last test compares the
// frame's pictures pixel by pixel.
struct CountingPage : ITabWindow {
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        ++events;
        return event;
    }
    int32_t OnUiEvent(int32_t code, int32_t) override {
        ++uiEvents;
        return code;
    }
    int events = 0;
    int uiEvents = 0;
};

TEST(TabWindow, ListensToItsSessionAndCatalogueUntilItsWindowIsDestroyed) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    Session session(u"file", u"title", nullptr, nullptr);
    // Declared after the session and the catalogue, so it is destroyed before them; a page still
    // on their lists can then take itself off while both exist.
    CountingPage page;
    page.Init(512, 27086, "Transect", " ", &catalog, nullptr, &session, 1);
    EXPECT_EQ(page.Kind(), 512);
    EXPECT_EQ(page.Inset(), 2);
    EXPECT_EQ(session.HandlerCount(), 1u);
    EXPECT_EQ(catalog.ListenerCount(), 1u);
    // A page that overrides no creation slot creates no children and is created.
    ASSERT_TRUE(page.Create(nullptr, {0, 0, 200, 100}, "page", 0));
    EXPECT_EQ(page.ChildCount(), 0u);
    page.AddChild(std::make_unique<ui::Window>());
    session.Notify(3, 0, 0);
    catalog.Notify(1, 0);
    EXPECT_EQ(page.events, 1);
    EXPECT_EQ(page.uiEvents, 1);
    page.Destroy();
    EXPECT_EQ(page.ChildCount(), 0u);
    EXPECT_EQ(session.HandlerCount(), 0u);
    EXPECT_EQ(catalog.ListenerCount(), 0u);
    // Both lists are empty now, so a second round must leave the counters at 1.
    session.Notify(3, 0, 0);
    catalog.Notify(1, 0);
    EXPECT_EQ(page.events, 1);
    EXPECT_EQ(page.uiEvents, 1);

    // A page deleted without its window leaves both lists too.
    auto other = std::make_unique<CountingPage>();
    other->Init(2304, 0, "Navigation", " ", &catalog, nullptr, &session, 1);
    other.reset();
    EXPECT_EQ(session.HandlerCount(), 0u);
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

TEST(TabletMode, TapGuardAndAdjustmentsWorkOnlyInTabletMode) {
    uint32_t now = 50000;
    // The clock is read through a reference to now, so the test moves time by changing the
    // variable and never waits.
    SetTabletTickSource([&] { return now; });
    SetTabletMode(false);
    NoteTabletClick();
    EXPECT_TRUE(TabletClickAllowed());
    ui::HtmlDocument doc;
    ASSERT_TRUE(doc.Parse("<html><body><a id='aPrint' style='color: red; font-size: 9pt'>p</a>"
                          "<a id='aPlain'>q</a></body></html>"));
    ApplyTabletFontSize(doc.Root(), {"aPrint"});
    EXPECT_EQ(*doc.FindById("aPrint")->GetAttribute("style"), "color: red; font-size: 9pt");

    SetTabletMode(true);
    SetTabletTickSource([&] { return now; });  // a new start: no tap yet
    EXPECT_TRUE(TabletClickAllowed());  // the first tap after start-up counts
    NoteTabletClick();
    now += 1000;
    EXPECT_FALSE(TabletClickAllowed());
    // The guard refuses a tap up to 1000 ticks after the last one; 1001 is the first accepted
    // distance.
    now += 1;
    EXPECT_TRUE(TabletClickAllowed());
    // Only an element with its own font size changes; unknown ids are skipped.
    ApplyTabletFontSize(doc.Root(), {"aPrint", "aPlain", "aMissing"});
    EXPECT_EQ(*doc.FindById("aPrint")->GetAttribute("style"), "color: red; font-size:11pt");
    EXPECT_EQ(doc.FindById("aPlain")->GetAttribute("style"), nullptr);
    SetTabletMode(false);
    SetTabletTickSource({});
}

TEST(FrameIcons, EveryPictureIsDrawnAndDistinctAtEachSize) {
    for (int size : {16, 32, 38}) {
        const ui::ImageList images = MakeFrameImages(size);
        ASSERT_EQ(images.Count(), kImgLanguageFirst + 17);
        std::set<std::vector<uint32_t>> distinct;
        for (int i = 0; i < kImgLanguageFirst + 12; ++i) {  // the glyphs and the first flags
            const ui::Bitmap& b = images.Image(i);
            ASSERT_EQ(b.Width(), size);
            std::vector<uint32_t> pixels;
            int opaque = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    pixels.push_back(b.GetPixel(x, y).argb);
                    opaque += b.GetPixel(x, y).A() > 0x80;
                }
            // More than a twentieth of the area must be mostly opaque: at size 16 that is 256 / 20
            // = 12, so at least 13 pixels.
            EXPECT_GT(opaque, size * size / 20) << i << " at " << size;
            EXPECT_LT(b.GetPixel(0, 0).A(), 0x20u) << i;  // a transparent corner
            distinct.insert(pixels);
        }
        // The set drops equal pixel vectors, so two pictures that look the same make it smaller
        // than the number drawn.
        EXPECT_EQ(distinct.size(), size_t(kImgLanguageFirst + 12)) << size;
    }
}

}  // namespace
}  // namespace tessaro

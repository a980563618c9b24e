// The frame both programs' session windows share: where the tab strip, the side bar and
// the pages go, and the link animation's frames.
#include <gtest/gtest.h>

#include <vector>

#include "app/ui/session_frame.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Compares the frame's computed rectangles and animation frames with fixed expected numbers.
// ExpectRect turns a rectangle into a vector, so a failure prints all four edges with the legend
// of its case.
void ExpectRect(const ui::Rect& r, std::vector<int> expected, const char* what) {
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), expected) << what;
}

TEST(SessionFrame, TabsAlongTheBottomAndTheSideBarLeftOfThePages) {
    struct Case {
        const char* legend;
        ui::Rect client;
        int tabHeight;
        bool sideBar;
        std::vector<int> tabs, sideBarRect, page;
    };
    // With a client bottom of 600 and tabs 22 high, the strip ends at 598 and starts at 576, and
    // the pages stop 2 above it at 574. The side bar runs from 4 to 264, where the page begins.
    const Case cases[] = {
        {"side bar shown", {0, 0, 1000, 600}, 22, true,
         {2, 576, 998, 598}, {4, 4, 264, 574}, {264, 4, 996, 574}},
        {"no side bar: the pages take the width", {0, 0, 1000, 600}, 22, false,
         {2, 576, 998, 598}, {0, 0, 0, 0}, {4, 4, 996, 574}},
        {"tablet tabs, client not at the origin", {10, 20, 810, 620}, 38, true,
         {12, 580, 808, 618}, {14, 24, 274, 578}, {274, 24, 806, 578}},
    };
    for (const Case& c : cases) {
        const SessionFrameRects f = SessionFrameLayout(c.client, c.tabHeight, c.sideBar);
        ExpectRect(f.tabs, c.tabs, c.legend);
        ExpectRect(f.sideBar, c.sideBarRect, c.legend);
        ExpectRect(f.page, c.page, c.legend);
    }
}

TEST(SessionFrame, TheLinkAnimationCyclesTheDataFramesAndRestsOnTheNoDataFrame) {
    int frame = kSessionNoDataFrame;
    std::vector<int> shown;
    // Each result is fed back in. Eight steps pass the six frames 9 to 14 and show the wrap from
    // 14 to 9.
    for (int i = 0; i < 8; ++i) shown.push_back(frame = NextSessionLinkFrame(frame, true));
    EXPECT_EQ(shown, (std::vector<int>{9, 10, 11, 12, 13, 14, 9, 10}));
    EXPECT_EQ(NextSessionLinkFrame(frame, false), kSessionNoDataFrame);
}

}  // namespace
}  // namespace tessaro

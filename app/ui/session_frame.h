// The frame every program's session window draws its pages in: the tab strip along the
// bottom (control 1201), the side-bar area at the left and the selected page in the
// rest, and the link animation's frames. The geometry is window-free; the window moves
// its children to the rectangles. User-interface thread only.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace tessaro {

inline constexpr int kSessionTabControlId = 1201;
inline constexpr int kSessionFrameMargin = 2;
inline constexpr int kSessionTabHeight = 22;
inline constexpr int kSessionTabletTabHeight = 38;
inline constexpr int kSessionSideBarWidth = 260;
// The link animation: frames 9 to 14 while samples come, 15 after a silence.
inline constexpr int kSessionFirstDataFrame = 9;
inline constexpr int kSessionNoDataFrame = 15;

struct SessionFrameRects {
    platform::ui::Rect tabs;
    platform::ui::Rect sideBar;  // empty when the side bar is not shown
    platform::ui::Rect page;
};

// Where the tab strip, the side bar and the pages go in the window's client area: each
// set in by the margin, the tab strip tabHeight high at the bottom, the side bar its
// width at the left of the pages when shown.
SessionFrameRects SessionFrameLayout(const platform::ui::Rect& client, int tabHeight,
                                     bool sideBarShown);

// The tab strip's height in the current display mode (taller tabs in tablet mode).
int SessionTabHeight();

// Makes the window's tab strip (bottom tabs that take no focus). False when it could not
// be made.
bool CreateSessionTabStrip(platform::ui::Window& window, int tabHeight);

// Appends a page's tab and selects the tab at select.
void AddSessionTab(platform::ui::Window& window, const std::string& title, int select);

// The link animation's next frame: the next of the data frames while samples come (after
// the last, the first again), the no-data frame otherwise.
int NextSessionLinkFrame(int frame, bool samplesComing);

}  // namespace tessaro

/*
 * Works out where a session window's tab strip, side bar and page go, makes and fills the strip,
 * and steps the link animation. The layout only computes rectangles and the caller passes the tab
 * height in; tablet mode makes the tabs taller.
 */
#include "app/ui/session_frame.h"

#include "app/ui/tablet_mode.h"

namespace tessaro {

SessionFrameRects SessionFrameLayout(const platform::ui::Rect& client, int tabHeight,
                                     bool sideBarShown) {
    constexpr int m = kSessionFrameMargin;
    SessionFrameRects out;
    platform::ui::Rect r{client.left + m, client.top + m, client.right - m, client.bottom - m};
    out.tabs = {r.left, r.bottom - tabHeight, r.right, r.bottom};
    // For a client area of 800 by 600 and 22-high tabs, the tabs span 576 to 598 and this area
    // ends at 574; with the side bar shown, the page starts at 264.
    r = {r.left + m, r.top + m, r.right - m, r.bottom - m - tabHeight};
    if (sideBarShown) {
        out.sideBar = {r.left, r.top, r.left + kSessionSideBarWidth, r.bottom};
        r.left += kSessionSideBarWidth;
    }
    out.page = r;
    return out;
}

int SessionTabHeight() { return IsTabletMode() ? kSessionTabletTabHeight : kSessionTabHeight; }

bool CreateSessionTabStrip(platform::ui::Window& window, int tabHeight) {
    namespace ui = platform::ui;
    return window.CreateControl(ui::ControlKind::TabStrip, kSessionTabControlId,
                                {0, 0, 100, tabHeight}, "",
                                ui::kStyleVisible | ui::kCtlTabsBottom | ui::kCtlNoFocus);
}

void AddSessionTab(platform::ui::Window& window, const std::string& title, int select) {
    window.AddItemString(kSessionTabControlId, title);
    if (IsTabletMode()) window.SetItemHeight(kSessionTabControlId, kSessionTabletTabHeight);
    window.SetCurSel(kSessionTabControlId, select);
}

int NextSessionLinkFrame(int frame, bool samplesComing) {
    if (!samplesComing) return kSessionNoDataFrame;
    // Frames 14 and 15 both lead back to 9, so the animation restarts after a silence.
    return frame >= kSessionNoDataFrame - 1 ? kSessionFirstDataFrame : frame + 1;
}

}  // namespace tessaro

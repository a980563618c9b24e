// TabWndGis: the "Navigation" page of a moving-boat session: the boat tracks over the
// background map in its upper two thirds and the velocity contour of the transect in
// its lower third. The page only makes and places the two plots; both follow the
// session and the display settings on their own (the page neither redraws nor relays
// events).
//
// Lifecycle as every ITabWindow: Init -> window created (both plots made, stored axis
// choices of the page's layout kept) -> resized -> destroyed (the plots with it).
// User-interface thread only.
#pragma once

#include <cstdint>

#include "app/ui/tab_window.h"
#include "platform/ui/graphics.h"

namespace tessaro {

class ContourHandler;
class TrackHandler;

class TabWndGis final : public ITabWindow {
public:
    static constexpr int32_t kPageId = 2304;
    static constexpr int32_t kTrackKind = 0x50;
    static constexpr int32_t kContourKind = 0x60;

    TabWndGis() = default;
    ~TabWndGis() override;

    // Answers whether the page is shown; the plots listen to the session themselves.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;

    // The track plot, then the contour, appended to the page's graphs.
    void CreateGraphs();
    TrackHandler* Track() const;
    ContourHandler* Contour() const;

protected:
    bool OnPageCreate() override;
    void OnPageSize() override;

private:
    platform::ui::Font font_;
    size_t first_ = 0;  // index of the track plot among the page's graphs
};

// Where the page puts its plots in a client rectangle with the margin: the track plot
// over two thirds (less the margin), the contour over the last third.
struct GisPageLayout {
    platform::ui::Rect track;
    platform::ui::Rect contour;
};
GisPageLayout LayOutGisPage(const platform::ui::Rect& client, int margin);

}  // namespace tessaro

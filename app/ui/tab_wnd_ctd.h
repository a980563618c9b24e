// TabWndCtd: the session page of the CTD profiler's casts (page kind 3584). Its top
// third is an HTML panel of "ctd.htm" with one row per cast of the session (a check box
// that shows or hides the cast, a colour swatch, serial number, time, position, maximum
// depth and the minimum, maximum and mean of temperature, salinity and sound speed; see
// ctd_page.h), its lower two thirds three CTD graphs side by side: temperature,
// salinity and sound speed against depth.
//
// Refreshes: session event 12 while the page is shown, with a = 1000 (a cast's check
// box was toggled) only the graphs, otherwise the whole page (the file is loaded again
// and every row rebuilt); catalogue code 1 rebuilds the whole page. The graphs receive
// the casts only while the session's CTD plotting flag (Session::ctdLast) is set.
//
// Lifecycle as every ITabWindow: Init -> window created (graphs, panel, file loaded
// once) -> refreshed -> destroyed (graphs deleted by the page base). A missing
// "ctd.htm" leaves the panel empty and the graphs unchanged for that refresh, without a
// message. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/ui/tab_window.h"
#include "platform/ui/graphics.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

class CtdGraphHandler;

class TabWndCtd final : public ITabWindow {
public:
    static constexpr int32_t kPageId = 3584;
    static constexpr const char* kPageFile = "ctd.htm";
    // The a of session event 12 after a cast was shown or hidden.
    static constexpr int32_t kCastToggled = 1000;

    TabWndCtd() = default;
    ~TabWndCtd() override;

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    // Every cast to the three graphs (temperature, salinity, sound speed), when the
    // session's plotting flag is set.
    void RefreshGraphs();
    // Loads the page file again, fills labels and rows, and feeds the graphs.
    void RefreshPage();

    HtmlWnd& Panel() { return panel_; }
    CtdGraphHandler* Temperature() const { return temperature_; }
    CtdGraphHandler* Salinity() const { return salinity_; }
    CtdGraphHandler* SoundSpeed() const { return soundSpeed_; }
    // How many times the whole page and the graphs alone were refreshed (tests).
    int PageRefreshCount() const { return pageRefreshes_; }
    int GraphRefreshCount() const { return graphRefreshes_; }

protected:
    bool OnPageCreate() override;
    void OnPageSize() override;

private:
    void CreateGraphs();
    CtdGraphHandler* CreateCtdGraph(GraphLayout& layout, int32_t parameter);
    std::string PagePath() const;

    HtmlWnd panel_;
    platform::ui::Font font_;
    CtdGraphHandler* temperature_ = nullptr;
    CtdGraphHandler* salinity_ = nullptr;
    CtdGraphHandler* soundSpeed_ = nullptr;
    int pageRefreshes_ = 0;
    int graphRefreshes_ = 0;
};

}  // namespace tessaro

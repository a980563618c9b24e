// StationSystemTab: the "System" page of a stationary session window, an HTML panel of
// "station_system.htm" that guides the user through a station measurement (what it
// shows is BuildStationSystemPage's, station_system_page.h). Its links raise the
// program's named commands. Every refresh reloads the file and writes the texts, rows
// and attributes again, keeping the scroll position; texts from the session go in as
// text only.
//
// Refreshes, only while the page is shown: session events 2 (unless sampling), 10 and
// 12, and catalogue code 1. Lifecycle: made over the host (registers with the session
// and the catalogue) -> created as a child of the session window (panel made, file
// loaded) -> destroyed with the window. A missing page file
// leaves the panel as it was. User-interface thread only.
#pragma once

#include "measurement/session_listeners.h"
#include "platform/ui/window.h"
#include "reports/ui/html_wnd.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_system_page.h"
#include "stationary/ui/station_view_state.h"

namespace tessaro {

class StationSystemTab final : public platform::ui::Window,
                               public SessionEventHandler,
                               public StationUiEventHandler {
public:
    static constexpr const char* kPageFile = "station_system.htm";
    static constexpr int32_t kEventViewSelection = 12;
    static constexpr int32_t kKind = 0x500;
    static constexpr uint32_t kTitle = 27078;  // "System"

    explicit StationSystemTab(const StationPageHost& host);
    ~StationSystemTab() override;

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

    void RefreshPage();
    HtmlWnd& Panel() { return panel_; }
    int RefreshCount() const { return refreshes_; }
    StationSystemPageState PageState() const;

protected:
    bool OnCreate() override;
    void OnSize(int width, int height) override;

private:
    std::string PagePath() const;

    StationPageHost host_;
    HtmlWnd panel_;
    int refreshes_ = 0;
};

// Writes a page model into a loaded page: texts, the four tables, the attributes and
// the controls. Elements the page lacks are skipped.
void ApplyStationSystemPage(platform::ui::HtmlDocument& page, const StationSystemPageModel& model);

}  // namespace tessaro

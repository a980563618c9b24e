// TabWndSystem: the "system" page of a session window, an HTML panel of "system.htm"
// that shows the instrument, its recorder's files and the links to the instrument
// utilities (see system_page.h for what it shows). Every link raises a named command
// that the active session window carries out. The page holds nothing between
// refreshes: each one reloads the file and rebuilds it from the Session.
//
// Lifecycle as every ITabWindow: Init -> window created (panel made, file loaded) ->
// refreshed on session events while visible -> destroyed. A missing "system.htm"
// leaves the page empty without a message. User-interface thread only.
#pragma once

#include <string>

#include "app/ui/system_page.h"
#include "app/ui/tab_window.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

class TabWndSystem final : public ITabWindow {
public:
    static constexpr int32_t kPageId = 0x500;
    static constexpr const char* kPageFile = "system.htm";

    TabWndSystem() = default;
    ~TabWndSystem() override;

    // Links of kinds 6 and 9 offer no firmware update: set by the session window.
    void SetFirmwareLinkHidden(bool hidden) { firmwareLinkHidden_ = hidden; }

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Catalogue code 1 (units, language, display): the page is built again.
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    void RefreshPage();
    void FillFileTable();
    HtmlWnd& Panel() { return panel_; }
    // How many times the page was filled (tests).
    int RefreshCount() const { return refreshes_; }

protected:
    bool OnPageCreate() override;
    void OnPageSize() override;

private:
    SystemPageState State() const;
    std::string PagePath() const;

    HtmlWnd panel_;
    bool firmwareLinkHidden_ = false;
    int refreshes_ = 0;
};

}  // namespace tessaro

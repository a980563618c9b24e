// TabWndSumara: the guided summary page of a moving-boat session, an HTML panel of
// "sumara.htm" that walks the user through a discharge measurement (see sumara_page.h
// for what it shows). Links raise named commands of the program; "Start" starts a
// transect and "Default_Print" prints the page. Every refresh reloads the file and
// rebuilds it from the session, keeping the scroll position.
//
// Refreshes: at creation for a data file; then on session events 10 and 12, and 2 while
// the instrument is idle and unless the event carries kSessionSetupValueChanged, all
// only while the page is shown; and on catalogue code 1 whether shown or not. Never per
// sample. A connected refresh reads the instrument's clock under the wait cursor.
//
// Lifecycle as every ITabWindow: Init -> window created (panel made, file loaded) ->
// refreshed -> destroyed. A missing "sumara.htm" leaves the panel as it was without a
// message. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "app/ui/sumara_page.h"
#include "app/ui/tab_window.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

class TabWndSumara final : public ITabWindow {
public:
    static constexpr int32_t kPageId = 2560;
    static constexpr const char* kPageFile = "sumara.htm";

    TabWndSumara() = default;
    ~TabWndSumara() override;

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Catalogue code 1 (units, language, display): the page is built again.
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    void RefreshPage();
    HtmlWnd& Panel() { return panel_; }
    // How many times the page was filled (tests).
    int RefreshCount() const { return refreshes_; }
    // The state a refresh works from (the instrument clock is read only when asked).
    SumaraPageState State() const;
    const SumaraPage* Filler() const { return filler_.get(); }

protected:
    bool OnPageCreate() override;
    void OnPageSize() override;

private:
    std::string PagePath() const;
    void FillPage();

    HtmlWnd panel_;
    std::unique_ptr<SumaraPage> filler_;
    int refreshes_ = 0;
    bool refreshing_ = false, refreshAgain_ = false;
};

}  // namespace tessaro

/*
 * Shows a system page as an HTML panel that is reloaded from its file and filled from the session
 * at each refresh. Session events refresh it only while it is visible, a display change at any
 * time. State() gathers what the filling functions need, and it is built anew for each use.
 */
#include "app/ui/tab_wnd_system.h"

#include "app/ui/application.h"
#include "app/ui/tablet_mode.h"
#include "measurement/river_data_collector.h"
#include "platform/ui/html/html_panel.h"

namespace tessaro {

// Destroys the window while panel_ and the other members still exist; in the base destructor they
// would be gone.
TabWndSystem::~TabWndSystem() { Destroy(); }

std::string TabWndSystem::PagePath() const {
    Application* app = GetApplication();
    return app ? app->GetViewsFolder() + kPageFile : std::string();
}

SystemPageState TabWndSystem::State() const {
    SystemPageState state;
    if (Application* app = GetApplication()) {
        state.adminLevel = app->GetAdminMode();
        state.diagnosticsMode = app->GetDiagnosticsMode();
    }
    if (Session* session = GetSession()) {
        state.connected = session->IsConnected();
        RiverDataCollector* collector = session->GetCommandObject();
        state.running = collector && collector->Started();
    }
    state.firmwareLinkHidden = firmwareLinkHidden_;
    state.tablet = IsTabletMode();
    return state;
}

bool TabWndSystem::OnPageCreate() {
    if (Application* app = GetApplication()) panel_.SetCommandRegistry(&app->Commands());
    panel_.Create(*this, GetClientRect());
    // Most of a day's windows are never looked at on this page.
    panel_.Panel().SetLayoutWhenShown(true);
    // Loads the bare file only; the session's values come with the first RefreshPage.
    panel_.LoadHtmlFile(PagePath());
    return true;
}

void TabWndSystem::OnPageSize() { PlaceHtmlPanel(*this, panel_, kSystemPageLinks); }

int32_t TabWndSystem::OnSessionEvent(int32_t event, int32_t, int32_t) {
    if (!IsWindow() || !IsVisible()) return 0;
    if (event == kSessionDataChanged) {
        // A data change is passed over while the collector runs; the two events below refresh
        // regardless.
        if (!State().running) RefreshPage();
    } else if (event == kSessionChangedByWindow || event == kSessionTabSelection) {
        RefreshPage();
    }
    return 0;
}

int32_t TabWndSystem::OnUiEvent(int32_t code, int32_t) {
    if (code == kUiDisplayChanged) RefreshPage();
    return 0;
}

void TabWndSystem::RefreshPage() {
    Session* session = GetSession();
    Application* app = GetApplication();
    if (!session || !app) return;
    if (panel_.Panel().IsWindow()) panel_.Panel().SetRedraw(false);
    if (!panel_.LoadHtmlFile(PagePath())) {
        // Each way out after this point has to turn redrawing on again, or the panel would stay
        // frozen.
        if (panel_.Panel().IsWindow()) panel_.Panel().SetRedraw(true);
        return;
    }
    FillSystemPage(panel_.Document(), *session, State(), app->Language(), &app->StatusBridge());
    ++refreshes_;
    if (panel_.Panel().IsWindow()) {
        panel_.Panel().SetRedraw(true);
        // A hidden page is laid out when it is shown.
        if (IsVisible()) panel_.Panel().Update();
    }
}

void TabWndSystem::FillFileTable() {
    Session* session = GetSession();
    Application* app = GetApplication();
    if (!session || !app) return;
    // Fills the file table in the document already loaded, without reloading the page or counting
    // as a refresh.
    FillRecorderFiles(panel_.Document(), *session, State(), app->Language());
    if (panel_.Panel().IsWindow()) panel_.Panel().Update();
}

}  // namespace tessaro

#include "app/ui/tab_wnd_sumara.h"

#include "app/ui/application.h"
#include "app/ui/session_window.h"
#include "app/ui/tablet_mode.h"
#include "base/text.h"
#include "base/time_base.h"
#include "measurement/river_data_collector.h"
#include "measurement/system_connection.h"
#include "platform/ui/html/html_panel.h"
#include "platform/ui/system.h"

namespace tessaro {

TabWndSumara::~TabWndSumara() { Destroy(); }

std::string TabWndSumara::PagePath() const {
    Application* app = GetApplication();
    return app ? app->GetViewsFolder() + kPageFile : std::string();
}

SumaraPageState TabWndSumara::State() const {
    SumaraPageState state;
    Session* session = GetSession();
    if (!session) return state;
    state.connected = session->IsConnected();
    // The data queue runs whenever the link is up (the idle instrument's samples feed the
    // live displays); the instrument counts as running once a transect or a moving-bed
    // test collects, as the connection decides when it resumes a collection.
    RiverDataCollector* collector = session->GetCommandObject();
    const ProcessStep ps = session->GetProcessStep();
    const bool collecting = (ps.process == 1 && ps.step != 0) || (ps.process == 2 && ps.step == 3);
    state.running = collector && collector->Started() && collecting;
    state.noSetupDefinition =
        state.connected && session->Transect().setup.UserSetupRecord().Definition() == nullptr;
    state.step = session->GetProcessStep().step;
    state.recordLength = session->SystemInfo().definitionVersion;
    state.radioLink = session->Owner() && session->Owner()->RadioLinkOpen();
    std::u16string path;
    if (!state.connected && session->GetFilePath(path)) state.filePath = Utf16ToUtf8(path);
    state.pcTime = GetTimeUs();
    if (Application* app = GetApplication()) {
        state.adminLevel = app->GetAdminMode();
        state.setTimeResult = app->GetSetTimeResult();
        state.systemTestResult = app->GetSystemTestResult();
        state.compassCalResult = app->GetCompassCalResult();
        state.status = &app->StatusBridge();
    }
    if (SystemConnection* connection = session->GetConnection()) {
        IStatusHandler* status = state.status;
        state.instrumentTime = [connection, status] {
            return connection->GetInstrumentTime(status);
        };
    }
    return state;
}

bool TabWndSumara::OnPageCreate() {
    Application* app = GetApplication();
    if (app) panel_.SetCommandRegistry(&app->Commands());
    panel_.Create(*this, GetClientRect());
    // Most of a day's windows are never looked at on this page.
    panel_.Panel().SetLayoutWhenShown(true);
    panel_.LoadHtmlFile(PagePath());
    // A connected page is first filled by the session's next event.
    if (GetSession() && !GetSession()->IsConnected()) RefreshPage();
    return true;
}

void TabWndSumara::OnPageSize() { PlaceHtmlPanel(*this, panel_, kSumaraPageLinks); }

int32_t TabWndSumara::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    if (!IsWindow() || !IsVisible()) return 0;
    if (event == kSessionChangedByWindow || event == kSessionTabSelection) {
        RefreshPage();
    } else if (event == kSessionDataChanged && a != kSessionSetupValueChanged) {
        if (!State().running) RefreshPage();
    }
    return 0;
}

int32_t TabWndSumara::OnUiEvent(int32_t code, int32_t) {
    if (code == kUiDisplayChanged) RefreshPage();
    return 0;
}

void TabWndSumara::RefreshPage() {
    // A live fill reads the instrument's clock, and the wait for its answer serves
    // events: a refresh one of them asks for runs once the fill under way has ended,
    // never inside it (it would replace the document that fill is writing into).
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    do {
        refreshAgain_ = false;
        refreshing_ = true;
        FillPage();
        refreshing_ = false;
    } while (refreshAgain_);
}

void TabWndSumara::FillPage() {
    Session* session = GetSession();
    Application* app = GetApplication();
    ParameterCatalog* catalog = GetCatalog();
    if (!session || !app || !catalog) return;
    platform::ui::HtmlPanel& panel = panel_.Panel();
    const bool window = panel.IsWindow();
    const int scroll = window ? panel.ScrollOffset() : 0;
    if (window) panel.SetRedraw(false);
    if (!panel_.LoadHtmlFile(PagePath())) {
        if (window) {
            panel.SetRedraw(true);
            panel.ScrollTo(scroll);
        }
        return;
    }
    const SumaraPageState state = State();
    // Reading the instrument's clock and sending the set-up take a moment on a live link.
    std::unique_ptr<platform::ui::WaitCursor> wait;
    if (state.connected) wait = std::make_unique<platform::ui::WaitCursor>();
    if (!filler_) filler_ = std::make_unique<SumaraPage>(*session, *catalog);
    SumaraResultTexts texts;
    filler_->Fill(panel_.Document(), state, &texts);
    if (!texts.compassCal.empty()) app->compassCalResultText = texts.compassCal;
    if (!texts.systemTest.empty()) app->systemTestResultText = texts.systemTest;
    ApplyTabletFontSize(panel_.Document().Root(), kSumaraPageLinks);
    ++refreshes_;
    if (window) {
        panel.SetRedraw(true);
        // A hidden page is laid out when it is shown.
        if (IsVisible()) panel.Update();
        panel.ScrollTo(scroll);
    }
}

}  // namespace tessaro

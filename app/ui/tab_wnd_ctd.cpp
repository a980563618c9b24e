/*
 * Builds the CTD page's three graphs and its HTML panel, then keeps them in step with the
 * session's casts. The graphs are made first and handed to the page base, which owns them;
 * temperature_, salinity_ and soundSpeed_ are plain pointers to the same handlers. Events choose
 * between RefreshGraphs, which passes the casts on, and RefreshPage, which also loads the file
 * again and fills the new document. They never place anything: OnPageSize does that, and it needs
 * the graphs to exist.
 */
#include "app/ui/tab_wnd_ctd.h"

#include <memory>

#include "app/ui/application.h"
#include "app/ui/ctd_page.h"
#include "base/localizer.h"
#include "platform/ui/html/html_panel.h"
#include "plot/plot_font.h"
#include "plot/ui/ctd_graph_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr int32_t kCtdGraphCode = 0x80;

}  // namespace

// The window is destroyed in this body because panel_ and font_ still exist here. The graphs were
// created with a pointer to font_, so the font has to outlast them.
TabWndCtd::~TabWndCtd() { Destroy(); }

std::string TabWndCtd::PagePath() const {
    Application* app = GetApplication();
    return app ? app->GetViewsFolder() + kPageFile : std::string();
}

// The command registry is set before the panel is created and loaded. The result of the load is
// ignored, so a missing file does not stop the page from being created.
bool TabWndCtd::OnPageCreate() {
    CreateGraphs();
    if (Application* app = GetApplication()) panel_.SetCommandRegistry(&app->Commands());
    panel_.Create(*this, GetClientRect());
    panel_.LoadHtmlFile(PagePath());
    return true;
}

void TabWndCtd::CreateGraphs() {
    ParameterCatalog* catalog = GetCatalog();
    if (!catalog) return;
    font_ = PlotFont(catalog->Font());
    TabWindowLayout& tab = catalog->GetDisplaySettings().GetTabWindowLayout(Kind());
    // One layout serves the three graphs, since the id holds no graph number: 3584 | 0x80 gives
    // 3712 for each of them.
    GraphLayout& layout = tab.GetGraphLayout(Kind() | kCtdGraphCode, kNoParameter, kNoParameter,
                                             kNoParameter, kNoParameter, -2);
    temperature_ = CreateCtdGraph(layout, kCtdTemperature);
    salinity_ = CreateCtdGraph(layout, kCtdSalinity);
    soundSpeed_ = CreateCtdGraph(layout, kCtdSoundSpeed);
}

CtdGraphHandler* TabWndCtd::CreateCtdGraph(GraphLayout& layout, int32_t parameter) {
    auto handler = std::make_unique<CtdGraphHandler>();
    // A handler without a graph window is still added to the page, so a failed window does not
    // change the number of columns.
    if (auto graph = CreateGraph(this, &font_, false)) {
        graph->SetText(CtdGraphHandler::kWindowText);
        handler->CreateLayers(GetCatalog(), std::move(graph));
    }
    handler->SetLayout(&layout);
    handler->SetParameter(parameter);
    // No session: the graphs change only through AddCast.
    return static_cast<CtdGraphHandler*>(AddGraph(std::move(handler)));
}

void TabWndCtd::OnPageSize() {
    if (!IsWindow() || !IsVisible()) return;
    const size_t n = GraphCount();
    if (n == 0) return;
    SetRedraw(false);
    ui::Rect r = GetClientRect();
    const int inset = Inset();
    r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    const int h = (r.bottom - r.top) / 3;
    panel_.Panel().Move({r.left, r.top, r.right, r.top + h});
    panel_.Panel().Show(true);
    // With a client area of 904 by 604 and an inset of 2, the panel gets the top 200 pixels and
    // three graphs get 300 pixels each, from x = 2, 302 and 602. Division remainders stay unused
    // at the right edge.
    const int w = (r.right - r.left) / int(n);
    for (size_t i = 0; i < n; ++i) {
        IGraph* graph = GraphAt(i) ? GraphAt(i)->GetGraph() : nullptr;
        if (!graph || !graph->IsWindow()) continue;
        const int left = r.left + int(i) * w;
        graph->Move({left, r.top + h, left + w, r.bottom});
    }
    SetRedraw(true);
}

int32_t TabWndCtd::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    if (!IsWindow() || !IsVisible() || event != kSessionTabSelection) return 0;
    if (a == kCastToggled) RefreshGraphs();
    else RefreshPage();
    return 0;
}

int32_t TabWndCtd::OnUiEvent(int32_t code, int32_t) {
    // Visibility is not checked here, unlike for session events, so a hidden page takes over new
    // units or language too.
    if (code == kUiDisplayChanged) RefreshPage();
    return 0;
}

void TabWndCtd::RefreshGraphs() {
    Session* session = GetSession();
    if (!session || !session->ctdLast) return;
    ++graphRefreshes_;
    std::vector<CtdCast>& casts = session->CtdCasts();
    for (size_t i = 0; i < casts.size(); ++i)
        for (CtdGraphHandler* graph : {temperature_, salinity_, soundSpeed_})
            if (graph) graph->AddCast(&casts[i].profile, i == 0, casts[i].kind != 0);
}

void TabWndCtd::RefreshPage() {
    Session* session = GetSession();
    ParameterCatalog* catalog = GetCatalog();
    if (!session || !catalog) return;
    ui::HtmlPanel& panel = panel_.Panel();
    const bool window = panel.IsWindow();
    if (window) panel.SetRedraw(false);
    // Loading replaces the document, so the rows are filled afterwards. The early return has to
    // switch redrawing on again, or the panel would stay frozen.
    if (!panel_.LoadHtmlFile(PagePath())) {
        if (window) panel.SetRedraw(true);
        return;
    }
    // RefreshGraphs keeps its own count, so a whole refresh with the plotting flag set raises both
    // counters.
    ++pageRefreshes_;
    RefreshGraphs();
    FillCtdPage(panel_.Document(), session->CtdCasts(), catalog->unitSystem,
                catalog->GetLocalizer());
    if (window) {
        panel.SetRedraw(true);
        if (IsVisible()) panel.Update();
    }
}

}  // namespace tessaro

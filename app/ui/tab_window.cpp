/*
 * Ties a tab page to its session and parameter catalogue and owns its graph handlers and child
 * windows. Init registers the page with both sources. OnPageDestroy deletes graphs, then children,
 * then unregisters; the destructor covers a page that never got that call. PlaceHtmlPanel fits an
 * HTML panel into a visible page.
 */
#include "app/ui/tab_window.h"

#include "app/ui/tablet_mode.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

ITabWindow::~ITabWindow() {
    // A page whose window was never destroyed still leaves both listener lists.
    graphs_.clear();
    Unregister();
}

// Nulling both pointers makes a repeated call a no-op, as when the destructor follows
// OnPageDestroy.
void ITabWindow::Unregister() {
    if (catalog_) catalog_->RemoveListener(this);
    if (session_) session_->RemoveEventHandler(this);
    catalog_ = nullptr;
    session_ = nullptr;
}

void ITabWindow::Init(int32_t kind, int32_t titleId, std::string title, std::string secondText,
                      ParameterCatalog* catalog, Application* app, Session* session,
                      int32_t lastValue) {
    kind_ = kind;
    titleId_ = titleId;
    catalog_ = catalog;
    app_ = app;
    session_ = session;
    lastValue_ = lastValue;
    if (catalog_) catalog_->AddListener(this);
    if (session_) session_->AddEventHandler(this);
    title_ = std::move(title);
    secondText_ = std::move(secondText);
}

// The page keeps ownership; the returned pointer lasts until OnPageDestroy or the destructor.
platform::ui::Window* ITabWindow::AddChild(std::unique_ptr<platform::ui::Window> child) {
    children_.push_back(std::move(child));
    return children_.back().get();
}

IGraphHandler* ITabWindow::AddGraph(std::unique_ptr<IGraphHandler> graph) {
    graphs_.push_back(std::move(graph));
    return graphs_.back().get();
}

void ITabWindow::OnPageDestroy() {
    // The graph handlers leave the session and the catalogue and delete their plots.
    std::vector<std::unique_ptr<IGraphHandler>> graphs;
    // Swapping first leaves the member list empty, so a message arriving during the deletions
    // meets no dying graph.
    graphs.swap(graphs_);
    graphs.clear();
    // Children go first, then the registration, so no event reaches a half-torn page.
    std::vector<std::unique_ptr<platform::ui::Window>> children;
    children.swap(children_);
    children.clear();
    Unregister();
}

// Graphs come before children, each in order of adding, and the first to consume the message ends
// the search.
bool ITabWindow::PreTranslateMessage(const platform::ui::Message& msg) {
    for (const auto& graph : graphs_)
        if (IGraph* g = graph->GetGraph(); g && g->PreTranslateMessage(msg)) return true;
    for (const auto& child : children_)
        if (auto* filter = dynamic_cast<platform::ui::IMessageFilter*>(child.get()))
            if (filter->PreTranslateMessage(msg)) return true;
    return false;
}

void PlaceHtmlPanel(ITabWindow& page, HtmlWnd& panel,
                    std::initializer_list<const char*> tabletLinks) {
    if (!page.IsWindow() || !page.IsVisible()) return;
    page.SetRedraw(false);
    platform::ui::Rect r = page.GetClientRect();
    const int inset = page.Inset();
    // With an inset of 10, a client area of 0, 0, 800, 600 becomes 10, 10, 790, 590.
    r = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    panel.Panel().Move(r);
    panel.Panel().Show(true);
    ApplyTabletFontSize(panel.Document().Root(), tabletLinks);
    panel.Panel().Update();
    page.SetRedraw(true);
}

}  // namespace tessaro

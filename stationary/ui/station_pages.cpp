/*
 * Makes the session window's tab pages from a kind number. StationPageMakerOf finds the maker in a
 * table, and the maker builds a page around one child window, the CTD page, a plot tab or a plain
 * white page. Each page registers with the session when constructed and leaves it when destroyed.
 * Hosted children read the program through a page host, whose view state is computed on demand
 * from the session window.
 */
#include "stationary/ui/station_pages.h"

#include "stationary/ui/station_plot_pages.h"

#include "app/ui/application.h"
#include "base/localizer.h"
#include "measurement/session.h"
#include "platform/ui/graphics.h"
#include "reports/ui/html_wnd.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_ctd_panel.h"
#include "stationary/ui/station_samples_tab.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_side_bar.h"
#include "stationary/ui/station_system_tab.h"

namespace tessaro {

namespace ui = platform::ui;
namespace sp = station_page;

namespace {

struct PageEntry {
    int32_t kind;
    uint32_t titleId;
    StationPageMaker maker;
};

// Lookup goes by the kind field, so the order of the rows does not matter to it. The side bar has
// no row and is made by calling MakeStationSideBar directly.
const PageEntry kPages[] = {
    {sp::kSamples, sp::kSamplesTitle, &MakeStationSamplesPage},
    {sp::kTransect, sp::kTransectTitle, &MakeStationTransectPage},
    {sp::kSystem, sp::kSystemTitle, &MakeStationSystemPage},
    {sp::kNavigation, sp::kNavigationTitle, &MakeStationNavigationPage},
    {sp::kTimeSeries, sp::kTimeSeriesTitle, &MakeStationTimeSeriesPage},
    {sp::kCtd, sp::kCtdTitle, &MakeStationCtdPage},
};

const PageEntry* EntryOf(int32_t kind) {
    for (const PageEntry& e : kPages)
        if (e.kind == kind) return &e;
    return nullptr;
}

// The page of a kind whose own page is still to come.
std::unique_ptr<StationTabPage> PlainPage(const StationPageContext& context, int32_t kind) {
    // The base page alone, which paints itself white; the title comes from the kind's row in
    // kPages.
    return std::make_unique<StationTabPage>(context, kind, StationPageTitleOf(kind));
}

// What the system page, the station table and the side bar read: the session, the
// catalogue, the program's commands and views, and the window's state at each refresh.
StationPageHost HostOf(const StationPageContext& context) {
    StationSessionWindow* window = &context.window;
    StationPageHost host{context.session,
                         context.catalog,
                         &context.app.Commands(),
                         context.app.GetViewsFolder(),
                         context.app.GetAdminMode(),
                         Application::GetSoftwareVersionText(),
                         window,
                         {}};
    // Evaluated at each call, so the child sees current values and not those at construction. It
    // holds a raw pointer to the window, which must therefore outlive every use of the host.
    host.state = [window] {
        StationViewState view;
        const StationStepMachine& steps = window->Steps();
        view.connected = window->HasLiveLink();
        // All three conditions must hold: a connected window whose measurement has started and
        // finished gives sampling false and finished true.
        view.sampling = view.connected && steps.started && !steps.finished;
        view.live = window->Controller().PreviewTimer() != 0;
        view.finished = steps.finished;
        view.radioLink = window->RadioLinkOpen();
        view.radioPower = window->GetStationSession()->radioTransmitPower;
        view.templateLoaded = steps.templateLoaded;
        view.templateName = steps.templateName;
        view.recordRawData = window->GetStationSession()->rawRecordStatus != 0;
        view.downloadRawData = window->rawDataDownload;
        view.compassDiagnostics =
            (window->CommandState() & StationStepMachine::kNewerCompassFlag) != 0;
        return view;
    };
    return host;
}

// A page that one child window made over the page host fills (the system page, the
// station table, the side bar). The child refreshes itself on the session's events; it
// is refreshed once more whenever its tab is selected.
template <class Child>
class HostedPage final : public StationTabPage {
public:
    HostedPage(const StationPageContext& context, int32_t kind, uint32_t titleId)
        : StationTabPage(context, kind, titleId), child_(std::make_unique<Child>(HostOf(context))) {
    }

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override {
        if (event == kSessionTabSelection && IsWindow() && IsVisible()) RefreshChild();
        return 0;
    }
    void SetCommandState(uint32_t flags) override {
        // Decided at compile time: a child type without a matching method still compiles and the
        // call is dropped, so renaming the method in a child would silently cut it off.
        if constexpr (requires(Child & c) { c.SetCommandState(flags); })
            child_->SetCommandState(flags);
    }
    void SetRadioStatus(const uint8_t* record, const uint8_t* report) override {
        if constexpr (requires(Child & c) { c.SetRadioStatus(record, report); })
            child_->SetRadioStatus(record, report);
    }
    Child* Content() const { return child_.get(); }

protected:
    bool OnCreate() override {
        return child_->Create(this, GetClientRect(), "", ui::kStyleVisible | ui::kStyleChild);
    }
    void OnSize(int width, int height) override {
        if (child_->IsWindow()) child_->Move({0, 0, width, height});
    }

private:
    void RefreshChild() {
        // A child with both methods gets only RefreshPage, and one with neither is not refreshed.
        if constexpr (requires(Child & c) { c.RefreshPage(); }) child_->RefreshPage();
        else if constexpr (requires(Child & c) { c.Refresh(true); }) child_->Refresh(true);
    }

    std::unique_ptr<Child> child_;
};

// The CTD panel: "ctd.htm" filled with the session's casts over the top third, the
// three CTD graphs below; reloaded when its tab is selected and when the session's state
// or data change while it is shown. A cast's box toggled redraws only the graphs.
class CtdPage final : public StationTabPage {
public:
    explicit CtdPage(const StationPageContext& context)
        : StationTabPage(context, station_page::kCtd, station_page::kCtdTitle) {}

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override {
        if (!IsWindow() || !IsVisible()) return 0;
        // This test must come first: a cast toggle also arrives as a tab selection event, and the
        // next branch would reload the whole panel.
        if (event == kSessionTabSelection && a == StationCtdGraphs::kCastToggled)
            graphs_.Plot(Context().session);
        else if (event == kSessionTabSelection || event == kSessionDataChanged ||
                 event == kSessionNewData || event == kSessionChangedByWindow)
            Refresh();
        return 0;
    }

    const StationCtdGraphs& Graphs() const { return graphs_; }

protected:
    // The panel is created over the full client area, and OnSize then cuts it to the top third and
    // places the graphs below. Both must be created before that, and Refresh fills them last.
    bool OnCreate() override {
        panel_.SetCommandRegistry(&Context().app.Commands());
        panel_.Create(*this, GetClientRect());
        graphs_.Create(Context().catalog, *this);
        const ui::Rect r = GetClientRect();
        OnSize(r.right - r.left, r.bottom - r.top);
        Refresh();
        return true;
    }
    void OnDestroy() override { graphs_.Release(); }
    void OnSize(int width, int height) override {
        // Integer division leaves the remainder to the graphs: a height of 601 gives the panel 0
        // to 200 and the graphs 200 to 601. The rectangles hold edges, not sizes, so the graphs'
        // last value is the full height.
        const int panelHeight = height / 3;
        if (panel_.Panel().IsWindow()) panel_.Panel().Move({0, 0, width, panelHeight});
        graphs_.Place({0, panelHeight, width, height});
    }

private:
    void Refresh() {
        const StationPageContext& c = Context();
        // The document is loaded even without a panel window, which is asked to update only after
        // a successful load. The graphs are plotted whatever the load returned.
        if (LoadStationCtdPanel(panel_.Document(), c.app.GetProgramFolder(), c.session,
                                c.catalog) &&
            panel_.Panel().IsWindow())
            panel_.Panel().Update();
        graphs_.Plot(c.session);
    }

    HtmlWnd panel_;
    StationCtdGraphs graphs_;
};

}  // namespace

StationTabPage::StationTabPage(const StationPageContext& context, int32_t kind, uint32_t titleId)
    : context_(context), kind_(kind), titleId_(titleId) {
    // Registering in the base lets derived pages receive events just by overriding OnSessionEvent.
    // The session must outlive the page, whose destructor calls it to unregister.
    context_.session.AddEventHandler(this);
}

StationTabPage::~StationTabPage() {
    Destroy();
    context_.session.RemoveEventHandler(this);
}

std::string StationTabPage::Title() const {
    // Id 0 means no title, as for the side bar, and gives an empty string without a lookup.
    return titleId_ ? Localizer::LoadStringUtf8(titleId_) : std::string();
}

void StationTabPage::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(255, 255, 255)); }

StationPageMaker StationPageMakerOf(int32_t kind) {
    const PageEntry* e = EntryOf(kind);
    // A kind without a row gives null, which the caller must test before calling the maker.
    return e ? e->maker : nullptr;
}

uint32_t StationPageTitleOf(int32_t kind) {
    const PageEntry* e = EntryOf(kind);
    return e ? e->titleId : 0;
}

// ---- the makers: each kind's page replaces the plain one here ----

std::unique_ptr<StationTabPage> MakeStationSamplesPage(const StationPageContext& context) {
    return std::make_unique<HostedPage<StationSamplesTab>>(context, sp::kSamples,
                                                           sp::kSamplesTitle);
}

std::unique_ptr<StationTabPage> MakeStationTransectPage(const StationPageContext& context) {
    return MakeStationPlotTab(context, sp::kTransect);
}

std::unique_ptr<StationTabPage> MakeStationSystemPage(const StationPageContext& context) {
    return std::make_unique<HostedPage<StationSystemTab>>(context, sp::kSystem, sp::kSystemTitle);
}

std::unique_ptr<StationTabPage> MakeStationNavigationPage(const StationPageContext& context) {
    return PlainPage(context, sp::kNavigation);
}

std::unique_ptr<StationTabPage> MakeStationTimeSeriesPage(const StationPageContext& context) {
    return MakeStationPlotTab(context, sp::kTimeSeries);
}

std::unique_ptr<StationTabPage> MakeStationCtdPage(const StationPageContext& context) {
    return std::make_unique<CtdPage>(context);
}

std::unique_ptr<StationTabPage> MakeStationSideBar(const StationPageContext& context) {
    return std::make_unique<HostedPage<StationSideBar>>(context, sp::kSideBar, 0);
}

StationSideBar* SideBarOf(StationTabPage* page) {
    // The cast is done here because HostedPage is local to this file. A null page or another type
    // of page gives null; the returned child belongs to the page and is destroyed with it.
    auto* hosted = dynamic_cast<HostedPage<StationSideBar>*>(page);
    return hosted ? hosted->Content() : nullptr;
}

StationSamplesTab* SamplesTabOf(StationTabPage* page) {
    // The hosted type is part of the page's type, so a page around a side bar gives null here.
    auto* hosted = dynamic_cast<HostedPage<StationSamplesTab>*>(page);
    return hosted ? hosted->Content() : nullptr;
}

}  // namespace tessaro

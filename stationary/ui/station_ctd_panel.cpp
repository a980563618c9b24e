/*
 * Fills the CTD page from a session's casts and runs the graphs below it. StationCtdGraphs
 * creates, places, feeds and releases the graphs, while ToggleStationCtdCast changes a cast's flag
 * and then notifies the session. The graphs are handed pointers to profiles inside the session's
 * own cast vector. A slot of graphs_ stays null when its plot window could not be made, so placing
 * and plotting skip null slots.
 */
#include "stationary/ui/station_ctd_panel.h"

#include "app/ui/ctd_page.h"
#include "platform/ui/html/html_dom.h"
#include "plot/ctd_ranges.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_summary_report.h"
#include "stationary/ui/station_series_handlers.h"

namespace tessaro {

void FillStationCtdPage(platform::ui::HtmlDocument& page, StationSession& session,
                        const StationParameterCatalog& catalog) {
    FillCtdPage(page, session.CtdCasts(), catalog.unitSystem, catalog.GetLocalizer(),
                kStrStationCastTime);
}

bool LoadStationCtdPanel(platform::ui::HtmlDocument& page, const std::string& programFolder,
                         StationSession& session, const StationParameterCatalog& catalog) {
    // The file goes into a local document that replaces the caller's page only once it is filled,
    // so a failed load leaves that page untouched.
    platform::ui::HtmlDocument loaded;
    if (!loaded.LoadFile(programFolder + "Resources/Views/ctd.htm")) return false;
    FillStationCtdPage(loaded, session, catalog);
    page = std::move(loaded);
    return true;
}

namespace {
// The CTD graphs' layout in the page's window layout: the page kind with this bit.
constexpr int32_t kStationCtdGraphCode = 0x80;
constexpr int32_t kStationCtdPageKind = 0xe00;
}  // namespace

StationCtdGraphs::StationCtdGraphs() = default;
StationCtdGraphs::~StationCtdGraphs() = default;

bool StationCtdGraphs::Create(StationParameterCatalog& catalog, platform::ui::Window& parent) {
    font_ = PlotFont(catalog.Font());
    TabWindowLayout& tab = catalog.GetDisplaySettings().GetTabWindowLayout(kStationCtdPageKind);
    // The layout key is 0xe00 | 0x80 = 0xe80. All the handlers get the address of this one layout.
    GraphLayout& layout =
        tab.GetGraphLayout(kStationCtdPageKind | kStationCtdGraphCode, kNoParameter, kNoParameter,
                           kNoParameter, kNoParameter, -2);
    const int32_t quantities[] = {kCtdTemperature, kCtdSalinity, kCtdSoundSpeed};
    bool all = true;
    for (size_t i = 0; i < graphs_.size(); ++i) {
        std::unique_ptr<IGraph> graph = CreateGraph(&parent, &font_, false);
        if (!graph) {
            all = false;
            continue;
        }
        graph->SetText(CtdGraphHandler::kWindowText);
        auto handler = std::make_unique<StationCtdGraphHandler>();
        handler->CreateLayers(&catalog, std::move(graph));
        handler->SetLayout(&layout);
        handler->SetParameter(quantities[i]);
        graphs_[i] = std::move(handler);
    }
    return all;
}

void StationCtdGraphs::Place(const platform::ui::Rect& area) {
    // Integer division: an area 1000 wide gives columns of 333 and leaves the last pixel on the
    // right uncovered.
    const int w = (area.right - area.left) / int(graphs_.size());
    for (size_t i = 0; i < graphs_.size(); ++i) {
        IGraph* graph = graphs_[i] ? graphs_[i]->GetGraph() : nullptr;
        if (!graph || !graph->IsWindow()) continue;
        const int left = area.left + int(i) * w;
        graph->Move({left, area.top, left + w, area.bottom});
    }
}

void StationCtdGraphs::Release() {
    for (auto& graph : graphs_) graph.reset();
}

void StationCtdGraphs::Plot(StationSession& session) {
    std::vector<CtdCast>& casts = session.CtdCasts();
    for (size_t i = 0; i < casts.size(); ++i)
        for (const auto& graph : graphs_)
            if (graph) graph->AddCast(&casts[i].profile, i == 0, casts[i].kind != 0);
}

bool ToggleStationCtdCast(StationSession& session, int32_t index) {
    std::vector<CtdCast>& casts = session.CtdCasts();
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || size_t(index) >= casts.size()) return false;
    CtdCast& cast = casts[size_t(index)];
    // Any nonzero kind counts as shown, so a kind of 2 becomes 0 and then returns as 1.
    cast.kind = cast.kind != 0 ? 0 : 1;
    session.Notify(kSessionTabSelection, StationCtdGraphs::kCastToggled, 0);
    return true;
}

}  // namespace tessaro

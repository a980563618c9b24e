/*
 * Fills the session window's plot tabs with graphs. A tab creates its plot page as a child; the
 * page then sets its font, makes its graph handlers and places them, in that order. Each handler
 * gets its plot window, then a layout record looked up by page kind, list index and kind bits,
 * then the session. Later sizes pass from the tab to the page and on to the plot windows.
 */
#include "stationary/ui/station_plot_pages.h"

#include "app/ui/tab_wnd_plots.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_contour_handler.h"
#include "stationary/ui/station_pages.h"
#include "stationary/ui/station_percent_handler.h"
#include "stationary/ui/station_profile_handler.h"
#include "stationary/ui/station_time_series_handler.h"
#include "stationary/ui/station_track_handler.h"

namespace tessaro {

namespace ui = platform::ui;
using namespace station_id;

namespace {

// The component the profile, track and time-series graphs show (their handlers decide
// what it means); the contour shows component 0.
constexpr int32_t kAnyComponent = -2;

struct SeriesPair {
    int32_t left, right;
};
// The station's velocity normal to the section (its rotated mean, one value a station);
// kNormalVelocity is the per-cell normal velocity of the profiles and the contour, which
// has no value of a whole station to plot.
constexpr int32_t kStationNormalVelocity = 10063;
// The time-series page's plots, top to bottom.
constexpr SeriesPair kStationSeriesPlots[] = {
    {kDepth, kPercentDischarge},      // "Depth", "% Discharge"
    {10081, kStationNormalVelocity},  // "Mean Velocity", "Normal Velocity"
    {10150, 10205},                   // "Instrument Alignment", "Magnetic error"
    {10119, 10120},                   // "Track Reference Code", "Depth Reference Code"
    {10002, 10003},                   // "Pitch", "Roll"
};

// The transect page passes a null answer on: the handler still joins the list without a window, so
// the later graphs keep their index.
std::unique_ptr<IGraph> PageGraph(ui::Window* parent, const ui::Font* font, bool extraWindow,
                                  const char* text) {
    std::unique_ptr<IGraph> graph = CreateGraph(parent, font, extraWindow);
    if (graph) graph->SetText(text);
    return graph;
}

}  // namespace

StationPlotPage::~StationPlotPage() { graphs_.clear(); }

bool StationPlotPage::OnCreate() {
    // A page without a catalogue is still created but stays empty, since settings, margins and
    // font all come from there.
    if (!catalog_) return true;
    // The graphs are given the address of this font, so it has to be set before they are made;
    // declared ahead of the list, it also outlives them.
    font_ = PlotFont(catalog_->Font());
    CreateGraphs();
    PlaceGraphs();
    return true;
}

void StationPlotPage::OnDestroy() { graphs_.clear(); }

// Dropping null here lets the placing loops use GraphAt(i) without a check. The count goes into
// the next graph's id, so add each graph before asking for another id.
void StationPlotPage::AddGraph(std::unique_ptr<StationGraphHandler> graph) {
    if (graph) graphs_.push_back(std::move(graph));
}

// A handler whose Update gives up early keeps its flag and is tried again at the next call.
void StationPlotPage::RefreshPending() {
    for (const auto& g : graphs_)
        if (g->needsUpdate()) g->Update();
}

// The order of creation matters: the index goes into the settings id and picks the box in
// PlaceGraphs. The ids come out as 0x230 and 0x231 for the profiles, 0x252 for the track, 0x293
// for the strip and 0x224 for the contour, so reordering them would detach the axes already saved.
void StationTransectPage::CreateGraphs() {
    DisplaySettings& display = catalog_->GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(kind_);
    const PixelEdges& m = catalog_->GraphMargins();
    const int32_t commonX = display.xAxisParameter;

    for (const int32_t profileX : {kSnr, kNormalVelocity}) {
        GraphLayout& layout = page.GetGraphLayout(NextGraphId(kStationProfileBits), profileX,
                                                  kDepth, kNone, kNone, kAnyComponent);
        auto profile = std::make_unique<StationProfileHandler>();
        profile->CreateLayers(catalog_, PageGraph(this, &font_, false, "Profile"));
        profile->SetLayout(&layout);
        profile->SetStationSession(session_);
        if (IGraph* g = profile->GetGraph())
            g->SetMargins(m.left, m.top, m.right + kGraphLegendWidth, m.bottom);
        AddGraph(std::move(profile));
    }

    GraphLayout& trackLayout = page.GetGraphLayout(NextGraphId(kStationTrackBits), kNone, kNone,
                                                   kNone, kNone, kAnyComponent);
    auto track = std::make_unique<StationTrackHandler>();
    track->CreateLayers(catalog_, PageGraph(this, &font_, false, StationTrackHandler::kWindowText));
    track->SetLayout(&trackLayout);
    track->SetStationSession(session_);
    track->AddCatalogTracks();
    if (IGraph* g = track->GetGraph())
        g->SetMargins(m.left + kTrackExtraLeft, m.top, m.right + kGraphLegendWidth, m.bottom);
    AddGraph(std::move(track));

    GraphLayout& percentLayout = page.GetGraphLayout(
        NextGraphId(kStationPercentBits), commonX, kPercentDischarge, kNone, kNone, kAnyComponent);
    auto percent = std::make_unique<PercentTimeSeriesHandler>();
    percent->CreateLayers(catalog_,
                          PageGraph(this, &font_, false, PercentTimeSeriesHandler::kWindowText));
    percent->SetLayout(&percentLayout);
    percent->SetStationSession(session_);
    AddGraph(std::move(percent));

    GraphLayout& contourLayout = page.GetGraphLayout(NextGraphId(kStationContourBits), commonX,
                                                     kDepth, kNone, kNormalVelocity, 0);
    auto contour = std::make_unique<StationContourHandler>();
    contour->CreateLayers(catalog_, PageGraph(this, &font_, true, "Contour"));
    contour->SetLayout(&contourLayout);
    contour->SetStationSession(session_);
    if (IGraph* g = contour->GetGraph())
        g->SetMargins(m.left, m.top, m.right + kGraphLegendWidth, m.bottom);
    AddGraph(std::move(contour));
}

void StationTransectPage::PlaceGraphs() {
    if (!IsWindow() || GraphCount() == 0) return;
    SetRedraw(false);
    const ui::Rect c = GetClientRect();
    const auto boxes = StationTransectLayout(c.left, c.top, c.right, c.bottom, kMargin);
    for (size_t i = 0; i < boxes.size() && i < GraphCount(); ++i) {
        IGraph* g = GraphAt(i)->GetGraph();
        const LayoutBox& b = boxes[i];
        // Boxes carry a size while Move wants edges: left 2 and width 100 give right 102.
        if (g && g->IsWindow()) g->Move({b.left, b.top, b.left + b.width, b.top + b.height});
    }
    SetRedraw(true);
}

void StationTimeSeriesPage::CreateGraphs() {
    DisplaySettings& display = catalog_->GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(kind_);
    // The ids run from 0xc40 to 0xc44 when every plot is made, so the table's order is part of the
    // saved settings.
    for (const SeriesPair& p : kStationSeriesPlots) {
        GraphLayout& layout =
            page.GetGraphLayout(NextGraphId(kStationSeriesBits), display.xAxisParameter, p.left,
                                p.right, kNone, kAnyComponent);
        AddGraph(CreateStationTimeSeriesHandler(catalog_, this, session_, &layout, &font_));
    }
}

void StationTimeSeriesPage::PlaceGraphs() {
    if (!IsWindow() || GraphCount() == 0) return;
    SetRedraw(false);
    // Rows are cut for the graphs that exist, not for kPlotCount, so a plot that could not be made
    // leaves no gap.
    const std::vector<ui::Rect> rows = StackPlotRows(GetClientRect(), kMargin, int(GraphCount()));
    for (size_t i = 0; i < rows.size(); ++i) {
        IGraph* g = GraphAt(i)->GetGraph();
        if (g && g->IsWindow()) g->Move(rows[i]);
    }
    SetRedraw(true);
}

}  // namespace tessaro

namespace tessaro {

namespace {

// Joins the session side of a tab, in the base class, to the plot page it owns. The page is a
// member, so it is destroyed before the base and its window.
class StationPlotTab : public StationTabPage {
public:
    StationPlotTab(const StationPageContext& context, int32_t kind, uint32_t titleId,
                   std::unique_ptr<StationPlotPage> page)
        : StationTabPage(context, kind, titleId), page_(std::move(page)) {}

    StationPlotPage* PlotPage() const { return page_.get(); }

protected:
    bool OnCreate() override {
        const ui::Rect r = GetClientRect();
        return page_->Create(this, r, page_->GetText(), ui::kStyleVisible | ui::kStyleChild);
    }
    void OnSize(int width, int height) override {
        // A size may arrive before the plot page has a window; OnCreate then takes the client area
        // itself.
        if (page_->IsWindow()) page_->Move({0, 0, width, height});
    }

private:
    std::unique_ptr<StationPlotPage> page_;
};

}  // namespace

// Any kind but 0xc00 gets the transect page, while the tab keeps the kind and caption asked for.
std::unique_ptr<StationTabPage> MakeStationPlotTab(const StationPageContext& context,
                                                   int32_t kind) {
    std::unique_ptr<StationPlotPage> page;
    if (kind == StationTimeSeriesPage::kPageKind)
        page = std::make_unique<StationTimeSeriesPage>(&context.catalog, &context.session);
    else page = std::make_unique<StationTransectPage>(&context.catalog, &context.session);
    return std::make_unique<StationPlotTab>(context, kind, StationPageTitleOf(kind),
                                            std::move(page));
}

StationPlotPage* PlotPageOf(StationTabPage* tab) {
    // The cast also answers null for a null tab. The tab keeps ownership, so the pointer ends with
    // it.
    auto* plots = dynamic_cast<StationPlotTab*>(tab);
    return plots ? plots->PlotPage() : nullptr;
}

}  // namespace tessaro

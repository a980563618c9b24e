/*
 * Creates a track plot and a velocity contour, connects both to the session and places them one
 * above the other. CreateGraphs appends them in that order and notes the starting index, from
 * which Track and Contour find them again. Without a catalogue neither is made, the accessors
 * answer null and OnPageSize moves nothing.
 */
#include "app/ui/tab_wnd_gis.h"

#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr int32_t kGisTabDepth = 10059;
constexpr int32_t kGisTabSpeed = 10084;
constexpr int32_t kContourStepFilter = 4;
}  // namespace

TabWndGis::~TabWndGis() = default;

int32_t TabWndGis::OnSessionEvent(int32_t, int32_t, int32_t) { return IsVisible() ? 1 : 0; }

bool TabWndGis::OnPageCreate() {
    CreateGraphs();
    return true;
}

void TabWndGis::CreateGraphs() {
    ParameterCatalog* catalog = GetCatalog();
    if (!catalog) return;
    font_ = PlotFont(catalog->Font());
    DisplaySettings& display = catalog->GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(Kind());
    // Read once, before either plot is added, so both ids hold the same number and differ by plot
    // kind alone: on an empty page 0x950 for the track and 0x960 for the contour.
    const int32_t n = int32_t(GraphCount());
    const PixelEdges& m = catalog->GraphMargins();
    first_ = GraphCount();

    auto track = std::make_unique<TrackHandler>();
    // The plot receives the address of font_, so the font is set before this and must live as long
    // as the plot.
    if (auto graph = CreateGraph(this, &font_, true)) {
        graph->SetText("Track");
        track->CreateLayers(catalog, std::move(graph));
    }
    track->SetLayout(&page.GetGraphLayout(Kind() | n | kTrackKind, kNoParameter, kNoParameter,
                                          kNoParameter, kNoParameter, -2));
    track->SetSession(GetSession());
    track->AddCatalogTracks();
    // The graph may be null if no window could be created; the handler is added regardless, which
    // keeps the contour at first_ + 1.
    if (IGraph* g = track->GetGraph()) g->SetMargins(m.left, m.top, m.right, m.bottom);
    track->SetStepFilter(TrackBase::kWithoutEdges);
    AddGraph(std::move(track));

    auto contour = std::make_unique<ContourHandler>();
    if (auto graph = CreateGraph(this, &font_, true)) {
        graph->SetText("Contour");
        contour->CreateLayers(catalog, std::move(graph));
    }
    contour->SetLayout(&page.GetGraphLayout(Kind() | n | kContourKind, display.xAxisParameter,
                                            kGisTabDepth, kNoParameter, kGisTabSpeed, 0));
    contour->SetSession(GetSession());
    contour->SetStepFilter(kContourStepFilter);
    if (IGraph* g = contour->GetGraph()) g->ShowLeftYAxis(false);
    AddGraph(std::move(contour));
}

TrackHandler* TabWndGis::Track() const { return dynamic_cast<TrackHandler*>(GraphAt(first_)); }
ContourHandler* TabWndGis::Contour() const {
    return dynamic_cast<ContourHandler*>(GraphAt(first_ + 1));
}

// A client area of 604 by 604 with margin 2 gives t = 200: the track runs from y = 2 to 400 and
// the contour from 402 to 602, with one margin between them. Up to 2 pixels of a height not
// divisible by three stay free at the bottom.
GisPageLayout LayOutGisPage(const ui::Rect& client, int margin) {
    const ui::Rect r{client.left + margin, client.top + margin, client.right - margin,
                     client.bottom - margin};
    const int t = (r.bottom - r.top) / 3;
    GisPageLayout out;
    out.track = {r.left, r.top, r.right, r.top + 2 * t - margin};
    out.contour = {r.left, r.top + 2 * t, r.right, r.top + 3 * t};
    return out;
}

void TabWndGis::OnPageSize() {
    if (!IsWindow() || !IsVisible()) return;
    // Redrawing is held back until both plots have moved.
    SetRedraw(false);
    const GisPageLayout at = LayOutGisPage(GetClientRect(), Inset());
    if (TrackHandler* t = Track(); t && t->GetGraph()) t->GetGraph()->Move(at.track);
    if (ContourHandler* c = Contour(); c && c->GetGraph()) c->GetGraph()->Move(at.contour);
    SetRedraw(true);
}

}  // namespace tessaro

/*
 * Stacks plots in rows of equal height for the time-series and transect pages. The shared base
 * prepares the font and calls CreatePlots, in which each page adds its plots from top to bottom.
 * OnPageSize then gives graph i row i, so the order of adding is the order on screen, and the
 * transect accessors depend on it as well.
 */
#include "app/ui/tab_wnd_plots.h"

#include "app/ui/page_graphs.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/time_series_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr int32_t kVbDepth = 10099;
constexpr int32_t kBtDepth = 10100;
constexpr int32_t kPlotsTabDepth = 10059;
constexpr int32_t kPlotsTabSpeed = 10084;
// The component a time-series or track plot shows (its handler decides what it means);
// the contour shows component 0.
constexpr int32_t kAnyComponent = -2;

// Parameter ids for the left and right axis of one time-series plot.
struct SeriesPair {
    int32_t left, right;
};
// The time-series page's plots, top to bottom.
constexpr SeriesPair kTimeSeriesPlots[] = {
    {kVbDepth, kBtDepth},  // "VB Depth", "BT Depth"
    {10058, 10064},        // "Boat Speed", "Boat/Water Speed"
    {10043, 10005},        // "Voltage", "Temperature"
    {10116, 10113},        // "GPS Quality", "HDOP"
    {10002, 10003},        // "Pitch", "Roll"
};

}  // namespace

// Rows share their borders, with no gap between them. A client height of 504 with margin 2 and
// five rows gives 100 pixels each: 2 to 102, and so on to 502. With three rows the height is 166
// and the last row ends at 500, leaving 2 pixels free.
std::vector<ui::Rect> StackPlotRows(const ui::Rect& client, int margin, int count) {
    std::vector<ui::Rect> rows;
    // Also keeps the division below from dividing by zero when the page has no graphs.
    if (count <= 0) return rows;
    const ui::Rect r{client.left + margin, client.top + margin, client.right - margin,
                     client.bottom - margin};
    const int height = (r.bottom - r.top) / count;
    rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({r.left, r.top + i * height, r.right, r.top + (i + 1) * height});
    return rows;
}

bool PlotStackPage::OnPageCreate() {
    // CreatePlots runs only with a catalogue, and TabWndTransect::CreatePlots uses it without a
    // check of its own. The font must be set first, because the plots are given its address.
    if (ParameterCatalog* catalog = GetCatalog()) {
        font_ = PlotFont(catalog->Font());
        CreatePlots();
    }
    return true;
}

// Appends one plot and answers a pointer that the page keeps owning; null without a catalogue. The
// x axis parameter is the one in the display settings at the time of the call.
TimeSeriesHandler* PlotStackPage::AddTimeSeries(int32_t left, int32_t right) {
    ParameterCatalog* catalog = GetCatalog();
    if (!catalog) return nullptr;
    DisplaySettings& display = catalog->GetDisplaySettings();
    GraphLayout& layout = display.GetTabWindowLayout(Kind()).GetGraphLayout(
        NextGraphId(kTimeSeriesBit), display.xAxisParameter, left, right, kNoParameter,
        kAnyComponent);
    auto series = MakePageTimeSeries(*this, &font_, layout);
    series->SetStepFilter(TimeSeriesHandler::kSkipEdges);
    return static_cast<TimeSeriesHandler*>(AddGraph(std::move(series)));
}

void PlotStackPage::OnPageSize() {
    if (!IsWindow() || !IsVisible()) return;
    SetRedraw(false);
    const std::vector<ui::Rect> rows = StackPlotRows(GetClientRect(), Inset(), int(GraphCount()));
    for (size_t i = 0; i < rows.size(); ++i) {
        IGraphHandler* handler = GraphAt(i);
        IGraph* graph = handler ? handler->GetGraph() : nullptr;
        // A plot without a window is passed over but keeps its row, so the others do not move up.
        if (graph && graph->IsWindow()) graph->Move(rows[i]);
    }
    SetRedraw(true);
}

void TabWndTimeSeries::CreatePlots() {
    for (const SeriesPair& p : kTimeSeriesPlots) AddTimeSeries(p.left, p.right);
}

// The order is fixed: Depths, Track and Contour look for their plots at indexes 0, 1 and 2.
void TabWndTransect::CreatePlots() {
    ParameterCatalog* catalog = GetCatalog();
    DisplaySettings& display = catalog->GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(Kind());
    // The plot areas line up: the track has no axes and the contour no right axis, so
    // their margins take the axis bands' widths the time series uses.
    const PixelEdges& m = catalog->GraphMargins();
    const PixelEdges& bands = catalog->GraphAxisSizes();

    AddTimeSeries(kVbDepth, kBtDepth);

    GraphLayout& trackLayout =
        page.GetGraphLayout(NextGraphId(kTrackBit), kNoParameter, kNoParameter, kNoParameter,
                            kNoParameter, kAnyComponent);
    auto track = MakePageTrack(*this, &font_, trackLayout);
    if (IGraph* g = track->GetGraph())
        g->SetMargins(m.left + bands.left, m.top, m.right + bands.right, m.bottom);
    track->SetStepFilter(TrackBase::kWithoutEdges);
    AddGraph(std::move(track));

    GraphLayout& contourLayout =
        page.GetGraphLayout(NextGraphId(kContourBit), display.xAxisParameter, kPlotsTabDepth,
                            kNoParameter, kPlotsTabSpeed, 0);
    auto contour = MakePageContour(*this, &font_, contourLayout);
    if (IGraph* g = contour->GetGraph())
        g->SetMargins(m.left, m.top, m.right + bands.right, m.bottom);
    AddGraph(std::move(contour));
}

// Null until the plots are made, or if the graph at this index is of another type.
TimeSeriesHandler* TabWndTransect::Depths() const {
    return dynamic_cast<TimeSeriesHandler*>(GraphAt(0));
}
TrackHandler* TabWndTransect::Track() const { return dynamic_cast<TrackHandler*>(GraphAt(1)); }
ContourHandler* TabWndTransect::Contour() const {
    return dynamic_cast<ContourHandler*>(GraphAt(2));
}

}  // namespace tessaro

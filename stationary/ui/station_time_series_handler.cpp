/*
 * Draws one or two station quantities over a shared x range, each side with its own y range, axis,
 * grid, lines and elements. CreateLayers makes the layers once; Update empties them, has
 * BuildStationSeries refill them for the left and then the right side, and hands the ranges on
 * before it redraws. The factory creates the layers before it passes in the layout and the
 * session, because Update does nothing while the legend layer is missing.
 */
#include "stationary/ui/station_time_series_handler.h"

#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {

using namespace station_id;

namespace {

// The y choices of both axes, in menu order.
const std::vector<int32_t> kStationSeriesY = {kNone, 10002, 10003, 10004, 10005, 10054,
                                              10058, 10059, 10063, 10081, 10118, 10119,
                                              10120, 10129, 10150, 10205};

// The axis and its layers take the x range and the side's range.
void PointAt(YAxis& axis, const StationSeriesLayers& side, GridLayer* grid, AxisRange* x,
             AxisRange* y) {
    axis.SetRanges(x, y);
    side.lines->SetRanges(x, y);
    side.elements->SetRanges(x, y);
    grid->SetRanges(x, y);
}

}  // namespace

void StationTimeSeriesHandler::CreateLayers(StationParameterCatalog* catalog,
                                            std::unique_ptr<IGraph> graph) {
    AttachStation(catalog, std::move(graph));
    xRange_ = yRange_ = rightRange_ = {0, 0, 1.0, 1};
    IGraph* g = GetGraph();
    // Without a graph the layer pointers stay null, and Update later stops at its legend_ test.
    if (!g) return;
    gridLeft_ = g->AddNewLayer<GridLayer>("gridlayerleft");
    gridRight_ = g->AddNewLayer<GridLayer>("gridlayerright");
    left_.elements = g->AddNewLayer<ElementLayer>("elementlayerleft");
    right_.elements = g->AddNewLayer<ElementLayer>("elementlayerright");
    left_.lines = g->AddNewLayer<LineLayer>("linelayerleft");
    right_.lines = g->AddNewLayer<LineLayer>("linelayerright");
    legend_ = g->AddNewLayer<LegendLayer>("legendlayer", nullptr, nullptr);
    xParameters_ = {kLocation, kSample, kTrack, kDmg};
    yParameters_ = kStationSeriesY;
}

bool StationTimeSeriesHandler::WatchesParameter(int32_t id) const {
    const GraphLayout* l = layout();
    return l && (id == l->yAxisLeft || id == l->yAxisRight);
}

void StationTimeSeriesHandler::Update() {
    GraphLayout* l = layout();
    // The early returns leave needsUpdate_ as it is, so a pending refresh stays pending; the mark
    // is cleared below only after the plot has been built.
    if (!ReadyForUpdate() || !l || !legend_) return;
    const StationGraphInput in = Input();
    if (!in.stations) return;
    IGraph& graph = *GetGraph();
    graph.ClearLayers();
    // With None on both sides the x range is zeroed, step included, so the range of an earlier
    // plot is not carried into this one.
    if (l->yAxisLeft == kNone && l->yAxisRight == kNone) xRange_ = {0, 0, 0, 0};
    struct Side {
        int32_t id;
        AxisRange* range;
        YAxis* axis;
        const StationSeriesLayers* layers;
        GridLayer* grid;
    };
    const Side sides[2] = {
        {l->yAxisLeft, &yRange_, &graph.GetYAxis(), &left_, gridLeft_},
        {l->yAxisRight, &rightRange_, &graph.GetRightYAxis(), &right_, gridRight_}};
    // Both passes are given the same xRange_, while each has its own y range. A side whose result
    // is not built leaves the x title alone, so the right pass cannot wipe a title that the left
    // pass has set.
    for (const Side& side : sides) {
        const StationSeriesResult r =
            BuildStationSeries(in, l->xAxis, side.id, *side.layers, xRange_, *side.range);
        side.axis->SetTitle(r.yTitle);
        if (r.legend) legend_->Add(r.legend);
        if (r.built) graph.GetXAxis().SetTitle(r.xTitle);
    }
    legend_->SetCorner(l->legendPos);
    // Two grids with different y steps would overlap, so the right grid shows only when the left
    // quantity is None: left 10002 with right 10003 hides it, left None with right 10003 shows it.
    gridRight_->SetVisible(l->yAxisLeft == kNone);
    // The canvas points every layer at the left range; the right side then takes its own.
    graph.SetRanges(&xRange_, &yRange_);
    PointAt(graph.GetRightYAxis(), right_, gridRight_, &xRange_, &rightRange_);
    needsUpdate_ = false;
    graph.Redraw();
}

int32_t StationTimeSeriesHandler::OnLButtonDblClk(int x, int y, bool*) {
    IGraph* graph = GetGraph();
    const GraphLayout* l = layout();
    if (!graph || !l) return 0;
    const int32_t hit = graph->HitTest(x, y);
    if (hit == kHitLeftBand) RunStationScaleDialog(l->yAxisLeft);
    else if (hit == kHitRightBand) RunStationScaleDialog(l->yAxisRight);
    return 0;
}

std::unique_ptr<StationTimeSeriesHandler> CreateStationTimeSeriesHandler(
    StationParameterCatalog* catalog, platform::ui::Window* parent, StationSession* session,
    GraphLayout* layout, const platform::ui::Font* font) {
    std::unique_ptr<IGraph> graph = CreateGraph(parent, font, false);
    if (!graph) return nullptr;
    graph->SetText(StationTimeSeriesHandler::kWindowText);
    auto handler = std::make_unique<StationTimeSeriesHandler>();
    handler->CreateLayers(catalog, std::move(graph));
    handler->SetLayout(layout);
    handler->SetStationSession(session);
    return handler;
}

}  // namespace tessaro

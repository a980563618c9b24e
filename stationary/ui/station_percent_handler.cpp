/*
 * Builds the percent-discharge strip and repaints it on Update. The factory makes a plot window,
 * then gives the handler its layers, its layout and its session in that order, so that the first
 * two are in place when the session is set. Update lets the builder fill the layers and work out
 * the axes, starting from the present ranges.
 */
#include "stationary/ui/station_percent_handler.h"

#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"
#include "plot/text_layer.h"

namespace tessaro {

using namespace station_id;

void PercentTimeSeriesHandler::CreateLayers(StationParameterCatalog* catalog,
                                            std::unique_ptr<IGraph> graph) {
    AttachStation(catalog, std::move(graph));
    IGraph* g = GetGraph();
    if (!g) return;
    layers_.grid = g->AddNewLayer<GridLayer>("gridlayerleft");
    layers_.bars = g->AddNewLayer<ElementLayer>("elementlayerleft");
    layers_.lines = g->AddNewLayer<LineLayer>("linelayerleft");
    layers_.labels = g->AddNewLayer<TextLayer>("textlayer");
    g->ShowRightYAxis(false);
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
    xParameters_ = {kLocation};
    yParameters_ = {kNone, kPercentDischarge, kPercentMeasured};
}

// Without a layout no parameter matters; the horizontal one is not matched here.
bool PercentTimeSeriesHandler::WatchesParameter(int32_t id) const {
    const GraphLayout* l = layout();
    return l && (id == l->yAxisLeft || id == l->yAxisRight);
}

void PercentTimeSeriesHandler::Update() {
    GraphLayout* l = layout();
    if (!ReadyForUpdate() || !l || !layers_.grid) return;
    StationGraphAxes axes{xRange_, yRange_, {}, {}, {}};
    // When the builder answers false the axes are not applied, yet the request counts as done and
    // the plot is repainted all the same.
    if (BuildStationPercent(Input(), *l, layers_, axes)) ApplyAxes(axes);
    needsUpdate_ = false;
    GetGraph()->Redraw();
}

std::unique_ptr<PercentTimeSeriesHandler> CreatePercentTimeSeriesHandler(
    StationParameterCatalog* catalog, platform::ui::Window* parent, StationSession* session,
    GraphLayout* layout, const platform::ui::Font* font) {
    std::unique_ptr<IGraph> graph = CreateGraph(parent, font, false);
    if (!graph) return nullptr;
    graph->SetText(PercentTimeSeriesHandler::kWindowText);
    auto handler = std::make_unique<PercentTimeSeriesHandler>();
    handler->CreateLayers(catalog, std::move(graph));
    handler->SetLayout(layout);
    handler->SetStationSession(session);
    return handler;
}

}  // namespace tessaro

/*
 * Builds the grid, element, line and legend layers of a dialog's plot, passes session changes to
 * the legend and display changes to Update. Both attach forms let the base take over the plot
 * window first and then add the layers, so the pointers kept here refer to layers the window owns.
 */
#include "plot/ui/dialog_graph_handler.h"

#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {

DialogGraphHandler::~DialogGraphHandler() {
    // The legend's items belong to the catalogue.
    if (layers_.legend) layers_.legend->Clear();
}

void DialogGraphHandler::AttachWithLayers(ParameterCatalog* catalog,
                                          std::unique_ptr<IGraph> graph) {
    Attach(catalog, std::move(graph));
    AddLayers(catalog);
}

void DialogGraphHandler::AttachWithLayers(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph) {
    AttachToGraphCatalog(catalog, std::move(graph));
    AddLayers(nullptr);
}

void DialogGraphHandler::AddLayers(ParameterCatalog* legendCatalog) {
    // Cleared before the window check, so an attach without a plot window leaves null pointers
    // instead of pointers into the previous one.
    layers_ = {};
    xRange_ = yRange_ = zRange_ = {0, 0, 1.0, 1};
    IGraph* g = GetGraph();
    if (!g) return;
    layers_.grid = g->AddNewLayer<GridLayer>("gridlayerleft");
    layers_.elements = g->AddNewLayer<ElementLayer>("elementlayerleft");
    layers_.lines = g->AddNewLayer<LineLayer>("linelayerleft");
    // Attaching has just dropped the session, so GetSession is null here; OnSessionEvent hands the
    // legend the session later.
    layers_.legend = g->AddNewLayer<LegendLayer>("legendlayer", legendCatalog, GetSession());
}

bool DialogGraphHandler::ReadyToDraw() {
    if (GetGraph() && GetCatalog() && layout() && layers_.legend) return true;
    needsUpdate_ = true;
    return false;
}

int32_t DialogGraphHandler::OnSessionEvent(int32_t, int32_t, int32_t) {
    if (layers_.legend) layers_.legend->SetSession(GetSession());
    return 0;
}

int32_t DialogGraphHandler::OnUiEvent(int32_t code, int32_t value) {
    if (code == kUiDisplayChanged ||
        (code == kUiLegendChanged && layout() && value == layout()->graphId))
        Update();
    return 0;
}

}  // namespace tessaro

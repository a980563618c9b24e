/*
 * Builds and refreshes a plot with two y axes over one x axis. Either CreateSideLayers attaches
 * the plot window and adds the layers, and must run before a rebuild. RebuildSides then hands a
 * derived handler's drawing function one Side after the other, and each Side points at the range,
 * axis and layers kept in the handler. Catalogue events end in Update, which the derived handler
 * supplies.
 */
#include "plot/ui/two_axis_handler.h"

#include "catalogue/parameter_catalog.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {

// The casts give the three layers one common type, which the list in the loop needs.
void TwoAxisGraphHandler::Side::TakeRanges(AxisRange* x) const {
    axis->SetRanges(x, range);
    for (IGraphicsLayer* layer :
         {static_cast<IGraphicsLayer*>(lines), static_cast<IGraphicsLayer*>(elements),
          static_cast<IGraphicsLayer*>(grid)})
        layer->SetRanges(x, range);
}

TwoAxisGraphHandler::~TwoAxisGraphHandler() {
    // The legend's items belong to whoever gave them, so it lets go of them here; it is null if no
    // plot window was ever attached.
    if (legend_) legend_->Clear();
}

int32_t TwoAxisGraphHandler::OnUiEvent(int32_t code, int32_t value) {
    GraphLayout* l = layout();
    if (!l || !commonDisplay_) return 0;
    if (code == kUiDisplayChanged) {
        Update();
    } else if (code == kUiLegendChanged) {
        if (value == -5) {
            const int32_t common = commonDisplay_->xAxisParameter;
            // A parameter the plot refuses leaves the layout's x axis as it was, but the rebuild
            // still follows.
            if (TakesCommonX(common)) l->xAxis = common;
            Update();
        } else if (value == l->graphId) {
            Update();
        }
    } else if (code == kUiRangeChanged && (value == l->yAxisLeft || value == l->yAxisRight)) {
        Update();
    }
    return 0;
}

void TwoAxisGraphHandler::CreateSideLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph,
                                           const char* legendName) {
    // Attaching comes first because AddSideLayers fetches the plot window through GetGraph.
    Attach(catalog, std::move(graph));
    commonDisplay_ = catalog ? &catalog->GetDisplaySettings() : nullptr;
    AddSideLayers(catalog, legendName);
}

void TwoAxisGraphHandler::CreateSideLayers(IGraphCatalog* graphs, DisplaySettings* display,
                                           std::unique_ptr<IGraph> graph, const char* legendName) {
    AttachToGraphCatalog(graphs, std::move(graph));
    commonDisplay_ = display;
    // There is no parameter catalogue in this case, so the legend is created with none.
    AddSideLayers(nullptr, legendName);
}

void TwoAxisGraphHandler::AddSideLayers(ParameterCatalog* legendCatalog, const char* legendName) {
    xRange_ = yRange_ = rightRange_ = {0, 0, 1.0, 1};
    IGraph* g = GetGraph();
    if (!g) return;
    gridLeft_ = g->AddNewLayer<GridLayer>("gridlayerleft");
    gridRight_ = g->AddNewLayer<GridLayer>("gridlayerright");
    elementsLeft_ = g->AddNewLayer<ElementLayer>("elementlayerleft");
    elementsRight_ = g->AddNewLayer<ElementLayer>("elementlayerright");
    lineLeft_ = g->AddNewLayer<LineLayer>("linelayerleft");
    lineRight_ = g->AddNewLayer<LineLayer>("linelayerright");
    legend_ = g->AddNewLayer<LegendLayer>(legendName, legendCatalog, GetSession());
}

void TwoAxisGraphHandler::RebuildSides(const std::function<void(const Side&)>& drawSide) {
    IGraph* graph = GetGraph();
    const GraphLayout* l = layout();
    // Must precede the drawing, which fills the layers anew.
    graph->ClearLayers();
    if (l->yAxisLeft == kNoParameter && l->yAxisRight == kNoParameter) xRange_ = {0, 0, 0, 0};
    // The sides hold pointers to the handler's ranges, so what the drawing function writes through
    // them is what SetRanges uses below.
    const Side left{l->yAxisLeft, &yRange_,      &graph->GetYAxis(),
                    lineLeft_,    elementsLeft_, gridLeft_};
    const Side right{l->yAxisRight, &rightRange_,   &graph->GetRightYAxis(),
                     lineRight_,    elementsRight_, gridRight_};
    drawSide(left);
    drawSide(right);
    legend_->SetCorner(l->legendPos);
    // With a left quantity its grid alone shows, so two grids of different scales never overlap.
    gridRight_->SetVisible(l->yAxisLeft == kNoParameter);
    // The canvas points the legend and both sides at the left range; the right side
    // then takes its own.
    graph->SetRanges(&xRange_, &yRange_);
    right.TakeRanges(&xRange_);
    needsUpdate_ = false;
    graph->Redraw();
}

int32_t TwoAxisGraphHandler::SideAxisDoubleClick(int x, int y, bool otherSideSecond) {
    IGraph* graph = GetGraph();
    const GraphLayout* l = layout();
    if (!graph || !l) return 0;
    const int32_t hit = graph->HitTest(x, y);
    int32_t parameter = kNoParameter, other = kNoParameter;
    if (hit == kHitLeftBand) {
        parameter = l->yAxisLeft;
        other = l->yAxisRight;
    } else if (hit == kHitRightBand) {
        parameter = l->yAxisRight;
        other = l->yAxisLeft;
    }
    // A click outside both bands leaves the parameter at "None", as does an axis without a
    // quantity, so neither opens the dialog.
    if (parameter != kNoParameter)
        RunScaleDialog(parameter, otherSideSecond ? other : kNoParameter);
    return 0;
}

}  // namespace tessaro

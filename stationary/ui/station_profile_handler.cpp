/*
 * Sets up the profile plot and rebuilds it on Update. CreateLayers gives the builder's layer set
 * pointers to the handler's own colour scale and legend entries; Update has the builder fill the
 * layers from the layout and the station input, then applies the axes and repaints. The mouse
 * handlers only open the menu or the scale dialog.
 */
#include "stationary/ui/station_profile_handler.h"

#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {

using namespace station_id;

StationProfileHandler::~StationProfileHandler() {
    // The legend layer points at the entries; it goes with the plot window after this.
    if (layers_.legend) layers_.legend->Clear();
}

void StationProfileHandler::CreateLayers(StationParameterCatalog* catalog,
                                         std::unique_ptr<IGraph> graph) {
    AttachStation(catalog, std::move(graph));
    IGraph* g = GetGraph();
    if (!g) return;
    FillSignalScale(scale_);
    // These point into the handler itself, so it must stay at its address once the layers exist.
    layers_.signalScale = &scale_;
    layers_.entries = &entries_;
    layers_.ground = g->AddNewLayer<ElementLayer>("elementlayer1");
    layers_.grid = g->AddNewLayer<GridLayer>("gridlayer");
    layers_.upper = g->AddNewLayer<ElementLayer>("elementlayer2");
    layers_.lines = g->AddNewLayer<LineLayer>("linelayer");
    layers_.lines->SetProfileMode(true);
    layers_.legend = g->AddNewLayer<LegendLayer>("legendlayer", nullptr, nullptr);
    g->ShowRightYAxis(false);
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
    xParameters_ = {kVelocity, kSnr, kVelStdDev, kCorrelation, kSpeed, kDirection, kNormalVelocity};
    yParameters_ = {kDepth};
    zParameters_.clear();
}

bool StationProfileHandler::WatchesParameter(int32_t id) const {
    const GraphLayout* l = layout();
    return l && (id == l->xAxis || id == l->yAxisLeft || id == l->yAxisRight);
}

void StationProfileHandler::Update() {
    GraphLayout* l = layout();
    if (!ReadyForUpdate() || !l || !layers_.lines) return;
    StationGraphAxes axes;
    // Unlike in the percent strip, a failed build leaves needsUpdate_ as it was, so the page's
    // RefreshPending can try again.
    if (!BuildStationProfile(Input(), *l, layers_, axes)) return;
    ApplyAxes(axes);
    needsUpdate_ = false;
    GetGraph()->Redraw();
}

int32_t StationProfileHandler::OnRButtonDown(int x, int y, bool*) {
    ShowAxisMenu(x, y, kMenuX, 0, false);
    return 0;
}

int32_t StationProfileHandler::OnLButtonDblClk(int x, int y, bool*) {
    IGraph* graph = GetGraph();
    GraphLayout* l = layout();
    if (!graph || !l) return 0;
    // Only the left and bottom bands react, each with the parameter its axis shows at the moment;
    // a hit elsewhere does nothing.
    const int32_t hit = graph->HitTest(x, y);
    if (hit == kHitLeftBand) RunStationScaleDialog(l->yAxisLeft);
    else if (hit == kHitBottomBand) RunStationScaleDialog(l->xAxis);
    return 0;
}

}  // namespace tessaro

/*
 * Plots casts of one quantity against depth, one line each, in a graph that collects them until
 * the next first cast. AddCast is the way in: it clears the graph or moves on to the next colour,
 * and DrawCurrentCast then adds the line, widens the limits kept since the first cast and sets
 * both axes from them. The two CreateLayers forms differ only in where values and captions come
 * from and in whether the legend gets a catalogue.
 */
#include "plot/ui/ctd_graph_handler.h"

#include <algorithm>
#include <cmath>

#include "catalogue/parameter_catalog.h"
#include "plot/color_scale.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/ticks.h"

namespace tessaro {

CtdGraphHandler::~CtdGraphHandler() {
    if (legend_) legend_->Clear();
}

void CtdGraphHandler::CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    Attach(catalog, std::move(graph));
    values_ = catalog;
    AddLayers(catalog);
}

void CtdGraphHandler::CreateLayers(ParameterTable* values, IGraphCatalog* graphs,
                                   std::unique_ptr<IGraph> graph) {
    AttachToGraphCatalog(graphs, std::move(graph));
    values_ = values;
    AddLayers(nullptr);
}

void CtdGraphHandler::AddLayers(ParameterCatalog* legendCatalog) {
    colors_.assign(kCtdCastColors.begin(), kCtdCastColors.end());
    xRange_ = yRange_ = {0, 0, 1.0, 1};
    xParameters_ = {kCtdSalinity, kCtdTemperature, kCtdSoundSpeed};
    yParameters_ = {kCtdDepth};
    IGraph* g = GetGraph();
    if (!g) return;
    grid_ = g->AddNewLayer<GridLayer>("gridlayerleft");
    elements_ = g->AddNewLayer<ElementLayer>("elementlayerleft");
    lines_ = g->AddNewLayer<LineLayer>("linelayerleft");
    legend_ = g->AddNewLayer<LegendLayer>("legendlayer", legendCatalog, GetSession());
    g->ShowRightYAxis(false);
}

int32_t CtdGraphHandler::OnSessionEvent(int32_t, int32_t, int32_t) {
    // The legend was given the session known when the layers were made, so any event passes on the
    // current one.
    if (legend_) legend_->SetSession(GetSession());
    return 0;
}

int32_t CtdGraphHandler::OnUiEvent(int32_t code, int32_t value) {
    const GraphLayout* l = layout();
    if (!l) return 0;
    if (code == kUiDisplayChanged || (code == kUiLegendChanged && value == l->graphId) ||
        (code == kUiRangeChanged &&
         (value == l->xAxis || value == l->yAxisLeft || value == l->yAxisRight)))
        Update();
    return 0;
}

// Casts have to arrive in order, starting with one marked first, which resets the colour and the
// collected limits. A cast that is not shown still uses up its colour: if the second of three is
// hidden, the third keeps colour 2. The index wraps round after the last colour. The cast is kept
// by pointer, not copied.
void CtdGraphHandler::AddCast(const DynArray<CtdProfilePoint>* cast, bool first, bool shown) {
    cast_ = cast;
    IGraph* graph = GetGraph();
    if (first) {
        if (graph) graph->ClearLayers();
        colorIndex_ = 0;
        drawn_ = false;
    } else if (!colors_.empty()) {
        colorIndex_ = (colorIndex_ + 1) % int32_t(colors_.size());
    }
    if (shown) {
        if (GraphLayout* l = layout()) {
            if (l->yAxisLeft == kNoParameter && l->yAxisRight == kNoParameter)
                xRange_ = {0, 0, 0, 0};
            l->yAxisLeft = kCtdDepth;
        }
        DrawCurrentCast();
    }
    needsUpdate_ = false;
    if (graph) graph->Redraw();
}

void CtdGraphHandler::DrawCurrentCast() {
    IGraph* graph = GetGraph();
    ParameterTable* catalog = values_;
    IGraphCatalog* legends = GetGraphCatalog();
    if (!cast_ || !graph || !catalog || !legends || !lines_) return;
    graph->GetYAxis().SetTitle(catalog->GetCaptionById(kCtdDepth, true, false, -1, 0));
    if (!legends->GraphLegendItem(parameter_)) return;
    const int32_t code = colors_.empty() ? 0 : colors_[size_t(colorIndex_)];
    auto series = std::make_unique<LineSeries>(ArgbOf(GetSeriesColor(code), 0xFF), 2.0f, false,
                                               LineSeries::kSolid);
    double xMin = 999999.9, xMax = -999999.9, deepest = 0;
    series->points.reserve(size_t(std::max(cast_->GetCount(), 0)));
    for (const CtdProfilePoint& point : *cast_) {
        double x = 0, y = 0;
        catalog->GetCtdValue(point, parameter_, x);
        // A missing or non-finite depth counts as 0, which keeps the point at the surface and the
        // deepest value finite.
        if (!catalog->GetCtdValue(point, kCtdDepth, y) || !std::isfinite(y)) y = 0;
        series->points.push_back({x, y});
        // The point is already in the line. Only the limits skip it, as one non-finite value would
        // spoil them.
        if (!std::isfinite(x)) continue;
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        deepest = std::max(deepest, y);
    }
    lines_->Add(std::move(series));
    // The axes cover every cast drawn since the first one, not only this one.
    if (xMin <= xMax) {
        // The first cast with a finite value sets the limits and later ones only widen them: 10 to
        // 20 followed by 15 to 30 gives 10 to 30. A cast without finite values never gets here, so
        // the limits stay.
        xMin_ = drawn_ ? std::min(xMin_, xMin) : xMin;
        xMax_ = drawn_ ? std::max(xMax_, xMax) : xMax;
        deepest_ = drawn_ ? std::max(deepest_, deepest) : deepest;
        drawn_ = true;
    }
    const double lo = drawn_ ? xMin_ : 0, hi = drawn_ ? xMax_ : 0;
    xRange_ = CtdValueAxis(parameter_, lo, hi);
    const ParameterEntry* depth = catalog->FindEntry(kCtdDepth);
    // A fixed depth scale is used as it stands, so the deepest value matters only for the
    // automatic axis.
    if (depth && depth->autoScale == 0) {
        const DisplayRange fixed = GetDisplayRange(*depth, catalog->unitSystem);
        yRange_ = {fixed.minimum, fixed.maximum, fixed.step, TickDecimals(fixed.step)};
    } else {
        yRange_ = CtdDepthAxis(deepest_);
    }
    graph->GetXAxis().SetTitle(catalog->GetCaptionById(parameter_, true, false, -1, 0));
    graph->SetRanges(&xRange_, &yRange_);
}

}  // namespace tessaro

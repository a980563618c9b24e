/*
 * Draws a summary quantity of the listed transects as coloured bars against a left and a right y
 * axis. Creating the layers sets the value source and clears the list, so nothing is drawn until
 * SetTransectList supplies one. Update checks that the parts it needs are there and passes
 * DrawSeries to RebuildSides; DrawSeries reads the values, adds one bar per transect and gets the
 * axis ranges from the bars' extent or the stored display range.
 */
#include "plot/ui/discharge_series_handler.h"

#include "catalogue/parameter_catalog.h"
#include "measurement/transect_list.h"
#include "plot/color_scale.h"
#include "plot/dialog_graph_ranges.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {

namespace {

constexpr int32_t kStartDate = 10045;
constexpr int32_t kDuration = 10047;
constexpr int32_t kTotalQ = 10053;
constexpr double kUsPerSecond = 1e6;

bool HasExtentRule(int32_t x) { return x == kSeriesBySample || x == kSeriesByTime; }

}  // namespace

void DischargeSeriesHandler::CreateLayers(ParameterCatalog* catalog,
                                          std::unique_ptr<IGraph> graph) {
    CreateSideLayers(catalog, std::move(graph), "legendlayer");
    values_ = catalog;
    SetChoices();
}

void DischargeSeriesHandler::CreateLayers(ParameterTable* values, IGraphCatalog* graphs,
                                          DisplaySettings* display, std::unique_ptr<IGraph> graph) {
    CreateSideLayers(graphs, display, std::move(graph), "legendlayer");
    values_ = values;
    SetChoices();
}

void DischargeSeriesHandler::SetChoices() {
    list_ = nullptr;
    // Only the x parameters with a bar extent: any other would put every bar at 0 to 1.
    xParameters_ = {kSeriesBySample, kSeriesByTime};
    yParameters_ = {kNoParameter, kTotalQ};
}

void DischargeSeriesHandler::SetTransectList(TransectList* list) {
    list_ = list;
    Update();
}

// The guard 0 lies outside the events 1 to 3 that UpdateOnSessionEvent tests, so it matches none;
// with 3, event 3 is skipped when a is 1.
int32_t DischargeSeriesHandler::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    // No event is guarded in the stationary form.
    UpdateOnSessionEvent(event, a, stationaryEvents_ ? 0 : 3);
    if (legend_) legend_->SetSession(GetSession());
    return 0;
}

bool DischargeSeriesHandler::TakesCommonX(int32_t parameter) const {
    // Only as far as bars can be laid out along it.
    return HasExtentRule(parameter);
}

void DischargeSeriesHandler::Update() {
    IGraph* graph = GetGraph();
    GraphLayout* l = layout();
    // No session is asked for, because the values come through the list's records; a refused
    // update stays pending for session event 12.
    if (!list_ || !graph || !values_ || !GetGraphCatalog() || !l || !legend_ ||
        !GraphParentVisible()) {
        needsUpdate_ = true;
        return;
    }
    RebuildSides([this](const Side& side) { DrawSeries(side); });
}

void DischargeSeriesHandler::DrawSeries(const Side& side) {
    ParameterTable& catalog = *values_;
    IGraph& graph = *GetGraph();
    const int32_t q = side.parameter;
    const int32_t x = layout()->xAxis;
    side.axis->SetTitle(catalog.GetCaptionById(q, true, false, -1, 0));
    if (q == kNoParameter) {
        *side.range = {0, 0, 0, 0};
        return;
    }
    LegendItem* def = GetGraphCatalog()->GraphLegendItem(q);
    if (!def) return;
    // Added before the empty-list check, so the quantity is in the legend even when there are no
    // transects.
    legend_->Add(def);
    if (list_->Count() == 0) return;

    const ParameterEntry* entry = catalog.FindEntry(q);
    SeriesExtent extent;
    // The bars are drawn from 0, so for these kinds the extent is seeded with 0 to keep their base
    // in the y range.
    if (entry && (entry->kind == 1 || entry->kind == 2)) extent.yMin = extent.yMax = 0;
    double x1 = 0, x2 = 1;
    side.elements->Reserve(size_t(list_->Count()));
    for (int i = 0; i < list_->Count(); ++i) {
        const TransectEntry& t = *list_->GetItem(i);
        double v = 0, start = 0, duration = 0;
        int32_t precision = 0;
        catalog.ReadTransectValue(t.record, q, t.referenceIndex, v, precision);
        if (x == kSeriesByTime) {
            catalog.ReadTransectValue(t.record, kStartDate, t.referenceIndex, start, precision);
            catalog.ReadTransectValue(t.record, kDuration, t.referenceIndex, duration, precision);
            // Microseconds to seconds: a duration of 90000000 becomes 90.
            start /= kUsPerSecond;
            duration /= kUsPerSecond;
        }
        DischargeBarExtent(x, i, start, duration, x1, x2);
        const uint32_t color = ArgbOf(GetSeriesColor(LegendColorCode(*def, v)), 0xFF);
        side.elements->Add(std::make_unique<RectangleElement>(x1, x2, float(v), 0.0f, color, color,
                                                              1.0f, 0, 4, -1, color));
        // Both edges are added so the x range spans the full width of the bars; the left edges
        // alone would cut off the last one.
        extent.Add(x1, v);
        extent.Add(x2, v);
    }

    DisplayRange fixed;
    // A parameter without a catalogue entry counts as automatically scaled and gets 1 decimal;
    // autoScale 0 hands the stored range to BarSeriesAxes.
    const bool useFixed = entry && entry->autoScale == 0;
    if (useFixed) fixed = GetDisplayRange(*entry, catalog.unitSystem);
    const SeriesAxes axes = BarSeriesAxes(extent, useFixed ? &fixed : nullptr,
                                          entry ? entry->precision : 1, GrowsDownward(q));
    // Both sides write this; they walk the same list along the same x parameter, so their bar
    // positions agree.
    xRange_ = axes.x;
    *side.range = axes.y;
    graph.GetXAxis().SetTitle(catalog.GetCaptionById(x, true, false, -1, 0));
}

int32_t DischargeSeriesHandler::OnLButtonDblClk(int x, int y, bool*) {
    return SideAxisDoubleClick(x, y, false);
}

int32_t DischargeSeriesHandler::OnRButtonDown(int x, int y, bool*) {
    ShowAxisMenu(x, y, kMenuBothY, 0, true);
    return 0;
}

}  // namespace tessaro

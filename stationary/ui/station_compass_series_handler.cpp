/*
 * Draws one calibration series as a line over the sample index and sets the axis ranges to fit.
 * SetValues stores the samples and calls Update, which clears the layers and has DrawSeries
 * rebuild them for the layout's left parameter; a matching range event from the catalogue leads to
 * the same Update. If values, graph, catalogue, layout or line layer are not there yet, Update
 * only sets needsUpdate_.
 */
#include "stationary/ui/station_compass_series_handler.h"

#include "base/localizer.h"
#include "catalogue/display_settings.h"
#include "plot/dialog_graph_ranges.h"
#include "plot/element_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/ui/graph.h"

namespace tessaro {

StationCompassSeriesHandler::~StationCompassSeriesHandler() {
    if (catalog_) catalog_->RemoveListener(this);
}

void StationCompassSeriesHandler::CreateLayers(StationParameterCatalog* catalog,
                                               std::unique_ptr<IGraph> graph) {
    values_.clear();
    // Leaves the old catalogue before joining the new one, so a second call with the same
    // catalogue does not register the handler on top of its first registration.
    if (catalog_) catalog_->RemoveListener(this);
    catalog_ = catalog;
    if (catalog_) catalog_->AddListener(this);
    AttachWithLayers(static_cast<IGraphCatalog*>(catalog), std::move(graph));
}

void StationCompassSeriesHandler::SetValues(std::vector<double> values) {
    if (values.empty()) return;
    values_ = std::move(values);
    Update();
}

void StationCompassSeriesHandler::Update() {
    IGraph* graph = GetGraph();
    if (values_.empty() || !graph || !catalog_ || !layout() || !layers_.lines) {
        needsUpdate_ = true;
        return;
    }
    graph->ClearLayers();
    DrawSeries(layout()->yAxisLeft);
}

void StationCompassSeriesHandler::DrawSeries(int32_t p) {
    IGraph& graph = *GetGraph();
    graph.GetYAxis().SetTitle(catalog_->GraphCaption(p, true));
    if (p == kNoParameter) {
        yRange_ = {0, 0, 0, 0};
        graph.SetRanges(&xRange_, &yRange_);
        return;
    }
    LegendItem* legend = catalog_->UpdateCaption(p);
    if (!legend) return;  // nothing drawn, no repaint
    layers_.legend->Add(legend);
    layers_.legend->SetCorner(kCornerNone);

    auto series = std::make_unique<LineSeries>(UtilitiesCompassSeriesColor(p), 2.0f, false,
                                               LineSeries::kSolid);
    SeriesExtent extent;
    series->points.reserve(values_.size());
    // The index serves as the x value, so three samples lie at 0, 1 and 2. The extent collects the
    // same points, for the axis ranges below.
    for (size_t i = 0; i < values_.size(); ++i) {
        series->points.push_back({double(i), values_[i]});
        extent.Add(double(i), values_[i]);
    }
    layers_.lines->Add(std::move(series));

    const ParameterEntry* entry = catalog_->FindEntry(p);
    DisplayRange fixed;
    // The stored display range applies only if the parameter has an entry whose autoScale is 0.
    // Otherwise TimeSeriesAxes gets a null range and has only the extent to work from.
    const bool useFixed = entry && entry->autoScale == 0;
    if (useFixed) fixed = GetDisplayRange(*entry, catalog_->unitSystem);
    const SeriesAxes axes = TimeSeriesAxes(extent, nullptr, useFixed ? &fixed : nullptr);
    xRange_ = axes.x;
    yRange_ = axes.y;
    graph.GetXAxis().SetTitle(Utf8ToUtf16(kDurationTitle));
    graph.SetRanges(&xRange_, &yRange_);
    needsUpdate_ = false;
    graph.Redraw();
}

int32_t StationCompassSeriesHandler::OnUiEvent(int32_t code, int32_t value,
                                               const std::shared_ptr<const std::u16string>&) {
    if (code == kUiRangeChanged && layout() && value == layout()->yAxisLeft) Update();
    return 0;
}

}  // namespace tessaro

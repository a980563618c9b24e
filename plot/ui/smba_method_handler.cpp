/*
 * Draws a growing set of moving-bed velocity lines, one for each non-empty AddSeries call.
 * CreateLayers fills the slot tables first; AddSeries then picks the slot, passes the numbers to
 * DrawSeries through values_, and redraws. running_ carries the extent from call to call, so a run
 * has to begin with first = true to reset it.
 */
#include "plot/ui/smba_method_handler.h"

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {

namespace {

constexpr int32_t kSmbaRange = 10065;
constexpr uint32_t kSmbaDurationInSeconds = 27263;

}  // namespace

void SmbaMethodGraphHandler::CreateLayers(ParameterCatalog* catalog,
                                          std::unique_ptr<IGraph> graph) {
    values_.clear();
    // AddSeries wraps the slot at the size of colors_, and DrawSeries indexes legendIds_ with the
    // same slot, so the two tables need equal length.
    colors_.assign(std::begin(kSmbaSeriesColors), std::end(kSmbaSeriesColors));
    legendIds_.clear();
    for (size_t i = 0; i < kSmbaSeriesSlots; ++i)
        legendIds_.push_back(kSmbaFirstLegendId + int32_t(i));
    AttachWithLayers(catalog, std::move(graph));
}

void SmbaMethodGraphHandler::AddSeries(std::vector<double> values, bool first,
                                       const std::u16string& name) {
    if (values.empty()) {
        needsUpdate_ = true;
        return;
    }
    // A series that arrives while the graph is not ready is not stored; the caller has to hand it
    // over again.
    if (!ReadyToDraw()) return;
    IGraph* graph = GetGraph();
    GraphLayout* l = layout();
    values_.insert(values_.end(), values.begin(), values.end());
    if (first) {
        graph->ClearLayers();
        seriesIndex_ = 0;
        running_ = SeriesExtent{};
    } else {
        // With eight slots, slot 7 is followed by slot 0, which reuses that colour and legend
        // item.
        seriesIndex_ = (seriesIndex_ + 1) % int32_t(colors_.size());
    }
    seriesName_ = name;
    if (l->yAxisLeft == kNoParameter && l->yAxisRight == kNoParameter) xRange_ = {0, 0, 0, 0};
    l->yAxisLeft = kSmbaRange;
    DrawSeries();
    // DrawSeries reads the whole member, so without this the next test's line would begin with the
    // values of this one.
    values_.clear();
    needsUpdate_ = false;
    graph->Redraw();
}

void SmbaMethodGraphHandler::DrawSeries() {
    ParameterCatalog& catalog = *GetCatalog();
    IGraph& graph = *GetGraph();
    const GraphLayout& l = *layout();
    const bool metric = catalog.unitSystem == kUnitsMetric;
    graph.GetYAxis().SetTitle(metric ? u"Moving-Bed Velocity in m/s"
                                     : u"Moving-Bed Velocity in ft/s");
    if (l.yAxisLeft == kNoParameter) {
        yRange_ = {0, 0, 0, 0};
        return;
    }
    const size_t slot = size_t(seriesIndex_);
    LegendItem* def = catalog.UpdateCaption(legendIds_[slot]);
    if (!def) return;
    def->caption = seriesName_;
    if (def->stops.empty()) def->stops.push_back({kLegendLowest, 0});
    // The legend symbol takes the series colour table's colour of this code (slot 7's
    // purple a shade off the line's).
    def->stops.front().colour = seriesIndex_;
    layers_.legend->Add(def);
    layers_.legend->SetCorner(l.legendPos);

    auto series = std::make_unique<LineSeries>(colors_[slot], 2.0f, false, LineSeries::kSolid);
    const double f = SmbaUnitFactor(catalog.unitSystem);
    SeriesExtent extent;
    series->points.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
        const double v = values_[i] * f;
        series->points.push_back({double(i), v});
        extent.Add(double(i), v);
    }
    layers_.lines->Add(std::move(series));
    // The axes are computed from the merged extent: a first test of 50 samples and a second of 80
    // give an x extent up to index 79.
    running_.Add(extent);

    const SeriesAxes axes = TimeSeriesAxes(running_, nullptr, nullptr);
    xRange_ = axes.x;
    yRange_ = axes.y;
    graph.GetXAxis().SetTitle(Localizer::LoadStringW(kSmbaDurationInSeconds));
    graph.SetRanges(&xRange_, &yRange_);
}

}  // namespace tessaro

/*
 * Feeds two plots: beam intensity against range, with one line per beam, and a compass series over
 * time with optional limit lines. Each handler has two forms, chosen by options_.fedByDialog: one
 * takes captions and legends from an IGraphCatalog or fixed tables, the other from the parameter
 * catalogue and the graph's layout. CreateLayers must run first, as it attaches the graph and
 * drops the old data. New data is stored, the layers are cleared and refilled, the axis ranges go
 * to the graph, and Redraw comes last. needsUpdate_ records that a draw is still owed.
 */
#include "plot/ui/beam_check_handler.h"

#include <algorithm>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/system_connection.h"
#include "plot/color_scale.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/ticks.h"

namespace tessaro {

namespace {

// Supplies the beams' legend entry and colours, and the x title in the dialog-fed form.
constexpr int32_t kSnr = 10012;
constexpr int32_t kRange = 10065;
// String 27263, the x-axis title of the compass series.
constexpr uint32_t kDurationInSeconds = 27263;
constexpr AxisRange kZeroRange{0, 0, 0, 0};

bool BothYNone(const GraphLayout& l) {
    return l.yAxisLeft == kNoParameter && l.yAxisRight == kNoParameter;
}

std::u16string CaptionOf(const ParameterCatalog& catalog, int32_t id, Session* session) {
    return catalog.GetCaptionById(id, true, false, -1, SessionCoordinateSystem(session));
}

}  // namespace

// ---- beam check ----

void BeamCheckGraphHandler::CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph) {
    // Dropped before attaching, so the new layers start without a profile from an earlier graph.
    profile_ = nullptr;
    AttachWithLayers(catalog, std::move(graph));
}

void BeamCheckGraphHandler::CreateLayers(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph) {
    profile_ = nullptr;
    AttachWithLayers(catalog, std::move(graph));
}

void BeamCheckGraphHandler::SetProfile(const BeamCheckProfile* profile) {
    // A null profile or a hidden graph leaves the stored profile and the picture as they were and
    // only notes that a draw is owed.
    if (!profile || !GraphParentVisible()) {
        needsUpdate_ = true;
        return;
    }
    IGraph* graph = GetGraph();
    if (options_.fedByDialog) {
        if (!graph || !GetGraphCatalog() || !layers_.legend) {
            needsUpdate_ = true;
            return;
        }
        profile_ = profile;
        graph->ClearLayers();
        DrawFedProfile();
    } else {
        if (!ReadyToDraw()) return;
        GraphLayout* l = layout();
        // Only the pointer is kept, so the profile must stay alive as long as the handler may read
        // it. It is set before drawing because the drawing methods read profile_ and take no
        // argument.
        profile_ = profile;
        graph->ClearLayers();
        // Has to read the layout before the next line, which puts kRange into yAxisLeft and would
        // make the test fail.
        if (BothYNone(*l)) xRange_ = kZeroRange;
        l->yAxisLeft = kRange;
        DrawProfile();
    }
    needsUpdate_ = false;
    graph->Redraw();
}

// Plots intensity along x and range along y, so the ranges must already be in the units of the y
// axis. Needs profile_ to be set.
void BeamCheckGraphHandler::AddBeamLines(const LegendItem& legend,
                                         const std::vector<double>& ranges) {
    const BeamCheckProfile& p = *profile_;
    // The count is capped because it indexes the intensity lists, which are bounded by kMaxBeams.
    const uint32_t beams = std::min<uint32_t>(p.beamCount, BeamCheckProfile::kMaxBeams);
    for (uint32_t j = 0; j < beams; ++j) {
        // Beam j takes the colour of legend stop j; a beam beyond the stops falls back to colour
        // code 0.
        const int32_t code = j < legend.stops.size() ? legend.stops[j].colour : 0;
        auto series = std::make_unique<LineSeries>(ArgbOf(GetSeriesColor(code), 0xFF), 3.0f, false,
                                                   LineSeries::kSolid);
        // The shorter list decides: 30 ranges and 25 intensities give 25 points, and neither list
        // is read past its end.
        const size_t n = std::min(ranges.size(), p.intensity[j].size());
        series->points.reserve(n);
        for (size_t i = 0; i < n; ++i) series->points.push_back({p.intensity[j][i], ranges[i]});
        layers_.lines->Add(std::move(series));
    }
}

// Uses the ranges as the profile holds them, without the unit conversion that DrawProfile applies.
void BeamCheckGraphHandler::DrawFedProfile() {
    IGraphCatalog& catalog = *GetGraphCatalog();
    IGraph& graph = *GetGraph();
    const BeamCheckProfile& p = *profile_;
    graph.GetYAxis().SetTitle(catalog.GraphCaption(kRange, true));
    LegendItem* def = catalog.GraphLegendItem(kSnr);
    // Without a legend item there are no beam colours, so the draw ends with the layers empty and
    // the ranges unchanged.
    if (!def) return;
    layers_.legend->Add(def);
    layers_.legend->SetCorner(kCornerBottomLeft);
    // cellCount may exceed the stored ranges, and the copy below must not run past them.
    const size_t cells = std::min<size_t>(p.cellCount, p.range.size());
    const std::vector<double> ranges(p.range.begin(), p.range.begin() + std::ptrdiff_t(cells));
    AddBeamLines(*def, ranges);
    xRange_ = BeamIntensityRange(p.ampMaxValue);
    // Calling back() on an empty vector is undefined, so a profile without cells passes 0 instead.
    yRange_ = BeamRangeToLastCell(cells ? ranges.back() : 0);
    graph.GetXAxis().SetTitle(catalog.GraphCaption(kSnr, true));
    graph.SetRanges(&xRange_, &yRange_);
}

void BeamCheckGraphHandler::DrawProfile() {
    ParameterCatalog& catalog = *GetCatalog();
    IGraph& graph = *GetGraph();
    const GraphLayout& l = *layout();
    const BeamCheckProfile& p = *profile_;
    const int32_t q = l.yAxisLeft;
    graph.GetYAxis().SetTitle(CaptionOf(catalog, q, GetSession()));
    if (q == kNoParameter) {
        yRange_ = kZeroRange;
        graph.SetRanges(&xRange_, &yRange_);
        return;
    }
    LegendItem* def = catalog.UpdateCaption(kSnr);
    if (!def) return;
    layers_.legend->Add(def);
    layers_.legend->SetCorner(l.legendPos);

    // Starts as the identity, so ranges stay unchanged unless GetConversion writes other values.
    double scale = 1, offset = 0;
    catalog.GetConversion(kRange, scale, offset);
    const size_t bins = std::min<size_t>(p.cellCount, p.range.size());
    std::vector<double> ranges(bins);
    for (size_t i = 0; i < bins; ++i) ranges[i] = p.range[i] * scale + offset;
    AddBeamLines(*def, ranges);

    xRange_ = BeamIntensityRange(p.ampMaxValue);
    const ParameterEntry* yEntry = catalog.FindEntry(q);
    // An autoScale of 0 means the catalogue's fixed limits apply, with decimals taken from the
    // step: 0.5 gives 1, 2 gives 0. Otherwise the axis follows the converted ranges.
    if (yEntry && yEntry->autoScale == 0) {
        const DisplayRange fixed = GetDisplayRange(*yEntry, catalog.unitSystem);
        yRange_ = {fixed.minimum, fixed.maximum, fixed.step, TickDecimals(fixed.step)};
    } else {
        yRange_ = BeamRangeAxis(ranges);
    }
    graph.GetXAxis().SetTitle(CaptionOf(catalog, l.xAxis, GetSession()));
    graph.SetRanges(&xRange_, &yRange_);
}

// ---- compass time series ----

void CompassCalTimeSeriesHandler::CreateLayers(ParameterCatalog* catalog,
                                               std::unique_ptr<IGraph> graph, bool tenths) {
    values_.clear();
    AttachWithLayers(catalog, std::move(graph));
    // Comes after attaching, since the graph has been moved into the handler and is reached
    // through GetGraph.
    if (IGraph* g = GetGraph()) g->GetXAxis().SetTenths(tenths);
}

void CompassCalTimeSeriesHandler::CreateLayers(IGraphCatalog* catalog,
                                               std::unique_ptr<IGraph> graph) {
    values_.clear();
    AttachWithLayers(catalog, std::move(graph));
}

// The list is taken by value, which lets Update pass values_ itself: the copy is made before the
// member is overwritten. An empty list is ignored and the previous series stays.
void CompassCalTimeSeriesHandler::SetValues(std::vector<double> values, int32_t parameter) {
    if (values.empty()) return;
    values_ = std::move(values);
    parameter_ = parameter;
    IGraph* graph = GetGraph();
    // The values are already stored at this point, so a later Update can draw them once a graph is
    // attached.
    if (!graph || !layers_.lines) return;
    graph->ClearLayers();
    DrawFedSeries();
    needsUpdate_ = false;
    graph->Redraw();
}

void CompassCalTimeSeriesHandler::DrawFedSeries() {
    IGraph& graph = *GetGraph();
    graph.GetYAxis().SetTitle(Utf8ToUtf16(UtilitiesCompassAxisTitle(parameter_)));
    auto series = std::make_unique<LineSeries>(UtilitiesCompassSeriesColor(parameter_), 2.0f, false,
                                               LineSeries::kSolid);
    SeriesExtent extent;
    series->points.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
        // The index itself is the x value, so five values run from 0 to 4; rateFlag plays no part
        // in this form.
        series->points.push_back({double(i), values_[i]});
        extent.Add(double(i), values_[i]);
    }
    layers_.lines->Add(std::move(series));
    // Neither limits nor a fixed range are given, so the axes come from the extent of the points.
    const SeriesAxes axes = TimeSeriesAxes(extent, nullptr, nullptr);
    xRange_ = axes.x;
    yRange_ = axes.y;
    graph.GetXAxis().SetTitle(Localizer::LoadStringW(kDurationInSeconds));
    graph.SetRanges(&xRange_, &yRange_);
}

// An empty list keeps the old values and marks a draw as owed; any other list replaces them and is
// drawn through Update, which picks the form.
void CompassCalTimeSeriesHandler::SetValues(std::vector<double> values) {
    if (values.empty()) {
        needsUpdate_ = true;
        return;
    }
    values_ = std::move(values);
    Update();
}

// In the dialog-fed form this repeats the last values with the last parameter. In the other form
// it redraws values_ from the current layout, so it also serves after a range change.
void CompassCalTimeSeriesHandler::Update() {
    if (options_.fedByDialog) {
        // Nothing but new values redraws this form.
        if (!values_.empty()) SetValues(values_, parameter_);
        return;
    }
    if (values_.empty()) {
        needsUpdate_ = true;
        return;
    }
    // Checked before ClearLayers, so the previous picture survives while the handler cannot draw.
    if (!ReadyToDraw()) return;
    IGraph* graph = GetGraph();
    GraphLayout* l = layout();
    // Drawn afresh: a redraw over the previous lines would double the series and its
    // legend entry.
    graph->ClearLayers();
    if (BothYNone(*l)) xRange_ = kZeroRange;
    DrawSeries();
    needsUpdate_ = false;
    graph->Redraw();
}

void CompassCalTimeSeriesHandler::DrawSeries() {
    ParameterCatalog& catalog = *GetCatalog();
    IGraph& graph = *GetGraph();
    const int32_t q = layout()->yAxisLeft;
    graph.GetYAxis().SetTitle(CaptionOf(catalog, q, GetSession()));
    if (q == kNoParameter) {
        xRange_ = yRange_ = kZeroRange;
        graph.SetRanges(&xRange_, &yRange_);
        return;
    }
    // 10015 and 10016 are series of the compass dialog without a catalogue entry.
    const bool catalogued = q != 10015 && q != 10016;
    if (catalogued) {
        LegendItem* def = catalog.UpdateCaption(q);
        if (!def) return;
        layers_.legend->Add(def);
    }
    layers_.legend->SetCorner(kCornerNone);

    // Series 0 the values, 1 the lower and 2 the upper limit, as the line layer reads
    // a layer of three series.
    auto series =
        std::make_unique<LineSeries>(CompassSeriesColor(q), 2.0f, false, LineSeries::kSolid);
    auto lower = std::make_unique<LineSeries>(kCompassLimitColor, 1.0f, false, LineSeries::kSolid);
    auto upper = std::make_unique<LineSeries>(kCompassLimitColor, 1.0f, false, LineSeries::kSolid);
    double lowerLimit = 0, upperLimit = 0;
    // When there is no limit pair for the quantity, both limit series stay empty and the bounds
    // are not passed on.
    const bool limited = CompassLimitPair(limits, q, lowerLimit, upperLimit);
    SeriesExtent extent;
    series->points.reserve(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
        const double x = CompassSampleX(i, rateFlag);
        series->points.push_back({x, values_[i]});
        extent.Add(x, values_[i]);
        // The limits are constant, but a point is added at each sample's x so that both lines run
        // the full length of the series.
        if (limited) {
            lower->points.push_back({x, lowerLimit});
            upper->points.push_back({x, upperLimit});
        }
    }
    // All three are added even when the limits are empty, because the layer tells them apart by
    // position.
    layers_.lines->Add(std::move(series));
    layers_.lines->Add(std::move(lower));
    layers_.lines->Add(std::move(upper));

    // Leaves 5 units beyond each limit: limits of -10 and 10 give bounds of -15 and 15.
    const YBounds bounds{lowerLimit - 5, upperLimit + 5};
    const ParameterEntry* entry = catalogued ? catalog.FindEntry(q) : nullptr;
    DisplayRange fixed;
    const bool useFixed = entry && entry->autoScale == 0;
    if (useFixed) fixed = GetDisplayRange(*entry, catalog.unitSystem);
    const SeriesAxes axes =
        TimeSeriesAxes(extent, limited ? &bounds : nullptr, useFixed ? &fixed : nullptr);
    xRange_ = axes.x;
    yRange_ = axes.y;
    graph.GetXAxis().SetTitle(Localizer::LoadStringW(kDurationInSeconds));
    graph.SetRanges(&xRange_, &yRange_);
}

int32_t CompassCalTimeSeriesHandler::OnUiEvent(int32_t code, int32_t value) {
    if (options_.fedByDialog) return 0;
    // Redraws only when the changed range belongs to the quantity on the left y axis; layout() is
    // tested first because it may be null.
    if (code == kUiRangeChanged && layout() && value == layout()->yAxisLeft) Update();
    return 0;
}

}  // namespace tessaro

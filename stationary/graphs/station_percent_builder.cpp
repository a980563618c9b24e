/*
 * Draws a strip of bars, one for each component of each active station, spanning the station's
 * locations and rising from 0 to its value, with a number label for each bar. The same loop
 * gathers the extents from which the axes are then set, with room left around the bars.
 */
#include "stationary/graphs/station_percent_builder.h"

#include <algorithm>
#include <memory>

#include "plot/color_scale.h"
#include "plot/dialog_graph_ranges.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/text_layer.h"
#include "plot/ticks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

using namespace station_id;

bool BuildStationPercent(const StationGraphInput& in, const GraphLayout& l,
                         const StationPercentLayers& layers, StationGraphAxes& axes) {
    if (!in.catalog || !layers.grid || !layers.bars || !layers.lines || !layers.labels)
        return false;
    StationParameterCatalog& catalog = *in.catalog;
    layers.grid->Clear();
    layers.bars->Clear();
    layers.lines->Clear();
    layers.labels->Clear();
    // With only the left parameter missing, the caller's x range is left as it was.
    if (l.yAxisLeft == kNone && l.yAxisRight == kNone) axes.x = {0, 0, 0, 0};
    axes.yTitle = kPercentAxisTitle;
    const int32_t p = l.yAxisLeft;
    // No left parameter is a valid choice: the layers stay empty and the result is still true.
    if (p == kNone) {
        axes.y = {0, 0, 0, 0};
        return true;
    }
    LegendItem* legend = catalog.UpdateCaption(p);
    const ParameterEntry* entry = catalog.FindEntry(p);
    // The layers are already cleared here, so a false result at this point leaves them empty.
    if (!legend || !entry || in.StationCount() == 0) return false;

    const IParameterValues& values = catalog;
    auto value = [&](const StationRecord& r, int32_t id, int component) {
        double v = 0;
        int32_t precision = 0;
        return values.ReadSampleValue(StationSample(r), id, component, v, precision) ? v : 0.0;
    };
    const bool labelsShown = in.ratedDischarge != 0;
    double xMin = 999999.9, xMax = -999999.9;
    // Starting from the floor keeps small values from filling the whole height; bottom goes below
    // 0 only for a negative value.
    double top = kPercentRangeFloor, bottom = 0;
    const int components = std::max(entry->components, 1);
    for (const StationRecord& r : *in.stations) {
        if (!IsActive(r)) continue;
        const double start = value(r, kStartLocation, 0);
        const double end = value(r, kEndLocation, 0);
        for (int k = 0; k < components; ++k) {
            double v = 0;
            // This share needs the last station as its reference, which the plain value read does
            // not take.
            if (p == kPercentMeasured) {
                int32_t precision = 0;
                catalog.GetSampleValue(r, p, v, precision, nullptr, -1, k, in.lastStation);
            } else {
                v = value(r, p, k);
            }
            const uint32_t colour = ArgbOf(GetSeriesColor(LegendColorCode(*legend, v)), 0xFF);
            layers.bars->Add(std::make_unique<RectangleElement>(
                start, end, float(v), 0.0f, colour, 0xFFFFFFFF, 1.0f, 0, 4, -1, 0xFFFFFFFF));
            // Bank edges and a missing rated discharge hide the label but still add it, so bars
            // and labels stay equal in number and order.
            const bool shown = labelsShown && !IsBankEdge(r);
            layers.labels->Add(std::make_unique<TextItem>(PlainNumberText(v, 1), float(start),
                                                          float(end), float(v), 0.0f, shown));
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
        xMin = std::min({xMin, start, end});
        xMax = std::max({xMax, start, end});
    }

    double xStep = 1;
    const ParameterEntry* xEntry = catalog.FindEntry(l.xAxis);
    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    // Only the x results of PadRanges matter here; both y ends and the tick are computed afresh
    // below.
    double yLo = 0, yHi = top, yStep = 0;
    PadRanges(xMin, xMax, xStep, xAuto, yLo, yHi, yStep, false);
    const int xDecimals = TickDecimals(xStep);
    axes.x = SectionAxisForward(in.startEdge, in.increasingLocations)
                 ? AxisRange{xMin, xMax, xStep, xDecimals}
                 : AxisRange{xMax, xMin, xStep, xDecimals};
    // Larger shares higher (the top end first); the padding goes above the largest bar
    // and below a share of water flowing the other way (an eddy by a bank), so 0 stays
    // the foot of the bars and no bar falls outside the strip.
    const double span = top - bottom;
    // With top 12 and bottom -3 the span is 15, so the axis runs from 12.45 down to -3.45.
    yHi = top + span * 0.03;
    yLo = bottom < 0 ? bottom - span * 0.03 : 0.0;
    const double tick = NiceTickStep(yHi - yLo, 3);
    axes.y = {yHi, yLo, tick, TickDecimals(tick)};
    axes.xTitle = catalog.GetCaptionById(l.xAxis, true, false, -1, in.coordinateSystem);
    return true;
}

}  // namespace tessaro

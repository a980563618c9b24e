/*
 * Plots one quantity of the processed stations against their position and answers the ranges for
 * it. The draw style of the quantity's legend item decides whether a station becomes an arrow, a
 * point on a line per component or a bar, and the extents gathered on the way are padded into
 * ranges at the end. After an early return built stays false. A build can change the catalogue:
 * for a code quantity it rewrites the legend caption and, under automatic scaling, the entry's
 * limits.
 */
#include "stationary/graphs/station_series_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/localizer.h"
#include "plot/color_scale.h"
#include "plot/dialog_graph_ranges.h"
#include "plot/element_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "plot/time_series_rules.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_contour_builder.h"

namespace tessaro {

namespace {

constexpr int32_t kPitch = 10002;
constexpr int32_t kRoll = 10003;
constexpr int32_t kAlignment = 10150;
constexpr int32_t kMagneticError = 10205;
constexpr uint32_t kInvalidTextId = 26702;
constexpr double kExtentMin = 999999.9;
constexpr double kExtentMax = -999999.9;
constexpr uint32_t kStationSeriesBuilderWhite = 0xFFFFFFFF;

// For these quantities series 0 carries the data; later series are drawn thin, dotted or dashed,
// in the colour of series 0.
bool HasLimitLines(int32_t id) { return id == kPitch || id == kRoll || id == kMagneticError; }

// A code quantity's fixed range, 0 to its largest code in steps of 1, stored in raw units
// as the entry keeps its limits; only while it scales automatically.
void ForceStationCodeRange(const StationParameterCatalog& catalog, ParameterEntry& entry) {
    if (!entry.autoScale) return;
    double lo = 0, hi = 0, one = 0;
    // The entry is written only after all three conversions succeed, so it is never left half
    // changed. The step is a difference so that an offset cancels: if display 0 and 1 map to raw
    // 10 and 12, it is 2, not 12.
    if (!catalog.DisplayToRaw(entry.id, 0, lo) || !catalog.DisplayToRaw(entry.id, 1, one) ||
        !catalog.DisplayToRaw(entry.id, StationCodeMaximum(entry.id), hi))
        return;
    entry.minimum = lo;
    entry.maximum = hi;
    entry.step = one - lo;
}

// A failed lookup becomes 0.0, which callers cannot tell from a real 0.
double Value(const StationParameterCatalog& catalog, const StationRecord& r, int32_t id,
             int component = 0) {
    double v = 0;
    int32_t precision = 0;
    return catalog.GetSampleValue(r, id, v, precision, nullptr, -1, component) ? v : 0.0;
}

SamplePosition PositionOf(const StationParameterCatalog& catalog, const StationRecord& r,
                          int32_t xParameter) {
    using namespace station_id;
    StationPositionValues v;
    switch (xParameter) {
        case kSample: v.sample = Value(catalog, r, kSample); break;
        case kLocation:
            v.startLocation = Value(catalog, r, kStartLocation);
            v.midLocation = Value(catalog, r, kLocation);
            v.endLocation = Value(catalog, r, kEndLocation);
            break;
        case kTrack:
            v.startTrack = Value(catalog, r, kStartTrack);
            v.endTrack = Value(catalog, r, kEndTrack);
            break;
        case kDmg:
            v.startDmg = Value(catalog, r, kStartDmg);
            v.dmg = Value(catalog, r, kDmg);
            break;
        default: break;
    }
    return StationPositionOf(xParameter, v);
}

// The value of series k of the quantity for a station.
double SeriesValue(const StationGraphInput& in, const StationRecord& r, int32_t id, int k) {
    const StationParameterCatalog& catalog = *in.catalog;
    // This share needs the last station passed along, which the general lookup at the end does not
    // do.
    if (id == station_id::kPercentMeasured) {
        double v = 0;
        int32_t precision = 0;
        catalog.GetSampleValue(r, id, v, precision, nullptr, -1, k, in.lastStation);
        return v;
    }
    if (id == kAlignment) {
        double heading = 0;
        catalog.GetSampleRawValue(r, kAlignment, heading, nullptr, -1, 0, nullptr, true);
        return StationAlignmentDegrees(in.taglineAzimuthRaw, heading);
    }
    // The limits are answered as a constant for each station, so their lines get a point at every
    // processed station.
    if (id == kMagneticError && k > 0) return k == 1 ? 0.0 : 3.5;
    return Value(catalog, r, id, k);
}

}  // namespace

StationSeriesResult BuildStationSeries(const StationGraphInput& in, int32_t xParameter, int32_t id,
                                       const StationSeriesLayers& layers, AxisRange& xRange,
                                       AxisRange& yRange) {
    StationSeriesResult out;
    if (!in.catalog || !layers.lines || !layers.elements) return out;
    StationParameterCatalog& catalog = *in.catalog;
    ParameterEntry* entry = catalog.FindEntry(id);
    const ParameterEntry* xEntry = catalog.FindEntry(xParameter);
    out.yTitle = IsStationCodeParameter(id)
                     ? Localizer::LoadStringW(StationCodeTitleId(id))
                     : catalog.GetCaptionById(id, true, false, -1, in.coordinateSystem);
    if (id == station_id::kNone) {
        yRange = {0, 0, 0, 0};
        return out;
    }
    if (in.StationCount() == 0) return out;
    LegendItem* item = catalog.UpdateCaption(id);
    if (!item) return out;
    if (IsStationCodeParameter(id)) {
        item->caption =
            StationCodeLegendName(id, out.yTitle, Localizer::LoadStringW(kInvalidTextId),
                                  Localizer::LoadStringW(kStrSystemDefault));
        // GetDisplayRange reads these limits back further down, so they must be in the entry
        // before the ranges are settled.
        if (entry) ForceStationCodeRange(catalog, *entry);
    }
    out.legend = item;

    const int series = std::max<int>(int(item->stops.size()), 1);
    const bool downward = entry && entry->kind == 2;  // 0 is missing, the axis runs down
    double xMin = kExtentMin, xMax = kExtentMax, yMin = kExtentMin, yMax = kExtentMax;
    const auto takeY = [&](double v) {
        yMin = std::min(yMin, v);
        yMax = std::max(yMax, v);
    };
    // The open line of each series, null when the next usable value has to start one. The lines
    // layer owns the objects; moving the unique_ptr into it does not move the LineSeries, so these
    // pointers stay usable.
    std::vector<LineSeries*> current(size_t(series), nullptr);
    const uint32_t zeroColour = ArgbOf(GetSeriesColor(LegendColorCode(*item, 0)), 0xFF);
    if (item->drawStyle == 2) layers.lines->Reserve(in.stations->size());

    for (const StationRecord& r : *in.stations) {
        if (r.data.process == 0) continue;
        const SamplePosition at = PositionOf(catalog, r, xParameter);
        if (item->drawStyle == 2) {
            // The arrow starts on the zero line: at 12 with u 0.2 and w 0.5 it runs from (12, 0)
            // to (12.2, 0.5). With fewer than two stops u is 0 and the arrow stands vertical.
            const double u = item->stops.size() >= 2 ? SeriesValue(in, r, id, 0) : 0.0;
            const double w = SeriesValue(in, r, id, 1);
            auto arrow = std::make_unique<LineSeries>(zeroColour, 4.0f, true, LineSeries::kSolid);
            arrow->points = {{at.x, 0}, {at.x + u, w}};
            layers.lines->Add(std::move(arrow));
            if (!downward) {
                takeY(u);
                takeY(w);
            }
        } else {
            for (int k = 0; k < series; ++k) {
                const double v = SeriesValue(in, r, id, k);
                // In a downward quantity drawn as a line, 2.0, 0 and 2.4 give two separate series
                // instead of one touching 0, and the 0 stays out of the extents.
                const bool missing = downward && v == 0;
                if (item->drawStyle == 1) {
                    LineSeries*& line = current[size_t(k)];
                    if (missing) {
                        line = nullptr;  // the next value starts a new line
                        continue;
                    }
                    // Unlike the break above, this leaves the line open, so it runs straight from
                    // the previous valid station to the next. Leaving the loop body here also
                    // keeps the missing mark out of the extents.
                    if ((id == kPitch || id == kRoll) && IsMissingAttitude(v)) continue;
                    if (id == kMagneticError && std::isnan(v)) continue;
                    if (!line && size_t(k) < item->stops.size()) {
                        auto s = std::make_unique<LineSeries>(
                            ArgbOf(GetSeriesColor(item->stops[size_t(k)].colour), 0xFF), 2.0f,
                            false, LineSeries::kSolid);
                        if (HasLimitLines(id)) {
                            s->markOutliers = true;
                            if (k > 0) {
                                s->color = ArgbOf(GetSeriesColor(item->stops[0].colour), 0xFF);
                                s->width = 0.3f;
                                s->dashStyle = k == 1 ? LineSeries::kDotted : LineSeries::kDashed;
                            }
                        }
                        line = s.get();
                        layers.lines->Add(std::move(s));
                    }
                    if (line) line->points.push_back({at.x, v});
                } else {
                    const uint32_t fill = ArgbOf(GetSeriesColor(LegendColorCode(*item, v)), 0xFF);
                    // The bar stands between the value and 0 over the station's x0 to x1, and its
                    // fill follows the value's own legend code.
                    layers.elements->Add(std::make_unique<RectangleElement>(
                        at.x0, at.x1, float(v), 0.0f, fill,
                        in.process == 2 ? kStationSeriesBuilderWhite : fill, 1.0f, 0, 4, -1,
                        kStationSeriesBuilderWhite));
                }
                if (!missing) takeY(v);
            }
        }
        // Every processed station counts, even one whose value is missing, so these extents depend
        // on the stations and xParameter alone and come out the same for the left and the right
        // quantity.
        xMin = std::min({xMin, at.x0, at.x1});
        xMax = std::max({xMax, at.x0, at.x1});
    }

    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    const bool yAuto = !entry || entry->autoScale != 0;
    double xStep = 1, yStep = 1;
    // A code quantity takes its entry's limits even under automatic scaling, because
    // ForceStationCodeRange has put them there.
    if (entry && (!yAuto || IsStationCodeParameter(id))) {
        const DisplayRange fixed = GetDisplayRange(*entry, catalog.UnitSystem());
        yMin = fixed.minimum;
        yMax = fixed.maximum;
        yStep = fixed.step;
    }
    PadRanges(xMin, xMax, xStep, xAuto, yMin, yMax, yStep, yAuto);
    const int xDecimals = TickDecimals(xStep);
    xRange = SectionAxisForward(in.startEdge, in.increasingLocations)
                 ? AxisRange{xMin, xMax, xStep, xDecimals}
                 : AxisRange{xMax, xMin, xStep, xDecimals};
    // The entry's precision plus 2 caps the decimals: precision 1, also assumed without an entry,
    // allows at most 3 however fine the step.
    const int32_t yDecimals = std::min(TickDecimals(yStep), (entry ? entry->precision : 1) + 2);
    // The first end is the top of the axis. A downward quantity from 0 to 3 has 0 at the top; for
    // the others the ends are swapped so that larger values lie higher.
    yRange = downward ? AxisRange{yMin, yMax, yStep, yDecimals}
                      : AxisRange{yMax, yMin, yStep, yDecimals};
    out.xTitle = catalog.GetCaptionById(xParameter, true, false, -1, in.coordinateSystem);
    out.built = true;
    return out;
}

}  // namespace tessaro

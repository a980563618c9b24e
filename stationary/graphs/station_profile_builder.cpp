/*
 * Draws the selected station's cell values against depth, one row of values per component, and
 * answers the axis ranges. The builder empties the layers, reads the quantity and its legend item
 * from the catalogue and, for the normal velocity, adds the two extrapolation curves. Those widen
 * the horizontal extents, so they come before the ranges are padded; ground and cover come after,
 * since they stretch over the final ranges. Catalogue values arrive in display units, but depths
 * taken from the profile record are raw and need the depth scale before plotting.
 */
#include "stationary/graphs/station_profile_builder.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/localizer.h"
#include "plot/color_scale.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/pad_ranges.h"
#include "plot/ticks.h"
#include "processing/discharge.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_processor.h"

namespace tessaro {

namespace {

using namespace station_id;

constexpr int kCurvePoints = 20;
constexpr int32_t kValuePerBeam = 4;  // entry kind: one value per beam
// " Invalid": the SNR legend's mode when the water-profiling value is not known.
constexpr uint32_t kStrStationWaterModeInvalid = 27758;

// Factor from raw to display units. The offset is fetched but dropped, so this suits only
// quantities that convert by a factor alone, as the depth and velocity do here.
double Scale(const StationParameterCatalog& catalog, int32_t id) {
    double scale = 1, offset = 0;
    catalog.GetConversion(id, scale, offset);
    return scale;
}

// One curve and its legend entry; widens the horizontal range to hold it.
void DrawFitCurve(StationParameterCatalog& catalog, int32_t curve, const StationRecord& s,
                  LineLayer& lines, LegendLayer& legend, double& xMin, double& xMax) {
    const StationProfile& p = s.profile;
    double y0 = 0, step = 0;
    // The top curve starts at the underside of the ice cover, the bottom curve at the lower edge
    // of the last good cell: cellStart 0.2, cellSize 0.1 and lastGoodCell 15 give 0.2 + 16 x 0.1 =
    // 1.8.
    if (curve == kTopFit) {
        y0 = GetIceCoverDepth(s.data.stationSetup);
        step = p.topHeight / (kCurvePoints - 1);
    } else if (curve == kBottomFit) {
        y0 = p.cellStart + (p.lastGoodCell + 1) * p.cellSize;
        step = p.bottomHeight / (kCurvePoints - 1);
    } else {
        return;
    }
    std::vector<double> values;
    if (!ComputeFitCurve(catalog, curve, s, values, kCurvePoints)) return;
    for (double v : values) {
        xMin = std::min(xMin, v);
        xMax = std::max(xMax, v);
    }
    LegendItem* e = catalog.UpdateCaption(curve);
    if (!e) return;
    legend.Add(e);
    const bool top = curve == kTopFit;
    const std::u16string fitType =
        catalog.FormatSampleValue(&s, top ? kTopFitType : kBottomFitType);
    e->caption += u" - " + fitType;
    // The test is on the displayed text, so the percentage appears only while the catalogue
    // formats the fit type as exactly these words.
    if (fitType == u"No Slip")
        e->caption +=
            u" (" + catalog.FormatSampleValue(&s, top ? kTopPercentage : kBottomPercentage) + u"%)";
    const int32_t code = e->stops.empty() ? 0 : e->stops.front().colour;
    auto series = std::make_unique<LineSeries>(ArgbOf(GetSeriesColor(code), 0xFF), 3.0f, false,
                                               LineSeries::kSolid);
    const double depthScale = Scale(catalog, kDepth);
    for (int i = 0; i < kCurvePoints; ++i)
        series->points.push_back({values[size_t(i)], (y0 + i * step) * depthScale});
    lines.Add(std::move(series));
}

}  // namespace

void FillSignalScale(ColorScale& scale) {
    scale.Clear();
    scale.step = 25;
    scale.AddStop(0, 0, 0, 127);
    scale.AddStop(25, 0, 127, 255);
    scale.AddStop(50, 127, 255, 127);
    scale.AddStop(75, 255, 255, 0);
    scale.AddStop(100, 255, 0, 0);
}

// The builder passes 0 when the catalogue has no water-profiling value, so an unknown mode gets
// the Invalid text; an unlisted mode leaves the title as it was.
std::u16string WaterProfilingSuffix(int mode) {
    switch (mode) {
        case 0: return Localizer::LoadStringW(kStrStationWaterModeInvalid);
        case 1: return u" - 3MHz HD";
        case 2: return u" - 3MHz IC";
        case 3: return u" - 1MHz HD";
        case 4: return u" - 1MHz IC";
        default: return u"";
    }
}

void FitThreePointTop(const StationProfile& p, const CellValues& values, double& slope,
                      double& intercept) {
    double sd = 0, sv = 0, sdd = 0, sdv = 0;
    int found = 0;
    double firstD = 0, firstV = 0;
    const int last = p.firstGoodCell + p.validCellCount - 1;
    for (int k = std::max(p.firstGoodCell, 0); k <= last && found < 3; ++k) {
        // The two size tests must stand before the mask is read, as they keep the index in bounds.
        if (size_t(k) >= values.Count() || k >= int(kSampleCells) || p.cellMask[k] != 0) continue;
        const double d = p.cellStart + (k + 0.5) * p.cellSize;
        const double v = values.values[size_t(k)];
        if (found == 0) {
            firstD = d;
            firstV = v;
        }
        sd += d;
        sv += v;
        sdd += d * d;
        sdv += d * v;
        ++found;
    }
    const double denominator = sdd - sd * sd / 3;
    slope = denominator == 0 ? 0.0 : (sdv - sd * sv / 3) / denominator;
    intercept = found > 0 ? firstV - firstD * slope : 0.0;
}

bool ComputeFitCurve(const StationParameterCatalog& catalog, int32_t curve, const StationRecord& s,
                     std::vector<double>& values, int n) {
    if (curve != kTopFit && curve != kBottomFit) return false;
    if (n < 2) return false;
    const StationSetup& setup = s.data.stationSetup;
    ExtrapolationSettings x{};
    StationModel::FillStationExtrapolation(x, setup);
    StationProfile profile = s.profile;
    const double cover = GetIceCoverDepth(setup);
    const double depth = profile.waterDepth - cover;
    // Heights above the bed: e is the upper edge of the first good cell, f the lower edge of the
    // last. With a water depth of 2.0, cellStart 0.2, cellSize 0.1 and good cells 0 to 15, e is
    // 1.8 and f is 1.8 - 1.6 = 0.2. Without usable cells both stay at the depth below the cover.
    double e = depth, f = depth;
    if (profile.validCellCount > 0) {
        e = profile.waterDepth - (profile.firstGoodCell * profile.cellSize + profile.cellStart);
        f = e - (profile.lastGoodCell - profile.firstGoodCell + 1) * profile.cellSize;
    }
    const bool top = curve == kTopFit;
    const bool underIce = setup.surfaceType != 0;
    double s0 = 0, upper = 0, limit = 0;
    if (top) {
        // The extra half band centres each band on a plotted point. A top height of 0.19 and 20
        // points give s0 0.01; from a depth of 2.0 the first band is 2.005 to 1.995 and the last
        // 1.815 to 1.805, which is the limit for e 1.81.
        s0 = profile.topHeight / (n - 1);
        upper = underIce && setup.nFitTypeTop != 0 ? 0.0 : depth + s0 / 2;
        limit = e - s0 / 2;
    } else {
        // A bottom curve of two points has no band width to share out.
        if (n < 3) return false;
        // With 20 points and a bottom height of 0.18, s0 is 0.01. Given a nonzero coefficient,
        // band 18 is then cut off at the bed and band 19 has no height left.
        s0 = profile.bottomHeight / (n - 2);
        upper = f + s0 / 2;
        limit = 0;
    }
    // Values not written below stay 0: the whole curve of a three-point fit without usable cells,
    // and the first point under ice. Each return of false lies above this line, so a refused call
    // leaves the caller's values alone.
    values.assign(size_t(n), 0.0);
    LayerFit fit;
    ExtrapolateLayer(setup, profile, x, top ? kFitTop : kFitBottom, fit);
    const double scale = Scale(catalog, kNormalVelocity);

    // A straight line through cell values, evaluated from depth 0 to just short of cellStart: 0,
    // 0.02 and so on to 0.38 for cellStart 0.4 and 20 points. The cells come from the catalogue,
    // so no scale is applied, unlike in mean.
    if (top && setup.nFitTypeTop == 2) {
        if (profile.validCellCount > 0) {
            CellValues cells;
            catalog.GetCellValues(s, kNormalVelocity, 0, cells);
            double slope = 0, intercept = 0;
            FitThreePointTop(profile, cells, slope, intercept);
            for (int i = 0; i < n; ++i)
                values[size_t(i)] = intercept + slope * (profile.cellStart / n * i);
        }
        return true;
    }
    auto mean = [&](double z1, double z2) {
        return PowerLawLayerMean(fit.constant, fit.coefficient, fit.exponentPlusOne, z1, z2) *
               scale;
    };
    // Band i spans i x s0 to (i + 1) x s0, so 0.01 to 0.02 for point 1 with s0 0.01. The heights
    // in upper and limit play no part here.
    if (top && underIce && setup.nFitTypeTop != 0) {
        // Under a cover the bands are distances below its bottom; the first is empty.
        for (int i = 1; i < n; ++i) values[size_t(i)] = mean(i * s0, (i + 1) * s0);
        return true;
    }
    double lower = upper - s0;
    for (int i = 0; i < n; ++i) {
        values[size_t(i)] = mean(upper, lower);
        upper -= s0;
        lower -= s0;
        // Both edges stop at the limit, but the lower one only for a nonzero coefficient. With a
        // zero coefficient it runs on below, so the band handed to mean does not collapse to
        // nothing.
        if (upper < limit) upper = limit;
        if (fit.coefficient != 0 && lower < limit) lower = limit;
    }
    return true;
}

bool BuildStationProfile(const StationGraphInput& in, const GraphLayout& l,
                         const StationProfileLayers& layers, StationGraphAxes& axes) {
    if (!in.catalog || !layers.ground || !layers.grid || !layers.upper || !layers.lines ||
        !layers.legend || !layers.signalScale || !layers.entries)
        return false;
    StationParameterCatalog& catalog = *in.catalog;
    const IParameterValues& source = catalog;
    // Emptied before the selection is checked, so an impossible selection blanks the graph. The
    // legend must also be cleared before entries is, because it was given the addresses of those
    // elements.
    layers.ground->Clear();
    layers.grid->Clear();
    layers.upper->Clear();
    layers.lines->Clear();
    layers.legend->Clear();
    if (in.selected < 0 || in.selected >= in.StationCount()) return false;
    const StationRecord& s = (*in.stations)[size_t(in.selected)];
    const SampleRef ref = StationSample(s);
    const int32_t xId = l.xAxis;
    const ParameterEntry* xEntry = catalog.FindEntry(xId);
    const int n = std::min(int(s.data.adpProfile.ncells), int(kSampleCells));
    const int m = xEntry && xEntry->kind == kValuePerBeam ? int(s.data.adpProfile.nbeams) : 1;
    CellValues values, deviations;
    source.ReadCellValues(ref, xId, -1, values);
    const bool withDeviations = xId == kVelocity;
    if (withDeviations) source.ReadCellValues(ref, kVelStdDev, -1, deviations);
    const int coordinates = in.coordinateSystem;
    LegendLayer& legend = *layers.legend;
    legend.SetCorner(l.legendPos);

    LegendItem* item = catalog.UpdateCaption(xId);
    if (!item) return false;
    std::vector<LegendItem>& entries = *layers.entries;
    entries.clear();
    auto value = [&](int32_t id) {
        double v = 0;
        int32_t precision = 0;
        return source.ReadSampleValue(ref, id, 0, v, precision) ? v : 0.0;
    };
    if (item->kind == kLegendPerComponent) {
        LegendItem title;
        title.id = item->id;
        title.kind = kLegendTitle;
        title.caption = item->caption;
        if (xId == kSnr) title.caption += WaterProfilingSuffix(int(value(kWaterProfiling)));
        entries.reserve(item->stops.size() + 1);
        entries.push_back(std::move(title));
        for (size_t i = 0; i < item->stops.size(); ++i) {
            LegendItem one;
            one.id = item->id;
            one.kind = kLegendOneComponent;
            one.drawStyle = item->drawStyle;
            one.stops = {{0.0, item->stops[i].colour}};
            one.caption = catalog.GetComponentLabel(xId, int(i), coordinates);
            entries.push_back(std::move(one));
        }
        // Added only after the last push_back: the legend gets pointers into the vector, and a
        // reallocation while it grew would leave them dangling.
        for (LegendItem& e : entries) legend.Add(&e);
    } else {
        legend.Add(item);
        legend.SetMaximumEntries(m);
    }

    const double cellStart = value(kCellStart);
    const double cellSize = value(kCellSize);
    const double depth = value(kDepth);
    // The extents start reversed, so the first value met replaces both.
    double xMin = 999999.9, xMax = -999999.9;
    legend.SetVisible(xId != kVbSignal);

    const size_t rows = n > 0 ? values.Count() / size_t(n) : 0;
    // Values lie row after row, n cells to a component: with 30 cells, cell 5 of component 2 is
    // element 65. A flag of 0 marks a usable value, and an index past the end reads as an unusable
    // 0.
    auto at = [&](const CellValues& c, int row, int k) -> std::pair<float, bool> {
        const size_t i = size_t(row) * size_t(n) + size_t(k);
        if (i >= c.Count()) return {0.0f, false};
        return {c.values[i], c.flags[i] == 0};
    };
    // Each bar is mirrored round 0, so a signal of 40 spans -40 to 40. Flags are not consulted; a
    // cell past the delivered values gives a bar of no width.
    if (xId == kVbSignal) {
        xMin = -100;
        xMax = 100;
        for (int k = 0; k < n; ++k) {
            const double v = at(values, 0, k).first;
            const uint32_t colour = ArgbOf(layers.signalScale->ColorOf(v), 0xFF);
            layers.upper->Add(std::make_unique<RectangleElement>(
                float(-v), float(v), float(cellStart + k * cellSize),
                float(cellStart + (k + 1) * cellSize), colour, colour, 1.0f, 0, 4, -1, colour));
        }
    } else {
        for (int j = 0; j < m && size_t(j) < std::max(rows, size_t(1)); ++j) {
            const int32_t code = size_t(j) < item->stops.size() ? item->stops[size_t(j)].colour : 0;
            const uint32_t c = GetSeriesColor(code);
            auto series =
                std::make_unique<LineSeries>(ArgbOf(c, 0xFF), 3.0f, false, LineSeries::kSolid);
            // The outline follows v - d with increasing depth and returns along v + d, which keeps
            // the polygon from crossing itself. Both passes must skip the same cells. A value of
            // 0.5 with deviation 0.1 widens the extents to 0.4 and 0.6.
            if (withDeviations) {
                auto band = std::make_unique<PolygonElement>(ArgbOf(c, 0x20), false, 0);
                for (int k = 0; k < n; ++k) {
                    const auto [v, ok] = at(values, j, k);
                    if (!ok) continue;
                    const double d = at(deviations, j, k).first;
                    band->vertices.push_back({v - d, cellStart + (k + 0.5) * cellSize});
                    xMin = std::min(xMin, v - d);
                }
                for (int k = n - 1; k >= 0; --k) {
                    const auto [v, ok] = at(values, j, k);
                    if (!ok) continue;
                    const double d = at(deviations, j, k).first;
                    band->vertices.push_back({v + d, cellStart + (k + 0.5) * cellSize});
                    xMax = std::max(xMax, v + d);
                }
                layers.upper->Add(std::move(band));
            }
            for (int k = 0; k < n; ++k) {
                const auto [v, ok] = at(values, j, k);
                if (!ok) continue;
                series->points.push_back({v, cellStart + (k + 0.5) * cellSize});
                xMin = std::min(xMin, double(v));
                xMax = std::max(xMax, double(v));
            }
            layers.lines->Add(std::move(series));
        }
    }
    if (xId == kNormalVelocity) {
        DrawFitCurve(catalog, kTopFit, s, *layers.lines, legend, xMin, xMax);
        DrawFitCurve(catalog, kBottomFit, s, *layers.lines, legend, xMin, xMax);
    }

    double yMin = 0, yMax = depth, yStep = 1, xStep = 1;
    const int32_t units = catalog.UnitSystem();
    const ParameterEntry* yEntry = catalog.FindEntry(l.yAxisLeft);
    const bool xAuto = !xEntry || xEntry->autoScale != 0;
    const bool yAuto = !yEntry || yEntry->autoScale != 0;
    // The vertical-beam signal keeps its symmetric range even when its entry holds fixed limits.
    if (!xAuto && xId != kVbSignal) {
        const DisplayRange fixed = GetDisplayRange(*xEntry, units);
        xMin = fixed.minimum;
        xMax = fixed.maximum;
        xStep = fixed.step;
    }
    if (!yAuto) {
        const DisplayRange fixed = GetDisplayRange(*yEntry, units);
        yMin = fixed.minimum;
        yMax = fixed.maximum;
        yStep = fixed.step;
    }
    PadRanges(xMin, xMax, xStep, xAuto, yMin, yMax, yStep, yAuto);
    axes.x = {xMin, xMax, xStep, TickDecimals(xStep)};
    axes.y = {yMin, yMax, yStep, TickDecimals(yStep)};
    axes.yTitle = catalog.GetCaptionById(l.yAxisLeft, true, false, -1, coordinates);
    axes.xTitle = catalog.GetCaptionById(xId, true, false, -1, coordinates);
    axes.yRightTitle.clear();

    auto ground = std::make_unique<PolygonElement>(0xFF808080, false, 0);
    // Fills from the bed to the end of the axis: with the bed at 3.0 and yMax at 3.3, the grey
    // covers 3.0 to 3.3.
    ground->vertices = {{xMin, depth}, {xMin, yMax}, {xMax, yMax}, {xMax, depth}};
    layers.ground->Add(std::move(ground));
    AddCoverRectangles(*layers.upper, xMin, xMax, int(value(kSurfaceType)), value(kSurfaceToIce),
                       value(kSurfaceToSlush));
    return true;
}

}  // namespace tessaro

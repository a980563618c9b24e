/*
 * Turns the extents of plotted data into axis ranges, tick steps and label decimals, and picks the
 * colours and bar extents that go with them. Callers gather points in a SeriesExtent for
 * TimeSeriesAxes or BarSeriesAxes, while the beam functions take ranges directly. Where a range is
 * widened, the step comes from the span before the margin, so the margin does not coarsen the
 * ticks. The order of the two ends carries a y axis's direction: the smaller end first grows
 * downward. Nothing is kept between calls.
 */
#include "plot/dialog_graph_ranges.h"

#include <algorithm>
#include <cmath>

#include "catalogue/display_settings.h"
#include "catalogue/parameter_catalog.h"
#include "plot/ticks.h"

namespace tessaro {

namespace {

constexpr int32_t kPitch = 10002;
constexpr int32_t kRoll = 10003;
constexpr double kMargin = 0.05;

// Moves both ends out by the share of the span.
void Widen(double& lo, double& hi, double share) {
    // The margin is taken before either end moves, so both move by the same amount: 0 to 10 with a
    // share of 0.05 becomes -0.5 to 10.5.
    const double m = (hi - lo) * share;
    lo -= m;
    hi += m;
}

}  // namespace

void SeriesExtent::Add(double x, double y) {
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
}

void SeriesExtent::Add(const SeriesExtent& other) {
    xMin = std::min(xMin, other.xMin);
    xMax = std::max(xMax, other.xMax);
    yMin = std::min(yMin, other.yMin);
    yMax = std::max(yMax, other.yMax);
}

// With a minimumSpan of 0 only equal ends are stretched: 5 to 5 becomes 0 to 5, and -3 to -3
// becomes -3 to 0. The inverted case returns first because the later steps assume lo is not above
// hi.
void NormaliseRange(double& lo, double& hi, double minimumSpan) {
    if (lo > hi) {
        lo = 0;
        hi = 1;
        return;
    }
    if (hi - lo <= minimumSpan) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (lo == 0 && hi == 0) hi = 1;
}

SeriesAxes TimeSeriesAxes(const SeriesExtent& extent, const YBounds* yBounds,
                          const DisplayRange* yFixed) {
    double xLo = extent.xMin, xHi = extent.xMax, yLo = extent.yMin, yHi = extent.yMax;
    // x is not normalised: an empty extent gives 0 to 0 and a single sample keeps equal ends.
    if (xLo > xHi) xLo = xHi = 0;
    NormaliseRange(yLo, yHi, 0);
    if (yBounds) {
        yLo = yBounds->lo;
        yHi = yBounds->hi;
    }
    const double xStep = NiceTickStep(xHi - xLo, 3);
    double yStep = NiceTickStep(yHi - yLo, 3);
    Widen(yLo, yHi, kMargin);
    // A fixed range is set after the margin, so 0 to 10 stays exactly that. BarSeriesAxes sets it
    // before the margin and returns -0.5 to 10.5.
    if (yFixed) {
        yLo = yFixed->minimum;
        yHi = yFixed->maximum;
        yStep = yFixed->step;
    }
    return {{xLo, xHi, xStep, TickDecimals(xStep)}, {yHi, yLo, yStep, TickDecimals(yStep)}};
}

bool CompassLimitPair(const CompassLimits& limits, int32_t parameter, double& lower,
                      double& upper) {
    if (!limits.AllSet()) return false;
    if (parameter == kPitch) {
        lower = limits.lowerPitch;
        upper = limits.upperPitch;
        return true;
    }
    if (parameter == kRoll) {
        lower = limits.lowerRoll;
        upper = limits.upperRoll;
        return true;
    }
    return false;
}

uint32_t CompassSeriesColor(int32_t parameter) {
    switch (parameter) {
        case kPitch: return 0xFF000000;
        case kRoll: return 0xFFFFA500;
        case 10015: return 0xFF008000;
        case 10016: return 0xFF000080;
        default: return 0xFF0000FF;
    }
}

uint32_t UtilitiesCompassSeriesColor(int32_t parameter) {
    switch (parameter) {
        case kPitch: return 0xFFFFA500;
        case kRoll: return 0xFF000000;
        default: return 0xFF0000FF;
    }
}

const char* UtilitiesCompassAxisTitle(int32_t parameter) {
    switch (parameter) {
        case kPitch: return "Pitch (deg)";
        case kRoll: return "Roll (deg)";
        default: return "Heading (deg)";
    }
}

double CompassSampleX(size_t i, int32_t rateFlag) {
    return rateFlag > 1 ? double(i) * 0.2 : double(i);
}

AxisRange BeamIntensityRange(int32_t rawCeiling) {
    const double lo = -10;
    // A ceiling of 255 gives 25 - 10 = 15, not 15.5.
    const double hi = double(rawCeiling / 10 - 10);
    const double step = NiceTickStep(hi - lo, 3);
    return {lo, hi, step, TickDecimals(step)};
}

AxisRange BeamRangeAxis(const std::vector<double>& binRanges) {
    // Starting both ends at 0 keeps the instrument on the axis: bins from 2 to 20 give 0 to 20,
    // then -1 to 21 with the margin.
    double lo = 0, hi = 0;
    for (double r : binRanges) {
        if (!std::isfinite(r)) continue;
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    NormaliseRange(lo, hi, 0);
    const double step = NiceTickStep(hi - lo, 3);
    Widen(lo, hi, kMargin);
    return {lo, hi, step, TickDecimals(step)};
}

AxisRange BeamRangeToLastCell(double lastCellRange) {
    double top = 0;
    const double bottom = lastCellRange > 0 ? lastCellRange : 0;
    if (bottom == 0) top = 1;
    const double span = top - bottom;
    const double step = NiceTickStep(span, 3);
    // span is negative whenever the last cell lies below the instrument, hence the absolute value:
    // a last cell at 20 gives a pad of 1 and an axis from -1 to 21.
    const double pad = std::fabs(span) * kMargin;
    // Each end moves away from the other.
    if (top > bottom) return {top + pad, bottom - pad, step, TickDecimals(step)};
    return {top - pad, bottom + pad, step, TickDecimals(step)};
}

double SmbaUnitFactor(int32_t unitSystem) { return unitSystem == kUnitsMetric ? 1.0 : 3.28084; }

bool DischargeBarExtent(int32_t xParameter, int i, double start, double duration, double& x1,
                        double& x2) {
    if (xParameter == kSeriesBySample) {
        x1 = i + 0.5;
        x2 = i + 1.5;
        return true;
    }
    if (xParameter == kSeriesByTime) {
        x1 = start;
        x2 = start + duration;
        return true;
    }
    return false;
}

bool GrowsDownward(int32_t parameter) {
    return parameter == 10059 || parameter == 10099 || parameter == 10100;
}

SeriesAxes BarSeriesAxes(const SeriesExtent& extent, const DisplayRange* yFixed, int32_t yPrecision,
                         bool downward) {
    constexpr double kMinimumSpan = 0.0001;
    double xLo = extent.xMin, xHi = extent.xMax, yLo = extent.yMin, yHi = extent.yMax;
    NormaliseRange(xLo, xHi, kMinimumSpan);
    NormaliseRange(yLo, yHi, kMinimumSpan);
    const double xStep = NiceTickStep(xHi - xLo, 3);
    double yStep = NiceTickStep(yHi - yLo, 3);
    if (yFixed) {
        yLo = yFixed->minimum;
        yHi = yFixed->maximum;
        yStep = yFixed->step;
    }
    Widen(yLo, yHi, kMargin);
    const int32_t yDecimals = std::min(TickDecimals(yStep), yPrecision + 2);
    SeriesAxes axes;
    axes.x = {xLo, xHi, xStep, TickDecimals(xStep)};
    axes.y =
        downward ? AxisRange{yLo, yHi, yStep, yDecimals} : AxisRange{yHi, yLo, yStep, yDecimals};
    return axes;
}

// The loop does not stop at the first match, so the last one in list order wins and the stops need
// to ascend by value. With stops at 0, 1 and 2, a value of 1.5 gets the colour of the stop at 1.
int32_t LegendColorCode(const LegendItem& legend, double v) {
    if (legend.stops.empty()) return 0;
    if (legend.stops.size() == 1) return legend.stops.front().colour;
    int32_t code = legend.stops.front().colour;
    for (const LegendStop& stop : legend.stops)
        if (stop.value <= v) code = stop.colour;
    return code;
}

}  // namespace tessaro

// The window-free part of the graphs the dialogs show (beam check, compass time series,
// SMBA moving-bed velocity) and of the per-transect discharge series: series colours,
// the x value of a compass sample, the limit lines of a compass series, and how each
// graph turns the extents of what it draws into its axis ranges.
//
// Plain values and functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/axis_range.h"
#include "plot/handler_routines.h"

namespace tessaro {

struct LegendItem;

// The extents of the points of one or more series; empty until a point is added (the
// start values 999999.9 and -999999.9).
struct SeriesExtent {
    static constexpr double kStartMin = 999999.9;
    static constexpr double kStartMax = -999999.9;

    double xMin = kStartMin, xMax = kStartMax;
    double yMin = kStartMin, yMax = kStartMax;

    void Add(double x, double y);
    // Takes another extent's minima and maxima.
    void Add(const SeriesExtent& other);
    bool Empty() const { return xMin > xMax || yMin > yMax; }
};

// A range narrower than minimumSpan (equal ends included) is widened to include 0, and
// 0 to 0 becomes 0 to 1; an inverted range (an empty extent) becomes 0 to 1.
void NormaliseRange(double& lo, double& hi, double minimumSpan);

// The axes of a time series (compass values, moving-bed velocity): x from the smallest
// to the largest x, y drawn with larger values higher; both steps NiceTickStep of the
// span in three parts, the y range then widened by 5 percent of its span at both ends.
// yBounds, when given, replaces the data's y range before the steps (a compass series'
// limit band); yFixed, when given, replaces the y range and step afterwards (an entry
// whose automatic scale is off). Decimals by the steps.
struct SeriesAxes {
    AxisRange x;
    AxisRange y;
};
struct YBounds {
    double lo = 0;
    double hi = 0;
};
SeriesAxes TimeSeriesAxes(const SeriesExtent& extent, const YBounds* yBounds,
                          const DisplayRange* yFixed);

// ---- compass time series ----

// The four limits of a compass series as the compass dialog sets them (degrees; unset:
// kUnset).
struct CompassLimits {
    static constexpr int32_t kUnset = -9999;

    int32_t lowerPitch = kUnset;
    int32_t upperPitch = kUnset;
    int32_t lowerRoll = kUnset;
    int32_t upperRoll = kUnset;

    bool AllSet() const {
        return lowerPitch != kUnset && upperPitch != kUnset && lowerRoll != kUnset &&
               upperRoll != kUnset;
    }
};

// Pitch and roll series get limit lines and a limit-bound y range only with all four
// limits set, each from its own pair; false (nothing drawn) for any other series or
// while a limit is unset.
bool CompassLimitPair(const CompassLimits& limits, int32_t parameter, double& lower, double& upper);
// The line colour (ARGB) of a compass series: pitch black, roll orange, 10015 green,
// 10016 navy, any other blue.
uint32_t CompassSeriesColor(int32_t parameter);
// The utilities program's compass series: pitch orange, roll black, any other blue; and
// the left axis titles "Pitch (deg)", "Roll (deg)" and "Heading (deg)" (any other id).
uint32_t UtilitiesCompassSeriesColor(int32_t parameter);
const char* UtilitiesCompassAxisTitle(int32_t parameter);
// The x value of sample i: i, or i x 0.2 with a rate flag above 1 (five samples a
// second).
double CompassSampleX(size_t i, int32_t rateFlag);
// The colour of a compass series' limit lines.
inline constexpr uint32_t kCompassLimitColor = 0xFFFF0000;

// ---- beam check ----

// The intensity axis of a beam profile: from -10 to ceiling / 10 - 10 (integer
// division, as the intensities themselves are converted), step NiceTickStep of the
// span in three parts.
AxisRange BeamIntensityRange(int32_t rawCeiling);
// The automatic range axis of a beam profile: from the instrument (0) down to the
// farthest bin, covering every bin's range (already in display units), widened by 5
// percent of the span at both ends and drawn growing downward (the smaller end first).
AxisRange BeamRangeAxis(const std::vector<double>& binRanges);
// The range axis of the utilities program's beam check: from the instrument (0, top)
// down to the last cell's range (0 when negative), step NiceTickStep of the span in
// three parts, widened by 5 percent of the span at both ends; with no span it runs
// from 1.05 at the top to -0.05.
AxisRange BeamRangeToLastCell(double lastCellRange);

// ---- SMBA moving-bed velocity ----

inline constexpr size_t kSmbaSeriesSlots = 8;
// The line colours (ARGB) of the series slots: blue, red, navy, green, orange, yellow,
// black, purple.
inline constexpr uint32_t kSmbaSeriesColors[kSmbaSeriesSlots] = {
    0xFF0000FF, 0xFFFF0000, 0xFF000080, 0xFF008000, 0xFFFFA500, 0xFFFFFF00, 0xFF000000, 0xFF800080};
// The legend ids of the slots: 10090 to 10097.
inline constexpr int32_t kSmbaFirstLegendId = 10090;
// The factor from m/s to the unit system's velocity unit (ft/s in English units).
double SmbaUnitFactor(int32_t unitSystem);

// ---- discharge series ----

// The x parameters whose bar extent is defined: the transect number (10035) and the
// transect's time span (10006).
inline constexpr int32_t kSeriesBySample = 10035;
inline constexpr int32_t kSeriesByTime = 10006;
// The x extent of the bar of transect i (0 first): 10035 from i + 0.5 to i + 1.5 (a
// bar one unit wide centred on the transect number); 10006 from the start to start +
// duration. Any other parameter leaves x1 and x2 as they were and answers false.
bool DischargeBarExtent(int32_t xParameter, int i, double start, double duration, double& x1,
                        double& x2);
// Whether a y parameter's axis grows downward (the depths 10059, 10099 and 10100).
bool GrowsDownward(int32_t parameter);
// The axes of a discharge series from the bar edges (x) and the values (y; an extent
// that starts at 0 for a quantity whose axis includes 0): each range normalised with a
// minimum span of 0.0001, steps NiceTickStep of the span in three parts, yFixed (an
// entry whose automatic scale is off) replacing the y range and step, the y range
// widened by 5 percent of its span at both ends; y decimals at most yPrecision + 2. The
// y axis is drawn with larger values higher, or growing downward when asked.
SeriesAxes BarSeriesAxes(const SeriesExtent& extent, const DisplayRange* yFixed, int32_t yPrecision,
                         bool downward);
// The colour code a legend gives a value: with one stop its colour; else the colour of
// the last stop whose value is not above v (the first stop's for values below all
// stops); 0 without stops.
int32_t LegendColorCode(const LegendItem& legend, double v);

}  // namespace tessaro

/*
 * Opens each extent to a usable span, pads it and, where asked, picks a tick step.
 */
#include "plot/pad_ranges.h"

#include <algorithm>
#include <cmath>

#include "plot/ticks.h"

namespace tessaro {

void WidenRange(double& lo, double& hi) {
    if (hi < lo) lo = hi = 0;
    if (hi - lo < 0.0001) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (lo == 0 && hi == 0) hi = 1;
}

void PadRanges(double& xMin, double& xMax, double& xStep, bool computeXStep, double& yMin,
               double& yMax, double& yStep, bool computeYStep) {
    // Widening comes first because 3 percent of a zero span is no margin: 5 to 5 becomes 0 to 5,
    // then -0.15 to 5.15.
    WidenRange(xMin, xMax);
    WidenRange(yMin, yMax);
    const double dx = 0.03 * (xMax - xMin);
    xMin -= dx;
    xMax += dx;
    const double dy = 0.03 * std::fabs(yMax - yMin);
    yMin -= dy;
    yMax += dy;
    if (computeXStep) xStep = NiceTickStep(xMax - xMin, 3);
    if (computeYStep) yStep = NiceTickStep(yMax - yMin, 3);
}

}  // namespace tessaro

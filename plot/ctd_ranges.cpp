#include "plot/ctd_ranges.h"

#include <vector>

#include "plot/dialog_graph_ranges.h"
#include "plot/ticks.h"

namespace tessaro {

double CtdTickFloor(int32_t parameter) {
    switch (parameter) {
        case kCtdTemperature: return 3;
        case kCtdSalinity: return 5;
        case kCtdSoundSpeed: return 10;
        default: return 0;
    }
}

AxisRange CtdValueAxis(int32_t parameter, double xMin, double xMax) {
    double step = NiceTickStep(xMax - xMin, 3);
    const double floor = CtdTickFloor(parameter);
    if (floor > 0 && floor >= step) {
        xMin -= floor;
        xMax += floor;
        step = floor;
    }
    return {xMin - 0.05, xMax, step, TickDecimals(step)};
}

AxisRange CtdDepthAxis(double deepest) {
    // The same rule as the range axis of a beam profile: from 0 down to the farthest
    // value, with the margin at both ends.
    return BeamRangeAxis(std::vector<double>{deepest});
}

}  // namespace tessaro

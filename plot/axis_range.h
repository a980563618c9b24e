// AxisRange: one plotted axis direction (its two ends, tick step and label decimals).
//
// Owned by a graph handler and shared by pointer with its plot window, axes and
// layers, which only read it. The first end is drawn at the left (X) or top (Y) edge
// of the plot rectangle, so a range may run backwards: a Y axis growing upward has its
// larger value first, a depth axis growing downward its smaller one.
#pragma once

#include <cstdint>

namespace tessaro {

struct AxisRange {
    double first = 0;
    double second = 0;
    double step = 0;       // tick and grid step
    int32_t decimals = 0;  // digits after the decimal point of tick labels
};

}  // namespace tessaro

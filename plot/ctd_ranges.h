// The window-free rules of the CTD cast plot: the colours the casts cycle through and
// how the extents of the shown casts become the plot's axes.
//
// Plain functions and values; any thread.
#pragma once

#include <array>
#include <cstdint>

#include "plot/axis_range.h"

namespace tessaro {

// The catalogue ids of a cast's quantities.
inline constexpr int32_t kCtdTemperature = 10187;
inline constexpr int32_t kCtdDepth = 10189;
inline constexpr int32_t kCtdSoundSpeed = 10190;
inline constexpr int32_t kCtdSalinity = 10191;

// The series colour codes (GetSeriesColor) of the casts in order: blue, red, green,
// orange, black, navy, purple, yellow, cyan; the tenth cast starts again with blue.
inline constexpr std::array<int32_t, 9> kCtdCastColors = {0, 1, 3, 4, 6, 2, 7, 5, 8};

// The smallest tick step of a quantity's axis: 3 for temperature, 5 for salinity, 10
// for sound speed; 0 (none) for any other id.
double CtdTickFloor(int32_t parameter);

// The x axis of the values from xMin to xMax: the tick step NiceTickStep of the span in
// three parts; when the quantity's floor is not below that step the range is widened
// by the floor on both sides and the floor becomes the step. The axis starts 0.05 below
// the (widened) minimum; decimals by the step.
AxisRange CtdValueAxis(int32_t parameter, double xMin, double xMax);

// The automatic depth axis: from the surface (0) down to the deepest shown record,
// widened by 5 percent of that span at both ends and growing downward (the smaller end
// first); 0 to 1 before the margin when nothing is deeper than the surface.
AxisRange CtdDepthAxis(double deepest);

}  // namespace tessaro

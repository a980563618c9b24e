// Turning data extents into axis ranges: a span for empty or single-valued data, a
// margin of 3 percent at both ends and, when asked, a tick step in three parts.
// Plain function; any thread.
#pragma once

namespace tessaro {

// One direction in place: a maximum below its minimum makes both 0; a span below 0.0001
// is widened to include 0; 0 to 0 becomes 0 to 1.
void WidenRange(double& lo, double& hi);

// Both directions in place: a maximum below its minimum makes both 0; a span below
// 0.0001 is widened to include 0 (0 to 0 becomes 0 to 1); both ends then move out by
// 3 percent of the span; with computeXStep / computeYStep the step becomes
// NiceTickStep of the padded span in 3 parts, otherwise it keeps the caller's value.
void PadRanges(double& xMin, double& xMax, double& xStep, bool computeXStep, double& yMin,
               double& yMax, double& yStep, bool computeYStep);

}  // namespace tessaro

// The percent-discharge strip of a stationary measurement, built into the plot layers:
// one bar per active station and component over the station's extent along the
// section, from 0 up to its share of the discharge ("% Discharge") or of the measured
// discharge ("% Measured"), coloured by the parameter's legend, with the value written
// above it in the text layer.
//
// The vertical range runs from 0 (or below it, to the smallest bar, where water flows the
// other way) up to the larger of 0.3 and the largest bar, padded, so that no share is
// cut off. Window-free, as the contour builder: the
// handler calls Build on every update; nothing is kept between builds.
#pragma once

#include <string>

#include "catalogue/display_settings.h"
#include "stationary/graphs/station_contour_builder.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LineLayer;
class TextLayer;

struct StationPercentLayers {
    GridLayer* grid = nullptr;     // "gridlayerleft"
    ElementLayer* bars = nullptr;  // "elementlayerleft"
    LineLayer* lines = nullptr;    // "linelayerleft": ranges only
    TextLayer* labels = nullptr;   // "textlayer"
};

// The left axis title of the strip, whatever the parameter.
inline constexpr char16_t kPercentAxisTitle[] = u"%Q       Total";

// The smallest top of the strip's vertical range, in percent.
inline constexpr double kPercentRangeFloor = 0.3;

// Clears and fills the layers and answers the axes. Answers false, the layers cleared
// and the axes kept, for a parameter without a legend item or without stations; with
// YAxisLeft 10000 both vertical ends are 0 (and with YAxisRight 10000 too the
// horizontal ones) and true.
bool BuildStationPercent(const StationGraphInput& in, const GraphLayout& layout,
                         const StationPercentLayers& layers, StationGraphAxes& axes);

}  // namespace tessaro

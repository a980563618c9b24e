// The station time series of a stationary measurement, built into the plot layers of
// one y axis: a quantity of every processed station against its location along the
// section, its sample number, its track or its distance made good, as lines, arrows or
// bars by the quantity's colour legend. Pitch and roll skip their missing marks, the
// magnetic error gets its limit lines at 0 and 3.5, the alignment is the instrument's
// angle to the tagline, and the three code quantities a fixed 0-to-N axis and a legend
// naming each code.
//
// Window-free, as the other station builders: the time-series handler (stationary/ui)
// calls BuildStationSeries for the left and then the right quantity on every update;
// nothing is kept between builds. User-interface thread, as the catalogue.
#pragma once

#include <cstdint>
#include <string>

#include "plot/axis_range.h"
#include "stationary/graphs/station_graph_input.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LineLayer;
struct LegendItem;

struct StationSeriesLayers {
    LineLayer* lines = nullptr;        // "linelayerleft" or "linelayerright"
    ElementLayer* elements = nullptr;  // "elementlayerleft" or "elementlayerright"
};

// What a build answers for its axis.
struct StationSeriesResult {
    std::u16string yTitle;
    std::u16string xTitle;         // set when the quantity was built
    LegendItem* legend = nullptr;  // the quantity's legend item, for the legend layer
    bool built = false;            // series and both ranges were set
};

// Builds the quantity id against xParameter into the layers (which the caller cleared)
// and sets the axis's range y and the shared x range. 10000 ("None") sets y to zeros and
// keeps x; without stations or without a legend item for the id nothing but the title
// is set.
StationSeriesResult BuildStationSeries(const StationGraphInput& in, int32_t xParameter, int32_t id,
                                       const StationSeriesLayers& layers, AxisRange& x,
                                       AxisRange& y);

}  // namespace tessaro

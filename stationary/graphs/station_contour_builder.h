// The station contour of a stationary measurement, built into the plot layers: one
// column of cells per active station over its extent along the section, the banks,
// islands and the ground below the bed as black shapes over a white section shape,
// the ice and slush layers at the surface, the good-data line, the bed line, the
// selection frame and the colour scale with its legend title.
//
// Window-free: the handler (stationary/ui) owns the layers' window and calls Build on
// every update; the builder clears and refills the layers it is given and answers the
// ranges and axis titles for the plot window. Nothing is kept between builds.
// User-interface thread, as the catalogue.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/display_settings.h"
#include "plot/axis_range.h"
#include "stationary/graphs/station_graph_input.h"

namespace tessaro {

class ColorScale;
class ContourLayer;
class ContourLegendLayer;
class ElementLayer;
class LineLayer;

// Parameter ids of the station graphs.
namespace station_id {
inline constexpr int32_t kNone = 10000;
inline constexpr int32_t kVelocity = 10001;
inline constexpr int32_t kVelStdDev = 10007;
inline constexpr int32_t kVbSignal = 10008;
inline constexpr int32_t kSnr = 10012;
inline constexpr int32_t kSample = 10035;
inline constexpr int32_t kCorrelation = 10036;
inline constexpr int32_t kPercentMeasured = 10054;
inline constexpr int32_t kTrack = 10056;
inline constexpr int32_t kDmg = 10057;
inline constexpr int32_t kDepth = 10059;
inline constexpr int32_t kCellStart = 10066;
inline constexpr int32_t kCellSize = 10067;
inline constexpr int32_t kStartTrack = 10071;
inline constexpr int32_t kEndTrack = 10072;
inline constexpr int32_t kSpeed = 10084;
inline constexpr int32_t kSurfaceType = 10107;
inline constexpr int32_t kSurfaceToIce = 10109;
inline constexpr int32_t kSurfaceToSlush = 10110;
inline constexpr int32_t kWaterProfiling = 10118;
inline constexpr int32_t kStartDmg = 10128;
inline constexpr int32_t kPercentDischarge = 10129;
inline constexpr int32_t kDirection = 10133;
inline constexpr int32_t kGoodCellIndex = 10137;
inline constexpr int32_t kTopFit = 10140;
inline constexpr int32_t kBottomFit = 10141;
inline constexpr int32_t kNormalVelocity = 10158;
inline constexpr int32_t kStartLocation = 10162;
inline constexpr int32_t kLocation = 10163;
inline constexpr int32_t kEndLocation = 10164;
inline constexpr int32_t kTopFitType = 10192;
inline constexpr int32_t kTopPercentage = 10196;
inline constexpr int32_t kBottomFitType = 10197;
inline constexpr int32_t kBottomPercentage = 10201;
}  // namespace station_id

// Station steps of the record header.
inline constexpr uint16_t kStepStartEdge = 1;
inline constexpr uint16_t kStepEndEdge = 6;
inline constexpr uint16_t kStepIslandStart = 8;
inline constexpr uint16_t kStepIslandEnd = 9;

struct StationContourLayers {
    ContourLayer* contour = nullptr;       // "contourlayer"
    LineLayer* cellLine = nullptr;         // "celllinelayer": the good-data line
    ElementLayer* elements = nullptr;      // "elementlayer"
    LineLayer* bedLine = nullptr;          // "linelayer"
    ContourLegendLayer* legend = nullptr;  // "contourlegendlayer"
    ColorScale* scale = nullptr;           // shared by the contour and its legend
};

struct StationGraphAxes {
    AxisRange x;  // first end at the left
    AxisRange y;  // first end at the top
    std::u16string xTitle, yTitle, yRightTitle;
};

// The ice rectangle (surface types 1 and 2: from the surface to the bottom of the ice,
// white to sky blue from the top down) and, under ice with slush whose slush reaches
// deeper than the ice, the blue cross-hatched slush rectangle, over xStart to xEnd.
void AddCoverRectangles(ElementLayer& layer, double xStart, double xEnd, int surfaceType,
                        double iceBottom, double slushBottom);

// Clears and fills the layers from the station list and answers the axes. False, with
// the layers and axes untouched, without a catalogue, a layer or any station.
bool BuildStationContour(const StationGraphInput& in, const GraphLayout& layout,
                         const StationContourLayers& layers, StationGraphAxes& axes);

}  // namespace tessaro

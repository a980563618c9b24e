// The station track of a stationary measurement, built into the track plot's layers:
// per track the tagline from the first station's start location to the last station's
// end location and, at every processed station, its normal velocity as a blue arrow
// straight up from the middle of the station's extent and, when asked for, its true
// velocity (the along-section part scaled to distance) as a red arrow; the legend names
// both arrows. With AutoScale on the ranges follow the stations (the section's start
// edge and direction decide which end lies left) and the true-velocity arrows get a
// working scale from the plot's shape; with AutoRotate on the plot turns with the line.
//
// Window-free: the track handler (stationary/ui) keeps the tracks, calls
// BuildStationTrack on every refresh and hands the answers to the plot window. Nothing
// is kept between builds. User-interface thread, as the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/axis_range.h"
#include "plot/dialog_graph_ranges.h"
#include "stationary/graphs/station_graph_input.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LineLayer;
class TrackLegendLayer;

// One track of the plot: the session's stations under one processing configuration.
struct StationPlotTrack {
    StationGraphInput input;  // no station list: nothing to draw
    int32_t coordinates = 0;
    int32_t reference = 0;
    int32_t variantReference = 0;  // the "Survey" row the values are read with
    uint32_t color = 0xFF000000;
    float width = 1.0f;
};

struct StationTrackLayers {
    GridLayer* grid = nullptr;           // "gridlayer"
    ElementLayer* elements = nullptr;    // "elementlayer"
    LineLayer* lines = nullptr;          // "linelayer"
    TrackLegendLayer* legend = nullptr;  // "tracklegendlayer"
};

// The catalogue's four switches of the track plot.
struct StationTrackOptions {
    bool autoScale = true;
    bool showVectors = true;
    bool autoRotate = false;
    bool trueVelocity = false;
};

// What a track's stations cover, in plot units; dx, dy from the first processed
// station's start to the last station's end.
struct StationTrackExtents : SeriesExtent {
    static constexpr double kEmptyMin = 9999999999.9;
    static constexpr double kEmptyMax = -9999999999.9;
    StationTrackExtents() {
        xMin = yMin = kEmptyMin;
        xMax = yMax = kEmptyMax;
    }
    double dx = 0, dy = 0;
};

struct StationTrackResult {
    double vectorScale = 0;     // the measurement's vector scale after the refresh
    double workingScale = 1.0;  // distance per velocity of the along-section arrows
    int rotation = 0;           // degrees
    bool rangesSet = false;     // x and y were set (AutoScale on)
    AxisRange x, y;
    StationTrackExtents extents;
};

// The legend's velocity scale: 4 x 0.00025 x the largest |Mid Location| of every
// station of every track (at least 5; 5 without tracks); 0 when a track has no
// stations.
double ComputeStationVectorScale(const std::vector<StationPlotTrack>& tracks);

// Clears the grid, element, line and legend layers and rebuilds them from the tracks.
// storedScale is the measurement's vector scale (used while AutoScale is off);
// clientWidth and clientHeight are the plot window's client size, corner the legend
// position (0 none to 4 bottom right). With AutoScale off the tagline, the arrows and
// the legend are drawn too, the ranges stay the plot's current ones (keptX, keptY) and
// the along-section arrows are scaled from those.
StationTrackResult BuildStationTrack(const std::vector<StationPlotTrack>& tracks,
                                     const StationTrackOptions& options,
                                     const StationTrackLayers& layers, double storedScale,
                                     int clientWidth, int clientHeight, const AxisRange& keptX,
                                     const AxisRange& keptY);

// The along-section arrows' scale for ranges shown over a client area: the nice step of
// the vertical span (stretched by the ratio of the vertical to the horizontal pixels per
// unit when that is above 1) in 2 parts, per vertical tick step; 1 for empty ranges.
double StationWorkingScale(const AxisRange& x, const AxisRange& y, int clientWidth,
                           int clientHeight);

}  // namespace tessaro

// The profile of the selected station, built into the plot layers: a line per
// component of a per-cell quantity against depth, a translucent band of one standard
// deviation round each velocity line, one symmetric bar per cell for the vertical-beam
// signal, the ground below the bed in grey, the ice and slush cover, and for the
// normal velocity the extrapolated top and bottom curves with their fit types in the
// legend.
//
// Window-free, as the contour builder. The legend entries of a per-component legend
// are the caller's (the handler keeps them for as long as the legend layer shows
// them); the entries of the two curves are the catalogue's own legend items.
#pragma once

#include <vector>

#include "catalogue/display_settings.h"
#include "catalogue/parameter_values.h"
#include "stationary/graphs/station_contour_builder.h"

namespace tessaro {

class ColorScale;
class ElementLayer;
class GridLayer;
class LegendLayer;
class LineLayer;
struct StationProfile;

struct StationProfileLayers {
    ElementLayer* ground = nullptr;              // "elementlayer1"
    GridLayer* grid = nullptr;                   // "gridlayer"
    ElementLayer* upper = nullptr;               // "elementlayer2": bands, signal bars, cover
    LineLayer* lines = nullptr;                  // "linelayer"
    LegendLayer* legend = nullptr;               // "legendlayer"
    const ColorScale* signalScale = nullptr;     // the five stops of "Vb Signal"
    std::vector<LegendItem>* entries = nullptr;  // the per-component legend entries
};

// The vertical-beam signal's scale: tick step 25, stops 0, 25, 50, 75 and 100.
void FillSignalScale(ColorScale& scale);

// The text an SNR legend title gets for a water-profiling value (0 to 4).
std::u16string WaterProfilingSuffix(int mode);

// Clears the layers and fills them for the selected station; answers the axes. False,
// the layers left empty and the axes kept, without stations, with the selection
// outside the list or without a legend item for XAxis.
bool BuildStationProfile(const StationGraphInput& in, const GraphLayout& layout,
                         const StationProfileLayers& layers, StationGraphAxes& axes);

// Slope and intercept of the least-squares line through the first three usable cells
// (mask 0) of the profile's usable range, d = cell start + (k + 0.5) x cell size
// against the cell's value; the divisor 3 even with fewer cells; intercept 0 without
// any usable cell, slope 0 when the cells' depths give no spread.
void FitThreePointTop(const StationProfile& profile, const CellValues& values, double& slope,
                      double& intercept);

// The n values of the top (10140) or bottom (10141) extrapolation curve of a station in
// display units; false (values untouched) for another id or n below 2.
bool ComputeFitCurve(const StationParameterCatalog& catalog, int32_t curve,
                     const StationRecord& station, std::vector<double>& values, int n);

}  // namespace tessaro

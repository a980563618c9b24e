// What the station profile extrapolation dialog shows and stores of one station: the
// top and bottom fits with the cells they use, and the cells discarded at the end of
// the profile, in the station's own set-up (the station dialog's working copy).
//
// The stored (fit type, cell selection) pairs of each method choice:
//   Constant (0, 1); Power Fit (1, 0); 3-pt Slope (2, 0), top in open water only;
//   No Slip (1, 2), top under ice and bottom. Cell selection 0 uses the entire profile,
//   1 the given number of cells, 2 the given percentage of the depth.
// The top list is "Constant", "Power Fit" and then "3-pt Slope" (open water) or
// "No Slip" (under ice); the bottom list "Power Fit", "No Slip", so the bottom list item
// is the fit type less one. A stored percentage of 0 shows, and is stored again, as 20.
//
// Window-free; pure functions over the set-up block.
#pragma once

#include <cstdint>

#include "stationary/processing/station_sample.h"

namespace tessaro {

inline constexpr int kStationTopConstant = 0, kStationTopPowerFit = 1, kStationTopThird = 2;
inline constexpr int kStationBottomPowerFit = 0, kStationBottomNoSlip = 1;

// The controls' state; -1 for a list without a selection.
struct StationExtrapolationForm {
    int topMethod = kStationTopPowerFit;
    int topCells = 0;  // cells-to-use item: 0 "Entire Profile", 1 "Only Use"
    double topExponent = 0.1667;
    int32_t topCellCount = 1;
    int32_t topPercentage = 20;
    int bottomMethod = kStationBottomPowerFit;  // list item
    int bottomCells = 0;
    double bottomExponent = 0.1667;
    int32_t bottomCellCount = 1;
    int32_t bottomPercentage = 20;
    int discard = 0;  // 0 "cells", 1 "% of profile"
    int32_t discardCells = 1;
    double discardPercent = 10;
};

// What the controls do for a form.
struct StationExtrapolationView {
    int topCells = 0;  // the item the methods force (the lists stay disabled)
    int bottomCells = 0;
    bool topExponent = false;
    bool bottomExponent = false;
    bool topCellCount = false;  // enabled
    bool bottomCellCount = false;
    bool topPercentShown = false;  // the percentage box (and "%") in place of the cells
    bool bottomPercentShown = false;
    bool topNotAvailable = false;  // "N/A" in place of the cells box
    bool bottomNotAvailable = false;
    bool discardCellsShown = false;
    bool discardPercentShown = false;
};

StationExtrapolationForm LoadStationExtrapolation(const StationSetup& setup, bool openWater);
StationExtrapolationView ViewOf(const StationExtrapolationForm& form, bool openWater);
// The thirteen members from the form (with the cells items the methods force).
void SaveStationExtrapolation(const StationExtrapolationForm& form, bool openWater,
                              StationSetup& setup);

}  // namespace tessaro

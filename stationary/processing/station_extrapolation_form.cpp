/*
 * Converts a station's stored extrapolation settings to dialog state and back, and derives which
 * controls that state enables or shows. Loading folds each stored fit and cell selection into one
 * list item; saving unfolds it again, taking the cell selection from the same view rules that
 * drive the controls. The functions share no state, but loading, viewing and saving one form need
 * the same openWater value, because top item 2 changes meaning with it.
 */
#include "stationary/processing/station_extrapolation_form.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int kCellSelectionPercent = 2;
constexpr int32_t kDefaultPercentage = 20;

int32_t ShownPercentage(uint8_t stored) { return stored == 0 ? kDefaultPercentage : stored; }

// Clamps instead of wrapping: -1 becomes 0, not 255, and 300 becomes 255, not 44.
uint8_t StationExtrapolationFormByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

StationExtrapolationForm LoadStationExtrapolation(const StationSetup& s, bool openWater) {
    StationExtrapolationForm f;
    // The selection is tested before the fit type because No Slip and Power Fit both store fit
    // type 1.
    if (!openWater && s.nEntireProfileTop == kCellSelectionPercent) {
        f.topMethod = kStationTopThird;  // "No Slip" under ice
        f.topCells = 1;
    } else {
        f.topMethod = s.nFitTypeTop;
        f.topCells = s.nEntireProfileTop;
    }
    f.topExponent = s.dExponentTop;
    f.topCellCount = s.nCellsTop;
    f.topPercentage = ShownPercentage(s.nPercentageTop);
    if (s.nEntireProfileBot == kCellSelectionPercent) {
        f.bottomMethod = kStationBottomNoSlip;
        f.bottomCells = 1;
    } else {
        f.bottomMethod = int(s.nFitTypeBot) - 1;
        f.bottomCells = s.nEntireProfileBot;
    }
    f.bottomExponent = s.dExponentBot;
    f.bottomCellCount = s.nCellsBot;
    f.bottomPercentage = ShownPercentage(s.nPercentageBot);
    f.discard = s.nDiscardType;
    f.discardCells = s.nDiscardCells;
    f.discardPercent = s.dDiscardPercent;
    return f;
}

StationExtrapolationView ViewOf(const StationExtrapolationForm& f, bool openWater) {
    StationExtrapolationView v;
    const int t = f.topMethod;
    const int b = f.bottomMethod + 1;
    // In open water only Constant forces a cell count; under ice only Power Fit uses the entire
    // profile.
    if (openWater) v.topCells = t == kStationTopConstant ? 1 : 0;
    else v.topCells = t == kStationTopPowerFit ? 0 : 1;
    v.bottomCells = b == 1 ? 0 : 1;
    v.topExponent = t == kStationTopPowerFit || (!openWater && t == kStationTopThird);
    v.bottomExponent = b == 1 || b == 2;
    v.topCellCount = v.topCells == 1;
    v.bottomCellCount = v.bottomCells == 1;
    v.bottomPercentShown = b == 2;
    v.topPercentShown = !openWater && t == kStationTopThird;
    v.topNotAvailable = v.topCells == 0;
    v.bottomNotAvailable = v.bottomCells == 0;
    v.discardCellsShown = f.discard == 0;
    v.discardPercentShown = f.discard == 1;
    return v;
}

void SaveStationExtrapolation(const StationExtrapolationForm& f, bool openWater, StationSetup& s) {
    // The form's own topCells and bottomCells are not read here; the view recomputes them from the
    // methods.
    const StationExtrapolationView v = ViewOf(f, openWater);
    if (!openWater && f.topMethod == kStationTopThird) {
        s.nFitTypeTop = 1;
        s.nEntireProfileTop = kCellSelectionPercent;
    } else {
        s.nFitTypeTop = StationExtrapolationFormByte(f.topMethod);
        s.nEntireProfileTop = StationExtrapolationFormByte(v.topCells);
    }
    // Values of disabled or hidden controls are stored too, so they survive a change of method.
    s.dExponentTop = float(f.topExponent);
    s.nCellsTop = f.topCellCount;
    s.nPercentageTop = StationExtrapolationFormByte(f.topPercentage);
    // Item 1 gives 2, stored as the pair (1, 2); item 0 gives 1, stored as (1, 0).
    const int bottomFit = f.bottomMethod + 1;
    if (bottomFit == 2) {
        s.nFitTypeBot = 1;
        s.nEntireProfileBot = kCellSelectionPercent;
    } else {
        s.nFitTypeBot = StationExtrapolationFormByte(bottomFit);
        s.nEntireProfileBot = StationExtrapolationFormByte(v.bottomCells);
    }
    s.dExponentBot = float(f.bottomExponent);
    s.nCellsBot = f.bottomCellCount;
    s.nPercentageBot = StationExtrapolationFormByte(f.bottomPercentage);
    s.nDiscardType = StationExtrapolationFormByte(f.discard);
    s.nDiscardCells = f.discardCells;
    s.dDiscardPercent = float(f.discardPercent);
}

}  // namespace tessaro

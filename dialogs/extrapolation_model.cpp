/*
 * Translates between the stored extrapolation values and the list items, counts and flags the
 * controls work with. LoadExtrapolation decodes the setup into a form, EnablesOf derives from the
 * chosen methods what is forced or enabled, and StoreExtrapolation encodes the form again with
 * those forced items. Loading and storing mirror each other, above all in the two-value code for
 * the bottom fit, so a change to one needs the matching change in the other.
 */
#include "dialogs/extrapolation_model.h"

#include <algorithm>
#include <cmath>

#include "catalogue/setup_model.h"
#include "catalogue/setup_values.h"
#include "processing/setup_block.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

using namespace extrapolation_setup;

// The stored value, 0 when the record does not hold it.
double ReadExtrapolationValue(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    if (!setup.GetValue(id, v) || v.IsNoData()) return 0;
    const double x = v.ToDouble();
    // A NaN or infinity becomes 0 as well, since lround in ReadWhole has no usable result for
    // them.
    return std::isfinite(x) ? x : 0;
}

int ReadWhole(const SetupModel& setup, int32_t id) {
    return int(std::lround(ReadExtrapolationValue(setup, id)));
}

// A stored index as a list item: -1 when the list has no such item.
int ItemOf(int stored, int items) { return stored >= 0 && stored < items ? stored : -1; }

}  // namespace

ExtrapolationEnables EnablesOf(const ExtrapolationForm& f) {
    ExtrapolationEnables e;
    e.topCells = f.topMethod == kTopPowerFit || f.topMethod == kTopThreePoint ? kCellsEntireProfile
                                                                              : kCellsOnlyUse;
    // A bottom list without a selection is grouped with "No Slip" and forces "Only Use"; an
    // unselected top list ends up the same way through the else branch above.
    e.bottomCells =
        f.bottomMethod == kBottomNoSlip || f.bottomMethod < 0 ? kCellsOnlyUse : kCellsEntireProfile;
    e.topExponent = f.topMethod == kTopPowerFit;
    e.bottomExponent = f.bottomMethod == kBottomPowerFit || f.bottomMethod == kBottomNoSlip;
    e.topCellCount = e.topCells == kCellsOnlyUse;
    e.bottomCellCount = e.bottomCells == kCellsOnlyUse;
    e.bottomPercentShown = f.bottomMethod == kBottomNoSlip;
    e.discardCellsShown = f.discard == kDiscardCellsItem;
    e.discardPercentShown = f.discard == kDiscardPercentItem;
    return e;
}

ExtrapolationForm LoadExtrapolation(const SetupModel& setup) {
    ExtrapolationForm f;
    f.topMethod = ItemOf(ReadWhole(setup, kTopFitType), 3);
    f.topCells = ItemOf(ReadWhole(setup, kTopEntireProfile), 2);
    f.topExponent = ReadExtrapolationValue(setup, kTopExponent);
    // The top cells the constant fit averages: at least the first one (a count of 0
    // would average none and drop the top discharge).
    f.topCellCount = std::max<int64_t>(ReadWhole(setup, kTopCells), kLeastTopCells);
    int bottomFit = ReadWhole(setup, kBottomFitType);
    int bottomEntire = ReadWhole(setup, kBottomEntireProfile);
    if (bottomEntire == 2) {  // "No Slip", over a percentage of the profile
        // Stored fit 1 with entire-profile 2 is recast as fit 2, so the subtraction below gives
        // item 1; plain fit 1 gives item 0, and a constant fit 0 gives -1.
        bottomFit = 2;
        bottomEntire = kCellsOnlyUse;
    }
    f.bottomMethod = ItemOf(bottomFit - 1, 2);
    f.bottomCells = ItemOf(bottomEntire, 2);
    f.bottomExponent = ReadExtrapolationValue(setup, kBottomExponent);
    f.bottomCellCount = ReadWhole(setup, kBottomCells);
    f.bottomPercentage = ReadWhole(setup, kBottomPercentage);
    if (f.bottomPercentage == 0) f.bottomPercentage = kDefaultBottomPercentage;
    f.discard = ItemOf(ReadWhole(setup, kDiscardType), 2);
    f.discardCellCount = ReadWhole(setup, kDiscardCells);
    f.discardPercent = ReadExtrapolationValue(setup, kDiscardPercent);
    return f;
}

void StoreExtrapolation(SetupModel& setup, const ExtrapolationForm& f) {
    // The cells lists show what the methods force.
    const ExtrapolationEnables e = EnablesOf(f);
    if (f.topMethod >= 0) WriteSetupWord(setup, kTopFitType, f.topMethod);
    // Taken from the enables, not from f.topCells, so an outdated item in the form cannot
    // contradict the method.
    WriteSetupByte(setup, kTopEntireProfile, e.topCells);
    WriteSetupFloat(setup, kTopExponent, f.topExponent);
    WriteSetupLong(setup, kTopCells, std::max<int64_t>(f.topCellCount, kLeastTopCells));
    int bottomEntire = e.bottomCells;
    if (f.bottomMethod >= 0) {
        // Reverses the load: item 1 becomes 2 and is then split into fit 1 with entire-profile 2,
        // while item 0 becomes fit 1 with entire-profile 0. Without a selection the stored fit
        // stays, but the entire-profile byte is still written, as 1.
        int bottomFit = f.bottomMethod + 1;
        if (bottomFit == 2) {  // "No Slip"
            bottomFit = 1;
            bottomEntire = 2;
        }
        WriteSetupWord(setup, kBottomFitType, bottomFit);
    }
    WriteSetupByte(setup, kBottomEntireProfile, bottomEntire);
    WriteSetupFloat(setup, kBottomExponent, f.bottomExponent);
    WriteSetupLong(setup, kBottomCells, f.bottomCellCount);
    WriteSetupByte(setup, kBottomPercentage, f.bottomPercentage);
    if (f.discard >= 0) WriteSetupByte(setup, kDiscardType, f.discard);
    WriteSetupLong(setup, kDiscardCells, f.discardCellCount);
    WriteSetupFloat(setup, kDiscardPercent, f.discardPercent);
}

void ResetExtrapolationToField(SetupModel& setup) {
    for (int32_t id : kAll) setup.ResetToField(id);
}

bool OffersExtendedFits(bool connected, uint16_t setupLength) {
    // The length matters on a connected session alone; otherwise the extended fits are offered for
    // a short record too.
    return !connected || setupLength > kSetupVersionSoundSpeed;
}

}  // namespace tessaro

// How the profile extrapolation settings are shown, enabled and stored: the twelve
// setup values under "riverExtrapolationSettings" (top and bottom fit, the cells the
// fits use, the bottom percentage of the "No Slip" fit and the cells discarded at the
// end of the profile) as the "Profile Extrapolation" page of the processing toolbox and
// the modal "Profile Extrapolation" dialog show them. Both use this one encoding:
//
// - top method list item = top fit type: 0 "Constant", 1 "Power Fit", 2 "3-pt Slope";
// - bottom method list: item 0 "Power Fit" (fit type 1, entire-profile value 0 or 1),
//   item 1 "No Slip" (fit type 1 with entire-profile value 2, which uses the bottom
//   percentage instead of a cell count); a stored constant bottom fit (0) shows no item;
// - cells-to-use list item = entire-profile value: 0 "Entire Profile", 1 "Only Use";
//   the method decides it, the user does not;
// - discard list item = discard type: 0 "cells", 1 "% of profile";
// - a stored bottom percentage of 0 is shown, and stored again, as 20;
// - the top cell count starts at 1: a stored or typed count below 1 is shown, and
//   stored, as 1, since "Only Use" of no cell would average nothing and drop the top
//   discharge;
// - a list left without a selection (a stored value the list does not offer) stores
//   nothing for its parameter; the top percentage (20040) is never touched.
//
// Window-free; user-interface thread; the setup model is borrowed.
#pragma once

#include <cstdint>

namespace tessaro {

class SetupModel;

namespace extrapolation_setup {
inline constexpr int32_t kTopFitType = 20018;
inline constexpr int32_t kTopEntireProfile = 20019;
inline constexpr int32_t kTopExponent = 20020;
inline constexpr int32_t kTopCells = 20021;
inline constexpr int32_t kBottomFitType = 20022;
inline constexpr int32_t kBottomEntireProfile = 20023;
inline constexpr int32_t kBottomExponent = 20024;
inline constexpr int32_t kBottomCells = 20025;
inline constexpr int32_t kDiscardType = 20026;
inline constexpr int32_t kDiscardCells = 20027;
inline constexpr int32_t kDiscardPercent = 20028;
inline constexpr int32_t kBottomPercentage = 20041;
// The twelve in the order they are read, stored and reset.
inline constexpr int32_t kAll[12] = {kTopFitType,     kTopEntireProfile, kTopExponent,
                                     kTopCells,       kBottomFitType,    kBottomEntireProfile,
                                     kBottomExponent, kBottomCells,      kBottomPercentage,
                                     kDiscardType,    kDiscardCells,     kDiscardPercent};
}  // namespace extrapolation_setup

// Items of the lists.
inline constexpr int kTopConstant = 0, kTopPowerFit = 1, kTopThreePoint = 2;
inline constexpr int kBottomPowerFit = 0, kBottomNoSlip = 1;
inline constexpr int kCellsEntireProfile = 0, kCellsOnlyUse = 1;
inline constexpr int kDiscardCellsItem = 0, kDiscardPercentItem = 1;
// The bottom percentage shown for a stored 0.
inline constexpr int kDefaultBottomPercentage = 20;
// The fewest top cells shown and stored.
inline constexpr int64_t kLeastTopCells = 1;

// The settings as the controls show them; -1 for a list without a selection.
struct ExtrapolationForm {
    int topMethod = kTopPowerFit;
    int topCells = kCellsEntireProfile;
    double topExponent = 0.1667;
    int64_t topCellCount = 0;
    int bottomMethod = kBottomPowerFit;
    int bottomCells = kCellsEntireProfile;
    double bottomExponent = 0.1667;
    int64_t bottomCellCount = 0;
    int64_t bottomPercentage = kDefaultBottomPercentage;
    int discard = kDiscardCellsItem;
    int64_t discardCellCount = 0;
    double discardPercent = 0;
};

// What the controls do for a form: the cells-to-use items the methods force, and which
// edits are enabled or shown.
struct ExtrapolationEnables {
    int topCells = kCellsOnlyUse;      // the item the top cells list shows
    int bottomCells = kCellsOnlyUse;   // the item the bottom cells list shows
    bool topExponent = false;          // top coefficient edit enabled
    bool bottomExponent = false;       // bottom coefficient edit enabled
    bool topCellCount = false;         // top cell count enabled
    bool bottomCellCount = false;      // bottom cell count enabled
    bool bottomPercentShown = false;   // the percentage edit (and "%") instead of the cells
    bool discardCellsShown = false;    // the discard cell count
    bool discardPercentShown = false;  // the discard percentage
};
ExtrapolationEnables EnablesOf(const ExtrapolationForm& form);

// Reads the twelve values into the form (the methods decide the cells items as they
// were stored). Values the setup record does not hold read as 0.
ExtrapolationForm LoadExtrapolation(const SetupModel& setup);
// Writes the form's values into the current setup in the order of kAll, each with its
// width; lists without a selection write nothing for their parameter.
void StoreExtrapolation(SetupModel& setup, const ExtrapolationForm& form);
// Puts the twelve back to the field's values.
void ResetExtrapolationToField(SetupModel& setup);

// Whether the top list offers "3-pt Slope" and the bottom list "No Slip": not on a
// connected instrument whose setup layout is 150 bytes or shorter.
bool OffersExtendedFits(bool connected, uint16_t setupLength);

}  // namespace tessaro

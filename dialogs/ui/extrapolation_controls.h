// The controls of the profile extrapolation settings, shared by the processing
// toolbox's "Profile Extrapolation" page and the modal "Profile Extrapolation" dialog:
// the same ids, layout and encoding (dialogs/extrapolation_model.h) on both.
// User-interface thread only; the window outlives its controls' binding.
#pragma once

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/extrapolation_model.h"
#include "platform/ui/window.h"

#include <vector>

namespace tessaro {

// The controls of the profile extrapolation page and dialog: the same ids on both.
namespace extrapolation_ctl {
inline constexpr int kTopGroup = 26355, kBottomGroup = 26360, kRangeGroup = 26365;
inline constexpr int kTopMethodText = 26356, kTopCoeffText = 26357, kTopCellsText = 26358;
inline constexpr int kTopCellsUnit = 26359;
inline constexpr int kBottomMethodText = 26361, kBottomCoeffText = 26362;
inline constexpr int kBottomCellsText = 26363, kBottomCellsUnit = 26364;
inline constexpr int kDiscardText = 26366;
inline constexpr int kTopMethod = 1027, kTopCells = 1033, kBottomMethod = 1028;
inline constexpr int kBottomCells = 1034, kDiscard = 1035;
inline constexpr int kTopExponent = 242, kTopCellCount = 241;
inline constexpr int kBottomExponent = 244, kBottomCellCount = 239, kBottomPercentage = 240;
inline constexpr int kDiscardCells = 255, kDiscardPercent = 237;
}  // namespace extrapolation_ctl

// The extrapolation controls of a page or dialog bound to the shared encoding.
class ExtrapolationControls {
public:
    explicit ExtrapolationControls(platform::ui::Window& window) : w_(window) {}
    // Creates the three groups with their controls, top left at (x, y) dialog units.
    void Create(int x, int y);
    // Fills the five lists from the catalogue's choices; withExtendedFits adds "3-pt
    // Slope" and "No Slip".
    void FillLists(const ParameterCatalog& catalog, bool withExtendedFits);
    void Show(const ExtrapolationForm& form, const Localizer& language);
    ExtrapolationForm Read(const Localizer& language) const;
    // The cells lists the methods force, the enabled and shown edits, and the unit text
    // beside the bottom cells; usable false disables everything.
    void UpdateEnables(bool usable);
    // Narrows the controls, in proportion, to a window narrower than they were made for.
    void Fit(int width);

private:
    struct Placed {
        int id;
        platform::ui::Rect rect;  // as created, in pixels
    };
    platform::ui::Window& w_;
    std::vector<Placed> placed_;
    int madeWidth_ = 0;  // pixels from the window's left edge to the controls' right edge
};

}  // namespace tessaro

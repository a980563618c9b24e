/*
 * Builds the extrapolation controls in a host window and moves values between them and an
 * ExtrapolationForm. Create() comes first, then FillLists(), because Show() checks each stored
 * choice against the number of items in its list. Show() sets values only; UpdateEnables() then
 * derives from the three chosen methods and units which edits are visible or enabled, and has to
 * run again when one of those choices changes. Read() collects the controls back into a form, and
 * Fit() rescales from the rectangles that Create() recorded.
 */
#include "dialogs/ui/extrapolation_controls.h"

#include <algorithm>

#include "app/ui/tablet_mode.h"
#include "base/text.h"
#include "base/ui/draw_help.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/setup_dialog_helpers.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringThreePoint = 27093;
constexpr uint32_t kStringNoSlip = 27094;
constexpr uint32_t kStringCells = 26359;

// Turns a position and size into the two corners that MapDialogRect takes, and returns pixels.
ui::Rect ExtrapolationDu(int x, int y, int cx, int cy) {
    return ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
}

}  // namespace

// Meant to run once per object: each call appends to placed_ and creates the same ids again.
void ExtrapolationControls::Create(int x, int y) {
    namespace c = extrapolation_ctl;
    using K = ui::ControlKind;
    const auto make = [&](K kind, int id, int dx, int dy, int cx, int cy, bool visible = true) {
        const ui::Rect r = ExtrapolationDu(x + dx, y + dy, cx, cy);
        w_.CreateControl(kind, id, r, "", visible ? ui::kStyleVisible : 0);
        // Keeps the pixel rectangle as created, which Fit() needs as its fixed starting point.
        placed_.push_back({id, r});
        madeWidth_ = std::max(madeWidth_, r.right);
    };
    // One fit group: method and coefficient, then the cells the fit uses (it fits the
    // toolbox's width, about 156 dialog units).
    const auto fit = [&](int dy, int group, int methodText, int method, int coeffText, int coeff,
                         int cellsText, int cells, int count, int unit) {
        make(K::GroupBox, group, 0, dy, 156, 42);
        make(K::Static, methodText, 4, dy + 14, 30, 10);
        make(K::ComboBox, method, 34, dy + 12, 56, 12);
        make(K::Static, coeffText, 94, dy + 14, 22, 10);
        make(K::Edit, coeff, 116, dy + 12, 36, 12);
        make(K::Static, cellsText, 4, dy + 28, 40, 10);
        make(K::ComboBox, cells, 46, dy + 26, 46, 12);
        make(K::Edit, count, 96, dy + 26, 20, 12);
        make(K::Static, unit, 120, dy + 28, 32, 10);
    };
    fit(0, c::kTopGroup, c::kTopMethodText, c::kTopMethod, c::kTopCoeffText, c::kTopExponent,
        c::kTopCellsText, c::kTopCells, c::kTopCellCount, c::kTopCellsUnit);
    // The offset of 44 leaves 2 units below the top group, which is 42 high; this one ends at 86
    // and the range group begins at 88.
    fit(44, c::kBottomGroup, c::kBottomMethodText, c::kBottomMethod, c::kBottomCoeffText,
        c::kBottomExponent, c::kBottomCellsText, c::kBottomCells, c::kBottomCellCount,
        c::kBottomCellsUnit);
    // The percentage of "No Slip" in the place of the bottom cell count.
    make(K::Edit, c::kBottomPercentage, 96, 70, 20, 12, false);
    make(K::GroupBox, c::kRangeGroup, 0, 88, 156, 30);
    make(K::Static, c::kDiscardText, 4, 104, 44, 10);
    // The two discard edits share one rectangle and only the first starts visible; UpdateEnables()
    // shows the one that suits the chosen unit.
    make(K::Edit, c::kDiscardCells, 50, 102, 26, 12);
    make(K::Edit, c::kDiscardPercent, 50, 102, 26, 12, false);
    make(K::ComboBox, c::kDiscard, 80, 102, 72, 12);
    ApplyTabletItemHeight(
        IsTabletMode(), w_,
        {c::kTopMethod, c::kTopCells, c::kBottomMethod, c::kBottomCells, c::kDiscard});
}

void ExtrapolationControls::Fit(int width) {
    const int margin = ExtrapolationDu(0, 0, 2, 2).Width();
    if (madeWidth_ <= 0 || width <= 0) return;
    // The cap of 1.0 keeps a wide window from stretching the controls. With madeWidth_ 320, a
    // margin of 4 and a width of 244, the scale is 240 / 320 = 0.75, and a left edge at 100 moves
    // to 75.
    const double scale = std::min(1.0, double(width - margin) / madeWidth_);
    for (const Placed& p : placed_) {
        // Scaling starts from the created rectangle, not the current one, so repeated resizing
        // adds up no rounding and a window that widens again gets the full size back. Top and
        // bottom stay unchanged.
        ui::Rect r = p.rect;
        r.left = int(p.rect.left * scale);
        r.right = int(p.rect.right * scale);
        w_.MoveItem(p.id, r);
    }
}

void ExtrapolationControls::FillLists(const ParameterCatalog& catalog, bool withExtendedFits) {
    namespace c = extrapolation_ctl;
    const auto& fits = catalog.GetLabelList(LabelList::kFitType);
    FillChoiceCombo(w_, c::kTopMethod, fits);
    w_.ResetItemContent(c::kBottomMethod);
    // The bottom list leaves out the first fit, so its indexes run one lower than the top list's:
    // fits[2] is item 2 above but item 1 below. A stored bottom method is an index into this
    // shorter list.
    for (size_t i = 1; i < fits.size(); ++i)
        w_.AddItemString(c::kBottomMethod, Utf16ToUtf8(fits[i]));
    // The extra fits go in after the catalogue's, so the indexes of the catalogue's fits are the
    // same with and without them.
    if (withExtendedFits) {
        w_.AddItemString(c::kTopMethod, Localizer::LoadStringUtf8(kStringThreePoint));
        w_.AddItemString(c::kBottomMethod, Localizer::LoadStringUtf8(kStringNoSlip));
    }
    FillChoiceCombo(w_, c::kTopCells, catalog.GetLabelList(LabelList::kCellUse));
    FillChoiceCombo(w_, c::kBottomCells, catalog.GetLabelList(LabelList::kCellUse));
    FillChoiceCombo(w_, c::kDiscard, catalog.GetLabelList(LabelList::kCellUnit));
}

void ExtrapolationControls::Show(const ExtrapolationForm& f, const Localizer& language) {
    namespace c = extrapolation_ctl;
    // A stored value the list does not offer leaves it without a selection.
    const auto select = [this](int id, int item) {
        // In a list of two items, a stored 2 fails the test and selects -1, while 1 is selected. A
        // list not yet filled has no items, so every stored choice from 0 up would be lost.
        w_.SetCurSel(id, item < w_.GetItemCount(id) ? item : -1);
    };
    select(c::kTopMethod, f.topMethod);
    select(c::kTopCells, f.topCells);
    LocalizerUi::SetDlgItemLocalNumber(w_, c::kTopExponent, f.topExponent, 4, language);
    w_.SetItemInt(c::kTopCellCount, uint32_t(f.topCellCount));
    select(c::kBottomMethod, f.bottomMethod);
    select(c::kBottomCells, f.bottomCells);
    LocalizerUi::SetDlgItemLocalNumber(w_, c::kBottomExponent, f.bottomExponent, 4, language);
    w_.SetItemInt(c::kBottomCellCount, uint32_t(f.bottomCellCount));
    w_.SetItemInt(c::kBottomPercentage, uint32_t(f.bottomPercentage));
    select(c::kDiscard, f.discard);
    w_.SetItemInt(c::kDiscardCells, uint32_t(f.discardCellCount));
    LocalizerUi::SetDlgItemLocalNumber(w_, c::kDiscardPercent, f.discardPercent, 1, language);
}

ExtrapolationForm ExtrapolationControls::Read(const Localizer& language) const {
    namespace c = extrapolation_ctl;
    // A box that holds no number stores 0.
    const auto whole = [this](int id) { return int64_t(int32_t(w_.GetItemInt(id))); };
    ExtrapolationForm f;
    // List positions go into the form unchecked, so a list without a selection passes on whatever
    // GetCurSel() reports for it.
    f.topMethod = w_.GetCurSel(c::kTopMethod);
    f.topCells = w_.GetCurSel(c::kTopCells);
    f.topExponent = LocalizerUi::GetDlgItemLocalNumber(w_, c::kTopExponent, language);
    f.topCellCount = whole(c::kTopCellCount);
    f.bottomMethod = w_.GetCurSel(c::kBottomMethod);
    f.bottomCells = w_.GetCurSel(c::kBottomCells);
    f.bottomExponent = LocalizerUi::GetDlgItemLocalNumber(w_, c::kBottomExponent, language);
    f.bottomCellCount = whole(c::kBottomCellCount);
    f.bottomPercentage = whole(c::kBottomPercentage);
    f.discard = w_.GetCurSel(c::kDiscard);
    f.discardCellCount = whole(c::kDiscardCells);
    f.discardPercent = LocalizerUi::GetDlgItemLocalNumber(w_, c::kDiscardPercent, language);
    return f;
}

void ExtrapolationControls::UpdateEnables(bool usable) {
    namespace c = extrapolation_ctl;
    // Sets every child window first, so the single EnableItem() calls below have to follow it or
    // they would be overwritten.
    EnableChildWindows(w_, usable);
    // Only the three fields that are read here are filled in; the edits' contents play no part in
    // the enables.
    ExtrapolationForm f;
    f.topMethod = w_.GetCurSel(c::kTopMethod);
    f.bottomMethod = w_.GetCurSel(c::kBottomMethod);
    f.discard = w_.GetCurSel(c::kDiscard);
    const ExtrapolationEnables e = EnablesOf(f);
    // The cells lists follow from the methods, so a selection made there by other means is
    // replaced on each call.
    w_.SetCurSel(c::kTopCells, e.topCells);
    w_.SetCurSel(c::kBottomCells, e.bottomCells);
    w_.ShowItem(c::kDiscardCells, e.discardCellsShown);
    w_.ShowItem(c::kDiscardPercent, e.discardPercentShown);
    w_.SetItemText(c::kBottomCellsUnit,
                   e.bottomPercentShown ? "%" : Localizer::LoadStringUtf8(kStringCells));
    // The percentage and the cell count occupy the same place, x 96 and y 70 from the origin, so
    // exactly one of them is shown.
    w_.ShowItem(c::kBottomPercentage, e.bottomPercentShown);
    w_.ShowItem(c::kBottomCellCount, !e.bottomPercentShown);
    // Selections, visibility and the unit text are already up to date here even for an unusable
    // page; going on would enable single edits again.
    if (!usable) return;
    w_.EnableItem(c::kTopExponent, e.topExponent);
    w_.EnableItem(c::kBottomExponent, e.bottomExponent);
    w_.EnableItem(c::kTopCellCount, e.topCellCount);
    w_.EnableItem(c::kBottomCellCount, e.bottomCellCount);
    // Both lists only display what the methods dictate, so they stay disabled even on a usable
    // page.
    w_.EnableItem(c::kTopCells, false);
    w_.EnableItem(c::kBottomCells, false);
}

}  // namespace tessaro

/*
 * Asks for two whole numbers in a modal dialog and turns them into pitch and roll limits.
 * OnInitDialog fills both entries, OK converts them into limits_ and ends the dialog, and
 * AskExpectedPitchRoll copies limits_ out only after OK.
 */
#include "dialogs/ui/dlg_pitch_roll.h"

#include <algorithm>
#include <cstdint>

namespace tessaro {

namespace ui = platform::ui;

// Destroy() runs here, while the object is still a DlgPitchRoll, so a virtual call made during it
// can still reach the overrides of this class.
DlgPitchRoll::~DlgPitchRoll() { Destroy(); }

ui::DialogTemplate DlgPitchRoll::Template() {
    ui::DialogTemplate t;
    t.caption = "PitchRoll";
    t.cx = 170;
    t.cy = 64;
    t.items = {
        {ui::ControlKind::Static, kPitchLabel, 7, 10, 110, 8, "Expected Min/Max Pitch (deg)"},
        {ui::ControlKind::Edit, kPitch, 120, 7, 40, 12, ""},
        {ui::ControlKind::Static, kRollLabel, 7, 26, 110, 8, "Expected Min/Max Roll (deg)"},
        {ui::ControlKind::Edit, kRoll, 120, 23, 40, 12, ""},
        {ui::ControlKind::DefButton, kOk, 32, 44, 50, 14, "OK"},
        {ui::ControlKind::Button, kCancel, 88, 44, 50, 14, "&Cancel"},
    };
    return t;
}

bool DlgPitchRoll::OnInitDialog() {
    CenterOnParent();
    SetItemInt(kPitch, kInitialEntry);
    SetItemInt(kRoll, kInitialEntry);
    return true;
}

bool DlgPitchRoll::OnCommand(int id, int code) {
    switch (id) {
        case kOk: {
            // Text that is no number reads as 0 (GetItemInt answers 0 for it).
            const auto entry = [this](int item) {
                // Clamping comes before the narrowing cast: an answer of 3000000000 becomes
                // 2147483647 instead of wrapping to a negative number.
                return int32_t(std::clamp<int64_t>(GetItemInt(item), INT32_MIN, INT32_MAX));
            };
            limits_ = PitchRollFromEntries(entry(kPitch), entry(kRoll));
            EndDialog(ui::kIdOk);
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

bool AskExpectedPitchRoll(ui::Window* owner, PitchRollLimits* limits) {
    DlgPitchRoll dlg;
    if (dlg.Run(owner) != ui::kIdOk) return false;
    // limits may be null when the caller wants only the answer; after Cancel the caller's struct
    // is left untouched.
    if (limits) *limits = dlg.Limits();
    return true;
}

}  // namespace tessaro

/*
 * Lets the user choose between the PC's clock and a date and time entered by hand. The caller may
 * preset both the time and the choice before the modal run. Opening loads them into the controls,
 * and only Set Time writes them back, so after Cancel the members still hold what was put in.
 */
#include "dialogs/ui/dlg_set_time.h"

#include "base/time_base.h"
#include "base/ui/localizer_ui.h"

namespace tessaro {

namespace ui = platform::ui;

DlgSetTime::DlgSetTime() : time_(GetTimeUs()) {}

DlgSetTime::~DlgSetTime() { Destroy(); }

ui::DialogTemplate DlgSetTime::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 176;
    t.cy = 78;
    t.items = {
        {ui::ControlKind::CheckBox, kUsePcTime, 10, 8, 150, 10, "Use PC time"},
        {ui::ControlKind::DateTime, kDate, 10, 26, 82, 14, ""},
        {ui::ControlKind::DateTime, kTime, 98, 26, 68, 14, "",
         ui::kStyleVisible | ui::kCtlTimeOnly},
        {ui::ControlKind::DefButton, kSetTime, 34, 56, 54, 14, "Set Time"},
        {ui::ControlKind::Button, kCancel, 94, 56, 54, 14, "&Cancel"},
    };
    return t;
}

bool DlgSetTime::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    CheckItem(kUsePcTime, usePcTime_);
    const PickerTime p = PickerTimeOfStamp(time_);
    ui::DateTime shown;
    shown.year = p.year;
    shown.month = p.month;
    shown.day = p.day;
    shown.hour = p.hour;
    shown.minute = p.minute;
    shown.second = p.second;
    shown.millisecond = p.millisecond;
    SetDateTime(kDate, shown);
    SetDateTime(kTime, shown);
    // Comes after CheckItem because the pickers follow the box on screen, not usePcTime_.
    EnablePickers();
    return true;
}

void DlgSetTime::EnablePickers() {
    const bool byHand = !IsItemChecked(kUsePcTime);
    EnableItem(kDate, byHand);
    EnableItem(kTime, byHand);
}

bool DlgSetTime::OnCommand(int id, int code) {
    switch (id) {
        case kUsePcTime: EnablePickers(); return true;
        case kSetTime: {
            const ui::DateTime date = GetDateTime(kDate);
            const ui::DateTime time = GetDateTime(kTime);
            // The day comes from one picker and the time of day from the other. The stamp is
            // stored even while the box is checked, so UsePcTime() tells whether it was the user's
            // choice.
            time_ = StampOfPickerTime({date.year, date.month, date.day, time.hour, time.minute,
                                       time.second, time.millisecond});
            usePcTime_ = IsItemChecked(kUsePcTime);
            EndDialog(ui::kIdOk);
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro

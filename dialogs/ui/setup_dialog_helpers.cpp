/*
 * Small conversions between the set-up dialogs' controls and the program's own values: labels into
 * a list, a picker's fields into a stamp and back, and a model name checked against the system
 * information.
 */
#include "dialogs/ui/setup_dialog_helpers.h"

#include "base/localizer.h"
#include "base/text.h"
#include "measurement/session.h"
#include "measurement/set_time_command.h"

namespace tessaro {

namespace ui = platform::ui;

void FillChoiceCombo(ui::Window& dialog, int id, const std::vector<std::u16string>& labels) {
    // Emptied first, so that filling twice does not double the entries and an item's position
    // stays the label's index.
    dialog.ResetItemContent(id);
    for (const std::u16string& label : labels) dialog.AddItemString(id, Utf16ToUtf8(label));
}

int64_t PickerStamp(const ui::Window& dialog, int id) {
    const ui::DateTime t = dialog.GetDateTime(id);
    return StampOfPickerTime({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond});
}

// The inverse of PickerStamp; both carry the fields down to the millisecond.
void SetPickerStamp(ui::Window& dialog, int id, int64_t stamp) {
    const PickerTime p = PickerTimeOfStamp(stamp);
    ui::DateTime t;
    t.year = p.year, t.month = p.month, t.day = p.day;
    t.hour = p.hour, t.minute = p.minute, t.second = p.second, t.millisecond = p.millisecond;
    dialog.SetDateTime(id, t);
}

bool InstrumentModelIs(Session& session, const char* model) {
    // A connected instrument names its model first; a data file's model is kept fourth.
    const auto& texts = session.SystemInfo().texts;
    return CompareTextNoCase(texts[0].c_str(), model) == 0 ||
           CompareTextNoCase(texts[3].c_str(), model) == 0;
}

}  // namespace tessaro

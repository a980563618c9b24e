// What the measurement set-up dialogs share: filling a drop-down list from one of the
// catalogue's label lists, the date-time picker's value as a stamp and back, and the
// instrument model a session talks to. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace tessaro {

class Session;

// The texts in order (item = position).
void FillChoiceCombo(platform::ui::Window& dialog, int id,
                     const std::vector<std::u16string>& labels);
// A picker's date and time as microseconds since 2000-01-01 00:00 local time, and back.
int64_t PickerStamp(const platform::ui::Window& dialog, int id);
void SetPickerStamp(platform::ui::Window& dialog, int id, int64_t stamp);
// The instrument's model as its system information (or a data file) names it, ASCII
// case ignored.
bool InstrumentModelIs(Session& session, const char* model);

}  // namespace tessaro

// A control of a dialog template of the utilities program: visible, its text the string
// of its own id (positive ids).
#pragma once

#include <cstdint>

#include "platform/ui/window.h"

namespace tessaro {

inline platform::ui::DialogItem UtilitiesItem(platform::ui::ControlKind kind, int id, int x, int y,
                                              int cx, int cy, uint32_t style = 0) {
    platform::ui::DialogItem item;
    item.kind = kind;
    item.id = id;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.style = platform::ui::kStyleVisible | style;
    item.stringId = id > 0 ? uint32_t(id) : 0;
    return item;
}

}  // namespace tessaro

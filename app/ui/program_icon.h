// The program's picture, drawn rather than loaded: a boat on a river sending its
// acoustic beams down to the bed, on a round blue badge.
#pragma once

#include "platform/ui/graphics.h"

namespace tessaro {

// The picture at size x size pixels (transparent outside the badge).
platform::ui::Bitmap DrawProgramIcon(int size);

}  // namespace tessaro

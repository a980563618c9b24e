// The width a list's caption or cell text needs, for columns that fit what they show
// (the station table, the side bar, the discharge summary lists). Measures with a scratch
// bitmap of its own; keep one for a pass over a list. User-interface thread only.
#pragma once

#include <string>

#include "platform/ui/graphics.h"

namespace tessaro {

class ListTextWidths {
public:
    // At least the list's and its header's font.
    static constexpr float kPointSize = 9.0f;
    static constexpr int kPadding = 12;

    ListTextWidths();
    // The widest line of text plus the cell's padding; 0 for no text.
    int Of(const std::string& text);

private:
    platform::ui::Bitmap scratch_;
    platform::ui::Graphics g_;
    platform::ui::Font font_;
};

}  // namespace tessaro

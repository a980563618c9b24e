/*
 * Measures how wide a text of one or more lines is: its widest line rounded up plus padding, or 0
 * when nothing has width.
 */
#include "base/ui/list_text_widths.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

ListTextWidths::ListTextWidths() : scratch_(1, 1), g_(scratch_) { font_.pointSize = kPointSize; }

int ListTextWidths::Of(const std::string& text) {
    float widest = 0;
    for (size_t from = 0; from <= text.size();) {
        // After the last line break find answers npos, which min turns into the text's end.
        const size_t end = std::min(text.find('\n', from), text.size());
        if (end > from)
            widest = std::max(widest, g_.MeasureString(text.substr(from, end - from), font_).width);
        from = end + 1;
    }
    return widest > 0 ? int(std::ceil(widest)) + kPadding : 0;
}

}  // namespace tessaro

// The font every plot draws its axis labels and legends in, made from the catalogue's
// plot font. Legend and tooltip sizes follow the measured text widths, so the family
// must measure the same everywhere: "Arial" resolves to its metric-compatible stand-in
// (Liberation Sans, installed with the suite's packages).
#pragma once

#include "catalogue/parameter_catalog.h"
#include "platform/ui/graphics.h"

namespace tessaro {

inline platform::ui::Font PlotFont(const CatalogFont& font) {
    platform::ui::Font f;
    f.family = font.family;
    f.pointSize = float(font.pixelSize);
    f.pixelSize = true;
    f.style =
        (font.bold ? platform::ui::kFontBold : 0) | (font.italic ? platform::ui::kFontItalic : 0);
    return f;
}

}  // namespace tessaro

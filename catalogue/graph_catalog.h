// IGraphCatalog: what a graph reads of a parameter catalogue, whichever program's it is:
// the caption of a parameter id (with its unit), its display entry for the legend, and
// the plot font, margins, axis sizes and language the plot copies at attachment. The
// moving-boat catalogue (parameter_catalog.h) and the utilities program's small one
// (utilities/utilities_catalog.h) implement it, so one graph handler serves both.
//
// The display entries belong to the catalogue; a graph's legend borrows them for as
// long as the catalogue lives. User-interface thread only; nothing throws.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

class Localizer;
struct LegendItem;

// The plot font as the user-interface layer creates it.
struct CatalogFont {
    std::string family = "Arial";
    int32_t pixelSize = 10;
    bool bold = false;
    bool italic = false;
};

struct PixelEdges {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class IGraphCatalog {
public:
    // The parameter's name in the current language, with withUnit " (unit)" after it
    // when the unit is not empty; empty for an id without an entry.
    virtual std::u16string GraphCaption(int32_t id, bool withUnit) const = 0;
    // The id's display entry with its caption refreshed from the entry's current name;
    // null when either is missing.
    virtual LegendItem* GraphLegendItem(int32_t id) = 0;
    virtual const CatalogFont& GraphFont() const = 0;
    // Left, top, right and bottom margins of the plot, and the widths of the left and
    // right axis bands with the heights of the top and bottom ones, in pixels.
    virtual const PixelEdges& GraphMargins() const = 0;
    virtual const PixelEdges& GraphAxisSizes() const = 0;
    // The language whose locale and number format the axes' tick labels use.
    virtual const Localizer& GraphLanguage() const = 0;

protected:
    ~IGraphCatalog() = default;
};

}  // namespace tessaro

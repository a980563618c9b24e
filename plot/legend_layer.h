// The colour legend of a plot (LegendLayer), the fixed colours of legend stops
// (GetSeriesColor) and the small symbol drawn beside each legend entry.
//
// The legend layer lists the colour legends (LegendItem) of the quantities a plot
// shows: per item its name lines and one entry per stop, each with a symbol in the
// stop's colour. Its size follows the measured widths of its texts; it sits in one
// corner of the plot rectangle, and items that do not fit the plot's height one
// below the other stand in columns side by side. The items belong to the catalogue or the handler, never
// to the layer. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "plot/graphics_layer.h"

namespace tessaro {

class ParameterCatalog;
class Session;

// The colour reference (0x00BBGGRR) of a legend stop's colour code: 0 blue, 1 red,
// 2 navy, 3 green, 4 orange, 5 yellow, 7 purple, 8 cyan; any other code black.
uint32_t GetSeriesColor(int32_t code);

// The coordinate system (0 beam, 1 XYZ, 2 ENU) of the session's current setup; 0
// without a session.
int SessionCoordinateSystem(Session* session);

// Legend corners of the plot rectangle; kCornerNone hides the legend.
enum LegendCorner : int32_t {
    kCornerNone = 0,
    kCornerTopLeft = 1,
    kCornerTopRight = 2,
    kCornerBottomLeft = 3,
    kCornerBottomRight = 4,
};

// The box of w x h pixels in the corner of the rectangle (kCornerNone: top left).
platform::ui::Rect CornerBox(const platform::ui::Rect& area, int32_t corner, int w, int h);

// A legend symbol in the colour reference (made opaque), pen width 4: style 0 fills
// the box, 1 a horizontal line through its middle, 2 an upward arrow at its centre;
// other styles draw nothing.
void DrawLegendSymbol(platform::ui::Graphics& g, int x, int y, int width, int height, int32_t style,
                      uint32_t colorRef);

// A legend box: filled opaque with the background colour reference, framed by a black
// one-pixel line.
void OpaqueBox(platform::ui::Graphics& g, const platform::ui::Rect& r, uint32_t backgroundRef);

class LegendLayer : public IGraphicsLayer {
public:
    static constexpr int32_t kAllEntries = 9999;

    // Both may be null: without a catalogue the bottom-track velocity entries have no
    // names, without a session they name the beam components.
    LegendLayer(ParameterCatalog* catalog, Session* session)
        : IGraphicsLayer(kLegend), catalog_(catalog), session_(session) {}

    // Empties the item list (the items are not deleted) and shows all entries again.
    void Clear() override;
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;
    // Inside the legend of the last draw (also after the corner was set to 0).
    bool Contains(int x, int y) override { return rect_.Contains({x, y}); }

    LegendItem* Add(LegendItem* item);
    const std::vector<LegendItem*>& Items() const { return items_; }

    int32_t corner() const { return corner_; }
    void SetCorner(int32_t corner) { corner_ = corner; }
    int32_t maximumEntries() const { return maximumEntries_; }
    void SetMaximumEntries(int32_t n) { maximumEntries_ = n; }
    int32_t spacing() const { return spacing_; }
    void SetSpacing(int32_t pixels) { spacing_ = pixels; }
    void SetBackground(uint32_t colorRef) { background_ = colorRef; }
    void SetSession(Session* session) { session_ = session; }
    // Off: every item shows its name line only, without its entries (a quantity whose
    // plot takes its colours from a colour scale, not from the legend's stops).
    void SetShowEntries(bool on) { showEntries_ = on; }
    bool showEntries() const { return showEntries_; }
    const platform::ui::Rect& rect() const { return rect_; }
    // Where the last draw put each item (its name lines and its entries), in item order.
    const std::vector<platform::ui::Rect>& ItemRects() const { return itemRects_; }
    // The lines of an item's name ("\n" between them).
    static std::vector<std::string> NameLinesOf(const LegendItem& item);

    // What the legend shows of an item: whether the symbol sits on its name line (pitch,
    // roll, magnetic error and one-component entries) and the texts of its entries, at
    // most maximum entries (none for a title entry).
    bool IsOneSymbolItem(const LegendItem& item) const;
    std::vector<std::string> EntryTexts(const LegendItem& item) const;

private:
    std::vector<LegendItem*> items_;
    int32_t corner_ = kCornerTopLeft;
    int32_t maximumEntries_ = kAllEntries;
    int32_t spacing_ = 2;
    uint32_t background_ = 0xFFFFFF;
    platform::ui::Rect rect_;
    std::vector<platform::ui::Rect> itemRects_;
    ParameterCatalog* catalog_;
    Session* session_;
    bool showEntries_ = true;
};

// The font a layer draws its texts in: its own, else the layer default.
const platform::ui::Font& LayerFont(const IGraphicsLayer& layer);

}  // namespace tessaro

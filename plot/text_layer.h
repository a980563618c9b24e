// TextLayer: short bold labels, each centred over a horizontal data interval and
// written along the top of the plot (the percent-discharge graph puts one per station
// above its bar). Labels do not wrap and do not avoid each other.
//
// The layer owns its items (Clear deletes them). Only the horizontal range places a
// label; the vertical range only has to be usable for the transform. User-interface
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot/graphics_layer.h"

namespace tessaro {

struct TextItem {
    TextItem(std::string text_, float xStart_, float xEnd_, float value_, float spare_,
             bool visible_)
        : text(std::move(text_)), xStart(xStart_), xEnd(xEnd_), value(value_), spare(spare_),
          visible(visible_) {}

    std::string text;
    float xStart;
    float xEnd;
    float value;  // the labelled value (kept for readers, not drawn)
    float spare;
    bool visible;
};

class TextLayer : public IGraphicsLayer {
public:
    // The labels' top, in pixels below the top of the drawing surface.
    static constexpr int kLabelTop = 10;

    TextLayer() : IGraphicsLayer(kText) {}

    void Clear() override { items_.clear(); }
    // Bold labels of the layer font's family and size in the layer colour, centred at
    // the middle of each visible item's pixel interval, clipped to the rectangle.
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;

    // Appends the item (null is ignored) and answers it.
    TextItem* Add(std::unique_ptr<TextItem> item);
    const std::vector<std::unique_ptr<TextItem>>& Items() const { return items_; }

    // The pixel column a label of the interval is centred on (the layer's transform
    // of the last draw): both ends truncated, their sum halved in integer arithmetic.
    int LabelCentre(float xStart, float xEnd) const;

    int32_t margin = 2;  // inset of the drawing rectangle, pixels

private:
    std::vector<std::unique_ptr<TextItem>> items_;
};

}  // namespace tessaro

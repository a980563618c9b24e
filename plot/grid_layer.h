// GridLayer: grid lines across the plot rectangle, optionally labelled with plain
// numbers or degrees, minutes and seconds (the track plot uses it instead of axes).
//
// With a layer rotation the grid turns about the plot rectangle's centre and reaches
// four spans beyond the plot on each side so that it still covers it; labels are
// drawn only without rotation. Tick steps are made usable as for the axes. Owned by
// its plot window; user-interface thread only.
#pragma once

#include <cstdint>

#include "plot/graphics_layer.h"

namespace tessaro {

class GridLayer : public IGraphicsLayer {
public:
    GridLayer() : IGraphicsLayer(kGrid) {}

    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom, int rotation) override;

    uint32_t gridColor = 0xFFECECEC;
    float lineWidth = 1.0f;  // kept for the settings; the grid is drawn with the thinnest pen
    bool labels = false;
    bool degreesFormat = false;  // labels in degrees, minutes and seconds
};

}  // namespace tessaro

// GridLayer: grid lines across the plot rectangle, optionally labelled with plain
// numbers or degrees, minutes and seconds (the track plot uses it instead of axes).
//
// With a layer rotation the grid turns about the plot rectangle's centre and reaches
// four spans beyond the plot on each side so that it still covers it; labels are
// drawn only without rotation, level, each with enough decimals to tell it from its
// neighbours, and only where they do not run into each other (every n-th line is
// labelled when the lines stand closer than their labels need), with the axes'
// titles. Tick steps are made usable as for the axes. Owned by its plot window;
// user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // What the labels count, drawn with them: the x title at the right end of the row
    // above the x labels (clear of the middle, where x = 0 and the boat usually are), the
    // y title centred along the top edge (none when empty).
    std::string xTitle, yTitle;

    // The labels of the last draw, in the order drawn (none without labels).
    const std::vector<DrawnLabel>& drawnLabels() const { return drawn_; }

private:
    std::vector<DrawnLabel> drawn_;
};

// The decimals of the grid's labels at a tick step: the range's, or more when the step
// needs them (a step of 0.5 labels -0.5 and 0.5, not -0 and 0).
int GridLabelDecimals(const AxisRange& range, double stepUsed);

}  // namespace tessaro

// The two overlay layers of the track plot: the track legend (TrackLegendLayer: a line
// and an arrow per track, a scale bar for the velocity arrows and the grid spacing)
// and the north arrow (NorthArrowLayer: a small compass rose with "N").
//
// Both stay in place while the track plot is dragged (overlay flag set) and claim no
// points in hit tests; both draw nothing while a range is missing or has equal ends.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/graphics_layer.h"
#include "plot/legend_layer.h"
#include "plot/ticks.h"

namespace tessaro {

class TrackLegendLayer : public IGraphicsLayer {
public:
    struct Entry {
        std::string name;
        uint32_t trackColor = 0xFF000000;  // ARGB
        uint32_t arrowColor = 0xFF000000;  // ARGB
    };

    TrackLegendLayer() : IGraphicsLayer(kTrackLegend) { SetOverlay(true); }

    void Clear() override { entries_.clear(); }
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;

    void AddEntry(Entry entry) { entries_.push_back(std::move(entry)); }
    const std::vector<Entry>& Entries() const { return entries_; }

    // Data units of arrow length per unit of velocity (the track handler's arrow scale).
    double arrowScale = 1.0;
    std::string velocityUnits;
    std::string distanceUnits;
    std::string gridLabel;  // put before the grid spacing
    LabelNumberFormat numberFormat;
    int32_t corner = kCornerTopRight;
    int32_t spacing = 2;
    uint32_t background = 0xFFFFFF;  // colour reference

    // The scale bar of the last draw: its value and its length in pixels.
    double scaleValue() const { return scaleValue_; }
    int scaleBarPixels() const { return scaleBarPixels_; }
    const platform::ui::Rect& rect() const { return rect_; }

protected:
    platform::ui::Rect rect_;

private:
    std::vector<Entry> entries_;
    double scaleValue_ = 0;
    int scaleBarPixels_ = 0;
};

// The stationary program's track legend: the list of tracks alone (a name, its line
// and its arrow per entry), without the moving-boat program's scale bar and grid
// spacing. Its box is 2 x spacing + entries x (spacing + 10) pixels high.
class StationTrackLegendLayer : public TrackLegendLayer {
public:
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;
    // The height of the box for the number of entries and the spacing.
    static int BoxHeight(size_t entries, int spacing);
};

// The value of the velocity scale bar: NiceTickStep of 0.7 of the widest track name
// in velocity units (pixelsPerUnit pixels per unit), in one part; 0 when it has none.
double TrackScaleValue(int widestName, double pixelsPerUnit);

class NorthArrowLayer : public IGraphicsLayer {
public:
    NorthArrowLayer() : IGraphicsLayer(kNorthArrow) { SetOverlay(true); }
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;
};

}  // namespace tessaro

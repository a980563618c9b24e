// LineLayer and LineSeries: plotted lines in data units.
//
// The layer owns its series; handlers append them and give up ownership. With the
// antialiased flag a series is drawn as one smooth line (dotted, dashed, with an arrow
// head at its end when asked); without it in the opaque dialect, where a layer of
// exactly three series treats series 1 and 2 as the lower and upper limits of series
// 0: their second points' y give the thresholds, series 0's points outside them get
// red crosses (when its mark-outliers flag is set), and dotted or dashed limit series
// are drawn as horizontal patterns. Everything turns with the layer rotation about the
// plot rectangle's centre. In profile mode (the profile plot, whose series are the
// components of one quantity over depth) no series is read as a limit: every series is
// drawn as its own line, whatever their number. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plot/graphics_elements.h"
#include "plot/graphics_layer.h"

namespace tessaro {

struct LineSeries {
    enum DashStyle : int32_t { kSolid = 0, kDotted = 1, kDashed = 2 };

    LineSeries(uint32_t color_, float width_, bool arrow_, int32_t dashStyle_)
        : color(color_), width(width_), arrow(arrow_), dashStyle(dashStyle_) {}

    uint32_t color;  // ARGB
    float width;     // pixels
    bool arrow;      // end the line with an arrow head (antialiased drawing only)
    bool markOutliers = false;
    int32_t dashStyle;
    std::vector<PointD> points;
};

class LineLayer : public IGraphicsLayer {
public:
    // The colour of outlier crosses.
    static constexpr uint32_t kOutlierColor = 0xFFFF0000;

    LineLayer() : IGraphicsLayer(kLine) {}

    void Clear() override { series_.clear(); }
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;

    // Appends the series (null is ignored); false when the list cannot grow.
    bool Add(std::unique_ptr<LineSeries> series);
    const std::vector<std::unique_ptr<LineSeries>>& Series() const { return series_; }
    // Room for n more series.
    void Reserve(size_t n) { series_.reserve(series_.size() + n); }
    void SetProfileMode(bool on) { profileMode_ = on; }
    bool profileMode() const { return profileMode_; }

private:
    void DrawSmooth(platform::ui::Graphics& g, double factor);
    void DrawOpaque(platform::ui::Graphics& g, int left, int top, int right, int bottom);

    std::vector<std::unique_ptr<LineSeries>> series_;
    bool profileMode_ = false;
    std::vector<platform::ui::PointF> scratch_;  // pixel points, reused between draws
};

}  // namespace tessaro

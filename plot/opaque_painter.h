// OpaquePainter: the opaque integer drawing dialect of the plot layers, over the
// layer's Graphics. Positions are integer pixels, colours are drawn opaque (alpha
// dropped), nothing is antialiased, and lines run from a current position as with
// move-to/line-to. A rectangle or ellipse given by its edges (left, top, right,
// bottom) covers left .. right - 1 and top .. bottom - 1, whichever way round the
// edges come.
//
// Lives only for one Draw call; each of its drawings switches antialiasing off, and
// the graphics' smoothing mode at construction is restored when it goes. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/graphics.h"

namespace tessaro {

// The colour drawn by the opaque dialect: alpha made 0xFF.
constexpr platform::ui::Color OpaqueColor(uint32_t argb) { return platform::ui::Color(argb | 0xFF000000u); }

class OpaquePainter {
public:
    explicit OpaquePainter(platform::ui::Graphics& g);
    ~OpaquePainter();
    OpaquePainter(const OpaquePainter&) = delete;
    OpaquePainter& operator=(const OpaquePainter&) = delete;

    // A solid pen; width 0 or less draws the thinnest (1-pixel) line.
    void SetPen(uint32_t argb, int width);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // A connected line through the points (at least two), leaving the current
    // position at the last.
    void Polyline(const std::vector<platform::ui::PointF>& pts);

    void FillSolidRect(int left, int top, int right, int bottom, uint32_t argb);
    // Filled with fill and outlined with the outline colour at the pen width.
    void Rectangle(int left, int top, int right, int bottom, uint32_t fill, uint32_t outline, int penWidth);
    void Ellipse(int left, int top, int right, int bottom, uint32_t fill, uint32_t outline, int penWidth);

    platform::ui::Graphics& graphics() { return g_; }

private:
    void Prepare();  // antialiasing off for this dialect's drawing

    platform::ui::Graphics& g_;
    platform::ui::SmoothingMode saved_;
    platform::ui::Pen pen_;
    int x_ = 0, y_ = 0;
};

}  // namespace tessaro

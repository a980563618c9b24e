#include "plot/opaque_painter.h"

#include <algorithm>
#include <utility>

namespace tessaro {

namespace ui = platform::ui;

namespace {

// The box covered by edges given either way round, as a float rectangle for filling
// (edges inclusive of left/top, exclusive of right/bottom).
ui::RectF FillBox(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return {float(left), float(top), float(right - left), float(bottom - top)};
}

// The same box for a one-pixel outline, which covers the pixels of its corners.
ui::RectF StrokeBox(int left, int top, int right, int bottom) {
    ui::RectF r = FillBox(left, top, right, bottom);
    r.width = std::max(0.0f, r.width - 1);
    r.height = std::max(0.0f, r.height - 1);
    return r;
}

}  // namespace

OpaquePainter::OpaquePainter(ui::Graphics& g) : g_(g), saved_(g.GetSmoothingMode()) {
    pen_ = ui::Pen(ui::Color(0xFF000000u), 1.0f);
}

OpaquePainter::~OpaquePainter() { g_.SetSmoothingMode(saved_); }

void OpaquePainter::Prepare() {
    if (g_.GetSmoothingMode() != ui::SmoothingMode::None) g_.SetSmoothingMode(ui::SmoothingMode::None);
}

void OpaquePainter::SetPen(uint32_t argb, int width) { pen_ = ui::Pen(OpaqueColor(argb), float(std::max(1, width))); }

void OpaquePainter::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}

void OpaquePainter::LineTo(int x, int y) {
    Prepare();
    g_.DrawLine(pen_, {float(x_), float(y_)}, {float(x), float(y)});
    x_ = x;
    y_ = y;
}

void OpaquePainter::Polyline(const std::vector<ui::PointF>& pts) {
    if (pts.size() < 2) return;
    Prepare();
    g_.DrawLongLines(pen_, pts);
    x_ = int(pts.back().x);
    y_ = int(pts.back().y);
}

void OpaquePainter::FillSolidRect(int left, int top, int right, int bottom, uint32_t argb) {
    // Integer edges straight to the solid fill: the many small cells of a contour.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top) return;
    Prepare();
    g_.FillSolidRect(left, top, right, bottom, OpaqueColor(argb));
}

void OpaquePainter::Rectangle(int left, int top, int right, int bottom, uint32_t fill, uint32_t outline,
                              int penWidth) {
    Prepare();
    g_.FillRectangle(ui::Brush::Solid(OpaqueColor(fill)), FillBox(left, top, right, bottom));
    g_.DrawRectangle(ui::Pen(OpaqueColor(outline), float(std::max(1, penWidth))), StrokeBox(left, top, right, bottom));
}

void OpaquePainter::Ellipse(int left, int top, int right, int bottom, uint32_t fill, uint32_t outline,
                            int penWidth) {
    Prepare();
    const ui::RectF box = StrokeBox(left, top, right, bottom);
    g_.FillEllipse(ui::Brush::Solid(OpaqueColor(fill)), box);
    g_.DrawEllipse(ui::Pen(OpaqueColor(outline), float(std::max(1, penWidth))), box);
}

}  // namespace tessaro

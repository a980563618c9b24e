#include "plot/grid_layer.h"

#include <algorithm>
#include <cmath>

#include "plot/ticks.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

std::string LabelOf(double value, int decimals, bool degrees) {
    return degrees ? FormatDegrees(value) : PlainNumberText(value, decimals);
}

}  // namespace

void GridLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    if (!visible() || !ComputeTransform(left, top, right - 1, bottom - 1)) return;
    ui::Matrix turn;
    if (rotation != 0) {
        const int cx = (left + right - 1) / 2, cy = (top + bottom - 1) / 2;
        turn.Translate(float(cx), float(cy));
        turn.Rotate(float(rotation));
        turn.Translate(float(-cx), float(-cy));
    }
    const AxisRange& xr = *xRange();
    const AxisRange& yr = *yRange();
    const double xlo = std::min(xr.first, xr.second), xhi = std::max(xr.first, xr.second);
    const double ylo = std::min(yr.first, yr.second), yhi = std::max(yr.first, yr.second);
    const double k = rotation == 0 ? 0.2 : 4.0;
    const double ex = k * (xhi - xlo), ey = k * (yhi - ylo);
    const double xstep = UsableTickStep(xr.step, xlo, xhi);
    const double ystep = UsableTickStep(yr.step, ylo, yhi);
    const int xdecimals = xstep == xr.step ? xr.decimals : std::max(xr.decimals, TickDecimals(xstep));
    const int ydecimals = ystep == yr.step ? yr.decimals : std::max(yr.decimals, TickDecimals(ystep));

    static const ui::Font kDefaultFont;
    const ui::Font& font = this->font() ? *this->font() : kDefaultFont;
    const ui::Pen pen(ui::Color(gridColor), 1.0f);
    const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
    const bool withLabels = labels && rotation == 0;

    auto line = [&](ui::PointF a, ui::PointF b) {
        // The matrix turns the lines (an identity without rotation).
        g.DrawLine(pen, turn.Map(a), turn.Map(b));
    };

    // Vertical lines, labels standing upward from the bottom edge.
    const float yFrom = float(PixelY(ylo - ey)), yTo = float(PixelY(yhi + ey));
    for (double x : TickCandidates(xlo - ex, xhi + ex, xstep, true)) {
        const float px = float(PixelX(x));
        line({px, yFrom}, {px, yTo});
        if (withLabels) {
            g.Save();
            g.TranslateTransform(px, float(bottom - 1));
            g.RotateTransform(90);
            ui::StringFormat far;
            far.align = ui::StringAlignment::Far;
            g.DrawString(LabelOf(x, xdecimals, degreesFormat), font, brush, {0, 0, 0, 0}, far);
            g.Restore();
        }
    }
    // Horizontal lines, labels from the left edge.
    const float xFrom = float(PixelX(xlo - ex)), xTo = float(PixelX(xhi + ex));
    for (double y : TickCandidates(ylo - ey, yhi + ey, ystep, true)) {
        const float py = float(PixelY(y));
        line({xFrom, py}, {xTo, py});
        if (withLabels)
            g.DrawString(LabelOf(y, ydecimals, degreesFormat), font, brush, {float(left), py, 0, 0}, {});
    }
}

}  // namespace tessaro

#include "plot/grid_layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/ticks.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr float kLabelGap = 8.0f;
// Pixels between two rows of labels.
constexpr float kRowGap = 1.0f;

std::string LabelOf(double value, int decimals, bool degrees) {
    return degrees ? FormatDegrees(value) : PlainNumberText(value, decimals);
}

}  // namespace

void GridLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    drawn_.clear();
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
    const int xdecimals = GridLabelDecimals(xr, xstep);
    const int ydecimals = GridLabelDecimals(yr, ystep);

    static const ui::Font kDefaultFont;
    const ui::Font& font = this->font() ? *this->font() : kDefaultFont;
    const ui::Pen pen(ui::Color(gridColor), 1.0f);
    const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
    const bool withLabels = labels && rotation == 0;

    auto line = [&](ui::PointF a, ui::PointF b) {
        // The matrix turns the lines (an identity without rotation).
        g.DrawLine(pen, turn.Map(a), turn.Map(b));
    };

    // Horizontal lines, labels from the left edge hanging below their line; they set
    // the column the x labels keep clear of. Every n-th line is labelled (zero among
    // them), n as small as keeps a label clear of the next one's row.
    const float xFrom = float(PixelX(xlo - ex)), xTo = float(PixelX(xhi + ex));
    const float row = g.MeasureString("0", font).height;
    const double pixelsPerYStep = std::fabs(PixelYF(ylo + ystep) - PixelYF(ylo));
    const long yStride =
        pixelsPerYStep > 0 ? std::max(1L, long(std::ceil((row + kRowGap) / pixelsPerYStep))) : 1;
    float yLabelsRight = float(left);
    for (double y : TickCandidates(ylo - ey, yhi + ey, ystep, true)) {
        const float py = float(PixelY(y));
        line({xFrom, py}, {xTo, py});
        if (!withLabels || y < ylo || y > yhi || std::lround(y / ystep) % yStride != 0) continue;
        const std::string text = LabelOf(y, ydecimals, degreesFormat);
        const ui::RectF size = g.MeasureString(text, font);
        // The lowest label stays above the row of the x labels.
        if (py + size.height > float(bottom - 1) - size.height) continue;
        const ui::RectF box{float(left), py, size.width, size.height};
        if (!drawn_.empty() && LabelBoxesOverlap(drawn_.back().box, box)) continue;
        g.DrawString(text, font, brush, {float(left), py, 0, 0}, {});
        drawn_.push_back({text, box});
        yLabelsRight = std::max(yLabelsRight, float(left) + size.width);
    }
    // Vertical lines, labels read level along the bottom edge, centred on their line.
    // Every n-th tick is labelled (zero among them), n as small as keeps the widest
    // label clear of the next; a label that would touch the y labels or run past the
    // right edge is left out.
    const float yFrom = float(PixelY(ylo - ey)), yTo = float(PixelY(yhi + ey));
    const std::vector<double> xticks = TickCandidates(xlo - ex, xhi + ex, xstep, true);
    float widest = 0;
    if (withLabels)
        for (double x : xticks)
            if (x >= xlo && x <= xhi)
                widest = std::max(
                    widest, g.MeasureString(LabelOf(x, xdecimals, degreesFormat), font).width);
    const double pixelsPerStep = std::fabs(PixelX(xlo + xstep) - PixelX(xlo));
    const long stride =
        pixelsPerStep > 0 ? std::max(1L, long(std::ceil((widest + kLabelGap) / pixelsPerStep))) : 1;
    ui::StringFormat below;
    below.align = ui::StringAlignment::Center;
    below.lineAlign = ui::StringAlignment::Far;
    for (double x : xticks) {
        const float px = float(PixelX(x));
        line({px, yFrom}, {px, yTo});
        if (!withLabels || x < xlo || x > xhi || std::lround(x / xstep) % stride != 0) continue;
        const std::string text = LabelOf(x, xdecimals, degreesFormat);
        const ui::RectF size = g.MeasureString(text, font);
        const float half = size.width / 2;
        if (px - half < yLabelsRight + kLabelGap || px + half > float(right - 1)) continue;
        g.DrawString(text, font, brush, {px, float(bottom - 1), 0, 0}, below);
        drawn_.push_back({text, {px - half, float(bottom - 1) - size.height, size.width, size.height}});
    }
    if (!withLabels) return;
    const float middle = float(left + right - 1) / 2;
    if (!xTitle.empty()) {
        // At the right end of the row above the x labels, as an axis names its end: the
        // middle of the plot is where x = 0 and the boat usually are.
        const float labelRow = g.MeasureString("0", font).height;
        ui::StringFormat atEnd;
        atEnd.align = ui::StringAlignment::Far;
        atEnd.lineAlign = ui::StringAlignment::Far;
        g.DrawString(xTitle, font, brush, {float(right - 1), float(bottom - 1) - labelRow, 0, 0},
                     atEnd);
    }
    if (!yTitle.empty()) {
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        g.DrawString(yTitle, font, brush, {middle, float(top), 0, 0}, centred);
    }
}

int GridLabelDecimals(const AxisRange& range, double stepUsed) {
    return std::max(range.decimals, TickDecimals(stepUsed));
}

}  // namespace tessaro

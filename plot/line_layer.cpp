/*
 * Draws a layer's series inside the plot rectangle. Draw fixes the data-to-pixel transform, the
 * clip and the rotation, then hands the series to DrawSmooth or DrawOpaque, depending on the
 * antialiased flag. Both rely on that transform for their pixel positions and collect the points
 * of a line in scratch_, which is emptied before each series' line, so its contents mean nothing
 * between series.
 */
#include "plot/line_layer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "plot/opaque_painter.h"

namespace tessaro {

namespace ui = platform::ui;

bool LineLayer::Add(std::unique_ptr<LineSeries> series) {
    if (!series) return false;
    // The pointer arrives by value, so the series is gone for the caller even on failure: if the
    // list cannot grow, it stays as it was and the series is deleted on return.
    try {
        series_.push_back(std::move(series));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void LineLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    if (!ComputeTransform(left, top, right, bottom)) return;
    g.Save();
    g.SetClip({float(left), float(top), float(right - left), float(bottom - top)});
    const double factor = RotateAbout(g, rotation, (left + right) / 2, (top + bottom) / 2);
    try {
        if (antiAliased()) DrawSmooth(g, factor);
        else DrawOpaque(g, left, top, right, bottom);
    } catch (const std::bad_alloc&) {
        // The pixel buffer could not grow: the rest of this picture is left out.
    }
    g.Restore();
}

void LineLayer::DrawSmooth(ui::Graphics& g, double factor) {
    const ui::SmoothingMode saved = g.GetSmoothingMode();
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    for (const auto& s : series_) {
        const ui::Color color(s->color);
        // A single point has no line to draw and becomes a dot twice the pen width across: width 3
        // with factor 1 gives 6 pixels.
        if (s->points.size() == 1) {
            const PointD p = s->points[0];
            const double r = s->width / (factor * XScale());
            const float side = float(2 * s->width / factor);
            g.FillEllipse(ui::Brush::Solid(color),
                          {float(PixelX(p.x - r)), float(PixelY(p.y + r)), side, side});
            continue;
        }
        if (s->points.size() < 2) continue;
        scratch_.clear();
        scratch_.reserve(s->points.size());
        for (const PointD& p : s->points)
            scratch_.push_back({float(PixelXF(p.x)), float(PixelYF(p.y))});
        ui::Pen pen(color, s->width);
        if (s->dashStyle == LineSeries::kDotted) pen.dash = ui::DashStyle::Dot;
        if (s->dashStyle == LineSeries::kDashed) pen.dash = ui::DashStyle::Dash;
        if (s->arrow) pen.endCap = ui::LineCap::ArrowAnchor;
        g.DrawLongLines(pen, scratch_);
    }
    g.SetSmoothingMode(saved);
}

void LineLayer::DrawOpaque(ui::Graphics& g, int left, int top, int right, int bottom) {
    // Thresholds: in a layer of exactly three series, the y of the second point of
    // series 1 (lower) and of series 2 (upper).
    bool thresholds = false;
    double lower = 0, upper = 0;
    const bool limits = series_.size() == 3 && !profileMode_;
    // The second point of both limits is read below, so each needs at least two; otherwise no
    // thresholds apply and no crosses are drawn.
    if (limits && series_[1]->points.size() >= 2 && series_[2]->points.size() >= 2) {
        thresholds = true;
        lower = series_[1]->points[1].y;
        upper = series_[2]->points[1].y;
    }

    OpaquePainter opaque(g);
    // Patterns are laid only over the part that can show, even when turned.
    const int reach = (right - left) + (bottom - top);
    const int visibleFrom = left - reach, visibleTo = right + reach;

    for (size_t index = 0; index < series_.size(); ++index) {
        const LineSeries& s = *series_[index];
        const size_t n = s.points.size();
        if (n == 0) continue;
        const int width = TruncatePixel(s.width);
        if (n == 1) {
            const int x = PixelX(s.points[0].x), y = PixelY(s.points[0].y);
            opaque.Ellipse(x - width, y - width, x + width, y + width, s.color, s.color, 1);
            continue;
        }
        const int x0 = PixelX(s.points[0].x), y0 = PixelY(s.points[0].y);
        const int x1 = PixelX(s.points[1].x), y1 = PixelY(s.points[1].y);
        if (n == 2 && x0 == x1 && y0 == y1) continue;

        // Without thresholds a dotted or dashed series after the first draws nothing, for example
        // in a layer of two series. Series 0 goes on to the solid line below whatever its dash
        // style.
        if (index != 0 && s.dashStyle != LineSeries::kSolid && !profileMode_) {
            // A limit series: one horizontal pattern across its extent, at the height
            // of its leftmost end, once it has three points.
            if (n < 3 || !thresholds) continue;
            const int xl = PixelX(s.points[n - 1].x), yl = PixelY(s.points[n - 1].y);
            const int from = std::min(x0, xl), to = std::max(x0, xl);
            const int y = xl < x0 ? yl : y0;
            const int period = s.dashStyle == LineSeries::kDashed ? 20 : 3;
            int x = from;
            // Skips whole periods only, so the pattern keeps its phase: from -1010 with
            // visibleFrom -500 and period 20, 510 / 20 * 20 is 500 and x starts at -510.
            if (x < visibleFrom) x += (visibleFrom - from) / period * period;
            opaque.SetPen(s.color, width);
            if (s.dashStyle == LineSeries::kDashed) {
                // A dash is 10 pixels with a gap of 10 and is drawn only if it fits whole: 0 to 45
                // gives dashes at 0 and 20, but none at 40.
                for (; x + 10 <= to && x <= visibleTo; x += period) {
                    opaque.MoveTo(x, y);
                    opaque.LineTo(x + 10, y);
                }
            } else {
                for (; x <= to && x <= visibleTo; x += period)
                    opaque.FillSolidRect(x, y, x + 1, y + 1, s.color);
            }
            continue;
        }

        // Series 0 or a solid series: one line from the first point, leaving out
        // points on the pixel last drawn to. Series 0 of a three-series layer marks
        // the points outside the thresholds with red crosses.
        const bool crosses = index == 0 && limits && thresholds && s.markOutliers;
        auto outside = [&](double y) { return y < lower || y > upper; };
        // Puts the series' pen back afterwards, because the next Polyline draws with whatever pen
        // is set.
        auto cross = [&](int x, int y) {
            opaque.SetPen(kOutlierColor, 2);
            opaque.MoveTo(x - 3, y - 3);
            opaque.LineTo(x + 3, y + 3);
            opaque.MoveTo(x + 3, y - 3);
            opaque.LineTo(x - 3, y + 3);
            opaque.SetPen(s.color, width);
        };
        opaque.SetPen(s.color, width);
        scratch_.clear();
        scratch_.push_back({float(x0), float(y0)});
        scratch_.push_back({float(x1), float(y1)});
        int lastX = x1, lastY = y1;
        // Draws the line so far before the cross, so the cross lies on top of that piece, then
        // restarts at the same pixel so the next piece joins on. With thresholds 0 and 10 and y
        // values 5, 12, 6, 7, the first piece ends at 12 and the final Polyline draws 12, 6, 7.
        auto flushWithCross = [&](int x, int y) {
            opaque.Polyline(scratch_);
            cross(x, y);
            scratch_.clear();
            scratch_.push_back({float(x), float(y)});
        };
        if (crosses && outside(s.points[0].y)) cross(x0, y0);
        if (crosses && outside(s.points[1].y)) flushWithCross(x1, y1);
        for (size_t i = 2; i < n; ++i) {
            const int x = PixelX(s.points[i].x), y = PixelY(s.points[i].y);
            if (x == lastX && y == lastY) continue;
            scratch_.push_back({float(x), float(y)});
            lastX = x;
            lastY = y;
            if (crosses && outside(s.points[i].y)) flushWithCross(x, y);
        }
        // After a cross on the last point only the restart pixel is left, which needs no line.
        if (scratch_.size() >= 2) opaque.Polyline(scratch_);
    }
}

}  // namespace tessaro

/*
 * Paints columns of coloured cells and, in a corner box, the colour bar that explains them. Draw
 * computes the transform and keeps its inverse, which HitTest uses afterwards, so a hit test
 * answers for the last draw. Cell values are fetched from the source late, by FillPending, when a
 * column is drawn, hit or asked for a value. The legend builds its bar from the stops of a colour
 * scale and leaves the numbers below it to an axis object fed with a range of its own.
 */
#include "plot/contour_layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "base/localizer.h"
#include "plot/legend_layer.h"
#include "plot/opaque_painter.h"
#include "plot/ticks.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Also marks the absence of a run in Draw, so a cell whose colour comes out white is left
// unpainted.
constexpr uint32_t kWhite = 0xFFFFFF;

struct PixelBox {
    int left, top, right, bottom;
};

}  // namespace

// The layer takes ownership; the returned pointer stays valid until the column is removed,
// whatever else is added, because each column is its own heap object.
ContourColumn* ContourLayer::AddColumn(std::unique_ptr<ContourColumn> column) {
    if (!column) return nullptr;
    columns_.push_back(std::move(column));
    return columns_.back().get();
}

void ContourLayer::RemoveColumns(int index, int count) {
    if (index < 0 || size_t(index) >= columns_.size() || count < 1) return;
    const size_t end = std::min(columns_.size(), size_t(index) + size_t(count));
    columns_.erase(columns_.begin() + index, columns_.begin() + std::ptrdiff_t(end));
}

void ContourLayer::FillPending(ContourColumn& column) const {
    if (!column.pending) return;
    // Cleared before the source is asked, so a failed fill is not tried again on each draw; the
    // column then stays empty until pending is set again.
    column.pending = false;
    column.values.clear();
    column.flags.clear();
    if (!source_ || !source_->FillColumn(column.sourceKey, column)) {
        column.values.clear();
        column.flags.clear();
    }
}

bool ContourLayer::GetCellValue(int column, int cell, double* value) const {
    if (column < 0 || size_t(column) >= columns_.size() || cell < 0) return false;
    ContourColumn& c = *columns_[size_t(column)];
    FillPending(c);
    if (size_t(cell) >= c.values.size()) return false;
    if (size_t(cell) < c.flags.size() && c.flags[size_t(cell)] != 0) return false;
    *value = c.values[size_t(cell)];
    return true;
}

void ContourLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    if (!ComputeTransform(left, top, right, bottom)) return;
    // Pixels to data, for the hit test (the transform of this draw, inverted).
    matrix_ = ui::Matrix();
    matrix_.Scale(float(1.0 / XScale()), float(1.0 / YScale()));
    matrix_.Translate(float(-XOffset()), float(-YOffset()));
    // The matrix is set before this test, so HitTest can still map pixels to data when there is no
    // scale to paint with.
    if (!scale_) return;

    OpaquePainter opaque(g);
    PixelBox painted{-100, -100, -100, -100};
    for (const auto& column : columns_) {
        ContourColumn& c = *column;
        const int xl = PixelX(c.xLeft), xr = PixelX(c.xRight);
        if (xl != xr) FillPending(c);
        const size_t n = c.values.size();
        // Runs of neighbouring cells of one colour are painted as one rectangle: the
        // same pixels as cell by cell, far fewer calls on a dense column.
        int runTop = 0, runBottom = 0;
        uint32_t runColor = kWhite;
        auto flush = [&] {
            if (runColor != kWhite && runBottom != runTop)
                opaque.FillSolidRect(xl, runTop, xr, runBottom, ArgbOf(runColor, 0xFF));
            runColor = kWhite;
        };
        // A column narrower than a pixel covers no pixel (many columns share one pixel
        // on a long transect); it still moves the painted box below.
        const size_t cells = xl == xr ? 0 : n;
        int cb = PixelY(c.yTop);
        for (size_t k = 0; k < cells; ++k) {
            const int ct = cb;
            // Each edge is computed from the column's top, so rounding does not add up, and it is
            // reused as the next cell's top, so neighbours leave no gap.
            cb = PixelY(c.yTop + double(k + 1) * c.cellHeight);
            const bool inBox = ct >= painted.top && cb <= painted.bottom && xl >= painted.left &&
                               xr <= painted.right;
            const bool inPlot = ct >= top && cb <= bottom && xl >= left && xr <= right;
            uint32_t color = kWhite;
            // A cell inside the box already painted is painted again only if it also lies wholly
            // in the plot; otherwise it stays white and ends the run.
            if (!inBox || inPlot) {
                const bool flagged = k < c.flags.size() && c.flags[k] != 0;
                color = flagged ? invalidColor_ : scale_->ColorOf(c.values[k]);
            }
            if (color == runColor && color != kWhite && ct == runBottom) {
                runBottom = cb;
                continue;
            }
            flush();
            runColor = color;
            runTop = ct;
            runBottom = cb;
        }
        flush();
        const int yt = PixelY(c.yTop), yb = PixelY(c.yBottom);
        // Columns on the same pixels extend the box up and down; a column on other pixels starts a
        // new box.
        if (xl == painted.left && xr == painted.right) {
            painted.top = std::min(painted.top, yt);
            painted.bottom = std::max(painted.bottom, yb);
        } else {
            painted = {xl, yt, xr, yb};
        }
    }
}

bool ContourLayer::HitTest(int x, int y, bool increasing, LayerHit* result) {
    const ui::PointF p = matrix_.Map({float(x), float(y)});
    result->x = p.x;
    result->y = p.y;
    const float fx = p.x, fy = p.y;
    for (size_t i = 0; i < columns_.size(); ++i) {
        ContourColumn& c = *columns_[i];
        const float top = float(c.yTop);
        const float end = float(c.yTop + c.cellHeight * double(c.CellCount()));
        // One end of the interval is open, so an edge shared by two columns belongs to one of
        // them. With decreasing x, xRight is the smaller end and the comparisons swap.
        const bool inX = increasing ? float(c.xLeft) <= fx && fx < float(c.xRight)
                                    : float(c.xRight) < fx && fx <= float(c.xLeft);
        if (!(inX && top <= fy && fy < end)) continue;
        // With yTop 2, cellHeight 0.5 and fy 3.2 this is 1.2 / 0.5 = 2.4, so cell 2.
        const int cell = int((double(fy) - c.yTop) / c.cellHeight);
        if (cell < 0 || size_t(cell) >= c.CellCount()) continue;
        FillPending(c);
        if (size_t(cell) >= c.values.size()) continue;
        result->column = int32_t(i);
        result->cell = cell;
        result->value = c.values[size_t(cell)];
        return true;
    }
    return false;
}

// A plot 800 pixels wide gives 160; one of 400 gives the minimum of 100, not 80.
int ContourLegendWidth(int plotWidth) { return std::max(100, int(plotWidth * 0.2)); }

ContourLegendLayer::ContourLegendLayer(const ColorScale* scale)
    : IGraphicsLayer(kContourLegend), scale_(scale) {
    axis_.SetRanges(&axisRange_, nullptr);
    SetFont(nullptr);
}

void ContourLegendLayer::SetFont(const ui::Font* font) {
    // The passed font goes to the base class; the numbers and the title use ownFont_ instead, the
    // same font LegibleTickStep measures with.
    IGraphicsLayer::SetFont(font);
    ownFont_ = ui::Font{};
    ownFont_.family = "Arial";
    ownFont_.pointSize = 8.0f;
    ownFont_.style = ui::kFontRegular;
    axis_.SetFont(&ownFont_);
}

void ContourLegendLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom,
                              int rotation) {
    if (corner_ == 0 || !ComputeTransform(left, top, right, bottom)) return;
    g.Save();
    g.IntersectClip({float(left), float(top), float(right - left), float(bottom - top)});
    // The 42 leaves the bar 42 - 2 x 16 = 10 pixels high, whatever the inset.
    const int w = ContourLegendWidth(right - left), h = 2 * inset_ + 42;
    const ui::Rect area{left + inset_, top + inset_, right - inset_, bottom - inset_};
    rect_ = CornerBox(area, corner_, w, h);
    {
        OpaquePainter opaque(g);
        opaque.FillSolidRect(rect_.left, rect_.top, rect_.right, rect_.bottom,
                             ArgbOf(background_, 0xFF));
    }
    // Emptied first, so that without two stops the title below is centred on the box instead of on
    // the bar of an earlier draw.
    bar_ = {};
    if (scale_ && scale_->Stops().size() >= 2) {
        const std::vector<ColorStop>& stops = scale_->Stops();
        bar_ = {rect_.left + 16, rect_.top + inset_ + 16, rect_.right - 16,
                rect_.bottom - inset_ - 16};
        const double lo = stops.front().value, hi = stops.back().value;
        const double span = hi - lo;
        auto at = [&](double v) {
            // Equal first and last values put everything at the left edge, which avoids a division
            // by zero and leaves no segment to fill.
            return span != 0 ? bar_.left + (v - lo) / span * bar_.Width() : double(bar_.left);
        };
        const ui::SmoothingMode saved = g.GetSmoothingMode();
        g.SetSmoothingMode(ui::SmoothingMode::None);
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            const int x0 = int(at(stops[i].value)), x1 = int(at(stops[i + 1].value));
            if (x1 <= x0) continue;
            const ui::Color c0 =
                ui::Color::FromColorRef(ColorRefOf(stops[i].red, stops[i].green, stops[i].blue));
            const ui::Color c1 = ui::Color::FromColorRef(
                ColorRefOf(stops[i + 1].red, stops[i + 1].green, stops[i + 1].blue));
            g.FillRectangle(ui::Brush::Gradient({float(x0), 0}, {float(x1), 0}, c0, c1),
                            {float(x0), float(bar_.top), float(x1 - x0), float(bar_.Height())});
        }
        g.DrawRectangle(
            ui::Pen(ui::Color(0xFF000000), 1.0f),
            {float(bar_.left), float(bar_.top), float(bar_.Width() - 1), float(bar_.Height() - 1)});
        g.SetSmoothingMode(saved);

        const double step = LegibleTickStep(g, lo, hi, scale_->step, bar_.Width());
        axisRange_ = {lo, hi, step, TickDecimals(step)};
        axis_.SetRanges(&axisRange_, yRange());
        axis_.Draw(g, bar_.left, bar_.bottom, rect_.right - 17, rect_.bottom, 0);
    }
    if (!title_.empty()) {
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        const int x =
            bar_.Width() > 0 ? bar_.left + bar_.Width() / 2 : rect_.left + rect_.Width() / 2;
        g.DrawString(Utf16ToUtf8(title_), ownFont_, ui::Brush::Solid(ui::Color(0xFF000000)),
                     {float(x), float(rect_.top + inset_), 0, 0}, centred);
    }
    {
        OpaquePainter opaque(g);
        g.SetSmoothingMode(ui::SmoothingMode::None);
        g.DrawRectangle(ui::Pen(ui::Color(0xFF000000), 1.0f),
                        {float(rect_.left), float(rect_.top), float(rect_.Width() - 1),
                         float(rect_.Height() - 1)});
    }
    g.Restore();
}

double ContourLegendLayer::LegibleTickStep(ui::Graphics& g, double lo, double hi, double step,
                                           int barWidth) const {
    const double span = hi - lo;
    // An unusable step is handed back unchanged; the axis replaces one that is not positive by its
    // own.
    if (!(step > 0) || !(span > 0) || barWidth <= 0) return step;
    // The numbers of the colour bar must not run into each other: the step doubles until
    // the widest number, with a gap, fits between two ticks.
    for (int i = 0; i < 16; ++i) {
        const int decimals = TickDecimals(step);
        float widest = 0;
        // The widest number is estimated from the two ends and the first step after the low end,
        // not from each tick.
        for (double v : {lo, hi, lo + step}) {
            char text[32];
            const auto end =
                std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
            if (end.ec != std::errc()) continue;
            widest = std::max(widest, g.MeasureString(std::string(text, end.ptr), ownFont_).width);
        }
        // Span 2, step 0.25 and 120 pixels put ticks 15 pixels apart; numbers 20 wide need 26, so
        // the step doubles to 0.5, which gives 30.
        if (step / span * barWidth >= widest + 6.0f) break;
        step *= 2;
    }
    return step;
}

}  // namespace tessaro

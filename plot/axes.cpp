#include "plot/axes.h"

#include <algorithm>
#include <cmath>

#include "base/localizer.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// The em size of a font in pixels (points at 96 dots per inch).
float FontPixels(const ui::Font& f) { return f.pixelSize ? f.pointSize : f.pointSize * 96.0f / 72.0f; }

std::vector<double> Ticks(const AxisRange& range, double lowTolerance, double highTolerance, double* stepUsed) {
    const double lo = std::min(range.first, range.second);
    const double hi = std::max(range.first, range.second);
    const double step = UsableTickStep(range.step, lo, hi);
    if (stepUsed) *stepUsed = step;
    std::vector<double> ticks = TickCandidates(lo, hi + highTolerance, step);
    std::erase_if(ticks, [&](double t) { return t < lo - lowTolerance; });
    return ticks;
}

}  // namespace

std::vector<double> XAxisTicks(const AxisRange& range, double* stepUsed) {
    const double o = std::fabs(range.second - range.first) * 0.0001;
    return Ticks(range, o, o, stepUsed);
}

std::vector<double> YAxisTicks(const AxisRange& range, double* stepUsed) { return Ticks(range, 0, 1e-7, stepUsed); }

int LabelDecimals(const AxisRange& range, double stepUsed) {
    if (stepUsed == range.step) return range.decimals;
    return std::max(range.decimals, TickDecimals(stepUsed));
}

void IAxis::SetTitle(const std::u16string& title) { title_ = title.substr(0, kMaxTitle); }

void IAxis::SetNumberFormat(uint32_t digits, uint32_t leadingZero, uint32_t grouping, const std::u16string& decimalSep,
                            const std::u16string& thousandSep, uint32_t negativeOrder) {
    format_ = {digits, leadingZero, grouping, decimalSep, thousandSep, negativeOrder};
}

const ui::Font& IAxis::LabelFont() const {
    static const ui::Font kDefault;
    return font() ? *font() : kDefault;
}

int XAxis::LabelValueDecimals(int decimals, double stepUsed) const {
    return tenths_ ? std::max(decimals, TickDecimals(stepUsed / 10)) : decimals;
}

void XAxis::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    if (!ComputeTransform(left, top, right, bottom)) return;
    const AxisRange& range = *xRange();
    const ui::Font& font = LabelFont();
    const ui::Pen pen(ui::Color(lineColor_), 1.0f);
    const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
    ui::StringFormat centred;
    centred.align = ui::StringAlignment::Center;
    double step = 0;
    const std::vector<double> ticks = XAxisTicks(range, &step);
    const int decimals = LabelValueDecimals(LabelDecimals(range, step), step);
    for (double t : ticks) {
        const int px = PixelX(t);
        g.DrawLine(pen, {float(px), float(top)}, {float(px), float(top + tickLength_)});
        g.DrawString(LocalTickLabel(LabelValue(t), decimals, format_), font, brush,
                     {float(px), float(top + tickLength_), 0, 0}, centred);
    }
    if (!title_.empty()) {
        const std::string title = Utf16ToUtf8(title_);
        const ui::RectF size = g.MeasureString(title, font);
        g.DrawString(title, font, brush, {float(left + (right - left) / 2), float(bottom) - size.height, 0, 0}, centred);
    }
}

void YAxis::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    if (!ComputeTransform(left, top, right, bottom)) return;
    const AxisRange& range = *yRange();
    const ui::Font& font = LabelFont();
    const ui::Pen pen(ui::Color(lineColor_), 1.0f);
    const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
    ui::StringFormat labels;
    labels.align = leftSide_ ? ui::StringAlignment::Far : ui::StringAlignment::Near;
    const int edge = leftSide_ ? right : left;
    const int tickEnd = leftSide_ ? right - tickLength_ : left + tickLength_;
    const float half = FontPixels(font) / 2;
    double step = 0;
    const std::vector<double> ticks = YAxisTicks(range, &step);
    const int decimals = LabelDecimals(range, step);
    for (double t : ticks) {
        const int py = PixelY(t);
        g.DrawLine(pen, {float(edge), float(py)}, {float(tickEnd), float(py)});
        g.DrawString(LocalTickLabel(t, decimals, format_), font, brush, {float(tickEnd), float(py) - half, 0, 0},
                     labels);
    }
    if (!title_.empty()) {
        // The title reads upward on the left side and downward on the right side,
        // centred on the band's height, its top toward the outer edge.
        const int h = (bottom - top) / 2;
        const float x = leftSide_ ? float(left + 1) : float(right - 1);
        g.Save();
        g.ResetTransform();
        g.TranslateTransform(x, float(top + h));
        g.RotateTransform(leftSide_ ? 270.0f : 90.0f);
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        g.DrawString(Utf16ToUtf8(title_), font, brush, {0, 0, 0, 0}, centred);
        g.Restore();
    }
}

}  // namespace tessaro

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

// The text cut at its end with an ellipsis so that it is at most room pixels long in the
// font; empty when not even the ellipsis fits.
std::string FitTitle(const ui::Graphics& g, const std::u16string& title, const ui::Font& font, float room) {
    std::string text = Utf16ToUtf8(title);
    if (g.MeasureString(text, font).width <= room) return text;
    std::u16string kept = title;
    while (!kept.empty()) {
        kept.pop_back();
        // A surrogate pair goes whole.
        if (!kept.empty() && kept.back() >= 0xD800 && kept.back() <= 0xDBFF) kept.pop_back();
        text = Utf16ToUtf8(kept + u"\u2026");
        if (g.MeasureString(text, font).width <= room) return text;
    }
    return {};
}

// True for a tick that is a whole multiple of the label step (the walk from the first
// candidate adds up small errors, so nearly whole counts).
bool OnStep(double tick, double labelStep) {
    if (!(labelStep > 0)) return true;
    const double n = tick / labelStep;
    return std::fabs(n - std::round(n)) < 1e-6;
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

bool IAxis::PlaceLabel(const std::string& text, ui::RectF& box) {
    const ui::Rect& b = labelBounds_;
    if (b.right > b.left && b.bottom > b.top) {
        if (box.width > float(b.Width()) || box.height > float(b.Height())) return false;
        box.x = std::clamp(box.x, float(b.left), float(b.right) - box.width);
        box.y = std::clamp(box.y, float(b.top), float(b.bottom) - box.height);
    }
    for (const DrawnLabel& d : drawn_)
        if (LabelBoxesOverlap(d.box, box)) return false;
    drawn_.push_back({text, box});
    return true;
}

int XAxis::LabelValueDecimals(int decimals, double stepUsed) const {
    return tenths_ ? std::max(decimals, TickDecimals(stepUsed / 10)) : decimals;
}

void XAxis::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    drawn_.clear();
    // A band of no width (the plot window too narrow for its margins) has nothing to mark.
    if (right <= left || !ComputeTransform(left, top, right, bottom)) return;
    const AxisRange& range = *xRange();
    const ui::Font& font = LabelFont();
    const ui::Pen pen(ui::Color(lineColor_), 1.0f);
    const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
    double step = 0;
    const std::vector<double> ticks = XAxisTicks(range, &step);
    const int decimals = LabelValueDecimals(LabelDecimals(range, step), step);
    auto label = [&](double t) { return LocalTickLabel(LabelValue(t), decimals, format_); };
    // Two neighbours' half widths and a gap between them decide how many labels fit.
    float needed = 0, previous = -1;
    for (double t : ticks) {
        const float w = g.MeasureString(label(t), font).width;
        if (previous >= 0) needed = std::max(needed, (previous + w) / 2 + kLabelGap);
        previous = w;
    }
    const double labelStep = SpreadTickStep(step, PixelXF(1.0) - PixelXF(0.0), needed);
    for (double t : ticks) {
        if (labelStep != step && !OnStep(t, labelStep)) continue;
        const int px = PixelX(t);
        g.DrawLine(pen, {float(px), float(top)}, {float(px), float(top + tickLength_)});
        const std::string text = label(t);
        const ui::RectF size = g.MeasureString(text, font);
        ui::RectF box{float(px) - size.width / 2, float(top + tickLength_), size.width, size.height};
        if (PlaceLabel(text, box)) g.DrawString(text, font, brush, {box.x, box.y, 0, 0}, {});
    }
    if (!title_.empty()) {
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        const std::string title = Utf16ToUtf8(title_);
        const ui::RectF size = g.MeasureString(title, font);
        g.DrawString(title, font, brush, {float(left + (right - left) / 2), float(bottom) - size.height, 0, 0}, centred);
    }
}

void YAxis::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    drawn_.clear();
    // A band of no height (the plot window too short for its margins) has nothing to mark.
    if (bottom <= top || !ComputeTransform(left, top, right, bottom)) return;
    const AxisRange& range = *yRange();
    const ui::Font& font = LabelFont();
    const ui::Pen pen(ui::Color(lineColor_), 1.0f);
    const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
    const int edge = leftSide_ ? right : left;
    const int tickEnd = leftSide_ ? right - tickLength_ : left + tickLength_;
    const float half = FontPixels(font) / 2;
    double step = 0;
    const std::vector<double> ticks = YAxisTicks(range, &step);
    const int decimals = LabelDecimals(range, step);
    // Labels stand one above the other: a row's height and a little between them.
    const float row = g.MeasureString("0", font).height;
    const double labelStep = SpreadTickStep(step, PixelYF(1.0) - PixelYF(0.0), row + kLabelRowGap);
    for (double t : ticks) {
        if (labelStep != step && !OnStep(t, labelStep)) continue;
        const int py = PixelY(t);
        g.DrawLine(pen, {float(edge), float(py)}, {float(tickEnd), float(py)});
        const std::string text = LocalTickLabel(t, decimals, format_);
        const ui::RectF size = g.MeasureString(text, font);
        ui::RectF box{leftSide_ ? float(tickEnd) - size.width : float(tickEnd), float(py) - half,
                      size.width, size.height};
        if (PlaceLabel(text, box)) g.DrawString(text, font, brush, {box.x, box.y, 0, 0}, {});
    }
    drawnTitle_ = {};
    if (!title_.empty()) {
        // The title reads upward on the left side and downward on the right side,
        // centred on the band's height, its top toward the outer edge. It stays inside
        // the label bounds (the band without them): moved along them when it would reach
        // past an end, cut with an ellipsis when it is longer than they are high.
        float low = float(top), high = float(bottom);
        const ui::Rect& b = labelBounds_;
        if (b.right > b.left && b.bottom > b.top) {
            low = float(b.top);
            high = float(b.bottom);
        }
        const std::string text = FitTitle(g, title_, font, high - low);
        if (text.empty()) return;
        const ui::RectF size = g.MeasureString(text, font);
        const float half = size.width / 2;
        const float centre = std::clamp(float(top + (bottom - top) / 2), low + half, std::max(low + half, high - half));
        const float x = leftSide_ ? float(left + 1) : float(right - 1);
        g.Save();
        g.ResetTransform();
        g.TranslateTransform(x, centre);
        g.RotateTransform(leftSide_ ? 270.0f : 90.0f);
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        g.DrawString(text, font, brush, {0, 0, 0, 0}, centred);
        g.Restore();
        drawnTitle_ = {text, {leftSide_ ? x : x - size.height, centre - half, size.height, size.width}};
    }
}

}  // namespace tessaro

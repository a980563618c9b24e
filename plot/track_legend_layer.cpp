/*
 * Paints the track plot's overlays: a legend box in a corner and a north arrow at the upper left.
 * Each Draw gives up before touching the graphics state unless ComputeTransform succeeds, and then
 * works between Save and Restore. The legends measure their texts first, size the box from them,
 * place it with CornerBox and only then draw, so the measuring and drawing steps must agree on the
 * row and column sizes. The box, and for the moving-boat legend the scale bar's value and length,
 * stay in members after the draw.
 */
#include "plot/track_legend_layer.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace ui = platform::ui;

namespace {
// Side in pixels of the symbol column and height of a row without its spacing; rows do not grow
// with the font.
constexpr int kSymbol = 10;
}

// Example: a widest name of 100 pixels at 20 pixels per unit gives 100 * 0.7 / 20 = 3.5, which
// steps down to 2, a bar of 40 pixels. The step never exceeds the quotient, so the bar stays
// within 0.7 of the name's width.
double TrackScaleValue(int widestName, double pixelsPerUnit) {
    // Written as a negation so that NaN is turned away along with 0.
    if (!(std::fabs(pixelsPerUnit) > 0)) return 0;
    return NiceTickStep(widestName * 0.7 / pixelsPerUnit, 1);
}

void TrackLegendLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom,
                            int rotation) {
    // This has to come first, since the scale and xRange() are used below without further checks.
    // Leaving here keeps the box and bar of the previous draw.
    if (corner == kCornerNone || !ComputeTransform(left, top, right, bottom)) return;
    if (entries_.empty()) return;
    g.Save();
    g.IntersectClip({float(left), float(top), float(right - left), float(bottom - top)});
    const ui::Font& font = LayerFont(*this);
    auto width = [&](const std::string& t) {
        return t.empty() ? 0 : int(g.MeasureString(t, font).width);
    };

    int w0 = 0;
    for (const Entry& e : entries_) w0 = std::max(w0, width(e.name));
    // A track plot of turned-round X still draws its bar to the right.
    const double pixelsPerUnit = std::fabs(arrowScale * XScale());
    scaleValue_ = TrackScaleValue(w0, pixelsPerUnit);
    // A value of 0 has no logarithm to take decimals from, so it is kept away from TickDecimals.
    const int decimals = scaleValue_ > 0 ? TickDecimals(scaleValue_) : 0;
    const std::string scaleText =
        LocalTickLabel(scaleValue_, decimals, numberFormat) + " " + velocityUnits;
    const std::string gridText =
        gridLabel + LocalTickLabel(xRange()->step, 1, numberFormat) + " " + distanceUnits;
    const int scaleTextWidth = width(scaleText);
    scaleBarPixels_ = int(scaleValue_ * pixelsPerUnit);

    const int s = spacing;
    // Names start after the symbol column, but the scale line starts at its left edge; its width
    // is therefore reduced by kSymbol, which the box width adds back.
    const int inner = std::max(
        {w0, int(scaleValue_ * pixelsPerUnit + scaleTextWidth) - kSymbol, width(gridText)});
    const int w = inner + 3 * s + kSymbol;
    // The two extra rows hold the scale bar and the grid spacing: 3 entries at spacing 2 give 4 +
    // 5 * 12 = 64 pixels.
    const int h = 2 * s + int(entries_.size() + 2) * (s + kSymbol);
    const ui::Rect area{left + 2 * s, top + 2 * s, right - 2 * s, bottom - 2 * s};
    rect_ = CornerBox(area, corner, w, h);
    OpaqueBox(g, rect_, background);

    const ui::Brush text = ui::Brush::Solid(ui::Color(color()));
    const int x0 = rect_.left + 2 * s;
    int y = rect_.top + s;
    for (const Entry& e : entries_) {
        g.DrawString(e.name, font, text, {float(x0 + kSymbol), float(y), 0, 0});
        g.DrawLine(ui::Pen(ui::Color(e.trackColor), 2.0f), {float(x0), float(y + kSymbol)},
                   {float(x0 + kSymbol), float(y + kSymbol)});
        ui::Pen arrow(ui::Color(e.arrowColor), 2.0f);
        arrow.endCap = ui::LineCap::ArrowAnchor;
        // The cap sits on the second point, so the line runs from the row's bottom to its top to
        // point up.
        g.DrawLine(arrow, {float(x0 + 5), float(y + kSymbol)}, {float(x0 + 5), float(y)});
        y += kSymbol + s;
    }

    g.DrawString(scaleText, font, text, {float(x0), float(y), 0, 0});
    const int x1 = x0 + scaleTextWidth, x2 = x1 + scaleBarPixels_;
    const int y1 = y + 2, y2 = y + kSymbol;
    // With a scale value of 0, or a bar shorter than a pixel, only the text is shown.
    if (x2 > x1) {
        const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const ui::SmoothingMode saved = g.GetSmoothingMode();
        g.SetSmoothingMode(ui::SmoothingMode::None);
        const ui::Brush black = ui::Brush::Solid(ui::Color(0xFF000000));
        g.DrawRectangle(ui::Pen(ui::Color(0xFF000000), 1.0f),
                        {float(x1), float(y1), float(x2 - x1), float(y2 - y1)});
        // Filling the upper left and lower right quarters makes the chequered bar; both meet at
        // the midpoint (mx, my).
        g.FillRectangle(black, {float(x1), float(y1), float(mx - x1), float(my - y1)});
        g.FillRectangle(black, {float(mx), float(my), float(x2 - mx), float(y2 - my)});
        g.SetSmoothingMode(saved);
    }
    y += s + kSymbol;
    g.DrawString(gridText, font, text, {float(x0), float(y), 0, 0});
    g.Restore();
}

// Must match the row advance in Draw: 3 entries at spacing 2 give 4 + 3 * 12 = 40.
int StationTrackLegendLayer::BoxHeight(size_t entries, int spacing) {
    return 2 * spacing + int(entries) * (spacing + kSymbol);
}

void StationTrackLegendLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int) {
    if (corner == kCornerNone || !ComputeTransform(left, top, right, bottom)) return;
    g.Save();
    g.IntersectClip({float(left), float(top), float(right - left), float(bottom - top)});
    const int s = spacing;
    const std::vector<Entry>& entries = Entries();
    // With no entries nothing is painted and rect_ keeps its last box.
    if (!entries.empty()) {
        const ui::Font& font = LayerFont(*this);
        int widest = 0;
        for (const Entry& e : entries)
            if (!e.name.empty())
                widest = std::max(widest, int(g.MeasureString(e.name, font).width));
        // Two spacings lie left of the symbol and one right of the widest name.
        const int w = widest + 3 * s + kSymbol;
        const int h = BoxHeight(entries.size(), s);
        // The drawing rectangle is shrunk by the spacing twice: once for the layer's
        // inset, once for the box's distance from the plot's edge.
        const ui::Rect area{left + 2 * s, top + 2 * s, right - 2 * s, bottom - 2 * s};
        rect_ = CornerBox(area, corner, w, h);
        OpaqueBox(g, rect_, background);
        const ui::Brush text = ui::Brush::Solid(ui::Color(color()));
        const int x0 = rect_.left + s + s;
        const int xText = x0 + kSymbol;
        int t = rect_.top + s;
        for (const Entry& e : entries) {
            g.DrawString(e.name, font, text, {float(xText), float(t), 0, 0});
            g.DrawLine(ui::Pen(ui::Color(e.trackColor), 2.0f), {float(x0), float(t + kSymbol)},
                       {float(xText), float(t + kSymbol)});
            ui::Pen arrow(ui::Color(e.arrowColor), 2.0f);
            arrow.endCap = ui::LineCap::ArrowAnchor;
            g.DrawLine(arrow, {float(x0 + 5), float(t + kSymbol)}, {float(x0 + 5), float(t)});
            t += s + kSymbol;
        }
    }
    g.Restore();
}

void NorthArrowLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom,
                           int rotation) {
    if (!ComputeTransform(left, top, right, bottom)) return;
    const float x = float(left + 2), y = float(top + 2);
    g.Save();
    // Turns about the centre of the 24-pixel ring, so the arrow spins in place; Restore takes the
    // rotation back.
    if (rotation != 0) RotateAbout(g, rotation, int(x) + 12, int(y) + 12);
    const ui::SmoothingMode saved = g.GetSmoothingMode();
    g.SetSmoothingMode(ui::SmoothingMode::None);
    // The white disc reaches 2 pixels beyond the ring on each side and hides the plot beneath it.
    g.FillEllipse(ui::Brush::Solid(ui::Color(0xFFFFFFFF)), {x - 2, y - 2, 28, 28});
    g.SetSmoothingMode(saved);
    const ui::Pen pen(ui::Color(color()), 1.0f);
    g.DrawEllipse(pen, {x, y, 24, 24});
    // DrawLines leaves a path open, so the first point is repeated to close the outline.
    g.DrawLines(pen, {{x, y + 12},
                      {x + 12, y},
                      {x + 24, y + 12},
                      {x + 18, y + 12},
                      {x + 18, y + 22},
                      {x + 6, y + 22},
                      {x + 6, y + 12},
                      {x, y + 12}});
    ui::StringFormat centred;
    centred.align = ui::StringAlignment::Center;
    g.DrawString("N", LayerFont(*this), ui::Brush::Solid(ui::Color(color())), {x + 12, y + 6, 0, 0},
                 centred);
    g.Restore();
}

}  // namespace tessaro

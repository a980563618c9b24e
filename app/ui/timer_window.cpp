#include "app/ui/timer_window.h"

#include <cstdlib>

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Segment j of count starts at 270 - j x 360 / count degrees (clockwise from the x axis,
// so 270 is the top) and covers 80 % of its share; the first n take the first colour.
void DrawRing(ui::Graphics& g, const ui::RectF& outer, const ui::RectF& inner, ui::Color first,
              ui::Color other, int32_t count, int32_t n) {
    if (count <= 0) return;
    ui::GraphicsPath hole;
    hole.AddEllipse(inner);
    g.ExcludeClip(hole);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const float share = 360.0f / float(count);
    for (int32_t j = 0; j < count; ++j) {
        ui::GraphicsPath pie;
        pie.AddPie(outer, 270.0f - float(j) * share, 0.8f * share);
        g.FillPath(ui::Brush::Solid(j < n ? first : other), pie);
    }
    g.ResetClip();
}

}  // namespace

void DrawCountdown(ui::Bitmap& target, const CountdownColours& colours, int32_t remaining,
                   int32_t total) {
    const int width = target.Width(), height = target.Height();
    ui::Graphics g(target);
    g.Clear(colours.background);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const int dx = int(width * 0.3), dy = int(height * 0.3);
    const ui::RectF outer{0, 0, float(width), float(height)};
    const ui::RectF inner{float(dx), float(dy), float(width - 2 * dx), float(height - 2 * dy)};
    // The units still to go; past the count, those beyond it (the remainder keeps the
    // sign of the count, its size is taken).
    const int32_t u = total == 0 || remaining >= total ? total : std::abs(remaining % total);
    if (remaining >= 0) DrawRing(g, outer, inner, colours.remaining, colours.done, total, u);
    else DrawRing(g, outer, inner, colours.done, colours.overdue, total, total - u - 1);
}

TimerWindow::~TimerWindow() { Destroy(); }

void TimerWindow::SetCountdown(int32_t remaining, int32_t total) {
    if (!bitmap_.IsNull() && remaining == remaining_ && total == total_ &&
        colours == drawnColours_)
        return;
    remaining_ = remaining;
    total_ = total;
    Render();
}

void TimerWindow::Render() {
    const ui::Rect client = IsWindow() ? GetClientRect() : ui::Rect{};
    if (client.Width() <= 0 || client.Height() <= 0) return;
    bitmap_ = ui::Bitmap(client.Width(), client.Height());
    DrawCountdown(bitmap_, colours, remaining_, total_);
    drawnColours_ = colours;
    Invalidate();
    Update();
}

void TimerWindow::OnSize(int, int) { Render(); }

void TimerWindow::OnPaint(ui::Graphics& g) {
    if (!bitmap_.IsNull()) g.DrawImage(bitmap_, 0, 0);
}

}  // namespace tessaro

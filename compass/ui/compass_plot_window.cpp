/*
 * Renders the compass rose into an off-screen bitmap and shows it by copying. RedrawAt gets the
 * spokes and pointer for rose_ and passes them to Redraw, which paints sector pies, circle, spokes
 * and pointer from back to front into picture_ and invalidates the window; OnPaint then copies
 * picture_. Counting angles through rose_ changes nothing on the screen until the next Redraw.
 */
#include "compass/ui/compass_plot_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kCircleArgb = 0xFFA9A9A9;
constexpr uint32_t kPointerArgb = 0xFFFF0000;
constexpr float kPointerWidth = 4.0f;

// A pie of the ellipse in the rectangle as a polygon: the centre and the arc, angles
// clockwise from the x axis on the screen.
std::vector<ui::PointF> PiePolygon(float left, float top, float width, float height, float start,
                                   float sweep) {
    const float cx = left + width / 2, cy = top + height / 2;
    const float rx = width / 2, ry = height / 2;
    std::vector<ui::PointF> pts{{cx, cy}};
    // About one segment per degree keeps the arc smooth: a sweep of 20 gives 20 steps and 22
    // points with the centre. Only the count uses the absolute value, so a negative sweep still
    // turns the other way.
    const int steps = std::max(2, int(std::ceil(std::fabs(sweep))));
    for (int i = 0; i <= steps; ++i) {
        const double a = (start + sweep * float(i) / float(steps)) * std::numbers::pi / 180;
        pts.push_back({cx + rx * float(std::cos(a)), cy + ry * float(std::sin(a))});
    }
    return pts;
}

}  // namespace

bool CCompassPlotWindow::CreateOn(ui::Window* parent, const ui::Rect& rect) {
    return Create(parent, rect, "", ui::kStyleChild | ui::kStyleVisible);
}

bool CCompassPlotWindow::OnCreate() {
    background_ = ui::Color(0xFFFFFFFFu);
    rose_.SetStep(CompassRose::kDefaultStep);
    const ui::Rect client = GetClientRect();
    rose_.SetClientSize(client.Width(), client.Height());
    ResetSectors();
    return true;
}

void CCompassPlotWindow::OnSize(int width, int height) { rose_.SetClientSize(width, height); }

void CCompassPlotWindow::ResetSectors() {
    rose_.ResetSectors();
    if (IsWindow()) Invalidate();
}

void CCompassPlotWindow::Redraw(const RoseSegments& segments) {
    const ui::Rect client = GetClientRect();
    rose_.SetClientSize(client.Width(), client.Height());
    // A fresh bitmap in the background colour, so nothing of the last pointer is left.
    picture_ = ui::Bitmap(std::max(1, client.Width()), std::max(1, client.Height()), background_);
    {
        // The inner block ends the drawing object before the window is asked to show the bitmap.
        ui::Graphics g(picture_);
        g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
        float left = 0, top = 0, width = 0, height = 0;
        rose_.CircleRect(&left, &top, &width, &height);
        for (const RosePie& pie : rose_.SectorPies())
            g.FillPolygon(ui::Brush::Solid(ui::Color(pie.argb)),
                          PiePolygon(left, top, width, height, pie.startDegrees, pie.sweepDegrees));
        const ui::Pen circle(ui::Color(kCircleArgb), 1.0f);
        g.DrawEllipse(circle, {left, top, width, height});
        // Stops at the shorter list, so an unpaired start or end is ignored.
        for (size_t i = 0; i < segments.starts.size() && i < segments.ends.size(); ++i)
            g.DrawLine(circle, {segments.starts[i].x, segments.starts[i].y},
                       {segments.ends[i].x, segments.ends[i].y});
        ui::Pen pointer(ui::Color(kPointerArgb), kPointerWidth);
        if (rose_.GetMode() == CompassRose::kHeading) {
            pointer.startCap = ui::LineCap::Square;
            pointer.endCap = ui::LineCap::ArrowAnchor;
        } else {
            // A rounded cap at both ends marks the folded pointer's two ends alike.
            pointer.startCap = ui::LineCap::Round;
            pointer.endCap = ui::LineCap::Round;
        }
        g.DrawLine(pointer, {segments.pointerFrom.x, segments.pointerFrom.y},
                   {segments.pointerTo.x, segments.pointerTo.y});
    }
    if (IsWindow()) Invalidate();
}

void CCompassPlotWindow::RedrawAt(double radians, double fraction) {
    const ui::Rect client = GetClientRect();
    // RoseSpokesAndPointer is given rose_, so its size is brought up to date first; Redraw sets it
    // again for callers with segments of their own.
    rose_.SetClientSize(client.Width(), client.Height());
    Redraw(RoseSpokesAndPointer(rose_, radians, fraction));
}

void CCompassPlotWindow::OnPaint(ui::Graphics& g) {
    // Until the first Redraw there is no picture, only the background.
    if (picture_.IsNull()) {
        g.Clear(background_);
        return;
    }
    g.DrawImage(picture_, 0.0f, 0.0f);
}

}  // namespace tessaro

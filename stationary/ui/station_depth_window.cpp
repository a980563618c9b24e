/*
 * Paints the depth picture into an off-screen bitmap and copies it to the window on paint. The
 * setters change values_ and call Redraw, which makes a bitmap of the client size and has
 * DrawPicture fill it. DrawPicture takes its levels from LayoutStationDepth and paints from back
 * to front, so later shapes cover earlier ones. It also stores the layout and the beam rectangle,
 * so drawing to another target changes what Layout and BeamRect return.
 */
#include "stationary/ui/station_depth_window.h"

#include <vector>

#include "base/localizer.h"
#include "dialogs/ui/depth_picture_colors.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

using namespace depth_picture;
constexpr uint32_t kHousing = 0xFFE8E8E8;
constexpr uint32_t kHead = 0xFF303030;
constexpr uint32_t kPole = 0xFF8B5A2B;

// Bitmap 395: a light housing with a dark transducer head at its foot.
ui::Bitmap TransducerPicture() {
    // Colour 0 has zero alpha, so the strips beside the narrower housing stay transparent and the
    // water shows through.
    ui::Bitmap b(kTransducerPictureWidth, kTransducerPictureHeight, ui::Color(0));
    ui::Graphics g(b);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    g.FillRectangle(ui::Brush::Solid(ui::Color(kHousing)), {4, 0, 12, 26});
    g.DrawRectangle(ui::Pen(ui::Color(kHead)), {4, 0, 12, 26});
    g.FillRectangle(ui::Brush::Solid(ui::Color(kHead)), {0, 26, 20, 10});
    return b;
}

// Bitmap 396: one segment of the mounting pole.
ui::Bitmap PolePicture() {
    ui::Bitmap b(kPolePictureWidth, kPolePictureHeight, ui::Color(kPole));
    ui::Graphics g(b);
    // The black line in the last row separates the segments when they are stacked into a pole.
    g.DrawLine(ui::Pen(ui::Color(kBlack)), {0, float(kPolePictureHeight - 1)},
               {float(kPolePictureWidth), float(kPolePictureHeight - 1)});
    return b;
}

ui::Font BoldFont() {
    ui::Font f;
    f.family = "Arial";
    f.pointSize = 8;
    f.style = ui::kFontBold;
    return f;
}

void StationDepthWindowLabel(ui::Graphics& g, uint32_t textId, float x, float y, uint32_t colour) {
    g.DrawString(Localizer::LoadStringUtf8(textId), BoldFont(), ui::Brush::Solid(ui::Color(colour)),
                 {x, y, 0, 0});
}

}  // namespace

void StationDepthWindow::SetValues(const StationDepthValues& values) {
    // Values set before the window exists are kept, and the first redraw after its creation shows
    // them.
    values_ = values;
    Redraw();
}

void StationDepthWindow::SetMark(int mark) {
    values_.mark = mark;
    Redraw();
}

void StationDepthWindow::SetSurface(int surface) {
    values_.surface = surface;
    Redraw();
}

void StationDepthWindow::OnSize(int, int) { Redraw(); }

void StationDepthWindow::OnPaint(ui::Graphics& g) {
    if (!picture_.IsNull()) g.DrawImage(picture_, 0, 0);
}

void StationDepthWindow::Redraw() {
    if (!IsWindow()) return;
    const ui::Rect client = GetClientRect();
    // With a client area of 2 pixels or less in either direction the previous bitmap is kept.
    if (client.Width() <= 2 || client.Height() <= 2) return;
    picture_ = ui::Bitmap(client.Width(), client.Height(), ui::Color(values_.background));
    {
        // The inner block ends this Graphics before Invalidate, so nothing is still drawing on the
        // bitmap when OnPaint copies it.
        ui::Graphics g(picture_);
        g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
        DrawPicture(g, 0, 0, client.Width(), client.Height());
    }
    Invalidate();
}

void StationDepthWindow::DrawPicture(ui::Graphics& g, int px, int py, int pw, int ph) {
    const StationDepthLayout l = LayoutStationDepth(values_, px, py, pw, ph);
    layout_ = l;
    const float bottomEdge = float(py + ph);
    const auto rect = [](double x, double y, double w, double h) {
        return ui::RectF{float(x), float(y), float(w), float(h)};
    };
    const auto gradient = [](const ui::RectF& r, uint32_t from, uint32_t to) {
        return ui::Brush::Gradient({r.x, r.y}, {r.x, r.y + r.height}, ui::Color(from),
                                   ui::Color(to));
    };

    g.FillRectangle(ui::Brush::Solid(ui::Color(values_.background)), rect(px, py, pw, ph));

    // The water rectangle runs to the lower edge of the picture, not to the bed, and the bed is
    // painted over it afterwards. With the surface at 40, the bottom at 160 and the edge at 200,
    // the gradient spans 160 pixels and the bed hides the last 40.
    const ui::RectF water = rect(l.x0, l.surface, pw, bottomEdge - l.surface);
    g.FillRectangle(gradient(water, kSkyBlue, kNavy), water);
    g.DrawRectangle(ui::Pen(ui::Color(kBlue)), water);
    StationDepthWindowLabel(g, kStrWater, float(l.x0 + 4), float((l.surface + l.bottom - 8) / 3),
                            l.waterRed ? kRed : kWhite);

    const ui::RectF bed = rect(l.x0, l.bottom, pw, bottomEdge - l.bottom);
    g.FillRectangle(ui::Brush::Solid(ui::Color(kGrey)), bed);
    // The outline is one pixel shorter than the fill so that its lower line stays inside the
    // picture.
    g.DrawRectangle(ui::Pen(ui::Color(kBlack)), rect(bed.x, bed.y, bed.width, bed.height - 1));
    // The label sits about halfway down the bed but never starts lower than 12 pixels above the
    // picture's edge. With the edge at 200 and the bottom at 190, halfway gives 191 and the limit
    // gives 188, so 188 is used.
    StationDepthWindowLabel(g, kStrBottom, float(l.x0 + 4),
                            float(std::min(double(py + ph - 12), (py + ph + l.bottom - 8) / 2)),
                            kWhite);

    // Paints one layer as two blocks, x0 to x25 and x75 to x100, leaving the middle open for the
    // transducer and its pole. The fill comes first, since it would otherwise cover the inner half
    // of the outline.
    const auto blocks = [&](double top, double bottom, const auto& fill, uint32_t outline) {
        for (const ui::RectF& r : {rect(l.x0, top, l.x25 - l.x0, bottom - top),
                                   rect(l.x75, top, l.x100 - l.x75, bottom - top)}) {
            fill(r);
            g.DrawRectangle(ui::Pen(ui::Color(outline)), r);
        }
    };
    if (l.ice) {
        blocks(
            l.iceTop, l.iceBottom,
            [&](const ui::RectF& r) { g.FillRectangle(gradient(r, kWhite, kSkyBlue), r); }, kBlack);
        StationDepthWindowLabel(g, kStrIce, float(l.x0 + 4), float((l.iceTop + l.iceBottom) / 2),
                                l.iceRed ? kRed : kBlack);
    }
    if (l.slush) {
        // Slush starts where the ice ends, so both use iceBottom as their common level.
        blocks(
            l.iceBottom, l.slushBottom,
            [&](const ui::RectF& r) { g.FillRectangle(ui::Brush::Solid(ui::Color(kCyan)), r); },
            kBlue);
        StationDepthWindowLabel(g, kStrSlush, float(l.x0 + 4),
                                float((l.iceBottom + l.slushBottom - 8) / 2),
                                l.slushRed ? kRed : kBlack);
    }

    if (values_.showTransducer) {
        const ui::Bitmap transducer = TransducerPicture();
        const ui::Bitmap pole = PolePicture();
        const double left = (l.x25 + l.x75 - kTransducerPictureWidth) / 2.0;
        // The transducer level is the lower edge of the picture, so the bitmap is placed one
        // picture height above it.
        const double top = l.transducer - kTransducerPictureHeight;
        g.DrawImage(transducer, float(left), float(top));
        double tops[256];
        // The pole is stacked from the top of the transducer picture, with at most as many
        // segments as the array holds.
        const int n = StationPoleSegments(top, tops, 256);
        const float poleLeft = float((l.x25 + l.x75 - kPolePictureWidth) / 2.0);
        for (int i = 0; i < n; ++i) g.DrawImage(pole, poleLeft, float(tops[i]));
        const double u = left + 2;
        for (int b = 0; b < 4; ++b) {
            const double x = u + b * kTransducerPictureWidth / 4.0;
            // Each beam is a triangle with its tip at the transducer level and its base on the
            // bottom, reaching 0.2 of the picture width to either side. For a width of 400 the
            // base is 160 pixels wide. The tips lie a quarter of the transducer's width apart.
            const std::vector<ui::PointF> beam = {{float(x), float(l.transducer)},
                                                  {float(x - 0.2 * pw), float(l.bottom)},
                                                  {float(x + 0.2 * pw), float(l.bottom)}};
            g.FillPolygon(ui::Brush::Solid(ui::Color(kBeamFill)), beam);
            g.DrawPolygon(ui::Pen(ui::Color(kWhite)), beam);
        }
        // The recorded rectangle is as wide as a single beam's base, shifted right by a third of
        // the transducer's width from the first beam, so it does not enclose all four beams.
        beams_ = rect(u - 0.2 * pw + kTransducerPictureWidth / 3.0, l.transducer, 0.4 * pw,
                      l.bottom - l.transducer);
    }

    // The dimension mark: a red double arrow between the two levels.
    ui::Pen pen(ui::Color(kRed), 3);
    pen.startCap = ui::LineCap::ArrowAnchor;
    pen.endCap = ui::LineCap::ArrowAnchor;
    g.DrawLine(pen, {float(l.x25), float(l.markFrom)}, {float(l.x25), float(l.markTo)});
}

}  // namespace tessaro

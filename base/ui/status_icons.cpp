/*
 * Draws the message list's icons in code, so that no image files are needed.
 * StatusDlg::OnInitDialog asks for one bitmap per entry of its resource table, and ImageOfKind
 * later picks among them by position: kind 4 gives image 2, which is resource 221, the failure
 * cross.
 */
#include "base/ui/status_dlg.h"

namespace tessaro {

namespace ui = platform::ui;

// Small drawn icons for the message kinds: information, success, failure, warning and
// a plain bullet.
ui::Bitmap StatusIcon(int resource) {
    // Starts fully transparent, so the list's background shows around the shape.
    ui::Bitmap bmp(16, 16, ui::Color(0x00000000u));
    ui::Graphics g(bmp);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const ui::Color white = ui::Color::Rgb(255, 255, 255);
    switch (resource) {
    case 223: {  // information
        g.FillEllipse(ui::Brush::Solid(ui::Color::Rgb(0x1E, 0x64, 0xC8)), {1, 1, 14, 14});
        g.FillRectangle(ui::Brush::Solid(white), {7, 7, 2, 5});
        g.FillRectangle(ui::Brush::Solid(white), {7, 4, 2, 2});
        break;
    }
    case 314: {  // success
        g.FillEllipse(ui::Brush::Solid(ui::Color::Rgb(0x2E, 0x9E, 0x3E)), {1, 1, 14, 14});
        // Drawn after the disc, because later shapes cover earlier ones; the three points make a
        // tick.
        g.DrawLines(ui::Pen(white, 2), {{4.5f, 8}, {7, 10.5f}, {11.5f, 5.5f}});
        break;
    }
    case 221: {  // failure
        g.FillEllipse(ui::Brush::Solid(ui::Color::Rgb(0xD0, 0x30, 0x30)), {1, 1, 14, 14});
        g.DrawLine(ui::Pen(white, 2), {5, 5}, {11, 11});
        g.DrawLine(ui::Pen(white, 2), {11, 5}, {5, 11});
        break;
    }
    case 264: {  // warning
        g.FillPolygon(ui::Brush::Solid(ui::Color::Rgb(0xF0, 0xB4, 0x00)), {{8, 1}, {15, 14.5f}, {1, 14.5f}});
        g.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0, 0, 0)), {7, 5, 2, 5});
        g.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0, 0, 0)), {7, 11, 2, 2});
        break;
    }
    // Also catches unknown numbers, so a bitmap with a visible mark is returned for them too.
    default:  // 235: plain status text
        g.FillEllipse(ui::Brush::Solid(ui::Color::Rgb(0x80, 0x80, 0x80)), {5, 5, 6, 6});
        break;
    }
    return bmp;
}

}  // namespace tessaro

#include "zcp/ui/connect_icons.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// A nine-pin connector shell: a trapezoid with two rows of pins.
void DrawConnector(ui::Graphics& g, ui::Color body) {
    g.FillPolygon(ui::Brush::Solid(body), {{1, 4}, {15, 4}, {13, 12}, {3, 12}});
    const ui::Brush pin = ui::Brush::Solid(ui::Color::Rgb(255, 255, 255));
    for (int i = 0; i < 5; ++i) g.FillRectangle(pin, {3.5f + 2 * i, 6, 1, 1});
    for (int i = 0; i < 4; ++i) g.FillRectangle(pin, {4.5f + 2 * i, 9, 1, 1});
}

}  // namespace

ui::Bitmap ConnectIcon(int resource) {
    ui::Bitmap bmp(16, 16, ui::Color(0x00000000u));
    ui::Graphics g(bmp);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const ui::Color blue = ui::Color::Rgb(0x2A, 0x5C, 0xA8);
    const ui::Color green = ui::Color::Rgb(0x2E, 0x9E, 0x3E);
    switch (resource) {
        case 303:  // a port
        case 421:  // an instrument on a serial port
            DrawConnector(g, resource == 303 ? ui::Color::Rgb(0x70, 0x70, 0x78) : blue);
            break;
        case 304:  // a port that answered
            DrawConnector(g, ui::Color::Rgb(0x70, 0x70, 0x78));
            g.FillEllipse(ui::Brush::Solid(green), {10, 10, 6, 6});
            break;
        case 237:    // a system found by a Bluetooth modem's inquiry
        case 422: {  // Bluetooth: the rune in a rounded badge
            g.FillEllipse(ui::Brush::Solid(blue), {2, 0.5f, 12, 15});
            const ui::Pen white(ui::Color::Rgb(255, 255, 255), 1.4f);
            g.DrawLines(white, {{5, 5}, {11, 10.5f}, {8, 13}, {8, 3}, {11, 5.5f}, {5, 11}});
            break;
        }
        case 424: {  // radio modem: a mast with two arcs each side
            const ui::Pen mast(ui::Color::Rgb(0x40, 0x40, 0x48), 1.5f);
            g.DrawLine(mast, {8, 6}, {8, 15});
            g.FillEllipse(ui::Brush::Solid(green), {6, 4, 4, 4});
            const ui::Pen wave(green, 1.2f);
            g.DrawLines(wave, {{4, 2}, {2.5f, 6}, {4, 10}});
            g.DrawLines(wave, {{12, 2}, {13.5f, 6}, {12, 10}});
            break;
        }
        case 425: {  // a device behind a bridge: two linked boxes
            g.FillRectangle(ui::Brush::Solid(blue), {1, 2, 6, 6});
            g.FillRectangle(ui::Brush::Solid(green), {9, 8, 6, 6});
            g.DrawLine(ui::Pen(ui::Color::Rgb(0x40, 0x40, 0x48), 1.2f), {5, 8}, {11, 8});
            break;
        }
        case 240:  // link states: searching, found, connecting, connected, lost (244 idle)
        case 241:
        case 242:
        case 243:
        case 244:
        case 262: {
            const ui::Color colors[] = {ui::Color::Rgb(0xE0, 0xB0, 0x20), green,
                                        ui::Color::Rgb(0x20, 0x90, 0xD0), blue,
                                        ui::Color::Rgb(0x90, 0x90, 0x98)};
            const ui::Color c =
                resource == 262 ? ui::Color::Rgb(0xC0, 0x30, 0x30) : colors[resource - 240];
            g.FillEllipse(ui::Brush::Solid(c), {3, 3, 10, 10});
            break;
        }
        default: break;
    }
    return bmp;
}

}  // namespace tessaro

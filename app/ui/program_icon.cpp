#include "app/ui/program_icon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

namespace ui = platform::ui;

ui::Bitmap DrawProgramIcon(int size) {
    ui::Bitmap bitmap(size, size);
    ui::Graphics g(bitmap);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const float s = float(size);
    const ui::RectF badge{s * 0.03f, s * 0.03f, s * 0.94f, s * 0.94f};
    // Sky above, water below: one vertical gradient over the badge.
    g.FillEllipse(ui::Brush::Gradient({0, 0}, {0, s}, ui::Color::Rgb(0x2C, 0x8F, 0xC4),
                                      ui::Color::Rgb(0x0B, 0x2E, 0x55)),
                  badge);

    const float surface = s * 0.42f;
    // The river bed: sand between a wavy line and the lower rim of the badge.
    const float cx = badge.x + badge.width / 2.0f, cy = badge.y + badge.height / 2.0f,
                r = badge.width / 2.0f;
    const auto rim = [&](float x) {
        return cy + std::sqrt(std::max(0.0f, r * r - (x - cx) * (x - cx)));
    };
    std::vector<ui::PointF> top, bed;
    for (int i = 0; i <= 32; ++i) {
        const float x = cx - r + 2.0f * r * float(i) / 32.0f;
        const float wave = s * 0.80f + s * 0.04f * std::sin(float(i) * 0.35f);
        top.push_back({x, std::min(wave, rim(x))});
    }
    bed = top;
    for (int i = 32; i >= 0; --i) {
        const float x = cx - r + 2.0f * r * float(i) / 32.0f;
        bed.push_back({x, rim(x)});
    }
    g.FillPolygon(ui::Brush::Solid(ui::Color::Rgb(0xC8, 0xA2, 0x62)), bed);

    // Four beams fanning down from the boat to the bed.
    const ui::PointF transducer{s * 0.50f, surface + s * 0.02f};
    const ui::Pen beam(ui::Color(0xC0A8F0FFu), std::max(1.0f, s * 0.035f));
    for (float dx : {-0.22f, -0.08f, 0.08f, 0.22f})
        g.DrawLine(beam, transducer, {s * (0.50f + dx), s * 0.80f});

    // The water surface, a gentle wave.
    std::vector<ui::PointF> wave;
    for (int i = 0; i <= 20; ++i) {
        const float x = s * (0.08f + 0.84f * i / 20.0f);
        wave.push_back({x, surface + s * 0.015f * std::sin(float(i) * 1.3f)});
    }
    g.DrawLines(ui::Pen(ui::Color::Rgb(0xFF, 0xFF, 0xFF), std::max(1.0f, s * 0.04f)), wave);

    // The boat: an orange hull with a white cabin.
    g.FillPolygon(ui::Brush::Solid(ui::Color::Rgb(0xF2, 0x8C, 0x28)),
                  {{s * 0.30f, surface - s * 0.09f},
                   {s * 0.70f, surface - s * 0.09f},
                   {s * 0.62f, surface + s * 0.01f},
                   {s * 0.38f, surface + s * 0.01f}});
    g.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0xFF, 0xFF, 0xFF)),
                    {s * 0.43f, surface - s * 0.17f, s * 0.16f, s * 0.08f});
    g.DrawEllipse(ui::Pen(ui::Color::Rgb(0xFF, 0xFF, 0xFF), std::max(1.0f, s * 0.03f)), badge);
    return bitmap;
}

}  // namespace tessaro

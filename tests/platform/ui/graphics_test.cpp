#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/graphics.h"
#include "tests/platform/ui/ui_test_main.h"
#include "tests/support/temp_folder.h"

namespace ui = platform::ui;

namespace {

const ui::Color kWhite = ui::Color::Rgb(255, 255, 255);
const ui::Color kRed = ui::Color::Rgb(255, 0, 0);

bool Near(ui::Color c, int r, int g, int b, int tol = 3) {
    return std::abs(c.R() - r) <= tol && std::abs(c.G() - g) <= tol && std::abs(c.B() - b) <= tol;
}

TEST(Graphics, ClipAlphaAndHatchAtChosenPixels) {
    ui::Bitmap bmp(100, 100, kWhite);
    {
        ui::Graphics g(bmp);
        g.SetClip({0, 0, 50, 100});
        g.FillRectangle(ui::Brush::Solid(kRed), {0, 0, 100, 100});
        g.ResetClip();
        // Half-transparent blue over the white right half.
        g.FillRectangle(ui::Brush::Solid(ui::Color(128, 0, 0, 255)), {50, 0, 50, 50});
        // A black cross hatch on a transparent back over the lower right quarter.
        g.FillRectangle(ui::Brush::Hatched(ui::HatchStyle::Cross, ui::Color::Rgb(0, 0, 0)), {50, 50, 50, 50});
    }
    EXPECT_TRUE(Near(bmp.GetPixel(25, 50), 255, 0, 0));
    EXPECT_TRUE(Near(bmp.GetPixel(75, 75 - 40), 127, 127, 255));  // blended, not replaced
    int black = 0, white = 0;
    for (int y = 50; y < 100; ++y)
        for (int x = 50; x < 100; ++x) {
            const ui::Color c = bmp.GetPixel(x, y);
            if (Near(c, 0, 0, 0)) ++black;
            if (Near(c, 255, 255, 255)) ++white;
        }
    EXPECT_GT(black, 100);  // the hatch lines are there
    EXPECT_GT(white, 1000); // and the back shows between them
    EXPECT_EQ(black + white, 2500);
}

TEST(Graphics, TransformsRotateTextAndInvert) {
    ui::Matrix m;
    m.Translate(10, 20);
    m.Rotate(90);
    const ui::PointF p = m.Map({1, 0});  // rotate first, then translate
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 21, 1e-4);
    ui::Matrix inv = m;
    ASSERT_TRUE(inv.Invert());
    const ui::PointF back = inv.Map(p);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    ui::Matrix singular;
    singular.Scale(0, 1);
    EXPECT_FALSE(singular.Invert());

    // Text drawn under a 90 degree rotation runs downwards.
    ui::Bitmap bmp(60, 120, kWhite);
    ui::Font font;
    font.pointSize = 12;
    {
        ui::Graphics g(bmp);
        g.TranslateTransform(40, 10);
        g.RotateTransform(90);
        g.DrawString("MMMMM", font, ui::Brush::Solid(ui::Color::Rgb(0, 0, 0)), {0, 0, 0, 0});
        const ui::RectF size = g.MeasureString("MMMMM", font);
        EXPECT_GT(size.width, size.height);
    }
    int inkTop = 0, inkBottom = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 60; ++x)
            if (Near(bmp.GetPixel(x, y), 0, 0, 0, 80)) (y < 60 ? inkTop : inkBottom)++;
    EXPECT_GT(inkTop, 20);
    EXPECT_GT(inkBottom, 5);
}

TEST(Graphics, AntialiasingAndArrowCaps) {
    for (bool aa : {false, true}) {
        ui::Bitmap bmp(40, 40, kWhite);
        {
            ui::Graphics g(bmp);
            g.SetSmoothingMode(aa ? ui::SmoothingMode::AntiAlias : ui::SmoothingMode::None);
            ui::Pen pen(ui::Color::Rgb(0, 0, 0), 1);
            pen.endCap = ui::LineCap::ArrowAnchor;
            g.DrawLine(pen, {2, 2}, {30, 20});
        }
        int grey = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const ui::Color c = bmp.GetPixel(x, y);
                if (!Near(c, 0, 0, 0, 10) && !Near(c, 255, 255, 255, 10)) ++grey;
            }
        if (aa)
            EXPECT_GT(grey, 10);
        else
            EXPECT_EQ(grey, 0);
        // The arrow head widens the line near its end.
        int nearEnd = 0;
        for (int y = 12; y < 28; ++y)
            for (int x = 20; x < 34; ++x)
                if (Near(bmp.GetPixel(x, y), 0, 0, 0, 120)) ++nearEnd;
        EXPECT_GT(nearEnd, 15);
    }
}

TEST(Graphics, LongLinesMatchJoinedLinesAndCarryTheirPattern) {
    // A zigzag of wide segments: drawn piece by piece it covers what the joined line
    // covers, up to the corners.
    std::vector<ui::PointF> zigzag;
    for (int i = 0; i <= 20; ++i) zigzag.push_back({5.0f + i * 9.0f, i % 2 ? 20.0f : 80.0f});
    ui::Bitmap joined(200, 100, kWhite), pieces(200, 100, kWhite);
    {
        ui::Graphics g(joined);
        g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
        g.DrawLines(ui::Pen(kRed, 3.0f), zigzag);
    }
    {
        ui::Graphics g(pieces);
        g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
        g.DrawLongLines(ui::Pen(kRed, 3.0f), zigzag);
    }
    // Segment middles are red in both, and both ink about as many pixels (the
    // corners differ: mitred joins against square ends).
    for (size_t i = 1; i < zigzag.size(); ++i) {
        const int x = int((zigzag[i - 1].x + zigzag[i].x) / 2), y = int((zigzag[i - 1].y + zigzag[i].y) / 2);
        EXPECT_TRUE(Near(joined.GetPixel(x, y), 255, 0, 0, 60)) << i;
        EXPECT_TRUE(Near(pieces.GetPixel(x, y), 255, 0, 0, 60)) << i;
    }
    int inkedJoined = 0, inkedPieces = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            inkedJoined += !Near(joined.GetPixel(x, y), 255, 255, 255, 40);
            inkedPieces += !Near(pieces.GetPixel(x, y), 255, 255, 255, 40);
        }
    EXPECT_GT(inkedJoined, 1000);
    EXPECT_NEAR(inkedPieces, inkedJoined, inkedJoined * 0.15);

    // A dashed straight line of 100 points: the pattern runs on across the runs of
    // points instead of starting again in each (which would leave no gap at all).
    std::vector<ui::PointF> straight;
    for (int i = 0; i < 100; ++i) straight.push_back({float(i) * 2, 50});
    ui::Bitmap dashed(200, 100, kWhite);
    {
        ui::Graphics g(dashed);
        ui::Pen pen(kRed, 2.0f);
        pen.dash = ui::DashStyle::Dash;
        g.DrawLongLines(pen, straight);
    }
    int gaps = 0;
    for (int x = 1; x < 198; ++x)
        gaps += Near(dashed.GetPixel(x, 50), 255, 255, 255) && Near(dashed.GetPixel(x - 1, 50), 255, 0, 0);
    EXPECT_GE(gaps, 10);  // a dash of 8 and a gap of 4 pixels: about 16 gaps in 198
}

TEST(Bitmap, PathsAndPngRoundTrip) {
    ui::Bitmap bmp(50, 50, kWhite);
    {
        ui::Graphics g(bmp);
        ui::GraphicsPath path;
        path.AddPolygon({{10, 10}, {40, 10}, {25, 40}});
        path.AddEllipse({20, 15, 10, 10});  // a hole under the odd-even rule
        g.FillPath(ui::Brush::Gradient({0, 0}, {50, 0}, kRed, ui::Color::Rgb(0, 0, 255)), path);
    }
    EXPECT_TRUE(Near(bmp.GetPixel(25, 20), 255, 255, 255));  // inside the hole
    const ui::Color edge = bmp.GetPixel(14, 12);
    EXPECT_GT(edge.R(), edge.B());  // red end of the gradient on the left
    const tessaro::TempFolder folder;
    const std::string path = folder.File("ui_bitmap_test.png");
    ASSERT_TRUE(bmp.SavePng(path));
    ui::Bitmap back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.Width(), 50);
    EXPECT_EQ(back.GetPixel(14, 12), edge);
}

}  // namespace

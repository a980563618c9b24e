// Element, line, axis and grid layers drawn into bitmaps on the offscreen platform and
// checked at chosen pixels. Each picture is also saved as a PNG beside the test's
// temporary files for a look by eye.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/graphics.h"
#include "plot/axes.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kGreen = 0xFF00A000;
constexpr uint32_t kRed = 0xFFFF0000;

bool Is(ui::Color c, uint32_t argb, int tol = 2) {
    const ui::Color e(argb);
    return std::abs(c.R() - e.R()) <= tol && std::abs(c.G() - e.G()) <= tol &&
           std::abs(c.B() - e.B()) <= tol;
}

std::string Rgb(ui::Color c) {
    char t[16];
    std::snprintf(t, sizeof t, "%02X%02X%02X", c.R(), c.G(), c.B());
    return t;
}

// A 200 x 200 picture whose plot rectangle is the whole bitmap, x from 0 to 100 and y
// from 0 (bottom) to 100 (top): data (x, y) is at pixel (2x, 200 - 2y).
class LayerPicture : public ::testing::Test {
protected:
    void Render(IGraphicsLayer& layer, int rotation, const std::string& name,
                ui::Rect plot = {0, 0, 200, 200}) {
        bitmap_ = ui::Bitmap(200, 200, ui::Color(kWhite));
        {
            ui::Graphics g(bitmap_);
            layer.SetRanges(&x_, &y_);
            layer.Draw(g, plot.left, plot.top, plot.right, plot.bottom, rotation);
        }
        const std::filesystem::path dir =
            std::filesystem::path(::testing::TempDir()) / "plot_pictures";
        std::filesystem::create_directories(dir);
        bitmap_.SavePng((dir / (name + ".png")).string());
    }
    ui::Color At(int x, int y) const { return bitmap_.GetPixel(x, y); }
    int CountColor(uint32_t argb, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Is(At(x, y), argb);
        return n;
    }

    AxisRange x_{0, 100, 10, 0};
    AxisRange y_{100, 0, 10, 0};
    ui::Bitmap bitmap_;
};

std::unique_ptr<RectangleElement> Box(float x1, float x2, float y1, float y2, uint32_t fill,
                                      uint32_t outline, int32_t style, int32_t hatch = -1,
                                      uint32_t back = kWhite) {
    return std::make_unique<RectangleElement>(x1, x2, y1, y2, fill, outline, 1.0f, style, 4, hatch,
                                              back);
}

TEST_F(LayerPicture, ElementsTurnWithTheRotation) {
    for (int rotation : {0, 30}) {
        ElementLayer layer;
        layer.Add(
            Box(10, 30, 10, 30, kBlue, kBlue, 0));  // pixels 20..60 x 140..180, centre (40, 160)
        auto line = std::make_unique<PolylineElement>(kGreen, 3.0f);
        line->vertices = {{50, 75}, {90, 75}};  // pixel row 50, from x 100 to 180
        layer.Add(std::move(line));
        Render(layer, rotation, "elements_rotation_" + std::to_string(rotation));
        if (rotation == 0) {
            EXPECT_TRUE(Is(At(40, 160), kBlue)) << Rgb(At(40, 160));
            EXPECT_TRUE(Is(At(21, 141), kBlue));
            EXPECT_TRUE(Is(At(61, 160), kWhite));
            EXPECT_TRUE(Is(At(140, 50), kGreen)) << Rgb(At(140, 50));
        } else {
            // Turned 30 degrees clockwise about (100, 100): (40, 160) goes to (18, 122)
            // and (140, 50) to (159, 77).
            EXPECT_TRUE(Is(At(18, 122), kBlue)) << Rgb(At(18, 122));
            EXPECT_TRUE(Is(At(40, 160), kWhite)) << Rgb(At(40, 160));
            EXPECT_TRUE(Is(At(159, 77), kGreen)) << Rgb(At(159, 77));
            EXPECT_TRUE(Is(At(140, 50), kWhite));
        }
    }
}

TEST_F(LayerPicture, ShapesOutsideThePlotAreCulledBeforeTurning) {
    // A flat plot band 200 x 60 with its centre at (100, 100). A polygon and a polyline
    // just above it would land inside once turned by 90 degrees, but they are culled
    // on their unturned boxes; the same shapes inside the band are drawn.
    const ui::Rect band{0, 70, 200, 130};
    y_ = {100, 0, 10, 0};
    auto shapes = [](ElementLayer& layer, double yCentre) {
        auto poly = std::make_unique<PolygonElement>(kBlue, false, 0xFF000000);
        poly->vertices = {
            {45, yCentre - 2}, {55, yCentre - 2}, {55, yCentre + 2}, {45, yCentre + 2}};
        layer.Add(std::move(poly));
        auto line = std::make_unique<PolylineElement>(kGreen, 3.0f);
        line->vertices = {{50, yCentre}, {50.5, yCentre + 1}};
        layer.Add(std::move(line));
    };
    // Data y = 100 - py / 2 for the band's transform (y from 100 at row 70 to 0 at 130).
    auto dataY = [](int py) { return 100 - (py - 70) * 100.0 / 60; };
    ElementLayer above;
    shapes(above, dataY(40));  // pixel row 40, above the band
    Render(above, 90, "culled", band);
    EXPECT_EQ(CountColor(kBlue, 0, 0, 200, 200), 0);
    EXPECT_EQ(CountColor(kGreen, 0, 0, 200, 200), 0);
    ElementLayer inside;
    shapes(inside, dataY(100));
    Render(inside, 90, "not_culled", band);
    EXPECT_GT(CountColor(kBlue, 0, 0, 200, 200), 20);
    EXPECT_GT(CountColor(kGreen, 0, 0, 200, 200), 3);
}

TEST_F(LayerPicture, RectangleStylesAndHatches) {
    ElementLayer layer;
    layer.Add(Box(5, 25, 95, 75, kBlue, 0xFF000000, 2));             // diagonal cross, no back
    layer.Add(Box(30, 50, 95, 75, kGreen, kRed, 0, 1, 0xFFFFFF00));  // vertical hatch on yellow
    layer.Add(Box(55, 75, 95, 75, 0x80FF0000, 0xFF000000, 10));      // translucent fill
    layer.Add(Box(80, 95, 95, 75, kBlue, kRed, 1));                  // outline only
    layer.Add(Box(5, 25, 45, 25, kGreen, kRed, 0));                  // filled and outlined
    Render(layer, 0, "rectangles");
    // Diagonal cross in the fill colour with white showing through.
    EXPECT_GT(CountColor(kBlue, 12, 12, 48, 48), 100);
    EXPECT_GT(CountColor(kWhite, 12, 12, 48, 48), 300);
    // Vertical hatch: every inner column is all green or all yellow, and both occur.
    int green = 0, yellow = 0;
    for (int x = 62; x < 98; ++x) {
        const bool g = Is(At(x, 20), kGreen);
        for (int y = 14; y < 48; ++y) EXPECT_EQ(Is(At(x, y), kGreen), g) << x << "," << y;
        green += g;
        yellow += Is(At(x, 20), 0xFFFFFF00);
    }
    EXPECT_GT(green, 2);
    EXPECT_GT(yellow, 20);
    EXPECT_TRUE(Is(At(140, 30), 0xFFFF7F7F, 3)) << Rgb(At(140, 30));  // half red over white
    EXPECT_TRUE(Is(At(170, 30), kWhite));                             // outline only: inside stays
    EXPECT_TRUE(Is(At(160, 10), kRed)) << Rgb(At(160, 10));           // top edge
    EXPECT_TRUE(Is(At(30, 130), kGreen));
    EXPECT_TRUE(Is(At(10, 130), kRed)) << Rgb(At(10, 130));  // its left edge
}

TEST_F(LayerPicture, BarsOnATimeAxisKeepTheirSeconds) {
    // Seconds since 2000 near 2027: a 32-bit float resolves 64 s there, so a 20 s bar
    // would shrink to nothing. x from t to t + 100: data x is at pixel 2 (x - t).
    const double t = 851000000.0;
    x_ = {t, t + 100, 10, 0};
    ElementLayer layer;
    layer.Add(std::make_unique<RectangleElement>(t + 10, t + 30, 10.0, 30.0, kBlue, kBlue, 1.0f, 0,
                                                 4, -1, kWhite));
    Render(layer, 0, "time_axis_bar");
    EXPECT_TRUE(Is(At(40, 160), kBlue)) << Rgb(At(40, 160));  // pixels 20..60 x 140..180
    EXPECT_TRUE(Is(At(15, 160), kWhite)) << Rgb(At(15, 160));
    EXPECT_TRUE(Is(At(65, 160), kWhite)) << Rgb(At(65, 160));
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    layer.GetExtent(x0, x1, y0, y1);
    EXPECT_EQ(x0, t + 10);
    EXPECT_EQ(x1, t + 30);
}

TEST_F(LayerPicture, MarkedMarkerSetsTheHoverPoint) {
    ElementLayer layer;
    LayerHit hit;
    EXPECT_FALSE(layer.HitTest(0, 0, &hit)) << "nothing drawn yet";
    layer.Add(std::make_unique<EllipseElement>(kRed, kBlue, 2.0f, 50, 50, 6, 12, true));
    layer.Add(std::make_unique<EllipseElement>(kGreen, kBlue, 2.0f, 20, 20, 6, 12, false));
    Render(layer, 0, "markers");
    // The marked marker: a 12-pixel square from (94, 94) filled with its square colour.
    EXPECT_TRUE(Is(At(100, 100), kBlue));
    EXPECT_TRUE(Is(At(94, 94), kBlue));
    EXPECT_TRUE(Is(At(106, 100), kWhite));
    ASSERT_TRUE(layer.HasReference());
    EXPECT_EQ(layer.ReferenceX(), 106);
    EXPECT_EQ(layer.ReferenceY(), 94);
    EXPECT_EQ(layer.ReferenceData(), (PointD{50, 50}));
    // The unmarked marker: a circle outlined in its colour around (40, 160).
    EXPECT_TRUE(Is(At(40, 160), kWhite));
    EXPECT_GT(CountColor(kGreen, 30, 150, 50, 170), 10);
    EXPECT_TRUE(layer.HitTest(106 + 9, 94 - 9, &hit));
    EXPECT_EQ(hit.x, 115);
    EXPECT_EQ(hit.y, 85);
    EXPECT_FALSE(layer.HitTest(106 + 10, 94, &hit));
    EXPECT_FALSE(layer.HitTest(106, 94 - 10, &hit));
}

TEST_F(LayerPicture, EqualRangeEndsAndShortShapesDrawNothing) {
    ElementLayer layer;
    layer.Add(Box(0, 100, 0, 100, kBlue, kBlue, 0));
    x_ = {5, 5, 1, 0};
    Render(layer, 0, "equal_ends");
    EXPECT_EQ(CountColor(kWhite, 0, 0, 200, 200), 200 * 200);
    x_ = {0, 100, 10, 0};
    ElementLayer shorts;
    auto one = std::make_unique<PolylineElement>(kBlue, 3.0f);
    one->vertices = {{50, 50}};
    shorts.Add(std::move(one));
    shorts.Add(std::make_unique<PolygonElement>(kBlue, true, kBlue));
    Render(shorts, 0, "short_shapes");
    EXPECT_EQ(CountColor(kWhite, 0, 0, 200, 200), 200 * 200);
}

// A value line wandering around 50 with one point above the upper limit (80) and one
// below the lower limit (20), the limits as dotted and dashed series.
void FillThresholdLayer(LineLayer& layer, bool withLimits) {
    auto values = std::make_unique<LineSeries>(kBlue, 1.0f, false, LineSeries::kSolid);
    values->markOutliers = true;
    values->points = {{0, 50}, {20, 55}, {40, 90}, {60, 45}, {80, 10}, {100, 50}};
    layer.Add(std::move(values));
    if (withLimits) {
        auto lower = std::make_unique<LineSeries>(kGreen, 1.0f, false, LineSeries::kDotted);
        auto upper = std::make_unique<LineSeries>(kGreen, 1.0f, false, LineSeries::kDashed);
        for (double x = 0; x <= 100; x += 20) {
            lower->points.push_back({x, 20});
            upper->points.push_back({x, 80});
        }
        layer.Add(std::move(lower));
        layer.Add(std::move(upper));
    }
}

TEST_F(LayerPicture, OutliersGetRedCrossesAndLimitsHorizontalPatterns) {
    LineLayer layer;
    FillThresholdLayer(layer, true);
    Render(layer, 0, "thresholds");
    // Crosses at (80, 20) [40 above the upper limit] and (160, 180) [below the lower].
    for (auto [cx, cy] : {std::pair{80, 20}, std::pair{160, 180}}) {
        EXPECT_TRUE(Is(At(cx - 2, cy - 2), kRed)) << cx << ": " << Rgb(At(cx - 2, cy - 2));
        EXPECT_TRUE(Is(At(cx + 2, cy - 2), kRed)) << cx << ": " << Rgb(At(cx + 2, cy - 2));
        EXPECT_TRUE(Is(At(cx - 2, cy + 2), kRed)) << cx;
    }
    EXPECT_EQ(CountColor(kRed, 0, 60, 200, 140), 0) << "points inside the limits have no cross";
    // The upper limit dashed at row 40: 10-pixel strokes every 20 pixels from x 0.
    EXPECT_TRUE(Is(At(5, 40), kGreen)) << Rgb(At(5, 40));
    EXPECT_TRUE(Is(At(25, 40), kGreen));
    EXPECT_TRUE(Is(At(15, 40), kWhite));
    EXPECT_TRUE(Is(At(35, 40), kWhite));
    // The lower limit dotted at row 160: a dot every 3 pixels.
    EXPECT_TRUE(Is(At(3, 160), kGreen)) << Rgb(At(3, 160));
    EXPECT_TRUE(Is(At(4, 160), kWhite));
    EXPECT_TRUE(Is(At(6, 160), kGreen));
    // The value line itself starts at its first point.
    EXPECT_GT(CountColor(kBlue, 0, 98, 2, 102), 0);

    // A redraw gives the same picture: the patterns do not move between draws.
    const ui::Bitmap first = bitmap_;
    Render(layer, 0, "thresholds_again");
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(At(x, y).argb, first.GetPixel(x, y).argb) << x << "," << y;
}

TEST_F(LayerPicture, WithoutBothLimitsThereAreNoCrossesOrPatterns) {
    LineLayer layer;
    FillThresholdLayer(layer, false);
    Render(layer, 0, "no_thresholds");
    EXPECT_EQ(CountColor(kRed, 0, 0, 200, 200), 0);
    EXPECT_GT(CountColor(kBlue, 0, 0, 200, 200), 150);
}

TEST_F(LayerPicture, DashedFirstSeriesStartsAtItsFirstPointAndDotsForSinglePoints) {
    LineLayer layer;
    auto dashed = std::make_unique<LineSeries>(kBlue, 1.0f, false, LineSeries::kDashed);
    dashed->points = {{10, 50}, {30, 50}, {50, 50}};
    layer.Add(std::move(dashed));
    auto dot = std::make_unique<LineSeries>(kGreen, 3.0f, false, LineSeries::kSolid);
    dot->points = {{75, 25}};
    layer.Add(std::move(dot));
    Render(layer, 0, "first_series_and_dot");
    EXPECT_TRUE(Is(At(25, 100), kBlue)) << Rgb(At(25, 100));  // on the first segment
    EXPECT_TRUE(Is(At(90, 100), kBlue));
    EXPECT_TRUE(Is(At(10, 100), kWhite)) << "nothing before the first point";
    EXPECT_TRUE(Is(At(150, 150), kGreen)) << Rgb(At(150, 150));
    EXPECT_TRUE(Is(At(150, 156), kWhite));
}

TEST_F(LayerPicture, AntialiasedLinesTurnAndEndInArrowHeads) {
    int inked[2][2] = {};
    for (bool smooth : {true, false}) {
        for (bool arrow : {false, true}) {
            LineLayer layer;
            layer.SetAntiAliased(smooth);
            auto s = std::make_unique<LineSeries>(kBlue, 2.0f, arrow, LineSeries::kSolid);
            s->points = {{0, 50}, {90, 50}};
            layer.Add(std::move(s));
            Render(layer, 30,
                   std::string("line_") + (smooth ? "smooth" : "opaque") + (arrow ? "_arrow" : ""));
            // Turned 30 degrees about (100, 100): the row 100 line passes (143, 125).
            EXPECT_LT(At(143, 125).B() - At(143, 125).R(), 256);
            EXPECT_GT(255 - At(143, 125).R(), 100) << Rgb(At(143, 125));
            EXPECT_TRUE(Is(At(150, 100), kWhite));
            // Near the end at (180, 100) -> (169, 140) an arrow head widens the line.
            for (int y = 125; y < 155; ++y)
                for (int x = 150; x < 175; ++x) inked[smooth][arrow] += At(x, y).R() < 60;
        }
    }
    EXPECT_GT(inked[1][1], inked[1][0] + 10) << "an arrow head with antialiasing";
    EXPECT_EQ(inked[0][1], inked[0][0]) << "none without";
}

TEST_F(LayerPicture, AxesAndGridSurviveUnusableStepsAndDraw) {
    for (double step : {0.0, -5.0, 1e-12}) {
        XAxis axis;
        AxisRange range{0, 100, step, 0};
        axis.SetRanges(&range, &y_);
        axis.SetTitle(u"Distance");
        ui::Font font;
        font.pixelSize = true;
        font.pointSize = 10;
        axis.SetFont(&font);
        Render(axis, 0, "x_axis");
        // Ticks every 10 (NiceTickStep of 100 in 5 parts) at x = 0, 20 .. 200 pixels.
        EXPECT_FALSE(Is(At(20, 1), kWhite)) << step;
        EXPECT_TRUE(Is(At(30, 1), kWhite)) << step;
        EXPECT_LT(CountColor(kWhite, 70, 180, 130, 200), 60 * 20) << "the title at the bottom";

        YAxis side;
        AxisRange yRange{100, 0, step, 0};
        side.SetRanges(&x_, &yRange);
        side.SetTitle(u"Depth");
        side.SetFont(&font);
        Render(side, 0, "y_axis", {0, 0, 60, 200});
        EXPECT_FALSE(Is(At(59, 100), kWhite)) << "tick of 50 pointing left from the right edge";
        EXPECT_TRUE(Is(At(59, 90), kWhite));
        EXPECT_LT(CountColor(kWhite, 0, 70, 16, 130), 16 * 60)
            << "the title turned along the left edge";
        EXPECT_EQ(CountColor(kWhite, 0, 0, 16, 50), 16 * 50);

        GridLayer grid;
        grid.gridColor = kBlue;
        grid.labels = true;
        grid.degreesFormat = true;
        x_.step = step;
        grid.SetFont(&font);
        Render(grid, 0, "grid_dms");
        EXPECT_TRUE(Is(At(39, 55), kBlue))
            << Rgb(At(39, 55));  // the line of x = 20 (199 / 100 * 20)
        Render(grid, 30, "grid_turned");
        EXPECT_GT(CountColor(kBlue, 0, 0, 200, 200), 1000);
    }
}

// Labels of one axis never cover each other nor leave the bounds: a short or narrow
// band takes every n-th tick of the range's step, a roomy one keeps them all.
TEST_F(LayerPicture, AxisLabelsThinOutWhereTheBandIsTooSmall) {
    ui::Font font;
    font.pointSize = 8;
    struct Case {
        const char* name;
        bool vertical;
        AxisRange range;
        ui::Rect band, bounds;
        size_t minLabels, maxLabels;
    } cases[] = {
        // A percent strip's plot 10 px high: four labels 3 px apart would pile up.
        {"short_y", true, {0.3, 0, 0.1, 1}, {0, 40, 40, 50}, {0, 0, 200, 200}, 1, 1},
        // 150 px for 0 to 0.6 in steps of 0.1: every label.
        {"tall_y", true, {0, 0.6, 0.1, 1}, {0, 20, 40, 170}, {0, 0, 200, 200}, 7, 7},
        // 60 px for 0 to 100 in steps of 10: labels of up to three digits.
        {"narrow_x", false, {0, 100, 10, 0}, {20, 0, 80, 30}, {0, 0, 200, 200}, 2, 3},
        // 40 px a step: all six.
        {"wide_x", false, {0, 50, 10, 0}, {0, 0, 199, 30}, {0, 0, 200, 200}, 6, 6},
        // A band along the top of the bounds: the end labels move inside them.
        {"top_y", true, {0.6, 0, 0.1, 1}, {0, 0, 40, 150}, {0, 0, 200, 200}, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxisRange range = c.range;
        XAxis xAxis;
        YAxis yAxis;
        IAxis& axis = c.vertical ? static_cast<IAxis&>(yAxis) : static_cast<IAxis&>(xAxis);
        axis.SetFont(&font);
        axis.SetLabelBounds(c.bounds);
        if (c.vertical) axis.SetRanges(&x_, &range);
        else axis.SetRanges(&range, &y_);
        bitmap_ = ui::Bitmap(200, 200, ui::Color(kWhite));
        {
            ui::Graphics g(bitmap_);
            axis.Draw(g, c.band.left, c.band.top, c.band.right, c.band.bottom, 0);
        }
        const std::vector<DrawnLabel>& labels = axis.drawnLabels();
        EXPECT_GE(labels.size(), c.minLabels);
        EXPECT_LE(labels.size(), c.maxLabels);
        for (size_t a = 0; a < labels.size(); ++a) {
            const ui::RectF& box = labels[a].box;
            EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= 200 && box.y + box.height <= 200)
                << labels[a].text;
            for (size_t b = a + 1; b < labels.size(); ++b)
                EXPECT_FALSE(LabelBoxesOverlap(box, labels[b].box)) << labels[a].text << " " << labels[b].text;
        }
    }
}

TEST_F(LayerPicture, GridLabelsReadLevelAndTellTheirTicksApart) {
    // A track's grid from -2 to 2 m in steps of 0.5 with whole-number labels: "-0.5"
    // and "0.5", never "-0" and "0" or "-2" twice.
    EXPECT_EQ(GridLabelDecimals({-2, 2, 0.5, 0}, 0.5), 1);
    EXPECT_EQ(GridLabelDecimals({-20, 20, 10, 0}, 10), 0);
    EXPECT_EQ(GridLabelDecimals({0, 1, 0.25, 3}, 0.25), 3);

    ui::Font font;
    font.pointSize = 8;
    GridLayer grid;
    grid.gridColor = kBlue;
    grid.labels = true;
    grid.SetFont(&font);
    // Labels as long as "-100.0": standing on end they would reach 30 pixels up.
    x_ = {-200, 200, 50, 1};
    y_ = {200, -200, 50, 1};
    Render(grid, 0, "grid_labels");
    // Dark (text) pixels right of the y labels' column: level x labels keep to the
    // bottom rows; labels standing on end would reach well above them.
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const ui::Color c = At(x, y);
                n += c.R() < 128 && c.G() < 128 && c.B() < 128;
            }
        return n;
    };
    EXPECT_GT(dark(40, 186, 200, 200), 20) << "the x labels along the bottom";
    EXPECT_EQ(dark(40, 150, 200, 183), 0) << "nothing of them higher up";
}

TEST_F(LayerPicture, GridTitlesNameWhatTheLabelsCount) {
    // The x title at the right end of the row above the x labels, clear of the middle
    // where x = 0 and the boat marker are; the y title along the top edge; the band each
    // takes stays empty without it.
    ui::Font font;
    font.pointSize = 8;
    GridLayer grid;
    grid.gridColor = 0xFFFFFFFF;  // white lines: only text is dark
    grid.labels = true;
    grid.SetFont(&font);
    x_ = {-200, 200, 50, 1};
    y_ = {200, -200, 50, 1};
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const ui::Color c = At(x, y);
                n += c.R() < 128 && c.G() < 128 && c.B() < 128;
            }
        return n;
    };
    Render(grid, 0, "grid_untitled");
    EXPECT_EQ(dark(70, 160, 130, 185), 0) << "nothing above the x labels";
    EXPECT_EQ(dark(140, 160, 200, 185), 0) << "nothing above the x labels' right end";
    EXPECT_EQ(dark(70, 0, 130, 14), 0) << "nothing along the top";
    grid.xTitle = "East (m)";
    grid.yTitle = "North (m)";
    Render(grid, 0, "grid_titled");
    EXPECT_GT(dark(140, 160, 200, 185), 20) << "the x title";
    EXPECT_EQ(dark(85, 160, 115, 185), 0) << "the x title keeps clear of x = 0";
    EXPECT_GT(dark(70, 0, 130, 14), 20) << "the y title";
}

TEST_F(LayerPicture, RedrawingManyTimesKeepsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo2";
#else
    LineLayer lines;
    lines.SetAntiAliased(true);
    FillThresholdLayer(lines, true);
    LineLayer opaque;
    FillThresholdLayer(opaque, true);
    ElementLayer elements;
    elements.Add(Box(5, 25, 95, 75, kBlue, 0xFF000000, 2));
    auto poly = std::make_unique<PolygonElement>(kBlue, true, kRed);
    poly->vertices = {{10, 10}, {50, 20}, {30, 40}};
    elements.Add(std::move(poly));
    elements.Add(std::make_unique<EllipseElement>(kRed, kBlue, 2.0f, 50, 50, 6, 12, true));
    ui::Bitmap bitmap(200, 200);
    auto draw = [&](int times) {
        for (int i = 0; i < times; ++i) {
            ui::Graphics g(bitmap);
            for (IGraphicsLayer* layer :
                 {static_cast<IGraphicsLayer*>(&lines), static_cast<IGraphicsLayer*>(&opaque),
                  static_cast<IGraphicsLayer*>(&elements)}) {
                layer->SetRanges(&x_, &y_);
                layer->Draw(g, 0, 0, 200, 200, i % 2 ? 30 : 0);
            }
        }
    };
    // Bytes in use: the heap's blocks and the large blocks the allocator maps apart
    // (a growing picture buffer would be one of those).
    auto inUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    draw(200);
    const size_t before = inUse();
    draw(5000);  // more than eight minutes of redraws at 10 Hz
    const size_t after = inUse();
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
#endif
}

}  // namespace
}  // namespace tessaro

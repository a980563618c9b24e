// The canvas of the plot window: layout of the plot rectangle and axis bands, equal
// scaling, hit tests, named layers and the three render modes.
#include <gtest/gtest.h>

#include <memory>

#include "plot/graph_canvas.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// A layer that claims a rectangle and fills it with its colour.
class BoxLayer : public IGraphicsLayer {
public:
    BoxLayer(ui::Rect box, uint32_t argb, bool overlay = false)
        : IGraphicsLayer(kElement), box_(box) {
        SetColor(argb);
        SetOverlay(overlay);
    }
    void Clear() override { ++clears; }
    void Draw(ui::Graphics& g, int, int, int, int, int) override {
        g.FillRectangle(
            ui::Brush::Solid(ui::Color(color())),
            {float(box_.left), float(box_.top), float(box_.Width()), float(box_.Height())});
    }
    bool Contains(int x, int y) override { return box_.Contains({x, y}); }
    int clears = 0;

private:
    ui::Rect box_;
};

TEST(GraphCanvas, AxesHiddenAndNoMarginsKeepOnlyTheTopAndBottomBands) {
    GraphCanvas canvas(nullptr);
    canvas.SetAxisBands(40, 6, 40, 30);
    canvas.ShowBottomXAxis(false);
    canvas.ShowLeftYAxis(false);
    canvas.ShowRightYAxis(false);
    canvas.Layout({0, 0, 300, 200});
    EXPECT_EQ(canvas.plotRect(), (ui::Rect{0, 6, 300, 200 - 29}));

    // Shown axes and margins take their bands beside the plot.
    canvas.ShowLeftYAxis(true);
    canvas.ShowRightYAxis(true);
    canvas.SetMargins(2, 5, 3, 4);
    canvas.Layout({0, 0, 300, 200});
    EXPECT_EQ(canvas.plotRect(), (ui::Rect{42, 11, 300 - 3 - 39, 200 - 4 - 29}));
    EXPECT_EQ(canvas.bottomBand(), (ui::Rect{42, 200 - 4 - 30, 257, 196}));
    EXPECT_EQ(canvas.leftBand(), (ui::Rect{2, 11, 42, 166}));
    EXPECT_EQ(canvas.rightBand(), (ui::Rect{258, 11, 297, 166}));
    EXPECT_EQ(canvas.topBand(), (ui::Rect{42, 5, 257, 11}));
}

TEST(GraphCanvas, EqualScaleWidensTheAxisWithMorePixelsPerUnitAboutItsCentre) {
    GraphCanvas canvas(nullptr);
    AxisRange x{0, 100, 10, 0}, y{100, 0, 10, 0};
    canvas.SetRanges(&x, &y);
    canvas.ApplyEqualScale({0, 0, 400, 200});
    EXPECT_DOUBLE_EQ(x.first, -50);
    EXPECT_DOUBLE_EQ(x.second, 150);
    EXPECT_DOUBLE_EQ(y.first, 100);  // a range running down keeps its direction
    EXPECT_DOUBLE_EQ(y.second, 0);
    EXPECT_DOUBLE_EQ(x.step, 20);  // NiceTickStep(-100, 2): 50 is not above 5 x 10
    EXPECT_DOUBLE_EQ(y.step, 20);

    // Scaling starts from the requested ranges each time, so it does not creep.
    canvas.ApplyEqualScale({0, 0, 400, 200});
    EXPECT_DOUBLE_EQ(x.first, -50);
    EXPECT_DOUBLE_EQ(x.second, 150);

    // Equal ends or an empty plot leave the ranges alone instead of making them NaN.
    AxisRange flat{5, 5, 1, 0}, y2{0, 10, 1, 0};
    canvas.SetRanges(&flat, &y2);
    canvas.ApplyEqualScale({0, 0, 400, 200});
    canvas.SetRanges(&x, &y2);
    canvas.ApplyEqualScale({0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(flat.first, 5);
    EXPECT_DOUBLE_EQ(y2.second, 10);
    EXPECT_DOUBLE_EQ(x.second, 150);
}

TEST(GraphCanvas, HitTestTriesBandsThenLayersLastFirstThenThePlot) {
    GraphCanvas canvas(nullptr);
    canvas.SetAxisBands(40, 0, 40, 30);
    canvas.AddLayer("first", std::make_unique<BoxLayer>(ui::Rect{50, 10, 150, 100}, 0xFFFF0000));
    canvas.AddLayer("second", std::make_unique<BoxLayer>(ui::Rect{100, 50, 200, 150}, 0xFF00FF00));
    canvas.Layout({0, 0, 300, 200});  // plot 40..261 x 0..171
    struct {
        int x, y, hit;
    } cases[] = {
        {60, 20, 0},          // the first layer only
        {120, 70, 1},         // both layers: the last added wins
        {180, 120, 1},        // the second layer only
        {45, 160, kHitPlot},  // the plot, no layer
        {100, 180, kHitBottomBand},
        {10, 50, kHitLeftBand},
        {280, 50, kHitRightBand},
        {40, 0, kHitPlot},         // the left and top edges belong to a rectangle
        {261, 50, kHitRightBand},  // the right edge does not
        {10, 190, kHitNothing},    // the corner below the left band
    };
    for (const auto& c : cases) EXPECT_EQ(canvas.HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST(GraphCanvas, LayersAreFoundIgnoringCaseAndRangesReachOnlyThoseAlreadyAdded) {
    GraphCanvas canvas(nullptr);
    auto* first = new BoxLayer({0, 0, 1, 1}, 0xFF000000);
    canvas.AddLayer("LegendLayer", std::unique_ptr<IGraphicsLayer>(first));
    canvas.AddLayer("legendlayer", std::make_unique<BoxLayer>(ui::Rect{0, 0, 1, 1}, 0xFF000000));
    EXPECT_EQ(canvas.FindLayer("LEGENDLAYER"), first) << "the first of two with one name";
    EXPECT_EQ(canvas.FindLayer("gridlayer"), nullptr);

    AxisRange x{0, 1, 1, 0}, y{1, 0, 1, 0};
    canvas.SetRanges(&x, &y);
    canvas.AddLayer("late", std::make_unique<BoxLayer>(ui::Rect{0, 0, 1, 1}, 0xFF000000));
    EXPECT_EQ(first->xRange(), &x);
    EXPECT_EQ(canvas.GetRightYAxis().yRange(), &y);
    EXPECT_EQ(canvas.FindLayer("late")->xRange(), nullptr);

    canvas.ClearLayers();
    EXPECT_EQ(first->clears, 1);
    EXPECT_EQ(canvas.LayerCount(), 3u);
    canvas.RemoveAllLayers();
    EXPECT_EQ(canvas.LayerCount(), 0u);
}

TEST(GraphCanvas, RenderModesSplitBaseLayersFromOverlays) {
    GraphCanvas canvas(nullptr);
    canvas.AddLayer("base", std::make_unique<BoxLayer>(ui::Rect{10, 10, 30, 30}, 0xFFFF0000));
    canvas.AddLayer("overlay",
                    std::make_unique<BoxLayer>(ui::Rect{50, 10, 70, 30}, 0xFF0000FF, true));
    auto hidden = std::make_unique<BoxLayer>(ui::Rect{10, 50, 30, 70}, 0xFF00FF00);
    hidden->SetVisible(false);
    canvas.AddLayer("hidden", std::move(hidden));

    const ui::Bitmap all = canvas.Render(100, 100, kRenderAll);
    EXPECT_EQ(all.GetPixel(20, 20), ui::Color(0xFFFF0000));
    EXPECT_EQ(all.GetPixel(60, 20), ui::Color(0xFF0000FF));
    EXPECT_EQ(all.GetPixel(20, 60), ui::Color(0xFFFFFFFF)) << "an invisible layer is skipped";
    EXPECT_EQ(all.GetPixel(0, 50), ui::Color(0xFF000000)) << "the frame around the plot";

    const ui::Bitmap base = canvas.Render(100, 100, kRenderBase);
    EXPECT_EQ(base.GetPixel(20, 20), ui::Color(0xFFFF0000));
    EXPECT_EQ(base.GetPixel(60, 20), ui::Color(0xFFFFFFFF));
    EXPECT_EQ(base.GetPixel(0, 50), ui::Color(0xFFFFFFFF)) << "no frame on the base picture";

    const ui::Bitmap overlay = canvas.Render(100, 100, kRenderOverlay);
    EXPECT_EQ(overlay.GetPixel(60, 20), ui::Color(0xFF0000FF));
    EXPECT_EQ(overlay.GetPixel(20, 20).A(), 0) << "transparent where only base layers draw";
    EXPECT_EQ(overlay.GetPixel(80, 80).A(), 0);
}

}  // namespace
}  // namespace tessaro

// The newer compass calibration's plot windows drawn headless.
#include "compass/ui/compass_plot_style.h"

#include <gtest/gtest.h>

#include "base/localizer.h"
#include "compass/calibration_engine.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(GraphWnd, MarkerOnlyWithPointsAndTheHeadingLineAfterAReset) {
    GraphWnd plot(kPitchGraph);
    plot.Layout({0, 0, 405, 120}, 90);
    const CompassPlotLayout& layout = CompassPlotStyle::Instance().layout;
    ui::Bitmap empty = plot.Render();
    // The marker would stand at the top edge above the first point.
    EXPECT_EQ(empty.GetPixel(127, 13).argb, 0xFFFFFFFFu) << "no marker without points";
    // Reset turns the heading line on; SetData with null, further down, turns it off again and
    // drops the points.
    plot.Reset();
    EXPECT_TRUE(plot.HeadingLine());
    plot.AddPoint({100.4, 0, 0, 0});
    // The offset is kept for the class and not for one window, so all GraphWnd objects share it;
    // the heading 100.4 becomes 100.
    EXPECT_EQ(GraphWnd::LastOffset(), 100);
    ASSERT_EQ(plot.Points().size(), 1u);
    // The offset of 100 plus 25 pixels on the left gives 125, and a pitch of 0 lies on the centre
    // line.
    EXPECT_EQ(plot.Points()[0], (PlotPoint{125, layout.centreY}));
    ui::Bitmap drawn = plot.Render();
    EXPECT_NE(drawn.GetPixel(127, 13).argb, 0xFFFFFFFFu) << "the marker";
    EXPECT_NE(drawn.GetPixel(125, 2).argb, 0xFFC0C0C0u) << "the heading line crosses the margin";
    plot.SetData(nullptr);
    EXPECT_FALSE(plot.HeadingLine());
    EXPECT_TRUE(plot.Points().empty());
}

TEST(MagnErrhWnd, WhiteWithoutAnEngine) {
    Localizer localizer;
    localizer.SetLanguage(0);
    ui::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, {0, 0, 300, 300}, "parent", 0));
    // The plot puts its caption into this control of the parent, so the control has to exist for
    // the text to be read back.
    ASSERT_TRUE(
        parent.CreateControl(ui::ControlKind::Static, MagnErrhWnd::kCaption, {0, 0, 100, 20}, ""));
    MagnErrhWnd plot(&parent);
    ASSERT_TRUE(plot.CreateOn(&parent, {0, 40, 200, 240}, "MagnErr"));
    const ui::Bitmap b = plot.Render();
    for (int x = 0; x < b.Width(); x += 7)
        for (int y = 0; y < b.Height(); y += 7)
            ASSERT_EQ(b.GetPixel(x, y).argb, 0xFFFFFFFFu) << x << "," << y;
    // Without an engine the labels are written but no figure follows them.
    EXPECT_EQ(parent.GetItemText(MagnErrhWnd::kCaption),
              "Error from calibration:\r\nMean Magnitude:");
    // The zoom comes in tenths: 25 means a factor of 2.5.
    plot.SetZoom(25);
    EXPECT_DOUBLE_EQ(plot.Zoom(), 2.5);
}

}  // namespace
}  // namespace tessaro

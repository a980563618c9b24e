// The geometry of the newer compass calibration's plots.
#include "compass/calibration_plots.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/localizer.h"
#include "compass/calibration_engine.h"

namespace tessaro {
namespace {

TEST(CalibrationPlots, PlotRectangleTakesWholeCellsAndTheLayoutFollows) {
    // 25 + 370 + 10 wide and 10 + 100 + 10 high: 370 becomes 360, 100 becomes 99.
    const PlotRect plot = GraphPlotRect({0, 0, 405, 120});
    EXPECT_EQ(plot, (PlotRect{25, 10, 385, 109}));
    CompassPlotLayout layout;
    layout.SetLayout(plot, 90);
    EXPECT_EQ(layout.centreX, 25 + 180);
    EXPECT_EQ(layout.centreY, 10 + 49);
    EXPECT_FLOAT_EQ(layout.pixelsPerHeading, 1.0f);
    EXPECT_FLOAT_EQ(layout.pixelsPerAngle, 99 * 0.5f / 90);
    EXPECT_EQ(layout.cellWidth, 10);
    EXPECT_EQ(layout.cellHeight, 9);
    EXPECT_EQ(layout.labels[0], "-60");
    EXPECT_EQ(layout.labels[3], "30");
    const GraphReferenceLines lines = ReferenceLinesOf(layout);
    EXPECT_EQ(lines.y[0], 59 - 32);  // trunc(49 x 2/3)
    EXPECT_EQ(lines.y[1], 59 + 32);
    EXPECT_EQ(lines.y[2], 59 - 16);
    EXPECT_EQ(lines.y[3], 59 + 16);
}

TEST(CalibrationPlots, PointsCellsAndLimits) {
    CompassPlotLayout layout;
    layout.SetLayout({25, 10, 25 + 720, 10 + 198}, 90);  // 2 pixels a degree of heading
    // 359.9 degrees is drawn at trunc(pixels per degree x 359).
    EXPECT_EQ(GraphHeadingOffset(layout, 359.9), 718);
    const Attitude a{90.5, 45, -45, 0};
    EXPECT_EQ(GraphPointOf(layout, a, kPitchGraph),
              (PlotPoint{25 + 180, 59}));  // trunc(109 - 49.5)
    EXPECT_EQ(GraphPointOf(layout, a, kRollGraph), (PlotPoint{25 + 180, 109 + 49}));
    // Pitch 95 lies above the plot's top; it is still a point.
    EXPECT_LT(GraphPointOf(layout, {0, 95, 0, 0}, kPitchGraph).y, 10 + 1);
    // Row 0 at the bottom.
    EXPECT_EQ(CoverageCellRect(layout, 0, 1, 11, 36), (PlotRect{45, 190, 65, 208}));
    EXPECT_EQ(GraphLimitY(layout, -30), 109 + 33);
}

TEST(CalibrationPlots, MagneticErrorFigureScaleAndCaption) {
    std::vector<SectorError> sectors;
    for (int k = 0; k < 36; ++k) sectors.push_back({10 * k, 1.0});
    const MagneticErrorFigure f = MagneticErrorFigureOf(sectors, 2, 1.0, 100, 150);
    ASSERT_EQ(f.outer.size(), 36u);
    // Heading 0 points up, 90 to the right; the inner point is mirrored about the circle.
    EXPECT_EQ(f.outer[0], (PlotPoint{150, 150 - 102}));
    EXPECT_EQ(f.inner[0], (PlotPoint{150, 150 - 98}));
    EXPECT_EQ(f.outer[9], (PlotPoint{150 + 102, 150}));
    EXPECT_EQ(f.joins.size(), 36u + 35u);
    EXPECT_EQ(f.joins[0].first, f.outer[0]);
    EXPECT_EQ(f.joins[0].second, f.inner[1]);

    EXPECT_EQ(MagneticErrorScale(sectors), 12.0);
    sectors[3].error = NAN;
    EXPECT_EQ(MagneticErrorScale(sectors), 0.8) << "no number: the smallest scale";

    Localizer localizer;
    localizer.SetLanguage(0);
    EXPECT_EQ(MagneticErrorCaption(nullptr), u"Error from calibration:\r\nMean Magnitude:");
    CalibrationEngine engine;
    EXPECT_EQ(MagneticErrorCaption(&engine).rfind(
                  u"Error from calibration: 0.00 deg\rMean Magnitude: 0.00", 0),
              0u);

    EXPECT_EQ(ColorRefToArgb(0x0000A0), 0xFFA00000u);
}

}  // namespace
}  // namespace tessaro

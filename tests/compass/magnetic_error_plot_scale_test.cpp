// The plot scale of the magnetic-error plot: chosen from the data's mean magnitude, or
// set from the zoom trackbar; every change asks for a repaint.
#include <gtest/gtest.h>

#include <utility>

#include "compass/magnetic_error_plot_scale.h"

namespace tessaro {
namespace {

TEST(MagneticErrorPlotScaleTest, ChosenFromTheMeanOrSetFromTheZoom) {
    for (auto [mean, scale] : {std::pair{0.0, 12.0},
                               {-1.39, 12.0},
                               {1.4, 8.0},
                               {2.99, 8.0},
                               {3.0, 4.0},
                               {-4.9, 4.0},
                               {5.0, 2.0},
                               {9.99, 2.0},
                               {10.0, 0.8},
                               {250.0, 0.8}})
        EXPECT_EQ(ChoosePlotScale(mean), scale) << mean;
    int repaints = 0;
    MagneticErrorPlotScale plot([&] { ++repaints; });
    const MagneticErrorPlotScale::Pairs pairs = {{3, 4}, {0, 5}};
    plot.SetData(&pairs);
    EXPECT_EQ(plot.data(), &pairs) << "kept, not copied";
    plot.SetZoom(25);
    EXPECT_EQ(plot.scale(), 2.5);
    plot.ScaleToData();  // mean magnitude 5
    EXPECT_EQ(plot.scale(), 2.0);
    EXPECT_EQ(repaints, 3);
}

}  // namespace
}  // namespace tessaro

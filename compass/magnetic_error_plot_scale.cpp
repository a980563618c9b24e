/*
 * Keeps the plot's zoom factor and the borrowed data pointer, and requests a repaint after each
 * change.
 */
#include "compass/magnetic_error_plot_scale.h"

#include <cmath>

namespace tessaro {

double ChoosePlotScale(double meanMagnitude) {
    const double m = std::fabs(meanMagnitude);
    if (m < 1.4) return 12;
    if (m < 3) return 8;
    if (m < 5) return 4;
    if (m < 10) return 2;
    return 0.8;
}

// The scale stays as it was until SetZoom or ScaleToData is called.
void MagneticErrorPlotScale::SetData(const Pairs* data) {
    data_ = data;
    Repaint();
}

void MagneticErrorPlotScale::SetZoom(int position) {
    scale_ = position / 10.0;
    Repaint();
}

void MagneticErrorPlotScale::ScaleToData() {
    double sum = 0;
    size_t n = 0;
    if (data_)
        for (const auto& [a, b] : *data_) {
            sum += std::hypot(a, b);
            ++n;
        }
    // No data or an empty list counts as mean 0, giving 12.
    scale_ = ChoosePlotScale(n ? sum / double(n) : 0.0);
    Repaint();
}

}  // namespace tessaro

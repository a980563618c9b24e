// The scale of the magnetic-error plot of the compass calibration: the window draws the
// caller's value pairs (not copied) at a zoom factor, set from a trackbar position or
// chosen from the mean magnitude of the data. Each change asks the window to repaint
// through its callback. Window-free; user-interface thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tessaro {

// The scale factor for the mean magnitude of the plotted data: 12 below 1.4, 8 below
// 3, 4 below 5, 2 below 10, otherwise 0.8 (by absolute value).
double ChoosePlotScale(double meanMagnitude);

class MagneticErrorPlotScale {
public:
    using Pairs = std::vector<std::pair<double, double>>;

    explicit MagneticErrorPlotScale(std::function<void()> repaint = {})
        : repaint_(std::move(repaint)) {}
    // Keeps the pointer and repaints.
    void SetData(const Pairs* data);
    // The scale becomes the trackbar position / 10; then repaints.
    void SetZoom(int position);
    // The scale from the mean magnitude (length of each pair) of the data
    // (ChoosePlotScale); repaints.
    void ScaleToData();

    const Pairs* data() const { return data_; }
    double scale() const { return scale_; }

private:
    void Repaint() {
        if (repaint_) repaint_();
    }
    std::function<void()> repaint_;
    const Pairs* data_ = nullptr;
    double scale_ = 1.0;
};

}  // namespace tessaro

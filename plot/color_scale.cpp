/*
 * Finds the first stop not below the value and blends from the stop before it, which relies on
 * stops being added in increasing order.
 */
#include "plot/color_scale.h"

#include <cmath>

namespace tessaro {

uint32_t ColorScale::ColorOf(double value) const {
    if (stops_.empty()) return 0;
    for (size_t i = 0; i < stops_.size(); ++i) {
        const ColorStop& s = stops_[i];
        if (s.value < value) continue;
        if (i == 0) return ColorRefOf(s.red, s.green, s.blue);
        const ColorStop& p = stops_[i - 1];
        const double span = s.value - p.value;
        const double t = span != 0 ? (value - p.value) / span : 0.0;
        auto channel = [t](uint8_t from, uint8_t to) {
            // Halfway from 200 to 101 gives 200 + trunc(-49.5) = 151, so rounding leans towards
            // the earlier stop.
            return uint8_t(int(from) + int(std::trunc(t * (int(to) - int(from)))));
        };
        return ColorRefOf(channel(p.red, s.red), channel(p.green, s.green),
                          channel(p.blue, s.blue));
    }
    const ColorStop& last = stops_.back();
    return ColorRefOf(last.red, last.green, last.blue);
}

}  // namespace tessaro

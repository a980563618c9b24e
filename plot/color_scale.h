// ColorScale: the colour scale of the contour plots and of the signal bars of the
// profile plot: a tick step for the colour bar's numbers and colour stops in increasing
// value order, between which a value's colour is interpolated channel by channel.
//
// Owned by the handler that fills it; the contour layer and the colour-bar legend only
// point at it. Plain value holder; user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

struct ColorStop {
    double value = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

class ColorScale {
public:
    // The colour reference (red in the low byte, then green, then blue) of the value:
    // 0 (black) without stops; the first stop's colour at or below the first stop; the
    // last stop's above the last; otherwise, with the first stop not below the value
    // and the one before it, each channel = previous + truncate(t x (this - previous)),
    // t = (value - previous value) / (this value - previous value).
    uint32_t ColorOf(double value) const;

    void AddStop(double value, uint8_t red, uint8_t green, uint8_t blue) {
        stops_.push_back({value, red, green, blue});
    }
    void Clear() { stops_.clear(); }
    const std::vector<ColorStop>& Stops() const { return stops_; }

    double step = 0;  // tick step of the colour bar's numbers

private:
    std::vector<ColorStop> stops_;
};

// The colour reference of red, green and blue.
constexpr uint32_t ColorRefOf(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// A colour reference as ARGB with the alpha (0xFF opaque).
constexpr uint32_t ArgbOf(uint32_t colorRef, uint8_t alpha) {
    return uint32_t(alpha) << 24 | (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) |
           (colorRef >> 16 & 0xFF);
}

}  // namespace tessaro

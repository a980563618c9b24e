// The fixed arrangement of the stationary transect page's five graphs: the two station
// profiles side by side over the top half of the upper two thirds, the track and under
// it the percent-discharge strip (at most 60 pixels high) in the rest, and the section
// contour over the lower third. Plain arithmetic on client pixels; any thread.
#pragma once

#include <array>

namespace tessaro {

// The graphs in their order on the page (and in the page's handler list).
enum StationTransectGraph : int {
    kTransectSnrProfile = 0,
    kTransectVelocityProfile = 1,
    kTransectTrack = 2,
    kTransectPercent = 3,
    kTransectContour = 4,
    kTransectGraphCount = 5,
};

struct LayoutBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const LayoutBox&) const = default;
};

// The percent strip's tallest height, pixels.
inline constexpr int kPercentStripMaximum = 60;

// The five boxes within the client rectangle (left, top, right, bottom) shrunk by the
// margin on every side.
std::array<LayoutBox, kTransectGraphCount> StationTransectLayout(int left, int top, int right,
                                                                 int bottom, int margin);

}  // namespace tessaro

#include "stationary/graphs/station_transect_layout.h"

#include <algorithm>

namespace tessaro {

std::array<LayoutBox, kTransectGraphCount> StationTransectLayout(int left, int top, int right,
                                                                 int bottom, int margin) {
    const int l = left + margin, t = top + margin, r = right - margin, b = bottom - margin;
    const int dy = (b - t) / 3;
    const int half = (r - l) / 2;
    const int h = dy / 2;
    std::array<LayoutBox, kTransectGraphCount> boxes;
    boxes[kTransectSnrProfile] = {l, t, (r - half) - l, dy + h};
    boxes[kTransectVelocityProfile] = {l + half, t, r - (l + half), dy + h};
    // The second band: the track in the upper half of what the profiles leave, the
    // percent strip at the band's foot.
    const int t2 = t + dy + h;
    const int b2 = t + 2 * dy;
    const int trackBottom = b2 - (b2 - t2) / 2;
    const int h2 = trackBottom - t2;
    boxes[kTransectTrack] = {l, t2, r - l, h2};
    const int strip = std::min(h2, kPercentStripMaximum);
    boxes[kTransectPercent] = {l, b2 - strip, r - l, strip};
    boxes[kTransectContour] = {l, t + 2 * dy, r - l, dy};
    return boxes;
}

}  // namespace tessaro

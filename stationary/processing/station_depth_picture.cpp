/*
 * Turns depths below the water surface into vertical picture positions, and picks the layers,
 * label colours and mark that go with them. Depths are first made levels above the bottom and then
 * scaled by one function, so everything shares one scale. The helpers map an edit field to its
 * mark and stack the pole pictures above the transducer.
 */
#include "stationary/processing/station_depth_picture.h"

namespace tessaro {

StationDepthLayout LayoutStationDepth(const StationDepthValues& v, double px, double py, double pw,
                                      double ph) {
    StationDepthLayout l;
    const double d = v.waterDepth;
    double a = 1.1 * d;
    // Written as a negated test so that NaN also falls back to 5; a zero here would make the scale
    // below divide by zero.
    if (!(a > 0)) a = 5;
    l.range[0] = 0;
    l.range[1] = 10;
    l.range[2] = -0.05 * a;
    l.range[3] = a;
    // With depth 10, a is 11; in a picture 231 high starting at 0 the surface lies at 20 and the
    // bottom at 220.
    const auto pos = [&](double level) { return py + ph * (level - a) / (-1.05 * a); };
    l.surface = pos(d);
    l.bottom = pos(0);
    // Ice thicker than its bottom is deep rises above the water: thickness 0.5 with bottom depth
    // 0.4 puts the top 0.1 over the surface.
    l.iceTop = pos(d - v.iceBottomDepth + v.iceThickness);
    l.iceBottom = pos(d - v.iceBottomDepth);
    l.slushBottom = pos(d - v.slushBottomDepth);
    l.transducer = pos(d - v.transducerDepth);
    l.x0 = int(px);
    l.x25 = int(px + 0.25 * pw);
    l.x75 = int(px + 0.75 * pw);
    l.x100 = int(px + pw);
    l.ice = v.iceThickness > 0 && v.surface > 0;
    // Positions grow downward, so this asks whether the slush reaches below the ice.
    l.slush = l.iceBottom < l.slushBottom && v.surface == kDepthIceAndSlush;
    l.waterRed = v.mark == 1;
    l.iceRed = v.mark == 2 || v.mark == 3;
    l.slushRed = v.mark == 4;

    const auto mark = [&](double from, double to) {
        l.markShown = true;
        l.markFrom = from;
        l.markTo = to;
    };
    switch (v.mark) {
        case 1: mark(l.surface, l.bottom); break;
        case 2: mark(l.surface, l.iceBottom); break;
        case 3: mark(l.iceBottom, l.iceTop); break;
        case 4: mark(l.surface, l.slushBottom); break;
        case 5: mark(l.surface, l.transducer); break;
        // In open water neither branch applies and no mark is shown.
        case 6:
            // Below the ice: from its bottom, or from the slush's under ice and slush.
            if (v.surface == kDepthIce) mark(l.iceBottom, l.transducer);
            else if (v.surface == kDepthIceAndSlush) mark(l.slushBottom, l.transducer);
            break;
        default: break;
    }
    return l;
}

int StationDepthMarkOf(int editId) {
    switch (editId) {
        case 1118: return 1;
        case 1298: return 5;
        case 1300: return 3;
        case 1301: return 2;
        case 1302: return 4;
        case 1305: return 6;
        default: return 0;
    }
}

bool StationDepthMarkFollowsFocus(int mode) { return mode != 1 && mode != 6; }

int StationPoleSegments(double transducerTop, double* tops, int capacity) {
    int n = 0;
    double top = transducerTop;
    // A top at 50 gives segments at 26, 2 and -22; a top at 0 or less gives none, and capacity
    // bounds the writes.
    while (top > 0 && n < capacity) {
        top -= kPolePictureHeight;
        tops[n++] = top;
    }
    return n;
}

}  // namespace tessaro

// The depth picture of the stationary station dialog, without its window: where the
// water surface, the bottom, the ice, the slush and the transducer lie in the picture's
// rectangle for the dialog's values, which quantity the field with the focus marks, and
// between which two levels the mark is drawn. Unlike the moving-boat schematic the
// picture is to scale: a level v metres (or feet) above the bottom lies at
// top + height x (v - a) / (-1.05 a), a = 1.1 x the water depth (5 when that is not
// positive). The stationary program adds mark 6, the transducer depth below the ice.
//
// Pure computation; any thread.
#pragma once

#include <cstdint>

namespace tessaro {

// Surface types.
inline constexpr int kDepthOpenWater = 0, kDepthIce = 1, kDepthIceAndSlush = 2;

struct StationDepthValues {
    // Display units; depths are measured down from the water surface.
    double waterDepth = 0;
    double iceThickness = 0;
    double iceBottomDepth = 0;    // water surface to the bottom of the ice
    double slushBottomDepth = 0;  // water surface to the bottom of the slush
    double transducerDepth = 0;
    int surface = kDepthOpenWater;
    bool showTransducer = true;
    int mark = 0;  // 1..6, 0 none
    uint32_t background = 0xFFFFFFFF;
};

struct StationDepthLayout {
    double range[4] = {};  // 0, 10, -0.05 a, a (the window records them)
    double surface = 0, bottom = 0, iceTop = 0, iceBottom = 0, slushBottom = 0, transducer = 0;
    int x0 = 0, x25 = 0, x75 = 0, x100 = 0;
    bool ice = false, slush = false;
    // The mark between two levels at x25; both -100 (off the picture) for no mark.
    bool markShown = false;
    double markFrom = -100, markTo = -100;
    // Label colours: red for a marked layer.
    bool waterRed = false, iceRed = false, slushRed = false;
};

StationDepthLayout LayoutStationDepth(const StationDepthValues& v, double px, double py, double pw,
                                      double ph);

// The mark of the field with the focus: 1118 user water depth 1, 1298 transducer depth
// 5, 1300 ice thickness 3, 1301 surface to the bottom of the ice 2, 1302 surface to the
// bottom of the slush 4, 1305 transducer depth below the ice 6; any other field 0.
int StationDepthMarkOf(int editId);
// Whether a focus change moves the mark in the dialog's mode (not in modes 1 and 6, the
// bank edges).
bool StationDepthMarkFollowsFocus(int mode);

// The transducer picture (bitmap 395) and one segment of its mounting pole (bitmap 396).
inline constexpr int kTransducerPictureWidth = 20, kTransducerPictureHeight = 36;
inline constexpr int kPolePictureWidth = 4, kPolePictureHeight = 24;
// The top of each pole segment stacked upward on the transducer whose top is at
// transducerTop, until a segment's top reaches 0 or less (that one still drawn).
int StationPoleSegments(double transducerTop, double* tops, int capacity);

}  // namespace tessaro

// The values of the depth picture that the measurement dialogs show (the water column
// with its layers, levels and total depth), in the window's field order. The window
// (CDepthWindow, dialogs/ui) starts from SetDefaults. Plain data; any thread that owns it.
#pragma once

#include <cstdint>

namespace tessaro {

struct DepthWindowValues {
    uint32_t background = 0;  // ARGB
    uint32_t colors[3] = {};  // ARGB drawing colours
    int32_t layerMode = 0;    // the slush layer is drawn only in mode 2
    bool drawFlags[2] = {};
    double levels[4] = {};  // level depths
    double totalDepth = 0;
    double scale[2][2] = {};  // recomputed at every redraw of the picture
    int32_t labelSelector = 0;
    const void* pointer = nullptr;
    uint32_t reserved = 0;
    double last = 0;

    void SetDefaults();
};

}  // namespace tessaro

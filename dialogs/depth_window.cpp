/*
 * Overwrites every field with the picture's starting values, so a used object can be reset too.
 */
#include "dialogs/depth_window.h"

namespace tessaro {

void DepthWindowValues::SetDefaults() {
    background = 0xFFFFFFFF;
    colors[0] = 0xFF0000FF;
    colors[1] = 0xFF808080;
    colors[2] = 0xFF000000;
    layerMode = 2;
    drawFlags[0] = drawFlags[1] = true;
    levels[0] = 0.8;
    levels[1] = 0.4;
    levels[2] = 0.8;
    levels[3] = 1.2;
    totalDepth = 7.0;
    scale[0][0] = 0.0;
    scale[0][1] = 10.0;
    scale[1][0] = -1.0;
    scale[1][1] = 10.0;
    labelSelector = 0;
    // Only the address is cleared; nothing it pointed to is freed.
    pointer = nullptr;
    reserved = 0;
    last = -0.01;
}

}  // namespace tessaro

#pragma once
// The colours (ARGB) of the depth pictures the station dialogs draw: sky, water, ice,
// bed and the transducer's beams. The moving-boat and the stationary station dialogs
// draw the same schematic and share them, and the string ids of its layers' names.

#include <cstdint>

namespace tessaro::depth_picture {

inline constexpr uint32_t kSkyBlue = 0xFF87CEEB;
inline constexpr uint32_t kNavy = 0xFF000080;
inline constexpr uint32_t kBlue = 0xFF0000FF;
inline constexpr uint32_t kGrey = 0xFF808080;
inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kCyan = 0xFF00FFFF;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kBeamFill = 0x64FFFFFF;

// "Water", "Bottom", "Ice", "Slush".
inline constexpr uint32_t kStrWater = 27767;
inline constexpr uint32_t kStrBottom = 27768;
inline constexpr uint32_t kStrIce = 27769;
inline constexpr uint32_t kStrSlush = 27770;

}  // namespace tessaro::depth_picture

// Plain geometry and colour values shared by windows and drawing (no Qt here).
#pragma once

#include <cstdint>

namespace platform::ui {

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int cx = 0;
    int cy = 0;
};

// A rectangle by its edges; right and bottom lie just outside it.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect&) const = default;
};

struct PointF {
    float x = 0;
    float y = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// 32-bit colour with alpha in the top byte: 0xAARRGGBB.
struct Color {
    uint32_t argb = 0xFF000000u;
    constexpr Color() = default;
    constexpr explicit Color(uint32_t value) : argb(value) {}
    constexpr Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
        : argb((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b) {}
    static constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color(255, r, g, b); }
    // From a 0x00BBGGRR colour reference as the settings and dialogs store them.
    static constexpr Color FromColorRef(uint32_t ref) {
        return Color(255, uint8_t(ref), uint8_t(ref >> 8), uint8_t(ref >> 16));
    }
    constexpr uint8_t A() const { return uint8_t(argb >> 24); }
    constexpr uint8_t R() const { return uint8_t(argb >> 16); }
    constexpr uint8_t G() const { return uint8_t(argb >> 8); }
    constexpr uint8_t B() const { return uint8_t(argb); }
    bool operator==(const Color&) const = default;
};

// Standard command ids of dialog buttons and message boxes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdClose = 8;
inline constexpr int kIdHelp = 9;

}  // namespace platform::ui

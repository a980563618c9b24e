// The countdown ring's pixels: which segments take which colour for a count and a total,
// and the hole in the middle of the ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ui/timer_window.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

const CountdownColours kColours{ui::Color(0xFFFFFFFFu), ui::Color(0xFFDCDCDCu),
                                ui::Color(0xFF0000FFu), ui::Color(0xFFFF0000u)};

// The colour in the middle of segment j of count, at the radius (pixels from the centre).
ui::Color SegmentPixel(const ui::Bitmap& b, int32_t count, int32_t j, double radius) {
    const double share = 360.0 / count;
    const double angle = (270.0 - j * share + 0.4 * share) * M_PI / 180.0;
    const double cx = b.Width() / 2.0, cy = b.Height() / 2.0;
    return b.GetPixel(int(cx + radius * std::cos(angle)), int(cy + radius * std::sin(angle)));
}

// 'R' remaining, 'D' done, 'O' overdue, 'B' background, per segment in ring order.
std::string Segments(int32_t remaining, int32_t total, int32_t count, double radius = 35) {
    ui::Bitmap b(100, 100);
    DrawCountdown(b, kColours, remaining, total);
    std::string s;
    for (int32_t j = 0; j < count; ++j) {
        const ui::Color c = SegmentPixel(b, count, j, radius);
        s += c == kColours.remaining    ? 'R'
             : c == kColours.done       ? 'D'
             : c == kColours.overdue    ? 'O'
             : c == kColours.background ? 'B'
                                        : '?';
    }
    return s;
}

TEST(TimerWindowTest, SegmentColoursFollowTheCount) {
    struct Row {
        int32_t remaining, total;
        const char* segments;
    };
    const Row rows[] = {
        {3, 10, "RRRDDDDDDD"},   // from the top, counter-clockwise
        {12, 10, "RRRRRRRRRR"},  // more than the total: all still to go
        {10, 10, "RRRRRRRRRR"}, {0, 10, "DDDDDDDDDD"},
        {-3, 10, "DDDDDDOOOO"},  // overdue: the last four
    };
    for (const Row& row : rows)
        EXPECT_EQ(Segments(row.remaining, row.total, row.total), row.segments)
            << row.remaining << " of " << row.total;
    // Total 0: only the background, wherever the ring would be.
    EXPECT_EQ(Segments(0, 0, 8), "BBBBBBBB");
    ui::Bitmap b(100, 100);
    DrawCountdown(b, kColours, 5, 0);
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 100; x += 7)
            ASSERT_EQ(b.GetPixel(x, y), kColours.background) << x << "," << y;
}

TEST(TimerWindowTest, TheHoleIsTheEllipseOfTheMiddleFortyPercent) {
    // 100 x 100: the hole is the circle of the 40 x 40 square at 30 .. 70.
    EXPECT_EQ(Segments(3, 10, 10, 18), "BBBBBBBBBB");
    EXPECT_EQ(Segments(3, 10, 10, 22), "RRRDDDDDDD");
    ui::Bitmap b(100, 100);
    DrawCountdown(b, kColours, 3, 10);
    EXPECT_EQ(b.GetPixel(50, 50), kColours.background);
    // Between two segments the gap shows the background: segment 0 ends at 270 + 28.8.
    const double gap = (270.0 + 32.4) * M_PI / 180.0;
    EXPECT_EQ(b.GetPixel(int(50 + 40 * std::cos(gap)), int(50 + 40 * std::sin(gap))),
              kColours.background);
    // The window draws the same picture at its own size.
    TimerWindow w;
    w.colours = kColours;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 64, 64}, TimerWindow::kWindowName, 0));
    w.SetCountdown(-3, 10);
    ASSERT_EQ(w.Picture().Width(), w.GetClientRect().Width());
    EXPECT_EQ(w.Picture().GetPixel(32, 32), kColours.background);
}

// Set on every event of a live measurement, the ring is drawn again only when its count
// or its colours changed: a new colour with the count unchanged still shows.
TEST(TimerWindowTest, ARepeatedCountKeepsThePictureAndNewColoursRedrawIt) {
    TimerWindow w;
    w.colours = kColours;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 100, 100}, TimerWindow::kWindowName, 0));
    ASSERT_EQ(w.GetClientRect().Width(), 100);
    w.SetCountdown(3, 10);
    EXPECT_EQ(SegmentPixel(w.Picture(), 10, 0, 35), kColours.remaining);
    w.SetCountdown(3, 10);
    EXPECT_EQ(SegmentPixel(w.Picture(), 10, 0, 35), kColours.remaining);
    w.SetCountdown(2, 10);
    EXPECT_EQ(SegmentPixel(w.Picture(), 10, 2, 35), kColours.done) << "a new count is drawn";
    const ui::Color green(0xFF00FF00u);
    w.colours.remaining = green;
    w.SetCountdown(2, 10);
    EXPECT_EQ(SegmentPixel(w.Picture(), 10, 0, 35), green) << "new colours are drawn";
}

}  // namespace
}  // namespace tessaro

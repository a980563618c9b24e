// TimerWindow: a countdown drawn as a ring of equal segments, one per unit of a total,
// starting at the top and running counter-clockwise: the units still to go in one
// colour, those done in another, and once the count runs past zero the overdue part in
// a third. The SMBA test dialog embeds one and sets its count on every sample.
//
// The picture is drawn off-screen when SetCountdown changes the count (or the colours
// changed since it was drawn) and copied on paint: a caller may set the count on every
// event of a live measurement without redrawing an unchanged ring each time. DrawRing
// draws it into any bitmap (tests read its pixels). User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

struct CountdownColours {
    platform::ui::Color background{0xFF000000u};
    platform::ui::Color done{0xFF000000u};
    platform::ui::Color remaining{0xFF000000u};
    platform::ui::Color overdue{0xFF000000u};
    bool operator==(const CountdownColours&) const = default;
};

// The countdown's picture over the whole bitmap: the background, then for a total above
// 0 the ring between the ellipse of the bitmap and that of its middle 40 % (the sides cut
// by 30 % of the width and height, whole pixels).
void DrawCountdown(platform::ui::Bitmap& target, const CountdownColours& colours, int32_t remaining,
                   int32_t total);

class TimerWindow final : public platform::ui::Window {
public:
    static constexpr const char* kWindowName = "TimerWindow";

    TimerWindow() = default;
    ~TimerWindow() override;

    // Stores the count and redraws at once, unless the picture shown already is of this
    // count in these colours.
    void SetCountdown(int32_t remaining, int32_t total);
    int32_t Remaining() const { return remaining_; }
    int32_t Total() const { return total_; }
    const platform::ui::Bitmap& Picture() const { return bitmap_; }

    CountdownColours colours;

protected:
    void OnPaint(platform::ui::Graphics& g) override;
    void OnSize(int width, int height) override;

private:
    void Render();

    platform::ui::Bitmap bitmap_;
    CountdownColours drawnColours_;  // the colours of bitmap_
    int32_t remaining_ = 0;
    int32_t total_ = 0;
};

}  // namespace tessaro

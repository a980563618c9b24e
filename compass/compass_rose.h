// The compass rose of a calibration dialog, without its window: a round gauge cut into
// sectors of a fixed angular step that count how often the compass pointed into each,
// so the user sees which headings a run has covered. In the pitch and roll modes the
// angle is folded onto a half circle (-90 to 90 degrees) and, with all four expected
// limits set, a sector whose folded angle lies outside them is marked out of range.
// The rose also knows its screen geometry (the polar points the spokes and the pointer
// are drawn between) and the pies that paint its sectors, so the window only draws.
//
// Pure computation; one thread at a time. Angles are radians unless a name says degrees.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

struct RosePoint {
    float x = 0;
    float y = 0;
};

// One painted sector: a pie of the rose's circle, angles in degrees clockwise from the
// x axis (screen coordinates, y down), and the ARGB colour of its brush.
struct RosePie {
    float startDegrees = 0;
    float sweepDegrees = 0;
    uint32_t argb = 0;
};

// What the rose draws over its sectors: tick segments from starts[i] to ends[i] and the
// pointer from pointerFrom to pointerTo.
struct RoseSegments {
    std::vector<RosePoint> starts;
    std::vector<RosePoint> ends;
    RosePoint pointerFrom;
    RosePoint pointerTo;
};

class CompassRose {
public:
    enum Mode : int32_t { kHeading = 0, kPitch = 1, kRoll = 2 };
    static constexpr int32_t kUnsetLimit = -9999;
    static constexpr int32_t kDefaultStep = 4;
    // Sector counts: 0 not visited, 1 once, 2 or more repeatedly, -1 out of range.
    static constexpr int32_t kOutOfRange = -1;
    static constexpr uint32_t kOnceArgb = 0xFF20B2AA;
    static constexpr uint32_t kRepeatedArgb = 0xFF006400;
    static constexpr uint32_t kOutOfRangeArgb = 0xFFFF0000;

    // No sectors until ResetSectors; step 4, heading mode, no limits.
    CompassRose() = default;

    // Whole degrees, 1 to 360; other values are refused (false, unchanged). The sectors
    // follow at the next ResetSectors.
    bool SetStep(int32_t degrees);
    int32_t Step() const { return step_; }
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }
    // Pitch minimum, pitch maximum, roll minimum, roll maximum in whole degrees.
    void SetLimits(int32_t pitchMin, int32_t pitchMax, int32_t rollMin, int32_t rollMax);
    bool LimitsSet() const;

    // 360 / step zero counts.
    void ResetSectors();
    // Counts the angle in its sector (see the source for the pitch and roll fold) and
    // answers the sector's count (0 when nothing was counted). A heading of 2 pi or any
    // angle outside one turn wraps into the sectors and the index never passes the last
    // sector; an angle that is no number is not counted.
    int32_t AddHeading(double radians);
    double LastHeading() const { return last_; }
    const std::vector<int32_t>& Sectors() const { return sectors_; }

    // The angle in degrees (0 to 360) folded onto -90 to 90: above 180 it turns negative,
    // then above 90 it loses 180 and below -90 gains 180.
    static double FoldDegrees(double degrees360);

    // ---- geometry over a client area of width x height pixels ----
    void SetClientSize(int32_t width, int32_t height);
    // The angle as drawn: a + 1.570795 in roll mode, -(a + 1.570795) in pitch mode.
    double DisplayAngle(double radians) const;
    // The point at fraction r of the radius on the far side of the centre.
    RosePoint PolarToScreen(double radians, double r) const;
    // The point d pixels beyond the rim on the angle's side.
    RosePoint PolarToScreenOutside(double radians, double d) const;
    // The rectangle the sectors and the circle fill: left, top, width, height.
    void CircleRect(float* left, float* top, float* width, float* height) const;
    // The pies of the visited sectors in sector order (pitch and roll: each with its
    // opposite pie after it).
    std::vector<RosePie> SectorPies() const;

private:
    int32_t step_ = kDefaultStep;
    int32_t mode_ = kHeading;
    double last_ = 0;
    std::vector<int32_t> sectors_;
    int32_t limits_[4] = {kUnsetLimit, kUnsetLimit, kUnsetLimit, kUnsetLimit};
    int32_t cx_ = 0;
    int32_t cy_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The twelve spokes and the pointer of a rose at the angle: spokes every 30 degrees from
// 0.2 of the radius on the far side to 5 pixels beyond the rim (8 at multiples of 90);
// the pointer from the point at fraction of the radius opposite the angle to the rim at
// the angle (fraction 0.2: a needle; 1.0: a diameter through the centre).
RoseSegments RoseSpokesAndPointer(const CompassRose& rose, double radians, double fraction);

}  // namespace tessaro

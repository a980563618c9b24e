/*
 * Turns compass angles into counts per sector and into the shapes that show them. AddHeading finds
 * the sector of an angle, then either counts it or, in pitch and roll mode with limits, marks it
 * out of range; SectorPies later reads those counts as coloured pies. The counting side needs
 * ResetSectors first, and again after a change of step. The drawing side depends on SetClientSize,
 * which fixes the centre and radius that both polar functions share with RoseSpokesAndPointer.
 */
#include "compass/compass_rose.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The rose's own constants: degrees per radian taken as 180 / 3.14159 and a quarter
// turn as 1.570795, so the sectors and the drawing agree with what earlier versions
// showed for the same headings.
constexpr double kDegreesPerRadian = 57.295827908797776;
constexpr double kQuarterTurn = 1.570795;
constexpr double kSpokePi = 3.14159;
// Neighbouring pies overlap by this much on each side so no seam shows.
constexpr float kPieOverlap = 0.3f;

}  // namespace

// The lower bound of 1 keeps the divisions by step_ defined, and the upper bound of 360 leaves at
// least one sector.
bool CompassRose::SetStep(int32_t degrees) {
    if (degrees < 1 || degrees > 360) return false;
    step_ = degrees;
    return true;
}

void CompassRose::SetLimits(int32_t pitchMin, int32_t pitchMax, int32_t rollMin, int32_t rollMax) {
    limits_[0] = pitchMin;
    limits_[1] = pitchMax;
    limits_[2] = rollMin;
    limits_[3] = rollMax;
}

// A single unset limit turns range checking off for pitch and roll alike, so setting only the
// pitch pair leaves AddHeading counting plainly.
bool CompassRose::LimitsSet() const {
    for (int32_t l : limits_)
        if (l == kUnsetLimit) return false;
    return true;
}

// The division drops any remainder: step 4 gives 90 sectors, while step 7 gives 51 that span 357
// degrees, and AddHeading wraps the last 3 degrees to sector 0.
void CompassRose::ResetSectors() { sectors_.assign(size_t(360 / step_), 0); }

// Worked values: 350 becomes -10, 100 becomes -80, and 200 goes through -160 to 20.
double CompassRose::FoldDegrees(double degrees360) {
    double c = degrees360;
    if (c > 180) c -= 360;
    if (c > 90) c -= 180;
    else if (c < -90) c += 180;
    return c;
}

int32_t CompassRose::AddHeading(double radians) {
    // Stored before the checks, so LastHeading reports even an angle that is not counted.
    last_ = radians;
    if (sectors_.empty() || !std::isfinite(radians)) return 0;
    double deg = radians * kDegreesPerRadian;
    // -10 degrees becomes 350, which at step 4 falls into sector 87.
    if (deg < 0) deg += 360;
    // 2 pi (which the compass-angle function can return) gives 360 degrees, one past the
    // last sector; it and any angle beyond one turn wrap round.
    const int64_t count = int64_t(sectors_.size());
    int64_t index = int64_t(std::trunc(std::fmod(deg, 360.0))) / step_;
    // The double remainder brings a negative index, left by angles below minus one turn, back into
    // 0 to count - 1.
    index = std::clamp<int64_t>(((index % count) + count) % count, 0, count - 1);
    int32_t& sector = sectors_[size_t(index)];
    if ((mode_ != kPitch && mode_ != kRoll) || !LimitsSet()) return ++sector;
    const double c = FoldDegrees(deg);
    const int32_t lower = mode_ == kPitch ? limits_[0] : limits_[2];
    const int32_t upper = mode_ == kPitch ? limits_[1] : limits_[3];
    // Both limits are inclusive and compared with the unrounded angle, so 30.5 is already outside
    // an upper limit of 30.
    if (c >= lower && c <= upper) ++sector;
    else sector = kOutOfRange;
    return sector;
}

void CompassRose::SetClientSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    // cx_ also serves as the radius in both polar functions, so the spokes meet the rim all round
    // only in a square client area.
    cx_ = (width - 2) / 2;
    cy_ = (height - 2) / 2;
}

double CompassRose::DisplayAngle(double radians) const {
    if (mode_ == kRoll) return radians + kQuarterTurn;
    if (mode_ == kPitch) return -(radians + kQuarterTurn);
    return radians;
}

// The signs are the reverse of those in PolarToScreenOutside, which puts the point across the
// centre. With a 202 by 202 client, heading 0 and r = 0.2 give (100, 120), below the centre, while
// the outside function with d = 0 gives (100, 0).
RosePoint CompassRose::PolarToScreen(double radians, double r) const {
    const double a = DisplayAngle(radians);
    const double radius = cx_;
    return {float(cx_ - std::trunc(std::sin(a) * radius * r)),
            float(cy_ + std::trunc(std::cos(a) * radius * r))};
}

RosePoint CompassRose::PolarToScreenOutside(double radians, double d) const {
    const double a = DisplayAngle(radians);
    const double radius = cx_ + d;
    return {float(cx_ + std::trunc(std::sin(a) * radius)),
            float(cy_ - std::trunc(std::cos(a) * radius))};
}

void CompassRose::CircleRect(float* left, float* top, float* width, float* height) const {
    *left = 1;
    *top = 1;
    *width = float(width_ - 2);
    *height = float(height_ - 2);
}

std::vector<RosePie> CompassRose::SectorPies() const {
    std::vector<RosePie> pies;
    const bool folded = mode_ == kPitch || mode_ == kRoll;
    // The second condition stops at a full turn when the step was raised without ResetSectors.
    for (size_t i = 0; i < sectors_.size() && int64_t(i) * step_ < 360; ++i) {
        const int32_t count = sectors_[i];
        if (count == 0) continue;
        const uint32_t argb = count == kOutOfRange ? kOutOfRangeArgb
                              : count == 1         ? kOnceArgb
                                                   : kRepeatedArgb;
        const float s = float(int64_t(i) * step_);
        // Pie angles start at the x axis, so heading 0, drawn at the top, needs -90.
        const float start = mode_ == kPitch ? -s : mode_ == kRoll ? s : s - 90;
        // At step 4 the first heading pie starts at -90.3 and sweeps 4.6 degrees.
        pies.push_back({start - kPieOverlap, float(step_) + 2 * kPieOverlap, argb});
        if (folded) pies.push_back({start - 180, float(step_), argb});
    }
    return pies;
}

RoseSegments RoseSpokesAndPointer(const CompassRose& rose, double radians, double fraction) {
    RoseSegments out;
    for (int d = 0; d < 360; d += 30) {
        const double a = d * kSpokePi / 180;
        out.starts.push_back(rose.PolarToScreen(a, 0.2));
        out.ends.push_back(rose.PolarToScreenOutside(a, d % 90 == 0 ? 8 : 5));
    }
    out.pointerFrom = rose.PolarToScreen(radians, fraction);
    out.pointerTo = rose.PolarToScreenOutside(radians, 0);
    return out;
}

}  // namespace tessaro

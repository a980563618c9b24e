/*
 * Converts four integer beam velocities to XYZ or ENU velocities with fixed-point matrices.
 * SolveThreeBeam comes first, and its result s goes on to the transformation, which must know
 * whether a beam was filled in. Products are summed at full scale in 64 bits and scaled back at
 * the end, so small fractions are not lost between the matrices. Only GpsHeadingWatch keeps state
 * from sample to sample.
 */
#include "processing/earth_transform.h"

#include <cmath>

#include "base/numeric.h"
#include "base/text.h"
#include "records/sample_data.h"

namespace tessaro {

namespace {


// a x b + c in 64 bits, wrapping instead of overflowing: matrices and beams come from
// the instrument or a file, and no real one comes near the limits.
int64_t MulAdd(int64_t a, int64_t b, int64_t c) {
    return int64_t(uint64_t(a) * uint64_t(b) + uint64_t(c));
}

int64_t Row(const int32_t m[16], int r, const int16_t beams[4]) {
    int64_t sum = 0;
    for (int i = 0; i < 4; ++i) sum = MulAdd(m[r * 4 + i], beams[i], sum);
    return sum;
}

// x / 2^n, scaled by the ratio, rounded half away from zero; exact integer rounding for
// a ratio of 1.
int32_t ScaleBack(int64_t x, int n, double ratio) {
    // The integer path keeps all 64 bits, whereas a double holds only 53 bits of x exactly.
    if (ratio == 1.0) return int32_t(RoundShiftAway(x, n));
    return int32_t(RoundToInt64(ratio * std::ldexp(double(x), -n)));
}

}  // namespace

int SolveThreeBeam(bool enable, int16_t marker, int16_t beams[4], const int32_t matrix[16]) {
    int missing = -1;
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        if (beams[i] == marker) {
            ++count;
            missing = i;
        }
    }
    if (count == 0) return 2;
    if (!enable || count > 1) return 0;
    // Row 3 gives the error velocity, so this is the weight of the missing beam in it.
    const int64_t divisor = matrix[12 + missing];
    if (divisor == 0) return 0;
    int64_t sum = 0;
    for (int j = 0; j < 4; ++j) {
        if (j != missing) sum = MulAdd(beams[j], matrix[12 + j], sum);
    }
    // With row 3 proportional to 1, -1, 1, -1 and beams 100, missing, 50, 30 the sum is 120 and
    // the beam becomes -120 / -1 = 120; the error velocity is then 100 - 120 + 50 - 30 = 0.
    beams[missing] = int16_t(-sum / divisor);
    return 1;
}

bool GpsHeadingWatch::Update(uint16_t gpsHeading) {
    if (gpsHeading != kNoGpsHeading) {
        heading_ = gpsHeading;
        count_ = 0;
        return false;
    }
    // With a limit of 2, the first two samples without a heading return false (count 1, then 2)
    // and the third returns true. The state is then the same as after Reset.
    if (count_ >= limit_ || heading_ == kNoGpsHeading) {
        count_ = limit_;
        heading_ = kNoGpsHeading;
        return true;
    }
    ++count_;
    return false;
}

float HeadingOffset(const SetupBlock& setup) {
    const double degrees = setup.headingSource == 1
                               ? double(setup.headingCorrection) + double(setup.magneticDeclination)
                               : double(setup.hdtHeadingCorrection);
    return float(degrees * kDegreesToRadians);
}

void MakeTiltedInstrumentMatrix(int16_t pitch, int16_t roll, const int32_t instrument[16],
                                int32_t m[16]) {
    int32_t tilt3[9];
    int32_t tilt4[16];
    // The heading plays no part in the tilt matrix.
    MakeTiltMatrixFixed(0.0, pitch * 0.01 * kDegreesToRadians, roll * 0.01 * kDegreesToRadians,
                        tilt3, kFixedFractionBits);
    Matrix3ToMatrix4Fixed(tilt3, tilt4);
    // The tilt stands on the left, so beams pass through the instrument matrix first and are
    // tilted afterwards.
    MulMatrix4Fixed(tilt4, instrument, m, kFixedFractionBits);
}

int64_t RoundShiftAway(int64_t x, int n) {
    const bool negative = x < 0;
    // Negating as unsigned gives the right magnitude even for the smallest int64, where a signed
    // negation would overflow.
    const uint64_t magnitude = negative ? 0 - uint64_t(x) : uint64_t(x);
    // The second term is the highest bit shifted out, worth one half. For n = 18, 393216 (1.5)
    // gives 1 + 1 = 2, and -393216 gives -2.
    const uint64_t rounded = (magnitude >> n) + ((magnitude >> (n - 1)) & 1);
    return negative ? -int64_t(rounded) : int64_t(rounded);
}

void TransformBeamsXyz(const int32_t m[16], const int16_t beams[4], int s, int32_t out[4],
                       double ratio) {
    for (int r = 0; r < 3; ++r) out[r] = ScaleBack(Row(m, r, beams), kFixedFractionBits, ratio);
    // A solved beam was chosen to make the error velocity zero, so the computed value would say
    // nothing about the measurement.
    out[3] = s == 1 ? kSampleInvalidSigned : ScaleBack(Row(m, 3, beams), kFixedFractionBits, ratio);
}

EarthRotation MakeEarthRotation(const int32_t earth[16], float headingOffset) {
    EarthRotation rotation;
    // Only the pointer is kept: the earth matrix must outlive the rotation.
    rotation.earth = earth;
    rotation.earthIsZero = true;
    for (int i = 0; i < 16; ++i) {
        if (earth[i] != 0) rotation.earthIsZero = false;
    }
    rotation.cosOffset = std::cos(headingOffset);
    rotation.sinOffset = std::sin(headingOffset);
    return rotation;
}

void TransformBeamsEnu(const int32_t instrument[16], const EarthRotation& rotation,
                       const int16_t beams[4], int s, int32_t out[4], double ratio) {
    int64_t x[4];
    for (int r = 0; r < 4; ++r) x[r] = Row(instrument, r, beams);
    // Without an earth matrix the heading offset is not applied either, and x carries 18 fraction
    // bits instead of 36.
    if (rotation.earthIsZero || rotation.earth == nullptr) {
        for (int r = 0; r < 3; ++r) out[r] = ScaleBack(x[r], kFixedFractionBits, ratio);
    } else {
        int64_t enu[3];
        for (int r = 0; r < 3; ++r) {
            int64_t sum = 0;
            for (int c = 0; c < 3; ++c) sum = MulAdd(rotation.earth[r * 4 + c], x[c], sum);
            enu[r] = sum;
        }
        // The user's heading offset turns east and north, in single precision.
        const float e = float(enu[0]);
        const float n = float(enu[1]);
        // A positive offset turns the velocity clockwise: at 90 degrees a purely northward
        // velocity comes out as east.
        const int64_t east = RoundToInt64(double(e * rotation.cosOffset + n * rotation.sinOffset));
        const int64_t north = RoundToInt64(double(n * rotation.cosOffset - e * rotation.sinOffset));
        constexpr int kBits = 2 * kFixedFractionBits;
        out[0] = ScaleBack(east, kBits, ratio);
        out[1] = ScaleBack(north, kBits, ratio);
        out[2] = ScaleBack(enu[2], kBits, ratio);
    }
    out[3] = s == 1 ? kSampleInvalidSigned : ScaleBack(x[3], kFixedFractionBits, ratio);
}

}  // namespace tessaro

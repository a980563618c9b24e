// The fixed-point steps that turn four beam velocities into instrument (XYZ) or earth
// (ENU) velocities with the instrument's own matrices: filling in one missing beam from
// the other three, the tilt-corrected instrument matrix, the two transformations and
// the heading offset the user adds in ENU, and the watch that bridges a missing GPS
// compass heading for a few samples. The navigation processor uses them for the bottom
// track and every profile cell; they are free so that other per-sample processing can
// share them with its own limits.
//
// Matrices are row-major 4 x 4 int32 with 18 fraction bits (1.0 = 262144); beam
// velocities are int16 with 32767 as the invalid marker. Sums of products are formed in
// 64 bits (wrapping, never undefined, for values no instrument sends) and scaled back
// rounding halves away from zero. Pure computation; a GpsHeadingWatch belongs to its
// owner, who uses it on one thread.
#pragma once

#include <cstdint>

#include "processing/setup_block.h"

namespace tessaro {

inline constexpr uint16_t kNoGpsHeading = 0xFFFF;

// Replaces the one beam equal to the marker so that the error velocity (row 3 of the
// matrix) becomes zero: beam m = -(sum over the other beams j of beam j x matrix[3][j])
// / matrix[3][m], the quotient truncated toward zero and kept as 16 bits. Returns 2
// when no beam equals the marker (whatever the flag); 0, with the beams unchanged, when
// the flag is off, two or more beams equal the marker or matrix[3][m] is 0; 1 after
// replacing the beam.
int SolveThreeBeam(bool enable, int16_t marker, int16_t beams[4], const int32_t matrix[16]);

// Bridges a missing GPS compass heading for up to `limit` samples. Update is given the
// sample's GPS heading (0.01 degree, kNoGpsHeading when none) and answers the heading
// lost flag: false when a heading came, or one was remembered and fewer than `limit`
// samples have passed without one since; true otherwise (the remembered heading is then
// forgotten). A new watch (and Reset) starts lost: count = limit, nothing remembered.
class GpsHeadingWatch {
public:
    explicit GpsHeadingWatch(uint16_t limit) : limit_(limit) { Reset(); }

    void Reset() {
        count_ = limit_;
        heading_ = kNoGpsHeading;
    }
    bool Update(uint16_t gpsHeading);

    uint16_t Count() const { return count_; }
    // The remembered heading, kNoGpsHeading when none.
    uint16_t Heading() const { return heading_; }

private:
    uint16_t limit_;
    uint16_t count_ = 0;
    uint16_t heading_ = kNoGpsHeading;
};

// The heading offset turned into ENU velocities, in radians (single precision):
// headingCorrection + magneticDeclination with heading source 1 (the compass), else
// hdtHeadingCorrection.
float HeadingOffset(const SetupBlock& setup);

// M = tilt x instrument: the tilt matrix of pitch and roll (0.01 degree) with 18
// fraction bits widened to 4 x 4, times the instrument matrix, rounded back to 18 bits.
void MakeTiltedInstrumentMatrix(int16_t pitch, int16_t roll, const int32_t instrument[16],
                                int32_t m[16]);

// x / 2^n rounded to the nearest, halves away from zero (n from 1 to 62).
int64_t RoundShiftAway(int64_t x, int n);

// XYZ velocities of four beams (already through SolveThreeBeam, whose result is s):
// out[r] = round(sum over i of m[r][i] x beam i, / 2^18) for r = 0 to 2; out[3] is the
// error velocity the same way, or 32767 when a beam was solved (s = 1). A ratio other
// than 1 (the sound-speed correction) scales each sum before it is rounded.
void TransformBeamsXyz(const int32_t m[16], const int16_t beams[4], int s, int32_t out[4],
                       double ratio = 1.0);

// What the ENU transformation of one sample needs beside the beams.
struct EarthRotation {
    const int32_t* earth = nullptr;  // the sample's earth matrix, 18 fraction bits
    bool earthIsZero = true;         // all 16 words 0: the instrument velocities are kept
    float cosOffset = 1;             // of the heading offset
    float sinOffset = 0;
};
// The rotation of a sample: the earth matrix tested for zero once, cos and sin of the
// heading offset in single precision.
EarthRotation MakeEarthRotation(const int32_t earth[16], float headingOffset);

// ENU velocities of four beams: the instrument velocities x = instrument x beams; with a
// zero earth matrix out[0..2] = round(x / 2^18); otherwise E', N', U' = rows 0 to 2 of
// the earth matrix times x (36 fraction bits), E and N turned by the heading offset in
// single precision, out = round(E / 2^36), round(N / 2^36), round(U' / 2^36). out[3] is
// the error velocity, or 32767 when a beam was solved (s = 1). A ratio other than 1
// scales each value before its final rounding.
void TransformBeamsEnu(const int32_t instrument[16], const EarthRotation& rotation,
                       const int16_t beams[4], int s, int32_t out[4], double ratio = 1.0);

}  // namespace tessaro

/*
 * Computes sound speeds, compass angles and the rotation, tilt and beam matrices in floating and
 * fixed point, and implements the small dense Matrix that the beam fit uses. Arrays hold matrices
 * row by row, and angles are in radians. The instrument-to-earth path starts from the fixed-point
 * rotation, transposes it and turns it for the mounting. The beam path runs from BeamVectors
 * through LeastSquares and ErrorRow to BeamRows, whose rows the BeamTransform functions convert
 * and then mount. The functions share no changing state.
 */
#include "base/numeric.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/text.h"

namespace tessaro {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scales x by 2^n before rounding: with n = 14, 0.5 becomes 8192.
int32_t Fixed(double x, int n) { return RoundToInt(std::ldexp(x, n)); }

// The factors of the rotation: heading from north turned into the angle from east, pitch
// corrected for roll.
struct RotationFactors {
    double cH, sH, cP, sP, cR, sR;
};

// With no roll the corrected pitch h is simply -pitch, for pitches within a quarter turn. Heading
// 0 gives hh = 90 degrees and heading 90 degrees gives 0, since hh counts from east the other way
// round.
RotationFactors MakeRotationFactors(double heading, double pitch, double roll) {
    const double g = std::sin(-pitch);
    const double gs = g * std::sin(roll);
    const double h = std::asin(g * std::cos(roll) / std::sqrt(1.0 - gs * gs));
    const double hh = kPi / 2 - heading;
    return {std::cos(hh), std::sin(hh), std::cos(h), std::sin(h), std::cos(roll), std::sin(roll)};
}

// Ry(-pitch) x Rx(-roll) into a 3 x 3 double matrix.
void TiltProduct(double pitch, double roll, double t[9]) {
    const double cp = std::cos(-pitch), sp = std::sin(-pitch);
    const double cr = std::cos(-roll), sr = std::sin(-roll);
    // Ry = [[cp,0,sp],[0,1,0],[-sp,0,cp]], Rx = [[1,0,0],[0,cr,sr],[0,-sr,cr]].
    const double m[9] = {cp, -sp * sr, sp * cr, 0, cr, sr, -sp, -cp * sr, cp * cr};
    std::memcpy(t, m, sizeof m);
}

// Fills the upper-left 3 x 3 of a 4 x 4 matrix and leaves the fourth row and column as in the
// identity. With all angles zero the 3 x 3 part is [0 -1 0; 1 0 0; 0 0 1], a quarter turn, because
// heading 0 enters as 90 degrees. MakeRotationMatrixFixed repeats these nine formulas, so a sign
// changed here must change there too.
template <typename T>
void RotationDouble(double heading, double pitch, double roll, T out[16]) {
    const RotationFactors f = MakeRotationFactors(heading, pitch, roll);
    const double m[9] = {f.cP * f.cH - f.sR * f.sP * f.sH, -f.sH * f.cR, f.sP * f.cH + f.sR * f.sH * f.cP,
                         f.sH * f.cP + f.sR * f.sP * f.cH, f.cR * f.cH,  f.sP * f.sH - f.sR * f.cP * f.cH,
                         -f.sP * f.cR,                     f.sR,         f.cR * f.cP};
    for (int i = 0; i < 16; ++i) out[i] = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 4 + c] = T(m[r * 3 + c]);
    out[15] = 1;
}

template <typename T>
void TiltInto4(double pitch, double roll, T out[16]) {
    double t[9];
    TiltProduct(pitch, roll, t);
    for (int i = 0; i < 16; ++i) out[i] = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 4 + c] = T(t[r * 3 + c]);
    out[15] = 1;
}

// Adapts rows 1 and 2 to the mounting: 0 negates both, 2 turns rows (r0, r1, r2) into (r0, r2,
// -r1), and other values change nothing. Only twelve elements are touched, so the error row of a 4
// x 4 beam matrix stays as it is.
template <typename T>
void MountRows(T m[12], int mounting) {
    if (mounting == 0) {
        for (int c = 0; c < 4; ++c) {
            m[4 + c] = -m[4 + c];
            m[8 + c] = -m[8 + c];
        }
    } else if (mounting == 2) {
        for (int c = 0; c < 4; ++c) {
            // Saved because the next line overwrites row 1 before row 2 needs it.
            const T old1 = m[4 + c];
            m[4 + c] = m[8 + c];
            m[8 + c] = -old1;
        }
    }
}

}  // namespace

// Divides by 2^s, rounding halves upwards: with s = 1, 3 gives 2 and -3 gives -1. Adding the last
// bit shifted out does this without adding a half to x, which could overflow. The result keeps the
// low 32 bits, so a value too large wraps instead of saturating.
int32_t RoundedShift(int64_t x, int s) {
    if (s <= 0) return int32_t(uint32_t(uint64_t(x)));
    const int64_t shifted = (x >> s) + ((x >> (s - 1)) & 1);
    return int32_t(uint32_t(uint64_t(shifted)));
}

// ---- Speed of sound -----------------------------------------------------------------------

double SoundSpeedUnesco(double s, double t, double pressureDbar) {
    const double p = pressureDbar / 10.0;  // the equation takes bars
    // fabs keeps the root defined for a slightly negative salinity.
    const double sr = std::sqrt(std::fabs(s));
    const double d = 1.727e-3 - 7.9836e-6 * p;
    const double b1 = 7.3637e-5 + 1.7945e-7 * t;
    const double b0 = -1.922e-2 - 4.42e-5 * t;
    const double b = b0 + b1 * p;
    const double a3 = (-3.389e-13 * t + 6.649e-12) * t + 1.100e-10;
    const double a2 = ((7.988e-12 * t - 1.6002e-10) * t + 9.1041e-9) * t - 3.9064e-7;
    const double a1 = (((-2.0122e-10 * t + 1.0507e-8) * t - 6.4885e-8) * t - 1.2580e-5) * t + 9.4742e-5;
    const double a0 = (((-3.21e-8 * t + 2.006e-6) * t + 7.164e-5) * t - 1.262e-2) * t + 1.389;
    const double a = ((a3 * p + a2) * p + a1) * p + a0;
    const double c3 = (-2.3643e-12 * t + 3.8504e-10) * t - 9.7729e-9;
    const double c2 = (((1.0405e-12 * t - 2.5335e-10) * t + 2.5974e-8) * t - 1.7107e-6) * t + 3.1260e-5;
    const double c1 = (((-6.1185e-10 * t + 1.3621e-7) * t - 8.1788e-6) * t + 6.8982e-4) * t + 0.153563;
    const double c0 =
        ((((3.1464e-9 * t - 1.47800e-6) * t + 3.3420e-4) * t - 5.80852e-2) * t + 5.03711) * t + 1402.388;
    const double c = ((c3 * p + c2) * p + c1) * p + c0;
    // The salinity terms are s, s^1.5 and s^2. With s = 0 only c remains, which is 1402.388 at t =
    // 0 and p = 0.
    return c + (a + b * sr + d * s) * s;
}

// A short polynomial whose salinity term vanishes at s = 35: there, t = 10 and z = 0 give 1449.2 +
// 46 - 5.5 + 0.29 = 1489.99.
double SoundSpeedMedwin(double s, double t, double z) {
    return 1449.2 + 4.6 * t - 0.055 * t * t + 0.00029 * t * t * t + (1.34 - 0.01 * t) * (s - 35.0) +
           0.016 * z;
}

// ---- Compass angles -------------------------------------------------------------------------

void ComputeCompassAngles(int mounting, const int32_t* w, double out[3]) {
    // w is read as three triples, of which w[0] and w[3] are not needed. The mounting changes the
    // second and third component of each triple just as MountRows changes rows 1 and 2.
    double x1 = w[1], y1 = w[2], x2 = w[4], y2 = w[5], z = w[6], p = w[7], q = w[8];
    if (mounting == 0) {
        x1 = -x1, y1 = -y1, x2 = -x2, y2 = -y2, p = -p, q = -q;
    } else if (mounting == 2) {
        // Converted to double before negating, since the lowest int32_t has no positive
        // counterpart.
        x1 = w[2], y1 = -double(w[1]), x2 = w[5], y2 = -double(w[4]), p = w[8], q = -double(w[7]);
    }
    // Gives the root the sign of q, so both tilt angles cover the full circle: for mounting 1 with
    // z = p = 0, q = 1 gives 0 and q = -1 gives pi.
    const double sign = q < 0 ? -1.0 : 1.0;
    // atan2 answers -pi to pi; adding pi moves the heading to 0 to 2 pi.
    out[0] = std::atan2(y2 * p - x2 * q, x1 * q - y1 * p) + kPi;
    out[1] = std::atan2(z, sign * std::sqrt(p * p + q * q));
    out[2] = std::atan2(p, sign * std::sqrt(z * z + q * q));
}

// Acts only when flag is 0 and leaves the heading alone. Angles near a half turn come back near
// zero: 3.0 becomes about 0.14 in angles[1] and -0.14 in angles[2], and -3.0 the reverse.
void ReflectAngles(int flag, double angles[3]) {
    if (flag != 0) return;
    const double a = angles[1], b = angles[2];
    angles[1] = a >= 0 ? kPi - a : -a - kPi;
    angles[2] = b >= 0 ? b - kPi : b + kPi;
}

// ---- Fixed-point products -----------------------------------------------------------------

void MulMatrix4Fixed(const int32_t a[16], const int32_t b[16], int32_t out[16], int n) {
    // Collected in a scratch array, so out may be a or b.
    int32_t r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 4; ++k) sum += int64_t(a[i * 4 + k]) * b[k * 4 + j];
            // Each product carries 2n fraction bits and the shift returns to n. Shifting the whole
            // sum rounds once per element, not once per product. With n = 14, 16384 x 16384 >> 14
            // is 16384 again, 1.0 x 1.0.
            r[i * 4 + j] = RoundedShift(sum, n);
        }
    std::memcpy(out, r, sizeof r);
}

void MulMatrix3Fixed(const int32_t a[9], const int32_t b[9], int32_t out[9], int n) {
    int32_t r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k) sum += int64_t(a[i * 3 + k]) * b[k * 3 + j];
            r[i * 3 + j] = RoundedShift(sum, n);
        }
    std::memcpy(out, r, sizeof r);
}

void MulMatrix3Fixed16(const int16_t a[9], const int32_t b[9], int16_t out[9], int n) {
    int16_t r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k) sum += int64_t(a[i * 3 + k]) * b[k * 3 + j];
            // Keeps the low 16 bits, so results outside the int16_t range wrap: 40000 becomes
            // -25536.
            r[i * 3 + j] = int16_t(uint16_t(uint32_t(RoundedShift(sum, n))));
        }
    std::memcpy(out, r, sizeof r);
}

void MulMatrix4VectorFixed(const int32_t v[4], const int32_t m[16], int32_t out[4], int n) {
    MulMatrixVectorFixed(v, m, 4, n, out);
}

// Treats v as a column: element i is row i of m times v. m must hold count x count elements, and a
// count of zero or less writes nothing.
int MulMatrixVectorFixed(const int32_t* v, const int32_t* m, int count, int n, int32_t* out) {
    // The result goes through a scratch copy, so out may be v; the usual sizes (up to
    // 4 x 4) stay on the stack.
    constexpr int kStackCount = 16;
    int32_t small[kStackCount];
    std::vector<int32_t> large;
    int32_t* r = small;
    if (count > kStackCount) {
        large.resize(size_t(count));
        r = large.data();
    }
    for (int i = 0; i < count; ++i) {
        int64_t sum = 0;
        for (int k = 0; k < count; ++k) sum += int64_t(m[i * count + k]) * v[k];
        r[i] = RoundedShift(sum, n);
    }
    // Copied only after the last row, because each row reads the whole of v.
    for (int i = 0; i < count; ++i) out[i] = r[i];
    return count;
}

void MulMatrix4VectorFloat(const float v[4], const float m[16], float out[4]) {
    float r[4];
    for (int i = 0; i < 4; ++i) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * v[k];
        r[i] = sum;
    }
    std::memcpy(out, r, sizeof r);
}

// m4 must not overlap m3, as it is cleared before m3 is read. The corner is one in fixed point, so
// m3 must use that same scale.
void Matrix3ToMatrix4Fixed(const int32_t m3[9], int32_t m4[16]) {
    for (int i = 0; i < 16; ++i) m4[i] = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m4[r * 4 + c] = m3[r * 3 + c];
    m4[15] = kFixedOne;
}

void Matrix3ToMatrix4Float(const float m3[9], float m4[16]) {
    for (int i = 0; i < 16; ++i) m4[i] = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m4[r * 4 + c] = m3[r * 3 + c];
    m4[15] = 1.0f;
}

void Matrix4FloatToFixed(const float f[16], int32_t m[16]) {
    for (int i = 0; i < 16; ++i) m[i] = Fixed(f[i], kFixedFractionBits);
}

void MountRowsFloat(float m[12], int mounting) { MountRows(m, mounting); }
void MountRowsFixed(int32_t m[12], int mounting) { MountRows(m, mounting); }

// ---- Rotation and tilt matrices --------------------------------------------------------------

void MakeRotationMatrixFixed(double heading, double pitch, double roll, int32_t out[9], int n) {
    // Rounds the six factors to n bits first and multiplies them as integers, so the last bits can
    // differ from rounding the double matrix.
    const RotationFactors f = MakeRotationFactors(heading, pitch, roll);
    const int64_t cH = Fixed(f.cH, n), sH = Fixed(f.sH, n), cP = Fixed(f.cP, n), sP = Fixed(f.sP, n),
                  cR = Fixed(f.cR, n), sR = Fixed(f.sR, n);
    auto two = [n](int64_t a, int64_t b) { return int64_t(RoundedShift(a * b, n)); };
    // Three factors carry 3n fraction bits, hence the shift by 2n: with n = 14, three ones give
    // 2^42 >> 28 = 2^14.
    auto three = [n](int64_t a, int64_t b, int64_t c) {
        // a*b*c of three n-bit factors can exceed 64 bits only for factors above 2^21.
        return int64_t(RoundedShift(a * b * c, 2 * n));
    };
    out[0] = int32_t(two(cP, cH) - three(sR, sP, sH));
    out[1] = int32_t(-two(sH, cR));
    out[2] = int32_t(two(sP, cH) + three(sR, sH, cP));
    out[3] = int32_t(two(sH, cP) + three(sR, sP, cH));
    out[4] = int32_t(two(cR, cH));
    out[5] = int32_t(two(sP, sH) - three(sR, cP, cH));
    out[6] = int32_t(-two(sP, cR));
    out[7] = int32_t(sR);
    out[8] = int32_t(two(cR, cP));
}

// Heading has no effect here. Unlike the fixed rotation, the product is formed in double and each
// element is rounded once.
void MakeTiltMatrixFixed(double /*heading*/, double pitch, double roll, int32_t out[9], int n) {
    double t[9];
    TiltProduct(pitch, roll, t);
    for (int i = 0; i < 9; ++i) out[i] = Fixed(t[i], n);
}

void MakeTiltMatrixFloat(double pitch, double roll, float out[16]) { TiltInto4(pitch, roll, out); }
void MakeTiltMatrixDouble(double pitch, double roll, double out[16]) { TiltInto4(pitch, roll, out); }

void MakeRotationMatrixFloat(double heading, double pitch, double roll, float out[16]) {
    RotationDouble(heading, pitch, roll, out);
}
void MakeRotationMatrixDouble(double heading, double pitch, double roll, double out[16]) {
    RotationDouble(heading, pitch, roll, out);
}

// ---- Instrument-to-earth and beam transforms -------------------------------------------------

namespace {

// The scratch result lets out be a or b, which TurnAboutZ relies on.
void Multiply3(const double a[9], const double b[9], double out[9]) {
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::memcpy(out, r, sizeof r);
}

// Multiplies from the right, so it mixes the first two columns and keeps the third. A quarter turn
// makes the old second column the first and the negated old first column the second.
void TurnAboutZ(double m[9], double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double z[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    Multiply3(m, z, m);
}

// For a rotation matrix the transpose is also the inverse, so this reverses its direction.
void Transpose3(double m[9]) {
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

// Unit vectors of the beams as rows of a count x 3 matrix.
Matrix BeamVectors(int count, const double slant[], const double azimuth[]) {
    Matrix b(count, 3);
    for (int i = 0; i < count; ++i) {
        // Slant is measured from the third axis: slant 0 gives (0, 0, 1), while 30 degrees at
        // azimuth 0 gives (0.5, 0, 0.866).
        b.At(i, 0) = std::cos(azimuth[i]) * std::sin(slant[i]);
        b.At(i, 1) = std::sin(azimuth[i]) * std::sin(slant[i]);
        b.At(i, 2) = std::cos(slant[i]);
    }
    return b;
}

// (BtB)^-1 Bt of the kept columns of b (axes x count); false when BtB is singular.
bool LeastSquares(const Matrix& b, const std::vector<int>& axes, Matrix& p) {
    // Row k of p belongs to axis axes[k], not to axis k, so the caller has to put the rows back in
    // place.
    Matrix kept(b.Rows(), int(axes.size()));
    for (int i = 0; i < b.Rows(); ++i)
        for (size_t k = 0; k < axes.size(); ++k) kept.At(i, int(k)) = b.At(i, axes[k]);
    Matrix bt = kept;
    bt.Transpose();
    Matrix normal = bt;
    if (!normal.Multiply(kept) || !normal.Invert()) return false;
    p = normal;
    return p.Multiply(bt);
}

// The error row of four beams, [1, -b1 x (B2..4)^-1], scaled to the given length.
bool ErrorRow(const Matrix& b, double length, double row[4]) {
    // The row times b is zero, so beam velocities that fit one common velocity give an error of
    // zero. For equal slants with beams 1 and 2 opposite each other, and 3 and 4 opposite each
    // other a quarter turn away, the weights are 1, 1, -1, -1. Their size is then 4, so each is
    // scaled by length / 2.
    Matrix rest(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rest.At(i, j) = b.At(i + 1, j);
    if (!rest.Invert()) return false;
    row[0] = 1.0;
    double size = 1.0;
    for (int k = 0; k < 3; ++k) {
        double w = 0;
        for (int j = 0; j < 3; ++j) w -= b.At(0, j) * rest.At(j, k);
        row[k + 1] = w;
        size += w * w;
    }
    const double scale = length / std::sqrt(size);
    for (int k = 0; k < 4; ++k) row[k] *= scale;
    return true;
}

// Rows 0 to 2 (the kept axes) and, for four beams with every axis kept, row 3, as doubles.
bool BeamRows(int count, const double slant[], const double azimuth[], bool dropThinAxes,
              double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = 0;
    if (count != 3 && count != 4) return false;
    const Matrix b = BeamVectors(count, slant, azimuth);
    std::vector<int> axes;
    for (int j = 0; j < 3; ++j) {
        double sum = 0;
        for (int i = 0; i < count; ++i) sum += std::fabs(b.At(i, j));
        // Beams lying in one plane have almost nothing along the axis across it, which would leave
        // BtB singular or nearly so. Dropping that axis lets the fit succeed for the others, and
        // its row stays zero.
        if (!dropThinAxes || sum > 0.01) axes.push_back(j);
    }
    Matrix p;
    if (axes.empty() || !LeastSquares(b, axes, p)) return false;
    // Column i of the output belongs to beam i; with three beams the fourth column stays zero.
    for (size_t k = 0; k < axes.size(); ++k)
        for (int i = 0; i < count; ++i) out[axes[k] * 4 + i] = p.At(int(k), i);
    if (count == 4 && axes.size() == 3) {
        double length = 0;
        // Takes the length of the third-axis row, so equal independent noise on the beams shows
        // equally in that row and the error row.
        for (int i = 0; i < 4; ++i) length += out[8 + i] * out[8 + i];
        if (!ErrorRow(b, std::sqrt(length), out + 12)) return false;
    }
    return true;
}

}  // namespace

// Mountings 0 and 1 need the extra quarter turn; other values get the transpose alone. With zero
// angles the rotation is itself a quarter turn, so mounting 1 ends at the identity and mounting 0
// at diag(1, -1, -1), apart from rounding.
void MakeInstrumentToEarthFromFixed(const int32_t rotation[9], int mounting, float out[9]) {
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = std::ldexp(double(rotation[i]), -kFixedFractionBits);
    Transpose3(m);
    if (mounting == 0 || mounting == 1) TurnAboutZ(m, kPi / 2);
    if (mounting == 0) {
        // A half turn about the first axis negates the second and third columns.
        for (int r = 0; r < 3; ++r) {
            m[r * 3 + 1] = -m[r * 3 + 1];
            m[r * 3 + 2] = -m[r * 3 + 2];
        }
    }
    for (int i = 0; i < 9; ++i) out[i] = float(m[i]);
}

void MakeInstrumentToEarthFloat(double heading, double pitch, double roll, int mounting,
                                float out[9]) {
    // Goes through the fixed-point matrix on purpose of sharing one path, so the floats carry its
    // rounding.
    int32_t rotation[9];
    MakeRotationMatrixFixed(heading, pitch, roll, rotation, kFixedFractionBits);
    MakeInstrumentToEarthFromFixed(rotation, mounting, out);
}

void RotateAboutZFloat(float m[9], double angle) {
    double d[9];
    for (int i = 0; i < 9; ++i) d[i] = m[i];
    TurnAboutZ(d, angle);
    for (int i = 0; i < 9; ++i) m[i] = float(d[i]);
}

// Each turn multiplies from the right, giving transpose x Rz x Ry x Rx. The order matters, since
// turns about different axes do not commute. Rx has the same sign layout as in TiltProduct.
void TransposeAndRotateFloat(float m[9], double aboutZ, double aboutY, double aboutX) {
    double d[9];
    for (int i = 0; i < 9; ++i) d[i] = m[i];
    Transpose3(d);
    TurnAboutZ(d, aboutZ);
    const double cy = std::cos(aboutY), sy = std::sin(aboutY);
    const double ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    Multiply3(d, ry, d);
    const double cx = std::cos(aboutX), sx = std::sin(aboutX);
    const double rx[9] = {1, 0, 0, 0, cx, sx, 0, -sx, cx};
    Multiply3(d, rx, d);
    for (int i = 0; i < 9; ++i) m[i] = float(d[i]);
}

bool BeamTransformFloat(int count, const double slant[], const double azimuth[], int mounting,
                        float out[16]) {
    double rows[16];
    const bool ok = BeamRows(count, slant, azimuth, false, rows);
    // BeamRows may have filled some rows before failing, so a failure clears them all.
    for (int i = 0; i < 16; ++i) out[i] = ok ? float(rows[i]) : 0.0f;
    if (ok) MountRowsFloat(out, mounting);
    return ok;
}

bool BeamTransformFixed(int count, const double slant[], const double azimuth[], int mounting,
                        int32_t out[16]) {
    double rows[16];
    // Unlike BeamTransformFloat, this drops thin axes, so it can succeed with a zero row where the
    // float version returns false.
    const bool ok = BeamRows(count, slant, azimuth, true, rows);
    float f[16];
    // Narrowed to float before the fixed-point conversion, so the integers come from the float
    // values.
    for (int i = 0; i < 16; ++i) f[i] = ok ? float(rows[i]) : 0.0f;
    Matrix4FloatToFixed(f, out);
    if (ok) MountRowsFixed(out, mounting);
    return ok;
}

void RunningFloor(int count, double x, int16_t out[]) {
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += x;
        // The sum keeps its fraction and only the output is floored, so flooring errors do not
        // build up: x = 2.5 gives 2, 5, 7, 10.
        out[i] = SaturatingCast<int16_t>(std::floor(sum));
    }
}

// ---- Matrix ---------------------------------------------------------------------------------

void Matrix::Init(int rows, int columns, const double* source) {
    // A size of zero or less in either direction makes the matrix 0 x 0, so the two counts are
    // zero together.
    rows_ = rows > 0 && columns > 0 ? rows : 0;
    columns_ = rows_ ? columns : 0;
    data_.assign(size_t(rows_) * columns_, 0.0);
    if (source && !data_.empty()) std::memcpy(data_.data(), source, data_.size() * sizeof(double));
}

void Matrix::SetSize(int rows, int columns) {
    rows_ = rows > 0 && columns > 0 ? rows : 0;
    columns_ = rows_ ? columns : 0;
    // Keeps the elements in storage order, not by row and column: 2 x 2 holding 1 2 3 4 becomes,
    // as 2 x 3, the rows 1 2 3 and 4 0 0.
    data_.resize(size_t(rows_) * columns_, 0.0);
}

void Matrix::Fill(double x) {
    for (double& v : data_) v = x;
}

void Matrix::Scale(double x) {
    for (double& v : data_) v *= x;
}

bool Matrix::Multiply(const Matrix& other) {
    if (columns_ != other.rows_) return false;
    // Built aside because later elements still need the old data; other may therefore be this same
    // matrix. A size mismatch returns earlier and changes nothing.
    std::vector<double> r(size_t(rows_) * other.columns_, 0.0);
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < other.columns_; ++j) {
            double sum = 0;
            for (int k = 0; k < columns_; ++k) sum += At(i, k) * other.At(k, j);
            r[size_t(i) * other.columns_ + j] = sum;
        }
    data_ = std::move(r);
    columns_ = other.columns_;
    if (data_.empty()) rows_ = columns_ = 0;
    return true;
}

void Matrix::Transpose() {
    std::vector<double> r(data_.size());
    // The new row length is the old rows_, so the counts are swapped only after the copy.
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < columns_; ++j) r[size_t(j) * rows_ + i] = At(i, j);
    data_ = std::move(r);
    std::swap(rows_, columns_);
}

void Matrix::SwapRows(int a, int b) {
    if (a == b) return;
    for (int c = 0; c < columns_; ++c) std::swap(At(a, c), At(b, c));
}

void Matrix::AddRowMultiple(int from, int to, double x) {
    for (int c = 0; c < columns_; ++c) At(to, c) += x * At(from, c);
}

// x must stay a copy: EliminateColumn passes an element of this very row, which becomes 1 during
// the loop.
void Matrix::DivideRow(int row, double x) {
    for (int c = 0; c < columns_; ++c) At(row, c) /= x;
}

// Takes the first usable entry at or below the pivot row, not the largest, since the rows above
// already serve earlier columns. It then clears the column both above and below the pivot, so no
// back substitution is needed.
bool Matrix::EliminateColumn(int pivot, int column) {
    constexpr double kTiny = 1e-30;
    int found = -1;
    for (int i = pivot; i < rows_; ++i) {
        if (std::fabs(At(i, column)) > kTiny) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    SwapRows(found, pivot);
    DivideRow(pivot, At(pivot, column));
    for (int i = 0; i < rows_; ++i) {
        if (i == pivot) continue;
        const double e = At(i, column);
        // Written as a negated test so that a NaN is not skipped but spreads into the result.
        if (!(std::fabs(e) < kTiny)) AddRowMultiple(pivot, i, -e);
    }
    return true;
}

// Places the identity to the right of the matrix and reduces the left half to the identity, which
// turns the right half into the inverse: diag(2, 4) ends as diag(0.5, 0.25).
bool Matrix::Invert() {
    if (rows_ != columns_ || rows_ == 0) return false;
    const int n = rows_;
    std::vector<double> augmented(size_t(n) * 2 * n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) augmented[size_t(i) * 2 * n + j] = At(i, j);
        augmented[size_t(i) * 2 * n + n + i] = 1.0;
    }
    data_ = std::move(augmented);
    // Set before the elimination so that the row operations run over both halves.
    columns_ = 2 * n;
    for (int j = 0; j < n; ++j) {
        // Leaves the matrix widened and partly reduced, so its contents are no use after false;
        // LeastSquares and ErrorRow work on local copies.
        if (!EliminateColumn(j, j)) return false;
    }
    std::vector<double> inverse(size_t(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) inverse[size_t(i) * n + j] = At(i, n + j);
    data_ = std::move(inverse);
    columns_ = n;
    return true;
}

// An empty array gives 0.0, which a caller cannot tell from a real minimum of 0. A NaN after the
// first element is passed over, as comparisons with it are false, but a NaN in first place is
// returned.
double ArrayMin(const double* values, size_t n) {
    if (n == 0) return 0.0;
    double m = values[0];
    for (size_t i = 1; i < n; ++i)
        if (values[i] < m) m = values[i];
    return m;
}

// Treats empty input and NaN as ArrayMin does.
double ArrayMax(const double* values, size_t n) {
    if (n == 0) return 0.0;
    double m = values[0];
    for (size_t i = 1; i < n; ++i)
        if (values[i] > m) m = values[i];
    return m;
}

}  // namespace tessaro

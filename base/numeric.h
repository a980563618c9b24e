// Numeric routines the processing code shares: the speed of sound in water, compass
// heading, pitch and roll from the magnetometer and tilt words, rotation and tilt
// matrices from heading, pitch and roll in fixed point (integers scaled by 2^n) and in
// floating point, fixed-point matrix products with rounding, and a small dense matrix of
// doubles with multiply, transpose and Gauss-Jordan inversion.
//
// Fixed-point values are int32 holding value x 2^n; the callers use n = 18 (1.0 =
// 0x40000). Matrices are row-major arrays. Every sum of fixed-point products is formed
// in 64 bits and then shifted right by n with rounding (RoundedShift). Angles are in
// radians. Everything here is pure computation and safe to call from any thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace tessaro {

// Degrees to radians as the processing code has always used it (pi / 180 to 15 places).
inline constexpr double kDegreesToRadians = 0.0174532925199433;

// A floating-point value converted to an integer type, truncated toward zero, held to
// the type's range; a NaN gives 0. For values computed from outside data, where a plain
// conversion of an out-of-range value is undefined.
template <class Int, class Real>
Int SaturatingCast(Real value) {
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Real>);
    if (std::isnan(value)) return 0;
    // The limits as Real: the upper one may round up past the range, so compare with >=.
    constexpr Real kLow = Real(std::numeric_limits<Int>::min());
    constexpr Real kHigh = Real(std::numeric_limits<Int>::max());
    if (value <= kLow) return std::numeric_limits<Int>::min();
    if (value >= kHigh) return std::numeric_limits<Int>::max();
    return Int(value);
}

// later - earlier and a x b for time stamps and the sums built from them, held to the
// int64 range. Stamps come from files and instruments, so two far apart in opposite
// signs must not overflow (undefined for a plain subtraction).
constexpr int64_t SaturatingDifference(int64_t later, int64_t earlier) {
    int64_t d = 0;
    if (!__builtin_sub_overflow(later, earlier, &d)) return d;
    return later < earlier ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}
constexpr int64_t SaturatingProduct(int64_t a, int64_t b) {
    int64_t p = 0;
    if (!__builtin_mul_overflow(a, b, &p)) return p;
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}
constexpr int64_t SaturatingSum(int64_t a, int64_t b) {
    int64_t s = 0;
    if (!__builtin_add_overflow(a, b, &s)) return s;
    return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

constexpr int kFixedFractionBits = 18;
constexpr int32_t kFixedOne = 1 << kFixedFractionBits;  // 0x40000

// (x >> s) + ((x >> (s - 1)) & 1) with arithmetic shifts, truncated to 32 bits; s = 0
// gives the plain (wrapped) value. 3 by 1 gives 2, -3 by 1 gives -1.
int32_t RoundedShift(int64_t x, int s);

// ---- Speed of sound -------------------------------------------------------------------

// The UNESCO 1983 algorithm for the Chen and Millero (1977) equation: salinity in PSU
// (its square root is taken of the absolute value), temperature in degrees C, pressure
// in decibars. Gives m/s; 1402.388 at (0, 0, 0) and 1731.995 at (40, 40, 10000).
double SoundSpeedUnesco(double salinity, double temperature, double pressureDbar);
// Medwin (1975): salinity in PSU, temperature in degrees C, depth in metres.
double SoundSpeedMedwin(double salinity, double temperature, double depthMetres);

// ---- Compass angles -------------------------------------------------------------------

// Heading, pitch and roll (radians, into out[0..2]) from a compass sample of int32 words,
// of which words 1, 2, 4, 5, 6, 7 and 8 are used (the sample must hold at least 9 words).
// Mounting 1 is the normal one; 0 negates the horizontal and tilt words but not Z; 2
// turns the axes by a quarter turn.
void ComputeCompassAngles(int mounting, const int32_t* sample, double out[3]);
// With flag 0: pitch a becomes pi - a (a >= 0) or -a - pi, roll b becomes b - pi (b >= 0)
// or b + pi. Other flags leave the angles unchanged.
void ReflectAngles(int flag, double angles[3]);

// ---- Fixed-point products ---------------------------------------------------------------

void MulMatrix4Fixed(const int32_t a[16], const int32_t b[16], int32_t out[16], int n);
void MulMatrix3Fixed(const int32_t a[9], const int32_t b[9], int32_t out[9], int n);
// a of 16-bit integers times b of 32-bit integers, stored as 16-bit integers.
void MulMatrix3Fixed16(const int16_t a[9], const int32_t b[9], int16_t out[9], int n);
// out[i] = sum over k of m[i][k] * v[k] for a 4 x 4 matrix.
void MulMatrix4VectorFixed(const int32_t v[4], const int32_t m[16], int32_t out[4], int n);
// The same for a count x count matrix; returns count.
int MulMatrixVectorFixed(const int32_t* v, const int32_t* m, int count, int n, int32_t* out);
void MulMatrix4VectorFloat(const float v[4], const float m[16], float out[4]);

// The 3 x 3 matrix in the upper left of a zeroed 4 x 4 one whose last diagonal cell is 1.
void Matrix3ToMatrix4Fixed(const int32_t m3[9], int32_t m4[16]);
void Matrix3ToMatrix4Float(const float m3[9], float m4[16]);
// Every element rounded (half away from zero) from f x 2^18.
void Matrix4FloatToFixed(const float f[16], int32_t m[16]);
// Three rows of four: mounting 0 negates rows 1 and 2; mounting 2 replaces row 1 by row
// 2 and row 2 by the negated old row 1; other mountings leave the rows unchanged.
void MountRowsFloat(float m[12], int mounting);
void MountRowsFixed(int32_t m[12], int mounting);

// ---- Rotation and tilt matrices -----------------------------------------------------------

// The 3 x 3 instrument-to-earth rotation in fixed point with n fraction bits, pitch
// corrected for roll, heading measured from north (H' = pi/2 - heading). Heading pi/2
// with no tilt gives the identity x 2^n.
void MakeRotationMatrixFixed(double heading, double pitch, double roll, int32_t out[9], int n);
// Ry(-pitch) x Rx(-roll) (pitch turns about y, roll about x), each element rounded from
// its value x 2^n. No tilt gives the identity x 2^n. Heading plays no part.
void MakeTiltMatrixFixed(double heading, double pitch, double roll, int32_t out[9], int n);
// The same product in the upper left of a 4 x 4 matrix whose last row and column are
// those of the identity.
void MakeTiltMatrixFloat(double pitch, double roll, float out[16]);
void MakeTiltMatrixDouble(double pitch, double roll, double out[16]);
// Floating-point forms of the rotation, 4 x 4 with the identity's last row and column;
// the same matrix as the fixed-point form (an orthogonal rotation), without rounding.
void MakeRotationMatrixFloat(double heading, double pitch, double roll, float out[16]);
void MakeRotationMatrixDouble(double heading, double pitch, double roll, double out[16]);

// ---- Instrument-to-earth and beam transforms ------------------------------------------------

// The instrument-to-earth matrix (3 x 3 floats, row-major) from heading, pitch and roll:
// the fixed-point rotation (n = 18) taken back to doubles, transposed and multiplied by
// a turn of 90 degrees about the vertical axis and, for mounting 0, also by a half turn
// about the first axis (mounting 1: the quarter turn only; other mountings: neither).
void MakeInstrumentToEarthFloat(double heading, double pitch, double roll, int mounting,
                                float out[9]);
// The same from a given fixed-point 3 x 3 rotation with 18 fraction bits.
void MakeInstrumentToEarthFromFixed(const int32_t rotation[9], int mounting, float out[9]);
// The normal mounting (1).
inline void MakeInstrumentToEarthNormal(double heading, double pitch, double roll, float out[9]) {
    MakeInstrumentToEarthFloat(heading, pitch, roll, 1, out);
}
// m = m x [[cos, -sin, 0], [sin, cos, 0], [0, 0, 1]] of the angle.
void RotateAboutZFloat(float m[9], double angle);
// m = transpose(m) x Rz(aboutZ) x Ry(aboutY) x Rx(aboutX), with Rz as above, Ry(a) =
// [[cos, 0, sin], [0, 1, 0], [-sin, 0, cos]] and Rx(a) = [[1, 0, 0], [0, cos, sin],
// [0, -sin, cos]].
void TransposeAndRotateFloat(float m[9], double aboutZ, double aboutY, double aboutX);

// The beam-to-instrument matrix of 3 or 4 beams (4 x 4 floats, zeroed first), from each
// beam's angle from the instrument axis (slant) and its azimuth, in radians. With B the
// count x 3 matrix of the beams' unit vectors (cos az sin el, sin az sin el, cos el), rows
// 0 to 2 are the least-squares solution (BtB)^-1 Bt; for four beams row 3 is the error
// row [1, -b1 x (B2..4)^-1], which gives 0 on any beams that agree, scaled to the length
// of row 2. Then the rows change for the mounting (MountRowsFloat). False, out zeroed,
// for another count or beams that do not span the three axes.
bool BeamTransformFloat(int count, const double slant[], const double azimuth[], int mounting,
                        float out[16]);
// The same for beam sets that may lack an axis: an axis whose unit-vector components
// sum (in size, over the beams) to 0.01 or less is left out of the fit and its row stays
// zero; the error row is then zero too. The result in 18-bit fixed point with the
// mounting rows of MountRowsFixed. False, out zeroed, when the kept axes do not fit.
bool BeamTransformFixed(int count, const double slant[], const double azimuth[], int mounting,
                        int32_t out[16]);

// out[i] = floor of the running sum x + ... + x of i + 1 terms, summed in doubles.
void RunningFloor(int count, double x, int16_t out[]);

inline float CosFloat(float a) { return std::cos(a); }
inline float SinFloat(float a) { return std::sin(a); }

// ---- Matrix -------------------------------------------------------------------------------

// A dense row-major matrix of doubles. Empty (0 x 0) when constructed.
class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int columns, const double* source = nullptr) { Init(rows, columns, source); }

    // Allocates rows x columns values, copied from source when given, else zero.
    void Init(int rows, int columns, const double* source = nullptr);
    // Resizes the block; the old values are kept as they lie in memory (row-major).
    void SetSize(int rows, int columns);
    void Assign(const Matrix& other) { *this = other; }
    void Fill(double x);
    void Scale(double x);

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    bool Empty() const { return data_.empty(); }
    double& At(int row, int column) { return data_[size_t(row) * columns_ + column]; }
    double At(int row, int column) const { return data_[size_t(row) * columns_ + column]; }
    double* Data() { return data_.data(); }
    const double* Data() const { return data_.data(); }

    // this = this x other; false (unchanged) when the inner sizes differ.
    bool Multiply(const Matrix& other);
    void Transpose();
    void SwapRows(int a, int b);
    // Row `to` += x * row `from`.
    void AddRowMultiple(int from, int to, double x);
    void DivideRow(int row, double x);
    // One Gauss-Jordan step: the first row at or below pivot whose element in the column
    // exceeds 1e-30 in size is swapped into the pivot row and normalised, and the column
    // is cleared from the other rows. False when there is no such row.
    bool EliminateColumn(int pivot, int column);
    // Inverts a square matrix in place. False for a singular (or non-square) matrix; the
    // matrix is then left in its augmented state (columns doubled).
    bool Invert();

private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<double> data_;
};

// ---- Smallest and largest ---------------------------------------------------------------

// The smallest of n doubles, scanning from the first and replacing the running value only
// by a strictly smaller one: a NaN never replaces it, and a NaN first element stays the
// answer. 0 for n = 0.
double ArrayMin(const double* values, size_t n);
// The largest, by the same rule.
double ArrayMax(const double* values, size_t n);

}  // namespace tessaro

/*
 * Derives pitch, roll, heading, coverage and score figures from raw accelerometer and magnetometer
 * samples. Magnetometer readings are first corrected per axis and cut to 16-bit integers; the
 * cross product of acceleration and field then gives the heading, and acceleration alone gives the
 * tilt. The coverage and score routines run each sample through these helpers and count the
 * results in bins. A separate iterative fit finds offsets and x and y scales that put readings on
 * a sphere.
 */
#include "compass/raw_geometry.h"

#include <cmath>

#include "compass/calibration_engine.h"

namespace tessaro {

namespace {

// Truncation toward zero, low 16 bits; a no-number value gives 0.
int16_t Trunc16(double x) {
    if (!std::isfinite(x)) return 0;
    const double t = std::trunc(x);
    // Limits the value before the cast, which is undefined outside the 64-bit range. The 16-bit
    // result wraps and does not saturate: 40000.7 becomes -25536.
    const int64_t v = t >= 9.2e18 ? INT64_MAX : t <= -9.2e18 ? INT64_MIN : int64_t(t);
    return int16_t(uint16_t(uint64_t(v)));
}

double Sign(double x, uint8_t flag) { return flag ? x : -x; }

void CrossComponents(double ax, double ay, double az, double mx, double my, double mz,
                     double c[3]) {
    c[0] = ay * mz - az * my;
    c[1] = az * mx - ax * mz;
    c[2] = ax * my - ay * mx;
}

void CrossOf(const RawVector& a, const RawVector& m, double c[3]) {
    CrossComponents(a.x, a.y, a.z, m.x, m.y, m.z, c);
}

// Stops at 255, because wrapping to 0 would make a visited bin look empty.
uint8_t Bump(uint8_t v) { return v < 255 ? uint8_t(v + 1) : v; }

// Pitch and roll counted into the 36 bins of 10 degrees (tenths from 100 i - 1850).
struct TiltTables {
    uint8_t p[36] = {}, r[36] = {};
    void Count(int16_t pitch, int16_t roll) {
        // Level, 0 tenths, falls in bin 18 and -1800 in bin 0. The bounds tests below drop an
        // index of 36, reached from 1750 up.
        const int i = (pitch + 1850) / 100, j = (roll + 1850) / 100;
        if (i >= 0 && i < 36) p[i] = Bump(p[i]);
        if (j >= 0 && j < 36) r[j] = Bump(r[j]);
    }
    uint8_t Figure() const {
        int both = 0;
        // Counts the bin numbers that both pitch and roll have visited, capped at 9 below.
        for (int i = 0; i < 36; ++i) both += p[i] && r[i];
        return uint8_t(both > 9 ? 9 : both);
    }
};

}  // namespace

// Gives 19 bins centred on multiples of 10 degrees, with values beyond 90 either way put in the
// end bins: -5 to 4 give 9, and 90 gives 18.
int32_t PitchRollBin(int32_t d) {
    if (d < -90) return 0;
    if (d > 90) return 18;
    return (d + 95) / 10;
}

// Gives 18 bins centred on multiples of 20 degrees. Bin 0 spans north: 350 becomes -10 and gives
// 0, as does 9, while 10 gives 1 and 349 gives 17.
int32_t HeadingBin(int32_t h) {
    if (h < 0) h += 360;
    if (h >= 350) h -= 360;
    return (h + 10) / 20;
}

RawVector AccelVector(uint8_t x, uint8_t y, uint8_t z) {
    return {int16_t(x - 126), int16_t(y - 126), int16_t(z - 126)};
}

// Scales before adding the offset, so the offset is in scaled units: 100 with scale 1.5 and offset
// -20.5 gives 129.5, cut to 129.
RawVector ScaleRawVector(const RawVector& in, const AxisScale s[3]) {
    return {Trunc16(in.x * s[0].scale + s[0].offset), Trunc16(in.y * s[1].scale + s[1].offset),
            Trunc16(in.z * s[2].scale + s[2].offset)};
}

// Column 0 of each row is the offset; the other three mix all input axes.
RawVector TransformRawVector(const RawVector& in, const AxisTransform& t) {
    int16_t out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = Trunc16(t.rows[i][0] + in.x * t.rows[i][1] + in.y * t.rows[i][2] + in.z * t.rows[i][3]);
    return {out[0], out[1], out[2]};
}

void RawPitchRoll(const RawVector& a, uint8_t flag, int16_t* pitch, int16_t* roll) {
    const double ax = a.x, ay = a.y, az = a.z;
    const double p = std::atan2(-ax, Sign(az, flag));
    const double r = std::atan2(Sign(ay, flag), Sign(az, flag));
    *pitch = Trunc16(p * kCompassDegrees * 10);
    *roll = Trunc16(r * kCompassDegrees * 10);
}

double RawHeading(const RawVector& a, const RawVector& m, uint8_t flag) {
    double c[3];
    CrossOf(a, m, c);
    // The angle less 90 lies between -270 and 90, so one added turn is enough: an angle of 45
    // becomes -45, then 315.
    double h = std::atan2(Sign(c[1], flag), -c[0]) * kCompassDegrees - 90;
    if (h < 0) h += 360;
    return h;
}

int16_t RawHeadingTenths(const RawVector& a, const RawVector& m, uint8_t flag) {
    double c[3];
    CrossOf(a, m, c);
    // Cuts to whole tenths before the wrap, so a value just below zero becomes 0 and the result
    // stays within 0 to 3599.
    int t = Trunc16(std::atan2(Sign(c[1], flag), -c[0]) * kCompassDegrees * 10 - 900);
    if (t < 0) t += 3600;
    return int16_t(t);
}

void ComputeRawRotationMatrix(const RawVector& a, const RawVector& m, uint8_t flag, double* xPart, double* yPart,
                              RawRotationMatrix* matrix) {
    double c[3], n[3];
    CrossOf(a, m, c);
    CrossComponents(c[0], c[1], c[2], a.x, a.y, a.z, n);
    const double lc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    // The rows are the cross product, its own cross product with a, and -a, so they are mutually
    // perpendicular. If a is zero or parallel to m, the 0 / 0 entries are stored as 0 by Trunc16.
    const double rows[9] = {c[0] / lc, c[1] / lc, c[2] / lc, n[0] / ln, n[1] / ln, n[2] / ln,
                            -a.x / la, -a.y / la, -a.z / la};
    for (int i = 0; i < 9; ++i) matrix->m[i] = Trunc16(rows[i] * 16384);
    *xPart = -c[0];
    *yPart = Sign(c[1], flag);
}

uint8_t RawTiltCoverage(const uint8_t* ax, const uint8_t* ay, const uint8_t* az, int n, uint8_t flag) {
    if (n <= 0) return 0;
    TiltTables t;
    for (int i = 0; i < n; ++i) {
        int16_t p, r;
        RawPitchRoll(AccelVector(ax[i], ay[i], az[i]), flag, &p, &r);
        t.Count(p, r);
    }
    return t.Figure();
}

void ComputeScoreFigures(const int16_t* mx, const int16_t* my, const int16_t* mz, const uint8_t* ax,
                         const uint8_t* ay, const uint8_t* az, int n, const AxisScale scales[3], uint8_t flag,
                         CompassScoreFigures* out) {
    uint8_t headings[18] = {};
    TiltTables tilt;
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const RawVector m = ScaleRawVector({mx[i], my[i], mz[i]}, scales);
        const RawVector a = AccelVector(ax[i], ay[i], az[i]);
        const int16_t t = RawHeadingTenths(a, m, flag);
        int16_t p, r;
        RawPitchRoll(a, flag, &p, &r);
        if (t >= 0 && t / 200 < 18) headings[t / 200] = Bump(headings[t / 200]);
        tilt.Count(p, r);
        // Summed in 64 bits, since three squares of 16-bit values can exceed 32 bits.
        const int64_t q = int64_t(m.x) * m.x + int64_t(m.y) * m.y + int64_t(m.z) * m.z;
        s1 += std::sqrt(double(q));
        s2 += double(q);
    }
    // The spread is the standard deviation of the field length. With n = 0 both values are
    // non-numbers, which the comparisons below turn into m = 255 and q = 0.
    const double mean = s1 / n, spread = std::sqrt(s2 / n - mean * mean);
    int c = 0;
    for (uint8_t h : headings) c += h >= 2;
    // Only sectors seen at least twice count. All 18 give 179 / 18 = 9, ten give 5, and none gives
    // 0.
    out->h = uint8_t((10 * c - 1) / 18);
    out->v = n > 0 ? tilt.Figure() : 0;
    const double offsets = std::sqrt(scales[0].offset * scales[0].offset + scales[1].offset * scales[1].offset +
                                     scales[2].offset * scales[2].offset);
    const double sc = std::sqrt((scales[0].scale - 1) * (scales[0].scale - 1) +
                                (scales[1].scale - 1) * (scales[1].scale - 1) +
                                (scales[2].scale - 1) * (scales[2].scale - 1));
    const double g = 100 * (offsets + sc) / mean;
    out->m = g < 256 ? uint8_t(g) : 255;
    // A constant field length gives 9; a spread of a tenth of the mean gives 4.999, cut to 4.
    const double w = 9.999 - 50 * spread / mean;
    out->q = w > 0 ? uint8_t(w) : 0;
}

void BuildCoverageGrids(const int16_t* mx, const int16_t* my, const int16_t* mz, const uint8_t* ax,
                        const uint8_t* ay, const uint8_t* az, int n, const AxisScale scales[3], uint8_t flag,
                        CoverageGrid* pitch, CoverageGrid* roll) {
    *pitch = CoverageGrid();
    *roll = CoverageGrid();
    for (int i = 0; i < n; ++i) {
        const RawVector m = ScaleRawVector({mx[i], my[i], mz[i]}, scales);
        const RawVector a = AccelVector(ax[i], ay[i], az[i]);
        const int16_t t = RawHeadingTenths(a, m, flag);
        int16_t p, r;
        RawPitchRoll(a, flag, &p, &r);
        // The heading is 0 to 359 here, so the column stays within 0 to 17; PitchRollBin keeps the
        // rows within 0 to 18.
        const int column = HeadingBin(t / 10);
        uint8_t& pc = pitch->cells[PitchRollBin(p / 10)][column];
        uint8_t& rc = roll->cells[PitchRollBin(r / 10)][column];
        pc = Bump(pc);
        rc = Bump(rc);
    }
}

void ComputeHeadingPitchRoll(const double u[3], const double w[3], const double m[9], int orientationFlag,
                             int signFlag, double* heading, double* pitch, double* roll) {
    double uu[3] = {u[0], u[1], u[2]}, ww[3] = {w[0], w[1], w[2]};
    // This flip acts before the matrix and the signFlag flip after it, so the two do not cancel in
    // general.
    if (orientationFlag == 1) {
        uu[1] = -uu[1], uu[2] = -uu[2], ww[1] = -ww[1], ww[2] = -ww[2];
    }
    double U[3], W[3];
    for (int i = 0; i < 3; ++i) {
        U[i] = m[i * 3] * uu[0] + m[i * 3 + 1] * uu[1] + m[i * 3 + 2] * uu[2];
        W[i] = m[i * 3] * ww[0] + m[i * 3 + 1] * ww[1] + m[i * 3 + 2] * ww[2];
    }
    if (signFlag == 0) {
        U[1] = -U[1], U[2] = -U[2], W[1] = -W[1], W[2] = -W[2];
    }
    for (int i = 0; i < 3; ++i) {
        // The angles are computed from whole numbers, so fractions left by the matrix do not
        // affect them.
        U[i] = Trunc16(U[i]);
        W[i] = Trunc16(W[i]);
    }
    *pitch = Trunc16(std::atan2(-U[0], -U[2]) * kCompassDegrees * 10) / 10.0;
    *roll = Trunc16(std::atan2(-U[1], -U[2]) * kCompassDegrees * 10) / 10.0;
    double c[3];
    CrossComponents(U[0], U[1], U[2], W[0], W[1], W[2], c);
    double h = std::atan2(-c[1], -c[0]) * kCompassDegrees - 90;
    if (h < 0) h += 360;
    *heading = h;
}

// Repeats a linearised least-squares step on the offsets, the x and y scales and the radius. The z
// scale stays 1, because otherwise all scales and the radius could shrink together. On failure out
// is not written.
bool FitScaledSphere(const double* x, const double* y, const double* z, int n, double out[6]) {
    if (n <= 0) return false;
    // The limits the compass firmware compares in single precision.
    const double kOffsetLimit = double(0.1f), kScaleLimit = double(0.001f), kGrowth = double(0.0001f);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
    double radius = std::sqrt(sum / n);
    double ox = 0, oy = 0, oz = 0, sx = 1, sy = 1;
    double previousE = 999999, previousF = 999999;
    for (int k = 1;; ++k) {
        double a[36] = {}, b[6] = {};
        for (int i = 0; i < n; ++i) {
            const double u = sx * x[i] + ox, v = sy * y[i] + oy, w = z[i] + oz;
            const double r = radius * radius - (u * u + v * v + w * w);
            // Derivatives of the squared length minus radius^2 with respect to ox, oy, oz, sx, sy
            // and radius, the order in which d is applied.
            const double j[6] = {2 * u, 2 * v, 2 * w, 2 * x[i] * u, 2 * y[i] * v, -2 * radius};
            for (int p = 0; p < 6; ++p) {
                b[p] += r * j[p];
                for (int q = 0; q < 6; ++q) a[p * 6 + q] += j[p] * j[q];
            }
        }
        double inverse[36];
        if (!InvertMatrix(a, 6, inverse)) return false;
        double d[6] = {};
        for (int p = 0; p < 6; ++p)
            for (int q = 0; q < 6; ++q) d[p] += inverse[p * 6 + q] * b[q];
        ox += d[0], oy += d[1], oz += d[2], sx += d[3], sy += d[4], radius += d[5];
        const double e = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[5] * d[5]);
        const double f = std::sqrt(d[3] * d[3] + d[4] * d[4]);
        // Gives up when neither step size shrinks, within a small slack, or on the tenth pass.
        // This comes before the convergence test, so success needs at most nine passes. The
        // negated comparisons also catch non-numbers.
        if ((!(e < previousE + kGrowth) && !(f < previousF + kGrowth)) || k >= 10) return false;
        previousE = e;
        previousF = f;
        if (e <= kOffsetLimit && f <= kScaleLimit) {
            out[0] = ox, out[1] = sx, out[2] = oy, out[3] = sy, out[4] = oz, out[5] = 1;
            return true;
        }
    }
}

}  // namespace tessaro

/*
 * Turns one pair of accelerometer and magnetometer vectors into heading, pitch, roll and tilt, and
 * applies or undoes a magnetometer calibration. ComputeAttitude builds a frame from cross
 * products, turns it by the alignment and reads the angles from the result. ApplyCalibration and
 * RemoveCalibration undo each other only while cal.axes is a rotation, since its transpose serves
 * as its inverse.
 */
#include "compass/attitude.h"

#include <cmath>
#include <numbers>

#include "base/numeric.h"

namespace tessaro {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Scaled(const Vector3& v, double k) { return {v.x * k, v.y * k, v.z * k}; }

// m (row by row) times v, or its transpose times v.
Vector3 Times(const double m[9], const Vector3& v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}
Vector3 TransposeTimes(const double m[9], const Vector3& v) {
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

}  // namespace

Attitude ComputeAttitude(const Vector3& a, const Vector3& m, const double alignment[9],
                         int32_t orientation) {
    const Vector3 am = Cross(a, m);
    // (a x m) x a is the part of m perpendicular to a, so the dip of the field drops out and the
    // three rows are mutually perpendicular.
    const Vector3 ama = Cross(am, a);
    const Vector3 rows[3] = {Scaled(am, 1.0 / am.Length()), Scaled(ama, 1.0 / ama.Length()),
                             Scaled(a, -1.0 / a.Length())};
    double b[9];
    for (int r = 0; r < 3; ++r) {
        const double c[3] = {rows[r].x, rows[r].y, rows[r].z};
        for (int col = 0; col < 3; ++col)
            b[r * 3 + col] = c[0] * alignment[col] + c[1] * alignment[3 + col] + c[2] * alignment[6 + col];
    }
    const double s = (orientation & 0xFF) != 0 ? 1.0 : -1.0;
    // Gives the roots below the sign of s * b[8], so pitch and roll pass 90 degrees when upside
    // down. With b[6] = b[7] = 0 and b[8] = 1, pitch is 0 for s = 1 and 180 for s = -1.
    const double t = s * b[8] >= 0 ? 1.0 : -1.0;
    Attitude out;
    const double pitch = std::atan2(b[6], t * std::sqrt(b[7] * b[7] + b[8] * b[8]));
    const double roll = std::atan2(s * b[7], t * std::sqrt(b[6] * b[6] + b[8] * b[8]));
    // The result runs from 0 to 360 with both ends possible, so users of whole-degree sectors must
    // fold 360 to 0.
    const double heading =
        std::atan2(b[5] * b[7] - b[4] * b[8], b[8] * b[1] - b[7] * b[2]) + std::numbers::pi;
    out.heading = heading * kDegrees;
    out.pitch = pitch * kDegrees;
    out.roll = roll * kDegrees;
    out.tilt = std::sqrt(out.pitch * out.pitch + out.roll * out.roll);
    // The sign follows the sum: pitch 3 and roll -4 give tilt -5.
    if (out.pitch + out.roll < 0) out.tilt = -out.tilt;
    return out;
}

Vector3 ApplyCalibration(const Vector3& v, const MagCalibration& cal) {
    const Vector3 c{v.x + cal.offset[0], v.y + cal.offset[1], v.z + cal.offset[2]};
    const Vector3 t = Times(cal.axes, c);
    const Vector3 u{cal.scale[0] * t.x, cal.scale[1] * t.y, cal.scale[2] * t.z};
    return TransposeTimes(cal.axes, u);
}

Vector3 RemoveCalibration(const Vector3& w, const MagCalibration& cal) {
    const Vector3 t = Times(cal.axes, w);
    const Vector3 u{t.x / cal.scale[0], t.y / cal.scale[1], t.z / cal.scale[2]};
    const Vector3 c = TransposeTimes(cal.axes, u);
    return {c.x - cal.offset[0], c.y - cal.offset[1], c.z - cal.offset[2]};
}

void ComputeSoftIronMatrix(MagCalibration& cal) {
    Matrix r(3, 3, cal.axes);
    Matrix m(3, 3);
    m.Fill(0);
    for (int i = 0; i < 3; ++i) m.At(i, i) = cal.scale[i];
    Matrix rt;
    rt.Assign(r);
    rt.Transpose();
    rt.Multiply(m);  // R^T diag(s)
    rt.Multiply(r);  // R^T diag(s) R
    // The product is symmetric, so row order and column order give the same nine values.
    for (int i = 0; i < 9; ++i) cal.softIron[i] = rt.Data()[i];
}

}  // namespace tessaro

// The records the compass calibration works on: vectors, calibration samples, attitudes
// and the magnetometer calibration model. Plain values; no unit conversion happens
// anywhere in the calibration (samples are the compass's raw readings as doubles).
#pragma once

namespace tessaro {

struct Vector3 {
    double x = 0, y = 0, z = 0;
};
static_assert(sizeof(Vector3) == 24);

// Accelerometer x, y, z, then magnetometer x, y, z.
struct CalibrationSample {
    Vector3 accel;
    Vector3 mag;
};
static_assert(sizeof(CalibrationSample) == 48);

// Degrees. The heading lies in (0, 360]; the tilt carries the sign of pitch + roll.
struct Attitude {
    double heading = 0, pitch = 0, roll = 0, tilt = 0;
};
static_assert(sizeof(Attitude) == 32);

// Hard-iron offsets (added to a raw vector), scales along the axes of R, the axis matrix
// R (row k is the direction of axis k in raw coordinates) and the soft-iron matrix M,
// all matrices row by row. M = R^T diag(scales) R unless it was read from a record.
struct MagCalibration {
    double offset[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double softIron[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Offsets 0, scales 1, both matrices the identity.
    void SetIdentity() { *this = MagCalibration(); }
};
static_assert(sizeof(MagCalibration) == 192);

}  // namespace tessaro

// Attitude of one compass sample from its accelerometer and magnetometer vectors, and
// the magnetometer calibration's forward and inverse transformation. Pure arithmetic on
// doubles: degenerate input (a zero accelerometer vector, a magnetometer vector parallel
// to it, a zero scale) gives non-number results, which callers detect on the outcome.
#pragma once

#include <cstdint>

#include "compass/calibration_types.h"

namespace tessaro {

// Heading, pitch, roll and signed tilt in degrees. alignment: nine doubles row by row.
// The low byte of orientation chooses which way up counts as level (non-zero: the
// accelerometer reads -1 g on z when level); it does not change the heading.
Attitude ComputeAttitude(const Vector3& accel, const Vector3& mag, const double alignment[9],
                         int32_t orientation);

// R^T diag(s) R (v + o).
Vector3 ApplyCalibration(const Vector3& v, const MagCalibration& cal);
// The raw vector whose calibration is w: R^T diag(1/s) R w - o.
Vector3 RemoveCalibration(const Vector3& w, const MagCalibration& cal);
// Sets cal.softIron = R^T diag(scales) R.
void ComputeSoftIronMatrix(MagCalibration& cal);

}  // namespace tessaro

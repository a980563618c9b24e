// Compass geometry on raw integer samples (magnetometer readings as signed 16-bit
// integers, accelerometer readings as bytes with 126 as zero): axis scaling and
// transformation, pitch and roll and heading in tenths of a degree, the rotation matrix
// in fixed point (16384 = 1.0), the pitch/roll and heading bins, coverage grids and the
// four score figures H, V, M and Q on the scales of the compass's own calibration score;
// and a six-parameter sphere fit (offsets on three axes, scales on x and y).
//
// Conversions from doubles truncate toward zero and keep the low 16 bits (a no-number
// value gives 0); signs are applied by negating doubles, so a negated zero steers the
// angle functions. The degree factor is 57.29577951, as the compass uses it. No state;
// any thread.
#pragma once

#include <cstdint>

namespace tessaro {

struct RawVector {
    int16_t x = 0, y = 0, z = 0;
};

struct AxisScale {
    double offset = 0, scale = 1;
};

// Row i: (offset, coefficient of x, of y, of z) giving output component i.
struct AxisTransform {
    double rows[3][4] = {};
};

// Nine elements row by row, each of a unit rotation matrix times 16384.
struct RawRotationMatrix {
    int16_t m[9] = {};
};

struct CompassScoreFigures {
    uint8_t h = 0;  // heading coverage 0..9
    uint8_t v = 0;  // pitch and roll coverage 0..9
    uint8_t m = 0;  // magnetic influence in percent, 255 for 256 and above
    uint8_t q = 0;  // field uniformity 0..9
};

// 19 rows (pitch or roll bins) by 18 columns (heading bins) of counters stopping at 255.
struct CoverageGrid {
    uint8_t cells[19][18] = {};
};

inline constexpr double kCompassDegrees = 57.29577951;

// The bin 0..18 of an angle in whole degrees (centred on -90, -80, ... 90).
int32_t PitchRollBin(int32_t degrees);
// The bin 0..17 of a heading in whole degrees (centred on 0, 20, ... 340).
int32_t HeadingBin(int32_t degrees);
// The accelerometer bytes as a signed vector (126 removed).
RawVector AccelVector(uint8_t x, uint8_t y, uint8_t z);

RawVector ScaleRawVector(const RawVector& in, const AxisScale scales[3]);
RawVector TransformRawVector(const RawVector& in, const AxisTransform& transform);
// Tenths of a degree.
void RawPitchRoll(const RawVector& a, uint8_t flag, int16_t* pitch, int16_t* roll);
// Degrees from 0 up to 360.
double RawHeading(const RawVector& a, const RawVector& m, uint8_t flag);
// Tenths of a degree, 0 to 3599.
int16_t RawHeadingTenths(const RawVector& a, const RawVector& m, uint8_t flag);
void ComputeRawRotationMatrix(const RawVector& a, const RawVector& m, uint8_t flag, double* xPart, double* yPart,
                              RawRotationMatrix* matrix);
uint8_t RawTiltCoverage(const uint8_t* ax, const uint8_t* ay, const uint8_t* az, int n, uint8_t flag);
void ComputeScoreFigures(const int16_t* mx, const int16_t* my, const int16_t* mz, const uint8_t* ax,
                         const uint8_t* ay, const uint8_t* az, int n, const AxisScale scales[3], uint8_t flag,
                         CompassScoreFigures* out);
void BuildCoverageGrids(const int16_t* mx, const int16_t* my, const int16_t* mz, const uint8_t* ax,
                        const uint8_t* ay, const uint8_t* az, int n, const AxisScale scales[3], uint8_t flag,
                        CoverageGrid* pitch, CoverageGrid* roll);
// u accelerometer, w magnetometer, matrix row by row; outputs in degrees (pitch and
// roll at 0.1-degree resolution).
void ComputeHeadingPitchRoll(const double u[3], const double w[3], const double matrix[9], int orientationFlag,
                             int signFlag, double* heading, double* pitch, double* roll);

// (sx x + ox, sy y + oy, z + oz) on a sphere about the origin: out = (ox, sx, oy, sy, oz, 1).
// False (out untouched) when the normal matrix cannot be inverted, both step sizes grow,
// or ten steps do not settle.
bool FitScaledSphere(const double* x, const double* y, const double* z, int n, double out[6]);

}  // namespace tessaro

/*
 * Turns a lowered instrument's readings into a sound-speed profile, and a profile into tables of
 * depth against two-way travel time. ProcessCtdData finds the deepest sample and, for each sample
 * up to it, feeds the salinity from PracticalSalinity into the sound speed and takes depth from
 * DepthFromPressure. BuildRayTable then walks the finished profile downwards, each entry building
 * on the one before, so the points have to be in order of depth. No state is kept between calls.
 */
#include "processing/ctd_processing.h"

#include <cmath>

#include <numbers>

#include "base/numeric.h"

namespace tessaro {

namespace {

// Coefficients of PSS-78 (UNESCO technical papers in marine science 44, 1983).
constexpr double kA[6] = {0.0080, -0.1692, 25.3851, 14.0941, -7.0261, 2.7081};
// These six add up to 0, so at a ratio of 1 the temperature term vanishes and the salinity is 35
// whatever the temperature.
constexpr double kB[6] = {0.0005, -0.0056, -0.0066, -0.0375, 0.0636, -0.0144};
constexpr double kK = 0.0162;
// rt(t): conductivity ratio of standard seawater at t to that at 15 degrees C.
constexpr double kC[5] = {0.6766097, 2.00564e-2, 1.104259e-4, -6.9698e-7, 1.0031e-9};
// Rp(p, t, R): the pressure correction.
constexpr double kE[3] = {2.070e-5, -6.370e-10, 3.989e-15};
constexpr double kD[4] = {3.426e-2, 4.464e-4, 4.215e-1, -3.107e-3};

}  // namespace

double PracticalSalinity(double r, double t, double p) {
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(p)) return 0;
    const double rt = (((kC[4] * t + kC[3]) * t + kC[2]) * t + kC[1]) * t + kC[0];
    const double rp = 1 + p * (kE[0] + kE[1] * p + kE[2] * p * p) /
                              (1 + kD[0] * t + kD[1] * t * t + (kD[2] + kD[3] * t) * r);
    // Dividing out the pressure and temperature effects leaves the ratio the salinity series is
    // written in. With r = 1, t = 15 and p = 0 both divisors are 1, and the sum of kA gives 35.
    const double ratio = r / (rp * rt);
    if (!(ratio > 0)) return 0;
    const double root = std::sqrt(ratio);
    // The series runs in powers of the square root of the ratio, so power is 1, ratio^0.5, ratio
    // and so on.
    double sumA = 0, sumB = 0, power = 1;
    for (int i = 0; i < 6; ++i) {
        sumA += kA[i] * power;
        sumB += kB[i] * power;
        power *= root;
    }
    const double dt = t - 15;
    return sumA + dt / (1 + kK * dt) * sumB;
}

double DepthFromPressure(double p, double latitudeDeg) {
    const double s = std::sin(latitudeDeg * std::numbers::pi / 180);
    // The sine is squared, so north and south latitudes give the same depth.
    const double x = s * s;
    const double gravity = 9.780318 * (1.0 + (5.2788e-3 + 2.36e-5 * x) * x) + 1.092e-6 * p;
    // At 1000 dbar and latitude 45 the numerator is about 9704.3 and gravity 9.8073, giving about
    // 989.5 m.
    return (((-1.82e-15 * p + 2.279e-10) * p - 2.2512e-5) * p + 9.72659) * p / gravity;
}

int32_t ProcessCtdData(int32_t count, int32_t capacity, double latitude, double /*elevation*/,
                       double /*sampleRateHz*/, const int32_t* sampleNumbers,
                       const double* conductivity, const double* temperature,
                       const double* pressure, const double* /*housingTemperature*/,
                       int32_t* outputCount, double* depth, double* soundSpeed,
                       double* outConductivity, double* outTemperature, double* salinity) {
    if (outputCount) *outputCount = 0;
    if (!outputCount || count < 0 || capacity < count) return 0;
    // An empty cast succeeds before the array checks, so its arrays may be null.
    if (count == 0) return 1;
    if (!sampleNumbers || !conductivity || !temperature || !pressure || !depth || !soundSpeed ||
        !outConductivity || !outTemperature || !salinity)
        return 0;
    if (!std::isfinite(latitude)) latitude = kCtdDefaultLatitude;
    // The descent ends at the deepest sample (the first of equal ones).
    int32_t deepest = 0;
    for (int32_t i = 1; i < count; ++i)
        if (pressure[i] > pressure[deepest]) deepest = i;
    for (int32_t i = 0; i <= deepest; ++i) {
        // The converted temperature serves the formulas alone; the output keeps the instrument's
        // own value.
        const double t68 = Temperature68FromIts90(temperature[i]);
        const double s =
            PracticalSalinity(conductivity[i] / kCtdStandardConductivity, t68, pressure[i]);
        depth[i] = DepthFromPressure(pressure[i], latitude);
        salinity[i] = s;
        soundSpeed[i] = SoundSpeedUnesco(s, t68, pressure[i]);
        outConductivity[i] = conductivity[i];
        outTemperature[i] = temperature[i];
    }
    *outputCount = deepest + 1;
    return 1;
}

int32_t BuildRayTable(const DynArray<CtdProfilePoint>& profile, double startAngle,
                      DynArray<RayTableEntry>& table) {
    table.RemoveAll();
    const int32_t n = profile.GetCount();
    if (n == 0) return 0;
    RayTableEntry previous;
    previous.number = 1;
    previous.depth = 0;
    previous.twoWayTime = 0;
    previous.rayAngle = startAngle;
    previous.soundSpeedRatio = 1;
    if (!table.Add(previous)) return table.GetCount();
    for (int32_t i = 1; i <= n; ++i) {
        RayTableEntry entry;
        entry.number = i + 1;
        const double speed = profile[i - 1].soundSpeed;
        // The first layer has nothing above it, so its ratio is 1 and the ray keeps the start
        // angle.
        entry.soundSpeedRatio = i == 1 ? 1.0 : speed / profile[i - 2].soundSpeed;
        // Snell's law: from 25 degrees, a step from 1500 to 1480 m/s bends the ray to about 24.64
        // degrees.
        entry.rayAngle =
            std::asin(entry.soundSpeedRatio * std::sin(previous.rayAngle * (std::numbers::pi / 180))) *
            (180 / std::numbers::pi);
        // A point's speed holds down to halfway to the next point: points at 1 m and 3 m meet at 2
        // m.
        entry.depth = i < n ? (profile[i - 1].depth + profile[i].depth) / 2 : kRayTableBottomDepth;
        entry.twoWayTime =
            previous.twoWayTime +
            2 * (entry.depth - previous.depth) / (std::cos(entry.rayAngle * (std::numbers::pi / 180)) * speed);
        if (!table.Add(entry)) break;
        previous = entry;
    }
    return table.GetCount();
}

// The pointer refers into the profile itself, so it must not be used after the profile changes or
// goes away.
const CtdProfilePoint* FindCtdPointBelow(const DynArray<CtdProfilePoint>& profile, double depth) {
    for (const CtdProfilePoint& point : profile)
        if (point.depth > depth) return &point;
    return nullptr;
}

}  // namespace tessaro

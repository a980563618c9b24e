// Processing of a CTD cast into a sound-speed profile: practical salinity from the
// conductivity ratio (the Practical Salinity Scale 1978), depth from pressure (the
// UNESCO 1983 formula of Fofonoff and Millard with the international gravity formula)
// and the speed of sound (the UNESCO 1983 form of Chen and Millero, SoundSpeedUnesco in
// base/numeric.h), ProcessCtdData, which turns the kept samples of one cast into the
// output points of its profile, and the ray tables of a profile by Snell's law.
//
// The three formulas take temperatures on the IPTS-68 scale, as they were published;
// ProcessCtdData takes the instrument's ITS-90 temperatures and converts them
// (T68 = 1.00024 x T90). Conductivities are in uS/cm, pressures in decibars (gauge
// pressure, 0 at the surface), depths in metres.
//
// Pure computation on the caller's arrays; any thread.
#pragma once

#include <cstdint>

#include "base/ctd_cast.h"
#include "base/dyn_array.h"

namespace tessaro {

// Conductivity of standard seawater (salinity 35, 15 degrees C IPTS-68, surface
// pressure), uS/cm: the reference of the conductivity ratio.
inline constexpr double kCtdStandardConductivity = 42914.0;
// Latitude used for the gravity in the depth formula when the cast has no position.
inline constexpr double kCtdDefaultLatitude = 45.0;

// Practical salinity (PSS-78) from the conductivity ratio C(S, t, p) / C(35, 15, 0), the
// temperature (IPTS-68, degrees C) and the pressure (dbar). A ratio of 0 or less, or a
// value that is no number, gives 0 (no water, or no conductivity measured).
double PracticalSalinity(double conductivityRatio, double temperature68, double pressureDbar);

// Depth in metres of seawater of the pressure (dbar) at the latitude (degrees).
double DepthFromPressure(double pressureDbar, double latitudeDeg);

// ITS-90 to IPTS-68.
inline double Temperature68FromIts90(double t90) { return 1.00024 * t90; }

// The cast processing the session calls once per imported cast. Inputs: count kept
// samples (capacity is the length of every output array, at least count), the start
// latitude (degrees; a value that is no number uses kCtdDefaultLatitude), the start
// elevation (m) and the sample rate (Hz), then per kept sample its number, conductivity
// (uS/cm), temperature (ITS-90, C), pressure without drift (dbar) and housing
// temperature (C). Output: *outputCount points, each with depth (m), sound speed (m/s),
// conductivity (uS/cm), temperature (C, ITS-90) and salinity.
//
// The profile is the descent of the cast: the output points are the kept samples from
// the first up to the deepest one, in order and one for one, so output point n is kept
// sample n and its pressure is the caller's pressure n. The rise after the deepest
// sample is not part of the profile. Elevation, sample rate and housing temperature are
// taken for completeness of the cast's description; this processing does not use them.
//
// Returns 1, or 0 (and *outputCount 0) when an array is missing, count is below 0 or
// capacity below count.
int32_t ProcessCtdData(int32_t count, int32_t capacity, double latitude, double elevation,
                       double sampleRateHz, const int32_t* sampleNumbers,
                       const double* conductivity, const double* temperature,
                       const double* pressure, const double* housingTemperature,
                       int32_t* outputCount, double* depth, double* soundSpeed,
                       double* outConductivity, double* outTemperature, double* salinity);

// The shape of ProcessCtdData, so that the import can be given another processing.
using CtdProcessFunction = decltype(&ProcessCtdData);

// Start angles of the ray tables (degrees from vertical) and the depth of the last
// entry, which stands for everything below the profile.
inline constexpr double kSlantRayStartAngle = 25;
inline constexpr double kVerticalRayStartAngle = 0;
inline constexpr double kRayTableBottomDepth = 1000;

// Rebuilds the table from the profile with the start angle (degrees): entries 1 to n + 1
// for n points, the last at kRayTableBottomDepth. Returns the number of entries (0 for an
// empty profile, whose table is emptied).
int32_t BuildRayTable(const DynArray<CtdProfilePoint>& profile, double startAngleDeg,
                      DynArray<RayTableEntry>& table);

// The first profile point deeper than the depth (m); null when none is.
const CtdProfilePoint* FindCtdPointBelow(const DynArray<CtdProfilePoint>& profile, double depth);

}  // namespace tessaro

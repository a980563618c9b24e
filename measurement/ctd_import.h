// The steps of importing a CTD cast file, each on its own so that each can be checked:
// reading the cast file (a ZDFF data set whose first stream holds the samples and whose
// stream "CastRecords" holds the GPS fixes), the plausibility test of a sample, the
// removal of the pressure drift, the sample rate from the "Setup" item, the processing
// of the kept samples into the cast's profile (the ray tables by Snell's law and the
// profile lookup at a depth are processing's, ctd_processing.h). The session puts them together (Session::LoadFile with the
// CTD flag, session_ctd.cpp).
//
// Pure functions over the caller's objects; any thread, one caller per object. Failures
// answer false and leave the cast as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ctd_cast.h"
#include "processing/ctd_processing.h"

namespace tessaro {

class IStatusHandler;

// Bounds of a kept sample (inclusive).
inline constexpr double kCtdMinConductivity = 0;       // uS/cm
inline constexpr double kCtdMaxConductivity = 150000;  // uS/cm
inline constexpr double kCtdMinTemperature = -10;      // C
inline constexpr double kCtdMaxTemperature = 100;      // C
inline constexpr double kCtdMinPressure = -50;         // dbar
inline constexpr double kCtdMaxPressure = 200;         // dbar
// Sample rate of a cast file without usable timing.
inline constexpr double kCtdDefaultSampleRate = 5;  // Hz

// What the import takes from a cast file: the kept samples in order (compact arrays of
// equal length), their pressures without drift, the GPS fixes, the sample rate, the
// data set's identity text and the start section's time stamp.
struct CtdCastFile {
    std::vector<int32_t> numbers;
    std::vector<double> conductivity;  // uS/cm
    std::vector<double> temperature;   // C
    std::vector<double> pressure;      // dbar, as measured
    std::vector<double> housingTemperature;
    std::vector<double> driftFreePressure;
    CtdFix start;
    CtdFix end;
    bool hasStart = false;  // the first "CastRecords" record is complete
    bool hasEnd = false;    // a later record is complete
    double sampleRate = kCtdDefaultSampleRate;
    std::string identity;
    int64_t time = 0;
    uint32_t readSamples = 0;  // samples in the first stream before the plausibility test
};

// A sample is kept when its number is not negative and conductivity, temperature and
// pressure are numbers within the bounds above.
bool IsPlausibleCtdSample(int32_t number, double conductivity, double temperature, double pressure);

// The pressures minus the straight line through the first and the last sample (by sample
// number): the first and the last value are 0. Samples with equal first and last numbers
// have no line; then the mean of the two end pressures is taken off instead.
std::vector<double> RemovePressureDrift(const std::vector<int32_t>& numbers,
                                        const std::vector<double>& pressures);

// 1000 / (duration + between) when both are numbers and the sum is above 0; else 5.
double CtdSampleRate(double sampleDurationMs, double timeBetweenSamplesMs);

// Reads the cast file: start section (strict), data set header and data, the sample
// fields of the first stream, the plausibility test, drift removal, the fixes and the
// sample rate. False when the file cannot be opened, its start section or header fails,
// or the first stream, a sample field or "CastRecords" is missing; the reader's reasons
// go to the status handler's error handler.
bool ReadCtdCastFile(const std::string& path, IStatusHandler* status, CtdCastFile& out);

// Runs the processing over the kept samples and makes the cast's profile: point n + 1
// with the outputs at n and the drift-free pressure at n. The processing's output count
// is taken only within 0 to the number of kept samples (a larger one is cut to it, a
// negative one or a failed call gives an empty profile). The cast's identity, fixes and
// time are set from the file; its ray tables are left to the caller. False only when an
// array cannot be had.
bool ProcessCtdCast(const CtdCastFile& file, CtdProcessFunction process, CtdCast& cast);

}  // namespace tessaro

// The GPS reference velocities of one sample, shared by the live navigation processing
// and the reprocessing of stored samples: the GGA velocity from the change of position
// between fixes, the VTG velocity from course and speed over ground, both with the GPS
// antenna's offset from the instrument taken out by the sample's heading, and the
// summaries that condense the sample's "GpsNav" fixes into the "Gps" block. Also the
// "composite tracks" choice of the reference that stands in when the chosen one is
// missing.
//
// GPS velocities are the apparent velocity of the ground, the negative of the boat's
// velocity, east and north in mm/s: a boat going north at 1 m/s gives a north velocity
// of -1000 mm/s, so that they can stand in for a bottom-track velocity.
//
// The antenna-offset correction moves the positions in the samples themselves (the
// velocity and the track are computed from the corrected fixes); the raw fixes are kept
// in a SavedGpsPositions and must be put back (Restore) once the caller is done with the
// sample. A heading of 0xFFFF (none) leaves the positions uncorrected.
//
// Pure computation on the samples given, no state of its own: any thread, one sample
// (and its previous one) per call at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/setup_block.h"
#include "records/sample_data.h"

namespace tessaro {

// The samples one processing call works on. sample and processed are required;
// previous and previousProcessed are null for the first sample of a run.
struct NavigationContext {
    SampleData* sample = nullptr;
    SampleData* previous = nullptr;
    ProcessedSample* processed = nullptr;
    const ProcessedSample* previousProcessed = nullptr;
};

// East and north, mm/s.
struct GroundVelocity {
    int32_t east = 0;
    int32_t north = 0;
};

// Velocity and track references and coordinate systems of the setup block.
inline constexpr uint16_t kReferenceNone = 0;
inline constexpr uint16_t kReferenceBottomTrack = 1;
inline constexpr uint16_t kReferenceGga = 2;
inline constexpr uint16_t kReferenceVtg = 3;
inline constexpr uint16_t kCoordinatesBeam = 0;
inline constexpr uint16_t kCoordinatesXyz = 1;
inline constexpr uint16_t kCoordinatesEnu = 2;

// Positions as they were before the antenna-offset correction: the sample's start and
// end fixes and the previous sample's end fix.
class SavedGpsPositions {
public:
    void Clear() { sampleSaved_ = previousSaved_ = false; }
    bool Empty() const { return !sampleSaved_ && !previousSaved_; }
    // Remembers the positions of the sample (and of the previous one when given).
    void Save(const SampleData& sample, const SampleData* previous);
    // Writes what was saved back into the samples and forgets it.
    void Restore(SampleData* sample, SampleData* previous);

private:
    bool sampleSaved_ = false;
    bool previousSaved_ = false;
    double sample_[4] = {};    // start latitude, start longitude, end latitude, end longitude
    double previous_[2] = {};  // end latitude, end longitude
};

// Microseconds from one UTC time of day (hhmmss.ss) to another, a day added when the
// end lies before the start, to the nearest microsecond; 0 when either is not a time of
// day.
int64_t UtcDifference(double start, double end);

// Fixes closer together than this (0.01 s) give no GGA velocity.
inline constexpr int64_t kShortestFixIntervalMicros = 10000;

// The apparent ground velocity from fix 1 to fix 2 (degrees) over the interval (µs),
// with the metres per degree at the mean latitude: east = -(lon2 - lon1) x metres per
// degree of longitude x 1000 / t, north the same for latitude, rounded. (0, 0) when t
// is below kShortestFixIntervalMicros.
GroundVelocity VelocityFromFixes(double lat1, double lon1, double lat2, double lon2,
                                 int64_t intervalMicros);

// The GGA part of the sample's "Gps" summary: start from the previous sample's end (when
// given), end from the last fix of quality 1, 2 or 4.
void SummariseGga(SampleData& sample, const SampleData* previous);
// The VTG part: mean course and speed over the fixes of mode 'A', 'D' or 'E'.
void SummariseVtg(SampleData& sample);
// VTG usable: mode 'A' or 'D', or a GGA fix quality of at least 1.
bool VtgUsable(const SampleGpsBlock& gps);
// The sample's heading in degrees for the antenna offset: the GPS compass with heading
// source 2, otherwise the compass with declination and correction; none when that
// heading is 0xFFFF.
std::optional<double> AntennaHeading(const SampleData& sample, const SetupBlock& setup);

// Takes the antenna offset out of the sample's start and end fixes (and the previous
// sample's end fix): each is moved through UTM (GRS 1980) by the offset turned by the
// heading of the sample it belongs to (the current start by the previous sample's).
// The raw fixes go into saved first. Nothing changes when a heading needed is missing.
void ApplyAntennaOffset(const NavigationContext& context, const SetupBlock& setup,
                        SavedGpsPositions& saved);

// SummariseGga, then the GGA interval and velocity of the processed sample; with an
// antenna offset and the GGA track reference the fixes are corrected first
// (ApplyAntennaOffset into saved, left in the samples for the caller to restore).
void ProcessGga(const NavigationContext& context, const SetupBlock& setup,
                SavedGpsPositions& saved);
// SummariseVtg, then the VTG interval and velocity, with the turn of the antenna offset
// between this sample and the previous one taken out.
void ProcessVtg(const NavigationContext& context, const SetupBlock& setup);

// The reference actually used with composite tracks for the requested one: GPS needs
// "GpsNav" fixes in the sample and in the previous one; GGA needs a fix quality of at
// least 2, VTG a usable VTG, bottom track a "BtStatus" of 2 (always granted in beam and
// XYZ coordinates). A missing one falls back to GGA of quality 4, else VTG, else bottom
// track, else the requested one.
uint16_t ChooseCompositeReference(const NavigationContext& context, uint16_t requested,
                                  uint16_t coordinateSystem);

}  // namespace tessaro

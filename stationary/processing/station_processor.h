// The station processing pipeline: every sample of a station, as it arrives and again
// whenever the station model reprocesses, becomes its processed part (StationProfile):
// transformed and screened cell velocities, depths, cell geometry, the usable cells, the
// running average of the station's samples so far, the top, measured and bottom layers
// with their extrapolated velocities, the velocity normal to the section and, last, the
// station discharge (station_discharge.h).
//
// The per-sample steps are the moving-boat ones where the two programs agree: the
// bottom-track and profile transforms on the sample's blocks (TransformBottomTrackBeams,
// TransformProfileCells), the measured depths (MeasureDepths), the GPS velocities
// (UtcDifference, VelocityFromFixes, VtgUsable), the sound speed of a setup
// (SetupSoundSpeed) and the three-cell top fit (TopThreePoint).
//
// Units: lengths in metres, velocities in m/s (raw sets in the instrument's units),
// times in µs (ElapsedSeconds in s). Not thread-safe: the station model owns one
// processor and calls it on one thread; the context's records are borrowed for the call.
// Nothing fails: unusable data shows as masked cells, 32767 markers, zero counts and
// rejected samples.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/discharge.h"
#include "processing/processing_settings.h"
#include "processing/setup_block.h"
#include "stationary/processing/station_ctd_correction.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

// The averaging counts of one sub-sample configuration.
struct StationAverageCounters {
    void Clear() { *this = StationAverageCounters(); }

    int32_t acceptedCount = 0;
    int32_t sampleCount = 0;
    int32_t velocity[kSampleCells] = {};
    int32_t amplitude[kSampleCells] = {};
    int32_t velStd[kSampleCells] = {};
    int32_t correlation[kSampleCells] = {};
};

// The counters of the station being averaged, one record per sub-sample configuration
// (the transducer type and velocity profile type of "AdpProfile"). The station model
// empties it at the start of each station.
class StationCountersStore {
public:
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    // The record of the configuration, created zeroed when new.
    StationAverageCounters& Find(uint8_t transducerType, uint8_t profileType);

private:
    struct Entry {
        uint16_t key;
        StationAverageCounters counters;
    };
    std::vector<Entry> entries_;
};

// The records one call works on (all borrowed). record is required.
struct StationContext {
    const StationRecord* previousStation = nullptr;  // the previous station's record
    StationRecord* record = nullptr;
    StationCountersStore* counters = nullptr;
    StationProfile* runningProfile = nullptr;
    bool hasSample = true;  // steps 3 and 6 (the transforms) run only with a sample
    const StationSampleData* previousSample = nullptr;  // same station; none at its start
    StationSampleData* sampleListCopy = nullptr;          // the copy kept in the sample list
    const StationProfile* previousProfile = nullptr;
};

struct StationSettings {
    ExtrapolationSettings extrapolation{};         // from the station's StationSetup
    const SetupBlock* processing = nullptr;        // required: declination, references
    const SetupBlock* soundSpeedSource = nullptr;  // the setup as collected, or none
    const ScreeningThresholds* options = nullptr;  // its cell screening switch; none: off
    float* factors = nullptr;  // required: [0] the sound-speed factor, [1] heading correction
    // The CTD correction, or none. Enabled, and with a setup as collected, it gives the
    // current sound speed (the cast's speed, or its salinity with the sample's temperature)
    // and converts the beam ranges through its ray tables.
    const StationCtdProcessing* ctd = nullptr;
    bool midSection = true;
    bool copyResults = true;
};

// The extrapolation coefficients the station graphs draw: the constant, the power-law
// coefficient and the exponent + 1.
struct LayerFit {
    double constant = 0;
    double coefficient = 0;
    float exponentPlusOne = 0;
};

class StationProcessor {
public:
    // The whole pipeline for the context's record.
    void ProcessSample(StationContext& context, StationSettings& settings);

    // Adds the profile's first `cells` cells to the running average; true when it was
    // averaged, false when rejected (another cell geometry, or no depth source after the
    // first sample).
    bool AverageIntoStation(StationProfile& profile, StationProfile& running,
                            StationAverageCounters& counters, uint32_t cells = kSampleCells);

    int32_t invalidSampleCount = 0;
    float stationSoundSpeedFactor = 1.0f;
    bool vbDepthValid = false;
    bool btDepthValid = false;
    bool userDepthUsed = false;

private:
    void ComputeSoundSpeedFactor(const StationContext& context, StationSettings& settings);
    void ComputeWaterDepth(const StationContext& context, const StationSettings& settings);
};

// The usable cells of a profile (side-lobe cut-off, screening option: mask every cell
// after the last usable one).
void FindUsableCells(StationProfile& profile, const ExtrapolationSettings& x, uint32_t cells,
                     bool cellScreening);

// Usable cells, layer heights, layer velocities and the depth-weighted mean.
void ComputeLayers(const StationSetup& setup, StationProfile& profile,
                   const StationSettings& settings, uint32_t cells);

// The top (which kFitTop) or bottom (kFitBottom) layer velocity, with its coefficients.
void ExtrapolateLayer(const StationSetup& setup, StationProfile& profile,
                      const ExtrapolationSettings& x, int which, LayerFit& fit);

}  // namespace tessaro

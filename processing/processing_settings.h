// The processing settings of a transect that are not part of the instrument setup: the
// screening thresholds and switches (ScreeningThresholds, with their defaults) and the
// screening pass's state from sample to sample (ProcessingSettings). The screening pass
// itself (ProcessingSettings::Screen) and the status pass are in sample_screening.h.
//
// The transect data stores these values, each sample's Use mark and a description of
// the instrument in settings trees (the ".wsp" file beside a measurement, the MATLAB
// export); the keys are below and the reading and writing is TransectData's
// (transect_settings.cpp). A stored value that does not convert to its type gives that
// key's default and a logged warning; it never stops the reading.
//
// Plain values: one owner uses them on one thread; a reprocessing pass on a worker
// thread uses its transect's own copy.
#pragma once

#include <cstdint>

#include "records/sample_data.h"

namespace tessaro {
struct SampleBlockRefs;
}

namespace tessaro {

// The thresholds of the screening tests, with the defaults of a new transect.
// Percentages and ranges are whole numbers; angles in 0.01 degree.
struct ScreeningThresholds {
    int32_t vbMinPercentGood = 50;  // vertical beam: percent of good pings
    int32_t vbMinContrast = -50;
    int32_t vbMaxRangeSpread = 50;  // percent of the range
    int32_t minBtRange = 20;        // mm, mean of the beam ranges (40 at 1 MHz)
    int32_t vbRangeJump = 50;       // percent
    int32_t btMinPercentGood = 50;
    int32_t btMinContrast = -50;
    int32_t btMaxRangeSpread = 50;        // percent of the beam range
    int32_t reserved1[3] = {30, 30, 30};  // carried, not read by the screening
    int32_t btRangeJump = 50;             // percent
    int32_t reserved2[2] = {50, 10};
    int32_t reserved3[2] = {100, 100};
    int32_t maxHeadingChange = 1000;  // 0.01 degree
    int32_t maxPitchChange = 500;
    int32_t maxRollChange = 500;
    float minCellSnr = 1.0f;  // dB, "Minimum Beam SNR (dB)"
    uint8_t verticalBeamScreening = 1;
    uint8_t bottomTrackScreening = 1;
    uint8_t compassScreening = 1;      // heading, pitch and roll
    uint8_t cellScreening = 1;         // "Cell Screening"
    uint8_t correlationScreening = 0;  // "Correlation Screening"
    uint8_t correlationMethod = 0;     // 0 computed threshold, otherwise the minimum
    uint8_t minCorrelation = 5;        // percent, "Minimum Threshold"
    uint8_t maxCorrelation = 40;       // percent, "Maximum Threshold"
    uint8_t correlationStrength = 5;   // 0 to 10, "Screening Strength"
};

// The minimum bottom-track range for a system frequency: 40 mm at exactly 1 MHz, else 20.
int32_t DefaultMinBtRange(uint32_t frequencyHz);

// The state of the screening pass and the thresholds it works on.
class ProcessingSettings {
public:
    ProcessingSettings() = default;

    // Sets the minimum bottom-track range for the frequency (DefaultMinBtRange). With a
    // block only that value of the block changes; without one every threshold of the
    // settings' own block goes back to its default first.
    void SetDefaults(uint32_t frequencyHz, ScreeningThresholds* block = nullptr);

    // Starts a screening pass: previous ranges, heading, pitch and roll 0 and the
    // first-sample flag set, so that screening the same samples again gives the same
    // words.
    void BeginPass();

    // The screening pass of one sample (sample_screening.cpp): rewrites the "Screen"
    // words and the "ProfileScreen" mask from the sample's quality figures.
    void Screen(SampleData& sample);
    // The same on the blocks of a sample of either layout (sample_blocks.h).
    void Screen(const SampleBlockRefs& sample);

    ScreeningThresholds thresholds;  // the transect's block

    // State carried from sample to sample.
    int32_t previousVbRange = 0;
    int32_t previousBtRange[4] = {};
    int32_t previousHeading = 0;
    int32_t previousPitch = 0;
    int32_t previousRoll = 0;
    int32_t firstSample = 1;
};

// Settings-tree names of the transect data.
inline constexpr char kSettingsProcessing[] = "Processing";
inline constexpr char kSettingsScreening[] = "Screening";
inline constexpr char kSettingsMinCellSnr[] = "MinCellSnr";
inline constexpr char kSettingsCorrections[] = "Corrections";
inline constexpr char kSettingsHeadingCorrection[] = "HeadingCorrection";
inline constexpr char kSettingsMovingBoat[] = "MovingBoat";
inline constexpr char kSettingsSamples[] = "Samples";
inline constexpr char kSettingsUse[] = "Use";
inline constexpr char kSettingsSystemHw[] = "SystemHW";
inline constexpr char kSettingsSerialNumber[] = "SerialNumber";
inline constexpr char kSettingsFirmwareVersion[] = "FirmwareVersion";
inline constexpr char kSettingsFirmwareRevision[] = "FirmwareRevision";
inline constexpr char kSettingsFrequency[] = "Frequency";

}  // namespace tessaro

// The two setup blocks a measurement carries, as stored in samples and data files: the
// values the user chose (references, coordinate system, declination, edges,
// extrapolation, sound speed, heading source and offsets, gauge heights) in the
// 164-byte "RiverUserSetup" block, and the system results the instrument reports
// (compass calibration, system test, clock setting) in the 808-byte "Setup" block.
// Plain packed layouts, little-endian; the processing reads them directly, the setup
// model addresses their values by parameter id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "processing/sample_record.h"
#include "records/sample_data.h"

namespace tessaro {

#pragma pack(push, 1)

// One edge of the setup block.
struct SetupEdge {
    float distanceToBank;  // m
    float estimatedQ;      // m3/s
    uint16_t method;
    uint8_t edgeProfiles;
    uint8_t showEdgeDialog;
};

// The top or bottom fit of the extrapolation settings.
struct SetupExtrapolationFit {
    uint8_t fitType;
    uint8_t entireProfile;
    uint8_t percentage;
    uint8_t spare;
    float exponent;
    int32_t cells;
};

// "RiverUserSetup", 164 bytes, little-endian. Bytes 156 to 163 belong to no value.
struct SetupBlock {
    float userTemperature;      // C
    float userSalinity;         // ppt
    float magneticDeclination;  // deg
    float sensorDepth;          // m
    float fixedSoundSpeed;      // m/s
    uint16_t coordinateSystem;
    uint16_t velocityReference;
    uint16_t trackReference;
    uint16_t depthReference;
    float screeningDistance;  // m
    float transectAzimuth;    // deg
    uint16_t startEdge;
    uint8_t measurementQuality;
    uint8_t disableAutoVelocity;
    uint8_t useMeasuredTemperature;
    uint8_t useFixedSoundSpeed;
    uint8_t useCompositeTracks;
    uint8_t colorCodeStatus;
    SetupEdge edges[2];
    double ratedDischarge;  // m3/s
    SetupExtrapolationFit top;
    SetupExtrapolationFit bottom;
    uint8_t discardType;
    uint8_t spare1[3];
    int32_t discardCells;
    float discardPercent;
    uint8_t headingSource;
    uint8_t gpsApplication;
    uint8_t gpsConnectedStatus;
    uint8_t measurementMethodStatus;
    float headingCorrection;     // deg
    float hdtHeadingCorrection;  // deg
    float offsetX;               // m
    float offsetY;               // m
    int32_t startGaugeHeight;    // m
    int32_t endGaugeHeight;      // m
    int64_t startGaugeHeightObservationTime;
    int64_t endGaugeHeightObservationTime;
    uint8_t unused[8];
};

// The 808 bytes of the instrument's "Setup" variable; only the system results are
// named, the rest is carried along.
struct SystemResultsBlock {
    uint8_t before[692];
    uint8_t compassCalH;
    uint8_t compassCalV;
    uint8_t compassCalQ;
    uint8_t compassCalType;
    int32_t compassCalDuration;
    uint8_t spare1[12];
    float compassCalM;
    int64_t compassCalTime;
    int16_t systemTestBattery;
    int16_t systemTestDigital;
    int16_t systemTestCompass;
    int16_t systemTestTemperatureSensor;
    uint8_t spare2[24];
    int64_t systemTestTime;
    uint8_t setTimeStatus;
    uint8_t spare3[3];
    int64_t setTimePreviousTime;
    int64_t setTimeNewTime;
    uint8_t after[24];
};

#pragma pack(pop)

inline constexpr size_t kSetupBlockSize = 164;
inline constexpr size_t kSystemResultsBlockSize = 808;
static_assert(sizeof(SetupBlock) == kSetupBlockSize);
static_assert(kSetupBlockSize == kUserSetupBlockSize);
static_assert(sizeof(SystemResultsBlock) == kSystemResultsBlockSize);

// Setup layout version gates.
inline constexpr uint16_t kSetupVersionBasic = 102;       // up to 20031
inline constexpr uint16_t kSetupVersionSoundSpeed = 150;  // up to 20035
inline constexpr uint16_t kSetupVersionResults = 151;     // results only above

// The instrument variables the model's records stand for.
inline constexpr char kRiverUserSetupName[] = "RiverUserSetup";
inline constexpr char kSetupVariableName[] = "Setup";

}  // namespace tessaro

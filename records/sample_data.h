// The processed sample record of a measurement (SampleData): 10360 bytes, in the exact
// layout in which the sample assembler rebuilds an instrument's river sample and from
// which the measurement file writer cuts the file's tables. Every block below is a file
// table (or part of one), so the order and widths are a file format; the offsets are
// checked at compile time.
//
// A trivial packed value type: copy it with memcpy or assignment, no ownership, no lock.
// Declared alone it holds no defined values; Init() makes a new sample (every byte
// defined, the "none" markers set). Blocks whose fields only the
// processing reads are kept as byte blocks here; their field layout is the table
// description of records/sample_tables.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

inline constexpr uint32_t kSampleCells = 128;      // cells per beam in the cell planes
inline constexpr uint32_t kSampleBeams = 4;
inline constexpr uint32_t kSampleGpsNavEntries = 50;

#pragma pack(push, 1)

// "AdpProfile" (table 135).
struct SampleAdpProfile {
    uint8_t nbeams;
    uint8_t transducerType;
    uint8_t coordSystem;
    uint8_t ncells;
    uint16_t transducerDepth;
    uint16_t npings;
    uint16_t transmitLength;
    uint16_t blankDistance;
    uint16_t cellSize;
    uint8_t velUnits;
    uint8_t ampUnits;
    uint32_t cellStart;
    int32_t ambiguityVelocity;
    uint8_t velocityProfileType;
    uint8_t ambiguityResolutionType;
    uint8_t ambiguityResolutionBeamSetId;
    uint8_t spare;
};

// "Screen" (table 147): status words of the screening tests.
struct SampleScreen {
    uint16_t vertBeam;
    uint16_t btDepth;
    uint16_t btVel;
    uint16_t hpr;
};

struct SampleData {
    // A new sample: zeroes the screen words, the mask, the system status (and the
    // blocks Clear keeps), then clears (Clear).
    void Init();
    // Zeroes every block the sample assembler fills and sets the "none" markers: the
    // station's velocity correction 1.0, MagError NaN, the signed compass words and the
    // radio signal strength 32639, the radio voltages and the radio state 0xFFFF.
    // WaterDepth, "Screen", "ProfileScreen", "SystemStatus" and the processed velocity
    // keep their values.
    void Clear();

    // Header (the fields of the 48-byte main record of table 130, in another order).
    uint16_t process;
    uint16_t step;
    uint32_t adpSampleNumber;
    uint32_t sampleNumber;
    int64_t sampleTime;        // microseconds since 2000-01-01
    int64_t actualSampleTime;  // microseconds since 2000-01-01
    char status[20];

    uint8_t system[304];            // "System" (131)
    int32_t waterDepth;             // "Summary" (132), 0.1 mm
    uint8_t survey[5][144];         // "Survey" (133), five reference rows
    uint8_t edgeStatistics[2][44];  // "EdgeStatistics" (144), start and end edge
    SampleScreen screen;            // "Screen" (147)
    uint8_t velocityMask[128];      // "ProfileScreen" (150)
    uint8_t systemStatus[9];        // "SystemStatus" (143)
    uint8_t systemStatusAlign[3];
    uint8_t userSetup[228];           // "UserSetup" (134)
    uint8_t extrapolationSetup[36];   // "ExtrapolationSetup" (149)
    SampleAdpProfile adpProfile;      // "AdpProfile" (135)

    // The cells of "AdpCells" (146) as four beam-major planes of 128 cells.
    int16_t vel[kSampleBeams][kSampleCells];
    uint8_t velStd[kSampleBeams][kSampleCells];
    uint8_t velCorrelation[kSampleBeams][kSampleCells];
    int16_t amp[kSampleBeams][kSampleCells];

    uint8_t adpBtrack[64];  // "AdpBtrack" (136)
    uint8_t gps[212];       // "Gps" (141)
    uint32_t gpsNavCount;   // "GpsNav" (148): entries in use, at most 50
    uint8_t gpsNav[kSampleGpsNavEntries][64];
    uint8_t adpSensors[52];     // "AdpSensors" (137)
    uint8_t depthSounder[16];   // "DepthSounder" (139)
    uint32_t station[12];       // station block (from table 138; never written to a file)
    uint8_t compassExtras[28];  // "CompassExtras" (162)
    uint8_t pcmStats[12];       // "PcmStats" (163)

    // Velocity per component and cell after the navigation processing, mm/s.
    int32_t processedVelocity[kSampleBeams][kSampleCells];
};

#pragma pack(pop)

inline constexpr uint32_t kSampleDataSize = 10360;

static_assert(sizeof(SampleAdpProfile) == 28);
static_assert(sizeof(SampleScreen) == 8);
static_assert(sizeof(SampleData) == kSampleDataSize);
static_assert(offsetof(SampleData, process) == 0);
static_assert(offsetof(SampleData, step) == 2);
static_assert(offsetof(SampleData, adpSampleNumber) == 4);
static_assert(offsetof(SampleData, sampleNumber) == 8);
static_assert(offsetof(SampleData, sampleTime) == 12);
static_assert(offsetof(SampleData, actualSampleTime) == 20);
static_assert(offsetof(SampleData, status) == 28);
static_assert(offsetof(SampleData, system) == 48);
static_assert(offsetof(SampleData, waterDepth) == 352);
static_assert(offsetof(SampleData, survey) == 356);
static_assert(offsetof(SampleData, edgeStatistics) == 1076);
static_assert(offsetof(SampleData, screen) == 1164);
static_assert(offsetof(SampleData, velocityMask) == 1172);
static_assert(offsetof(SampleData, systemStatus) == 1300);
static_assert(offsetof(SampleData, userSetup) == 1312);
static_assert(offsetof(SampleData, extrapolationSetup) == 1540);
static_assert(offsetof(SampleData, adpProfile) == 1576);
static_assert(offsetof(SampleData, adpProfile) + offsetof(SampleAdpProfile, ncells) == 1579);
static_assert(offsetof(SampleData, vel) == 1604);
static_assert(offsetof(SampleData, velStd) == 2628);
static_assert(offsetof(SampleData, velCorrelation) == 3140);
static_assert(offsetof(SampleData, amp) == 3652);
static_assert(offsetof(SampleData, adpBtrack) == 4676);
static_assert(offsetof(SampleData, gps) == 4740);
static_assert(offsetof(SampleData, gpsNavCount) == 4952);
static_assert(offsetof(SampleData, gpsNav) == 4956);
static_assert(offsetof(SampleData, adpSensors) == 8156);
static_assert(offsetof(SampleData, depthSounder) == 8208);
static_assert(offsetof(SampleData, station) == 8224);
static_assert(offsetof(SampleData, compassExtras) == 8272);
static_assert(offsetof(SampleData, pcmStats) == 8300);
static_assert(offsetof(SampleData, processedVelocity) == 8312);

// The "none" values of cleared fields.
inline constexpr int16_t kSampleNoneSigned = 32639;   // 0x7F7F: compass and radio words
inline constexpr uint16_t kSampleNoneUnsigned = 0xFFFF;
inline constexpr int16_t kSampleInvalidSigned = 32767;  // invalid velocity, range, angle
inline constexpr int32_t kSampleInvalidWide = kSampleInvalidSigned;  // the same in 32-bit fields
inline constexpr double kSampleInvalidReal = 32767.0;                // the same in computed doubles
inline constexpr size_t kStationVelCorrectionWord = 8;               // "Vel Correction", a float

// The sample's bytes exactly as laid out (10360 bytes), and back. FromBytes answers
// false and leaves the sample unchanged unless exactly kSampleDataSize bytes are given.
void SampleDataToBytes(const SampleData& sample, uint8_t* out);
bool SampleDataFromBytes(const uint8_t* data, size_t size, SampleData& sample);

}  // namespace tessaro

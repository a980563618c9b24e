// Field layouts of the SampleData byte blocks that the navigation processing reads and
// writes: "System" (instrument and earth matrices), "AdpBtrack" (bottom track), "Gps"
// (the GGA and VTG summary of a sample), one "GpsNav" entry (one GPS fix), "AdpSensors"
// (heading, pitch, roll), "DepthSounder" (the vertical beam) and "SystemStatus".
// SampleData keeps these blocks as bytes because their layout is a file table; these
// packed structs name the same bytes (offsets checked below against the file tables'
// layout).
//
// Use LoadBlock to take a copy of a block and StoreBlock to put a changed copy back:
// plain byte copies, no alignment assumed. Pure value types, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "records/sample_data.h"

namespace tessaro {

// Byte of "BtStatus" in "SystemStatus"; 2 means good bottom track.
inline constexpr size_t kSystemStatusBtStatus = 2;

#pragma pack(push, 1)

// "System" (304 bytes).
struct SampleSystemBlock {
    char serialNumber[10];
    int8_t firmwareVersion;
    int8_t firmwareRevision;
    int8_t nxdcrConfigs;
    int8_t compassRevision;
    uint16_t frequency[3];
    // One beam-to-instrument matrix per transducer configuration, then the earth
    // matrix; row-major 4 x 4, 18 fraction bits. Row 3 of an instrument matrix gives
    // the error velocity.
    int32_t instrumentMatrix[3][16];
    int32_t earthMatrix[16];
    uint16_t rssiRef[12];
    uint8_t enableKeystep;
    uint8_t enableStationaryMethod;
    uint8_t enableRawOutputVelocity;
    uint8_t enableExternalHeading;
};

// "AdpBtrack" (64 bytes).
struct SampleBottomTrackBlock {
    int8_t nbeams;
    int8_t transducerType;
    uint8_t npings;
    uint8_t goodPings;
    int8_t coordSystem;
    uint8_t rangeUnits;
    uint8_t velUnits;
    uint8_t ampUnits;
    uint32_t beamRange[4];
    uint8_t rangeStd[4];
    int16_t vel[4];  // mm/s, 32767 invalid
    uint8_t velStd[4];
    int16_t contrast[4];
    int16_t strength[4];
    uint8_t recovered[4];
    uint32_t range;
};

// "Gps" (212 bytes). Times of day are hhmmss (long) or hhmmss.ss (double); system time
// stamps are microseconds since 2000-01-01; positions in degrees.
struct SampleGpsBlock {
    int32_t ggaValid;
    int64_t ggaSystemTimeStamp;
    int32_t ggaUtcTimeOfDay;
    double ggaLatitude;
    int32_t ggaNs;
    double ggaLongtitude;
    int32_t ggaEw;
    int32_t ggaFixQuality;
    int32_t ggaSateliteCount;
    float ggaHorizDilution;
    float ggaAltitude;
    int32_t ggaAltUnit;
    float ggaHeightOfGeoid;
    int32_t ggaHeightUnit;
    float ggaDiffAge;
    int32_t ggaDiffStationId;
    // The VTG part (vtgValid to vtgActiveModeInd, 48 bytes).
    int32_t vtgValid;
    int64_t vtgSystemTimeStamp;
    float vtgTrackMadeGoodA;  // degrees
    int32_t vtgTmgRefA;
    float vtgTrackMadeGoodB;
    int32_t vtgTmgRefB;
    float vtgSpeedOverGroundA;  // knots
    int32_t vtgSogUnitsA;
    float vtgSpeedOverGroundB;  // km/h
    int32_t vtgSogUnitsB;
    int32_t vtgActiveModeInd;  // a mode character: 'A', 'D', 'E', 'N', ...
    int64_t systemTimeStampStart;
    int32_t utcStart;  // -1: no fix
    double latitudeStart;
    double longitudeStart;
    int64_t systemTimeStampEnd;
    int32_t utcEnd;
    double latitudeEnd;
    double longitudeEnd;
    int32_t gsvSatInView;
    float rmcMagVarDeg;
    double dUtcStart;
    double dUtcEnd;
    double dUtcDiffTime;
};

// One "GpsNav" entry (64 bytes): the VTG and GGA sentences of one fix.
struct SampleGpsNavEntry {
    int64_t vtgTimeStamp;
    float vtgTmgTrue;  // degrees
    float vtgTmgMag;
    float vtgSogMps;  // m/s
    int32_t vtgMode;  // a mode character
    int64_t ggaTimeStamp;
    double ggaLatitude;
    double ggaLongitude;
    int32_t ggaQuality;
    float ggaAltitude;
    double ggaUtcTime;  // hhmmss.ss
};

// "AdpSensors" (52 bytes). Angles in 0.01 degree.
struct SampleSensorsBlock {
    int16_t temperature;
    uint16_t salinity;
    uint16_t heading;  // 0xFFFF: none
    int16_t pitch;
    int16_t roll;
    int16_t beamNoiseLevel[9];
    int32_t soundSpeed;
    uint32_t pressure;
    uint16_t tempSamples;
    uint16_t pressSamples;
    uint16_t compassSamples;
    uint16_t stdPress;
    uint8_t stdHeading;
    uint8_t stdPitch;
    uint8_t stdRoll;
    uint8_t stdTemp;
    int8_t sensorOrientation;
    uint8_t headingSource;
    uint16_t hdtHeading;  // the GPS compass, 0xFFFF: none
};

// "DepthSounder" (16 bytes): the vertical beam.
struct SampleDepthSounderBlock {
    int8_t transducerType;
    uint8_t npings;
    uint8_t goodPings;
    uint8_t rangeUnits;
    uint32_t range;  // mm
    uint16_t rangeStd;
    int16_t contrast;
    int16_t strength;
    uint8_t ampUnits;
    uint8_t spare1;
};

// "SystemStatus" (9 bytes): the status bytes the screen shows.
struct SampleSystemStatusBlock {
    uint8_t batteryVoltage;
    uint8_t wirelessConnectState;
    uint8_t btStatus;
    uint8_t depthStatus;
    uint8_t gpsGgaStatus;
    uint8_t gpsVtgStatus;
    uint8_t systemStatus;
    uint8_t goodCells;
    int8_t lastGoodCellIndex;
};

#pragma pack(pop)

static_assert(sizeof(SampleSystemBlock) == sizeof(SampleData::system));
static_assert(offsetof(SampleSystemBlock, instrumentMatrix) == 20);
static_assert(offsetof(SampleSystemBlock, earthMatrix) == 212);
static_assert(offsetof(SampleSystemBlock, rssiRef) == 276);
static_assert(offsetof(SampleSystemBlock, enableKeystep) == 300);

static_assert(sizeof(SampleBottomTrackBlock) == sizeof(SampleData::adpBtrack));
static_assert(offsetof(SampleBottomTrackBlock, goodPings) == 3);
static_assert(offsetof(SampleBottomTrackBlock, beamRange) == 8);
static_assert(offsetof(SampleBottomTrackBlock, vel) == 28);
static_assert(offsetof(SampleBottomTrackBlock, contrast) == 40);
static_assert(offsetof(SampleBottomTrackBlock, recovered) == 56);
static_assert(offsetof(SampleBottomTrackBlock, range) == 60);

static_assert(sizeof(SampleGpsBlock) == sizeof(SampleData::gps));
static_assert(offsetof(SampleGpsBlock, ggaLatitude) == 16);
static_assert(offsetof(SampleGpsBlock, ggaFixQuality) == 40);
static_assert(offsetof(SampleGpsBlock, ggaAltitude) == 52);
static_assert(offsetof(SampleGpsBlock, vtgValid) == 76);
static_assert(offsetof(SampleGpsBlock, vtgTrackMadeGoodA) == 88);
static_assert(offsetof(SampleGpsBlock, vtgSpeedOverGroundA) == 104);
static_assert(offsetof(SampleGpsBlock, vtgActiveModeInd) == 120);
static_assert(offsetof(SampleGpsBlock, systemTimeStampStart) == 124);
static_assert(offsetof(SampleGpsBlock, utcStart) == 132);
static_assert(offsetof(SampleGpsBlock, latitudeStart) == 136);
static_assert(offsetof(SampleGpsBlock, systemTimeStampEnd) == 152);
static_assert(offsetof(SampleGpsBlock, utcEnd) == 160);
static_assert(offsetof(SampleGpsBlock, latitudeEnd) == 164);
static_assert(offsetof(SampleGpsBlock, longitudeEnd) == 172);
static_assert(offsetof(SampleGpsBlock, dUtcStart) == 188);
static_assert(offsetof(SampleGpsBlock, dUtcDiffTime) == 204);

static_assert(sizeof(SampleGpsNavEntry) == sizeof(SampleData::gpsNav[0]));
static_assert(offsetof(SampleGpsNavEntry, vtgSogMps) == 16);
static_assert(offsetof(SampleGpsNavEntry, vtgMode) == 20);
static_assert(offsetof(SampleGpsNavEntry, ggaLatitude) == 32);
static_assert(offsetof(SampleGpsNavEntry, ggaQuality) == 48);
static_assert(offsetof(SampleGpsNavEntry, ggaUtcTime) == 56);

static_assert(sizeof(SampleSensorsBlock) == sizeof(SampleData::adpSensors));
static_assert(offsetof(SampleSensorsBlock, heading) == 4);
static_assert(offsetof(SampleSensorsBlock, pitch) == 6);
static_assert(offsetof(SampleSensorsBlock, roll) == 8);
static_assert(offsetof(SampleSensorsBlock, soundSpeed) == 28);
static_assert(offsetof(SampleSensorsBlock, headingSource) == 49);
static_assert(offsetof(SampleSensorsBlock, hdtHeading) == 50);

static_assert(sizeof(SampleDepthSounderBlock) == sizeof(SampleData::depthSounder));
static_assert(offsetof(SampleDepthSounderBlock, range) == 4);
static_assert(offsetof(SampleDepthSounderBlock, rangeStd) == 8);
static_assert(offsetof(SampleDepthSounderBlock, contrast) == 10);
static_assert(offsetof(SampleDepthSounderBlock, ampUnits) == 14);

static_assert(sizeof(SampleSystemStatusBlock) == sizeof(SampleData::systemStatus));
static_assert(offsetof(SampleSystemStatusBlock, btStatus) == kSystemStatusBtStatus);
static_assert(offsetof(SampleSystemStatusBlock, systemStatus) == 6);
static_assert(offsetof(SampleSystemStatusBlock, lastGoodCellIndex) == 8);

// Offset of the VTG part in "Gps" and its length.
inline constexpr size_t kGpsVtgOffset = offsetof(SampleGpsBlock, vtgValid);
inline constexpr size_t kGpsVtgSize =
    offsetof(SampleGpsBlock, systemTimeStampStart) - kGpsVtgOffset;
static_assert(kGpsVtgSize == 48);

// The blocks of a sample that the screening, the velocity transforms and the depth step
// read, named by reference. The moving-boat sample and the stationary sample record lay
// their other blocks out differently but share these, so both go through the same code:
// BlocksOf(sample) works for either. The references live as long as the sample.
struct SampleBlockRefs {
    SampleScreen& screen;
    uint8_t (&velocityMask)[kSampleCells];
    const uint8_t (&system)[304];
    const SampleAdpProfile& adpProfile;
    const int16_t (&vel)[kSampleBeams][kSampleCells];
    const uint8_t (&velCorrelation)[kSampleBeams][kSampleCells];
    const int16_t (&amp)[kSampleBeams][kSampleCells];
    uint8_t (&adpBtrack)[64];  // a beam solved from the other three is written back
    const uint8_t (&adpSensors)[52];
    const uint8_t (&depthSounder)[16];
};

template <class Sample>
SampleBlockRefs BlocksOf(Sample& s) {
    return {s.screen,         s.velocityMask, s.system,    s.adpProfile, s.vel,
            s.velCorrelation, s.amp,          s.adpBtrack, s.adpSensors, s.depthSounder};
}

// A copy of a block from its bytes, and back.
template <typename Block, size_t N>
Block LoadBlock(const uint8_t (&bytes)[N]) {
    static_assert(sizeof(Block) == N);
    Block block;
    std::memcpy(&block, bytes, N);
    return block;
}

template <typename Block, size_t N>
void StoreBlock(const Block& block, uint8_t (&bytes)[N]) {
    static_assert(sizeof(Block) == N);
    std::memcpy(bytes, &block, N);
}

}  // namespace tessaro

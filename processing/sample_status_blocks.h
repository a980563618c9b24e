// Field layouts of the SampleData byte blocks that the value lists read: one "Survey"
// row (the instrument's discharge and track values of one reference), one
// "EdgeStatistics" row, the sample's "UserSetup", "CompassExtras", "PcmStats" and the
// word positions of the station block ("SystemStatus" and "DepthSounder" are in
// processing/sample_blocks.h). SampleData keeps these blocks as bytes because their
// layout is a file table (or, for the station block, the instrument's); the packed
// structs name the same bytes, with the offsets checked below against the file tables'
// layout.
//
// Copy a block with LoadBlock (processing/sample_blocks.h). Pure value types, any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "processing/sample_blocks.h"
#include "records/sample_data.h"

namespace tessaro {

#pragma pack(push, 1)

// One "Survey" row (144 bytes). Discharges in m3/s, speeds in m/s, distances in m.
struct SampleSurveyRow {
    float areaInM3;
    float topInCms;
    float midInCms;
    float botInCms;
    float totalInCms;
    float leftInCms;
    float rightInCms;
    float rotatedMeanVel[2];
    float rotatedTopVel[2];
    float rotatedMidVel[2];
    float rotatedBotVel[2];
    float boatSpeed;
    float waterSpeed;
    float meanFlowVel[2];  // east, north
    float meanFlowAngle;   // degrees
    float startTrackDist;
    float endTrackDist;
    float trackDmg;
    float startPosition[2];  // m east, north
    float endPosition[2];
    double startLatitude;
    double startLongitude;
    double endLatitude;
    double endLongitude;
    float startTrackDmg;
};

// One "EdgeStatistics" row (44 bytes): 0 start edge, 1 end edge. Millimetres.
struct SampleEdgeStatisticsRow {
    int32_t sampleNumber;  // samples accumulated in the edge
    int32_t navEast, navNorth, navUp;
    int32_t navMaxEast, navMaxNorth, navMaxUp;
    int32_t navMinEast, navMinNorth, navMinUp;
    int8_t btPg, vbPg, twoCellPg;
    uint8_t spare;
};

// The sample's "UserSetup" (228 bytes), as the instrument lays it out.
struct SampleUserSetupBlock {
    uint16_t avgInterval;  // ms
    uint16_t samplesPerBurst;
    int8_t coordinateSystem;
    int8_t velocityReference;
    int8_t trackReference;
    int8_t depthReference;
    uint16_t transectAzimuth;     // 0.01 degree
    uint16_t userSalinity;        // 0.01 ppt
    int32_t magneticDeclination;  // 0.01 degree
    float distanceToBank1;
    float estimatedQ1;
    uint16_t edgeMethod1;
    uint8_t edgeSpare1[2];
    float distanceToBank2;
    float estimatedQ2;
    uint16_t edgeMethod2;
    uint8_t edgeSpare2[2];
    uint16_t startEdge;
    uint16_t screeningDistance;  // mm
    double ratedDischarge;       // m3/s
    uint8_t disableAutoVelocity;
    uint8_t spare1[3];
    int32_t userTemperature;  // 0.01 C
    float fixedSoundSpeed;
    uint8_t useMeasuredTemperature;
    uint8_t useFixedSoundSpeed;
    uint8_t useCompositeTracks;
    uint8_t colorCodeStatus;
    uint8_t compassCal[20];  // H, V, Q, spare, 16 spare bytes
    float compassCalM;
    int64_t compassCalTime;
    int16_t systemTest[6];
    int16_t systemTestNoiseLevel[9];
    uint8_t systemTestSpare[2];
    int64_t systemTestTime;
    uint8_t setTimeStatus;
    uint8_t setTimeSpare[3];
    int64_t setTimePreviousTime;
    int64_t setTimeNewTime;
    uint8_t spare[24];
    int32_t headingCorrection;  // 0.01 degree
    uint8_t gpsApplication;
    uint8_t gpsConnectedStatus;
    uint8_t measurementMethodStatus;
    uint8_t spare2;
    int32_t hdtHeadingCorrection;
    int32_t offsetX, offsetY;                    // mm
    int32_t startGaugeHeight, endGaugeHeight;    // 0.1 mm
    int64_t startGaugeTime, endGaugeTime;
};

// "CompassExtras" (28 bytes); the 16-bit words are 32639 when none.
struct SampleCompassExtrasBlock {
    float magError;  // NaN when none
    int16_t temperature;
    int16_t acc[3];
    int16_t mag[3];
    int16_t magFlux;
    int16_t pitchLimitL, pitchLimitH;  // 0.1 degree
    int16_t rollLimitL, rollLimitH;
};

// "PcmStats" (12 bytes): the radio modem.
struct SamplePcmStatsBlock {
    uint16_t pcmAvgVoltage;  // 0.001 V, 0xFFFF when none
    uint16_t pcmMinVoltage;
    uint16_t baseAvgVoltage;
    uint16_t baseMinVoltage;
    int16_t baseRssi;  // dBm, 32639 when none
    uint16_t baseState;
};

#pragma pack(pop)

static_assert(sizeof(SampleSurveyRow) == sizeof(SampleData::survey[0]));
static_assert(offsetof(SampleSurveyRow, totalInCms) == 16);
static_assert(offsetof(SampleSurveyRow, rotatedMeanVel) == 28);
static_assert(offsetof(SampleSurveyRow, boatSpeed) == 60);
static_assert(offsetof(SampleSurveyRow, meanFlowVel) == 68);
static_assert(offsetof(SampleSurveyRow, meanFlowAngle) == 76);
static_assert(offsetof(SampleSurveyRow, startTrackDist) == 80);
static_assert(offsetof(SampleSurveyRow, startPosition) == 92);
static_assert(offsetof(SampleSurveyRow, endPosition) == 100);
static_assert(offsetof(SampleSurveyRow, startLatitude) == 108);
static_assert(offsetof(SampleSurveyRow, endLongitude) == 132);
static_assert(offsetof(SampleSurveyRow, startTrackDmg) == 140);

static_assert(sizeof(SampleEdgeStatisticsRow) == sizeof(SampleData::edgeStatistics[0]));
static_assert(offsetof(SampleEdgeStatisticsRow, navMaxEast) == 16);
static_assert(offsetof(SampleEdgeStatisticsRow, navMinEast) == 28);
static_assert(offsetof(SampleEdgeStatisticsRow, btPg) == 40);

static_assert(sizeof(SampleUserSetupBlock) == sizeof(SampleData::userSetup));
static_assert(offsetof(SampleUserSetupBlock, magneticDeclination) == 12);
static_assert(offsetof(SampleUserSetupBlock, startEdge) == 40);
static_assert(offsetof(SampleUserSetupBlock, ratedDischarge) == 44);
static_assert(offsetof(SampleUserSetupBlock, compassCalM) == 88);
static_assert(offsetof(SampleUserSetupBlock, systemTest) == 100);
static_assert(offsetof(SampleUserSetupBlock, systemTestTime) == 132);
static_assert(offsetof(SampleUserSetupBlock, setTimeNewTime) == 152);
static_assert(offsetof(SampleUserSetupBlock, headingCorrection) == 184);
static_assert(offsetof(SampleUserSetupBlock, startGaugeHeight) == 204);
static_assert(offsetof(SampleUserSetupBlock, endGaugeTime) == 220);

static_assert(sizeof(SampleCompassExtrasBlock) == sizeof(SampleData::compassExtras));
static_assert(offsetof(SampleCompassExtrasBlock, pitchLimitL) == 20);
static_assert(offsetof(SampleCompassExtrasBlock, rollLimitH) == 26);

static_assert(sizeof(SamplePcmStatsBlock) == sizeof(SampleData::pcmStats));
static_assert(offsetof(SamplePcmStatsBlock, baseRssi) == 8);

// The words of the station block (SampleData::station).
enum StationWord : size_t {
    kStationUse = 0,
    kStationEdge = 1,
    kStationMidLocation = 2,   // cm
    kStationSensorDepth = 3,   // mm
    kStationSurface = 4,       // 0 open water, 1 ice, 2 ice and slush
    kStationSurfaceToIce = 5,  // mm
    kStationSurfaceToSlush = 6,
    kStationUserDepth = 7,  // mm
    kStationVelCorrection = kStationVelCorrectionWord,  // a float
    kStationStartLocation = 9,  // cm
    kStationEndLocation = 10,
    kStationSampleRange = 11,  // low half: first sample index, high half: sample count
};
static_assert(kStationVelCorrection == 8);

// The "Survey" row that holds a reference: rows are stored System, GPS GGA, GPS VTG,
// Bottom-Track, fifth; references count System, Bottom-Track, GPS GGA, GPS VTG, fifth.
// -1 for a reference outside 0..4.
inline int SurveyRowOfReference(int reference) {
    static constexpr int kRows[5] = {0, 3, 1, 2, 4};
    return reference >= 0 && reference < 5 ? kRows[reference] : -1;
}

}  // namespace tessaro

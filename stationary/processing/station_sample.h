// The stationary program's sample record: the decoded instrument sample in the
// stationary layout (StationSampleData, 18376 bytes) followed by its processed part
// (StationProfile). The same record holds the samples of a station, the station
// records of the station list and a station's running average.
//
// StationSampleData is a file format: every block below is a file table (or part of
// one) of the stationary data file, in the order and widths checked at compile time, so
// the writer copies blocks unchanged. It shares the block structs of
// records/sample_data.h. A trivial packed value type: copy it with memcpy or assignment,
// no ownership, no lock. Declared alone it holds no defined values; Clear() makes a new
// sample.
//
// StationProfile is in-memory only. StationRecord owns its profile's configuration list;
// copies are deep. Not thread-safe: the station model uses its records on one thread.
//
// A profile is processed once per configuration of the station model (one velocity
// reference each); each pass leaves what depends on the reference in a configuration
// block, and the profile's own fields hold the values of its active block (the
// configuration on display). Selecting another block copies its values in, so a
// reference change needs no reprocessing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "processing/sample_record.h"
#include "records/sample_data.h"

namespace tessaro {

#pragma pack(push, 1)

// "StationSetup" (table 138): how a station is measured and processed. Lengths in
// tenths of a millimetre (names ending InTNTHMM).
struct StationSetup {
    int32_t active;  // 1: the station takes part in the section
    int32_t isEdge;  // 1: a bank edge
    int32_t midLocationInTNTHMM;
    uint32_t sensorDepthInTNTHMM;
    uint32_t surfaceType;  // 0 open water, 1 ice, 2 ice with slush
    uint32_t iceDepthInTNTHMM;
    uint32_t slushDepthInTNTHMM;
    uint32_t iceThicknessInTNTHMM;
    uint32_t userWaterDepthInTNTHMM;  // non-zero overrides the measured depth
    float velocityCorrectionFactor;
    int32_t stationAvgTime;
    int32_t startLocationInTNTHMM;
    int32_t endLocationInTNTHMM;
    int32_t gaugeHeightInTNTHMM;
    int32_t auxGaugeHeightInTNTHMM;
    int64_t gaugeHeightObservationTime;
    int32_t enableCompass;  // 1: earth coordinates with the tagline azimuth
    int32_t isIslandEdge;
    uint16_t screeningDistanceInTNTHMM;
    uint16_t stationSampleCount;  // 1 = the station's first sample
    uint16_t stationId;
    uint16_t stationNumber;
    int32_t isStationMeasurement;
    uint16_t stationInvalidSamples;
    uint8_t useGps;
    uint8_t spare;
    uint8_t nFitTypeTop;        // 0 constant, 1 power law, 2 third method
    uint8_t nEntireProfileTop;  // 0 all cells, 1 nCellsTop cells, 2 nPercentageTop percent
    uint8_t nPercentageTop;
    uint8_t extraSpareTop;
    float dExponentTop;
    int32_t nCellsTop;
    uint8_t nFitTypeBot;
    uint8_t nEntireProfileBot;
    uint8_t nPercentageBot;
    uint8_t extraSpareBot;
    float dExponentBot;
    int32_t nCellsBot;
    uint8_t nDiscardType;  // 0 nDiscardCells cells, 1 dDiscardPercent percent, else none
    uint8_t extraSpare3[3];
    int32_t nDiscardCells;
    float dDiscardPercent;

    // The defaults of a fresh station: all zero but Active 1, factor 1.0, compass on,
    // power-law fits with exponent 1/6 over 20 percent and one cell, discard 1 cell or
    // 10 percent (type 1).
    void Reset();
};

// "StationMeasurement" (table 142).
struct StationMeasurement {
    float stationMeanSpeed;   // m/s, mean normal velocity used for the discharge
    float stationDepth;       // m, effective depth
    float stationWidth;       // m
    double stationDischarge;  // m3/s
    double totalDischarge;    // m3/s, up to this station
    float percentRatedDischarge;
};

// "MovingResult" (table 161).
struct StationMovingResult {
    float cellStartInM;
    float cellSizeInM;
    float sensorDepthInM;
    float waterDepthInM;
    float btDepthInM;
    float vbDepthInM;
    uint8_t velocityMask[kSampleCells];
    double normalVelocityInMs[kSampleCells];
    float discharge[kSampleCells];
    int32_t lastGoodCellIndex;
    int32_t validCellCount;
    float dmgVerticalInM;
    double utmStartX;
    double utmStartY;
    double utmEndX;
    double utmEndY;
    int32_t firstGoodCellIndex;
    double velocityInMs[4];
    double totalInCms;
    float rotatedMeanVelocityInMs[2];
};

// One row of "AdpCells" (146) and of "AdpRiverCells" (160): the four beams of a cell.
struct StationRawCellRow {
    int16_t vel[kSampleBeams];
    uint8_t velStd[kSampleBeams];
    uint8_t velCorrelation[kSampleBeams];
    int16_t amp[kSampleBeams];
};
struct StationAveragedCellRow {
    double vel[kSampleBeams];
    uint8_t velStd[kSampleBeams];
    uint8_t velCorrelation[kSampleBeams];
    int16_t amp[kSampleBeams];
};

inline constexpr size_t kStationUserSetupSize = 204;

struct StationSampleData {
    // All zero but the StationSetup defaults and the "PcmStats" markers (65535 in the
    // four voltages and Base-State, 32639 in Base-Rssi).
    void Clear();

    // Header (the fields of the 48-byte main record of table 130, in another order).
    uint16_t process;
    uint16_t step;
    uint32_t adpSampleNumber;
    uint32_t sampleNumber;
    int64_t sampleTime;        // microseconds since 2000-01-01
    int64_t actualSampleTime;  // microseconds since 2000-01-01
    char status[20];

    uint8_t system[304];                 // "System" (131)
    int32_t waterDepth;                  // "Summary" (132), 0.1 mm
    uint8_t survey[5][144];              // "Survey" (133), one per track reference
    uint8_t edgeStatistics[2][44];       // "EdgeStatistics" (144)
    SampleScreen screen;                 // "Screen" (147)
    uint8_t velocityMask[kSampleCells];  // "ProfileScreen" (150)
    uint8_t systemStatus[9];             // "SystemStatus" (143)
    uint8_t systemStatusSpare[3];
    // "UserSetup" (134) as received; its members are reached by name through the
    // table's description (see station_setup_model.h).
    uint8_t userSetup[kStationUserSetupSize];
    uint8_t extrapolationSetup[36];  // "ExtrapolationSetup" (149)
    SampleAdpProfile adpProfile;     // "AdpProfile" (135)

    // The raw cells ("AdpCells", 146), beam-major.
    int16_t vel[kSampleBeams][kSampleCells];
    uint8_t velStd[kSampleBeams][kSampleCells];
    uint8_t velCorrelation[kSampleBeams][kSampleCells];
    int16_t amp[kSampleBeams][kSampleCells];

    uint8_t adpBtrack[64];  // "AdpBtrack" (136)
    uint8_t gps[212];       // "Gps" (141)
    uint16_t gpsNavCount;   // "GpsNav" (148) entries in use; at most 50 are kept
    uint8_t gpsNavSpare[2];
    uint8_t gpsNav[kSampleGpsNavEntries][64];
    uint8_t adpSensors[52];    // "AdpSensors" (137)
    uint8_t depthSounder[16];  // "DepthSounder" (139)

    StationSetup stationSetup;              // "StationSetup" (138)
    StationMeasurement stationMeasurement;  // "StationMeasurement" (142)

    // The averaged cells ("AdpRiverCells", 160), beam-major; velocity in m/s.
    double avgVel[kSampleBeams][kSampleCells];
    uint8_t avgVelStd[kSampleBeams][kSampleCells];
    uint8_t avgVelCorrelation[kSampleBeams][kSampleCells];
    int16_t avgAmp[kSampleBeams][kSampleCells];

    StationMovingResult movingResult;  // "MovingResult" (161)
    uint8_t compassExtras[28];         // "CompassExtras" (162)
    uint8_t pcmStats[12];              // "PcmStats" (163)

    // Velocity per component and cell after the navigation processing, mm/s (the block
    // that also ends the moving-boat sample).
    int32_t processedVelocity[kSampleBeams][kSampleCells];
};

#pragma pack(pop)

inline constexpr size_t kStationSampleDataSize = 18376;

static_assert(sizeof(StationSetup) == 128);
static_assert(offsetof(StationSetup, velocityCorrectionFactor) == 36);
static_assert(offsetof(StationSetup, gaugeHeightObservationTime) == 60);
static_assert(offsetof(StationSetup, screeningDistanceInTNTHMM) == 76);
static_assert(offsetof(StationSetup, isStationMeasurement) == 84);
static_assert(offsetof(StationSetup, useGps) == 90);
static_assert(offsetof(StationSetup, nFitTypeTop) == 92);
static_assert(offsetof(StationSetup, nFitTypeBot) == 104);
static_assert(offsetof(StationSetup, nDiscardType) == 116);
static_assert(offsetof(StationSetup, dDiscardPercent) == 124);
static_assert(sizeof(StationMeasurement) == 32);
static_assert(offsetof(StationMeasurement, stationDischarge) == 12);
static_assert(offsetof(StationMeasurement, percentRatedDischarge) == 28);
static_assert(sizeof(StationMovingResult) == 1784);
static_assert(offsetof(StationMovingResult, normalVelocityInMs) == 152);
static_assert(offsetof(StationMovingResult, discharge) == 1176);
static_assert(offsetof(StationMovingResult, utmStartX) == 1700);
static_assert(offsetof(StationMovingResult, firstGoodCellIndex) == 1732);
static_assert(offsetof(StationMovingResult, rotatedMeanVelocityInMs) == 1776);
static_assert(sizeof(StationRawCellRow) == 24);
static_assert(sizeof(StationAveragedCellRow) == 48);
static_assert(offsetof(StationAveragedCellRow, amp) == 40);

static_assert(sizeof(StationSampleData) == kStationSampleDataSize);
static_assert(offsetof(StationSampleData, sampleNumber) == 8);
static_assert(offsetof(StationSampleData, status) == 28);
static_assert(offsetof(StationSampleData, system) == 48);
static_assert(offsetof(StationSampleData, waterDepth) == 352);
static_assert(offsetof(StationSampleData, survey) == 356);
static_assert(offsetof(StationSampleData, edgeStatistics) == 1076);
static_assert(offsetof(StationSampleData, screen) == 1164);
static_assert(offsetof(StationSampleData, velocityMask) == 1172);
static_assert(offsetof(StationSampleData, systemStatus) == 1300);
static_assert(offsetof(StationSampleData, userSetup) == 1312);
static_assert(offsetof(StationSampleData, extrapolationSetup) == 1516);
static_assert(offsetof(StationSampleData, adpProfile) == 1552);
static_assert(offsetof(StationSampleData, vel) == 1580);
static_assert(offsetof(StationSampleData, amp) == 3628);
static_assert(offsetof(StationSampleData, adpBtrack) == 4652);
static_assert(offsetof(StationSampleData, gps) == 4716);
static_assert(offsetof(StationSampleData, gpsNavCount) == 4928);
static_assert(offsetof(StationSampleData, gpsNav) == 4932);
static_assert(offsetof(StationSampleData, adpSensors) == 8132);
static_assert(offsetof(StationSampleData, depthSounder) == 8184);
static_assert(offsetof(StationSampleData, stationSetup) == 8200);
static_assert(offsetof(StationSampleData, stationMeasurement) == 8328);
static_assert(offsetof(StationSampleData, avgVel) == 8360);
static_assert(offsetof(StationSampleData, avgVelStd) == 12456);
static_assert(offsetof(StationSampleData, avgAmp) == 13480);
static_assert(offsetof(StationSampleData, movingResult) == 14504);
static_assert(offsetof(StationSampleData, compassExtras) == 16288);
static_assert(offsetof(StationSampleData, pcmStats) == 16316);
static_assert(offsetof(StationSampleData, processedVelocity) == 16328);

// A station's results (station or section totals). Areas in m², discharges in m³/s,
// velocities in m/s (component 0 along the tagline, 1 normal to it), angle in degrees.
struct ResultBlock {
    float area = 0;
    double reserved1 = 0;
    double topQ = 0, middleQ = 0, bottomQ = 0, totalQ = 0, leftQ = 0, rightQ = 0;
    float rotatedMean[2] = {}, rotatedTop[2] = {}, rotatedMiddle[2] = {}, rotatedBottom[2] = {};
    uint8_t reserved2[8] = {};
    float weightedVelocitySum[2] = {};
    float flowAngle = 0;
};

// The track part of a station's processed values: positions and distances from the
// start (m east and north), the GPS fixes it was taken from, UTM start and end, the
// elapsed time and the reference velocity that was removed.
struct StationTrack {
    float startPosition[2] = {}, endPosition[2] = {};
    float startTrackDistance = 0, endTrackDistance = 0;
    float distanceMadeGood = 0;
    float verticalDisplacement = 0;
    float startDistanceMadeGood = 0;
    double startLatitude = 0, startLongitude = 0;
    double endLatitude = 0, endLongitude = 0;
    double startUtmEasting = 0, startUtmNorthing = 0;
    double endUtmEasting = 0, endUtmNorthing = 0;
    uint16_t utmZoneLetter = 0, utmZoneNumber = 0;  // of the UTM coordinates
    int32_t gpsRecordIndex = -1;  // the GPS position record the positions came from
    float elapsedSeconds = 0;
    double referenceVelocity[4] = {};  // m/s
    double startUtc = 0;               // hhmmss.ss of the sample's first GGA fix
};

// What one configuration's pass leaves of a station record: everything that depends on
// the velocity reference. The cell arrays hold the record's processed cells only
// (cellCount; the velocities beam-major, beamCount rows), so a block costs what the
// station measured. measurement is the record's "StationMeasurement" of that pass.
struct StationConfigurationBlock {
    ProcessingConfiguration configuration;
    int32_t beamCount = 0;
    int32_t cellCount = 0;
    std::vector<uint8_t> cellMask;
    std::vector<double> cellVelocity;
    std::vector<double> normalVelocity;
    std::vector<float> cellDischarge;
    int32_t firstGoodCell = -1, lastGoodCell = -1, validCellCount = 0;
    float topHeight = 0, middleHeight = 0, bottomHeight = 0;
    float waterSpeed = 0;
    float meanVelocity[2] = {}, topVelocity[2] = {}, middleVelocity[2] = {}, bottomVelocity[2] = {};
    StationTrack track;
    ResultBlock stationResult;
    ResultBlock sectionResult;
    float percentRatedDischarge = 0;
    float boatWaterSpeedRatio = 0;
    StationMeasurement measurement{};
};

// The processed part of a station sample (also the form of a station's running
// average). Depths in metres below the surface, velocities in m/s unless named raw.
struct StationProfile {
    // Every field 0 (arrays and blocks included), no configuration block, none active.
    void Clear();

    // One block of processed values per processing configuration (the moving-boat key
    // of four 16-bit words), and the one on display (-1: none).
    std::vector<StationConfigurationBlock> configurations;
    int active = -1;

    // The index of the block with the configuration's key, or -1.
    int IndexOfConfig(const ProcessingConfiguration& config) const;
    // The block of the configuration's references: the one of its key, else the first
    // with the same velocity, track and depth references (the station pipeline takes its
    // coordinates from the station's compass switch, so records processed under other
    // coordinate-system words, an edge with its own set-up, still line up); -1 for none.
    int IndexOfReferences(const ProcessingConfiguration& config) const;
    // Keeps the reference-dependent fields (the first beams x cells of the cell arrays)
    // and the measurement in the block of the configuration, made when there is none;
    // answers its index. The active block does not change.
    int KeepBlock(const ProcessingConfiguration& config, uint32_t beams, uint32_t cells,
                  const StationMeasurement& measurement);
    // Copies the block's values into the profile's fields (the measurement into
    // *measurement when given) and makes it the active block; false, nothing changed,
    // for an index outside the list.
    bool SelectBlock(int index, StationMeasurement* measurement);

    int64_t sampleTimeCopy = 0;
    int64_t elapsedMicros = 0;  // since the previous sample; AvgInterval x 1000 for none
    int64_t ggaElapsedMicros = 0;
    int64_t vtgElapsedMicros = 0;
    // Instrument units, 32767 invalid; set 1 instrument, set 2 earth coordinates.
    int32_t cellVelocityRaw[4][kSampleBeams][kSampleCells] = {};
    int32_t btVelocityRaw[4][kSampleBeams] = {};  // mm/s
    int32_t ggaVelocity[2] = {};                  // mm/s
    int32_t vtgVelocity[2] = {};
    float cellStart = 0;
    float cellSize = 0;
    float sensorDepth = 0;
    float waterDepth = 0;
    float btDepth = 0, vbDepth = 0;  // below the sensor
    float sideLobeDepth = 0;
    float nearZone = 0;  // blank distance plus transmit length
    float reserved = 0;
    uint8_t cellMask[kSampleCells] = {};                   // 1: cell not usable
    double cellVelocity[kSampleBeams][kSampleCells] = {};  // minus the reference; 32767.0 invalid
    double normalVelocity[kSampleCells] = {};
    uint8_t cellVelStd[kSampleBeams][kSampleCells] = {};
    uint8_t cellCorrelation[kSampleBeams][kSampleCells] = {};
    int16_t cellAmplitude[kSampleBeams][kSampleCells] = {};
    float cellDischarge[kSampleCells] = {};
    int32_t firstGoodCell = 0, lastGoodCell = 0, validCellCount = 0;  // -1, -1, 0: none usable
    float topHeight = 0, middleHeight = 0, bottomHeight = 0;
    float waterSpeed = 0;
    float meanVelocity[2] = {}, topVelocity[2] = {}, middleVelocity[2] = {}, bottomVelocity[2] = {};
    StationTrack track;
    ResultBlock stationResult;        // totalQ: the station discharge
    ResultBlock sectionResult;        // the section totals up to this station
    float percentRatedDischarge = 0;  // of the section total; 0 until computed
    float boatWaterSpeedRatio = 0;    // 0 until computed

    StationConfigurationBlock* Active() {
        return active >= 0 && size_t(active) < configurations.size()
                   ? &configurations[size_t(active)]
                   : nullptr;
    }
    const StationConfigurationBlock* Active() const {
        return active >= 0 && size_t(active) < configurations.size()
                   ? &configurations[size_t(active)]
                   : nullptr;
    }
};

// One record of the stationary lists.
struct StationRecord {
    StationRecord() { data.Clear(); }

    StationSampleData data;
    StationProfile profile;
};

// A sample as a section's sample list keeps it: its sample part only. Recorded and
// loaded samples are never processed in place (processing runs on copies), so the list
// holds no profile for them; that bounds a long section's memory by its file's size.
struct StationSampleEntry {
    StationSampleData data;
};
// A sample list's storage: its samples are never moved as it grows, nor held twice.
using StationSampleEntries = std::deque<StationSampleEntry>;

}  // namespace tessaro

// The two passes that run on a stored sample before it is reprocessed: the screening
// pass (ProcessingSettings::Screen, declared in processing_settings.h) rewrites the
// "Screen" status words and the "ProfileScreen" cell mask from the sample's raw quality
// figures and the transect's thresholds; the status pass (StatusAccumulator::Update)
// rewrites the "SystemStatus" bytes and, through the edge-statistics step, the two
// "EdgeStatistics" rows. The instrument fills the same tables in the field; the PC
// recomputes them with the thresholds of the moment. The mask decides which cells the
// reprocessing treats as invalid, and "BtStatus" takes part in the composite reference
// choice.
//
// Screen words ("VertBeam", "BtDepth", "BtVel", "HPR"): 0 = test switched off,
// 1 = passed, 2 = no pings, otherwise the OR of the failure bits below.
//
// Pure computation on the sample given. The screening state lives in the transect's
// ProcessingSettings, the status state in a StatusAccumulator made for each pass; both
// belong to one thread at a time.
#pragma once

#include <cstdint>

#include "processing/processing_settings.h"
#include "processing/sample_blocks.h"
#include "records/sample_data.h"

namespace tessaro {

// Failure bits of the "Screen" words.
inline constexpr uint16_t kScreenOff = 0;
inline constexpr uint16_t kScreenPassed = 1;
inline constexpr uint16_t kScreenNoPings = 2;
inline constexpr uint16_t kScreenPercentGood = 0x04;  // also "BtVel": more than one beam invalid
inline constexpr uint16_t kScreenContrast = 0x08;     // "HPR": pitch change
inline constexpr uint16_t kScreenRangeSpread = 0x10;  // "HPR": roll change
inline constexpr uint16_t kScreenMinBtRange = 0x20;   // "BtDepth": a beam range jumped down
inline constexpr uint16_t kScreenRangeJump = 0x40;    // "BtDepth": a beam range jumped up
inline constexpr uint16_t kScreenHeadingChange = 0x04;
inline constexpr uint16_t kScreenPitchChange = 0x08;
inline constexpr uint16_t kScreenRollChange = 0x10;

// Bits of the "SystemStatus" byte of "SystemStatus".
inline constexpr uint8_t kSystemStatusOk = 0x01;
inline constexpr uint8_t kSystemStatusCompass = 0x02;      // heading, pitch or roll missing
inline constexpr uint8_t kSystemStatusTemperature = 0x04;  // missing, or a spread above 10 C
inline constexpr uint8_t kSystemStatusFlag = 0x08;         // "Status" byte 2 set
inline constexpr uint8_t kSystemStatusNoise = 0x20;        // a beam noise level out of range

// "GpsGgaStatus" of "SystemStatus" from the GGA part of "Gps": 0 without a valid fix,
// 2 for fix quality 1, 3 for 2 and 9, 4 for 4, 1 for any other quality.
uint8_t GgaFixStatus(const SampleGpsBlock& gps);

// The correlation threshold of one sample (percent) for the correlation mask, from the
// correlation values of the cells not yet masked: the minimum setting with the fixed
// method; the maximum setting with fewer than 8 values; otherwise mean - (10 - strength)
// x 0.5 x standard deviation, within 0..100 and then within minimum..maximum.
int32_t CorrelationThreshold(const SampleData& sample, const ScreeningThresholds& thresholds);

// The edge-statistics step of the status pass: the boat's movement while it holds at
// an edge, written into both "EdgeStatistics" rows of every sample. Built with the edge
// estimates; the status pass calls it for every sample after the status bytes.
class EdgeStatisticsStep {
public:
    virtual ~EdgeStatisticsStep() = default;
    virtual void Update(SampleData& sample) = 0;
};

// The status pass's state for one reprocessing pass: a new accumulator for every pass.
class StatusAccumulator {
public:
    explicit StatusAccumulator(EdgeStatisticsStep* edgeStatistics = nullptr)
        : edgeStatistics_(edgeStatistics) {}

    // Rewrites the sample's "SystemStatus" bytes (GoodCells and LastGoodCellIndex keep
    // the instrument's values), then runs the edge-statistics step when there is one.
    void Update(SampleData& sample);

    int32_t firstSample = 1;
    // Highest and lowest valid temperature seen in the pass, 0.01 C.
    int16_t highestTemperature = 0;
    int16_t lowestTemperature = 0;

private:
    EdgeStatisticsStep* edgeStatistics_ = nullptr;  // borrowed
};

}  // namespace tessaro

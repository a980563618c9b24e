// Named views of the stationary sample record's byte blocks that the station
// processing reads and writes: the head of "UserSetup" (the members up to
// ScreeningDistanceInM, which lie at the same offsets in every layout of the block),
// one "Survey" row, and the small helpers every station step shares (the firmware
// letter, the cover depth, the edge flags).
//
// Plain packed layouts copied with LoadBlock/StoreBlock (processing/sample_blocks.h);
// pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "processing/sample_blocks.h"
#include "stationary/station_sample.h"

namespace tessaro {

#pragma pack(push, 1)

// The first 64 bytes of "UserSetup" (table 134).
struct StationUserSetupHead {
    uint16_t avgInterval;  // x 1000: the default sample spacing in microseconds
    uint16_t samplesPerBurst;
    int8_t coordinateSystem;
    int8_t velocityReference;
    int8_t trackReference;
    int8_t depthReference;
    uint16_t taglineAzimuth;      // 0.01 degree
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
    int32_t stationaryDischargeMethod;
    float transducerDepthInM;
    float screeningDistanceInM;
};

// One "Survey" row (table 133). The stationary program keeps areas in m² and
// discharges in m³/s in it, whatever the unit texts say.
struct StationSurveyBlock {
    float dAreaInM3;
    float dTopInCms, dMidInCms, dBotInCms, dTotalInCms, dLeftInCms, dRightInCms;
    float pRotatedMeanVelInMs[2], pRotatedTopVelInMs[2], pRotatedMidVelInMs[2],
        pRotatedBotVelInMs[2];
    float dBoatSpeedInMs, dWaterSpeedInMs;
    float pMeanFlowVelInMs[2];
    float dMeanFlowAngle;
    float startTrackDistInM, endTrackDistInM, trackDmgInM;
    float startPosition[2], endPosition[2];
    double startLatitude, startLongitude, endLatitude, endLongitude;
    float startTrackDmgInM;
};

#pragma pack(pop)

static_assert(sizeof(StationUserSetupHead) == 64);
static_assert(offsetof(StationUserSetupHead, taglineAzimuth) == 8);
static_assert(offsetof(StationUserSetupHead, magneticDeclination) == 12);
static_assert(offsetof(StationUserSetupHead, startEdge) == 40);
static_assert(offsetof(StationUserSetupHead, ratedDischarge) == 44);
static_assert(offsetof(StationUserSetupHead, transducerDepthInM) == 56);
static_assert(sizeof(StationSurveyBlock) == sizeof(StationSampleData::survey[0]));
static_assert(offsetof(StationSurveyBlock, pRotatedMeanVelInMs) == 28);
static_assert(offsetof(StationSurveyBlock, dBoatSpeedInMs) == 60);
static_assert(offsetof(StationSurveyBlock, dMeanFlowAngle) == 76);
static_assert(offsetof(StationSurveyBlock, startPosition) == 92);
static_assert(offsetof(StationSurveyBlock, startLatitude) == 108);
static_assert(offsetof(StationSurveyBlock, startTrackDmgInM) == 140);

inline StationUserSetupHead UserSetupHead(const StationSampleData& s) {
    StationUserSetupHead head;
    std::memcpy(&head, s.userSetup, sizeof head);
    return head;
}
inline void StoreUserSetupHead(const StationUserSetupHead& head, StationSampleData& s) {
    std::memcpy(s.userSetup, &head, sizeof head);
}

// The "Survey" row a track reference writes (0 -> 0, 1 -> 3, 2 -> 1, 3 -> 2, 4 -> 4), -1
// for a reference above 4 (or negative).
inline int SurveyRowOfTrackReference(int trackReference) {
    constexpr int kRows[] = {0, 3, 1, 2, 4};
    return trackReference >= 0 && trackReference <= 4 ? kRows[trackReference] : -1;
}

// The firmware version letter of "System", as a signed byte.
inline int8_t FirmwareLetter(const StationSampleData& s) {
    return LoadBlock<SampleSystemBlock>(s.system).firmwareVersion;
}

inline bool IsBankEdge(const StationRecord& r) { return r.data.stationSetup.isEdge != 0; }
inline bool IsIslandEdge(const StationRecord& r) { return r.data.stationSetup.isIslandEdge != 0; }
inline bool IsActive(const StationRecord& r) { return r.data.stationSetup.active != 0; }

// The depth of the bottom of the station's cover, m: surface type 2 or more the larger of
// ice and slush depth, type 1 the ice depth, open water 0.
float GetIceCoverDepth(const StationSetup& setup);

}  // namespace tessaro

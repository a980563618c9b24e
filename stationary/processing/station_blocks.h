// Named views of the stationary sample record's byte blocks that the station
// processing reads and writes: the head of "UserSetup" (the members up to
// ScreeningDistanceInM, which lie at the same offsets in every layout of the block) and
// the small helpers every station step shares (the firmware letter, the cover depth, the
// edge flags). The "Survey" rows are the moving-boat ones (SampleSurveyRow); the
// stationary program keeps areas in m² and discharges in m³/s in them.
//
// Plain packed layouts copied with LoadBlock/StoreBlock (processing/sample_blocks.h);
// pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "stationary/processing/station_sample.h"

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

#pragma pack(pop)

static_assert(sizeof(StationUserSetupHead) == 64);
static_assert(offsetof(StationUserSetupHead, taglineAzimuth) == 8);
static_assert(offsetof(StationUserSetupHead, magneticDeclination) == 12);
static_assert(offsetof(StationUserSetupHead, startEdge) == 40);
static_assert(offsetof(StationUserSetupHead, ratedDischarge) == 44);
static_assert(offsetof(StationUserSetupHead, transducerDepthInM) == 56);

inline StationUserSetupHead UserSetupHead(const StationSampleData& s) {
    StationUserSetupHead head;
    std::memcpy(&head, s.userSetup, sizeof head);
    return head;
}
inline void StoreUserSetupHead(const StationUserSetupHead& head, StationSampleData& s) {
    std::memcpy(s.userSetup, &head, sizeof head);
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

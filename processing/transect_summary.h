// The 440-byte transect summary record: the condensed values of one transect as the
// transect list shows them. The instrument returns records of this layout for the
// summaries it keeps, and the PC fills one from a session's last sample. Little-endian,
// no padding; the packed structs below name the bytes (offsets checked at compile
// time), so a record can be copied to and from the wire or a file as it stands.
//
// Pure value types, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessaro {

// Reference slots of a summary record, in record order.
enum TransectSummarySlot : int {
    kSummarySlotSystem = 0,
    kSummarySlotBottomTrack = 1,
    kSummarySlotGga = 2,
    kSummarySlotVtg = 3,
    kSummarySlotFifth = 4,
    kSummarySlotCount = 5,
};

// Bit 0 of TransectSummaryRecord::flags: the transect started at the right bank.
inline constexpr uint32_t kSummaryFlagStartRightBank = 0x1;

#pragma pack(push, 1)

// The discharge values of one velocity reference (56 bytes).
struct SummaryReferenceSlot {
    float leftDischarge;
    float rightDischarge;
    float topDischarge;
    float measuredDischarge;  // "Middle Q"
    float bottomDischarge;
    double totalDischarge;
    float percentMeasured;
    float track;  // end track distance
    float distanceMadeGood;
    float width;
    float area;
    float meanSpeed;
    float boatSpeed;
};

// The edge settings of one bank (12 bytes).
struct SummaryEdgeSettings {
    float distance;
    float estimatedDischarge;
    uint16_t method;
    uint8_t spare[2];
};

struct TransectSummaryRecord {
    int64_t startTime;     // µs since 2000-01-01
    int64_t durationUs;
    int32_t durationMs;
    char name[32];         // at most 31 characters, zero-filled
    int32_t use;           // non-zero: the transect counts in the statistics
    int32_t sampleCount;
    int32_t process;
    double ratedDischarge;
    uint32_t flags;        // kSummaryFlag*
    uint8_t zero[8];
    uint16_t coordinateSystem;
    uint16_t depthReference;
    SummaryReferenceSlot slots[kSummarySlotCount];
    SummaryEdgeSettings edges[2];  // 0 left bank, 1 right bank
    int32_t startGaugeHeight;      // 0.1 mm
    int32_t endGaugeHeight;        // 0.1 mm
    int64_t startGaugeTime;        // observation times
    int64_t endGaugeTime;
    uint8_t unused[24];
};

#pragma pack(pop)

static_assert(sizeof(SummaryReferenceSlot) == 56);
static_assert(offsetof(SummaryReferenceSlot, totalDischarge) == 20);
static_assert(offsetof(SummaryReferenceSlot, percentMeasured) == 28);
static_assert(offsetof(SummaryReferenceSlot, boatSpeed) == 52);
static_assert(sizeof(SummaryEdgeSettings) == 12);
static_assert(offsetof(TransectSummaryRecord, durationUs) == 8);
static_assert(offsetof(TransectSummaryRecord, durationMs) == 16);
static_assert(offsetof(TransectSummaryRecord, name) == 20);
static_assert(offsetof(TransectSummaryRecord, use) == 52);
static_assert(offsetof(TransectSummaryRecord, sampleCount) == 56);
static_assert(offsetof(TransectSummaryRecord, process) == 60);
static_assert(offsetof(TransectSummaryRecord, ratedDischarge) == 64);
static_assert(offsetof(TransectSummaryRecord, flags) == 72);
static_assert(offsetof(TransectSummaryRecord, coordinateSystem) == 84);
static_assert(offsetof(TransectSummaryRecord, depthReference) == 86);
static_assert(offsetof(TransectSummaryRecord, slots) == 88);
static_assert(offsetof(TransectSummaryRecord, edges) == 368);
static_assert(offsetof(TransectSummaryRecord, startGaugeHeight) == 392);
static_assert(offsetof(TransectSummaryRecord, endGaugeHeight) == 396);
static_assert(offsetof(TransectSummaryRecord, startGaugeTime) == 400);
static_assert(offsetof(TransectSummaryRecord, endGaugeTime) == 408);
static_assert(offsetof(TransectSummaryRecord, unused) == 416);
static_assert(sizeof(TransectSummaryRecord) == 440);

// A record with every byte zero.
inline TransectSummaryRecord EmptyTransectSummary() {
    TransectSummaryRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

}  // namespace tessaro

/*
 * Describes where each numbered table of a stationary sample belongs inside StationSampleData, as
 * plain data for a table decoder; no sample bytes are copied here. Offsets and sizes are taken
 * from the struct itself, so they follow when a member moves or grows. The layout is built once,
 * on first use, and shared from then on.
 */
#include "stationary/station_sample_decoder.h"

#include <iterator>

#include "stationary/station_sample.h"

namespace tessaro {

namespace {

// Expands to two initialisers, offset and size, so that both come from the same member.
#define TESSARO_BLOCK(member) \
    uint32_t(offsetof(StationSampleData, member)), uint32_t(sizeof(StationSampleData::member))

// Rows with offset and size 0 have no single target block; cells and GPS navigation entries are
// spread over several members, whose offsets the layout gives separately.
constexpr TableSlot kStationTables[] = {
    {131, TableCopy::kBounded, TESSARO_BLOCK(system)},
    {132, TableCopy::kBounded, TESSARO_BLOCK(waterDepth)},
    {133, TableCopy::kBounded, TESSARO_BLOCK(survey)},
    {134, TableCopy::kBounded, TESSARO_BLOCK(userSetup)},
    {135, TableCopy::kBounded, TESSARO_BLOCK(adpProfile)},
    {136, TableCopy::kBounded, TESSARO_BLOCK(adpBtrack)},
    {137, TableCopy::kBounded, TESSARO_BLOCK(adpSensors)},
    {138, TableCopy::kSkipEmpty, TESSARO_BLOCK(stationSetup)},
    {139, TableCopy::kBounded, TESSARO_BLOCK(depthSounder)},
    {141, TableCopy::kGps, TESSARO_BLOCK(gps)},
    {142, TableCopy::kSkipEmpty, TESSARO_BLOCK(stationMeasurement)},
    {143, TableCopy::kBounded, TESSARO_BLOCK(systemStatus)},
    {144, TableCopy::kBounded, TESSARO_BLOCK(edgeStatistics)},
    {146, TableCopy::kRawCells, 0, 0},
    {147, TableCopy::kSkipEmpty, TESSARO_BLOCK(screen)},
    {148, TableCopy::kGpsNav, 0, 0},
    {149, TableCopy::kSkipEmpty, TESSARO_BLOCK(extrapolationSetup)},
    {150, TableCopy::kSkipEmpty, TESSARO_BLOCK(velocityMask)},
    {160, TableCopy::kAveragedCells, 0, 0},
    {161, TableCopy::kSkipEmpty, TESSARO_BLOCK(movingResult)},
    {162, TableCopy::kSkipEmpty, TESSARO_BLOCK(compassExtras)},
    {163, TableCopy::kBounded, TESSARO_BLOCK(pcmStats)},
};

#undef TESSARO_BLOCK

SampleLayout MakeStationLayout() {
    using S = StationSampleData;
    SampleLayout l;
    l.sampleSize = kStationSampleDataSize;
    // The layout deals in bytes, so the pointer passed must be to a complete StationSampleData.
    l.init = [](uint8_t* s) { reinterpret_cast<S*>(s)->Clear(); };
    l.clear = l.init;
    l.tables = kStationTables;
    l.tableCount = std::size(kStationTables);
    // Adds the field's offset inside the profile block to the block's own, so the block must begin
    // with a SampleAdpProfile.
    l.cellCountOffset = uint32_t(offsetof(S, adpProfile) + offsetof(SampleAdpProfile, ncells));
    l.rawCells = {uint32_t(offsetof(S, vel)), uint32_t(offsetof(S, velStd)),
                  uint32_t(offsetof(S, velCorrelation)), uint32_t(offsetof(S, amp))};
    l.averagedCells = {uint32_t(offsetof(S, avgVel)), uint32_t(offsetof(S, avgVelStd)),
                       uint32_t(offsetof(S, avgVelCorrelation)), uint32_t(offsetof(S, avgAmp))};
    l.gpsNavCountOffset = uint32_t(offsetof(S, gpsNavCount));
    l.gpsNavCountSize = uint32_t(sizeof(S::gpsNavCount));
    l.gpsNavOffset = uint32_t(offsetof(S, gpsNav));
    l.gpsNavCapacity = kSampleGpsNavEntries;
    l.zeroFillCellList = true;
    return l;
}

}  // namespace

const SampleLayout& StationSampleLayout() {
    // A local static is initialised once even with several threads calling, and the reference
    // stays valid until the program ends.
    static const SampleLayout layout = MakeStationLayout();
    return layout;
}

}  // namespace tessaro

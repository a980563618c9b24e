#include "measurement/sample_layout.h"

#include <iterator>

#include "records/sample_data.h"

namespace tessaro {

namespace {

#define TESSARO_BLOCK(member) \
    uint32_t(offsetof(SampleData, member)), uint32_t(sizeof(SampleData::member))

// Tables marked kSkipEmpty keep the block as it is when no byte came. 140, 142, 145 and
// 151 to 161 have no slot: accepted, not kept.
constexpr TableSlot kRiverTables[] = {
    {131, TableCopy::kBounded, TESSARO_BLOCK(system)},
    {132, TableCopy::kBounded, TESSARO_BLOCK(waterDepth)},
    {133, TableCopy::kBounded, TESSARO_BLOCK(survey)},
    {134, TableCopy::kBounded, TESSARO_BLOCK(userSetup)},
    {135, TableCopy::kBounded, TESSARO_BLOCK(adpProfile)},
    {136, TableCopy::kBounded, TESSARO_BLOCK(adpBtrack)},
    {137, TableCopy::kBounded, TESSARO_BLOCK(adpSensors)},
    {138, TableCopy::kSkipEmpty, TESSARO_BLOCK(station)},
    {139, TableCopy::kBounded, TESSARO_BLOCK(depthSounder)},
    {141, TableCopy::kGps, TESSARO_BLOCK(gps)},
    {143, TableCopy::kBounded, TESSARO_BLOCK(systemStatus)},
    {144, TableCopy::kBounded, TESSARO_BLOCK(edgeStatistics)},
    {146, TableCopy::kRawCells, 0, 0},
    {147, TableCopy::kSkipEmpty, TESSARO_BLOCK(screen)},
    {148, TableCopy::kGpsNav, 0, 0},
    {149, TableCopy::kSkipEmpty, TESSARO_BLOCK(extrapolationSetup)},
    {150, TableCopy::kSkipEmpty, TESSARO_BLOCK(velocityMask)},
    {162, TableCopy::kSkipEmpty, TESSARO_BLOCK(compassExtras)},
    {163, TableCopy::kBounded, TESSARO_BLOCK(pcmStats)},
};

#undef TESSARO_BLOCK

SampleLayout MakeRiverLayout() {
    SampleLayout l;
    l.sampleSize = kSampleDataSize;
    l.init = [](uint8_t* s) { reinterpret_cast<SampleData*>(s)->Init(); };
    l.clear = [](uint8_t* s) { reinterpret_cast<SampleData*>(s)->Clear(); };
    l.tables = kRiverTables;
    l.tableCount = std::size(kRiverTables);
    l.cellCountOffset =
        uint32_t(offsetof(SampleData, adpProfile) + offsetof(SampleAdpProfile, ncells));
    l.rawCells = {uint32_t(offsetof(SampleData, vel)), uint32_t(offsetof(SampleData, velStd)),
                  uint32_t(offsetof(SampleData, velCorrelation)),
                  uint32_t(offsetof(SampleData, amp))};
    l.gpsNavCountOffset = uint32_t(offsetof(SampleData, gpsNavCount));
    l.gpsNavCountSize = uint32_t(sizeof(SampleData::gpsNavCount));
    l.gpsNavOffset = uint32_t(offsetof(SampleData, gpsNav));
    l.gpsNavCapacity = kSampleGpsNavEntries;
    l.zeroFillCellList = false;
    return l;
}

}  // namespace

const SampleLayout& RiverSampleLayout() {
    static const SampleLayout layout = MakeRiverLayout();
    return layout;
}

}  // namespace tessaro

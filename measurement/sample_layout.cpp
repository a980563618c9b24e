/*
 * Describes the moving-boat sample as constant data, so that the assembler can place tables
 * without knowing SampleData itself. Each slot ties a table code to a copy rule and, for block
 * copies, to an offset and a size bound. MakeRiverLayout joins these slots to the offsets common
 * to both programs and to the functions that prepare the sample's bytes. RiverSampleLayout builds
 * the result once and hands out the same object from then on.
 */
#include "measurement/sample_layout.h"

#include <iterator>

#include "records/sample_data.h"

namespace tessaro {

namespace {

// Tables marked kSkipEmpty keep the block as it is when no byte came. 140, 142, 145 and
// 151 to 161 have no slot: accepted, not kept.
constexpr TableSlot kRiverTables[] = {
    {131, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, system)},
    {132, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, waterDepth)},
    {133, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, survey)},
    {134, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, userSetup)},
    {135, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, adpProfile)},
    {136, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, adpBtrack)},
    {137, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, adpSensors)},
    {138, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(SampleData, station)},
    {139, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, depthSounder)},
    {141, TableCopy::kGps, TESSARO_SAMPLE_BLOCK(SampleData, gps)},
    {143, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, systemStatus)},
    {144, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, edgeStatistics)},
    {146, TableCopy::kRawCells, 0, 0},
    {147, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(SampleData, screen)},
    {148, TableCopy::kGpsNav, 0, 0},
    {149, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(SampleData, extrapolationSetup)},
    {150, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(SampleData, velocityMask)},
    {162, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(SampleData, compassExtras)},
    {163, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(SampleData, pcmStats)},
};

SampleLayout MakeRiverLayout() {
    SampleLayout l;
    // Codes 146 and 148 have 0, 0 in their slots because their destinations are the raw cell
    // planes and GpsNav offsets set here. The averaged planes stay at zero, as no slot uses
    // kAveragedCells.
    SetCommonSampleOffsets<SampleData>(l, kSampleGpsNavEntries);
    l.init = [](uint8_t* s) { reinterpret_cast<SampleData*>(s)->Init(); };
    l.clear = [](uint8_t* s) { reinterpret_cast<SampleData*>(s)->Clear(); };
    l.tables = kRiverTables;
    l.tableCount = std::size(kRiverTables);
    l.zeroFillCellList = false;
    return l;
}

}  // namespace

const SampleLayout& RiverSampleLayout() {
    // Built on the first call; later calls return the same object, so a borrowed reference stays
    // valid.
    static const SampleLayout layout = MakeRiverLayout();
    return layout;
}

}  // namespace tessaro

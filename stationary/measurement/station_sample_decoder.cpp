/*
 * Ties table codes to places inside StationSampleData and hands the result out as one shared
 * SampleLayout. MakeStationLayout joins the common offsets, the clearing function, the code table
 * and the offsets of the averaged cell arrays; StationSampleLayout runs it on the first call and
 * returns the same object from then on.
 */
#include "stationary/measurement/station_sample_decoder.h"

#include <iterator>

#include "stationary/processing/station_sample.h"

namespace tessaro {

namespace {

// The codes are the same 22 that StationSampleWriter::WriteSample puts out, so a table added on
// one side needs its entry on the other to survive a save and reload. Entries ending in two zeros
// name no single member: 160, for one, is spread over the four arrays set in averagedCells.
constexpr TableSlot kStationTables[] = {
    {131, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, system)},
    {132, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, waterDepth)},
    {133, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, survey)},
    {134, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, userSetup)},
    {135, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, adpProfile)},
    {136, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, adpBtrack)},
    {137, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, adpSensors)},
    {138, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, stationSetup)},
    {139, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, depthSounder)},
    {141, TableCopy::kGps, TESSARO_SAMPLE_BLOCK(StationSampleData, gps)},
    {142, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, stationMeasurement)},
    {143, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, systemStatus)},
    {144, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, edgeStatistics)},
    {146, TableCopy::kRawCells, 0, 0},
    {147, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, screen)},
    {148, TableCopy::kGpsNav, 0, 0},
    {149, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, extrapolationSetup)},
    {150, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, velocityMask)},
    {160, TableCopy::kAveragedCells, 0, 0},
    {161, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, movingResult)},
    {162, TableCopy::kSkipEmpty, TESSARO_SAMPLE_BLOCK(StationSampleData, compassExtras)},
    {163, TableCopy::kBounded, TESSARO_SAMPLE_BLOCK(StationSampleData, pcmStats)},
};

SampleLayout MakeStationLayout() {
    using S = StationSampleData;
    SampleLayout l;
    SetCommonSampleOffsets<S>(l, kSampleGpsNavEntries);
    // The layout deals in raw bytes, so the cast back happens here; the pointer must be to a whole
    // StationSampleData.
    l.init = [](uint8_t* s) { reinterpret_cast<S*>(s)->Clear(); };
    l.clear = l.init;
    l.tables = kStationTables;
    l.tableCount = std::size(kStationTables);
    // The order matters: exchanging two offsets would still compile but put one quantity's cells
    // into another's array.
    l.averagedCells = {uint32_t(offsetof(S, avgVel)), uint32_t(offsetof(S, avgVelStd)),
                       uint32_t(offsetof(S, avgVelCorrelation)), uint32_t(offsetof(S, avgAmp))};
    l.zeroFillCellList = true;
    return l;
}

}  // namespace

const SampleLayout& StationSampleLayout() {
    // A local static is initialised once even when threads race for the first call.
    static const SampleLayout layout = MakeStationLayout();
    return layout;
}

}  // namespace tessaro

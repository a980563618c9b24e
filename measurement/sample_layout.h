// Where the sample assembler puts each table of a sample: the layout of one program's
// decoded sample (its size, how a new sample is cleared) and one slot per table code
// saying which block the table fills and how. The moving-boat program's 10360-byte
// SampleData is RiverSampleLayout(); the stationary program gives its own layout
// (stationary/measurement/station_sample_decoder.h) to the same assembler.
//
// A layout is a constant table with static storage; the assembler borrows it for its
// whole life. Pure data, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

// How a table reaches its block.
enum class TableCopy : uint8_t {
    kBounded,        // at most the block's size from the block's start; a shorter table
                     // leaves the block's tail as it was
    kSkipEmpty,      // the same, but a table of length 0 leaves the block untouched
    kGps,            // bounded, then the fix times given only as integers fill their reals
    kGpsNav,         // whole 64-byte entries (length 0 ignored); the count is stored too
    kRawCells,       // 24-byte cell rows spread into the four beam planes of the raw cells
    kAveragedCells,  // 48-byte cell rows spread into the averaged beam planes
};

struct TableSlot {
    uint16_t code;
    TableCopy copy;
    uint32_t offset;  // of the block in the sample (unused by the cell kinds)
    uint32_t size;    // bytes copied at most
};

// Offsets of the four [beam][cell] planes of one cell kind.
struct CellPlanes {
    uint32_t vel = 0;
    uint32_t velStd = 0;
    uint32_t velCorrelation = 0;
    uint32_t amp = 0;
};

struct SampleLayout {
    uint32_t sampleSize = 0;
    // Makes the sample new once (init) and before each sample (clear).
    void (*init)(uint8_t* sample) = nullptr;
    void (*clear)(uint8_t* sample) = nullptr;
    const TableSlot* tables = nullptr;
    size_t tableCount = 0;
    // The "AdpProfile" byte that gives the number of cells of the cell tables.
    uint32_t cellCountOffset = 0;
    CellPlanes rawCells;
    CellPlanes averagedCells;  // for kAveragedCells (velocities as 64-bit reals)
    // "GpsNav": the count (of countSize bytes, little-endian), the entries, how many fit.
    uint32_t gpsNavCountOffset = 0;
    uint32_t gpsNavCountSize = 4;
    uint32_t gpsNavOffset = 0;
    uint32_t gpsNavCapacity = 0;
    // false: only the whole rows the table holds are spread (at most the cell count);
    // true: the cell count's rows are spread, the rows the table lacks read as zeros.
    bool zeroFillCellList = false;
};

// The first and last table code a layout may name.
inline constexpr uint16_t kFirstSampleTableCode = 128;
inline constexpr uint16_t kLastSampleTableCode = 191;

// The offset and size of a member block of a sample struct, for a TableSlot.
#define TESSARO_SAMPLE_BLOCK(Sample, member) \
    uint32_t(offsetof(Sample, member)), uint32_t(sizeof(Sample::member))

// The parts both programs' samples name alike: the cell count of "AdpProfile", the raw
// cell planes and the "GpsNav" count and entries.
template <class Sample>
void SetCommonSampleOffsets(SampleLayout& l, uint32_t gpsNavCapacity) {
    l.sampleSize = uint32_t(sizeof(Sample));
    l.cellCountOffset =
        uint32_t(offsetof(Sample, adpProfile) + offsetof(decltype(Sample::adpProfile), ncells));
    l.rawCells = {uint32_t(offsetof(Sample, vel)), uint32_t(offsetof(Sample, velStd)),
                  uint32_t(offsetof(Sample, velCorrelation)), uint32_t(offsetof(Sample, amp))};
    l.gpsNavCountOffset = uint32_t(offsetof(Sample, gpsNavCount));
    l.gpsNavCountSize = uint32_t(sizeof(Sample::gpsNavCount));
    l.gpsNavOffset = uint32_t(offsetof(Sample, gpsNav));
    l.gpsNavCapacity = gpsNavCapacity;
}

// The moving-boat sample (records/sample_data.h): 18 tables, 140, 142, 145 and 151 to
// 161 accepted and not kept.
const SampleLayout& RiverSampleLayout();

}  // namespace tessaro

/*
 * Builds one whole sample out of a stream of typed records, or out of a single compact buffer, and
 * judges whether the result is believable. A start record opens the sample and fills its header,
 * each sub-sample copies one table to the place the layout gives for its code, and the end record
 * completes the sample only when ids and counts agree. A record that breaks the sequence adds an
 * error and discards everything gathered, so assembly resumes at the next start. A completed
 * sample has to be taken before the next start, table or end record is fed, because those either
 * reset it or fail and reset it.
 */
#include "measurement/sample_assembler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/time_base.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before its shift; a top byte of 0x80 or more shifted by 24 as a plain
    // int would reach the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t* At(SampleData& s, size_t offset) { return reinterpret_cast<uint8_t*>(&s) + offset; }

// Copies at most size bytes of the table into the block.
void CopyBounded(uint8_t* block, size_t size, const uint8_t* data, uint32_t length) {
    // A table shorter than its block leaves the tail as it was, and a longer one is cut so that it
    // cannot run into the neighbouring block. With no bytes memcpy is skipped, since data may then
    // be null.
    const size_t n = std::min<size_t>(length, size);
    if (n) std::memcpy(block, data, n);
}

// The 48-byte sample header the same in every layout: the fields of the main record in
// the order of the in-memory header.
void CopyStartHeader(uint8_t* s, const uint8_t* header, uint32_t length) {
    uint8_t h[kSampleStartHeaderSize] = {};  // bytes a shorter record lacks count as zero
    std::memcpy(h, header, std::min(length, kSampleStartHeaderSize));
    std::memcpy(s + offsetof(SampleData, sampleNumber), h + 0, 4);
    std::memcpy(s + offsetof(SampleData, sampleTime), h + 4, 8);
    std::memcpy(s + offsetof(SampleData, actualSampleTime), h + 12, 8);
    std::memcpy(s + offsetof(SampleData, adpSampleNumber), h + 20, 4);
    std::memcpy(s + offsetof(SampleData, process), h + 24, 2);
    std::memcpy(s + offsetof(SampleData, step), h + 26, 2);
    std::memcpy(s + offsetof(SampleData, status), h + 28, sizeof(SampleData::status));
}

// The "Gps" block: a fix time given only as an integer time of day fills its real form.
void CopyGps(uint8_t* block, size_t size, const uint8_t* data, uint32_t length) {
    CopyBounded(block, size, data, length);
    // A layout may reserve less than the full block; reading it as a SampleGpsBlock would then run
    // past its end, so only the raw copy is made.
    if (size < sizeof(SampleGpsBlock)) return;
    SampleGpsBlock gps;
    std::memcpy(&gps, block, sizeof gps);
    // A real form already present wins. With dUtcStart 0 and utcStart 123519 the block gets
    // 123519.0: the type changes, not the notation.
    if (gps.dUtcStart == 0 && gps.utcStart != 0) gps.dUtcStart = double(gps.utcStart);
    if (gps.dUtcEnd == 0 && gps.utcEnd != 0) gps.dUtcEnd = double(gps.utcEnd);
    std::memcpy(block, &gps, sizeof gps);
}

// Cell rows of 24 bytes (Vel four int16, VelStd four bytes, VelCorrelation four bytes,
// Amp four int16) or of 48 bytes (the velocities as four 64-bit reals in front).
constexpr uint32_t kRawCellRow = 24;
constexpr uint32_t kAveragedCellRow = 48;

// Turns one interleaved row into separate planes ordered by beam, then cell. With 128 cells per
// beam, beam 2 of cell 5 is element 261: a raw velocity goes to byte 522 of its plane, an averaged
// one to byte 2088. The cell must be below kSampleCells, or the value would land in the next
// beam's part.
void SpreadCellRow(uint8_t* s, const CellPlanes& planes, bool averaged, const uint8_t* row,
                   uint32_t cell) {
    const uint32_t velBytes = averaged ? 8 : 2;
    // Four velocities come first, so the single-byte values start at 4 x 2 = 8 or 4 x 8 = 32.
    const uint32_t bytesAt = averaged ? 32 : 8;
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        const uint32_t at = b * kSampleCells + cell;
        std::memcpy(s + planes.vel + at * velBytes, row + velBytes * b, velBytes);
        s[planes.velStd + at] = row[bytesAt + b];
        s[planes.velCorrelation + at] = row[bytesAt + 4 + b];
        std::memcpy(s + planes.amp + at * 2, row + bytesAt + 8 + 2 * b, 2);
    }
}

}  // namespace

DerazUvoradAssembler::DerazUvoradAssembler() : DerazUvoradAssembler(RiverSampleLayout()) {}

// Only the layout's address is kept, so the layout must outlive the assembler.
DerazUvoradAssembler::DerazUvoradAssembler(const SampleLayout& layout)
    : layout_(&layout), sample_(layout.sampleSize, 0) {
    std::fill(std::begin(slotOfCode_), std::end(slotOfCode_), int8_t(-1));
    // Slots are stored as int8_t with -1 for "none", which limits the usable table indexes to 0 to
    // 127. If two tables share a code, the later one wins.
    for (size_t i = 0; i < layout.tableCount && i < 128; ++i) {
        const uint16_t code = layout.tables[i].code;
        if (code >= kFirstSampleTableCode && code <= kLastSampleTableCode)
            slotOfCode_[code - kFirstSampleTableCode] = int8_t(i);
    }
    errors_.SetLimit(kMaxKeptSampleErrors);
    // The init hook runs once on zeroed bytes; later resets call only the clear hook.
    if (layout_->init) layout_->init(sample_.data());
    Reset();
}

// Kept errors survive a reset, which is how a failure stays visible after its sample is gone.
// sampleNumber_ may stay stale because it is read only inside a sample, after a start has set it.
void DerazUvoradAssembler::Reset() {
    inSample_ = false;
    complete_ = false;
    masterId_ = 0;
    expectedCount_ = 0;
    pendingTable_ = 0;
    received_ = 0;
    if (layout_->clear) layout_->clear(sample_.data());
}

void DerazUvoradAssembler::Fail(uint32_t code, const char* message) {
    errors_.Add(code, message);
    Reset();
}

// The answer is true even for a refused record; success shows in the completion state and failure
// in the kept errors. A null record counts as empty, so the length checks turn it away before a
// byte is read.
bool DerazUvoradAssembler::AddRecord(uint8_t subtype, const uint8_t* record, uint32_t length) {
    if (record == nullptr) length = 0;
    switch (subtype) {
        case kSampleRecordStart: OnStart(record, length); break;
        case kSampleRecordSubSample: OnSubSample(record, length); break;
        case kSampleRecordEnd: OnEnd(record, length); break;
        default: break;  // table starts, ends and chunks, and anything else
    }
    return true;
}

// A size other than the layout's is refused and leaves the sample in place. A successful call
// resets the assembler, so each sample is given out once.
bool DerazUvoradAssembler::TakeSampleBytes(void* out, size_t size) {
    if (!complete_ || size != sample_.size()) return false;
    std::memcpy(out, sample_.data(), size);
    Reset();
    return true;
}

void DerazUvoradAssembler::OnStart(const uint8_t* record, uint32_t length) {
    // A start inside an open sample costs only the unfinished one: after the error this record is
    // still used to open the new sample.
    if (inSample_) Fail(0, kMsgIncompleteSample);
    if (length < 2) {
        Fail(0, kMsgInvalidSampleStart);
        return;
    }
    Reset();
    masterId_ = record[0];
    expectedCount_ = record[1];
    if (masterId_ != kMasterSampleId) {
        Fail(0, kMsgMasterMismatch);
        return;
    }
    CopyStartHeader(sample_.data(), record + 2, length - 2);
    std::memcpy(&sampleNumber_, sample_.data() + offsetof(SampleData, sampleNumber), 4);
    inSample_ = true;
}

void DerazUvoradAssembler::OnSubSample(const uint8_t* record, uint32_t length) {
    if (!inSample_ || pendingTable_ != 0) {
        Fail(0, kMsgSubSampleOutOfSequence);
        return;
    }
    if (length < kSubSampleHeaderSize) {
        Fail(0, kMsgChildTableFrame);
        return;
    }
    const uint16_t code = Le16(record);
    subSampleId_ = Le16(record + 2);
    subSampleNumber_ = Le32(record + 4);
    subSampleSpare_ = Le16(record + 8);
    // Both the id and the sample number must match the start record, so a table left over from
    // another sample cannot be mixed in.
    if (subSampleId_ != masterId_ || subSampleNumber_ != sampleNumber_) {
        Fail(0, kMsgSubSampleOutOfSequence);
        return;
    }
    pendingTable_ = code;
    CopyTable(code, record + kSubSampleHeaderSize, length - kSubSampleHeaderSize);
    // Tables whose code has no slot are counted too, because the end record's count covers all
    // tables sent.
    ++received_;
    pendingTable_ = 0;
}

void DerazUvoradAssembler::OnEnd(const uint8_t* record, uint32_t length) {
    if (!inSample_ || pendingTable_ != 0) {
        Fail(0, kMsgSampleEndOutOfSequence);
        return;
    }
    if (length < 2) {
        Fail(0, kMsgSampleSuffix);
        return;
    }
    // If the start announced 7 tables and one was lost, received_ is 6 and the whole sample is
    // dropped rather than passed on with a gap.
    if (record[0] != masterId_ || record[1] != expectedCount_ || record[1] != received_) {
        Fail(0, kMsgSampleEndMismatch);
        return;
    }
    inSample_ = false;
    complete_ = true;
}

void DerazUvoradAssembler::CopyTable(uint16_t code, const uint8_t* data, uint32_t length) {
    // Codes without a slot are accepted and not kept.
    if (code < kFirstSampleTableCode || code > kLastSampleTableCode) return;
    // The range check above must come first, since the code less the first code is used directly
    // as an array index.
    const int slot = slotOfCode_[code - kFirstSampleTableCode];
    if (slot < 0) return;
    const TableSlot& t = layout_->tables[slot];
    uint8_t* block = sample_.data() + t.offset;
    switch (t.copy) {
        case TableCopy::kBounded: CopyBounded(block, t.size, data, length); break;
        case TableCopy::kSkipEmpty:
            if (length) CopyBounded(block, t.size, data, length);
            break;
        case TableCopy::kGps: CopyGps(block, t.size, data, length); break;
        case TableCopy::kGpsNav:
            if (length) CopyGpsNav(data, length);
            break;
        case TableCopy::kRawCells: CopyCells(false, data, length); break;
        case TableCopy::kAveragedCells: CopyCells(true, data, length); break;
    }
}

void DerazUvoradAssembler::CopyCells(bool averaged, const uint8_t* data, uint32_t length) {
    const SampleLayout& l = *layout_;
    const CellPlanes& planes = averaged ? l.averagedCells : l.rawCells;
    const uint32_t rowSize = averaged ? kAveragedCellRow : kRawCellRow;
    // The count is read from the sample being built, so whatever fills that byte must arrive
    // before the cell table; while it is 0 no cell is copied.
    const uint32_t count = sample_[l.cellCountOffset];
    uint8_t* s = sample_.data();
    if (!l.zeroFillCellList) {
        // Only the whole rows that came, at most the cell count.
        const uint32_t cells = std::min({count, length / rowSize, kSampleCells});
        // With a count of 40 and 500 bytes of raw rows, 500 / 24 gives 20 cells. The 20 odd bytes
        // are ignored and cells from 20 on keep their cleared state.
        for (uint32_t i = 0; i < cells; ++i)
            SpreadCellRow(s, planes, averaged, data + i * rowSize, i);
        return;
    }
    if (count == 0) return;
    // The cell count's rows; what the table lacks reads as zeros, cells from 128 on are
    // dropped.
    cellList_.assign(size_t(count) * rowSize, 0);
    // Here the same 500 bytes go into a zeroed list of 40 x 24 = 960 bytes, so all 40 cells are
    // written: row 20 from its first 20 bytes and zeros, the later rows from zeros alone.
    if (data) std::memcpy(cellList_.data(), data, std::min<size_t>(length, cellList_.size()));
    const uint32_t cells = std::min(count, kSampleCells);
    for (uint32_t i = 0; i < cells; ++i)
        SpreadCellRow(s, planes, averaged, cellList_.data() + size_t(i) * rowSize, i);
}

// Whole 64-byte entries, at most as many as the block holds; the rest are dropped.
void DerazUvoradAssembler::CopyGpsNav(const uint8_t* data, uint32_t length) {
    constexpr uint32_t kEntry = 64;
    const SampleLayout& l = *layout_;
    const uint32_t entries = std::min(length / kEntry, l.gpsNavCapacity);
    // The count is laid out low byte first, so a narrower count field can take just its leading
    // bytes: 10 entries give 0A 00 00 00, of which a two-byte field stores 0A 00.
    const uint8_t count[4] = {uint8_t(entries), uint8_t(entries >> 8), uint8_t(entries >> 16),
                              uint8_t(entries >> 24)};
    std::memcpy(sample_.data() + l.gpsNavCountOffset, count,
                std::min<uint32_t>(l.gpsNavCountSize, 4));
    if (entries) std::memcpy(sample_.data() + l.gpsNavOffset, data, size_t(entries) * kEntry);
}

// ---- compact samples -------------------------------------------------------------

bool DecodeCompactSample(SampleData& sample, const uint8_t* buffer, size_t length) {
    // Clearing first means that parts absent from the buffer, or shorter than their field, read as
    // cleared values. A null buffer yields just the cleared sample.
    sample.Clear();
    if (buffer == nullptr) return true;
    struct Part {
        uint16_t type;
        size_t offset;
        size_t size;
    };
    // Block types without a row here are stepped over by their length.
    static constexpr Part kParts[] = {
        {1, offsetof(SampleData, process), kSampleStartHeaderSize},
        {2, offsetof(SampleData, system), sizeof(SampleData::system)},
        {3, offsetof(SampleData, waterDepth), sizeof(SampleData::waterDepth)},
        {4, offsetof(SampleData, edgeStatistics), sizeof(SampleData::edgeStatistics)},
        {5, offsetof(SampleData, userSetup), sizeof(SampleData::userSetup)},
        {7, offsetof(SampleData, adpBtrack), sizeof(SampleData::adpBtrack)},
        {8, offsetof(SampleData, adpSensors), sizeof(SampleData::adpSensors)},
        {10, offsetof(SampleData, depthSounder), sizeof(SampleData::depthSounder)},
    };
    bool bottomTrackCopied = false;
    size_t p = 0;
    // A block header takes four bytes; fewer left end the walk.
    while (p + 4 <= length) {
        const size_t n = Le16(buffer + p);
        const uint16_t type = Le16(buffer + p + 2);
        // A block that claims more bytes than remain ends the walk; the parts copied before it
        // stay.
        if (p + n > length) break;
        for (const Part& part : kParts) {
            if (part.type != type) continue;
            // Only the first bottom-track block counts; later ones are skipped.
            if (type == 7 && bottomTrackCopied) break;
            // The copy starts at the block's own length and type words, so these four bytes are
            // part of what each field receives.
            std::memcpy(At(sample, part.offset), buffer + p, std::min(n, part.size));
            if (type == 7) bottomTrackCopied = true;
            break;
        }
        // The length includes the block header, so a 20-byte block at 48 leads to 68. A length of
        // 0 moves on by one byte, without which the loop would never end.
        p += n ? n : 1;
    }
    return true;
}

// ---- plausibility ----------------------------------------------------------------

bool SamplePlausible(const SampleData& sample) {
    return SamplePlausible(sample.sampleTime, sample.survey);
}

bool SamplePlausible(int64_t sampleTime, const uint8_t (&survey)[5][144]) {
    // Compared as stamps: a calendar year of a far-off stamp would not fit its field.
    static const int64_t kFirst = CalendarToTime(2000, 1, 1);
    static const int64_t kEnd = CalendarToTime(2101, 1, 1);
    // The range is half open: the first instant of 2000 passes, the first of 2101 does not.
    if (sampleTime < kFirst || sampleTime >= kEnd) return false;
    // dMidInCms, dLeftInCms and dRightInCms of the bottom-track row (3) of "Survey".
    static constexpr size_t kOffsets[] = {8, 20, 24};
    for (size_t offset : kOffsets) {
        float v;
        std::memcpy(&v, survey[3] + offset, sizeof v);
        // The test is written as a negated range so that a NaN, for which both comparisons are
        // false, is refused as well.
        if (!(v >= -1e9f && v < 1e9f)) return false;
    }
    return true;
}

}  // namespace tessaro

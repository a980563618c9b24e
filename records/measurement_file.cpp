/*
 * Turns samples into recording files through zdff_ and into frames for a ZdfFrameWriter. The
 * description info_ is built first; Create then opens the file, writes the header and starts the
 * data section, after which samples and notes can follow until Close ends it. Files written by
 * WriteSample and frames both take their rows from TableRows. They also share mainRecord_ and
 * cellRows_ as working space, which each sample fills anew, so two calls on one writer must not
 * overlap.
 */
#include "records/measurement_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/time_base.h"
#include "records/sample_tables.h"
#include "records/zdf_frame_writer.h"
#include "records/zts_binary.h"
#include "records/zts_types.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

constexpr uint32_t kBufferSize = 65536;
constexpr uint32_t kFlushThreshold = 32768;
// 8 bytes of velocity, 4 of velStd, 4 of velCorrelation and 8 of amplitude, as BuildCellRows lays
// them out.
constexpr uint32_t kCellRowSize = 24;
// 20 + 4 + 2 + 2 + 20 bytes, the five copies in BuildMainRecord.
constexpr uint32_t kMainRecordSize = 48;

// The tables of one sample in the order they are written to the file.
constexpr uint16_t kFileTables[] = {131, 132, 133, 143, 144, 147, 150, 134, 135,
                                    146, 136, 137, 139, 141, 148, 149, 162, 163};
// The kind doubles as the number of tables, so adding an id without changing the constant stops
// the build.
static_assert(std::size(kFileTables) == kMeasurementSampleKind);

// The frame sets of SendSampleFrames.
constexpr uint16_t kFrameTables[] = {131, 132, 133, 143, 144, 147, 150, 134, 135,
                                     146, 136, 137, 139, 141, 148, 149, 162};
constexpr uint16_t kShortFrameTables[] = {132, 133, 143, 137, 134, 144, 141, 135, 146, 162};
// These go out with BeginSample and EndSample as the number of tables, so they have to change
// together with the lists above.
constexpr uint8_t kFrameSampleKind = 17;
constexpr uint8_t kShortFrameSampleKind = 10;
static_assert(std::size(kFrameTables) == kFrameSampleKind);
static_assert(std::size(kShortFrameTables) == kShortFrameSampleKind);

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

}  // namespace

// Has to run before Create when the header is to carry the descriptions, since WriteHeader
// serializes info_ as it stands then.
void MeasurementFileWriter::BuildDefinitions() { BuildMeasurementSampleInfo(info_); }

void MeasurementFileWriter::BuildStationDefinitions() { BuildStationSampleInfo(info_); }

// A table added after Create is missing from the header already written, while SendSampleInfo
// passes on info_ as it is at the time of the call.
void MeasurementFileWriter::AddRowTable(uint16_t tableId, const char* name) {
    SampleRecordInfo& d = info_.tables.emplace_back();
    d.Begin(tableId, name, "SubSample", kMainSampleTableId, 0);
}

void MeasurementFileWriter::SetError(int32_t code, const char* format) {
    errorCode_ = code;
    errorText_ = format;
    // Only the first %s is replaced, and by plain substitution, so percent signs in the path have
    // no effect. path_ has to be set before an error is reported.
    const size_t at = errorText_.find("%s");
    if (at != std::string::npos) errorText_.replace(at, 2, path_);
}

bool MeasurementFileWriter::Create(const std::string& path, const ZcpSystemInfo& systemInfo,
                                   const uint8_t* siteBlock, size_t siteBlockSize, bool processed,
                                   const ZtsDefinitionList* definitions,
                                   const std::vector<NamedBinaryItem>* namedItems) {
    errorCode_ = 0;
    errorText_.clear();
    if (file_.IsOpen()) {
        zdff_.Close();
        file_.Close();
    }
    path_ = path;
    // The suffix goes on before Open, so the error texts name the file that was really asked for.
    if (processed) path_ += kProcessedFileSuffix;

    if (!file_.Open(path_.c_str(), requireNewFile_ ? 3 : 1, 0)) {
        SetError(kMeasurementFileErrCreate, kMeasurementFileErrCreateText);
        return false;
    }
    zdff_.Attach(&file_, kBufferSize, kFlushThreshold, kZdffVersion);
    if (!WriteHeader(systemInfo, siteBlock, siteBlockSize, definitions, namedItems)) {
        zdff_.Close();
        file_.Close();
        // A cut header would open as an empty recording: the file goes.
        std::error_code ec;
        // The error_code form reports a failure without throwing; the caller gets the init error
        // whether or not the removal worked.
        std::filesystem::remove(path_, ec);
        SetError(kMeasurementFileErrInit, kMeasurementFileErrInitText);
        return false;
    }
    return true;
}

bool MeasurementFileWriter::WriteHeader(const ZcpSystemInfo& systemInfo, const uint8_t* siteBlock,
                                        size_t siteBlockSize, const ZtsDefinitionList* definitions,
                                        const std::vector<NamedBinaryItem>* namedItems) {
    if (!zdff_.WriteStartSection(systemInfo.texts[0].c_str(), systemInfo.texts[1].c_str(),
                                 systemInfo.definitionVersion, systemInfo.texts[4].c_str(),
                                 uint64_t(GetTimeUs()))) {
        return false;
    }
    // Both pointers are needed: with either one null the definitions, the record descriptions and
    // the named items are all left out.
    if (definitions && namedItems) {
        ZtsDefBuffer block;
        if (!WriteZtsDefinitions(block, *definitions) ||
            !zdff_.WriteHeaderItem(kZtsDefinitionsItemName, block.Data(), block.Capacity())) {
            return false;
        }
        std::vector<const SampleRecordInfo*> descriptions;
        descriptions.push_back(&info_.main);
        for (const SampleRecordInfo& d : info_.fixedRecords) descriptions.push_back(&d);
        for (const SampleRecordInfo& d : info_.tables) descriptions.push_back(&d);
        std::vector<uint8_t> bytes;
        for (const SampleRecordInfo* d : descriptions) {
            bytes.assign(d->SerializedSize(), 0);
            // An item's length is passed as 16 bits, so a larger description fails the header
            // instead of being cut by the cast.
            if (bytes.size() > 0xFFFF || !d->Serialize(bytes.data(), uint32_t(bytes.size())) ||
                !zdff_.WriteHeaderItem(kSampleInfoItemName, bytes.data(), uint16_t(bytes.size()))) {
                return false;
            }
        }
        for (const NamedBinaryItem& item : *namedItems) {
            if (item.data.size() > 0xFFFF ||
                !zdff_.WriteHeaderItem(item.name.c_str(), item.data.data(), uint16_t(item.data.size()))) {
                return false;
            }
        }
    }
    // The site block: uint16 length, one byte, then the bytes; the length must lie
    // inside the block the caller gave.
    uint16_t siteLength = 0;
    const uint8_t* siteBytes = nullptr;
    // A null block or one under 3 bytes is no error: the item is then written with length 0. A
    // block starting 05 00 announces 5 bytes and so needs at least 8 in all.
    if (siteBlock && siteBlockSize >= 3) {
        siteLength = uint16_t(siteBlock[0] | (siteBlock[1] << 8));
        if (size_t(siteLength) + 3 > siteBlockSize) return false;
        siteBytes = siteBlock + 3;
    }
    // The site item closes the header in every case. Flushing at once lets a failed write show up
    // while Create can still remove the file.
    return zdff_.WriteHeaderItem(kSiteItemName, siteBytes, siteLength) && zdff_.BeginDataSection() &&
           zdff_.Flush();
}

// Reorders the first 48 bytes of the block, all of which must be readable. The sample number moves
// from offset 8 to offset 0, where WriteSampleRecords picks it up.
void MeasurementFileWriter::BuildMainRecord(const uint8_t* block) {
    std::memcpy(mainRecord_, block + 8, 20);       // SampleNumber, SampleTime, ActualSampleTime
    std::memcpy(mainRecord_ + 20, block + 4, 4);   // AdpSampleNumber
    std::memcpy(mainRecord_ + 24, block + 0, 2);   // Process
    std::memcpy(mainRecord_ + 26, block + 2, 2);   // Step
    std::memcpy(mainRecord_ + 28, block + 28, 20); // Status
}

// cellRows_ holds the rows of the latest call only, so this has to run before TableRows is asked
// for table 146. A cell count above kSampleCells is clipped, and 0 gives a table without rows.
uint16_t MeasurementFileWriter::BuildCellRows(const SampleData& sample, bool fromProcessedVelocity) {
    const uint16_t cells = std::min<uint16_t>(sample.adpProfile.ncells, kSampleCells);
    cellRows_.assign(size_t(cells) * kCellRowSize, 0);
    for (uint16_t i = 0; i < cells; ++i) {
        uint8_t* row = cellRows_.data() + size_t(i) * kCellRowSize;
        for (uint32_t b = 0; b < kSampleBeams; ++b) {
            // The processed value keeps only its low 16 bits: -2 stays -2, but 70000 becomes 4464.
            const int16_t vel = fromProcessedVelocity ? int16_t(uint32_t(sample.processedVelocity[b][i]) & 0xFFFF)
                                                      : sample.vel[b][i];
            const int16_t amp = sample.amp[b][i];
            // Low byte first, whatever the host's order: -2 is stored as FE FF.
            row[2 * b] = uint8_t(vel);
            row[2 * b + 1] = uint8_t(uint16_t(vel) >> 8);
            row[8 + b] = sample.velStd[b][i];
            row[12 + b] = sample.velCorrelation[b][i];
            row[16 + 2 * b] = uint8_t(amp);
            row[16 + 2 * b + 1] = uint8_t(uint16_t(amp) >> 8);
        }
    }
    return cells;
}

// The result points into the sample or cellRows_ without a copy, so both must stay unchanged until
// the table is written. A table has one row unless its case says otherwise; an id without a case
// gives null and no rows.
const uint8_t* MeasurementFileWriter::TableRows(uint16_t tableId, const SampleData& sample, uint16_t* rows,
                                                uint32_t* rowSize) {
    *rows = 1;
    switch (tableId) {
        case 131: *rowSize = 304; return sample.system;
        case 132: *rowSize = 4; return Bytes(&sample.waterDepth);
        case 133: *rows = 5; *rowSize = 144; return &sample.survey[0][0];
        case 143: *rowSize = 9; return sample.systemStatus;
        case 144: *rows = 2; *rowSize = 44; return &sample.edgeStatistics[0][0];
        case 147: *rowSize = 8; return Bytes(&sample.screen);
        case 150: *rowSize = 128; return sample.velocityMask;
        case 134: *rowSize = 228; return sample.userSetup;
        case 135: *rowSize = 28; return Bytes(&sample.adpProfile);
        case 146:
            // Built by BuildCellRows before the tables are written.
            *rows = uint16_t(cellRows_.size() / kCellRowSize);
            *rowSize = kCellRowSize;
            return cellRows_.data();
        case 136: *rowSize = 64; return sample.adpBtrack;
        case 137: *rowSize = 52; return sample.adpSensors;
        case 139: *rowSize = 16; return sample.depthSounder;
        case 141: *rowSize = 212; return sample.gps;
        case 148:
            // The block holds at most 50 entries; a larger count must not read past it.
            *rows = uint16_t(std::min<uint32_t>(sample.gpsNavCount & 0xFFFF, kSampleGpsNavEntries));
            *rowSize = 64;
            return &sample.gpsNav[0][0];
        case 149: *rowSize = 36; return sample.extrapolationSetup;
        case 162: *rowSize = 28; return sample.compassExtras;
        case 163: *rowSize = 12; return sample.pcmStats;
        default: *rows = 0; *rowSize = 0; return nullptr;
    }
}

// The sample itself is passed on as the header block, so the first 48 bytes of SampleData must
// keep the layout BuildMainRecord reads.
bool MeasurementFileWriter::WriteSample(const SampleData& sample) {
    if (!file_.IsOpen()) return false;
    BuildCellRows(sample, false);
    SampleTableRows tables[std::size(kFileTables)];
    for (size_t i = 0; i < std::size(kFileTables); ++i) {
        tables[i].tableId = kFileTables[i];
        tables[i].data = TableRows(kFileTables[i], sample, &tables[i].rows, &tables[i].rowSize);
    }
    // Process 5 keeps its own kind (the count in the start and end records).
    if (sample.process == 5)
        return WriteSampleRecords(Bytes(&sample), tables, std::size(tables),
                                  kMeasurementSampleKindProcess5);
    return WriteSampleTables(Bytes(&sample), tables, std::size(tables));
}

bool MeasurementFileWriter::WriteSampleTables(const uint8_t* header, const SampleTableRows* tables,
                                              size_t count) {
    // The count becomes the one-byte kind; 256 tables would turn into kind 0.
    if (count > 0xFF) return false;
    return WriteSampleRecords(header, tables, count, uint8_t(count));
}

bool MeasurementFileWriter::WriteSampleRecords(const uint8_t* header, const SampleTableRows* tables,
                                               size_t count, uint8_t kind) {
    if (!file_.IsOpen() || header == nullptr) return false;
    BuildMainRecord(header);
    uint32_t sampleNumber = 0;
    // Taken from the record just built, so every table header carries the same number as its main
    // record.
    std::memcpy(&sampleNumber, mainRecord_, sizeof sampleNumber);
    bool ok =
        zdff_.WriteSampleStart(uint8_t(kMainSampleTableId), mainRecord_, kMainRecordSize, kind);
    // Every record is written even after a failure, so the file keeps its shape; the
    // sample counts as written only when all of them were.
    for (size_t i = 0; i < count; ++i) {
        const TableHeader th{tables[i].tableId, kMainSampleTableId, sampleNumber, tables[i].rows};
        // The write stands left of && so that it still runs when ok is already false.
        ok = zdff_.WriteTable(th, tables[i].data, tables[i].rowSize) && ok;
    }
    return zdff_.WriteSampleEnd(uint8_t(kMainSampleTableId), kind) && ok;
}

bool MeasurementFileWriter::FlushBuffer() { return file_.IsOpen() && zdff_.FlushBuffer(); }

// Includes the bytes still in the buffer: 1000 in the file and 200 buffered give 1200.
uint64_t MeasurementFileWriter::Length() {
    return file_.IsOpen() ? file_.GetSize() + zdff_.Buffered() : 0;
}

// The buffer is dropped first, or its bytes would later be written behind the cut. Bytes that were
// pending when the length was taken are lost with it, so that length should be taken right after
// FlushBuffer.
bool MeasurementFileWriter::CutBackTo(uint64_t length) {
    if (!file_.IsOpen()) return false;
    zdff_.DiscardBuffer();
    return file_.Truncate(length);
}

bool MeasurementFileWriter::WriteNote(uint32_t value1, uint32_t value2, const char* text) {
    return file_.IsOpen() && zdff_.WriteTextBlock(value1, value2, text);
}

// Repeated calls return true and do nothing. A failed end of the section stops neither the flush
// nor the closing, it only makes the result false; zdff_ lets go of the file before the file is
// closed.
bool MeasurementFileWriter::Close() {
    if (!file_.IsOpen()) return true;
    bool ok = zdff_.EndDataSection();
    ok = zdff_.Flush() && ok;
    zdff_.Close();
    file_.Close();
    return ok;
}

bool MeasurementFileWriter::SendSampleInfo(ZdfFrameWriter& frames) const { return frames.WriteSampleInfo(info_); }

// Needs no open file. Types 0 and 1 send the long set and type 2 the short one; for other types
// only EndSample is called, with kind 0.
bool MeasurementFileWriter::SendSampleFrames(int type, ZdfFrameWriter& frames, const SampleData& sample) {
    const uint16_t* tables = nullptr;
    size_t count = 0;
    uint8_t kind = 0;
    if (type == 0 || type == 1) {
        tables = kFrameTables;
        count = std::size(kFrameTables);
        kind = kFrameSampleKind;
    } else if (type == 2) {
        tables = kShortFrameTables;
        count = std::size(kShortFrameTables);
        kind = kShortFrameSampleKind;
    }
    const uint8_t master = uint8_t(kMainSampleTableId);
    bool ok = true;
    if (tables) {
        BuildMainRecord(Bytes(&sample));
        ok = frames.BeginSample(master, mainRecord_, kMainRecordSize, kind);
        // The frames carry the processed velocities (their low 16 bits) in the cell rows.
        BuildCellRows(sample, true);
        for (size_t i = 0; i < count; ++i) {
            uint16_t rows = 0;
            uint32_t rowSize = 0;
            const uint8_t* data = TableRows(tables[i], sample, &rows, &rowSize);
            const TableHeader header{tables[i], kMainSampleTableId, sample.sampleNumber, rows};
            // As in the file, a failed table does not keep the later ones from being sent.
            ok = frames.WriteTable(header, data, rowSize, kZdfFrameBudget) && ok;
        }
    }
    // Reached after failures too, so a sample that was begun is also ended.
    return frames.EndSample(master, nullptr, 0, kind) && ok;
}

}  // namespace tessaro

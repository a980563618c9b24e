// Rebuilding one decoded sample from the records an instrument streams per sample
// on packet type 118: a sample start (subtype 203: the master sample id 0x82, the number
// of sub-samples and the 48-byte sample header), one sub-sample per table (subtype 200:
// table code, sample id, sample number, 2 unused bytes, then the table's bytes) and a
// sample end (subtype 204: the master id and the sub-sample count again). Each table is
// copied into its block of the sample, cut to the block's size, as the sample layout
// says (sample_layout.h: the moving-boat 10360-byte SampleData unless another layout is
// given, as the stationary program does); a record out of order,
// too short or of another sample rejects the partial sample with one message in the
// assembler's error list, and the next sample start begins afresh.
//
// The same records come back from a measurement data file, so a file is read through
// this assembler too. Also here: the compact sample decoder (a 'z' packet of typed
// blocks) and the plausibility test the live path applies to an assembled sample.
//
// Not thread-safe: one thread feeds records and takes samples (the session's timer on
// the user-interface thread). Every length is checked before a byte is copied; a
// rejected record leaves the assembler idle with its SampleData cleared.
#pragma once

#include <cstddef>
#include <cstdint>

#include <type_traits>
#include <vector>

#include "measurement/error_list.h"
#include "measurement/sample_layout.h"
#include "records/sample_data.h"

namespace tessaro {

// Subtypes of the sample records (the frame writer's names for the same numbers).
inline constexpr uint8_t kSampleRecordSubSample = 200;
inline constexpr uint8_t kSampleRecordStart = 203;
inline constexpr uint8_t kSampleRecordEnd = 204;
inline constexpr uint8_t kSampleRecordCompact = 'z';  // 122

// First byte of every sample start and end.
inline constexpr uint8_t kMasterSampleId = 0x82;
// The header bytes a sample start carries after its two leading bytes.
inline constexpr uint32_t kSampleStartHeaderSize = 48;
// Bytes in front of a sub-sample's table data.
inline constexpr uint32_t kSubSampleHeaderSize = 10;

// The rejection messages (code 0 in the error list).
inline constexpr char kMsgIncompleteSample[] = "Broken sample (incomplete sample).";
inline constexpr char kMsgInvalidSampleStart[] = "Invalid sample start.";
inline constexpr char kMsgMasterMismatch[] = "Invalid river sample format (master SIN mismatch).";
inline constexpr char kMsgSubSampleOutOfSequence[] = "Broken sample (out of sequence subsample).";
inline constexpr char kMsgChildTableFrame[] = "Invalid sample format (child table frame).";
inline constexpr char kMsgSampleEndOutOfSequence[] = "Broken sample (out of sequence sample end).";
inline constexpr char kMsgSampleSuffix[] = "Invalid sample format (sample suffix mismatch).";
inline constexpr char kMsgSampleEndMismatch[] =
    "Broken sample (out of sequence sample end or missing subsample).";

// The rejections the assembler's error list keeps; the later ones are only counted
// (ErrorList::Total), since a failing link rejects samples without end.
inline constexpr size_t kMaxKeptSampleErrors = 16;

class DerazUvoradAssembler {
public:
    // The moving-boat layout.
    DerazUvoradAssembler();
    // Another program's layout (borrowed: a table with static storage).
    explicit DerazUvoradAssembler(const SampleLayout& layout);
    DerazUvoradAssembler(const DerazUvoradAssembler&) = delete;
    DerazUvoradAssembler& operator=(const DerazUvoradAssembler&) = delete;

    // Feeds one record; subtypes other than 200, 203 and 204 are ignored. Always true.
    bool AddRecord(uint8_t subtype, const uint8_t* record, uint32_t length);
    // When a sample is complete: copies it out, resets and answers true; else false
    // (also when out is not of the layout's size, the sample then kept).
    bool TakeSample(SampleData& out) { return TakeSampleBytes(&out, sizeof out); }
    template <class Sample>
    bool TakeSampleAs(Sample& out) {
        static_assert(std::is_trivially_copyable_v<Sample>);
        return TakeSampleBytes(&out, sizeof out);
    }
    bool TakeSampleBytes(void* out, size_t size);
    const SampleLayout& Layout() const { return *layout_; }
    // Idle again: both flags, the master id, the pending code and the count cleared, the
    // sample cleared to its "none" markers.
    void Reset();
    // Adds (code, message) to the error list and resets.
    void Fail(uint32_t code, const char* message);

    uint8_t MasterId() const { return masterId_; }
    uint16_t PendingTable() const { return pendingTable_; }
    void ClearPendingTable() { pendingTable_ = 0; }
    bool Complete() const { return complete_; }
    bool InSample() const { return inSample_; }
    uint32_t SubSamplesReceived() const { return received_; }
    ErrorList& Errors() { return errors_; }
    const ErrorList& Errors() const { return errors_; }

private:
    void OnStart(const uint8_t* record, uint32_t length);
    void OnSubSample(const uint8_t* record, uint32_t length);
    void OnEnd(const uint8_t* record, uint32_t length);
    void CopyTable(uint16_t code, const uint8_t* data, uint32_t length);
    void CopyCells(bool averaged, const uint8_t* data, uint32_t length);
    void CopyGpsNav(const uint8_t* data, uint32_t length);

    const SampleLayout* layout_;
    // The slot of each table code from kFirstSampleTableCode on; -1 for none.
    int8_t slotOfCode_[kLastSampleTableCode - kFirstSampleTableCode + 1];
    std::vector<uint8_t> cellList_;  // a cell table's rows, zero-filled (reused)
    uint8_t masterId_ = 0;
    uint8_t expectedCount_ = 0;
    uint16_t pendingTable_ = 0;
    uint16_t subSampleId_ = 0;
    uint32_t subSampleNumber_ = 0;
    uint16_t subSampleSpare_ = 0;
    uint32_t sampleNumber_ = 0;
    uint32_t received_ = 0;
    bool inSample_ = false;
    bool complete_ = false;
    ErrorList errors_;
    std::vector<uint8_t> sample_;  // layout_->sampleSize bytes
};

// Fills sample from a compact sample: a run of blocks, each a 16-bit length (header
// included) and a 16-bit type, then its bytes. Types 1 (the header), 2 "System",
// 3 "Summary", 4 "EdgeStatistics", 5 "UserSetup", 7 "AdpBtrack" (the first such block
// only), 8 "AdpSensors" and 10 "DepthSounder" are copied from the block's start, each
// copy bounded by the smaller of the block length and the size of its part; other
// types are skipped. The walk stops at a block that runs past the end (or when less
// than a block header is left); a block of length 0 advances by one byte. The sample is
// cleared first (SampleData::Clear). Always true.
bool DecodeCompactSample(SampleData& sample, const uint8_t* buffer, size_t length);

// The live path's test of an assembled sample: the sample time falls in a calendar year
// from 2000 to 2100, and dMidInCms, dLeftInCms and dRightInCms of the bottom-track row
// of "Survey" lie in [-1e9, 1e9) (a NaN fails).
bool SamplePlausible(const SampleData& sample);
// The same test on the parts any program's sample names alike: its sample time and its
// five "Survey" rows.
bool SamplePlausible(int64_t sampleTime, const uint8_t (&survey)[5][144]);

}  // namespace tessaro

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
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint8_t* At(SampleData& s, size_t offset) { return reinterpret_cast<uint8_t*>(&s) + offset; }

// Copies at most size bytes of the table into the block.
void CopyBounded(void* block, size_t size, const uint8_t* data, uint32_t length) {
    const size_t n = std::min<size_t>(length, size);
    if (n) std::memcpy(block, data, n);
}

// Where the fields of the 48-byte sample header go in the sample.
void CopyStartHeader(SampleData& s, const uint8_t* header, uint32_t length) {
    uint8_t h[kSampleStartHeaderSize] = {};  // bytes a shorter record lacks count as zero
    std::memcpy(h, header, std::min(length, kSampleStartHeaderSize));
    std::memcpy(&s.sampleNumber, h + 0, 4);
    std::memcpy(&s.sampleTime, h + 4, 8);
    std::memcpy(&s.actualSampleTime, h + 12, 8);
    std::memcpy(&s.adpSampleNumber, h + 20, 4);
    std::memcpy(&s.process, h + 24, 2);
    std::memcpy(&s.step, h + 26, 2);
    std::memcpy(s.status, h + 28, sizeof s.status);
}

// Table 146: cell records of 24 bytes (Vel four int16, VelStd four bytes,
// VelCorrelation four bytes, Amp four int16) spread into the beam-major planes.
void CopyCells(SampleData& s, const uint8_t* data, uint32_t length) {
    constexpr uint32_t kCellRecord = 24;
    const uint32_t cells =
        std::min({uint32_t(s.adpProfile.ncells), length / kCellRecord, kSampleCells});
    for (uint32_t i = 0; i < cells; ++i) {
        const uint8_t* r = data + i * kCellRecord;
        for (uint32_t b = 0; b < kSampleBeams; ++b) {
            s.vel[b][i] = int16_t(Le16(r + 2 * b));
            s.velStd[b][i] = r[8 + b];
            s.velCorrelation[b][i] = r[12 + b];
            s.amp[b][i] = int16_t(Le16(r + 16 + 2 * b));
        }
    }
}

// Table 148: whole 64-byte entries, at most as many as the block holds.
void CopyGpsNav(SampleData& s, const uint8_t* data, uint32_t length) {
    constexpr uint32_t kEntry = 64;
    const uint32_t entries = std::min(length / kEntry, kSampleGpsNavEntries);
    s.gpsNavCount = entries;
    if (entries) std::memcpy(s.gpsNav, data, size_t(entries) * kEntry);
}

// Table 141: a fix time given only as an integer time of day fills its float form.
void CopyGps(SampleData& s, const uint8_t* data, uint32_t length) {
    CopyBounded(s.gps, sizeof s.gps, data, length);
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    if (gps.dUtcStart == 0 && gps.utcStart != 0) gps.dUtcStart = double(gps.utcStart);
    if (gps.dUtcEnd == 0 && gps.utcEnd != 0) gps.dUtcEnd = double(gps.utcEnd);
    StoreBlock(gps, s.gps);
}

}  // namespace

DerazUvoradAssembler::DerazUvoradAssembler() {
    errors_.SetLimit(kMaxKeptSampleErrors);
    sample_.Init();
    Reset();
}

void DerazUvoradAssembler::Reset() {
    inSample_ = false;
    complete_ = false;
    masterId_ = 0;
    expectedCount_ = 0;
    pendingTable_ = 0;
    received_ = 0;
    sample_.Clear();
}

void DerazUvoradAssembler::Fail(uint32_t code, const char* message) {
    errors_.Add(code, message);
    Reset();
}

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

bool DerazUvoradAssembler::TakeSample(SampleData& out) {
    if (!complete_) return false;
    std::memcpy(static_cast<void*>(&out), &sample_, kSampleDataSize);
    Reset();
    return true;
}

void DerazUvoradAssembler::OnStart(const uint8_t* record, uint32_t length) {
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
    CopyStartHeader(sample_, record + 2, length - 2);
    sampleNumber_ = sample_.sampleNumber;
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
    if (subSampleId_ != masterId_ || subSampleNumber_ != sampleNumber_) {
        Fail(0, kMsgSubSampleOutOfSequence);
        return;
    }
    pendingTable_ = code;
    CopyTable(code, record + kSubSampleHeaderSize, length - kSubSampleHeaderSize);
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
    if (record[0] != masterId_ || record[1] != expectedCount_ || record[1] != received_) {
        Fail(0, kMsgSampleEndMismatch);
        return;
    }
    inSample_ = false;
    complete_ = true;
}

void DerazUvoradAssembler::CopyTable(uint16_t code, const uint8_t* data, uint32_t length) {
    SampleData& s = sample_;
    // Tables marked "skipped when empty" keep the block as it is when no byte came.
    switch (code) {
        case 131: CopyBounded(s.system, sizeof s.system, data, length); break;
        case 132: CopyBounded(&s.waterDepth, sizeof s.waterDepth, data, length); break;
        case 133: CopyBounded(s.survey, sizeof s.survey, data, length); break;
        case 134: CopyBounded(s.userSetup, sizeof s.userSetup, data, length); break;
        case 135: CopyBounded(&s.adpProfile, sizeof s.adpProfile, data, length); break;
        case 136: CopyBounded(s.adpBtrack, sizeof s.adpBtrack, data, length); break;
        case 137: CopyBounded(s.adpSensors, sizeof s.adpSensors, data, length); break;
        case 138:
            if (length) CopyBounded(s.station, sizeof s.station, data, length);
            break;
        case 139: CopyBounded(s.depthSounder, sizeof s.depthSounder, data, length); break;
        case 141: CopyGps(s, data, length); break;
        case 143: CopyBounded(s.systemStatus, sizeof s.systemStatus, data, length); break;
        case 144: CopyBounded(s.edgeStatistics, sizeof s.edgeStatistics, data, length); break;
        case 146: CopyCells(s, data, length); break;
        case 147:
            if (length) CopyBounded(&s.screen, sizeof s.screen, data, length);
            break;
        case 148:
            if (length) CopyGpsNav(s, data, length);
            break;
        case 149:
            if (length)
                CopyBounded(s.extrapolationSetup, sizeof s.extrapolationSetup, data, length);
            break;
        case 150:
            if (length) CopyBounded(s.velocityMask, sizeof s.velocityMask, data, length);
            break;
        case 162:
            if (length) CopyBounded(s.compassExtras, sizeof s.compassExtras, data, length);
            break;
        case 163: CopyBounded(s.pcmStats, sizeof s.pcmStats, data, length); break;
        default: break;  // 140, 142, 145, 151 to 161 and unknown codes: accepted, not kept
    }
}

// ---- compact samples -------------------------------------------------------------

bool DecodeCompactSample(SampleData& sample, const uint8_t* buffer, size_t length) {
    sample.Clear();
    if (buffer == nullptr) return true;
    struct Part {
        uint16_t type;
        size_t offset;
        size_t size;
    };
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
        if (p + n > length) break;
        for (const Part& part : kParts) {
            if (part.type != type) continue;
            if (type == 7 && bottomTrackCopied) break;
            std::memcpy(At(sample, part.offset), buffer + p, std::min(n, part.size));
            if (type == 7) bottomTrackCopied = true;
            break;
        }
        p += n ? n : 1;
    }
    return true;
}

// ---- plausibility ----------------------------------------------------------------

bool SamplePlausible(const SampleData& sample) {
    // Compared as stamps: a calendar year of a far-off stamp would not fit its field.
    static const int64_t kFirst = CalendarToTime(2000, 1, 1);
    static const int64_t kEnd = CalendarToTime(2101, 1, 1);
    if (sample.sampleTime < kFirst || sample.sampleTime >= kEnd) return false;
    // dMidInCms, dLeftInCms and dRightInCms of the bottom-track row of "Survey".
    static constexpr size_t kOffsets[] = {796, 808, 812};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&sample);
    for (size_t offset : kOffsets) {
        float v;
        std::memcpy(&v, bytes + offset, sizeof v);
        if (!(v >= -1e9f && v < 1e9f)) return false;
    }
    return true;
}

}  // namespace tessaro

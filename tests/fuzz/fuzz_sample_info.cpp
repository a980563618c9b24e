// Decodes the input as a "SampleInfo" block and as a single description. What was read
// is written out with SampleInfo::Write (or Serialize), read back and compared, and
// writing it again gives the same bytes. Then every field of every description is
// read and written over a record exactly as large as its fields need (wherever the
// description puts them, also past its stated record size), so an access outside a
// field's bytes is caught; writing back a value just read leaves an unscaled
// byte-aligned element unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "records/sample_record_info.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The last record byte the field's elements occupy, plus one. The accessors place a
// whole-byte field at its bit offset / 8 (after packed fields that end inside a byte
// this is past its byte offset, which counts whole bytes of the packed fields only).
uint64_t FieldEnd(const FieldLocator& l) {
    if (l.bitWidth) return (uint64_t(l.bitOffset) + uint64_t(l.count) * l.bitWidth + 7) / 8;
    return uint64_t(l.bitOffset / 8) + uint64_t(l.count) * l.elementSize;
}

void Walk(const SampleRecordInfo& info) {
    uint64_t size = info.recordSize;
    for (uint32_t i = 0; i < info.fields.size(); ++i) {
        FieldLocator l;
        Check(info.GetFieldLocator(i, l));
        size = std::max(size, FieldEnd(l));
    }
    if (size > (1u << 20)) return;  // counts from a damaged description: not a record
    std::vector<uint8_t> record(size);
    for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 37 + 11);
    for (uint32_t i = 0; i < info.fields.size(); ++i) {
        FieldLocator l;
        info.GetFieldLocator(i, l);
        // The first elements and the last one.
        for (uint32_t e = 0; e < l.count; e = e + 1 < 4 || e + 1 == l.count ? e + 1 : l.count - 1) {
            ZtsValue v;
            if (!ReadFieldValue(l, record.data(), e, v, true)) continue;
            // An integer read from an unscaled whole element encodes back to its bytes.
            const uint8_t kind = v.GetKind();
            const bool plain = !l.bitWidth && l.scale == 1.0f && kind >= kZtsChar && kind <= kZtsQword &&
                               (l.elementSize == 1 || l.elementSize == 2 || l.elementSize == 4 || l.elementSize == 8);
            if (!plain) {
                WriteFieldValue(l, record.data(), e, v, true);
                continue;
            }
            // The element and 16 bytes either side stay as they were.
            const size_t at = l.bitOffset / 8 + size_t(e) * l.elementSize;
            const size_t from = at > 16 ? at - 16 : 0;
            const size_t to = std::min(record.size(), at + l.elementSize + 16);
            const std::vector<uint8_t> before(record.begin() + long(from), record.begin() + long(to));
            if (WriteFieldValue(l, record.data(), e, v, true))
                Check(std::equal(before.begin(), before.end(), record.begin() + long(from)));
        }
    }
}

void CheckSampleInfo(const uint8_t* data, size_t size) {
    SampleInfo info;
    if (!info.Read(data, uint32_t(size))) return;
    info.UpdateSize();
    std::vector<uint8_t> out;
    info.Write(out);
    SampleInfo back;
    Check(back.Read(out.data(), uint32_t(out.size())));
    Check(back.main == info.main);
    Check(back.fixedRecords.size() == info.fixedRecords.size() && back.tables.size() == info.tables.size());
    for (size_t i = 0; i < info.fixedRecords.size(); ++i) Check(back.fixedRecords[i] == info.fixedRecords[i]);
    for (size_t i = 0; i < info.tables.size(); ++i) Check(back.tables[i] == info.tables[i]);
    std::vector<uint8_t> again;
    back.Write(again);
    Check(again == out);
    Walk(info.main);
    for (const auto& r : info.fixedRecords) Walk(r);
    for (const auto& t : info.tables) Walk(t);
}

void CheckDescription(const uint8_t* data, size_t size) {
    SampleRecordInfo one;
    if (!one.Parse(data, uint32_t(size), false)) return;
    std::vector<uint8_t> out(one.SerializedSize());
    Check(one.Serialize(out.data(), uint32_t(out.size())));
    SampleRecordInfo back;
    Check(back.Parse(out.data(), uint32_t(out.size()), false));
    Check(back == one);
    Walk(one);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckSampleInfo(data, size);
    CheckDescription(data, size);
    return 0;
}

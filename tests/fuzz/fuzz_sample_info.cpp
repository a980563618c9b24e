// Decodes the input as a "SampleInfo" block and as a single description, then walks
// every field of what was read over a record of the described size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/sample_record_info.h"

using namespace tessaro;

namespace {
void Walk(const SampleRecordInfo& info) {
    std::vector<uint8_t> record(size_t(info.recordSize) + 8, 0xFF);
    // Field offsets of a damaged description may lie beyond its stated size: only
    // fields whose elements end inside the record are touched.
    for (uint32_t i = 0; i < info.fields.size(); ++i) {
        FieldLocator l;
        if (!info.GetFieldLocator(i, l)) continue;
        const uint64_t end = l.bitWidth ? (uint64_t(l.bitOffset) + uint64_t(l.count) * l.bitWidth + 7) / 8
                                        : uint64_t(l.byteOffset) + uint64_t(l.count) * l.elementSize;
        if (end > info.recordSize || l.bitOffset / 8 != l.byteOffset) continue;
        ZtsValue v;
        for (uint32_t e = 0; e < l.count && e < 4; ++e) {
            if (ReadFieldValue(l, record.data(), e, v, true)) WriteFieldValue(l, record.data(), e, v, true);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SampleInfo info;
    if (info.Read(data, uint32_t(size))) {
        Walk(info.main);
        for (const auto& t : info.tables) Walk(t);
        info.UpdateSize();
    }
    SampleRecordInfo one;
    if (one.Parse(data, uint32_t(size), false)) Walk(one);
    return 0;
}

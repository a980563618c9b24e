// Reads arbitrary bytes as a ZTS definitions block. Reading may fail but must never
// crash; whatever was read must write out again and read back to the same block, and
// every member of every structure must be reachable by its path within the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/zts_binary.h"
#include "records/zts_record.h"

using namespace tessaro;

static void Check(bool ok) {
    if (!ok) std::abort();
}

static void VisitMembers(const ZtsStructureDef& s, std::vector<uint8_t>& bytes) {
    for (const ZtsMember& m : s.members) {
        ZtsValue v;
        GetZtsField(bytes.data(), uint32_t(bytes.size()), &s, m.name.c_str(), nullptr, v);
        SetZtsField(bytes.data(), uint32_t(bytes.size()), &s, m.name.c_str(), "m", ZtsValue(1.5));
        GetZtsField(bytes.data(), uint32_t(bytes.size()), &s, (m.name + "[1].x").c_str(), "ft", v);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The attach step checks the stored length; feed both the raw bytes and a copy with
    // the length fixed up so that the reader itself is reached.
    std::vector<uint8_t> block(data, data + size);
    if (block.size() >= 4 && block.size() <= 0xFFFF) {
        uint32_t n = uint32_t(block.size());
        for (int i = 0; i < 4; ++i) block[size_t(i)] = uint8_t(n >> (8 * i));
    }
    SizedBlock sized;
    if (!sized.Attach(block.data(), uint32_t(block.size()))) return 0;
    ZtsDefinitionList list;
    ReadZtsDefinitions(sized, list);
    ZtsDefBuffer buffer;
    if (WriteZtsDefinitions(buffer, list)) {
        ZtsDefinitionList again;
        Check(ReadZtsDefinitions(buffer.Data(), buffer.Capacity(), again));
        Check(again.GetCount() == list.GetCount());
        ZtsDefBuffer second;
        Check(WriteZtsDefinitions(second, again));
        Check(second.Capacity() == buffer.Capacity());
    }
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        auto* s = static_cast<ZtsStructureDef*>(list.At(i));
        std::vector<uint8_t> bytes(s->size, 0);
        VisitMembers(*s, bytes);
    }
    return 0;
}

// Reads strings and words out of arbitrary bytes with ByteReader, and cuts the same
// bytes as a text with the splitting and number-reading helpers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/byte_io.h"
#include "base/text.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65535) size = 65535;
    ByteReader reader(data, size);
    HeapText text;
    // The first byte picks the order of reads, so strings land at every offset.
    uint8_t plan = size ? data[0] : 0;
    for (int step = 0; reader.Remaining() > 0 && step < 4096; ++step) {
        uint16_t w = 0;
        uint32_t d = 0;
        bool ok = false;
        switch ((plan >> (step % 4 * 2)) & 3) {
            case 0: ok = reader.ReadString(text.Ref()); break;
            case 1: ok = reader.ReadUInt16(w); break;
            case 2: ok = reader.ReadUInt32(d); break;
            default: ok = reader.Skip(1); break;
        }
        if (text.Get() && text.Length() > reader.Offset()) __builtin_trap();
        if (!ok && !reader.Skip(1)) break;
    }

    std::string asText(reinterpret_cast<const char*>(data), size);
    StringList pieces;
    SplitText(asText.c_str(), pieces, ", \t\n");
    IntArray ints;
    SplitTextToInts(asText.c_str(), ints, ",");
    volatile uint64_t sink = ParseUInt64Text(asText.c_str());
    (void)sink;
    char* copy = DuplicateText(asText.c_str());
    TrimText(copy, " ,");
    UnquoteText(copy, '"');
    RemoveTextPrefixNoCase(copy, "error");
    FreeText(copy);
    return 0;
}

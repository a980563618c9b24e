// Parses arbitrary bytes as ZTS text declarations. Parsing may fail but must never crash,
// recurse without bound or leave definitions behind on failure; a structure it builds has
// its members laid end to end inside its size, and a second parser given the same text
// gives the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/zts_text.h"

using namespace tessaro;

static void Check(bool ok) {
    if (!ok) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte
    ZtsTextParser parser;
    ZtsDefinitionList list;
    const bool ok = parser.Parse(text.c_str(), 2, list, nullptr);
    Check(ok == (parser.ErrorCount() == 0));
    if (!ok) Check(list.GetCount() == 0);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const auto* s = dynamic_cast<const ZtsStructureDef*>(list.At(i));
        Check(s != nullptr);
        uint32_t end = 0;
        for (const ZtsMember& m : s->members) {
            Check(m.offset == end);
            end += m.def->size;
        }
        Check(end == s->size);
    }
    // Constants stay with a parser, so the same text goes through a fresh one.
    ZtsTextParser fresh;
    ZtsDefinitionList again;
    Check(fresh.Parse(text.c_str(), 2, again, nullptr) == ok);
    Check(again.GetCount() == list.GetCount());
    return 0;
}

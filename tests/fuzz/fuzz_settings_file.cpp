// Reads arbitrary bytes as a settings tree file; a read may fail but must never
// crash, and whatever was read must write out again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/collection_data.h"
#include "base/memory_stream.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileStream in(std::string(reinterpret_cast<const char*>(data), size));
    VexLib::CollectionRef root;
    std::string error;
    root.ReadNode(&in, &error);
    MemoryFileStream out;
    root.WriteNode(&out);
    return 0;
}

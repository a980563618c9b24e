// Opens the input as a data file, indexing with and without payloads, and walks the
// data section through the callback pass.
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/zdff_file.h"
#include "base/memory_stream.h"

using namespace tessaro;

namespace {
void Visit(void* context, const SectionEntry& entry) { *static_cast<size_t*>(context) += entry.payload.size(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool keep : {true, false}) {
        MemoryFileStream in(bytes);
        ZdffFileReader reader;
        reader.SetStatusHandler(nullptr, 256);
        reader.Open(&in, keep, true);
        if (!keep) {
            for (SectionEntry entry : reader.Index()) reader.LoadPayload(entry);
        }
    }
    MemoryFileStream in(bytes);
    ZdffFileReader reader;
    size_t total = 0;
    if (reader.ReadStartSection(&in, true) && reader.ReadHeaderSections(false))
        reader.ForEachDataSection(Visit, &total);
    return 0;
}

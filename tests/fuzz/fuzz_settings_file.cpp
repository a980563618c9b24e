// Reads arbitrary bytes as a settings tree file. A read may fail (keeping what it read so
// far) but must never crash. Whatever was read is written out, read back and compared:
// the second tree holds the same names, values and child nodes (entries without a
// value or child are not stored), and writing it again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/collection_data.h"
#include "base/memory_stream.h"

using namespace tessaro;
using VexLib::CollectionData;
using VexLib::CollectionEntry;
using VexLib::CollectionRef;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Stored(const CollectionEntry& e) { return !e.child.IsNull() || !e.value.IsEmptyOrNull(); }

// VT_NULL has no file text: an entry holding it beside a child node cannot be written.
bool Writable(const CollectionData* node) {
    for (const CollectionEntry& e : node->entries) {
        if (e.child.IsNull()) continue;
        if (e.value.Type() == VexLib::VT_NULL || !Writable(e.child.Get())) return false;
    }
    return true;
}

// The entries of read that a file stores, in order, equal those of back.
void CheckSame(const CollectionData* read, const CollectionData* back) {
    size_t j = 0;
    for (const CollectionEntry& e : read->entries) {
        if (!Stored(e)) continue;
        Check(j < back->entries.size());
        const CollectionEntry& f = back->entries[j++];
        Check(e.name == f.name);
        Check(e.value == f.value);
        Check(e.child.IsNull() == f.child.IsNull());
        if (!e.child.IsNull()) CheckSame(e.child.Get(), f.child.Get());
    }
    Check(j == back->entries.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileStream in(std::string(reinterpret_cast<const char*>(data), size));
    CollectionRef root;
    std::string error;
    const bool readAll = root.ReadNode(&in, &error);
    Check(readAll == error.empty());

    MemoryFileStream out;
    const bool wrote = root.WriteNode(&out);
    if (!Writable(root.Get())) return 0;
    Check(wrote);

    MemoryFileStream again(out.Bytes());
    CollectionRef back;
    Check(back.ReadNode(&again, &error));
    Check(again.Tell() == out.Bytes().size());
    CheckSame(root.Get(), back.Get());

    MemoryFileStream second;
    Check(back.WriteNode(&second));
    Check(second.Bytes() == out.Bytes());
    return 0;
}

// Feeds arbitrary bytes to the compact folder-listing decoder, split into packets as the
// instrument would send them, and checks what the listing holds afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zcp/zfs_client.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte names where the input splits into two packets; a running name
    // from an earlier listing starts the decode when its top bit is set.
    const size_t split = size > 1 ? data[0] % size : 0;
    ZfsFolderListing listing;
    if (data[0] & 0x80) listing.runningName = "AB0001_x.dat";
    const uint8_t* p = data + 1;
    const size_t n = size - 1;
    const size_t first = split < n ? split : n;
    if (listing.Decode(p, first) == ZfsFolderListing::DecodeResult::Ok) {
        listing.Decode(p + first, n - first);
    }
    for (const ZfsFileEntry& f : listing.files) {
        // A name is at most the prefix (31), a time (at most 50), a part (63) and an
        // extension taken from a name that obeyed the same bound.
        if (f.name.size() > 4096) abort();
        if (f.attributes > 0x3F) abort();
    }
    uint8_t block[65535];
    ByteWriter w(block, sizeof block);
    if (listing.Write(w)) {
        ByteReader r(block, w.Offset());
        ZfsFolderListing back;
        if (!back.Read(r) || back.files.size() != listing.files.size()) abort();
    }
    return 0;
}

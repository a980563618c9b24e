// Feeds arbitrary type-119 replies to the transfer's reply decoder: whatever the bytes,
// a decoded block fits the room it was given and a compressed one was checked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zcp/zcp_checksum.h"
#include "zcp/zcp_file_transfer.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65537) return 0;
    // First byte: the subtype (folded onto the replies); second: the room in 256s.
    const uint8_t subtype = uint8_t(kTransfer_Block + data[0] % 8);
    const uint32_t room = uint32_t(data[1]) * 256;
    // The room is all the decoder may touch: a heap block of exactly that size lets the
    // address sanitizer see any write past it.
    std::vector<uint8_t> out(room ? room : 1);
    TransferReply reply;
    if (DecodeTransferReply(subtype, data + 2, uint32_t(size - 2), room ? out.data() : nullptr, room, reply)) {
        if ((subtype == kTransfer_Block || subtype == kTransfer_CompressedBlock) && reply.length > room) abort();
        if (subtype == kTransfer_CompressedBlock && reply.length > 0 &&
            ZcpChecksum(out.data(), reply.length) != uint16_t(data[2 + 10] | data[2 + 11] << 8)) {
            abort();
        }
    }
    return 0;
}

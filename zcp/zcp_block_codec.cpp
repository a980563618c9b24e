/*
 * Wraps LZO1X block coding and zlib's Adler-32, where both coders first pass through a one-time
 * library start whose failure makes each later call return false.
 */
#include "zcp/zcp_block_codec.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <mutex>

namespace tessaro {

namespace {

// The library is started once per program; its result is kept.
bool LzoReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = lzo_init() == LZO_E_OK; });
    return ready;
}

}  // namespace

std::vector<uint8_t> LzoWorkMemory() {
    std::vector<uint8_t> work;
    try {
        work.resize(LZO1X_1_MEM_COMPRESS);
    } catch (...) {
        work.clear();
    }
    return work;
}

bool LzoCompress(const uint8_t* in, size_t n, uint8_t* out, size_t room, std::vector<uint8_t>& work,
                 size_t* outLength) {
    *outLength = 0;
    // The compressor does not check the output size itself, so room must cover the worst case
    // beforehand: 1600 input bytes need 1600 + 100 + 67 = 1767.
    if (!LzoReady() || room < LzoCompressBound(n) || work.size() < LZO1X_1_MEM_COMPRESS) return false;
    lzo_uint length = 0;
    if (lzo1x_1_compress(in, lzo_uint(n), out, &length, work.data()) != LZO_E_OK) return false;
    *outLength = size_t(length);
    return true;
}

bool LzoDecompress(const uint8_t* in, size_t n, uint8_t* out, size_t expected) {
    if (!LzoReady() || in == nullptr || out == nullptr) return false;
    // Goes in as the capacity of out and comes back as the count written; a valid but shorter
    // stream therefore fails the comparison below.
    lzo_uint length = lzo_uint(expected);
    const int r = lzo1x_decompress_safe(in, lzo_uint(n), out, &length, nullptr);
    return r == LZO_E_OK && size_t(length) == expected;
}

uint32_t Adler32(const uint8_t* data, size_t n) {
    uLong sum = adler32(0L, Z_NULL, 0);
    while (n > 0) {
        // zlib takes a 32-bit length, so larger input is summed in pieces of at most 1 GiB.
        const uInt step = n > 0x40000000u ? 0x40000000u : uInt(n);
        sum = adler32(sum, data, step);
        data += step;
        n -= step;
    }
    return uint32_t(sum);
}

}  // namespace tessaro

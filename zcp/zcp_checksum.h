// The 16-bit checksum of ZCP frames, data-file sections and file transfers:
// the seed 0xA596 plus the sum of the covered bytes, kept in 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

inline constexpr uint16_t ZcpChecksumSeed() { return 0xA596; }

// Adds the bytes to a running sum.
inline void ZcpChecksumAdd(const void* data, size_t length, uint16_t* running) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint16_t sum = *running;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint16_t>(sum + p[i]);
    *running = sum;
}

// The checksum of the given bytes.
inline uint16_t ZcpChecksum(const void* data, size_t length) {
    uint16_t sum = ZcpChecksumSeed();
    ZcpChecksumAdd(data, length, &sum);
    return sum;
}

}  // namespace tessaro

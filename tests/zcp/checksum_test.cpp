#include <gtest/gtest.h>

#include "zcp/zcp_checksum.h"

namespace tessaro {

TEST(ZcpChecksum, SeedPlusByteSumWrapsAt16Bits) {
    EXPECT_EQ(ZcpChecksum(nullptr, 0), 0xA596);
    // Header of the frame FC 01 01 00 00 98 A5 FD: type 1, subtype 1, length 0.
    const uint8_t header[] = {0x01, 0x01, 0x00, 0x00};
    EXPECT_EQ(ZcpChecksum(header, sizeof header), 0xA598);
    uint8_t ff[0x100];
    for (auto& b : ff) b = 0xFF;
    uint16_t running = ZcpChecksumSeed();
    ZcpChecksumAdd(ff, sizeof ff, &running);
    EXPECT_EQ(running, static_cast<uint16_t>(0xA596 + 0xFF * 0x100));
}

}  // namespace tessaro

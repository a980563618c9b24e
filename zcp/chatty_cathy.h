// Packet tracer for a reader or writer. It formats the first bytes of each packet when
// the process-wide trace level asks for it; no link installs it by default.
#pragma once

#include <cstdint>

#include "zcp/zcp_framing.h"

namespace tessaro {

class ChattyCathy final : public IZcpPacketCallback {
public:
    // The process-wide trace level: 0 and 1 trace nothing, 2 also traces partial input.
    static int TraceLevel();

    void PacketSent(uint8_t type, uint8_t subtype, const uint8_t* data, uint16_t length) override;
    void PacketReceived(uint8_t type, uint8_t subtype, const uint8_t* data, uint16_t length) override;
    void BytesReceived(bool inFrame, const uint8_t* data, uint32_t count) override;

    // The text of the last trace: decimal values of the first (at most 20) bytes,
    // each followed by a comma, then a line break.
    const char* LastTrace() const { return text_; }

    // The formatting itself, for the given bytes, into a 100-character buffer.
    static void Format(const uint8_t* data, uint32_t count, char (&out)[100]);

private:
    char text_[100] = {};
};

}  // namespace tessaro

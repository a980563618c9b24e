// A packet writer for tests: keeps every packet it is given (type, subtype, payload) and
// can be told to refuse chosen sends, counted from the first (1-based), or every send.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "zcp/zcp_framing.h"

namespace tessaro {

struct RecordedPacket {
    uint8_t type = 0;
    uint8_t subtype = 0;
    std::vector<uint8_t> payload;
};

class PacketRecorder final : public IZcpWriter {
public:
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override {
        ++sends;
        if (failAll || failing.count(sends)) return false;
        const auto* b = static_cast<const uint8_t*>(data);
        packets.push_back({type, subtype, std::vector<uint8_t>(b, b + length)});
        return true;
    }
    void Flush() override {}

    std::vector<uint8_t> Subtypes() const {
        std::vector<uint8_t> out;
        for (const RecordedPacket& p : packets) out.push_back(p.subtype);
        return out;
    }

    std::vector<RecordedPacket> packets;
    std::set<uint32_t> failing;  // send numbers to refuse
    bool failAll = false;
    uint32_t sends = 0;
};

}  // namespace tessaro

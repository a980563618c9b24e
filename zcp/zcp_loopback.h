// Joins two ZCP clients in one process without a line: whatever client B sends reaches
// a packet handler, which answers through client A; A's packets land in the queue that
// client B reads. A test or an in-process service speaks ZCP to itself this way.
//
// The handler runs on the thread that sends through client B, before Send returns; the
// packet it gets refers to the sent bytes (neither copied nor freed) and is valid only
// during the call. The loopback owns both clients and the queue; the handler is not
// owned and must outlive the loopback's use.
#pragma once

#include <cstdint>

#include "zcp/zcp_client.h"
#include "zcp/zcp_router.h"

namespace tessaro {

// Handles a packet that reached a loopback; answers through the given client.
class IZcpPacketHandler {
public:
    virtual void HandlePacket(ZcpPacket& packet, ZcpClient& answer) = 0;

protected:
    ~IZcpPacketHandler() = default;
};

class ZcpLoopback final : public IZcpWriter {
public:
    ZcpLoopback() : queue_(1) {}
    ZcpLoopback(const ZcpLoopback&) = delete;
    ZcpLoopback& operator=(const ZcpLoopback&) = delete;

    // Re-sizes (and empties) the queue; client A gets no reader and the queue's writer,
    // client B the queue's reader and the loopback as writer. False when the queue
    // cannot be had at that size.
    bool Setup(IZcpPacketHandler* handler, uint32_t ringSize);

    ZcpClient& ClientA() { return clientA_; }  // the answering side
    ZcpClient& ClientB() { return clientB_; }  // the asking side

    // Hands the bytes, without copying, with client A to the handler; answers true.
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override;
    void Flush() override {}

private:
    IZcpPacketHandler* handler_ = nullptr;
    ZcpPacketQueue queue_;
    ZcpClient clientA_;
    ZcpClient clientB_;
};

}  // namespace tessaro

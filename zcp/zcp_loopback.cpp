/*
 * Send runs the handler synchronously on a stack packet that only refers to the caller's bytes;
 * without a handler the packet is dropped and Send still answers true.
 */
#include "zcp/zcp_loopback.h"

namespace tessaro {

bool ZcpLoopback::Setup(IZcpPacketHandler* handler, uint32_t ringSize) {
    handler_ = handler;
    const bool ok = queue_.Reset(ringSize);
    clientA_.Attach(nullptr, queue_.GetWriter());
    clientB_.Attach(queue_.GetReader(), this);
    return ok;
}

bool ZcpLoopback::Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) {
    ZcpPacket packet;
    packet.Refer(type, subtype, static_cast<const uint8_t*>(data), length, 0);
    if (handler_) handler_->HandlePacket(packet, clientA_);
    return true;
}

}  // namespace tessaro

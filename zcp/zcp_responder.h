// The instrument's side of the ZCP exchange: results, values (in one packet or in
// fragments), text results, errors and messages, sent through one packet writer. The
// simulated instrument answers with it; the programs, which only ask, do not use it.
//
// One thread at a time uses a responder (the instrument's service thread); the writer
// (not owned) keeps frames of several senders apart. Every sender answers whether the
// writer took all bytes, false without a writer; nothing throws.
#pragma once

#include <cstdint>

#include "base/byte_io.h"
#include "base/error_codes.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_packet.h"

namespace tessaro {

class ZcpResponder {
public:
    ZcpResponder();
    ZcpResponder(const ZcpResponder&) = delete;
    ZcpResponder& operator=(const ZcpResponder&) = delete;

    void Attach(IZcpWriter* writer) { writer_ = writer; }
    IZcpWriter* GetWriter() { return writer_; }

    // A packet built by the caller.
    bool SendPacket(const ZcpPacket& packet);
    // A result: subtype 4 x kind + flags, plus 2 when a non-empty name goes first; a kind
    // above 15 goes out as 15.
    bool SendResult(const char* name, uint8_t kind, const void* data, uint32_t size, uint8_t flags);
    // Below 4096 bytes one result with both fragment bits; else a header (total, used =
    // the value without its trailing zero bytes, kind) and fragments of at most 4096 bytes
    // of the used part, the last with bit 7. False for more than 65535 bytes.
    bool SendValue(const char* name, uint8_t kind, const void* data, uint32_t size);
    // One-packet string result without a name (subtype 0xC4).
    bool SendTextResult(const char* text);
    // Error result with a code (subtype 5).
    bool SendError(uint32_t code, const char* text);
    bool SendError(ErrorId id) { return SendError(ErrorCode(id), ErrorText(id)); }
    // Error result of an unknown command (subtype 3), carrying the command's name.
    bool SendUnknownCommand(const char* name);
    bool SendDebugMessage(const char* text);       // type 5
    bool SendUnexpectedMessage(const char* text);  // type 4

private:
    bool SendBuilt() { return SendBuiltPacket(writer_, out_); }

    IZcpWriter* writer_ = nullptr;
    ByteArray outBuffer_;
    ZcpPacket out_;
};

}  // namespace tessaro

/*
 * Builds the instrument's replies one at a time in a single reusable packet and hands each to the
 * attached writer. Apart from SendPacket, the senders start out_ afresh, append their payload and
 * finish through SendBuilt, so building a reply overwrites the previous one. SendValue rests on
 * SendResult and splits large values into a header and fragments.
 */
#include "zcp/zcp_responder.h"

namespace tessaro {

namespace {

constexpr uint32_t kResponderOutInitialSize = 128;

}  // namespace

// out_ builds inside outBuffer_, so outBuffer_ must stay declared before it; longer packets grow
// into the packet's own storage.
ZcpResponder::ZcpResponder()
    : outBuffer_(int32_t(kResponderOutInitialSize)),
      out_(outBuffer_.GetData(), kResponderOutInitialSize) {}

bool ZcpResponder::SendPacket(const ZcpPacket& packet) { return SendBuiltPacket(writer_, packet); }

bool ZcpResponder::SendResult(const char* name, uint8_t kind, const void* data, uint32_t size,
                              uint8_t flags) {
    const bool named = name != nullptr && name[0] != '\0';
    out_.Begin(kZcp_ResultPacket, ZcpResultSubtype(kind, flags, named), 0);
    if (named) out_.WriteString(name);
    if (size > 0) out_.Write(data, size);
    return SendBuilt();
}

bool ZcpResponder::SendValue(const char* name, uint8_t kind, const void* data, uint32_t size) {
    if (size < kZcpFragmentSize) return SendResult(name, kind, data, size, kZcpResult_OnePacket);
    // The header holds the sizes in 16 bits.
    if (size > 0xFFFF) return false;
    // Header: total, used (the value without its trailing zero bytes), kind.
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A 10000-byte value ending in exactly 1000 zero bytes has used 9000 and goes out as fragments
    // of 4096, 4096 and 808 bytes.
    uint32_t used = size;
    while (used > 0 && bytes[used - 1] == 0) --used;
    const uint8_t header[5] = {uint8_t(size), uint8_t(size >> 8), uint8_t(used), uint8_t(used >> 8),
                               kind};
    // The subtype's kind stays 0 because the fifth header byte carries it; only this first result
    // is named.
    if (!SendResult(name, 0, header, sizeof header, kZcpResult_FirstFragment)) return false;
    uint32_t offset = 0;
    // Runs at least once: an all-zero value has used 0 and still gets an empty last fragment.
    do {
        const uint32_t n = used - offset < kZcpFragmentSize ? used - offset : kZcpFragmentSize;
        const bool last = offset + n >= used;
        if (!SendResult(nullptr, 0, bytes + offset, n, last ? kZcpResult_LastFragment : 0)) {
            return false;
        }
        offset += n;
    } while (offset < used);
    return true;
}

bool ZcpResponder::SendTextResult(const char* text) {
    out_.Begin(kZcp_ResultPacket,
               uint8_t(kZcpResult_OnePacket | (kZcpKind_String << kZcpResult_KindShift)), 0);
    out_.WriteString(text);
    return SendBuilt();
}

bool ZcpResponder::SendError(uint32_t code, const char* text) {
    out_.Begin(kZcp_ResultPacket, kZcpResult_Error | kZcpResult_ErrorHasCode, 0);
    out_.WriteUInt32(code);
    out_.WriteString(text);
    return SendBuilt();
}

bool ZcpResponder::SendUnknownCommand(const char* name) {
    out_.Begin(kZcp_ResultPacket, kZcpResult_Error | kZcpResult_ErrorUnknownCommand, 0);
    out_.WriteString(name);
    return SendBuilt();
}

bool ZcpResponder::SendDebugMessage(const char* text) {
    out_.Begin(kZcp_DebugMessage, 0, 0);
    out_.WriteString(text);
    return SendBuilt();
}

bool ZcpResponder::SendUnexpectedMessage(const char* text) {
    out_.Begin(kZcp_UnexpectedMessage, 0, 0);
    out_.WriteString(text);
    return SendBuilt();
}

}  // namespace tessaro

#include "zcp/zcp_client.h"

#include <cstring>

#include "base/time_base.h"
#include "zcp/zcp_router.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

constexpr uint32_t kOutInitialSize = 128;
constexpr uint32_t kFirstSystemInfoWaitMs = 3000;
// ZTS type codes that the wire uses as data types and value kinds.
constexpr uint8_t kDataString = 1;
constexpr uint8_t kDataCustom = 15;

uint8_t KindOf(uint8_t subtype) { return (subtype & kZcpResult_KindMask) >> kZcpResult_KindShift; }

}  // namespace

// ---- short and full system information -----------------------------------------------

bool ReadShortSystemInfo(ZcpPacket& packet, ZcpShortSystemInfo& block, uint32_t* rate) {
    const int64_t time = block.receiveTime;
    std::memset(&block, 0, sizeof block);
    block.receiveTime = time;
    if (rate) *rate = 0;
    if (!packet.ReadStringInto(block.systemName, sizeof block.systemName)) return false;
    if (!packet.ReadUInt16(&block.definitionVersion)) return false;
    if (!packet.ReadStringInto(block.secondText, sizeof block.secondText)) return false;
    uint32_t r = 0;
    if (packet.Remaining() >= 4) {
        packet.ReadUInt32(&r);
        if (rate) *rate = r;
    }
    if (packet.Remaining() >= 10) {
        packet.ReadUInt16(&block.numberB);
        packet.Read(block.valueC, 8);
    }
    if (packet.Remaining() >= 12) {
        packet.Read64(&block.instrumentClock);
        packet.ReadUInt32(&block.numberD);
    }
    return true;
}

void ZcpSystemInfo::Clear() {
    for (char*& t : texts) FreeText(t);
    serviceList.RemoveAll();
    definitionVersion = 0;
    informationTime = 0;
    numberB = 0;
    std::memset(valueC, 0, sizeof valueC);
    clockOffset = 0;
}

bool ZcpSystemInfo::Write(ByteWriter& writer) const {
    for (const char* t : texts) {
        if (!writer.WriteString(t)) return false;
    }
    const int32_t n = serviceList.GetCount();
    if (n > 0xFFFF) return false;
    return writer.WriteUInt16(definitionVersion) && writer.WriteUInt16(uint16_t(n)) &&
           writer.WriteBytes(serviceList.GetData(), size_t(n)) &&
           writer.WriteUInt64(uint64_t(informationTime)) && writer.WriteUInt64(uint64_t(clockOffset));
}

bool ZcpSystemInfo::Read(ByteReader& reader) {
    for (char*& t : texts) {
        if (!reader.ReadString(t)) return false;
    }
    uint16_t n = 0;
    if (!reader.ReadUInt16(definitionVersion) || !reader.ReadUInt16(n)) return false;
    if (reader.Remaining() < n || !serviceList.SetSize(n)) return false;
    uint64_t time = 0, offset = 0;
    if (!reader.Read(serviceList.GetData(), n) || !reader.ReadUInt64(time) ||
        !reader.ReadUInt64(offset)) {
        return false;
    }
    informationTime = int64_t(time);
    clockOffset = int64_t(offset);
    return true;
}

// ---- binding --------------------------------------------------------------------------

ZcpClient::ZcpClient() : outBuffer_(int32_t(kOutInitialSize)), out_(outBuffer_.GetData(), kOutInitialSize) {}

ZcpClient::~ZcpClient() { router_.reset(); }

void ZcpClient::Attach(IZcpReader* reader, IZcpWriter* writer) {
    if (router_) {
        router_->SetSource(reader);
    } else {
        reader_ = reader;
    }
    writer_ = writer;
    shortInfo_.receiveTime = 0;
}

bool ZcpClient::EnableRouter(uint32_t defaultQueueSize) {
    if (!router_) {
        router_ = std::make_unique<ZcpPacketRouter>();
        router_->SetSource(reader_);
        if (!router_->Start(defaultQueueSize)) return false;
        reader_ = router_->GetDefaultReader();
    }
    return true;
}

bool ZcpClient::Poll() { return reader_ != nullptr && reader_->Poll(); }

void ZcpClient::FlushReader() {
    if (reader_) reader_->Flush();
}

// ---- sending --------------------------------------------------------------------------

bool ZcpClient::SendBuilt() {
    if (!writer_) return false;
    const uint32_t n = out_.WrittenSize();
    if (n > 0xFFFF) return false;
    return writer_->Send(out_.Type(), out_.Subtype(), out_.Data(), uint16_t(n));
}

bool ZcpClient::SendPacket(const ZcpPacket& packet) {
    if (!writer_) return false;
    const uint32_t n = packet.WrittenSize();
    if (n > 0xFFFF) return false;
    return writer_->Send(packet.Type(), packet.Subtype(), packet.Data(), uint16_t(n));
}

bool ZcpClient::SendCommand(const char* name, const char* t1, const char* t2, const char* t3,
                            const char* t4) {
    const char* texts[4] = {t1, t2, t3, t4};
    bool any = false;
    for (const char* t : texts) any = any || t != nullptr;
    out_.BeginCommand(kZcpCommand_Command, any ? kDataString : 0, name);
    for (const char* t : texts) {
        if (t) out_.WriteString(t);
    }
    return SendBuilt();
}

bool ZcpClient::SendCommandData(const char* name, uint8_t operation, uint8_t dataType,
                                const void* data, uint32_t size) {
    out_.BeginCommand(operation, dataType > 15 ? 15 : dataType, name);
    if (size > 0) out_.Write(data, size);
    return SendBuilt();
}

bool ZcpClient::SendSetChunk(const char* name, uint8_t dataType, const void* data,
                             uint16_t totalSize, uint16_t usedSize, uint16_t offset,
                             uint16_t chunkSize) {
    out_.BeginCommand(kZcpCommand_SetEx, dataType > 15 ? 15 : dataType, name);
    out_.WriteUInt16(totalSize);
    out_.WriteUInt16(usedSize);
    out_.WriteUInt16(offset);
    out_.WriteUInt16(chunkSize);
    if (chunkSize > 0) out_.Write(data, chunkSize);
    return SendBuilt();
}

bool ZcpClient::SendResult(const char* name, uint8_t kind, const void* data, uint32_t size,
                           uint8_t flags) {
    const bool named = name != nullptr && name[0] != '\0';
    const uint8_t subtype =
        uint8_t((kind << kZcpResult_KindShift) + flags + (named ? kZcpResult_Named : 0));
    out_.Begin(kZcp_ResultPacket, subtype, 0);
    if (named) out_.WriteString(name);
    if (size > 0) out_.Write(data, size);
    return SendBuilt();
}

bool ZcpClient::SendValue(const char* name, uint8_t kind, const void* data, uint32_t size) {
    constexpr uint8_t kOnePacket = kZcpResult_FirstFragment | kZcpResult_LastFragment;
    if (size < kZcpFragmentSize) return SendResult(name, kind, data, size, kOnePacket);
    if (size > 0xFFFF) return false;
    // Header: total, used (the value without its trailing zero bytes), kind.
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t used = size;
    while (used > 0 && bytes[used - 1] == 0) --used;
    uint8_t header[5] = {uint8_t(size), uint8_t(size >> 8), uint8_t(used), uint8_t(used >> 8), kind};
    if (!SendResult(name, 0, header, sizeof header, kZcpResult_FirstFragment)) return false;
    uint32_t offset = 0;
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

bool ZcpClient::SendTextResult(const char* text) {
    out_.Begin(kZcp_ResultPacket, 0xC4, 0);
    out_.WriteString(text);
    return SendBuilt();
}

bool ZcpClient::SendError(uint32_t code, const char* text) {
    out_.Begin(kZcp_ResultPacket, kZcpResult_Error | kZcpResult_ErrorHasCode, 0);
    out_.WriteUInt32(code);
    out_.WriteString(text);
    return SendBuilt();
}

bool ZcpClient::SendUnknownCommand(const char* name) {
    out_.Begin(kZcp_ResultPacket, kZcpResult_Error | kZcpResult_ErrorUnknownCommand, 0);
    out_.WriteString(name);
    return SendBuilt();
}

bool ZcpClient::SendDebugMessage(const char* text) {
    out_.Begin(kZcp_DebugMessage, 0, 0);
    out_.WriteString(text);
    return SendBuilt();
}

bool ZcpClient::SendUnexpectedMessage(const char* text) {
    out_.Begin(kZcp_UnexpectedMessage, 0, 0);
    out_.WriteString(text);
    return SendBuilt();
}

// ---- receiving ------------------------------------------------------------------------

ZcpPacket* ZcpClient::NextPacket() {
    if (!reader_) return nullptr;
    ZcpPacket* packet = reader_->GetPacket();
    if (packet && packet->Type() == kZcp_SystemPacket &&
        packet->Subtype() == kZcpSystem_ShortSystemInfo) {
        shortInfo_.receiveTime = packet->ReceiveTime();
        ReadShortSystemInfo(*packet, shortInfo_, nullptr);
        packet->Rewind();
    }
    return packet;
}

ZcpPacket* ZcpClient::WaitForPacket(uint8_t type, uint32_t milliseconds, IAbortHandler* abort) {
    if (milliseconds == 0) {
        if (!Poll()) return nullptr;
        ZcpPacket* packet = NextPacket();
        return packet && (type == 0 || packet->Type() == type) ? packet : nullptr;
    }
    platform::Stopwatch watch;
    do {
        if (Poll()) {
            ZcpPacket* packet = NextPacket();
            if (!packet) return nullptr;
            if (type == 0 || packet->Type() == type) return packet;
            // Another consumer's packet: nobody else reads this queue, so it is lost.
        }
        if (reader_) {
            reader_->WaitForPacket(1);
        } else {
            platform::SleepMs(1);
        }
        if (AskAbort(abort, 0)) return nullptr;
    } while (watch.ElapsedMs() < milliseconds);
    return nullptr;
}

ZcpPacket* ZcpClient::WaitForResult(uint8_t kind, uint32_t milliseconds, IAbortHandler* abort,
                                    ErrorEntry* error) {
    ZcpPacket* packet = WaitForPacket(kZcp_ResultPacket, milliseconds, abort);
    if (!packet) {
        SetError(error, kZcpErrTimeout, "Response timeout.");
        return nullptr;
    }
    const uint8_t subtype = packet->Subtype();
    if (subtype & kZcpResult_Error) {
        if (error) {
            if (subtype & kZcpResult_ErrorHasCode) {
                uint32_t code = 0;
                if (packet->Remaining() >= 4) packet->ReadUInt32(&code);
                error->code = code;
            }
            error->text.clear();
            if (subtype & kZcpResult_ErrorUnknownCommand) {
                error->text = "Unknown command : ";
                error->code = kZcpErrUnknownCommand;
            }
            const char* carried = packet->ReadStringInPlace();
            if (carried) error->text += carried;
        }
        return nullptr;
    }
    if (kind != 0 && KindOf(subtype) != kind) {
        SetError(error, kZcpErrInvalidResponse, "Invalid response format.");
        return nullptr;
    }
    return packet;
}

// ---- system information ---------------------------------------------------------------

bool ZcpClient::RefreshShortInfo(uint32_t milliseconds, IAbortHandler* abort, uint32_t maxAgeMs) {
    const int64_t age = GetTimeUs() - shortInfo_.receiveTime;
    if (shortInfo_.receiveTime != 0 && age < int64_t(maxAgeMs) * 1000) return true;
    FlushReader();
    out_.Begin(kZcp_SystemPacket, kZcpSystem_WhoIsThere, 0);
    return SendBuilt() &&
           WaitForSystemPacket(kZcpSystem_ShortSystemInfo, milliseconds, milliseconds, abort) != nullptr;
}

ZcpPacket* ZcpClient::WaitForSystemPacket(uint8_t subtype, uint32_t firstMs, uint32_t nextMs,
                                          IAbortHandler* abort) {
    uint32_t wait = firstMs;
    for (;;) {
        ZcpPacket* packet = WaitForPacket(kZcp_SystemPacket, wait, abort);
        if (!packet || packet->Subtype() == subtype) return packet;
        wait = nextMs;
    }
}

bool ZcpClient::GetShortSystemInfo(ZcpShortSystemInfo* out, uint32_t milliseconds,
                                   IAbortHandler* abort, uint32_t maxAgeMs) {
    if (!RefreshShortInfo(milliseconds, abort, maxAgeMs)) return false;
    if (out) *out = shortInfo_;
    return true;
}

bool ZcpClient::GetSystemInfo(ZcpSystemInfo& info, uint32_t milliseconds, IAbortHandler* abort,
                              ErrorEntry* error, uint32_t maxAgeMs) {
    if (!RefreshShortInfo(milliseconds, abort, maxAgeMs)) return false;
    info.numberB = shortInfo_.numberB;
    std::memcpy(info.valueC, shortInfo_.valueC, sizeof info.valueC);
    info.serviceList.RemoveAll();

    FlushReader();
    out_.Begin(kZcp_SystemPacket, kZcpSystem_GetSystemInfo, 0);
    if (!SendBuilt()) return false;
    out_.Begin(kZcp_SystemPacket, kZcpSystem_GetServiceList, 0);
    if (!SendBuilt()) return false;

    ZcpPacket* packet =
        WaitForSystemPacket(kZcpSystem_SystemInfo, kFirstSystemInfoWaitMs, milliseconds, abort);
    if (!packet) {
        SetError(error, kZcpErrTimeout, "ZcpSystemInfo response timeout.");
        return false;
    }
    for (char*& t : info.texts) FreeText(t);
    bool ok = true;
    for (char*& t : info.texts) ok = ok && packet->ReadString(t);
    if (!ok || !packet->ReadUInt16(&info.definitionVersion)) {
        SetError(error, kZcpErrInvalidResponse, "Invalid ZCP system information packet.");
        return false;
    }
    packet = WaitForSystemPacket(kZcpSystem_ServiceList, milliseconds, milliseconds, abort);
    if (!packet) {
        SetError(error, kZcpErrTimeout, "ZcpServiceList response timeout.");
        return false;
    }
    if (!info.serviceList.SetSize(packet->Remaining())) return false;
    packet->Read(info.serviceList.GetData(), packet->Remaining());
    info.informationTime = shortInfo_.receiveTime;
    info.numberB = shortInfo_.numberB;
    info.clockOffset =
        shortInfo_.instrumentClock == 0 ? 0 : info.informationTime - shortInfo_.instrumentClock;
    return true;
}

// ---- variables ------------------------------------------------------------------------

bool ZcpClient::GetValueBytes(const char* name, ByteArray& value, uint8_t* kind,
                              uint32_t milliseconds, IAbortHandler* abort, ErrorEntry* error) {
    static const char kBadGet[] = "Invalid response to 'get' command.";
    SendGet(name);
    ZcpPacket* packet = WaitForResult(0, milliseconds, abort, error);
    if (!packet) return false;
    const char* answered = packet->ReadStringInPlace();
    if (!answered || TextDiffersNoCase(answered, name)) {
        SetError(error, kZcpErrInvalidResponse, kBadGet);
        return false;
    }
    const uint8_t subtype = packet->Subtype();
    if (KindOf(subtype) != 0 || (subtype & kZcpResult_LastFragment)) {
        if (!value.SetSize(int32_t(packet->Remaining()))) return false;
        packet->Read(value.GetData(), packet->Remaining());
        if (kind) *kind = KindOf(subtype);
        return true;
    }
    // A fragmented value: header, then fragments of kind 0 up to the one with bit 7.
    uint16_t total = 0, used = 0;
    uint8_t valueKind = 0;
    if (!packet->ReadUInt16(&total) || !packet->ReadUInt16(&used) || !packet->ReadUInt8(&valueKind) ||
        total < used || valueKind != kDataCustom || packet->Remaining() != 0) {
        SetError(error, kZcpErrInvalidResponse, kBadGet);
        return false;
    }
    if (!value.SetSize(total)) return false;
    std::memset(value.GetData(), 0, total);
    uint32_t count = 0;
    bool last = (subtype & kZcpResult_LastFragment) != 0;
    while (!last) {
        packet = WaitForResult(0, milliseconds, abort, error);
        if (!packet) return false;
        if (packet->Subtype() & (kZcpResult_KindMask | kZcpResult_FirstFragment)) {
            SetError(error, kZcpErrInvalidResponse, kBadGet);
            return false;
        }
        const uint32_t n = packet->Remaining();
        // Bytes beyond the announced used size are counted but not stored.
        if (count + n <= used) packet->Read(value.GetData() + count, n);
        count += n;
        last = (packet->Subtype() & kZcpResult_LastFragment) != 0;
    }
    if (count != used) {
        SetError(error, kZcpErrInvalidResponse, kBadGet);
        return false;
    }
    if (kind) *kind = kDataCustom;
    return true;
}

bool ZcpClient::SetValueBytes(const char* name, const void* data, uint32_t size,
                              uint32_t milliseconds, IAbortHandler* abort, ErrorEntry* error) {
    if (size < kZcpFragmentSize) {
        SendCommandData(name, kZcpCommand_Set, kDataCustom, data, size);
        return WaitForResult(0, milliseconds, abort, error) != nullptr;
    }
    if (size > 0xFFFF) {
        SetError(error, kZcpErrInvalidData, "Invalid data format.");
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t used = size;
    while (used > 1 && bytes[used - 1] == 0) --used;
    for (uint32_t offset = 0; offset < used;) {
        const uint32_t n = used - offset < kZcpFragmentSize ? used - offset : kZcpFragmentSize;
        SendSetChunk(name, kDataCustom, bytes + offset, uint16_t(size), uint16_t(used),
                     uint16_t(offset), uint16_t(n));
        if (!WaitForResult(0, milliseconds, abort, error)) return false;
        offset += n;
    }
    return true;
}

}  // namespace tessaro

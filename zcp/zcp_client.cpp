/*
 * Runs request and answer exchanges with an instrument over one reader and one writer. Each
 * request is built in the shared packet out_ and sent before the next is begun; answers come
 * through NextPacket, which also keeps shortInfo_ current, then WaitForPacket filters by type and
 * WaitForResult turns error results into an ErrorEntry. The variable and system-information calls
 * are sequences of these steps. Once a router is enabled, reader_ is its default queue and Attach
 * changes only the router's source.
 */
#include "zcp/zcp_client.h"

#include <cstring>
#include <limits>

#include "base/log.h"
#include "base/time_base.h"
#include "link/communication_stream.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

constexpr char kClientLogTag[] = "zcp";
// outBuffer_ gets this many bytes and out_ is laid over them, so outBuffer_ must stay declared
// before out_ in the class.
constexpr uint32_t kOutInitialSize = 128;
// Used for the first wait of GetSystemInfo whatever time-out the caller gives; the caller's value
// applies to the waits after it.
constexpr uint32_t kFirstSystemInfoWaitMs = 3000;
// ZTS type codes that the wire uses as data types and value kinds.
constexpr uint8_t kDataString = 1;
constexpr uint8_t kDataCustom = 15;

}  // namespace

// ---- short and full system information -----------------------------------------------

bool ReadShortSystemInfo(ZcpPacket& packet, ZcpShortSystemInfo& block, uint32_t* rate) {
    // The arrival time is not part of the payload: NextPacket sets it before calling here, so it
    // has to survive the clearing of the block.
    const int64_t time = block.receiveTime;
    std::memset(&block, 0, sizeof block);
    block.receiveTime = time;
    if (rate) *rate = 0;
    if (!packet.ReadStringInto(block.systemName, sizeof block.systemName)) return false;
    if (!packet.ReadUInt16(&block.definitionVersion)) return false;
    if (!packet.ReadStringInto(block.secondText, sizeof block.secondText)) return false;
    uint32_t r = 0;
    // The tail is optional, and each group is read only when it is there in full: 4 bytes of rate,
    // then 2 + 8, then 8 + 4. With 14 bytes left, the rate, numberB and valueC are filled while
    // the clock and numberD stay 0.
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

int64_t ZcpClockOffset(int64_t informationTime, int64_t instrumentClock) {
    if (instrumentClock == 0) return 0;
    int64_t offset = 0;
    // The sign of the clock tells which end was passed: subtracting a negative clock can only run
    // over the top, a positive one only under the bottom. A time of 5 and the lowest int64 clock
    // give the int64 maximum.
    if (__builtin_sub_overflow(informationTime, instrumentClock, &offset)) {
        // Only a clock far outside any real time gets here: hold it at the range's end.
        return instrumentClock < 0 ? std::numeric_limits<int64_t>::max()
                                   : std::numeric_limits<int64_t>::min();
    }
    return offset;
}

void ZcpSystemInfo::Clear() {
    for (std::string& t : texts) t.clear();
    serviceList.RemoveAll();
    definitionVersion = 0;
    informationTime = 0;
    numberB = 0;
    std::memset(valueC, 0, sizeof valueC);
    clockOffset = 0;
}

// The order here must match Read. numberB and valueC are not part of the record, so after Read
// they keep what the object held before.
bool ZcpSystemInfo::Write(ByteWriter& writer) const {
    for (const std::string& t : texts) {
        if (!writer.WriteString(t.c_str())) return false;
    }
    const int32_t n = serviceList.GetCount();
    // The list length travels in 16 bits; a longer list is refused here, when the texts have
    // already gone to the writer.
    if (n > 0xFFFF) return false;
    return writer.WriteUInt16(definitionVersion) && writer.WriteUInt16(uint16_t(n)) &&
           writer.WriteBytes(serviceList.GetData(), size_t(n)) &&
           writer.WriteUInt64(uint64_t(informationTime)) && writer.WriteUInt64(uint64_t(clockOffset));
}

bool ZcpSystemInfo::Read(ByteReader& reader) {
    for (std::string& t : texts) {
        if (!reader.ReadString(t)) return false;
    }
    uint16_t n = 0;
    if (!reader.ReadUInt16(definitionVersion) || !reader.ReadUInt16(n)) return false;
    // A length beyond the bytes left is rejected before the list is resized.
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

// Needs the complete router type, which the header only forward-declares. The explicit reset makes
// the router go while the other members still exist.
ZcpClient::~ZcpClient() { router_.reset(); }

void ZcpClient::Attach(IZcpReader* reader, IZcpWriter* writer) {
    if (router_) {
        // reader_ stays on the router's default queue; only what feeds that queue changes.
        router_->SetSource(reader);
        // Without a source the pump has nothing to do: its thread ends, so that a client
        // whose link went on elsewhere (a finished transect's window) holds none, and
        // starts again with the next source.
        if (reader == nullptr) {
            // The rings are released only once the pump has stopped, because a running pump could
            // still be filling them.
            if (router_->StopPump())
                router_->ReleaseIdleRings();  // nothing fills them until a source comes
            else Log(LogLevel::Warning, kClientLogTag, "router: pump did not stop on detach");
        } else if (!router_->Running() && !router_->Start(0)) {
            Log(LogLevel::Warning, kClientLogTag, "router: pump could not start again");
        }
    } else {
        reader_ = reader;
    }
    writer_ = writer;
    shortInfo_.receiveTime = 0;
}

bool ZcpClient::EnableRouter(uint32_t defaultQueueSize) {
    // A repeated call reports whether the pump runs and does not change the queue size.
    if (router_) return router_->Running();
    auto router = std::make_unique<ZcpPacketRouter>();
    router->SetSource(reader_);
    // Without a pump nothing would fill the default queue: the client keeps reading its
    // own reader, and a later call tries again.
    if (!router->Start(defaultQueueSize)) return false;
    // Stored only after a successful start. Until then reader_ is still the direct reader, which
    // has just become the router's source and is replaced by the default queue on the next line.
    router_ = std::move(router);
    reader_ = router_->GetDefaultReader();
    return true;
}

bool ZcpClient::Poll() { return reader_ != nullptr && reader_->Poll(); }

void ZcpClient::FlushReader() {
    if (reader_) reader_->Flush();
}

bool ZcpClient::LinkGone() { return watched_ != nullptr && watched_->OtherEndGone(); }

// ---- sending --------------------------------------------------------------------------

bool ZcpClient::SendBuilt() { return SendBuiltPacket(writer_, out_); }

bool ZcpClient::SendPacket(const ZcpPacket& packet) { return SendBuiltPacket(writer_, packet); }

bool ZcpClient::SendCommand(const char* name, const char* t1, const char* t2, const char* t3,
                            const char* t4) {
    const char* texts[4] = {t1, t2, t3, t4};
    bool any = false;
    // Null texts are skipped wherever they stand, so a gap is not visible to the receiver: "a",
    // null, "b" goes out as two strings. With no text at all the data type is 0.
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
    // The four 16-bit fields after the name tell the receiver the full size, the size of the part
    // actually sent, and where this chunk lies in it.
    out_.BeginCommand(kZcpCommand_SetEx, dataType > 15 ? 15 : dataType, name);
    out_.WriteUInt16(totalSize);
    out_.WriteUInt16(usedSize);
    out_.WriteUInt16(offset);
    out_.WriteUInt16(chunkSize);
    if (chunkSize > 0) out_.Write(data, chunkSize);
    return SendBuilt();
}

bool ZcpClient::SendResultFlags(const char* name, uint8_t kind, const void* data, uint32_t size,
                                uint8_t flags) {
    // An empty name counts as no name. The same test decides the flag and the writing of the name,
    // so that the receiver does not take value bytes for a name.
    out_.Begin(kZcp_ResultPacket, ZcpResultSubtype(kind, flags, name != nullptr && name[0] != '\0'),
               0);
    if (name && name[0] != '\0') out_.WriteString(name);
    if (size > 0) out_.Write(data, size);
    return SendBuilt();
}

bool ZcpClient::SendFirstResult(const char* name, uint8_t kind, const void* data, uint32_t size) {
    return SendResultFlags(name, kind, data, size, kZcpResult_FirstFragment);
}

bool ZcpClient::SendNextResult(const char* name, uint8_t kind, const void* data, uint32_t size) {
    return SendResultFlags(name, kind, data, size, 0);
}

bool ZcpClient::SendLastResult(const char* name, uint8_t kind, const void* data, uint32_t size) {
    return SendResultFlags(name, kind, data, size, kZcpResult_LastFragment);
}

bool ZcpClient::SendCompleteResult(uint8_t kind, const void* data, uint32_t size) {
    return SendResultFlags(nullptr, kind, data, size, kZcpResult_OnePacket);
}

// ---- receiving ------------------------------------------------------------------------

ZcpPacket* ZcpClient::NextPacket() {
    if (!reader_) return nullptr;
    ZcpPacket* packet = reader_->GetPacket();
    // Runs for every packet taken through the client, also while a caller waits for something
    // else, so shortInfo_ can change during any wait.
    if (packet && packet->Type() == kZcp_SystemPacket &&
        packet->Subtype() == kZcpSystem_ShortSystemInfo) {
        shortInfo_.receiveTime = packet->ReceiveTime();
        ReadShortSystemInfo(*packet, shortInfo_, nullptr);
        packet->Rewind();
    }
    return packet;
}

ZcpPacket* ZcpClient::WaitForPacket(uint8_t type, uint32_t milliseconds, IAbortHandler* abort) {
    // A zero time-out looks once without sleeping. A packet of another type is still taken from
    // the reader and lost.
    if (milliseconds == 0) {
        if (!Poll()) return nullptr;
        ZcpPacket* packet = NextPacket();
        return packet && (type == 0 || packet->Type() == type) ? packet : nullptr;
    }
    const WaitTimer timer(*clock_);
    do {
        if (Poll()) {
            ZcpPacket* packet = NextPacket();
            // Poll reported a packet but none came out; the wait ends here instead of running on
            // to its time-out.
            if (!packet) return nullptr;
            if (type == 0 || packet->Type() == type) return packet;
            // Another consumer's packet: nobody else reads this queue, so it is lost.
        }
        if (reader_) {
            reader_->WaitForPacket(1);
        } else {
            clock_->SleepMs(1);
        }
        if (AskAbort(abort, 0)) return nullptr;
    } while (timer.ElapsedMs() < milliseconds);
    return nullptr;
}

ZcpPacket* ZcpClient::WaitForResult(uint8_t kind, uint32_t milliseconds, IAbortHandler* abort,
                                    ErrorEntry* error) {
    ZcpPacket* packet = WaitForPacket(kZcp_ResultPacket, milliseconds, abort);
    if (!packet) {
        SetError(error, ErrorId::ZcpResponseTimeout);
        return nullptr;
    }
    const uint8_t subtype = packet->Subtype();
    // The error flag is tested before the kind, so an instrument's error reaches the caller as
    // such and not as a malformed answer.
    if (subtype & kZcpResult_Error) {
        if (error) {
            if (subtype & kZcpResult_ErrorHasCode) {
                uint32_t code = 0;
                // The payload order is the optional code, then the text, so the code must be read
                // first to leave the cursor at the text.
                if (packet->Remaining() >= 4) packet->ReadUInt32(&code);
                error->code = code;
            }
            error->text.clear();
            if (subtype & kZcpResult_ErrorUnknownCommand) {
                error->text = ErrorText(ErrorId::ZcpUnknownCommand);
                // Replaces a code the instrument may have sent; its own text is kept and appended
                // to the standard one below.
                error->code = ErrorCode(ErrorId::ZcpUnknownCommand);
            }
            const char* carried = packet->ReadStringInPlace();
            if (carried) error->text += carried;
        }
        return nullptr;
    }
    if (kind != 0 && ZcpResultKind(subtype) != kind) {
        SetError(error, ErrorId::ZcpInvalidResponseFormat);
        return nullptr;
    }
    return packet;
}

// ---- system information ---------------------------------------------------------------

bool ZcpClient::RefreshShortInfo(uint32_t milliseconds, IAbortHandler* abort, uint32_t maxAgeMs) {
    const int64_t age = GetTimeUs() - shortInfo_.receiveTime;
    // A receive time of 0 means never and forces a request. The age is in microseconds, so a
    // maxAgeMs of 2000 accepts information younger than 2,000,000; the 64-bit product keeps large
    // limits from wrapping.
    if (shortInfo_.receiveTime != 0 && age < int64_t(maxAgeMs) * 1000) return true;
    // Answers left from earlier requests are dropped so that they cannot pass for the new one. The
    // reply needs no parsing here, since NextPacket has already stored it.
    FlushReader();
    out_.Begin(kZcp_SystemPacket, kZcpSystem_WhoIsThere, 0);
    return SendBuilt() &&
           WaitForSystemPacket(kZcpSystem_ShortSystemInfo, milliseconds, milliseconds, abort) != nullptr;
}

ZcpPacket* ZcpClient::WaitForSystemPacket(uint8_t subtype, uint32_t firstMs, uint32_t nextMs,
                                          IAbortHandler* abort) {
    uint32_t wait = firstMs;
    // Each passed-over system packet starts a new wait, so the total can exceed firstMs: with 3000
    // and 500, another packet at 2900 ms extends the limit to about 3400 ms.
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
    // A failure here, or of a send below, returns false without touching error; only the later
    // waits and the parsing fill it.
    if (!RefreshShortInfo(milliseconds, abort, maxAgeMs)) return false;
    info.numberB = shortInfo_.numberB;
    std::memcpy(info.valueC, shortInfo_.valueC, sizeof info.valueC);
    info.serviceList.RemoveAll();

    // Both requests go out before either answer is read. The answers are then awaited in the same
    // order, because the first wait would discard a service list that came before the system
    // information.
    FlushReader();
    out_.Begin(kZcp_SystemPacket, kZcpSystem_GetSystemInfo, 0);
    if (!SendBuilt()) return false;
    out_.Begin(kZcp_SystemPacket, kZcpSystem_GetServiceList, 0);
    if (!SendBuilt()) return false;

    ZcpPacket* packet =
        WaitForSystemPacket(kZcpSystem_SystemInfo, kFirstSystemInfoWaitMs, milliseconds, abort);
    if (!packet) {
        SetError(error, ErrorId::ZcpSystemInfoTimeout);
        return false;
    }
    for (std::string& t : info.texts) t.clear();
    bool ok = true;
    // Once a text fails to read, ok stays false and the remaining ones are not attempted.
    for (std::string& t : info.texts) ok = ok && packet->ReadString(t);
    if (!ok || !packet->ReadUInt16(&info.definitionVersion)) {
        SetError(error, ErrorId::ZcpInvalidSystemInfo);
        return false;
    }
    packet = WaitForSystemPacket(kZcpSystem_ServiceList, milliseconds, milliseconds, abort);
    if (!packet) {
        SetError(error, ErrorId::ZcpServiceListTimeout);
        return false;
    }
    // The list carries no length of its own in the packet: the whole payload is the list.
    if (!info.serviceList.SetSize(int32_t(packet->Remaining()))) return false;
    packet->Read(info.serviceList.GetData(), packet->Remaining());
    // The information time is the arrival of the short information, not of the packets just read.
    // It has to pair with instrumentClock from that same packet for the offset to mean anything.
    info.informationTime = shortInfo_.receiveTime;
    info.numberB = shortInfo_.numberB;
    info.clockOffset = ZcpClockOffset(info.informationTime, shortInfo_.instrumentClock);
    return true;
}

// ---- variables ------------------------------------------------------------------------

bool ZcpClient::GetValueBytes(const char* name, ByteArray& value, uint8_t* kind,
                              uint32_t milliseconds, IAbortHandler* abort, ErrorEntry* error) {
    SendGet(name);
    ZcpPacket* packet = WaitForResult(0, milliseconds, abort, error);
    if (!packet) return false;
    const char* answered = packet->ReadStringInPlace();
    // An answer naming another variable ends the call with an error; it is not skipped in favour
    // of a later one. Case is ignored in the comparison.
    if (!answered || TextDiffersNoCase(answered, name)) {
        SetError(error, ErrorId::ZcpInvalidGetResponse);
        return false;
    }
    const uint8_t subtype = packet->Subtype();
    // A non-zero kind or the last flag marks a value complete in this packet. Kind 0 without the
    // last flag announces a header with fragments to follow.
    if (ZcpResultKind(subtype) != 0 || (subtype & kZcpResult_LastFragment)) {
        if (!value.SetSize(int32_t(packet->Remaining()))) return false;
        packet->Read(value.GetData(), packet->Remaining());
        if (kind) *kind = ZcpResultKind(subtype);
        return true;
    }
    // A fragmented value: header, then fragments of kind 0 up to the one with bit 7.
    uint16_t total = 0, used = 0;
    uint8_t valueKind = 0;
    // The header is exactly 2 + 2 + 1 bytes, and used may not exceed total, since total sizes the
    // buffer that used bounds.
    if (!packet->ReadUInt16(&total) || !packet->ReadUInt16(&used) || !packet->ReadUInt8(&valueKind) ||
        total < used || valueKind != kDataCustom || packet->Remaining() != 0) {
        SetError(error, ErrorId::ZcpInvalidGetResponse);
        return false;
    }
    // SetSize zero-fills what it adds; a total of 0 leaves an empty value (no block).
    value.RemoveAll();
    if (!value.SetSize(total)) return false;
    uint32_t count = 0;
    bool last = (subtype & kZcpResult_LastFragment) != 0;
    while (!last) {
        packet = WaitForResult(0, milliseconds, abort, error);
        if (!packet) return false;
        // Following fragments must have kind 0 and no first flag; anything else means that another
        // result has got into the sequence.
        if (packet->Subtype() & (kZcpResult_KindMask | kZcpResult_FirstFragment)) {
            SetError(error, ErrorId::ZcpInvalidGetResponse);
            return false;
        }
        const uint32_t n = packet->Remaining();
        // Bytes beyond the announced used size are counted but not stored.
        if (n > 0 && count + n <= used) packet->Read(value.GetData() + count, n);
        count += n;
        last = (packet->Subtype() & kZcpResult_LastFragment) != 0;
    }
    // Catches both lost and surplus bytes: for a used size of 5000, fragments of 4096 and 904
    // pass, while 4096 alone or 4096 and 1000 fail.
    if (count != used) {
        SetError(error, ErrorId::ZcpInvalidGetResponse);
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
    // Sizes and offsets travel as 16-bit fields, so 65535 bytes is the most a chunked value can
    // have.
    if (size > 0xFFFF) {
        SetError(error, ErrorId::ZcpInvalidDataFormat);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Trailing zeros are not sent; the total size still tells the full length. The scan stops at
    // one byte, so even an all-zero value sends one chunk and gets an answer.
    uint32_t used = size;
    while (used > 1 && bytes[used - 1] == 0) --used;
    for (uint32_t offset = 0; offset < used;) {
        // A value of 10000 bytes whose last 3000 are zero has used = 7000 and goes out as 4096
        // bytes at offset 0 and 2904 at offset 4096, both with a total of 10000.
        const uint32_t n = used - offset < kZcpFragmentSize ? used - offset : kZcpFragmentSize;
        SendSetChunk(name, kDataCustom, bytes + offset, uint16_t(size), uint16_t(used),
                     uint16_t(offset), uint16_t(n));
        // A failure stops the transfer at this chunk; the chunks before it have already been
        // answered by the instrument.
        if (!WaitForResult(0, milliseconds, abort, error)) return false;
        offset += n;
    }
    return true;
}

}  // namespace tessaro

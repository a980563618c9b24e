// The ZCP connection: named commands and their results, named instrument variables,
// the identification exchange and the full system information, over one packet reader
// and one packet writer (a framing reader/writer, or the packet router's default queue).
//
// One thread at a time uses a client. Failures come back as a 0/null result and an
// ErrorEntry (754 no answer, 514 malformed answer, 515 send failed, 516 value does not
// fit, 517 unknown command, or the instrument's own code; base/error_codes.h); nothing
// throws. Waits measure their time-outs on the client's wait clock.
// The instrument's side of the exchange is ZcpResponder (zcp/zcp_responder.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/byte_io.h"
#include "base/error_codes.h"
#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/text.h"
#include "base/wait_clock.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_packet.h"

namespace tessaro {

class ZcpPacketRouter;
class ICommunicationStream;
class ICommunicationStreamRS232;

// What a ShortSystemInfo packet (system packet, subtype 2) says; 88 bytes in memory.
struct ZcpShortSystemInfo {
    char systemName[32];     // at most 31 characters
    char secondText[16];     // at most 15 characters
    uint16_t definitionVersion;
    uint16_t numberB;
    uint8_t valueC[8];
    int64_t instrumentClock;  // microseconds since 2000, 0 when not sent
    uint32_t numberD;
    int64_t receiveTime;  // microseconds since 2000, 0 = never
};
static_assert(sizeof(ZcpShortSystemInfo) == 88, "the short information block is 88 bytes");

// Reads the payload of a ShortSystemInfo packet (cursor at its start) into block.
// The rate field, when present, is handed out through rate (0 when absent).
bool ReadShortSystemInfo(ZcpPacket& packet, ZcpShortSystemInfo& block, uint32_t* rate);

// The full system information. It owns its texts and service-list bytes; it moves but
// does not copy (the service list is a ByteArray).
class ZcpSystemInfo {
public:
    // Empties the five texts and the service list; the numbers become 0.
    void Clear();
    // Texts as strings, version, uint16 service-list length and bytes, information time,
    // clock offset. False when the cursor runs out (Read then leaves a partial record).
    bool Write(ByteWriter& writer) const;
    bool Read(ByteReader& reader);

    std::string texts[5];  // texts[1] is the system name, texts[4] the short second text
    uint16_t definitionVersion = 0;
    ByteArray serviceList;  // the raw ServiceList payload
    int64_t informationTime = 0;
    uint16_t numberB = 0;
    uint8_t valueC[8] = {};
    int64_t clockOffset = 0;  // information time minus instrument clock; 0 without a clock
};

// The sampling client and the data set's identity clear their system-information
// records through this.
namespace SiteInfo {
inline void Clear(ZcpSystemInfo& info) { info.Clear(); }
}  // namespace SiteInfo

// The information time minus the instrument clock, held to the int64 range (an
// instrument may send any 64-bit clock); 0 when it sent none (a clock of 0).
int64_t ZcpClockOffset(int64_t informationTime, int64_t instrumentClock);

class ZcpClient {
public:
    ZcpClient();
    ~ZcpClient();
    ZcpClient(const ZcpClient&) = delete;
    ZcpClient& operator=(const ZcpClient&) = delete;

    // ---- binding ----
    // With a router the reader becomes the router's source (null: the pump thread ends;
    // a reader again starts it); the writer is stored and the information time reset, so
    // that the next system-information call asks again.
    void Attach(IZcpReader* reader, IZcpWriter* writer);
    // Creates the router on first use (fixing the default queue size), starts its pump
    // and makes the client read the default queue. False when the pump did not start.
    bool EnableRouter(uint32_t defaultQueueSize);
    ZcpPacketRouter* GetRouter() { return router_.get(); }
    IZcpReader* GetReader() { return reader_; }
    IZcpWriter* GetWriter() { return writer_; }
    bool Poll();
    void FlushReader();
    // The stream the link runs over (not owned; null: none), asked by LinkGone whether its
    // other end is gone. The owner sets it with the reader and clears it before the
    // stream goes.
    void WatchLink(ICommunicationStream* stream) { watched_ = stream; }
    // True when the watched stream's other end is gone (a port that hung up): no answer
    // can come, so waits on the link end at once. Does not wait.
    bool LinkGone();

    // ---- sending (the writer's result; false without a writer) ----
    bool SendPacket(const ZcpPacket& packet);
    bool SendCommand(const char* name, const char* t1 = nullptr, const char* t2 = nullptr,
                     const char* t3 = nullptr, const char* t4 = nullptr);
    bool SendCommandData(const char* name, uint8_t operation, uint8_t dataType, const void* data,
                         uint32_t size);
    bool SendDataCommand(const char* name, uint8_t dataType, const void* data, uint32_t size) {
        return SendCommandData(name, kZcpCommand_Command, dataType, data, size);
    }
    bool SendGet(const char* name) { return SendCommandData(name, kZcpCommand_Get, 0, nullptr, 0); }
    bool SendSet(const char* name, uint8_t dataType, const void* data, uint32_t size) {
        return SendCommandData(name, kZcpCommand_Set, dataType, data, size);
    }
    bool SendGetVarInfo(const char* name) {
        return SendCommandData(name, kZcpCommand_GetVarInfo, 0, nullptr, 0);
    }
    bool SendSetChunk(const char* name, uint8_t dataType, const void* data, uint16_t totalSize,
                      uint16_t usedSize, uint16_t offset, uint16_t chunkSize);
    // Results, as an instrument sends them: subtype 4 x kind (a kind above 15 goes out as
    // 15) plus the fragment flags, plus 2 when a non-empty name goes first. First carries
    // the first flag (0x40), next none, last the last flag (0x80); complete is one
    // unnamed result with both.
    bool SendFirstResult(const char* name, uint8_t kind, const void* data, uint32_t size);
    bool SendNextResult(const char* name, uint8_t kind, const void* data, uint32_t size);
    bool SendLastResult(const char* name, uint8_t kind, const void* data, uint32_t size);
    bool SendCompleteResult(uint8_t kind, const void* data, uint32_t size);

    // ---- receiving ----
    // The clock the waits measure their time-outs with (not owned; null: the system's).
    void SetClock(IWaitClock* clock) { clock_ = clock ? clock : &SystemWaitClock(); }
    IWaitClock& Clock() { return *clock_; }
    // The reader's next packet; a ShortSystemInfo packet refreshes the short information
    // and is rewound before it is handed out.
    ZcpPacket* NextPacket();
    // Type 0 accepts any type; packets of other types that arrive meanwhile are dropped.
    // The abort handler is asked every millisecond.
    ZcpPacket* WaitForPacket(uint8_t type, uint32_t milliseconds, IAbortHandler* abort);
    // Kind 0 accepts any kind; the packet's cursor is at the value.
    ZcpPacket* WaitForResult(uint8_t kind, uint32_t milliseconds, IAbortHandler* abort,
                             ErrorEntry* error);

    // ---- high-level operations ----
    bool GetShortSystemInfo(ZcpShortSystemInfo* out, uint32_t milliseconds, IAbortHandler* abort,
                            uint32_t maxAgeMs);
    bool GetSystemInfo(ZcpSystemInfo& info, uint32_t milliseconds, IAbortHandler* abort,
                       ErrorEntry* error, uint32_t maxAgeMs);
    // The value of a named variable as raw bytes: a one-packet value of any kind comes
    // back with its kind and encoded bytes; a fragmented one (custom data) is assembled,
    // the part after the used size zero-filled, and comes back with kind 15. Either may
    // be empty (no value bytes, or a total of 0).
    bool GetValueBytes(const char* name, ByteArray& value, uint8_t* kind, uint32_t milliseconds,
                       IAbortHandler* abort, ErrorEntry* error);
    // Custom data of size bytes: one Set below 4096 bytes, else SetEx chunks of the used
    // part, each answered before the next goes out.
    bool SetValueBytes(const char* name, const void* data, uint32_t size, uint32_t milliseconds,
                       IAbortHandler* abort, ErrorEntry* error);

    // Moves the link up to the highest rate the instrument accepts (baud-rate change).
    // False only without a stream.
    bool NegotiateBaudRate(uint32_t highest, ICommunicationStreamRS232* stream,
                           IStatusHandler* status);

    const ZcpShortSystemInfo& ShortInfo() const { return shortInfo_; }
    // The next system-information request asks the instrument again.
    void ForgetSystemInfoTime() { shortInfo_.receiveTime = 0; }

private:
    bool SendBuilt();
    bool SendResultFlags(const char* name, uint8_t kind, const void* data, uint32_t size,
                         uint8_t flags);
    bool RefreshShortInfo(uint32_t milliseconds, IAbortHandler* abort, uint32_t maxAgeMs);
    // The next system packet of the subtype; other system packets are passed over. The
    // first wait may be longer than the following ones.
    ZcpPacket* WaitForSystemPacket(uint8_t subtype, uint32_t firstMs, uint32_t nextMs,
                                   IAbortHandler* abort);

    IZcpReader* reader_ = nullptr;
    IZcpWriter* writer_ = nullptr;
    ICommunicationStream* watched_ = nullptr;
    std::unique_ptr<ZcpPacketRouter> router_;
    ByteArray outBuffer_;
    ZcpPacket out_;
    ZcpShortSystemInfo shortInfo_{};
    IWaitClock* clock_ = &SystemWaitClock();
};

}  // namespace tessaro

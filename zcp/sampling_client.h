// The instrument's sampling service, driven with packets of type 117: prepare, start,
// stop, status and the stream commands, each followed by a wait for the status reply it
// produces; and the description queries that need no ZTS records (sensor structures,
// stream kinds, stream timing). The queries that return sample descriptions or ZTS
// definitions take a SamplingClient and live in records/ (instrument_info.h).
//
// One thread at a time uses a client; it reads the ZCP client's reader directly. The ZCP
// client and the status handler are not owned. Every failure sets the last error (code
// and text) and hands it to the status handler's error handler when there is one;
// nothing throws. The caller's status record is written only on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error_entry.h"
#include "base/handlers.h"
#include "zcp/zcp_client.h"

namespace tessaro {

inline constexpr uint8_t kZcp_SamplingPacket = 117;

// Commands of type 117 (host to instrument).
inline constexpr uint8_t kSampling_Init = 1;
inline constexpr uint8_t kSampling_Start = 11;
inline constexpr uint8_t kSampling_StartFlagged = 12;
inline constexpr uint8_t kSampling_StartStream = 13;
inline constexpr uint8_t kSampling_StartEx = 14;
inline constexpr uint8_t kSampling_StartStreamFlagged = 15;
inline constexpr uint8_t kSampling_StartExFlagged = 16;
inline constexpr uint8_t kSampling_Stream17 = 17;
inline constexpr uint8_t kSampling_Stream18 = 18;
inline constexpr uint8_t kSampling_Stream21 = 21;
inline constexpr uint8_t kSampling_Stream22 = 22;
inline constexpr uint8_t kSampling_GetStatus = 23;
inline constexpr uint8_t kSampling_Stream24 = 24;
inline constexpr uint8_t kSampling_Stop = 31;
inline constexpr uint8_t kSampling_Command33 = 33;

// Replies of type 117 (instrument to host).
inline constexpr uint8_t kSampling_Status = 100;        // 14-byte sampling status
inline constexpr uint8_t kSampling_Error = 101;         // uint32 code, text; ends a wait
inline constexpr uint8_t kSampling_Message = 103;       // uint32 code, text; the wait goes on
inline constexpr uint8_t kSampling_StreamStatus = 110;  // 14-byte stream status

// Sampling states the client tells apart; other values are passed on.
inline constexpr uint16_t kSamplingState_NotPrepared = 0;
inline constexpr uint16_t kSamplingState_Sampling = 2;

// Error codes of the sampling client (beside the client's kZcpErr... codes) and texts.
inline constexpr uint32_t kSamplingErrInvalidStream = 753;
inline constexpr uint32_t kSamplingErrNoMemory = 243;  // stored with 0x200 added: 755
inline constexpr char kSamplingTextStatusTimeout[] = "Sampling status response timeout.";
inline constexpr char kSamplingTextBadStatus[] = "Invalid sampling status response.";
inline constexpr char kSamplingTextBadStreamStatus[] = "Invalid stream status response.";
inline constexpr char kSamplingTextSendFailed[] = "Failed to send sampling command.";
inline constexpr char kSamplingTextInvalidStream[] = "Invalid stream index.";

// The wire layout of a sampling status or stream status reply (14 bytes).
#pragma pack(push, 1)
struct SamplingStatusLayout {
    uint16_t state;
    uint32_t firstStamp;
    uint32_t secondStamp;
    uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(SamplingStatusLayout) == 14, "a status reply is 14 bytes");
static_assert(offsetof(SamplingStatusLayout, firstStamp) == 2, "first stamp at 2");
static_assert(offsetof(SamplingStatusLayout, secondStamp) == 6, "second stamp at 6");
static_assert(offsetof(SamplingStatusLayout, value) == 10, "further value at 10");

// A sampling status (or stream status) record as callers keep it.
struct SamplingStatus {
    static constexpr uint32_t kSize = sizeof(SamplingStatusLayout);

    uint16_t state = 0;        // 0 not prepared, 2 sampling
    uint32_t firstStamp = 0;   // configuration stamps
    uint32_t secondStamp = 0;
    uint32_t value = 0;        // not interpreted (a stream status keeps it at offset 4)

    // From / into the 14 wire bytes, field by field (little-endian).
    void Load(const uint8_t* bytes);
    void Store(uint8_t* bytes) const;
    bool operator==(const SamplingStatus&) const = default;
};

// A named binary block of the instrument (a configuration record, ...).
struct SensorStructure {
    std::string name;
    std::vector<uint8_t> data;

    uint16_t Size() const { return uint16_t(data.size()); }
    // Re-sizes the data block (new bytes zero); false when it cannot be had.
    bool SetSize(uint16_t size);
    bool operator==(const SensorStructure&) const = default;
};

using SensorStructureList = std::vector<SensorStructure>;

// The two opaque timing blocks of a sample stream.
struct StreamTiming {
    static constexpr uint32_t kShortSize = 8;
    static constexpr uint32_t kLongSize = 20;
    uint8_t shortBlock[kShortSize] = {};
    uint8_t longBlock[kLongSize] = {};
    bool operator==(const StreamTiming&) const = default;
};

class SamplingClient {
public:
    // Waits of the description queries.
    static constexpr uint32_t kResultWaitMs = 3000;
    // Status waits: the first packet, then each packet after a message.
    static constexpr uint32_t kStatusFirstWaitMs = 4000;
    static constexpr uint32_t kStatusNextWaitMs = 3000;

    SamplingClient() = default;
    SamplingClient(const SamplingClient&) = delete;
    SamplingClient& operator=(const SamplingClient&) = delete;

    void SetClient(ZcpClient* client) { client_ = client; }
    ZcpClient* GetClient() const { return client_; }
    // Its error handler receives every error the client sets; may be null.
    void SetStatusHandler(IStatusHandler* status) { status_ = status; }
    IStatusHandler* GetStatusHandler() const { return status_; }
    const ErrorEntry& GetLastError() const { return lastError_; }
    // Shorter status waits, for tests of an instrument that never answers.
    void SetStatusWaits(uint32_t firstMs, uint32_t nextMs) {
        statusFirstMs_ = firstMs;
        statusNextMs_ = nextMs;
    }

    // ---- sampling commands (true when the wanted status reply came) ----
    // Only InitSampling passes its message handler on: the service's 103 messages and
    // its closing 101 go to it instead of the last error.
    bool InitSampling(SamplingStatus* out, IErrorHandler* messages);
    bool StartSampling(bool flag, SamplingStatus* out);
    bool StartStream(uint16_t value, bool flag, SamplingStatus* out);
    bool StartSamplingEx(uint16_t stream, uint32_t limit, const uint8_t timing[8], bool flag,
                         SamplingStatus* out);
    bool StreamCommand17(uint16_t value, SamplingStatus* out);
    bool StreamCommand18(uint16_t value, SamplingStatus* out);
    // Waits for nothing: true when the command went out.
    bool StreamCommand21(uint16_t value);
    bool StreamCommand22(uint16_t value, uint32_t second, SamplingStatus* out);
    bool GetStatus(SamplingStatus* out);
    bool StreamCommand24(uint16_t value, SamplingStatus* out);
    bool StopSampling(SamplingStatus* out);
    bool SamplingCommand33(SamplingStatus* out);

    // Waits for a type-117 reply of the wanted subtype (100 or 110 copy 14 bytes into
    // out); 103 messages are reported and the wait goes on; 101 ends it with failure.
    bool WaitForStatus(uint8_t wanted, SamplingStatus* out, IErrorHandler* messages);

    // ---- description queries (true on success) ----
    // The structure names: a first kind-6 count, one kind-1 result of names per
    // structure, a last kind-6 count repeating it. Appends to the list.
    bool GetSensorStructures(SensorStructureList& list);
    // Reads the answer to a Get the caller sent for the structure's name.
    bool GetStructureData(SensorStructure& structure);
    // Empties the list, then names and data of every structure.
    bool ReadSensorStructures(SensorStructureList& list);
    bool GetStreamTiming(uint16_t stream, StreamTiming& timing);
    bool SetStreamTiming(uint16_t stream, const uint8_t timing[8]);
    // One kind byte per stream, in stream order.
    bool GetSampleStreamKinds(std::vector<uint8_t>& kinds);

    // Adds 0x200 to a code without bits in 0xFF00, stores code and text as the last
    // error and reports them to the status handler's error handler.
    void SetError(uint32_t code, const char* text);
    // The client's result wait with the status handler as abort handler; an error goes
    // into the last error and is reported.
    ZcpPacket* WaitResult(uint8_t kind, uint32_t milliseconds);

private:
    // Sends one type-117 command; flushes the reader first and forgets the short
    // system information when asked. False (error 515) when it could not be sent.
    bool Send(uint8_t subtype, const void* data, uint16_t size, bool flush, bool forget);
    bool Command(uint8_t subtype, const void* data, uint16_t size, bool flush, bool forget,
                 uint8_t wanted, SamplingStatus* out, IErrorHandler* messages);
    bool StreamCommand(uint8_t subtype, uint16_t value, SamplingStatus* out);

    ZcpClient* client_ = nullptr;
    IStatusHandler* status_ = nullptr;
    ErrorEntry lastError_;
    uint32_t statusFirstMs_ = kStatusFirstWaitMs;
    uint32_t statusNextMs_ = kStatusNextWaitMs;
};

}  // namespace tessaro

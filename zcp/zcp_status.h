// The status channel: the instrument's own state, status record, report, error notices
// and event list, carried by packets of type 124 on a router channel of their own (not
// exclusive, so the client's waits see them too). One thread at a time uses a channel;
// the router's pump fills its queue.
//
// Every type-124 packet is applied once, in the order it arrived, from the channel's
// queue: the requests wait on that queue (on the client's wait clock), and the readers
// drain it. The copies in the client's default queue are left to the client. Without a
// channel (the client's router could not start) the requests wait on the client.
#pragma once

#include <cstdint>
#include <string>

#include "base/dyn_array.h"
#include "base/handlers.h"
#include "zcp/zcp_client.h"

namespace tessaro {

inline constexpr uint8_t kZcp_StatusPacket = 124;

// Status-channel subtypes.
inline constexpr uint8_t kZcpStatus_Command22 = 22;
inline constexpr uint8_t kZcpStatus_Close = 23;
inline constexpr uint8_t kZcpStatus_RequestEvents = 26;
inline constexpr uint8_t kZcpStatus_QueryState = 27;
inline constexpr uint8_t kZcpStatus_RequestReport = 28;
inline constexpr uint8_t kZcpStatus_Command34 = 34;
inline constexpr uint8_t kZcpStatus_SetState = 204;
inline constexpr uint8_t kZcpStatus_Ack = 50;
inline constexpr uint8_t kZcpStatus_Error = 51;
inline constexpr uint8_t kZcpStatus_Event = 61;
inline constexpr uint8_t kZcpStatus_EventsEnd = 63;
inline constexpr uint8_t kZcpStatus_State = 70;
inline constexpr uint8_t kZcpStatus_Status = 71;
inline constexpr uint8_t kZcpStatus_Report = 201;

inline constexpr uint8_t kZcpStatusNoResult = 0x82;
inline constexpr uint32_t kZcpStatusStateSize = 32;
inline constexpr uint32_t kZcpStatusRecordSize = 11;
inline constexpr uint32_t kZcpStatusReportSize = 12;

struct ZcpStatusEvent {
    uint32_t requestNumber = 0;
    uint8_t a = 0;
    uint8_t b = 0;
    uint16_t value = 0;
    uint64_t key = 0;
    std::string text;
    uint16_t durationMs = 0;
    int64_t expiry = 0;  // microseconds since 2000: arrival + duration
};

using ZcpStatusEventList = DynArray<ZcpStatusEvent>;

class ZcpStatusChannel {
public:
    ZcpStatusChannel();
    ~ZcpStatusChannel();
    ZcpStatusChannel(const ZcpStatusChannel&) = delete;
    ZcpStatusChannel& operator=(const ZcpStatusChannel&) = delete;

    // Closes a previous channel; with a client, enables its router (65536-byte default
    // queue) and opens channel 124 with a 16384-byte queue. Attach null (or destroy the
    // channel) before the client goes away.
    void Attach(ZcpClient* client);
    void SetAbortHandler(IAbortHandler* abort) { abort_ = abort; }

    void OnPacket(ZcpPacket& packet);
    // Applies every packet that arrives until one of the subtype (0: any) has been applied
    // and returns it (cursor at its payload); an error notice (51) ends the wait with null.
    ZcpPacket* WaitForReply(uint8_t subtype, uint32_t milliseconds);

    bool SendCommand22(uint16_t a, uint16_t b);
    bool SendCommand23();
    bool RequestEvents();
    bool QueryState(uint32_t milliseconds);
    bool ResetAndQuery(uint32_t milliseconds);
    // The state record's result byte, 0x82 when sending or waiting failed.
    uint8_t SetState(uint8_t state);
    bool SendCommand34(const uint8_t bytes[8]);
    bool RequestReport(uint8_t kind);

    // Each reader first applies every packet waiting on the channel.
    bool GetStatusRecord(uint8_t out[kZcpStatusRecordSize]);  // true when a new one came
    bool GetReport(uint8_t out[kZcpStatusReportSize]);
    bool GetState(uint8_t out[kZcpStatusStateSize]);
    // Collected entries replace the caller's entries of the same key or are appended;
    // true when any was collected.
    bool MergeEvents(ZcpStatusEventList& list);

    uint32_t LastErrorCode() const { return errorCode_; }
    const std::string& LastErrorText() const { return errorText_; }
    bool IsCollecting() const { return !notCollecting_; }

private:
    void Drain();
    // The next type-124 packet within the time (0: only one already waiting).
    ZcpPacket* NextPacket(uint32_t milliseconds);
    void FlushAll();
    bool Send(uint8_t subtype, const void* data, uint16_t size);

    IZcpReader* channel_ = nullptr;
    ZcpClient* client_ = nullptr;
    IAbortHandler* abort_ = nullptr;
    uint32_t errorCode_ = 0;
    std::string errorText_;
    uint8_t state_[kZcpStatusStateSize] = {};
    bool notCollecting_ = true;
    uint32_t requestNumber_ = 0;
    ZcpStatusEventList events_{20};
    uint8_t status_[kZcpStatusRecordSize] = {};
    uint8_t report_[kZcpStatusReportSize] = {};
    int64_t statusTime_ = 0;
    int64_t statusTimeSeen_ = 0;
};

// For a link without a status channel: asks for the state and waits for the record.
bool ZcpQueryStatus(ZcpClient* client, uint32_t milliseconds);

// Parses a radio modem's address "<hex address>@<decimal channel>" ("1A2B@7",
// "0x1A2B@7"); false without "@" or with anything else.
bool ParseRadioAddress(const std::string& text, uint16_t* address, uint16_t* channel);

}  // namespace tessaro

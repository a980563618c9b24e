// The gate protocol: an instrument's own serial ports (its GPS receiver, its compass)
// reached over the ZCP link. The host opens a port by name with the command
// "Gate_Connect" and lists them with "Gate_Ports"; after that every request, answer and
// data block travels in packets of type 115, whose payload starts with the uint16 gate id
// the service assigned (answers 101 and 102 carry no id). Payloads are little-endian.
//
// The client is zcp/zgs_client.h, the service side zcp/zgs_service.h. Nothing here holds
// state.
#pragma once

#include <cstdint>

namespace tessaro {

inline constexpr uint8_t kZcp_GatePacket = 115;

// Requests, host to service.
inline constexpr uint8_t kZgsBreak = 11;       // gate id, uint32 milliseconds (at most 2000)
inline constexpr uint8_t kZgsSetBaud = 12;     // gate id, uint32 baud rate
inline constexpr uint8_t kZgsGetBaud = 13;     // gate id
inline constexpr uint8_t kZgsClose = 14;       // gate id
inline constexpr uint8_t kZgsDrain = 15;       // gate id
inline constexpr uint8_t kZgsData = 21;        // gate id, the bytes to send on the port
inline constexpr uint8_t kZgsLineFormat = 31;  // gate id, parity (0-4), data bits, stop bits
// Answers and data, service to host.
inline constexpr uint8_t kZgsDone = 101;      // request done (a baud query's answer may carry the uint32)
inline constexpr uint8_t kZgsRefused = 102;   // request refused or failed
inline constexpr uint8_t kZgsBaudRate = 103;  // the uint32 baud rate, answering kZgsGetBaud
inline constexpr uint8_t kZgsReceived = 121;  // gate id, the bytes the port received

inline constexpr char kZgsConnectCommand[] = "Gate_Connect";  // port name, option text
inline constexpr char kZgsPortsCommand[] = "Gate_Ports";

// The longest break a service carries out.
inline constexpr uint32_t kZgsMaxBreakMs = 2000;
// Bytes of one data packet behind its gate id: the ZCP payload length is 16-bit.
inline constexpr uint32_t kZgsMaxDataPerPacket = 0xFFFF - 2;

// Errors of the gate commands, answered by the service as error results.
inline constexpr uint32_t kZgsErrInvalidPort = 577;
inline constexpr char kZgsTextInvalidPort[] = "Invalid port";
inline constexpr uint32_t kZgsErrPortOpen = 578;
inline constexpr char kZgsTextPortOpen[] = "Port already open";
inline constexpr uint32_t kZgsErrOpenFailed = 580;
inline constexpr char kZgsTextOpenFailed[] = "Failed to open port";
inline constexpr uint32_t kZgsErrInvalidParameters = 753;
inline constexpr char kZgsTextInvalidParameters[] = "Invalid parameters";

}  // namespace tessaro

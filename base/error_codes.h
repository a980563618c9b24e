// The one table of the errors that the libraries raise: every message with its code, a
// unique name and its text.
//
// A code says what kind of failure happened (514 a malformed answer, 754 no answer, 610
// an unreadable ZDFF start section, ...); several messages may share one code and differ
// in their text. The texts are the system's own and reach the user unchanged. Codes that
// an instrument sends in an error result are its own and have no entry. When a service
// gains a message, add its id below and its entry to the table in error_codes.cpp, in
// the same order (the tests check every entry has a text and a unique name).
// Constant data: usable from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "base/error_entry.h"

namespace tessaro {

// ---- codes ------------------------------------------------------------------------
// ZCP client: malformed answer, failed send, value that does not fit, unknown command,
// no answer within the time-out.
inline constexpr uint32_t kZcpErrInvalidResponse = 514;
inline constexpr uint32_t kZcpErrSendFailed = 515;
inline constexpr uint32_t kZcpErrInvalidData = 516;
inline constexpr uint32_t kZcpErrUnknownCommand = 517;
inline constexpr uint32_t kZcpErrTimeout = 754;
// Serial link, baud-rate change: the test block came back wrong; the instrument refused
// the rate.
inline constexpr uint32_t kZcpErrBaudTest = 518;
inline constexpr uint32_t kZcpErrBaudRefused = 519;
// ZDFF reading: the reader keeps its own names for 610 to 615 (kZdffErr... in
// records/zdff_file.h); the table below lists their messages.

// ---- messages -----------------------------------------------------------------------
// The first message of each code is its general one (FindErrorMessage answers it).
enum class ErrorId : uint16_t {
    // 514
    ZcpInvalidResponseFormat,
    ZcpInvalidResponse,
    ZcpInvalidSystemInfo,
    ZcpInvalidGetResponse,
    ZcpInvalidGetInfoResponse,
    ZcpInvalidZtsGetInfoResponse,
    // 515
    ZcpGetInfoSendFailed,
    // 516
    ZcpInvalidDataFormat,
    ZcpValueParseFailed,
    // 517: the text is a prefix, the command's name follows it
    ZcpUnknownCommand,
    // 518, 519 (the client reports a refusal with the instrument's own text; this one is
    // what the simulated instrument sends)
    ZcpBaudTestFailed,
    ZcpBaudRefused,
    // 754
    ZcpResponseTimeout,
    ZcpSystemInfoTimeout,
    ZcpServiceListTimeout,
    // 610 .. 615
    ZdffSeekStartFailed,
    ZdffReadStartFailed,
    ZdffStartChecksum,
    ZdffSignature,
    ZdffVersion,
    ZdffNoDataSection,
    ZdffNoDataSectionStart,
    ZdffUnknownSections,
    ZdffHeaderInData,
    ZdffReadFailed,

    Count  // not a message
};

struct ErrorMessage {
    ErrorId id;
    uint32_t code;
    const char* name;  // the id's name
    const char* text;
};

// Every message, in the order of ErrorId.
std::span<const ErrorMessage> ErrorTable();
const ErrorMessage& ErrorInfo(ErrorId id);
inline uint32_t ErrorCode(ErrorId id) { return ErrorInfo(id).code; }
inline const char* ErrorText(ErrorId id) { return ErrorInfo(id).text; }
// The general message of a code; null for a code the table does not know.
const ErrorMessage* FindErrorMessage(uint32_t code);

// Sets the entry (when there is one) to the message's code and text.
inline void SetError(ErrorEntry* error, ErrorId id) {
    const ErrorMessage& m = ErrorInfo(id);
    SetError(error, m.code, m.text);
}

}  // namespace tessaro

// The one table of the errors that the libraries raise: every message with its code, a
// unique name and its text.
//
// A code says what kind of failure happened (514 a malformed answer, 754 no answer, 610
// an unreadable ZDFF start section, ...); several messages may share one code and differ
// in their text. The texts are the system's own and reach the user unchanged (a text
// with %s or %u is a format its user fills in). Codes that an instrument sends in an
// error result are its own and have no entry. When a service gains a message, add its id
// below and its entry to kErrorMessages, in the same order (checked at compile time; the
// tests check every entry has a text and a unique name). A service may keep names of its
// own for its codes and texts, defined from this table.
// Constant data: usable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error_entry.h"

namespace tessaro {

// ---- codes ------------------------------------------------------------------------
// ZCP client: malformed answer, failed send, value that does not fit, unknown command,
// invalid parameter or name too long, no answer within the time-out.
inline constexpr uint32_t kZcpErrInvalidResponse = 514;
inline constexpr uint32_t kZcpErrSendFailed = 515;
inline constexpr uint32_t kZcpErrInvalidData = 516;
inline constexpr uint32_t kZcpErrUnknownCommand = 517;
inline constexpr uint32_t kZcpErrInvalidParameter = 753;
inline constexpr uint32_t kZcpErrTimeout = 754;
// Serial link, baud-rate change: the test block came back wrong; the instrument refused
// the rate.
inline constexpr uint32_t kZcpErrBaudTest = 518;
inline constexpr uint32_t kZcpErrBaudRefused = 519;
// The services keep their own names for their codes, beside their clients: flash 545
// (zcp/fls_client.h), file transfer 562 to 570 (zcp/zcp_file_transfer.h), text export
// 609 (records/table_text_export.h), ZDFF reading 610 to 615 (records/zdff_file.h), data
// set loading 616 and 617 (records/zdff_loader.h), items of a measurement file that the
// session skips 618 (measurement/session.h), measurement file creation 33797 and
// 33798 (records/measurement_file.h), the system connection and the measurement commands
// 15000 to 15047 (measurement/system_connection.h).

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
    FlsInvalidReadResponse,
    // 515
    ZcpGetInfoSendFailed,
    // 516
    ZcpInvalidDataFormat,
    ZcpValueParseFailed,
    ZfsInvalidData,
    ZfsInvalidName,
    // 517: the text is a prefix, the command's name follows it
    ZcpUnknownCommand,
    // 518, 519 (the client reports a refusal with the instrument's own text; this one is
    // what the simulated instrument sends)
    ZcpBaudTestFailed,
    ZcpBaudRefused,
    // 545
    FlsTargetNotFound,
    // 562 .. 569
    TransferWriteData,
    TransferInvalidOffset,
    TransferFileRead,
    TransferVerifyRead,
    TransferServiceRead,
    TransferAbortFailed,
    TransferCloseFailed,
    TransferFileWrite,
    TransferInconsistency,
    TransferTimeout,
    // 570
    TransferLinkGone,
    // 609
    TextExportCreate,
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
    // 616, 617
    ZdffInvalidSampleInfo,
    ZdffInvalidZtsResource,
    // 618: an item of a measurement file whose length does not fit what it stands for
    MeasurementSampleLength,
    MeasurementSiteLength,
    // 753
    ZcpInvalidParameter,
    ZfsFolderTooLong,
    // 754
    ZcpResponseTimeout,
    ZcpSystemInfoTimeout,
    ZcpServiceListTimeout,
    TransferResponseTimeout,
    // 15001 .. 15047: the system connection (Sys...) and the measurement commands
    // (River...); 15025 and 15026 are the firmware start and image checks.
    SysAutoConnectFailed,
    SysConnectFailed,
    SysResultTimeout,
    SysOkTimeout,
    SysGetInfoFailed,
    SysGetVarValueFailed,
    SysSendSetFailed,
    RiverStartFailed,
    RiverNewFileFailed,
    RiverStopFailed,
    RiverCloseFileFailed,
    RiverOutputFormatFailed,
    RiverStepStartEdgeFailed,
    RiverStepMovingFailed,
    RiverStepEndEdgeFailed,
    RiverStepEndTransectFailed,
    RiverGetStatusFailed,
    SysTimeSendFailed,
    SysTimeSetFailed,
    SysLoaderModeFailed,
    SysFirmwareStartFailed,
    SysFirmwareImageSize,
    SysFirmwareImageHeader,
    SysFirmwareImageTarget,
    SysCompassConnectFailed,
    SysCompassInitFailed,
    SysCompassCloseFailed,
    SysGpsConnectFailed,
    SysGpsInitFailed,
    SysGpsCloseFailed,
    RiverClearSummaryFailed,
    RiverSummaryCountFailed,
    RiverSystemTestFailed,
    RiverPutSiteInfoFailed,
    RiverGetSiteInfoFailed,
    RiverStationCountFailed,
    RiverGetStationFailed,
    RiverStationSyncFailed,
    RiverRawRecordEnableFailed,
    RiverRawRecordStatusFailed,
    RiverRawVelocityEnableFailed,
    RiverRawVelocityStatusFailed,
    // 33797, 33798
    MeasurementFileCreate,
    MeasurementFileInit,
    MeasurementFileWriteFailed,
    MeasurementFileNoteFailed,

    Count  // not a message
};

struct ErrorMessage {
    ErrorId id;
    uint32_t code;
    const char* name;  // the id's name
    const char* text;
};

#define TESSARO_ERROR(id, code, text) ErrorMessage{ErrorId::id, code, #id, text}

// Every message, in the order of ErrorId. Update the texts here only: they are what the
// user reads.
inline constexpr ErrorMessage kErrorMessages[] = {
    TESSARO_ERROR(ZcpInvalidResponseFormat, 514, "Invalid response format."),
    TESSARO_ERROR(ZcpInvalidResponse, 514, "Invalid response."),
    TESSARO_ERROR(ZcpInvalidSystemInfo, 514, "Invalid ZCP system information packet."),
    TESSARO_ERROR(ZcpInvalidGetResponse, 514, "Invalid response to 'get' command."),
    TESSARO_ERROR(ZcpInvalidGetInfoResponse, 514, "Invalid response to 'getInfo' command."),
    TESSARO_ERROR(ZcpInvalidZtsGetInfoResponse, 514, "Invalid ZTS response to 'getInfo' command."),
    TESSARO_ERROR(FlsInvalidReadResponse, 514, "Invalid response to 'FlsReadFirmware'."),
    TESSARO_ERROR(ZcpGetInfoSendFailed, 515, "Failed to send 'getInfo' command."),
    TESSARO_ERROR(ZcpInvalidDataFormat, 516, "Invalid data format."),
    TESSARO_ERROR(ZcpValueParseFailed, 516, "Failed to parse value."),
    TESSARO_ERROR(ZfsInvalidData, 516, "Invalid FastEnum data."),
    TESSARO_ERROR(ZfsInvalidName, 516, "Invalid FastEnum filename."),
    TESSARO_ERROR(ZcpUnknownCommand, 517, "Unknown command : "),
    TESSARO_ERROR(ZcpBaudTestFailed, 518, "Baud rate test failed."),
    TESSARO_ERROR(ZcpBaudRefused, 519, "Baud rate not supported."),
    TESSARO_ERROR(FlsTargetNotFound, 545, "Target not found."),
    TESSARO_ERROR(TransferWriteData, 562, "Error writing data."),
    TESSARO_ERROR(TransferInvalidOffset, 563, "Invalid offset"),
    TESSARO_ERROR(TransferFileRead, 564, "File read failed."),
    TESSARO_ERROR(TransferVerifyRead, 564, "File read failed"),
    TESSARO_ERROR(TransferServiceRead, 564, "Read error"),
    TESSARO_ERROR(TransferAbortFailed, 565, "Failed to abort operation."),
    TESSARO_ERROR(TransferCloseFailed, 566, "Transfer closing failed."),
    TESSARO_ERROR(TransferFileWrite, 567, "File write failed"),
    TESSARO_ERROR(TransferInconsistency, 568, "Inconsistency found at (pos %llu-%llu)."),
    TESSARO_ERROR(TransferTimeout, 569, "Communication timeout."),
    TESSARO_ERROR(TransferLinkGone, 570, "The link to the system is gone: its port hung up."),
    TESSARO_ERROR(TextExportCreate, 609, "Failed to create file."),
    TESSARO_ERROR(ZdffSeekStartFailed, 610, "Failed to set file position at 0."),
    TESSARO_ERROR(ZdffReadStartFailed, 610, "Failed to read ZDFF start section."),
    TESSARO_ERROR(ZdffStartChecksum, 610, "ZDFF start section check sum does not match."),
    TESSARO_ERROR(ZdffSignature, 610, "(ZDFF start section) Invalid ZDFF signature."),
    TESSARO_ERROR(ZdffVersion, 611, "(ZDFF start section) Unknown (unssuported) ZDFF version."),
    TESSARO_ERROR(ZdffNoDataSection, 612, "Data section not found"),
    TESSARO_ERROR(ZdffNoDataSectionStart, 612, "DataSectionStart not found."),
    TESSARO_ERROR(ZdffUnknownSections, 613, "Unknown sections detected."),
    TESSARO_ERROR(ZdffHeaderInData, 614, "Header item found in the data section"),
    TESSARO_ERROR(ZdffReadFailed, 615, "ReadBuffer failed."),
    TESSARO_ERROR(ZdffInvalidSampleInfo, 616, "Invalid sample info format."),
    TESSARO_ERROR(ZdffInvalidZtsResource, 617, "Invalid ZTS resource."),
    TESSARO_ERROR(MeasurementSampleLength, 618, "Sample record of unexpected length skipped."),
    TESSARO_ERROR(MeasurementSiteLength, 618, "Site information of unexpected length skipped."),
    TESSARO_ERROR(ZcpInvalidParameter, 753, "Invalid parameter"),
    TESSARO_ERROR(ZfsFolderTooLong, 753, "Folder name too long."),
    TESSARO_ERROR(ZcpResponseTimeout, 754, "Response timeout."),
    TESSARO_ERROR(ZcpSystemInfoTimeout, 754, "ZcpSystemInfo response timeout."),
    TESSARO_ERROR(ZcpServiceListTimeout, 754, "ZcpServiceList response timeout."),
    TESSARO_ERROR(TransferResponseTimeout, 754, "Response timeout"),
    TESSARO_ERROR(SysAutoConnectFailed, 15001, "Failed to auto connect"),
    TESSARO_ERROR(SysConnectFailed, 15002, "Failed to Connect to the System"),
    TESSARO_ERROR(SysResultTimeout, 15003, "Wait for Result Packet Response timeout"),
    TESSARO_ERROR(SysOkTimeout, 15004, "Internal Wait for OK Response timeout"),
    TESSARO_ERROR(SysGetInfoFailed, 15005, "Failed to get response for getinfo command"),
    TESSARO_ERROR(SysGetVarValueFailed, 15006, "Failed to get response for getvarvalue command"),
    TESSARO_ERROR(SysSendSetFailed, 15007, "Failed to get response for sendset command"),
    TESSARO_ERROR(RiverStartFailed, 15009, "Failed to start the system"),
    TESSARO_ERROR(RiverNewFileFailed, 15010, "Failed to create a new file"),
    TESSARO_ERROR(RiverStopFailed, 15011, "Failed to stop the system"),
    TESSARO_ERROR(RiverCloseFileFailed, 15012, "Failed to close a file"),
    TESSARO_ERROR(RiverOutputFormatFailed, 15013, "Failed to set river output format"),
    TESSARO_ERROR(RiverStepStartEdgeFailed, 15015, "Failed to set next step to Start Edge"),
    TESSARO_ERROR(RiverStepMovingFailed, 15016, "Failed to set next step to Start Moving"),
    TESSARO_ERROR(RiverStepEndEdgeFailed, 15017, "Failed to set next step to End Edge"),
    TESSARO_ERROR(RiverStepEndTransectFailed, 15018, "Failed to set next step to End Transect"),
    TESSARO_ERROR(RiverGetStatusFailed, 15020, "Failed to get Duvev Status"),
    TESSARO_ERROR(SysTimeSendFailed, 15021, "Unable to send set system time command"),
    TESSARO_ERROR(SysTimeSetFailed, 15022, "Failed to set system time"),
    TESSARO_ERROR(SysLoaderModeFailed, 15023, "Failed to set system in Force Loader Mode"),
    TESSARO_ERROR(SysFirmwareStartFailed, 15025, "Failed to start the new firmware"),
    TESSARO_ERROR(SysFirmwareImageSize, 15026, "The firmware image is empty or too large"),
    TESSARO_ERROR(SysFirmwareImageHeader, 15026, "The firmware image cannot be read or is blank"),
    TESSARO_ERROR(SysFirmwareImageTarget, 15026, "The firmware image is for another system model"),
    TESSARO_ERROR(SysCompassConnectFailed, 15028, "Failed to connect with compass"),
    TESSARO_ERROR(SysCompassInitFailed, 15029, "Compass initialization failed"),
    TESSARO_ERROR(SysCompassCloseFailed, 15030, "Compass Gate Close Failed"),
    TESSARO_ERROR(SysGpsConnectFailed, 15031, "Failed to connect with GPS"),
    TESSARO_ERROR(SysGpsInitFailed, 15032, "GPS initialization failed"),
    TESSARO_ERROR(SysGpsCloseFailed, 15033, "GPS Gate Close Failed"),
    TESSARO_ERROR(RiverClearSummaryFailed, 15035, "Failed to clear summary"),
    TESSARO_ERROR(RiverSummaryCountFailed, 15036, "Failed to get summary count."),
    TESSARO_ERROR(RiverSystemTestFailed, 15037, "Failed to start System Test"),
    TESSARO_ERROR(RiverPutSiteInfoFailed, 15038, "Failed to put site info"),
    TESSARO_ERROR(RiverGetSiteInfoFailed, 15039, "Failed to get site info"),
    TESSARO_ERROR(RiverStationCountFailed, 15040, "Failed to get station count"),
    TESSARO_ERROR(RiverGetStationFailed, 15041, "Failed to get station"),
    TESSARO_ERROR(RiverStationSyncFailed, 15041, "Failed to synchronize station"),
    TESSARO_ERROR(RiverRawRecordEnableFailed, 15042, "Failed to set river raw record enable"),
    TESSARO_ERROR(RiverRawRecordStatusFailed, 15043, "Failed to get raw data status"),
    TESSARO_ERROR(RiverRawVelocityEnableFailed, 15046, "Failed to set river raw output velocity"),
    TESSARO_ERROR(RiverRawVelocityStatusFailed, 15047, "Failed to get raw output velocity status"),
    TESSARO_ERROR(MeasurementFileCreate, 33797, "Duvev (New) failed to create file '%s'."),
    TESSARO_ERROR(MeasurementFileInit, 33798, "Duvev (New) failed to init file '%s'."),
    TESSARO_ERROR(MeasurementFileWriteFailed, 33799,
                  "Samples could not be written to file '%s'; the recording is incomplete."),
    TESSARO_ERROR(MeasurementFileNoteFailed, 33799,
                  "The note that the recording is incomplete could not be written to file '%s'."),
};

#undef TESSARO_ERROR

namespace error_table_detail {
constexpr bool InIdOrder() {
    for (size_t i = 0; i < std::size(kErrorMessages); ++i) {
        if (static_cast<size_t>(kErrorMessages[i].id) != i) return false;
    }
    return true;
}
}  // namespace error_table_detail
static_assert(std::size(kErrorMessages) == static_cast<size_t>(ErrorId::Count), "one entry per ErrorId");
static_assert(error_table_detail::InIdOrder(), "entries in the order of ErrorId");

inline std::span<const ErrorMessage> ErrorTable() { return kErrorMessages; }
constexpr const ErrorMessage& ErrorInfo(ErrorId id) { return kErrorMessages[static_cast<size_t>(id)]; }
constexpr uint32_t ErrorCode(ErrorId id) { return ErrorInfo(id).code; }
constexpr const char* ErrorText(ErrorId id) { return ErrorInfo(id).text; }
// The general message of a code; null for a code the table does not know.
const ErrorMessage* FindErrorMessage(uint32_t code);

// Sets the entry (when there is one) to the message's code and text.
inline void SetError(ErrorEntry* error, ErrorId id) {
    const ErrorMessage& m = ErrorInfo(id);
    SetError(error, m.code, m.text);
}

}  // namespace tessaro

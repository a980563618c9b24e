#include "base/error_codes.h"

namespace tessaro {

namespace {

#define TESSARO_ERROR(id, code, text) {ErrorId::id, code, #id, text}

// Update the texts here only: they are what the user reads.
constexpr ErrorMessage kMessages[] = {
    TESSARO_ERROR(ZcpInvalidResponseFormat, kZcpErrInvalidResponse, "Invalid response format."),
    TESSARO_ERROR(ZcpInvalidResponse, kZcpErrInvalidResponse, "Invalid response."),
    TESSARO_ERROR(ZcpInvalidSystemInfo, kZcpErrInvalidResponse, "Invalid ZCP system information packet."),
    TESSARO_ERROR(ZcpInvalidGetResponse, kZcpErrInvalidResponse, "Invalid response to 'get' command."),
    TESSARO_ERROR(ZcpInvalidGetInfoResponse, kZcpErrInvalidResponse, "Invalid response to 'getInfo' command."),
    TESSARO_ERROR(ZcpInvalidZtsGetInfoResponse, kZcpErrInvalidResponse,
                  "Invalid ZTS response to 'getInfo' command."),
    TESSARO_ERROR(ZcpGetInfoSendFailed, kZcpErrSendFailed, "Failed to send 'getInfo' command."),
    TESSARO_ERROR(ZcpInvalidDataFormat, kZcpErrInvalidData, "Invalid data format."),
    TESSARO_ERROR(ZcpValueParseFailed, kZcpErrInvalidData, "Failed to parse value."),
    TESSARO_ERROR(ZcpUnknownCommand, kZcpErrUnknownCommand, "Unknown command : "),
    TESSARO_ERROR(ZcpBaudTestFailed, kZcpErrBaudTest, "Baud rate test failed."),
    TESSARO_ERROR(ZcpBaudRefused, kZcpErrBaudRefused, "Baud rate not supported."),
    TESSARO_ERROR(ZcpResponseTimeout, kZcpErrTimeout, "Response timeout."),
    TESSARO_ERROR(ZcpSystemInfoTimeout, kZcpErrTimeout, "ZcpSystemInfo response timeout."),
    TESSARO_ERROR(ZcpServiceListTimeout, kZcpErrTimeout, "ZcpServiceList response timeout."),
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
};

#undef TESSARO_ERROR

constexpr bool InIdOrder() {
    for (size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<size_t>(kMessages[i].id) != i) return false;
    }
    return true;
}
static_assert(std::size(kMessages) == static_cast<size_t>(ErrorId::Count), "one entry per ErrorId");
static_assert(InIdOrder(), "entries in the order of ErrorId");

}  // namespace

std::span<const ErrorMessage> ErrorTable() { return kMessages; }

const ErrorMessage& ErrorInfo(ErrorId id) { return kMessages[static_cast<size_t>(id)]; }

const ErrorMessage* FindErrorMessage(uint32_t code) {
    for (const ErrorMessage& m : kMessages) {
        if (m.code == code) return &m;
    }
    return nullptr;
}

}  // namespace tessaro

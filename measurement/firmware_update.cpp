/*
 * Takes a firmware image from its path to the instrument in a fixed order: open, check, ask the
 * user, upgrade. The outcome tells how far it got, and nothing goes to the connection before the
 * user has agreed.
 */
#include "measurement/firmware_update.h"

#include <memory>

#include "base/error_codes.h"
#include "base/file.h"
#include "base/localizer.h"
#include "measurement/system_connection.h"

namespace tessaro {

std::string FirmwareConfirmText(const FirmwareUpdateRequest& request, uint64_t size) {
    return Localizer::LoadStringUtf8(kStringConfirmFirmware, request.path, std::to_string(size),
                                     request.model, request.serial);
}

FirmwareUpdateOutcome RunFirmwareUpdate(SystemConnection& connection, ICommunicationStream* stream,
                                        const FirmwareUpdateRequest& request,
                                        IStatusHandler* status, ErrorEntry* error) {
    ErrorEntry local;
    // Lets the steps below write an error even when the caller passed null.
    ErrorEntry& e = error ? *error : local;
    std::unique_ptr<File> image = OpenFileStream(request.path.c_str(), 0, 1);
    if (!image) {
        e.Set(ErrorCode(ErrorId::TransferFileRead), ErrorText(ErrorId::TransferFileRead));
        return FirmwareUpdateOutcome::Refused;
    }
    if (!CheckFirmwareImage(*image, FirmwareImageName(request.path), request.model, &e))
        return FirmwareUpdateOutcome::Refused;
    // An unset confirm function counts as No; calling it would throw.
    if (!request.confirm || !request.confirm(FirmwareConfirmText(request, image->GetSize())))
        return FirmwareUpdateOutcome::Declined;
    bool started = false;
    // The image object that passed the check is the one handed over; the path is not opened again.
    if (!connection.UpgradeFirmware(stream, *image, request.path, status, &started)) {
        e = connection.LastError();
        return FirmwareUpdateOutcome::Failed;
    }
    return FirmwareUpdateOutcome::Done;
}

}  // namespace tessaro

#include "utilities/firmware_upgrade.h"

#include "base/file.h"
#include "base/localizer.h"
#include "measurement/firmware_update.h"
#include "utilities/radio_device_tool.h"

namespace tessaro {

std::string InstrumentFirmwareUpgrade::ConfirmText(const std::string& path, uint64_t size) const {
    const ZcpSystemInfo& info = session_.SystemInfo();
    FirmwareUpdateRequest request;
    request.path = path;
    request.model = info.texts[0];
    request.serial = info.texts[4];
    return FirmwareConfirmText(request, size);
}

bool InstrumentFirmwareUpgrade::Run(bool doNotForce) {
    std::string path;
    if (!files_.ChooseFile(kFilter, kDefaultExtension, &path)) return false;
    std::unique_ptr<File> image = OpenFileStream(path.c_str(), 0, 1);
    SystemConnection& connection = session_.Connection();
    ErrorEntry error;
    // The image is checked, and the user agrees, before the instrument leaves its firmware.
    const std::string model = session_.SystemInfo().texts[0];
    if (!image || !CheckFirmwareImage(*image, FirmwareImageName(path), model, &error)) {
        if (!image)
            error.Set(ErrorCode(ErrorId::TransferFileRead), ErrorText(ErrorId::TransferFileRead));
        ui_.ShowStatusById(utilities_text::kUpdatingFirmware, false, false, true);
        ReportStatusError(status_, error.code, error.text.c_str());
        ui_.ShowFinalMessageById(utilities_text::kFirmwareUpdateFailed);
        return false;
    }
    if (!files_.Confirm(ConfirmText(path, image->GetSize()), utilities_text::kConfirmCaption))
        return false;

    ui_.ShowStatusById(utilities_text::kUpdatingFirmware, true, true, true);
    if (status_) status_->IsAborted(0);
    SystemConnection::UpgradeOptions options;
    options.loaderChecks = 2;
    options.keepRate = doNotForce;
    options.probeOnly = true;
    options.transferClock = transferClock_;
    bool started = false;
    if (!connection.UpgradeFirmware(session_.LinkStream(), *image, path, status_, &started,
                                    options)) {
        ui_.ShowFinalMessageById(utilities_text::kFirmwareUpdateFailed);
        return false;
    }
    image.reset();
    // The success stands over the steps that led to it and the full bar (the wait for the
    // restarted instrument left it at its start).
    ShowProgress(status_, 1, 1);
    ui_.ShowFinalMessageById(utilities_text::kUpgradeSuccessful);
    // The instrument restarted at its own rate.
    connector_.Disconnect(true);
    return connector_.Connect(false) && connector_.ProbeSystem();
}

}  // namespace tessaro

// The utilities program's instrument firmware upgrade, without the dialog: the user
// chooses an image, the image is checked and confirmed against the connected system, the
// instrument's flash loader takes it (found twice in a row, the rate searched on a serial
// line, raised unless "do not force" is ticked), the image is verified and started, and
// the program connects again and probes the system.
//
// User-interface thread only; the connector, the session and the front ends are not owned.
#pragma once

#include <cstdint>
#include <string>

#include "base/handlers.h"
#include "zcp/zcp_file_transfer.h"
#include "utilities/instrument_connector.h"
#include "utilities/instrument_session.h"

namespace tessaro {

namespace utilities_text {
inline constexpr uint32_t kUpdatingFirmware = 25120;
inline constexpr uint32_t kFirmwareUpdateFailed = 25121;
inline constexpr uint32_t kConfirmFirmware = 29910;
inline constexpr uint32_t kConfirmCaption = 29911;
}  // namespace utilities_text

// What the firmware jobs ask beside the connection procedures' questions.
class IFirmwareFrontEnd {
public:
    // An open-file dialog; false when cancelled or no name was given.
    virtual bool ChooseFile(const std::string& filter, const std::string& defaultExtension,
                            std::string* path) = 0;
    // A Yes/No question with a composed text; true for Yes.
    virtual bool Confirm(const std::string& text, uint32_t captionId) = 0;

protected:
    ~IFirmwareFrontEnd() = default;
};

class InstrumentFirmwareUpgrade {
public:
    static constexpr const char* kFilter = "Firmware Files (*.a79;*.bin)";
    static constexpr const char* kDefaultExtension = "a79;bin";

    InstrumentFirmwareUpgrade(InstrumentConnector& connector, InstrumentSession& session,
                              IUtilitiesFrontEnd& ui, IFirmwareFrontEnd& files,
                              IStatusHandler* status)
        : connector_(connector), session_(session), ui_(ui), files_(files), status_(status) {}

    // The button: true when the instrument answered the probe after the upgrade.
    bool Run(bool doNotForce);
    // The question shown before anything is sent (file, size, the system's serial and model).
    std::string ConfirmText(const std::string& path, uint64_t size) const;
    // The clock the image's write and verify measure their waits by (tests; not owned);
    // null: the steady clock.
    void SetTransferClock(ITransferClock* clock) { transferClock_ = clock; }

private:
    InstrumentConnector& connector_;
    InstrumentSession& session_;
    IUtilitiesFrontEnd& ui_;
    IFirmwareFrontEnd& files_;
    IStatusHandler* status_;
    ITransferClock* transferClock_ = nullptr;
};

}  // namespace tessaro

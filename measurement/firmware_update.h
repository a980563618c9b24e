// The firmware update of a connected session's instrument, without the windows: the
// chosen image is checked (size, a readable and not blank start, an image named for
// another model of the family) and the user confirms with the file, its size and the
// system's model and serial number before the instrument is put into its loader; then
// the system connection's loader writes, verifies and starts it.
//
// User-interface thread; the connection, the stream and the status handler are borrowed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/error_entry.h"
#include "base/handlers.h"

namespace tessaro {

class ICommunicationStream;
class SystemConnection;

inline constexpr uint32_t kStringConfirmFirmware = 29910;
inline constexpr uint32_t kStringConfirmFirmwareCaption = 29911;

enum class FirmwareUpdateOutcome {
    Refused,   // the image failed its checks (nothing was sent)
    Declined,  // the user said No (nothing was sent)
    Failed,    // the loader did not take the image
    Done,
};

struct FirmwareUpdateRequest {
    std::string path;
    std::string model;   // the instrument's first system text
    std::string serial;  // its fifth
    // Asked with the composed question; true for Yes.
    std::function<bool(const std::string& question)> confirm;
};

// The question: "Write the firmware image <path> (<size> bytes) into the system <model>,
// serial number <serial>?" (string 29910).
std::string FirmwareConfirmText(const FirmwareUpdateRequest& request, uint64_t size);

FirmwareUpdateOutcome RunFirmwareUpdate(SystemConnection& connection, ICommunicationStream* stream,
                                        const FirmwareUpdateRequest& request,
                                        IStatusHandler* status, ErrorEntry* error);

}  // namespace tessaro

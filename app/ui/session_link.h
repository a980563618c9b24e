// Choosing, opening and remembering the link of a session window, the same for every
// program's session window: the stored port of the last connection, the preset, manual
// or listed choice of the instrument, opening its serial port with retries, and asking a
// radio modem for its link. Each window keeps its own link entry and says what the user
// sees through its ISessionFrontEnd. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "link/scan_device.h"
#include "measurement/firmware_update.h"

namespace platform::ui {
class Window;
}

namespace tessaro {

class Application;
class ComPortDriver;
class ISessionFrontEnd;
class ICommunicationStream;
class IErrorHandler;
class IWaitClock;
class IStatusHandler;
class SystemConnection;
class ZcpClient;
class ZcpStatusChannel;
class ZcpSystemInfo;
class ZfsClient;

// The rate of a port chosen by hand, and the rate a serial link is raised to.
inline constexpr uint32_t kSessionManualBaud = 57600;
inline constexpr uint32_t kSessionFastestRate = 460800;

// The port of the last connection ("Connection"/"SelectedPort" of the settings, -1 when
// none), as the "Select a System" dialog's preset. Reading it adds the default to the
// settings when the key is missing.
std::string StoredSessionPort(Application& app);

// Remembers the link that answered: its port and whether it was a Bluetooth modem.
void StoreSessionLink(Application& app, const ScanTableEntry& link);

// Lets the user choose the instrument: "Select Port" first when manual (a port chosen
// there is the link unless the list follows), then "Select a System" with the stored
// port preset. False when a dialog was cancelled: link is as it was when "Select Port" was
// cancelled, and holds the port chosen by hand when the list after it was.
bool ChooseSessionLink(ISessionFrontEnd& frontEnd, const std::string& storedPort, bool manual,
                       ScanTableEntry& link);

// Opens the link's serial port, five tries 200 ms apart. False when none succeeded.
bool OpenSessionPort(ComPortDriver& port, const ScanTableEntry& link);

// Says that the link's port could not be opened, with the serial layer's reason: an error
// line tagged logTag and a warning box.
void ReportSessionPortNotOpened(ComPortDriver& port, const ScanTableEntry& link,
                                ISessionFrontEnd& frontEnd, const char* logTag);

// Asks the radio modem behind the status channel to link to the address and channel and
// waits (500 ms at most, on the clock) while it reports linking. True once it reports the
// link; state holds the modem's last state block either way.
bool RequestRadioLink(ZcpStatusChannel& status, IWaitClock& clock, uint16_t address,
                      uint16_t channel, uint8_t* state);

// "FormatRecorder": asked first (Yes/No, warning); the recorder's volume is formatted
// under the progress window, which stays shown for the caller's listing. False when the
// user declined, or when formatting failed (the result says so).
bool FormatSessionRecorder(ISessionFrontEnd& frontEnd, ZfsClient& fileSystem,
                           IStatusHandler* status);

// The battery check after a connection: none over a cable (which powers the instrument);
// over a radio modem the modem's battery report (millivolts; below 9.5 V is low), else
// the instrument's sensor test (its fourth number, tenths of a volt; below 13.0 V is
// low). A low battery is shown as a warning, an unreadable one reported to errors;
// false in both cases.
bool CheckSessionBattery(ISessionFrontEnd& frontEnd, uint32_t linkKind, ZcpStatusChannel& status,
                         ZcpClient& client, ICommunicationStream* port, IErrorHandler* errors);

// "UpdateFirmware" on a connected instrument: the image chosen from the documents
// folder, confirmed with its file and the system, written by the loader under the
// progress window. Declined when no file was chosen or the user said No (the progress
// window hidden); on Refused or Failed the progress window waits for the caller's
// result, on Done for the caller's reconnection.
FirmwareUpdateOutcome UpdateSessionFirmware(platform::ui::Window* owner, ISessionFrontEnd& frontEnd,
                                            SystemConnection& connection,
                                            ICommunicationStream* stream, const ZcpSystemInfo& info,
                                            IStatusHandler* status, ErrorEntry* error);

}  // namespace tessaro

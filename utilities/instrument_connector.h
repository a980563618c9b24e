// InstrumentConnector: the connection procedures of the utilities program's main
// dialog, without the dialog. It chooses and opens a link of one of six kinds (serial
// port, Bluetooth serial modem, radio modem, Bluetooth modem as a plain port, Bluetooth
// socket to a radio bridge or to the instrument), probes the instrument, disconnects,
// resets the instrument's baud rate or the instrument, sets its clock and selects the
// radio transmit power. What the user sees and answers (the progress window, final
// messages, questions, the "Select a System" and set-time dialogs) goes through
// IUtilitiesFrontEnd, so the procedures run headless in tests.
//
// Every procedure runs on the user-interface thread and reports through the status
// handler given (the dialog's bridge over the progress window). The session, the
// settings and the front end are not owned and must outlive the connector.
#pragma once

#include <cstdint>
#include <string>

#include "base/handlers.h"
#include "link/scan_device.h"
#include "utilities/instrument_session.h"
#include "utilities/utilities_settings.h"
#include "zcp/device_scanner.h"
#include "zcp/zcp_status.h"

namespace tessaro {

// String ids of the connection procedures.
namespace utilities_text {
inline constexpr uint32_t kNotConnected = 25083;
inline constexpr uint32_t kOpenComPort = 25090;
inline constexpr uint32_t kConnectedTo = 25092;
inline constexpr uint32_t kConnecting = 25093;
inline constexpr uint32_t kNoSystemFound = 25094;
inline constexpr uint32_t kSystemLabel = 25095;
inline constexpr uint32_t kSerialLabel = 25096;
inline constexpr uint32_t kFirmwareLabel = 25097;
inline constexpr uint32_t kConnectingModem = 25098;
inline constexpr uint32_t kModemNotConfigured = 25099;
inline constexpr uint32_t kModemNotFound = 25100;
inline constexpr uint32_t kAskResetBaud = 25101;
inline constexpr uint32_t kAskResetBaudCaption = 25102;
inline constexpr uint32_t kChangingBaud = 25103;
inline constexpr uint32_t kConnectedAt57600 = 25104;
inline constexpr uint32_t kBaudReset = 25105;
inline constexpr uint32_t kBaudResetFailed = 25106;
inline constexpr uint32_t kBaudAlready57600 = 25107;
inline constexpr uint32_t kBaudCaption = 25108;
inline constexpr uint32_t kAskResetSystem = 25109;
inline constexpr uint32_t kAskResetSystemCaption = 25110;
inline constexpr uint32_t kResettingSystem = 25111;
inline constexpr uint32_t kSystemReset = 25112;
inline constexpr uint32_t kSystemResetFailed = 25113;
inline constexpr uint32_t kGettingTime = 25114;
inline constexpr uint32_t kTimeNotGot = 25115;
inline constexpr uint32_t kTimeNotRead = 25116;
inline constexpr uint32_t kSettingTime = 25117;
inline constexpr uint32_t kTimeSet = 25118;
inline constexpr uint32_t kTimeNotSet = 25119;
inline constexpr uint32_t kLinkFailed = 26921;
inline constexpr uint32_t kWarningCaption = 27068;
inline constexpr uint32_t kOldFirmware = 27379;
inline constexpr uint32_t kPortNotOpened = 29903;
inline constexpr uint32_t kLinkLost = 29966;
}  // namespace utilities_text

// Instruments older than this firmware number (version x 100) get the upgrade advice.
inline constexpr uint16_t kCurrentFirmwareNumber = 381;

// What the procedures show and ask. User-interface thread only.
class IUtilitiesFrontEnd {
public:
    // The progress window with a string of the table.
    virtual void ShowStatusById(uint32_t id, bool cancel, bool progress, bool list) = 0;
    // Closes the progress window completely (nesting 0, messages and cancel cleared).
    virtual void CloseStatus() = 0;
    // The final text with a "Close" button; returns once it was pressed, the window
    // closed completely.
    virtual void ShowFinalMessageById(uint32_t id) = 0;
    // The same with a text made by the procedure (UTF-8).
    virtual void ShowFinalMessage(const std::string& text) = 0;
    // A Yes/No question (warning icon when asked, else the question's); true for Yes.
    virtual bool AskYesNo(uint32_t textId, uint32_t captionId, bool warning) = 0;
    // A message with an OK button (warning icon when asked).
    virtual void Inform(uint32_t textId, uint32_t captionId, bool warning) = 0;
    // The "Select a System" dialog on the request, with the stored port preset; false
    // unless it ended with OK and a device.
    virtual bool SelectSystem(const ScanRequest& request, int32_t presetPort,
                              ScanTableEntry& chosen) = 0;
    // The set-time dialog showing the instrument's time; false unless OK. *time is the
    // chosen time, or kInstrumentTimeNow when "Use PC time" is ticked.
    virtual bool RunSetTime(int64_t instrumentTime, int64_t* time) = 0;

protected:
    ~IUtilitiesFrontEnd() = default;
};

class InstrumentConnector {
public:
    // The keep-alive timer a radio connection starts.
    static constexpr int kKeepAliveTimer = 201749;
    static constexpr uint32_t kKeepAliveMs = 2000;
    static constexpr uint32_t kHighestLiveRate = 460800;
    static constexpr uint32_t kPortOpenAttempts = 20;
    static constexpr uint32_t kRadioConnectMs = 500;

    InstrumentConnector(InstrumentSession& session, UtilitiesSettings& settings,
                        IUtilitiesFrontEnd& ui, IStatusHandler* status);

    // Disconnects the socket flag, lets the user choose a device and (unless
    // selectOnly) opens its link; true when a device was chosen (and opened).
    bool Connect(bool selectOnly);
    // Opens the link to this device without the dialog (the session's link taken back
    // after a radio job had the port).
    bool ConnectTo(const ScanTableEntry& device);
    // Probes the instrument: sets the connected flag, enables the power buttons as
    // the link allows and warns of old firmware after a successful probe.
    bool ProbeSystem();
    // Brings a raised serial link back to the device's rate, closes the radio link,
    // detaches the session, closes the port and the socket, clears the selected device,
    // the socket flag and the connected state (system line, upgrade, power buttons).
    // keepRate: the instrument is not asked back to the device's rate (it restarted).
    void Disconnect(bool keepRate = false);
    // Steps of Connect (also for the radio device jobs).
    bool ConnectBtModem(bool reconnect, const std::string& address);
    bool ConnectRadioLink(const ScanTableEntry& device, ZcpStatusChannel* channel);
    bool ConnectBtSocket(bool directToInstrument);

    // The buttons.
    void ResetBaudRate();
    void ResetSystem();
    void SetSystemTime();
    // Low 10, Medium 19, High 22: set and sent to the instrument.
    void SelectRadioPower(uint8_t level) { session_.SetRadioPower(level, true); }
    // Probes, then stops sampling when the instrument samples; false when no link is
    // open ("Not Connected" shown) or no system answered (the functions that need the
    // instrument start with it).
    bool PrepareInstrument();

    // What the dialog shows.
    bool Connected() const { return connected_; }
    // A port or socket is open to the chosen device.
    bool LinkOpen();
    // The serial link of this connection is gone: its port hung up (the instrument, its
    // cable or its adapter went) or closed. The connection text says so until the next
    // connection.
    bool LinkLost() const;
    bool FirmwareUpgradeEnabled() const { return firmwareEnabled_; }
    bool PowerButtonsEnabled() const { return session_.RadioPowerAvailable(); }
    bool KeepAliveStarted() const { return keepAliveStarted_; }
    const ScanTableEntry& SelectedDevice() const { return selected_; }
    // The connection text and the system information text in the current language.
    std::string ConnectionText() const;
    std::string SystemText() const;
    // The radio button of the current power (10 or any other: Low, 19 Medium, 22 High).
    uint8_t CheckedPowerLevel() const;

    // Where the Bluetooth socket connects (RFCOMM channel 1 of the Bluetooth family by
    // default; tests put a loopback TCP port here).
    void SetSocketEndpoint(uint32_t family, uint16_t channel, std::string address = {}) {
        socketFamily_ = family;
        socketChannel_ = channel;
        socketAddress_ = std::move(address);
    }

private:
    enum class LinkText { None, Connected, Reset };

    // Opens the selected device's link (the part of Connect after the choice).
    bool OpenSelected();
    // What a link gets once its instrument answers: the speed raise of a serial link and
    // the compass questions.
    void SetUpAnsweringLink();
    void StopSamplingIfRunning();
    // Moves a live serial link to that rate, instrument and port together; false when
    // the instrument did not follow (the port keeps its rate then).
    bool MoveLinkTo(uint32_t rate);
    ComPortDriver& Port() { return session_.EnsurePort(); }

    InstrumentSession& session_;
    UtilitiesSettings& settings_;
    IUtilitiesFrontEnd& ui_;
    IStatusHandler* status_;
    ScanTableEntry selected_;
    bool connected_ = false;
    // This connection's instrument did not answer a sampling status (it has no sampling
    // to stop).
    bool samplingSilent_ = false;
    bool firmwareEnabled_ = false;
    bool keepAliveStarted_ = false;
    LinkText linkText_ = LinkText::None;
    uint32_t linkRate_ = 0;  // the rate of the serial link after the speed raise
    bool setupPending_ = false;  // the link's instrument has not answered yet
    uint32_t socketFamily_ = kSocketFamilyBluetooth;
    uint16_t socketChannel_ = 1;
    std::string socketAddress_;
};

}  // namespace tessaro

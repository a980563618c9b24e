/*
 * Opens, probes, reconfigures and closes the link to one instrument, with prompts and results
 * going through the front end. Connect or ConnectTo fills selected_, then OpenSelected opens the
 * port, branches on the link kind and tries one probe. If that probe gets no answer, setupPending_
 * leaves the rate raise and the compass queries to the next successful ProbeSystem. Only
 * ProbeSystem raises connected_, so an open link does not yet mean a connected instrument.
 * ResetBaudRate and SetSystemTime start with PrepareInstrument, which needs both. Disconnect
 * returns the shared state to empty.
 */
#include "utilities/instrument_connector.h"

#include <charconv>

#include "base/localizer.h"
#include "platform/kernel/sync.h"
#include "zcp/zcp_baud.h"

namespace tessaro {

namespace {

constexpr uint32_t kResetRate = 57600;
constexpr int kModemAttempts = 4;
constexpr int kWaitConnectAttempts = 2;
// Passed to each of the two wait attempts, so a reconnect allows about 10 seconds in all.
constexpr uint32_t kWaitConnectMs = 5000;
constexpr uint32_t kSocketConnectMs = 3000;
constexpr uint32_t kBtModemRetryMs = 3000;
constexpr uint32_t kStateQueryMs = 10;
constexpr uint32_t kCloseRadioMs = 500;
constexpr uint8_t kStateConnecting = 3;
constexpr uint8_t kStateConnected = 4;
// Index into the state block that GetState fills; kZcpStatusStateSize must stay above 24 for the
// read in ConnectRadioLink to be in bounds.
constexpr uint32_t kStatePowerOffset = 24;
constexpr uint32_t kAnswerCheckMs = 1000;

}  // namespace

InstrumentConnector::InstrumentConnector(InstrumentSession& session, UtilitiesSettings& settings,
                                         IUtilitiesFrontEnd& ui, IStatusHandler* status)
    : session_(session), settings_(settings), ui_(ui), status_(status) {}

// ---- connecting -------------------------------------------------------------------------

bool InstrumentConnector::Connect(bool selectOnly) {
    // A socket of an earlier Bluetooth connection must not carry this one.
    session_.SetOverSocket(false);
    // Makes the port driver if there is none yet, so session_.Port() is not null from here on,
    // even when the user cancels the dialog.
    Port();

    const int32_t preset = settings_.SelectedPort();
    ScanRequest request;
    request.nameFilter1 = "TQ";
    request.flags = 7;
    ScanTableEntry chosen;
    // The choice lands in a local entry first, so a cancelled dialog leaves selected_ as it was.
    if (!ui_.SelectSystem(request, preset, chosen)) return false;
    selected_ = chosen;
    if (selectOnly) return true;
    return OpenSelected();
}

bool InstrumentConnector::ConnectTo(const ScanTableEntry& device) {
    // With the flag still set, LinkStream would hand out the socket instead of the port.
    session_.SetOverSocket(false);
    selected_ = device;
    return OpenSelected();
}

bool InstrumentConnector::OpenSelected() {
    // A new link may lead to another instrument, so the silence of the previous one must not
    // suppress the sampling question.
    samplingSilent_ = false;
    ComPortDriver& port = Port();
    const uint32_t kind = selected_.linkKind;
    const bool socket = kind == kScanLinkBluetoothBridge || kind == kScanLinkBluetoothDirect;
    // The port is tried for the socket kinds too, but they do not depend on it: they go on to
    // ConnectBtSocket even when this open fails.
    bool opened = port.Open(selected_.port, selected_.baud, kPortOpenAttempts);
    // A Bluetooth serial modem gets a second round after 3 seconds. With 20 attempts passed to
    // each round, that allows 40 before the failure is shown.
    if (!opened && kind == kScanLinkBluetooth) {
        platform::SleepMs(kBtModemRetryMs);
        opened = port.Open(selected_.port, selected_.baud, kPortOpenAttempts);
    }
    if (!opened && !socket) {
        // Named at once: no rate or probe can reach an instrument behind a port that is
        // missing, busy or refused.
        const std::string reason = port.LastOpenErrorText();
        selected_.Reset();
        ui_.ShowFinalMessage(Localizer::LoadStringUtf8(utilities_text::kPortNotOpened, reason));
        return false;
    }

    ui_.ShowStatusById(utilities_text::kOpenComPort, true, false, false);
    // The socket flag is off here, so this binds the client to the port driver. ConnectBtSocket
    // rebinds it for the socket kinds.
    session_.SetStream(session_.LinkStream());
    ZcpClient& client = session_.Client();
    // The result of this probe is not checked. The kind has no case in the switch below and goes
    // straight on to the instrument probe.
    if (kind == kScanLinkChosenBtModem) {
        BtModem& modem = session_.Modem();
        modem.Attach(&port, &client, nullptr);
        modem.Probe();
    }
    // ConnectRadioLink sends over this channel, so it needs its client before the switch runs.
    session_.Connection().StatusChannel().Attach(&client);
    firmwareEnabled_ = false;
    session_.SetRadioPowerAvailable(false);

    // A failing case returns with selected_ still filled and the port not closed here; Disconnect
    // is what clears such an attempt.
    switch (kind) {
        case kScanLinkBluetooth:
            if (!ConnectBtModem(false, selected_.address)) return false;
            break;
        case kScanLinkRadioModem:
            port.SetFlowControl(true, false);
            if (!ConnectRadioLink(selected_, &session_.Connection().StatusChannel())) {
                ui_.ShowFinalMessageById(utilities_text::kLinkFailed);
                return false;
            }
            // The keep-alive packets are never sent: nothing asks for them.
            keepAliveStarted_ = true;
            break;
        case kScanLinkBluetoothBridge:
        case kScanLinkBluetoothDirect:
            // Behind a bridge the radio link still has to be opened, while a direct socket already
            // ends at the instrument; the argument tells the two apart.
            if (!ConnectBtSocket(kind == kScanLinkBluetoothDirect)) {
                ui_.ShowFinalMessageById(utilities_text::kLinkFailed);
                return false;
            }
            session_.SetOverSocket(true);
            break;
        default: break;
    }
    // Links with a radio hop and the modem used as a plain port leave the upgrade switched off.
    if (kind == kScanLinkSerialPort || kind == kScanLinkBluetooth ||
        kind == kScanLinkBluetoothDirect)
        firmwareEnabled_ = true;
    // An instrument that does not answer at the rate it was found at cannot be moved to
    // another rate or asked about its compass; the probe that follows says so at once
    // rather than after every rate and every question has timed out. One that answers
    // only by then (still starting) gets both after that probe.
    setupPending_ = true;
    // Without an answer only the current rate is noted for the header, and the function still
    // returns true: the link is open, and setupPending_ stays set for ProbeSystem.
    if (session_.Connection().Probe(session_.LinkStream(), kAnswerCheckMs, status_))
        SetUpAnsweringLink();
    else linkRate_ = socket ? selected_.baud : port.GetBaudRate();
    linkText_ = LinkText::Connected;
    // Stores the rate the instrument was found at, not the raised one. Found at 115200 and raised
    // to 460800, it is stored as 115200, the rate Disconnect asks it to return to.
    settings_.StoreConnection(selected_.port, kind == kScanLinkBluetooth, selected_.baud);
    ui_.CloseStatus();
    return true;
}

void InstrumentConnector::SetUpAnsweringLink() {
    // Cleared before the work, so the setup runs once per connection whatever the rate change or
    // the queries bring.
    setupPending_ = false;
    const uint32_t kind = selected_.linkKind;
    const bool socket = kind == kScanLinkBluetoothBridge || kind == kScanLinkBluetoothDirect;
    ComPortDriver& port = Port();
    // The outcome is not checked; the port's rate, read just below, shows where the link ended up.
    if (kind == kScanLinkSerialPort)
        session_.Client().NegotiateBaudRate(kHighestLiveRate, &port, status_);
    // The rate the link runs at now (the header shows it).
    linkRate_ = socket ? selected_.baud : port.GetBaudRate();
    session_.QueryCompassInfo();
}

// Finds the modem, puts it in master mode and dials the address. With reconnect set, it first
// waits for the link to come back by itself. If the modem is found but the link does not return,
// it skips the configuring search and goes on to master mode and the dial.
bool InstrumentConnector::ConnectBtModem(bool reconnect, const std::string& address) {
    if (status_)
        status_->SetStatusText(Localizer::LoadStringUtf8(utilities_text::kConnectingModem).c_str());
    BtModem& modem = session_.Modem();
    ComPortDriver& port = Port();
    modem.Attach(&port, &session_.Client(), status_);

    if (reconnect && modem.FindBaudRate(false, 0)) {
        for (int i = 0; i < kWaitConnectAttempts; ++i) {
            if (modem.WaitConnect(kWaitConnectMs)) {
                ui_.CloseStatus();
                return true;
            }
        }
    } else {
        // Reached on a first connection, and also when a reconnect does not find the modem. The
        // first hit ends the up to four searches.
        bool found = false;
        for (int i = 0; i < kModemAttempts && !found; ++i)
            found = modem.FindBaudRate(true, kResetRate);
        if (!found) {
            ui_.ShowFinalMessageById(utilities_text::kModemNotFound);
            return false;
        }
        // If the search leaves the port below 57600, say at 9600, one more search runs with 0 as
        // the rate. At 57600 or above that call is skipped.
        if (port.GetBaudRate() < kResetRate && !modem.FindBaudRate(true, 0)) {
            ui_.ShowFinalMessageById(utilities_text::kModemNotConfigured);
            return false;
        }
    }

    bool master = false;
    for (int i = 0; i < kModemAttempts && !master; ++i) master = modem.SetMasterMode();
    if (!master) {
        // The status handler may offer no error handler, so the final message is shown in either
        // case.
        if (IErrorHandler* errors = ErrorHandlerOf(status_))
            errors->ReportError(0, "Modem not found.");
        ui_.ShowFinalMessageById(utilities_text::kModemNotFound);
        return false;
    }
    ui_.ShowStatusById(utilities_text::kConnecting, true, false, false);
    if (modem.Dial(address)) {
        ui_.CloseStatus();
        return true;
    }
    // A dial that fails is a failed connection, on a first connection too.
    ui_.ShowFinalMessageById(utilities_text::kNoSystemFound);
    return false;
}

// Sends command 22 for the address parsed from the device, then polls the state block until it
// reads connected, leaves the connecting state or 500 ms have passed. A null channel selects the
// session's own. Failure returns false without a message; OpenSelected shows one.
bool InstrumentConnector::ConnectRadioLink(const ScanTableEntry& device,
                                           ZcpStatusChannel* channel) {
    uint16_t address = 0, number = 0;
    if (!ParseRadioAddress(device.address, &address, &number)) return false;
    ZcpStatusChannel& status = channel ? *channel : session_.Connection().StatusChannel();
    // Only the low byte of the number is sent: 300 would go out as 44.
    if (!status.SendCommand22(address, uint16_t(number & 0xFF))) return false;

    IWaitClock& clock = session_.Client().Clock();
    const uint64_t start = clock.NowMs();
    session_.SetRadioPowerAvailable(false);
    for (;;) {
        status.QueryState(kStateQueryMs);
        // Zeroed on each turn, so a block that GetState left unwritten would read as state 0 and
        // end the loop as a failure.
        uint8_t block[kZcpStatusStateSize] = {};
        status.GetState(block);
        if (block[0] == kStateConnected) {
            const uint8_t p = block[kStatePowerOffset];
            // Any byte other than 10 or 22 counts as medium, so 0 or 15 gives 19.
            // CheckedPowerLevel differs: it falls back to low.
            const uint8_t level =
                (p == InstrumentSession::kPowerLow || p == InstrumentSession::kPowerHigh)
                    ? p
                    : InstrumentSession::kPowerMedium;
            // The level was just read from the radio link, so it is recorded without being sent
            // back.
            session_.SetRadioPower(level, false);
            session_.SetRadioPowerAvailable(true);
            return true;
        }
        // The deadline is tested after the state, so a link that reports connected on a late poll
        // still succeeds. A state other than 3 or 4 ends the wait at once.
        if (block[0] != kStateConnecting || clock.NowMs() - start >= kRadioConnectMs) return false;
    }
}

bool InstrumentConnector::ConnectBtSocket(bool directToInstrument) {
    // Takes the client off the port before the socket is tried; if the socket does not connect,
    // the session stays without a stream.
    session_.SetStream(nullptr);
    Socket& socket = session_.BtSocket();
    // A fixed endpoint wins, then the bridge's address, then the device's own. With a bridge the
    // socket goes to viaAddress, while ConnectRadioLink still parses selected_.address.
    std::string address = socketAddress_;
    if (address.empty())
        address = selected_.viaAddress.empty() ? selected_.address : selected_.viaAddress;
    if (!socket.Connect(address.c_str(), socketChannel_, socketFamily_, kSocketConnectMs))
        return false;
    // From here on LinkStream returns the socket, so the probe in OpenSelected runs over it.
    session_.SetOverSocket(true);
    session_.SetStream(&socket);
    session_.Connection().StatusChannel().Attach(&session_.Client());
    if (directToInstrument) return true;
    if (!ConnectRadioLink(selected_, &session_.Connection().StatusChannel())) {
        session_.SetOverSocket(false);
        return false;
    }
    return true;
}

// The rate change and command 23 need the bound stream, so they come before SetStream(nullptr),
// and the client is detached before the port closes beneath it.
void InstrumentConnector::Disconnect(bool keepRate) {
    ComPortDriver* port = session_.Port();
    // A link that is gone has no instrument to ask back.
    if (!keepRate && connected_ && linkText_ == LinkText::Connected && !LinkLost() &&
        selected_.linkKind == kScanLinkSerialPort && port && port->IsOpen() &&
        selected_.baud != 0 && port->GetBaudRate() != selected_.baud) {
        // The instrument goes back to the rate it was found at, where the next search
        // finds it again.
        ZcpBaudRateChange change(port, &session_.Client(), nullptr);
        ErrorEntry error;
        // The port follows only an accepted change, so command 23 still goes out at the rate the
        // instrument is on. A refusal is not reported, and the disconnect continues.
        if (change.Apply(selected_.baud, &error)) port->SetBaudRate(selected_.baud);
    }
    session_.Connection().StatusChannel().SendCommand23();
    platform::SleepMs(10);
    session_.SetStream(nullptr);
    platform::SleepMs(10);
    if (ComPortDriver* port = session_.Port()) port->Close();
    // The flag has to be read before it is cleared below, as it decides whether the socket is
    // closed.
    if (session_.OverSocket()) session_.BtSocket().CloseSocket();
    session_.SetOverSocket(false);
    selected_.Reset();
    linkText_ = LinkText::None;
    linkRate_ = 0;
    setupPending_ = false;
    samplingSilent_ = false;
    // Nothing is connected any more: no system line, no upgrade, no power choice.
    connected_ = false;
    firmwareEnabled_ = false;
    session_.SetRadioPowerAvailable(false);
}

bool InstrumentConnector::LinkOpen() {
    // Over a socket the flag alone decides; the socket itself is not asked.
    if (session_.OverSocket()) return true;
    ComPortDriver* port = session_.Port();
    return port && port->IsOpen();
}

bool InstrumentConnector::LinkLost() const {
    // Without a connection text there was no link to lose, so a port that is merely closed is not
    // reported as lost.
    if (linkText_ == LinkText::None || session_.OverSocket()) return false;
    ComPortDriver* port = session_.Port();
    return !port || !port->IsOpen() || port->HungUp();
}

// ---- probing -------------------------------------------------------------------------------

bool InstrumentConnector::ProbeSystem() {
    ui_.ShowStatusById(utilities_text::kConnecting, true, false, false);
    SystemConnection& connection = session_.Connection();
    if (connection.Probe(session_.LinkStream(), 1000, status_)) {
        connected_ = true;
        // Does the setup that OpenSelected postponed. On later probes the flag is off, so a rate
        // that was reset is not raised again.
        if (setupPending_) SetUpAnsweringLink();
        connection.StopPingStream();
        ui_.CloseStatus();
    } else {
        connected_ = false;
        ui_.ShowFinalMessageById(utilities_text::kNoSystemFound);
    }
    // Only an instrument that answered says which firmware it runs.
    if (connected_ && session_.SystemInfo().definitionVersion < kCurrentFirmwareNumber)
        ui_.Inform(utilities_text::kOldFirmware, utilities_text::kWarningCaption, true);
    // Old firmware, such as 380 against the limit of 381, only brings the advice; the probe still
    // counts as successful.
    return connected_;
}

void InstrumentConnector::StopSamplingIfRunning() {
    // An instrument without a sampling service never answers its status: once it has
    // not, the tools that follow on this connection do not wait for it again.
    if (samplingSilent_) return;
    SamplingStatus state;
    SamplingClient& sampling = session_.Sampling();
    // One failed status sets the flag, which holds until OpenSelected or Disconnect clears it.
    if (!sampling.GetStatus(&state)) {
        samplingSilent_ = true;
        return;
    }
    // Only a nonzero state gets a stop request. Its result is not checked, so the caller goes on
    // either way.
    if (state.state != 0) sampling.StopSampling(&state);
}

bool InstrumentConnector::PrepareInstrument() {
    if (!LinkOpen()) {
        // Nothing to probe: say so rather than wait for an answer that cannot come.
        ui_.ShowFinalMessageById(utilities_text::kNotConnected);
        return false;
    }
    // ProbeSystem has already shown its own message on failure, so callers can return without
    // another.
    if (!ProbeSystem()) return false;
    // The probe's answer carries the instrument's sampling state (the first word of its
    // sampling status): one that does not sample is not asked again, so that a tool opens
    // at once also on an instrument without a sampling service, which never answers.
    if (session_.SystemInfo().numberB != 0) StopSamplingIfRunning();
    return true;
}

// ---- buttons -------------------------------------------------------------------------------

void InstrumentConnector::ResetBaudRate() {
    if (!PrepareInstrument()) return;
    ComPortDriver& port = Port();
    // Read after PrepareInstrument, because the probe there may itself run the postponed rate
    // raise.
    if (port.GetBaudRate() == kResetRate) {
        ui_.Inform(utilities_text::kBaudAlready57600, utilities_text::kBaudCaption, false);
        return;
    }
    if (!ui_.AskYesNo(utilities_text::kAskResetBaud, utilities_text::kAskResetBaudCaption, false))
        return;
    ui_.ShowStatusById(utilities_text::kChangingBaud, false, false, false);
    if (!MoveLinkTo(kResetRate)) {
        if (status_)
            status_->ShowMessageById(utilities_text::kBaudResetFailed, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
        ui_.ShowFinalMessageById(utilities_text::kBaudResetFailed);
        return;
    }
    settings_.StoreBaudRateReset();
    // Besides changing the text, this keeps Disconnect from moving the instrument back to the rate
    // it was found at, since that step requires LinkText::Connected.
    linkText_ = LinkText::Reset;
    ui_.ShowFinalMessageById(utilities_text::kBaudReset);
}

bool InstrumentConnector::MoveLinkTo(uint32_t rate) {
    ComPortDriver& port = Port();
    if (!port.IsOpen()) return false;
    if (port.GetBaudRate() == rate) return true;
    ZcpBaudRateChange change(&port, &session_.Client(), status_);
    ErrorEntry error;
    if (!change.Apply(rate, &error)) return false;
    // The port moves last: had it moved before the instrument agreed, a refusal would leave the
    // two at different rates.
    port.SetBaudRate(rate);
    return true;
}

void InstrumentConnector::ResetSystem() {
    if (!ui_.AskYesNo(utilities_text::kAskResetSystem, utilities_text::kAskResetSystemCaption,
                      false))
        return;
    ui_.ShowStatusById(utilities_text::kResettingSystem, false, false, false);
    SystemConnection& connection = session_.Connection();
    bool ok = false;
    // Over a Bluetooth modem the result of sending the request is not used. Success means that the
    // modem link came back or was dialled again, and that the instrument then answered a probe.
    if (selected_.linkKind == kScanLinkBluetooth) {
        connection.SendResetRequest(&Port(), status_);
        ok = ConnectBtModem(true, "");
        if (ok) {
            ui_.ShowStatusById(utilities_text::kConnecting, true, false, false);
            ok = connection.Probe(session_.LinkStream(), 1000, status_);
        }
    } else {
        // The request goes out at 57600 baud: a cable link that was raised is brought
        // back to that rate first, or the instrument would never hear the request.
        if (!session_.OverSocket() && selected_.linkKind == kScanLinkSerialPort)
            MoveLinkTo(kResetRate);
        ok = session_.OverSocket() || connection.SendResetRequest(&Port(), status_);
        if (ok) StopSamplingIfRunning();
    }
    if (!ok) {
        ui_.ShowFinalMessageById(utilities_text::kSystemResetFailed);
        return;
    }
    settings_.StoreBaudRateReset();
    linkText_ = LinkText::Reset;
    ui_.ShowFinalMessageById(utilities_text::kSystemReset);
}

void InstrumentConnector::SetSystemTime() {
    if (!PrepareInstrument()) return;
    ui_.ShowStatusById(utilities_text::kGettingTime, true, false, false);
    if (status_) status_->IsAborted(0);
    SystemConnection& connection = session_.Connection();
    int64_t instrumentTime = 0;
    const SystemConnection::TimeRead read = connection.ReadInstrumentTime(status_, &instrumentTime);
    IErrorHandler* errors = ErrorHandlerOf(status_);
    if (read == SystemConnection::TimeRead::NoReply) {
        const ErrorEntry& error = connection.LastError();
        if (errors) errors->ReportError(error.code, error.text.c_str());
        ui_.ShowFinalMessageById(utilities_text::kTimeNotGot);
        return;
    }
    if (read == SystemConnection::TimeRead::BadFormat) {
        if (errors) errors->ReportError(0, "Invalid time format");
        ui_.ShowFinalMessageById(utilities_text::kTimeNotRead);
        return;
    }
    // The progress window has to go before the set-time dialog opens.
    ui_.CloseStatus();
    int64_t time = 0;
    // Cancel ends here with nothing sent. The value may be kInstrumentTimeNow rather than a real
    // time; it is passed to SetTime as it is.
    if (!ui_.RunSetTime(instrumentTime, &time)) return;
    ui_.ShowStatusById(utilities_text::kSettingTime, false, false, false);
    if (status_) status_->IsAborted(0);
    ui_.ShowFinalMessageById(connection.SetTime(&time, status_) ? utilities_text::kTimeSet
                                                                : utilities_text::kTimeNotSet);
}

// ---- texts -------------------------------------------------------------------------------

std::string InstrumentConnector::ConnectionText() const {
    // Tested first, because linkText_ still says Connected or Reset after the cable was pulled.
    if (LinkLost())
        return Localizer::LoadStringUtf8(utilities_text::kLinkLost, std::to_string(selected_.port));
    switch (linkText_) {
        case LinkText::Connected:
            // A linkRate_ of 0 means no rate was noted, so the rate the device was found at is
            // shown.
            return Localizer::LoadStringUtf8(
                utilities_text::kConnectedTo, std::to_string(selected_.port),
                std::to_string(linkRate_ ? linkRate_ : selected_.baud));
        case LinkText::Reset:
            return Localizer::LoadStringUtf8(utilities_text::kConnectedAt57600,
                                             std::to_string(selected_.port));
        case LinkText::None: break;
    }
    return Localizer::LoadStringUtf8(utilities_text::kNotConnected);
}

std::string InstrumentConnector::SystemText() const {
    if (!connected_) return {};
    const ZcpSystemInfo& info = session_.SystemInfo();
    // Two decimals whatever the user's locale.
    char version[32];
    // Dividing by 100.0 turns 381 into 3.81, and the fixed two decimals turn 400 into 4.00.
    const auto done = std::to_chars(version, version + sizeof version,
                                    info.definitionVersion / 100.0, std::chars_format::fixed, 2);
    // to_chars writes no terminating null, so the end of the text comes from done.ptr.
    const std::string versionText(version, done.ptr);
    return Localizer::LoadStringUtf8(utilities_text::kSystemLabel) + info.texts[1] + " (" +
           info.texts[2] + Localizer::LoadStringUtf8(utilities_text::kSerialLabel) + info.texts[4] +
           Localizer::LoadStringUtf8(utilities_text::kFirmwareLabel) + versionText;
}

uint8_t InstrumentConnector::CheckedPowerLevel() const {
    const uint8_t p = session_.RadioPower();
    return p == InstrumentSession::kPowerHigh || p == InstrumentSession::kPowerMedium
               ? p
               : InstrumentSession::kPowerLow;
}

}  // namespace tessaro

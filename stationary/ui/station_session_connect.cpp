// Connecting a stationary session window to its instrument: the link kinds, raising a
// serial link's rate, the radio link's status timer, and preparing the instrument once
// it answers.
#include <string>

#include "app/ui/application.h"
#include "app/ui/session_link.h"
#include "base/localizer.h"
#include "base/log.h"
#include "link/socket.h"
#include "stationary/ui/station_session_window.h"
#include "zcp/bt_modem.h"
#include "zcp/zcp_baud.h"
#include "zcp/zcp_status.h"

namespace tessaro {

namespace {

constexpr const char* kStationSessionConnectLogTag = "stations";
constexpr int kModemBaudTries = 6;
constexpr uint32_t kSocketConnectMs = 3000;
// Compared with definitionVersion: 390 brings the warning, 391 does not.
constexpr uint16_t kOldestCurrentFirmware = 391;
constexpr uint8_t kStatusReportRequest = 15;
// Two bits, 0x80 and 0x40, added to commandState_ once a radio link is up.
constexpr uint32_t kRadioIndicators = 0xC0;
constexpr uint32_t kOldFirmwareText = 27349;
constexpr uint32_t kStationSessionConnectWarningCaption = 26281;
constexpr uint32_t kStillProfiling = 27075;
constexpr int32_t kStationSessionConnectSetupDischargeMethod = 20032;

// These kinds run over a socket instead of a COM port, so Connect opens no port and searches no
// rate for them.
bool IsSocketLink(uint32_t kind) {
    return kind == kScanLinkBluetoothBridge || kind == kScanLinkBluetoothDirect;
}

}  // namespace

// Once set, ChooseLink uses this entry on each connection and asks nothing; it does not clear the
// flag.
void StationSessionWindow::SetPresetLink(const ScanTableEntry& entry) {
    preset_ = entry;
    hasPreset_ = true;
}

void StationSessionWindow::StoreConnectionSettings() { StoreSessionLink(app_, linkEntry_); }

bool StationSessionWindow::ChooseLink(bool manual) {
    if (hasPreset_) {
        linkEntry_ = preset_;
        return true;
    }
    return ChooseSessionLink(*frontEnd_, StoredSessionPort(app_), manual, linkEntry_);
}

bool StationSessionWindow::OpenPort() {
    ComPortDriver& port = link_->EnsurePort();
    if (OpenSessionPort(port, linkEntry_)) return true;
    // The failure is reported here, so Connect can return without a message of its own.
    ReportSessionPortNotOpened(port, linkEntry_, *frontEnd_, kStationSessionConnectLogTag);
    return false;
}

bool StationSessionWindow::FindBaudRate() {
    ComPortDriver* port = link_->Port();
    if (!port) return false;
    const uint32_t previous = port->GetBaudRate();
    ZcpBaudSearch search(port, &link_->Client(), Status());
    if (search.Find(&link_->SystemInfo(), 0)) return true;
    // The search may leave the port at another rate, so a failed one puts back the rate it had.
    port->SetBaudRate(previous);
    return false;
}

// Finds the modem's rate, lets the user pick a system if choose is set, then dials. Failures are
// told here, so Connect adds no text; a selection closed without a choice is silent.
bool StationSessionWindow::ConnectBluetoothModem(const std::string& address, bool choose) {
    frontEnd_->ShowStatusText(Localizer::LoadStringUtf8(session_text::kConnectingModem));
    BtModem modem;
    modem.Attach(link_->Port(), &link_->Client(), Status());
    IErrorHandler* errors = app_.StatusBridge().GetErrorHandler();
    bool found = false;
    for (int i = 0; i < kModemBaudTries && !found; ++i)
        found = modem.FindBaudRate(true, kSessionManualBaud);
    if (!found) {
        if (errors) errors->ReportError(0, "Modem not found.");
        frontEnd_->FinishStatusById(session_text::kModemNotFound);
        return false;
    }
    frontEnd_->ShowStatusById(session_text::kConnecting, true);
    std::string target = address;
    if (choose) {
        // The status is hidden while the selection is open and shown again for the dialling.
        frontEnd_->HideStatus(true);
        if (!frontEnd_->SelectBtDevice(modem, &target)) return false;
        // Kept in linkEntry_ so that Connect stores the chosen system once the connection works.
        linkEntry_.address = target;
        frontEnd_->ShowStatusById(session_text::kConnecting, true);
    }
    if (modem.Dial(target)) {
        frontEnd_->HideStatus(true);
        return true;
    }
    if (errors) errors->ReportError(0, "System not found.");
    frontEnd_->FinishStatusById(session_text::kLinkFailed);
    return false;
}

bool StationSessionWindow::ConnectRadio() {
    uint16_t address = 0, channel = 0;
    // An address that cannot be parsed fails before anything is sent. The status channel is then
    // attached to the client first, as the request goes through it.
    if (!ParseRadioAddress(linkEntry_.address, &address, &channel)) return false;
    ZcpStatusChannel& status = link_->Connection().StatusChannel();
    status.Attach(&link_->Client());
    uint8_t block[kZcpStatusStateSize] = {};
    return RequestRadioLink(status, link_->Client().Clock(), address, channel, block);
}

bool StationSessionWindow::ConnectSocket(bool direct) {
    // The link may still hold the previous socket, which the next line destroys, so its stream is
    // dropped first.
    link_->SetStream(nullptr);
    socket_ = std::make_unique<Socket>();
    // When viaAddress is given the socket goes there, while address stays the radio address that
    // ConnectRadio parses.
    const std::string address =
        linkEntry_.viaAddress.empty() ? linkEntry_.address : linkEntry_.viaAddress;
    if (!socket_->Connect(address.c_str(), 1, kSocketFamilyBluetooth, kSocketConnectMs))
        return false;
    link_->SetStream(socket_.get());
    link_->Bind(session_.get());
    // A direct link is complete with the socket; a bridge still has to set up the radio behind it.
    return direct || ConnectRadio();
}

// Chooses the link, opens its transport, sets up a modem or radio where the kind has one, then
// connects to the instrument, with a rate search for some kinds. Reading the instrument's state is
// left to InitializeInstrument.
bool StationSessionWindow::Connect(bool manual) {
    BusyScope busy(*this);
    if (!ChooseLink(manual)) return false;
    const uint32_t kind = linkEntry_.linkKind;
    linkKind_ = int32_t(kind);
    controller_->connectionType = int32_t(kind);
    if (!IsSocketLink(kind)) {
        if (!OpenPort()) return false;
        link_->SetStream(link_->Port());
        link_->Bind(session_.get());
    }
    std::string baudText = link_->Port() ? std::to_string(link_->Port()->GetBaudRate()) : "";
    frontEnd_->ShowStatusById(session_text::kConnecting, true);
    radioLink_ = false;

    // Takes back the binding and the stream, so no failed link stays attached. Text 0 is for
    // failures already told and for a cancel by the user.
    const auto fail = [&](uint32_t text) {
        // The result closes its own level; a failed connection leaves none open.
        if (text) frontEnd_->FinishStatusById(text);
        frontEnd_->HideStatus(true);
        link_->Bind(nullptr);
        link_->SetStream(nullptr);
        return false;
    };
    switch (kind) {
        // The modem's connection says its own failures; "Select a System" closed without
        // a choice is none.
        case kScanLinkBluetooth:
            if (!ConnectBluetoothModem(linkEntry_.address, manual)) return fail(0);
            break;
        case kScanLinkChosenBtModem:
            if (!ConnectBluetoothModem(linkEntry_.address, true)) return fail(0);
            break;
        case kScanLinkRadioModem:
            link_->Port()->SetFlowControl(true, false);
            if (!ConnectRadio()) return fail(session_text::kLinkFailed);
            break;
        case kScanLinkBluetoothBridge:
        case kScanLinkBluetoothDirect:
            if (!ConnectSocket(kind == kScanLinkBluetoothDirect))
                return fail(session_text::kLinkFailed);
            break;
        default: break;
    }
    ComPortDriver* port = link_->Port();
    // Needs a port: the first caller tests for one, and the second follows FindBaudRate, which
    // fails without. The rate is read back from the port, so the text holds what the port is set
    // to, whatever the negotiation gave.
    const auto raise = [&] {
        link_->Client().NegotiateBaudRate(kSessionFastestRate, port, Status());
        baudText = std::to_string(port->GetBaudRate());
    };
    // A serial link searches the instrument's rate first. When no rate answered, the
    // port is back at the rate it had: raising needs an instrument that answers, and a
    // second search after the connection's own try would only take as long again, so
    // neither follows (a silent instrument fails after one search).
    bool searchedInVain = false;
    if (kind == kScanLinkSerialPort && port) {
        if (FindBaudRate()) raise();
        else searchedInVain = true;
    }
    // Port 3 gives "COM3"; both socket kinds are named "BT".
    const std::string portName =
        IsSocketLink(kind) ? std::string("BT") : "COM" + std::to_string(linkEntry_.port);
    connectionNames_ = {portName, baudText};

    // Either this connects, or the Bluetooth, radio modem and bridge kinds fail at once, or
    // another port link searches for a rate, and one that answers counts as connected. A serial
    // link whose first search succeeded but whose connection failed is therefore searched a second
    // time.
    if (link_->Connection().Connect(link_->Stream(), Status())) {
        frontEnd_->HideStatus(true);
        StoreConnectionSettings();
    } else if (kind == kScanLinkBluetooth || kind == kScanLinkRadioModem ||
               kind == kScanLinkBluetoothBridge) {
        return fail(session_text::kLinkFailed);
    } else if (!IsSocketLink(kind) && !searchedInVain && FindBaudRate()) {
        if (kind == kScanLinkSerialPort) raise();
        connectionNames_ = {portName, baudText};
        frontEnd_->HideStatus(true);
        StoreConnectionSettings();
    } else {
        // A cancel by the user ends without a message.
        return fail(frontEnd_->StatusCancelled() ? 0 : session_text::kNoSystemFound);
    }
    if (link_->SystemInfo().definitionVersion < kOldestCurrentFirmware)
        frontEnd_->Inform(kOldFirmwareText, kStationSessionConnectWarningCaption, true, {});
    if (kind == kScanLinkRadioModem || kind == kScanLinkBluetoothBridge) {
        radioLink_ = true;
        if (IsWindow()) SetTimer(kLinkTimerId, kLinkTimerMs);
        commandState_ |= kRadioIndicators;
        // Asks for the first report now; later ones are requested by LinkTick.
        link_->Connection().StatusChannel().RequestReport(kStatusReportRequest);
    }
    // The site texts the instrument keeps go into this measurement (a failure leaves
    // them empty; the user can still type them).
    session_->GetSiteInfoFromInstrument(Status());
    NotifySession(kStationEventDataChanged, 0, 0);
    return true;
}

bool StationSessionWindow::InitializeInstrument(bool readConfiguration) {
    BusyScope busy(*this);
    // The window may be destroyed while the calls below run. This copy keeps the flag readable
    // after that, and it must be tested before members are touched again.
    const std::shared_ptr<bool> alive = alive_;
    frontEnd_->ShowStatusById(session_text::kGettingInfo, true);
    if (readConfiguration) {
        ZtsValue method;
        method.SetShort(int16_t(catalog_.dischargeMethod));
        session_->Model().setup.Model().SetValue(kStationSessionConnectSetupDischargeMethod,
                                                 method);
        if (!session_->ReadInstrumentState(Status())) {
            frontEnd_->FinishStatusById(session_text::kNoConfiguration);
            frontEnd_->HideStatus(true);
            return false;
        }
        if (!*alive) return false;
        NotifySession(kStationEventDataChanged, 0, 0);
        // An instrument not yet measuring has its battery checked (a low one is told;
        // the connection goes on).
        if (session_->Model().step == 0)
            CheckSessionBattery(*frontEnd_, linkEntry_.linkKind,
                                link_->Connection().StatusChannel(), link_->Client(), link_->Port(),
                                app_.StatusBridge().GetErrorHandler());
        if (!*alive) return false;
        NotifySession(kStationEventChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
        NotifySession(kStationEventDataChanged, 0, 0);
    }
    frontEnd_->HideStatus(true);
    const int32_t step = session_->Model().step;
    // In these steps the user may continue the measurement from its file. On no, or when that
    // fails, the instrument is told to stop, and the start flags are reset only if the stop
    // succeeds. The result is true either way, so it does not prove a stop.
    if (step == 1 || step == 3 || step == 5) {
        if (frontEnd_->AskYesNo(kStillProfiling, kStationSessionConnectWarningCaption, true) &&
            ContinueFromFile(false))
            return true;
        if (!*alive) return false;
        if (controller_->StopSystem(Status())) {
            steps_->started = false;
            steps_->templateSlotReuse = false;
            SyncTimers();
        }
    }
    return true;
}

// ---- the link timer ----

void StationSessionWindow::LinkTick() {
    // Ticks do nothing until Connect has set up a radio link.
    if (!radioLink_) return;
    ZcpStatusChannel& channel = link_->Connection().StatusChannel();
    uint8_t record[kZcpStatusRecordSize] = {};
    uint8_t report[kZcpStatusReportSize] = {};
    channel.GetStatusRecord(record);
    channel.GetReport(report);
    if (sideBar_) sideBar_->SetRadioStatus(record, report);
    // Ten ticks pass, the 11th asks for a new report and counting starts again. The answer can
    // appear on a later tick at the earliest, since this one has already read the channel.
    if (++linkTicks_ >= 11) {
        linkTicks_ = 0;
        channel.RequestReport(kStatusReportRequest);
    }
}

}  // namespace tessaro

// Connecting a session window to an instrument: the link kinds, the set-up after the
// connection, the battery check and closing the link again.

#include "app/ui/application.h"
#include "app/ui/session_link.h"
#include "app/ui/session_window.h"
#include "app/ui/side_bar.h"
#include "app/ui/tab_wnd_system.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/kernel/sync.h"
#include "zcp/zcp_baud.h"

namespace tessaro {

namespace {

constexpr const char* kSessionConnectLogTag = "session";
// Six rounds of the modem's rate search are run before ConnectBtModem gives up and reports that no
// modem was found.
constexpr int kModemBaudTries = 6;
constexpr uint32_t kSocketConnectMs = 3000;
constexpr size_t kRadioPowerByte = 24;
constexpr uint16_t kOldestCurrentFirmware = 391;
constexpr uint16_t kConnectSumaraVersion = 199;
constexpr uint16_t kConnectCompassFeedbackVersion = 202;
// Both this limit and kGpsVersion are compared with "greater than", so 104 itself is still handled
// as having no collection state and 105 is the first version checked for one.
constexpr uint16_t kCollectionStateVersion = 104;
constexpr uint16_t kGpsVersion = 153;
constexpr int kCommandTries = 3;
constexpr uint32_t kGpsRate = 38400;
constexpr int32_t kConnectTrackReference = 20005;
constexpr int32_t kSetupGpsApplication = 20045;
constexpr uint8_t kStatusReportRequest = 15;

// The Bluetooth bridge counts both as a radio link and as a socket link: ConnectSocket first opens
// the socket and then runs the radio request of LinkRadioModem over it.
bool IsRadioLink(uint32_t kind) {
    return kind == kScanLinkRadioModem || kind == kScanLinkBluetoothBridge;
}

bool IsBtModemLink(uint32_t kind) {
    return kind == kScanLinkBluetooth || kind == kScanLinkChosenBtModem;
}

bool IsSocketLink(uint32_t kind) {
    return kind == kScanLinkBluetoothBridge || kind == kScanLinkBluetoothDirect;
}

}  // namespace

// ---- the link ----

bool SessionWindow::OpenPort() {
    // The port driver must exist before this call; Connect creates it when the session has none.
    ComPortDriver* port = session_->SerialPort();
    if (OpenSessionPort(*port, link_)) return true;
    frontEnd_->HideStatus(true);
    ReportSessionPortNotOpened(*port, link_, *frontEnd_, kSessionConnectLogTag);
    return false;
}

bool SessionWindow::SearchBaudRate() {
    ComPortDriver* port = session_->SerialPort();
    if (!port) return false;
    // The old rate is kept because the search changes the port's rate while it tries. After a
    // failed search the port is put back, so the caller can still try the connection at the rate
    // the user chose.
    const uint32_t previous = port->GetBaudRate();
    ZcpBaudSearch search(port, &session_->Client(), Status());
    if (search.Find(&session_->SystemInfo(), previous)) return true;
    port->SetBaudRate(previous);
    return false;
}

void SessionWindow::StoreConnectionSettings() { StoreSessionLink(app_, link_); }

bool SessionWindow::Connect(bool manual) {
    // A driver from an earlier try is used again. After Disconnect with detach the session has
    // none, so a new one is made here.
    if (!session_->SerialPort()) session_->SetSerialPort(std::make_unique<ComPortDriver>());
    const std::string selectedPort = StoredSessionPort(app_);

    // A preset link skips the choice altogether. When the user leaves the choice, the method ends
    // here with no port opened and no settings stored.
    if (hasPreset_) link_ = preset_;
    else if (!ChooseSessionLink(*frontEnd_, selectedPort, manual, link_)) return false;

    const uint32_t kind = link_.linkKind;
    ComPortDriver* port = session_->SerialPort();
    // Socket links open no serial port; ConnectSocket attaches their stream and status channel
    // instead. For the others the port has to be open before the modem and radio steps in the
    // switch below, which talk through it.
    if (!IsSocketLink(kind)) {
        if (!OpenPort()) return false;
        session_->AttachStream(port, true);
        connection_->StatusChannel().Attach(&session_->Client());
        baudText_ = std::to_string(link_.baud);
    }
    frontEnd_->ShowStatusById(session_text::kConnecting, true);
    // Cleared for each new try, so a window that had a radio link before does not keep the mark;
    // StartStatusReports sets it again.
    radioLink_ = false;

    bool linked = true, noneChosen = false;
    switch (kind) {
        case kScanLinkBluetooth: linked = ConnectBtModem(link_.address, manual, &noneChosen); break;
        case kScanLinkChosenBtModem:
            // This kind lets the user pick the device even on an automatic connection, while
            // kScanLinkBluetooth asks only on a manual one.
            linked = ConnectBtModem(link_.address, true, &noneChosen);
            break;
        case kScanLinkRadioModem:
            port->SetFlowControl(true, false);
            linked = LinkRadioModem();
            break;
        case kScanLinkBluetoothBridge:
        case kScanLinkBluetoothDirect:
            linked = ConnectSocket(kind == kScanLinkBluetoothDirect);
            break;
        default: break;
    }
    if (!linked) {
        // "Select a System" closed without a choice is the user's, no failure (a search
        // that did not start was said already).
        if (noneChosen) frontEnd_->HideStatus(true);
        else frontEnd_->FinishStatusById(session_text::kLinkFailed);
        return false;
    }

    // A search that found nothing leaves the port at its old rate: no rate is raised
    // against a silent instrument and it is not searched for a second time below.
    bool searchedInVain = false;
    if (kind == kScanLinkSerialPort && catalog_.fasterBaudRate) {
        if (SearchBaudRate()) session_->Client().NegotiateBaudRate(kFastestRate, port, Status());
        else searchedInVain = true;
        // Read back from the port because the search and the negotiation may both have changed the
        // rate, while link_.baud still holds the one first chosen.
        baudText_ = std::to_string(port->GetBaudRate());
    }
    // A serial link on port 3 is named "COM3". Both socket kinds are named "BT", and their rate
    // text is empty because ConnectSocket cleared it.
    const std::string portName =
        IsSocketLink(kind) ? std::string("BT") : "COM" + std::to_string(link_.port);
    session_->SetConnectionNames(portName, baudText_);

    ICommunicationStream* stream = IsSocketLink(kind)
                                       ? static_cast<ICommunicationStream*>(socket_.get())
                                       : static_cast<ICommunicationStream*>(port);
    // The link is stored only on the two paths that reached an instrument, so a failed try leaves
    // the stored settings as they were.
    if (connection_->Connect(stream, Status())) {
        frontEnd_->HideStatus(false);
        StoreConnectionSettings();
    } else if (kind == kScanLinkBluetooth || kind == kScanLinkRadioModem ||
               kind == kScanLinkBluetoothBridge) {
        frontEnd_->FinishStatusById(session_text::kLinkFailed);
        // The last chance is a rate search, skipped for sockets, which have no baud rate, and
        // after a first search in vain. Find is handed the session's SystemInfo, so a rate found
        // here counts as connected without a second Connect.
        return false;
    } else if (!IsSocketLink(kind) && !searchedInVain && SearchBaudRate()) {
        baudText_ = std::to_string(port->GetBaudRate());
        session_->SetConnectionNames(portName, baudText_);
        frontEnd_->HideStatus(false);
        StoreConnectionSettings();
    } else {
        if (frontEnd_->StatusCancelled()) frontEnd_->HideStatus(true);
        else frontEnd_->FinishStatusById(session_text::kNoSystemFound);
        return false;
    }

    // This only warns and the connection stays: definition version 390 brings the message, 391
    // does not.
    if (session_->SystemInfo().definitionVersion < kOldestCurrentFirmware)
        frontEnd_->Inform(session_text::kOldFirmware, session_text::kWarningCaption, true, {});
    StartStatusReports();
    NotifySession(kSessionDataChanged, 0, 0);
    return true;
}

// Finds the modem's own rate, lets the user pick a device when chooseDevice is set, then dials.
// noneChosen is set only when the user leaves the device list and is not cleared here, so the
// caller must start it at false.
bool SessionWindow::ConnectBtModem(const std::string& address, bool chooseDevice,
                                   bool* noneChosen) {
    frontEnd_->ShowStatusText(Localizer::LoadStringUtf8(session_text::kConnectingModem));
    modem_.Attach(session_->SerialPort(), &session_->Client(), Status());
    IErrorHandler* errors = app_.StatusBridge().GetErrorHandler();
    bool found = false;
    for (int i = 0; i < kModemBaudTries && !found; ++i)
        found = modem_.FindBaudRate(true, kManualBaud);
    if (!found) {
        if (errors) errors->ReportError(0, "Modem not found.");
        frontEnd_->FinishStatusById(session_text::kModemNotFound);
        return false;
    }
    std::string target = address;
    if (chooseDevice) {
        // The status display is taken down while the device list is open and shown again before
        // dialling.
        frontEnd_->HideStatus(false);
        if (!frontEnd_->SelectBtDevice(modem_, &target)) {
            *noneChosen = true;
            return false;
        }
        // Kept in link_ so that StoreConnectionSettings saves the chosen device, not the earlier
        // address, once the connection stands.
        link_.address = target;
        frontEnd_->ShowStatusById(session_text::kConnecting, true);
    }
    if (modem_.Dial(target)) return true;
    if (errors) errors->ReportError(0, "System not found.");
    return false;
}

bool SessionWindow::LinkRadioModem() {
    uint16_t address = 0, channel = 0;
    if (!ParseRadioAddress(link_.address, &address, &channel)) return false;
    // Zeroed first, so a power byte the request leaves unwritten reads as 0 and ends as the
    // default power below.
    uint8_t block[kZcpStatusStateSize] = {};
    if (!RequestRadioLink(connection_->StatusChannel(), session_->Client().Clock(), address,
                          channel, block))
        return false;
    const uint8_t p = block[kRadioPowerByte];
    // Only 10 and 22 are taken over as reported; other values become 19. A reported 22 stays 22,
    // and a 0 gives 19.
    session_->SetRadioTransmitPower(p == 10 || p == 22 ? p : 19, false);
    return true;
}

bool SessionWindow::ConnectSocket(bool direct) {
    // The session must let go of its stream first, because assigning socket_ destroys the previous
    // socket the session may still point to.
    session_->AttachStream(nullptr, false);
    socket_ = std::make_unique<Socket>();
    std::string address = socketAddress_;
    // An address set on the window comes first, then the link's viaAddress, then its own address.
    // On a bridge, link_.address is still needed as the radio address that LinkRadioModem parses.
    if (address.empty()) address = link_.viaAddress.empty() ? link_.address : link_.viaAddress;
    if (!socket_->Connect(address.c_str(), socketChannel_, socketFamily_, kSocketConnectMs))
        return false;
    session_->AttachStream(socket_.get(), false);
    connection_->StatusChannel().Attach(&session_->Client());
    baudText_.clear();
    if (!direct && !LinkRadioModem()) return false;
    // The session now runs over the socket, which this window owns.
    session_->usesConnectionStream = 1;
    session_->ownsStream = 1;
    return true;
}

void SessionWindow::SetLinkSettings(const ScanTableEntry& entry) {
    link_ = entry;
    // Marks the status channel as in use for a link that is handed in, without going through
    // Connect and StartStatusReports.
    if (IsRadioLink(link_.linkKind)) session_->statusChannel = 1;
}

void SessionWindow::StartStatusReports() {
    // Connect calls this for each kind of link; the others leave here with no timer and no report
    // request.
    if (!IsRadioLink(link_.linkKind)) return;
    radioLink_ = true;
    // A radio link offers no firmware update.
    if (const int system = FindTab(kPageSystem); system >= 0)
        if (auto* page = dynamic_cast<TabWndSystem*>(Page(system)))
            page->SetFirmwareLinkHidden(true);
    sideBar_->SetIndicatorBits(kIndicatorBase | kIndicatorRover, true);
    // The timer needs a real window, but statusTimer_ is set with or without one.
    if (IsWindow()) SetTimer(kStatusTimerId, kStatusTimerMs);
    statusTimer_ = true;
    connection_->StatusChannel().RequestReport(kStatusReportRequest);
    session_->statusChannel = 1;
}

bool SessionWindow::GetSiteInfoFromInstrument() {
    return session_->GetSiteInfoFromInstrument(Status()) != 0;
}

// ---- after the connection ----

bool SessionWindow::RunGpsDetection() {
    // Each failure takes the status display down before the message box and returns false, so the
    // caller has nothing more to tell the user.
    const auto fail = [&](uint32_t text) {
        frontEnd_->HideStatus(true);
        frontEnd_->Inform(text, session_text::kGpsErrorCaption, true, {});
        return false;
    };
    if (!gps_) return true;  // no receiver to ask: nothing is changed
    // The connection holds a bare pointer to gps_ only while the gate is in use; every way out
    // below sets it back to null.
    connection_->SetGpsConfigurator(gps_.get());
    if (!connection_->OpenGpsGate(Status())) {
        connection_->SetGpsConfigurator(nullptr);
        return fail(session_text::kGpsNotFound);
    }
    gps_->SetPortRate();
    frontEnd_->ShowStatusById(session_text::kGettingGpsApplication, false);
    const uint32_t application = gps_->DetectApplication();
    const bool enabled = gps_->EnableMessages();
    if (!enabled) {
        // The gate was opened above, so it has to be closed on this failure too before the
        // configurator is taken away.
        connection_->CloseGpsGate();
        connection_->SetGpsConfigurator(nullptr);
        return fail(session_text::kGpsMessagesOff);
    }
    const bool closed = connection_->CloseGpsGate();
    connection_->SetGpsConfigurator(nullptr);
    if (!closed) return fail(session_text::kGpsGateNotClosed);
    SetupModel& setup = session_->Transect().setup;
    ZtsValue value;
    value.SetByte(uint8_t(application));
    setup.SetValue(kSetupGpsApplication, value);
    // The detected application goes into the model first, then StoreSetup runs, and only then is
    // the user setup record sent; sent earlier, the record could lack the new value.
    setup.StoreSetup(session_->SystemInfo().definitionVersion);
    ErrorEntry slot;
    connection_->SendSettings(setup.UserSetupRecord(), slot, Status());
    return true;
}

// With full set, the whole instrument state, recorder list and GPS set-up are read; otherwise only
// the setup and compass records are fetched. Both ways end in ResumeCollection, and every false
// return leaves the status display hidden.
bool SessionWindow::InitAfterConnect(bool full) {
    frontEnd_->ShowStatusById(session_text::kGettingInfo, false);
    const uint16_t version = session_->SystemInfo().definitionVersion;
    TransectList& transects = app_.Transects(1);
    // Missing summaries do not stop the set-up: the user is told, the status text is cleared and
    // the work goes on.
    const auto fetchSummaries = [&] {
        if (session_->FetchSummaries(transects, Status(), true)) return;
        NotifySession(kSessionDataChanged, 0, 0);
        frontEnd_->FinishStatusById(session_text::kNoSummaryUpdate);
        frontEnd_->ShowStatusText({});
    };
    if (full) {
        if (!session_->ReadInstrumentState(Status())) {
            frontEnd_->FinishStatusById(session_text::kNoConfiguration);
            frontEnd_->HideStatus(true);
            return false;
        }
        const ProcessStep ps = session_->GetProcessStep();
        if (version > kCollectionStateVersion) {
            // A step above 1 means the instrument is already under way, so the user is warned and
            // the gap flag set. Step 0 gets the battery check, whose answer is not used here; step
            // 1 gets neither.
            if (ps.step > 1) {
                frontEnd_->HideStatus(false);
                frontEnd_->Inform(session_text::kStillProfiling, session_text::kWarningCaption,
                                  true, {});
                session_->gapFlag = 1;
            }
            if (ps.step == 0) CheckBatteryVoltage();
        }
        ZtsValue reference;
        if (session_->Transect().setup.GetValue(kConnectTrackReference, reference))
            transects.SetReference(int16_t(reference.ToInt32()), true);
        NotifySession(kSessionDataChanged, 0, 0);
        if (!session_->ListRecorderFiles(Status())) {
            frontEnd_->FinishStatusById(session_text::kNoRecorderStatus);
            // The state read above has already changed the session, so its listeners are told even
            // though the set-up ends here.
            NotifySession(kSessionChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
            frontEnd_->HideStatus(true);
            return false;
        }
        NotifySession(kSessionChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
        fetchSummaries();
        // Receiver detection runs only from version 154 on and only at step 0, so it does not
        // disturb an instrument that is under way.
        if (version > kGpsVersion && session_->GetProcessStep().step == 0 && !RunGpsDetection())
            return false;
        NotifySession(kSessionDataChanged, 0, 0);
    } else {
        SetupModel& setup = session_->Transect().setup;
        ErrorEntry slot;
        const auto read = [&](ZtsNamedRecord& record) {
            // Up to three requests for each record; the first answer ends the loop.
            for (int i = 0; i < kCommandTries; ++i)
                if (connection_->GetVariable(record, false, slot, Status())) return true;
            return false;
        };
        if (!read(setup.UserSetupRecord())) {
            frontEnd_->HideStatus(true);
            return false;
        }
        // The compass records are optional, as on the first connection: an instrument
        // without the compass module has neither, and the link is shown sound by the
        // set-up read above.
        for (ZtsNamedRecord* compass :
             {&session_->CompassCalibrationRecord(), &session_->CompassRuntimeRecord()}) {
            // Emptied so that compass values from an earlier read do not pass for this
            // instrument's.
            if (!read(*compass)) compass->record = ZtsRecord();
        }
        setup.LoadFieldSetup(version);
        session_->ReprocessAndNotify();
        fetchSummaries();
        NotifySession(kSessionChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
    }
    const ProcessStep ps = session_->GetProcessStep();
    // Process 1 counts as collecting at any step but 0, process 2 at step 3 only. ResumeCollection
    // gets 1 only when full is set as well; a window that continues a link passes 0.
    const bool collecting = (ps.process == 1 && ps.step != 0) || (ps.process == 2 && ps.step == 3);
    if (!ResumeCollection(0, collecting && full ? 1 : 0)) {
        frontEnd_->FinishStatusById(session_text::kCannotStart);
        frontEnd_->HideStatus(true);
        return false;
    }
    frontEnd_->HideStatus(true);
    return true;
}

bool SessionWindow::CheckBatteryVoltage() {
    return CheckSessionBattery(*frontEnd_, link_.linkKind, connection_->StatusChannel(),
                               session_->Client(), session_->SerialPort(),
                               app_.StatusBridge().GetErrorHandler());
}

bool SessionWindow::StopLink(bool sendStop) {
    // The collector has to stop first. If it cannot, its error is shown and nothing else is
    // touched: recording, timers and indicators stay as they are.
    if (!collector_->Stop(sendStop, Status())) {
        const std::u16string text = catalog_.ErrorText(int32_t(collector_->LastError().code));
        frontEnd_->HideStatus(true);
        frontEnd_->Inform(0, session_text::kWarningCaption, true, Utf16ToUtf8(text));
        return false;
    }
    // Read before StopRecording, which may clear it; TellRecordingEnd needs to know whether a
    // recording was running.
    const bool recorded = session_->recording != 0;
    session_->StopRecording();
    TellRecordingEnd(recorded);
    if (IsWindow()) KillTimer(kDataTimerId);
    dataTimer_ = false;
    StopStatusTimer();
    const int32_t handle = IsWindow() ? int32_t(Handle()) : 0;
    NotifySession(kSessionLinkIndicator, handle, 0);
    NotifySession(kSessionChangedByWindow, handle, 0);
    return true;
}

bool SessionWindow::Disconnect(bool detach) {
    if (detach) {
        // The stream is detached before the port driver is dropped, so the session is not left
        // reading from a port it no longer has. Without detach the driver stays for the next
        // Connect.
        session_->AttachStream(nullptr, false);
        session_->SetSerialPort(nullptr);
    }
    if (IsSocketLink(link_.linkKind) && socket_) {
        // A socket link is let go of entirely: the next window makes its own.
        session_->AttachStream(nullptr, false);
        session_->usesConnectionStream = 0;
        session_->ownsStream = 0;
        socket_.reset();
    }
    return StopLink(false);
}

void SessionWindow::ReleaseBtModem() {
    // Acts only on a Bluetooth modem link whose serial port is still open, so it has to run before
    // Disconnect with detach takes the port away.
    if (!IsBtModemLink(link_.linkKind) || !session_ || !session_->SerialPort()) return;
    if (!session_->SerialPort()->IsOpen()) return;
    modem_.Attach(session_->SerialPort(), &session_->Client(), nullptr);
    modem_.Probe();
}

}  // namespace tessaro

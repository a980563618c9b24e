// The session window's recorder downloads, recorder format, firmware update and the small
// commands that flip a session option or edit its samples.
#include <chrono>
#include <filesystem>

#include "app/ui/application.h"
#include "app/ui/session_link.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "measurement/firmware_update.h"
#include "measurement/recorder_download.h"
#include "measurement/session_edits.h"
#include "platform/kernel/folders.h"
#include "platform/ui/system.h"
#include "zcp/zcp_baud.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

namespace rt = recorder_download_text;

constexpr const char* kSessionRecorderLogTag = "session";
constexpr uint32_t kStringSpeedLost = 25237;
constexpr uint32_t kStringNoDocuments = 29971;
constexpr uint32_t kStringDesktopNotOpened = 29942;

int64_t UtcNowUs() {
    using namespace std::chrono;
    // Microseconds since 2000-01-01 00:00 UTC.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() -
           946684800LL * 1000000;
}

bool IsBluetoothKind(uint32_t kind) {
    return kind == kScanLinkBluetooth || kind == kScanLinkBluetoothDirect;
}

}  // namespace

// Guards the commands that need an instrument. It tells the user itself, so callers just return
// false. It does not test session_; callers do that first.
bool SessionWindow::InstrumentConnected() {
    if (HasLiveLink()) return true;
    Log(LogLevel::Info, kSessionRecorderLogTag, "no instrument is connected to this window");
    frontEnd_->Inform(session_text::kNoInstrument, session_text::kConnectionErrorCaption, true,
                      {});
    return false;
}

// Downloads in four stages: raise the serial rate where that applies, read the files, put the rate
// back, then show the result and open the folder. The return value does not mean that files were
// saved: a cancelled or partly failed download also gives true. False means no session or link, a
// rate that was lost, or no documents folder.
bool SessionWindow::DownloadRecorderFiles(int32_t mode) {
    if (!session_ || !InstrumentConnected()) return false;
    RecorderDownloadRequest request;
    // Mode 2 limits the download to the files marked in the session; any other value leaves the
    // limit off.
    request.selectedOnly = mode == 2;
    request.selected = session_->recorderSelected;
    // Checked before the rate is touched or the progress window shown, so an empty selection costs
    // no more than a message. It returns true because nothing failed.
    if (request.selectedOnly && WantedRecorderFiles(session_->RecorderFiles(), request).empty()) {
        frontEnd_->Inform(rt::kNoFilesSelected, rt::kNoFilesCaption, true, {});
        return true;
    }
    VexLib::CollectionRef node = app_.Settings().Root().GetNode("Connection");
    // A missing key reads as 0 and so counts as a cable.
    const bool cable = node.GetValue("UseBlueTooth", VexLib::Variant::Int(0)).ToInt64() == 0;
    ComPortDriver* port = session_->SerialPort();
    // The rate is a property of a serial port, so a socket link, or a session without a port,
    // skips both the raise here and the return to the old rate below.
    const bool raise = cable && !catalog_.fasterBaudRate && port && !socket_;
    if (raise) {
        frontEnd_->ShowStatusById(session_text::kConnecting, false);
        frontEnd_->ShowStatusText(Localizer::LoadStringUtf8(rt::kFasterBaud));
        session_->Client().NegotiateBaudRate(kFastestRate, port, Status());
        // The outcome of the negotiation is not looked at; the search then settles whether the
        // instrument still answers. If it does not, there is nobody to download from and the
        // method ends here.
        ZcpBaudSearch search(port, &session_->Client(), Status());
        if (!search.Find(&session_->SystemInfo(), 0)) {
            frontEnd_->FinishStatusById(kStringSpeedLost);
            return false;
        }
        // Taken from the port, not from the rate asked for, so that the names and the link
        // indicator show what is really in use even when the raise did not take.
        baudText_ = std::to_string(port->GetBaudRate());
        session_->SetConnectionNames("COM" + std::to_string(link_.port), baudText_);
        NotifySession(kSessionLinkIndicator, WindowArgument(), 0);
        frontEnd_->HideStatus(false);
    }

    request.accessLevel = app_.GetAdminMode();
    request.rawDataDownload = session_->GetRawDataDownload() != 0;
    request.diagnosticsMode = app_.GetDiagnosticsMode() != 0;
    request.documentsFolder = documentsFolder;
    // A clock set on the window replaces the system's; it has to use the same scale, microseconds
    // since 2000.
    request.utcNow = utcClock ? utcClock() : UtcNowUs();
    frontEnd_->ShowProgressById(rt::kDownloading);
    const RecorderDownloadReport report =
        DownloadRecorder(session_->FileSystem(), session_->RecorderFiles(), request, Status());
    // Refused names go to the log and are not shown to the user here.
    for (const std::string& name : report.refused)
        Log(LogLevel::Warning, kSessionRecorderLogTag, "recorder file name refused: %s",
            name.c_str());

    // A port that hung up has no instrument behind it to change speed with.
    const bool linkLost = !report.linkLostOn.empty();
    // Runs before the outcome is examined, so a cancelled or failed download gets the old rate
    // back too.
    if (raise && !linkLost && port->GetBaudRate() != kManualBaud) {
        frontEnd_->ShowStatusById(rt::kOldBaud, false);
        ZcpBaudRateChange change(port, &session_->Client(), Status());
        ErrorEntry error;
        // The instrument changes first and the port follows only if that worked. Switching the
        // port regardless would leave the two ends at different rates. After a failed change the
        // port keeps its rate, and the label below shows that one.
        if (change.Apply(kManualBaud, &error)) port->SetBaudRate(kManualBaud);
        baudText_ = std::to_string(port->GetBaudRate());
        session_->SetConnectionNames("COM" + std::to_string(link_.port), baudText_);
        NotifySession(kSessionLinkIndicator, WindowArgument(), 0);
    }
    using O = RecorderDownloadReport::Outcome;
    if (report.outcome == O::NoFolder) {
        // Without a documents folder nothing was read: say so instead of ending silently.
        frontEnd_->FinishStatusById(kStringNoDocuments);
        return false;
    }
    // A lost link is looked at before the outcome, since it explains the result better than a
    // general failure text.
    if (linkLost) {
        // Said in words, with the file it ended on: the files after it were not read.
        Log(LogLevel::Warning, kSessionRecorderLogTag, "the port hung up during %s",
            report.linkLostOn.c_str());
        frontEnd_->FinishStatusText(Localizer::LoadStringUtf8(rt::kFailedSome) + "\n" +
                                    Localizer::LoadStringUtf8(rt::kLinkGone, report.linkLostOn));
    } else {
        // Whatever is neither failed nor cancelled is reported as complete, so a new Outcome value
        // needs its own branch here.
        frontEnd_->FinishStatusById(report.outcome == O::Failed      ? rt::kFailedSome
                                    : report.outcome == O::Cancelled ? rt::kCancelled
                                                                     : rt::kAllDownloaded);
    }
    // A download that saved nothing leaves nothing to look at in the folder.
    if (report.downloaded.empty()) return true;
    // The folder goes to the desktop's file manager as one argument; nothing is run. A
    // desktop without one is said, with the folder, so that the files can be found.
    if (openFolder) {
        // A handler set on the window takes the folder in place of the desktop, and then the
        // desktop is not tried.
        openFolder(report.folder);
    } else if (!ui::OpenWithDesktop(ui::DesktopTarget::Folder, report.folder)) {
        Log(LogLevel::Info, kSessionRecorderLogTag, "the desktop could not open %s",
            report.folder.c_str());
        frontEnd_->Inform(kStringDesktopNotOpened, session_text::kWarningCaption, true,
                          report.folder);
    }
    return true;
}

bool SessionWindow::FormatRecorder() {
    // The order matters: session_ is tested before it is used, and the user is not asked to
    // confirm a format unless an instrument is there to carry it out.
    if (!session_ || !InstrumentConnected() ||
        !FormatSessionRecorder(*frontEnd_, session_->FileSystem(), Status()))
        return false;
    // The old list describes files that the format removed, so it is read again before the
    // notification lets others look at it.
    session_->ListRecorderFiles(Status());
    frontEnd_->HideStatus(false);
    NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
    return true;
}

// Writes the firmware and then brings the link up again. A Bluetooth link is torn down and
// connected anew; any other link keeps its stream and just repeats the connection over it. A
// declined update returns true, as the session goes on unchanged.
bool SessionWindow::UpdateFirmware() {
    if (!session_ || !InstrumentConnected()) return false;
    // The socket wins when there is one; the session's serial port is used otherwise. Both are
    // cast to the common base so that the two arms of the conditional have one type.
    ICommunicationStream* stream = socket_
                                       ? static_cast<ICommunicationStream*>(socket_.get())
                                       : static_cast<ICommunicationStream*>(session_->SerialPort());
    ErrorEntry error;
    const FirmwareUpdateOutcome outcome = UpdateSessionFirmware(
        this, *frontEnd_, *connection_, stream, session_->SystemInfo(), Status(), &error);
    if (outcome == FirmwareUpdateOutcome::Declined) return true;
    // Refused and Failed end up here. The progress window is still open, and FinishWithError gets
    // the code and text that the update left in error.
    if (outcome != FirmwareUpdateOutcome::Done) {
        FinishWithError(error.code, error.text);
        return false;
    }
    if (IsBluetoothKind(link_.linkKind)) {
        // The instrument restarts: the Bluetooth link is made again from the start.
        session_->AttachStream(nullptr, false);
        session_->SetSerialPort(nullptr);
        // Called after the session has let go of its stream and port, so that the session does not
        // hold on to a link that is being stopped.
        StopLink(false);
        frontEnd_->HideStatus(true);
        return Connect(false);
    }
    frontEnd_->ShowStatusById(session_text::kConnecting, false);
    // A download may have left the port at a higher rate, so it is set back to the manual rate
    // before the new connection. Over a socket a null serial port skips this.
    if (ComPortDriver* serial = session_->SerialPort();
        serial && serial->GetBaudRate() != kManualBaud)
        serial->SetBaudRate(kManualBaud);
    if (!connection_->Connect(stream, Status())) {
        FinishWithError(connection_->LastError().code, connection_->LastError().text);
        return false;
    }
    // Reached once the instrument has answered again; the progress window stays up until this is
    // done.
    InitAfterConnect(true);
    frontEnd_->HideStatus(true);
    return true;
}

void SessionWindow::ToggleRawRecording() {
    if (!session_) return;
    // The flag changes only when the instrument takes the new state.
    session_->SetRawRecordEnable(session_->rawRecord ? 0 : 1, Status());
}

void SessionWindow::ToggleRawDownload() {
    // DownloadRecorderFiles copies this option into its request before it starts reading, so a
    // change takes effect with the next download.
    if (session_) session_->SetRawDataDownload(session_->GetRawDataDownload() ? 0 : 1);
}

void SessionWindow::ToggleRecorderFile(int32_t index) {
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function that does the edit. The same holds for the two methods below.
    if (session_) tessaro::ToggleRecorderFile(*session_, index);
}

void SessionWindow::TrimSamplesBeforeCursor() {
    if (session_) tessaro::TrimSamplesBeforeCursor(*session_);
}

void SessionWindow::CycleTrackReference() {
    // A result of 0 ends the command without a notification, so the views are not refreshed for
    // nothing.
    if (!session_ || tessaro::CycleTrackReference(*session_) == 0) return;
    NotifySession(kSessionDataChanged, 0, 0);
    // This second event carries the window's own argument, as after a recorder format, while the
    // data event before it carries none.
    NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
}

}  // namespace tessaro

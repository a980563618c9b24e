// The stationary session window's recorder: the list of the instrument's recorder files
// and their download into the day folder of the UTC date, and formatting it. The link's rate is not
// changed for the download.
#include <chrono>

#include "app/ui/application.h"
#include "app/ui/session_link.h"
#include "base/log.h"
#include "measurement/firmware_update.h"
#include "measurement/recorder_download.h"
#include "platform/ui/system.h"
#include "stationary/ui/station_session_window.h"

namespace tessaro {

namespace ui = platform::ui;
namespace rt = recorder_download_text;

namespace {

constexpr const char* kStationSessionRecorderLogTag = "stations";
// Tries at reading the file list before ListRecorderFiles gives up.
constexpr int kListAttempts = 3;
constexpr uint32_t kStringNoDocuments = 29971;
constexpr uint32_t kStringDesktopNotOpened = 29942;
// "Please check the connection" under "Connection Error".
constexpr uint32_t kStationRecorderNeedsLink = 25158;
constexpr uint32_t kStationRecorderLinkCaption = 25159;

// The system clock counts from 1970, and 946684800 seconds are the 10957 days from there to 2000.
// At 2000-01-02 00:00 the result is 86400000000; a clock set before 2000 gives a negative number.
int64_t UtcNowUs() {
    using namespace std::chrono;
    // Microseconds since 2000-01-01 00:00 UTC.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() -
           946684800LL * 1000000;
}

}  // namespace

// Both lists are emptied first, so a failure leaves no files and no selection behind. After
// success recorderSelected holds one zero for each file, in the same order; an earlier selection
// is lost with each new listing.
bool StationSessionWindow::ListRecorderFiles() {
    recorderFiles_.clear();
    recorderSelected.clear();
    if (!HasLiveLink()) return false;
    ZfsClient& fs = link_->FileSystem();
    fs.SetErrorHandler(Status());
    ZfsFileList files;
    ZfsListingSummary summary;
    bool ok = false;
    for (int i = 0; i < kListAttempts && !ok; ++i) {
        // Each attempt starts from nothing, so that entries from a listing that broke off are not
        // mixed with those of the next.
        files.clear();
        summary = {};
        ok = fs.EnumFiles("", files, summary);
    }
    if (!ok) return false;
    recorderFiles_ = std::move(files);
    // Sized from the member, because files has been moved from by now.
    recorderSelected.assign(recorderFiles_.size(), 0);
    return true;
}

// True means that the formatting was done, whatever the listing after it gives.
bool StationSessionWindow::FormatRecorder() {
    if (!HasLiveLink()) {
        frontEnd_->Inform(kStationRecorderNeedsLink, kStationRecorderLinkCaption, true, {});
        return false;
    }
    if (!FormatSessionRecorder(*frontEnd_, link_->FileSystem(), Status())) return false;
    // The old list names files that the formatting has removed. If the new listing fails, the
    // window shows an empty list rather than the old one.
    ListRecorderFiles();
    frontEnd_->HideStatus(false);
    NotifySession(kStationEventChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
    return true;
}

// Answers 0 when the link has no open serial port, otherwise the rate that RaiseStationLinkRate
// reports. The function passed to it lets the status window's cancel button be asked about while
// the change is under way.
uint32_t StationSessionWindow::RaiseBaudRate() {
    ComPortDriver* port = link_->Port();
    if (!port || !port->IsOpen()) return 0;
    constexpr uint32_t kChangingRate = 25221;  // "Changing to faster baud rate"
    frontEnd_->ShowStatusById(kChangingRate, true);
    const uint32_t rate = RaiseStationLinkRate(
        *port, link_->Client(), [this] { return frontEnd_->StatusCancelled(); }, Status());
    frontEnd_->HideStatus(false);
    ui::Application::Instance()->ProcessPendingEvents();
    return rate;
}

// Mode 2 takes the selected files; every other value asks for all of them. False comes back only
// without a link or without a folder to write to: a cancelled or partly failed download still
// gives true, and its report is kept in lastDownload_.
bool StationSessionWindow::DownloadRecorderFiles(int32_t mode) {
    if (!HasLiveLink()) {
        frontEnd_->Inform(kStationRecorderNeedsLink, kStationRecorderLinkCaption, true, {});
        return false;
    }
    BusyScope busy(*this);
    // A list already read is used again, which keeps the user's selection. A fresh listing comes
    // with nothing selected.
    if (recorderFiles_.empty()) ListRecorderFiles();
    RecorderDownloadRequest request;
    request.selectedOnly = mode == 2;
    request.selected = recorderSelected;
    // Settled before the progress window appears. The command counts as handled, hence true.
    if (request.selectedOnly && WantedRecorderFiles(recorderFiles_, request).empty()) {
        frontEnd_->Inform(rt::kNoFilesSelected, rt::kNoFilesCaption, true, {});
        return true;
    }
    request.accessLevel = app_.GetAdminMode();
    request.rawDataDownload = rawDataDownload;
    request.diagnosticsMode = app_.GetDiagnosticsMode() != 0;
    request.documentsFolder = documentsFolder;
    // A clock set from outside replaces the system's; the time decides the day folder of the
    // download.
    request.utcNow = utcClock ? utcClock() : UtcNowUs();
    frontEnd_->ShowProgressById(rt::kDownloading);
    const RecorderDownloadReport report =
        DownloadRecorder(link_->FileSystem(), recorderFiles_, request, Status());
    // A refused name is only logged; the other files are not affected, and the outcome is judged
    // separately below.
    for (const std::string& name : report.refused)
        Log(LogLevel::Warning, kStationSessionRecorderLogTag, "recorder file name refused: %s",
            name.c_str());
    using O = RecorderDownloadReport::Outcome;
    // Returns before the folder is opened and before lastDownload_ is replaced, so the report of
    // an earlier download stays.
    if (report.outcome == O::NoFolder) {
        frontEnd_->FinishStatusById(kStringNoDocuments);
        frontEnd_->HideStatus(true);
        return false;
    }
    frontEnd_->FinishStatusById(report.outcome == O::Failed      ? rt::kFailedSome
                                : report.outcome == O::Cancelled ? rt::kCancelled
                                                                 : rt::kAllDownloaded);
    frontEnd_->HideStatus(true);
    lastDownload_ = report;
    // The folder goes to the desktop's file manager as one argument; nothing is run. A
    // desktop without one is said, with the folder, so that the files can be found.
    if (openFolder) {
        // A function set by the owner of the window takes the place of the desktop.
        openFolder(report.folder);
    } else if (!ui::OpenWithDesktop(ui::DesktopTarget::Folder, report.folder)) {
        Log(LogLevel::Info, kStationSessionRecorderLogTag, "the desktop could not open %s",
            report.folder.c_str());
        frontEnd_->Inform(kStringDesktopNotOpened, session_text::kWarningCaption, true,
                          report.folder);
    }
    return true;
}

// Declining the update is the user's choice and gives true. After an update the result is that of
// InitializeInstrument, so true then also means that the instrument is ready again.
bool StationSessionWindow::UpdateFirmware() {
    if (!HasLiveLink()) {
        frontEnd_->Inform(kStationRecorderNeedsLink, kStationRecorderLinkCaption, true, {});
        return false;
    }
    BusyScope busy(*this);
    ErrorEntry error;
    const FirmwareUpdateOutcome outcome =
        UpdateSessionFirmware(this, *frontEnd_, link_->Connection(), link_->Stream(),
                              session_->systemInfo, Status(), &error);
    if (outcome == FirmwareUpdateOutcome::Declined) return true;
    if (outcome != FirmwareUpdateOutcome::Done) {
        FinishStatus(error.code, error.text);
        frontEnd_->HideStatus(true);
        return false;
    }
    // The instrument starts its new firmware at the rate of a port chosen by hand; the
    // link is made again over the same line and the instrument prepared as after a
    // connection.
    frontEnd_->ShowStatusById(session_text::kConnecting, false);
    // A link without a serial port skips this, and a port already at that rate is left alone.
    if (ComPortDriver* port = link_->Port(); port && port->GetBaudRate() != kSessionManualBaud)
        port->SetBaudRate(kSessionManualBaud);
    if (!link_->Connection().Connect(link_->Stream(), Status())) {
        FinishStatus(link_->Connection().LastError().code, link_->Connection().LastError().text);
        frontEnd_->HideStatus(true);
        return false;
    }
    frontEnd_->HideStatus(true);
    return InitializeInstrument(true);
}

bool StationSessionWindow::ToggleRawRecording() {
    if (!HasLiveLink()) {
        frontEnd_->Inform(kStationRecorderNeedsLink, kStationRecorderLinkCaption, true, {});
        return false;
    }
    // The flag changes only when the instrument takes the new state.
    const uint32_t wanted = session_->rawRecordStatus ? 0 : 1;
    // The session's flag is written only after this succeeds, so on failure it still shows the
    // state the instrument is in, and the next try asks for the same change.
    if (!link_->Collector().Commands().SetRawRecordEnable(wanted, Status())) {
        const ErrorEntry& failed = link_->Collector().LastError();
        FinishStatus(failed.code, failed.text);
        frontEnd_->HideStatus(true);
        return false;
    }
    session_->rawRecordStatus = wanted;
    NotifySession(kStationEventChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
    return true;
}

}  // namespace tessaro

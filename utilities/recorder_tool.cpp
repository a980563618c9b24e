#include "utilities/recorder_tool.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/error_entry.h"
#include "base/file.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "utilities/data_folders.h"
#include "zcp/zcp_baud.h"
#include "zcp/zfs_download.h"

namespace tessaro {

namespace {

namespace fs = std::filesystem;

int64_t UtcNowUs() {
    using namespace std::chrono;
    // Microseconds since 2000-01-01 00:00 UTC.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() -
           946684800LL * 1000000;
}

}  // namespace

std::string RecorderSizeText(uint64_t bytes) {
    constexpr uint64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    double value = double(bytes);
    const char* unit = " Bytes";
    if (bytes > kGb || bytes >= (uint64_t(1) << 32)) value /= double(kGb), unit = " GB";
    else if (bytes > kMb) value /= double(kMb), unit = " MB";
    else if (bytes > kKb) value /= double(kKb), unit = " KB";
    char number[48];
    const auto r =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
    return std::string(number, r.ptr) + unit;
}

RecorderTool::RecorderTool(InstrumentSession& session, IUtilitiesFrontEnd& ui,
                           IStatusHandler* status, bool doNotForce, uint32_t linkKind)
    : session_(session), ui_(ui), status_(status), doNotForce_(doNotForce), linkKind_(linkKind) {}

void RecorderTool::Fill() {
    files_.clear();
    ZfsListingSummary summary;
    ZfsClient& fs = session_.FileSystem();
    fs.SetErrorHandler(status_);
    fs.EnumFiles("", files_, summary);
    // The listing's end record carries the count, then the total and the free space.
    total_ = summary.valueB;
    free_ = summary.valueA;
}

std::string RecorderTool::SpaceText() const {
    // A system without a recorder reports no volume at all; one that lists files has a
    // recorder whatever size it reports.
    if (total_ == 0)
        return Localizer::LoadStringUtf8(files_.empty() ? recorder_text::kNoRecorderSpace
                                                        : recorder_text::kSpaceUnknown);
    char percent[24];
    std::snprintf(percent, sizeof percent, "%u%%",
                  unsigned(total_ == 0 ? 0 : free_ * 100 / total_));
    return Localizer::LoadStringUtf8(recorder_text::kTotalSpace) + RecorderSizeText(total_) +
           Localizer::LoadStringUtf8(recorder_text::kFreeSpace) + RecorderSizeText(free_) +
           Localizer::LoadStringUtf8(recorder_text::kFreePercent, percent);
}

bool RecorderTool::RaiseSpeed() {
    ComPortDriver* port = session_.Port();
    ui_.ShowStatusById(recorder_text::kConnecting, true, false, false);
    ShowStatusText(status_, Localizer::LoadStringUtf8(recorder_text::kFasterBaud).c_str());
    ZcpClient& client = session_.Client();
    client.NegotiateBaudRate(kHighestRate, port, status_);
    ZcpBaudSearch search(port, &client, status_);
    if (search.Find(&session_.SystemInfo(), 0)) {
        ui_.CloseStatus();
        return true;
    }
    // The instrument is lost at whatever rate the search ended: back to the usual rate,
    // where it starts after a reset, and say so.
    port->SetBaudRate(kUsualRate);
    ZcpBaudSearch again(port, &client, status_);
    again.TryRates(&kUsualRate, 1, 100, 2, &session_.SystemInfo());
    ui_.ShowFinalMessageById(recorder_text::kLostAfterSpeedUp);
    return false;
}

void RecorderTool::RestoreSpeed(bool downloadShown) {
    ComPortDriver* port = session_.Port();
    if (port->GetBaudRate() == kUsualRate) return;
    // The download's window keeps its list of files for the final message: the change
    // shows in it, and the window stays up for that message.
    ui_.ShowStatusById(recorder_text::kOldBaud, true, false, downloadShown);
    ZcpBaudRateChange change(port, &session_.Client(), status_);
    ErrorEntry error;
    if (change.Apply(kUsualRate, &error)) port->SetBaudRate(kUsualRate);
    if (!downloadShown) ui_.CloseStatus();
}

bool RecorderTool::FetchFile(const ZfsFileEntry& entry, bool* cancelled, std::string* savedAs) {
    std::string partial;
    const RecorderFetch r =
        FetchRecorderFile(session_.FileSystem(), folder_, entry.name, savedAs, &partial);
    if (r == RecorderFetch::Done) return true;
    if (!partial.empty()) {
        keptSomething_ = true;
        // By its name alone, so that the list's line shows it whole: it lies in the
        // folder the final message names.
        const std::string name = fs::path(partial).filename().string();
        ReportStatusError(status_, 1,
                          Localizer::LoadStringUtf8(recorder_text::kKeptPartial, name).c_str());
    }
    if (r == RecorderFetch::Failed && AskAbort(status_, 0)) *cancelled = true;
    return false;
}

RecorderTool::Result RecorderTool::Download(bool all, const std::vector<int>& rows) {
    if (files_.empty()) {
        ui_.Inform(recorder_text::kRecorderEmpty, recorder_text::kCaption, false);
        return Result::Nothing;
    }
    std::vector<const ZfsFileEntry*> wanted;
    if (all) {
        for (const ZfsFileEntry& f : files_) wanted.push_back(&f);
    } else {
        for (int row : rows)
            if (row >= 0 && size_t(row) < files_.size()) wanted.push_back(&files_[size_t(row)]);
        if (wanted.empty()) {
            ui_.Inform(recorder_text::kNoFilesSelected, recorder_text::kNoFilesCaption, true);
            return Result::NoSelection;
        }
    }
    const bool raise = linkKind_ != kScanLinkBluetooth && !doNotForce_ && !session_.OverSocket() &&
                       session_.Port() != nullptr;
    if (raise && !RaiseSpeed()) return Result::InstrumentLost;

    CalendarTime today{};
    TimeToCalendar(utcClock ? utcClock() : UtcNowUs(), &today);
    folder_ = MakeDatedDataFolder(today, documentsFolder);
    if (folder_.empty()) {
        if (raise) RestoreSpeed(false);
        return Result::NoFolder;
    }

    ui_.ShowStatusById(recorder_text::kDownloading, true, true, true);
    session_.FileSystem().SetErrorHandler(status_);
    bool failed = false, cancelled = false;
    std::string linkLostOn;
    keptSomething_ = false;
    for (const ZfsFileEntry* entry : wanted) {
        // A taken name keeps the new file under another: the line names the file as saved.
        std::string savedAs;
        if (FetchFile(*entry, &cancelled, &savedAs)) {
            keptSomething_ = true;
            ShowStatusText(
                status_, (savedAs + Localizer::LoadStringUtf8(recorder_text::kDownloaded)).c_str());
            continue;
        }
        if (cancelled) break;
        failed = true;
        ReportStatusError(
            status_, 1,
            (Localizer::LoadStringUtf8(recorder_text::kUnableToDownload) + " " + entry->name).c_str());
        // A port that hung up ends the download here: nothing after this file can come.
        if (session_.FileSystem().LinkGone()) {
            linkLostOn = entry->name;
            break;
        }
    }
    if (raise && linkLostOn.empty()) RestoreSpeed(true);
    const uint32_t outcome = failed      ? recorder_text::kFailedSome
                             : cancelled ? recorder_text::kCancelled
                                         : recorder_text::kAllDownloaded;
    std::string text = Localizer::LoadStringUtf8(outcome);
    if (!linkLostOn.empty())
        text += "\n" + Localizer::LoadStringUtf8(recorder_text::kLinkGone, linkLostOn);
    // The folder on a line of its own: the window wraps a long line, never cuts it.
    text += "\n" + Localizer::LoadStringUtf8(recorder_text::kFilesAreIn, folder_);
    ui_.ShowFinalMessage(text);
    // A download that kept nothing leaves nothing to look at in the folder.
    if (openFolder && keptSomething_) openFolder(folder_);
    if (!linkLostOn.empty()) return Result::LinkLost;
    return failed ? Result::Failed : cancelled ? Result::Cancelled : Result::Done;
}

bool RecorderTool::Format() {
    // Formatting erases every file: the question carries the warning icon.
    if (!ui_.AskYesNo(recorder_text::kAskFormat, recorder_text::kAskFormatCaption, true))
        return false;
    ui_.ShowStatusById(recorder_text::kFormatting, false, true, false);
    AskAbort(status_, 0);
    ZfsClient& fs = session_.FileSystem();
    fs.SetErrorHandler(status_);
    if (!fs.FormatVolume()) {
        ui_.ShowFinalMessageById(recorder_text::kFormatFailed);
        return false;
    }
    Fill();
    ui_.CloseStatus();
    return true;
}

}  // namespace tessaro

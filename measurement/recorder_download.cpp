/*
 * Runs one download pass over the recorder's file list and gathers the result in a report. The
 * request first narrows the list to pointers into the caller's entries, then the dated folder is
 * made, and nothing is fetched before both have succeeded. After that the entries go one at a
 * time, in list order, through the skip rules, the abort check and the fetch, and a name ends in
 * the list that fits its fate. The outcome is settled last, from those lists and the cancel flag.
 */
#include "measurement/recorder_download.h"

#include <filesystem>

#include "base/data_folder.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/time_base.h"
#include "zcp/zfs_download.h"

namespace tessaro {

namespace download_text = recorder_download_text;

bool SkipRecorderFile(const std::string& name, const RecorderDownloadRequest& request) {
    // At access level 0 raw files pass without the download switch; from level 1 up they need it.
    if (request.accessLevel >= 1 && !request.rawDataDownload &&
        StartsWithNoCase(name.c_str(), "rawData"))
        return true;
    return !request.diagnosticsMode && StartsWithNoCase(name.c_str(), "RiverAdp");
}

std::vector<const ZfsFileEntry*> WantedRecorderFiles(const RecorderFileList& files,
                                                     const RecorderDownloadRequest& request) {
    std::vector<const ZfsFileEntry*> wanted;
    for (size_t i = 0; i < files.size(); ++i) {
        // Flags pair with files by index, so with five files and three flags the last two count as
        // not ticked.
        const bool ticked = i < request.selected.size() && request.selected[i] != 0;
        if (!request.selectedOnly || ticked) wanted.push_back(&files[i]);
    }
    return wanted;
}

RecorderDownloadReport DownloadRecorder(ZfsClient& fileSystem, const RecorderFileList& files,
                                        const RecorderDownloadRequest& request,
                                        IStatusHandler* status) {
    RecorderDownloadReport report;
    const std::vector<const ZfsFileEntry*> wanted = WantedRecorderFiles(files, request);
    // An empty recorder without selectedOnly passes this test and ends as Done with empty lists.
    if (request.selectedOnly && wanted.empty()) {
        report.outcome = RecorderDownloadReport::Outcome::NoSelection;
        return report;
    }
    CalendarTime today{};
    TimeToCalendar(request.utcNow, &today);
    report.folder = MakeDatedDataFolder(today, request.documentsFolder);
    std::error_code ec;
    // A documents folder that is not there leaves nothing to write into.
    if (report.folder.empty() || !std::filesystem::is_directory(report.folder, ec)) {
        report.outcome = RecorderDownloadReport::Outcome::NoFolder;
        return report;
    }
    fileSystem.SetErrorHandler(status);
    bool cancelled = false;
    for (const ZfsFileEntry* entry : wanted) {
        if (SkipRecorderFile(entry->name, request)) {
            report.skipped.push_back(entry->name);
            continue;
        }
        if (AskAbort(status, 0)) {
            cancelled = true;
            break;
        }
        std::string savedAs;
        const RecorderFetch r = FetchRecorderFile(fileSystem, report.folder, entry->name, &savedAs);
        if (r == RecorderFetch::Done) {
            report.downloaded.push_back(savedAs);
            ShowStatusText(
                status, (savedAs + Localizer::LoadStringUtf8(download_text::kDownloaded)).c_str());
            continue;
        }
        // A fetch that failed while an abort is pending counts as cancelled, so its name enters no
        // list and no error is reported.
        if (r == RecorderFetch::Failed && AskAbort(status, 0)) {
            cancelled = true;
            break;
        }
        (r == RecorderFetch::Refused ? report.refused : report.failed).push_back(entry->name);
        ReportStatusError(
            status, 1,
            (Localizer::LoadStringUtf8(download_text::kUnableToDownload) + " " + entry->name)
                .c_str());
        if (r == RecorderFetch::Failed && fileSystem.LinkGone()) {
            report.linkLostOn = entry->name;
            break;
        }
    }
    using O = RecorderDownloadReport::Outcome;
    // Failure outranks cancellation: one failed file followed by an abort gives Failed, not
    // Cancelled.
    const bool anyFailed = !report.failed.empty() || !report.refused.empty();
    report.outcome = anyFailed ? O::Failed : cancelled ? O::Cancelled : O::Done;
    return report;
}

}  // namespace tessaro

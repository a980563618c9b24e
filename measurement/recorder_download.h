// Downloading the files of the instrument's recorder from a measurement session into
// the day folder of the UTC date ("<documents>/Bravik Data/YYYY_MM_DD/"), without the
// windows: which files go (all, or the ticked ones), which are skipped, and what
// happened to each.
//
// Skipped: "rawData*" files (case ignored) at access level 1 or higher unless the raw
// data download is on, "RiverAdp*" files unless the diagnostics mode is on. Names are
// the instrument's: a name that is no plain file name is refused and reported, never
// written. Each file is fetched whole into a new "<name>.part" and moved to its name once
// complete, never over a file already in the folder (FetchRecorderFile: a taken name
// keeps the new file as "<stem>(n)<ext>", the name listed in the report);
// a failed file is reported to the status handler's error handler and the download goes
// on; the status handler's abort (checked before each file and after a failed one)
// stops it, and so does a link whose port hung up (the report names the file).
//
// User-interface thread; the client and the status handler are borrowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/handlers.h"
#include "zcp/zfs_client.h"

namespace tessaro {

namespace recorder_download_text {
inline constexpr uint32_t kNoFilesSelected = 25219;
inline constexpr uint32_t kNoFilesCaption = 25220;
inline constexpr uint32_t kFasterBaud = 25221;
inline constexpr uint32_t kDownloading = 25222;
inline constexpr uint32_t kUnableToDownload = 25223;
inline constexpr uint32_t kDownloaded = 25224;
inline constexpr uint32_t kOldBaud = 25225;
inline constexpr uint32_t kFailedSome = 25226;
inline constexpr uint32_t kCancelled = 25227;
inline constexpr uint32_t kAllDownloaded = 25228;
// "The system's port hung up while %1 was read: ..." (the file the link was lost on).
inline constexpr uint32_t kLinkGone = 25252;
}  // namespace recorder_download_text

struct RecorderDownloadRequest {
    bool selectedOnly = false;      // mode 2: only the entries whose flag is set
    std::vector<int32_t> selected;  // one flag per recorder entry (missing: not ticked)
    int accessLevel = 0;
    bool rawDataDownload = false;
    bool diagnosticsMode = false;
    std::string documentsFolder;  // empty: the user's
    int64_t utcNow = 0;           // microseconds since 2000-01-01 UTC
};

struct RecorderDownloadReport {
    enum class Outcome { NoSelection, NoFolder, Done, Failed, Cancelled };
    Outcome outcome = Outcome::Done;
    std::string folder;  // the day folder (ends in '/')
    std::vector<std::string> downloaded, skipped, refused, failed;
    // The file during which the link's other end went (its port hung up); empty while
    // the link held. The download ends with that file: nothing after it can be read.
    std::string linkLostOn;
};

// True when the file is left out under the request's skip rules.
bool SkipRecorderFile(const std::string& name, const RecorderDownloadRequest& request);
// The files the request takes, in list order (empty for mode 2 without a ticked file).
std::vector<const ZfsFileEntry*> WantedRecorderFiles(const RecorderFileList& files,
                                                     const RecorderDownloadRequest& request);

// Downloads what the request takes. The status handler gets each file's
// "<name> successfully downloaded" line and, through its error handler, "Unable to
// download file<name>" for a failure (a refused name likewise). NoSelection and NoFolder
// read nothing.
RecorderDownloadReport DownloadRecorder(ZfsClient& fileSystem, const RecorderFileList& files,
                                        const RecorderDownloadRequest& request,
                                        IStatusHandler* status);

}  // namespace tessaro

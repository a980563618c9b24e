// RecorderTool: what the recorder dialog does, without the dialog. It lists the files of
// the instrument's recorder with the volume's total and free space, downloads all or some
// of them into the day folder of the UTC date, and formats the recorder.
//
// A download raises the link to at most 460800 baud (unless the link runs through a
// Bluetooth serial modem or the do-not-force box is ticked), finds the instrument again,
// fetches each file into "<name>.part" and renames it to the name once it is complete,
// brings the link back to 57600, shows the final message with the folder the files went
// to and opens the folder in the desktop's file manager when anything was kept there. A
// link whose port hung up ends the download at once, said in the final message. Cancel in the progress window
// stops the file being read at once. What arrived of a file that failed or was cancelled
// is kept as "<name>.partial" and named in the progress window's list. File names
// come from the instrument: only a plain name (no folder parts, no "..", no control
// characters) is fetched; any other is reported as a failed file.
//
// User-interface thread only; the session, the front end and the status handler are not
// owned and must outlive the tool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/data_folder.h"
#include "base/handlers.h"
#include "measurement/recorder_download.h"
#include "utilities/instrument_connector.h"
#include "utilities/instrument_session.h"
#include "zcp/zfs_client.h"

namespace tessaro {

namespace recorder_text {
inline constexpr uint32_t kCaption = 25215;
inline constexpr uint32_t kDownloadAll = 25216;
inline constexpr uint32_t kDownloadSelected = 25217;
inline constexpr uint32_t kFormat = 25218;
// The download's texts (25219 to 25228) are the session window's.
using namespace recorder_download_text;
inline constexpr uint32_t kAskFormat = 25229;
inline constexpr uint32_t kAskFormatCaption = 25230;
inline constexpr uint32_t kFormatting = 25231;
inline constexpr uint32_t kTotalSpace = 25232;
inline constexpr uint32_t kFreeSpace = 25233;
inline constexpr uint32_t kFreePercent = 25234;
inline constexpr uint32_t kFileName = 25235;
inline constexpr uint32_t kFileSize = 25236;
inline constexpr uint32_t kLostAfterSpeedUp = 25237;
inline constexpr uint32_t kConnecting = 26912;
inline constexpr uint32_t kFormatFailed = 26914;
inline constexpr uint32_t kKeptPartial = 25238;
inline constexpr uint32_t kFilesAreIn = 25239;
inline constexpr uint32_t kRecorderEmpty = 25240;
inline constexpr uint32_t kNoRecorderSpace = 25241;
inline constexpr uint32_t kSpaceUnknown = 25242;
}  // namespace recorder_text

// "%.2f GB" above 2^30 bytes (or from 2^32), "%.2f MB" above 2^20, "%.2f KB" above 1024,
// else "%.2f Bytes"; the number is locale-independent.
std::string RecorderSizeText(uint64_t bytes);
// True for a name that may become a file in the day folder (IsPlainFileName).
inline bool IsPlainRecorderName(const std::string& name) { return IsPlainFileName(name); }

class RecorderTool {
public:
    static constexpr uint32_t kHighestRate = 460800;
    static constexpr uint32_t kUsualRate = 57600;

    // LinkLost: the link's port hung up during a file; the download ended with it.
    enum class Result { Nothing, NoSelection, InstrumentLost, NoFolder, Done, Failed, Cancelled, LinkLost };

    RecorderTool(InstrumentSession& session, IUtilitiesFrontEnd& ui, IStatusHandler* status,
                 bool doNotForce, uint32_t linkKind);

    // Lists the recorder's root folder; whatever arrived is kept (a failure has been
    // reported by the client).
    void Fill();
    const ZfsFileList& Files() const { return files_; }
    uint64_t TotalSpace() const { return total_; }
    uint64_t FreeSpace() const { return free_; }
    // "Total Space:<size>     Free Space:<size> (<n>% Free)"; a volume of no size says
    // there is no recorder, or, when the listing holds files, that its size is unknown.
    std::string SpaceText() const;

    // all: every listed file; else the rows (positions in the list, ascending). An empty
    // recorder is said to be empty.
    Result Download(bool all, const std::vector<int>& rows);
    // Asks first; on success the list is filled again. False when not formatted.
    bool Format();

    // The documents folder the day folders go under (empty: the user's), the clock of
    // the UTC date (microseconds since 2000) and what opens the folder at the end.
    std::string documentsFolder;
    int64_t (*utcClock)() = nullptr;
    std::function<void(const std::string& folder)> openFolder;
    // The day folder of the last download.
    const std::string& LastFolder() const { return folder_; }

private:
    bool RaiseSpeed();
    void RestoreSpeed(bool downloadShown);
    // The name the file was saved under goes to savedAs.
    bool FetchFile(const ZfsFileEntry& entry, bool* cancelled, std::string* savedAs);

    InstrumentSession& session_;
    IUtilitiesFrontEnd& ui_;
    IStatusHandler* status_;
    bool doNotForce_;
    uint32_t linkKind_;
    ZfsFileList files_;
    uint64_t total_ = 0;
    uint64_t free_ = 0;
    std::string folder_;
    bool keptSomething_ = false;  // a file or a partial file of this download is in folder_
};

}  // namespace tessaro

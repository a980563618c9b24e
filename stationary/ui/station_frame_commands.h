// StationFrameCommands: the stationary main frame's commands that make session windows
// or act on files: open ".sta" measurement files (the dialog, one path, the recent
// files, the file manager), load ".ctd" casts into the current window, connect to an
// instrument in a new window (automatic or manual choice of the link) and compress the
// open measurements' files into a ".zip" archive. It sets the frame's hooks of these
// commands and takes them back.
//
// User-interface thread only; the application, the frame, the container and the
// catalogue outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

class Application;
class CMainFrame;
class StationSessionWindow;

namespace station_open_text {
inline constexpr uint32_t kErrorCaption = 27031;
inline constexpr uint32_t kFileMissing = 27034;
// "%1 is a folder, not a file."
inline constexpr uint32_t kPathIsFolder = 27867;
// The text for a path that names no file to open: a folder, or nothing at all.
std::string NotAFileText(const std::string& path);
inline constexpr uint32_t kMemoryFull = 27035;
inline constexpr uint32_t kPreviousFileOpen = 27076;
inline constexpr uint32_t kAlreadyStarted = 27077;
inline constexpr uint32_t kContinueIncomplete = 27072;
inline constexpr uint32_t kSelectFiles = 27233;
inline constexpr uint32_t kSaveTitle = 27237;
inline constexpr uint32_t kStationFiles = 27238;
inline constexpr uint32_t kCtdFiles = 27244;
inline constexpr uint32_t kWarningCaption = 27068;
// "%1" the archive, "%2" why it could not be written.
inline constexpr uint32_t kArchiveFailed = 29972;
// Sent to the frame when a measurement has ended: its discharge summary report.
inline constexpr int32_t kSummaryReportCommand = 27253;
}  // namespace station_open_text

class StationFrameCommands {
public:
    // From this share of memory in use on, no file is opened.
    static constexpr int kMemoryRefusePercent = 91;
    static constexpr const char* kFilesNode = "Files";
    static constexpr const char* kDefaultPathKey = "DefaultPath";
    static constexpr const char* kStationFilter = "(*.sta)|*.sta|";
    static constexpr const char* kCtdFilter = "(*.ctd)|*.ctd|";
    static constexpr const char* kMemoryText =
        "Memory usage is 90%. Please open other files later.";

    StationFrameCommands(Application& app, CMainFrame& frame, StationWindowContainer& container);
    ~StationFrameCommands();
    StationFrameCommands(const StationFrameCommands&) = delete;
    StationFrameCommands& operator=(const StationFrameCommands&) = delete;

    // The frame's hooks refer to this object: while the frame lives on, Uninstall before
    // destroying it (the program's frame goes first, with its hooks).
    void Install();
    void Uninstall();

    // Tests give the memory load (percent) instead of the machine's.
    void SetMemoryLoad(std::function<int()> load) { memoryLoad_ = std::move(load); }
    // Tests answer the open dialogs (the chosen paths; empty: cancelled).
    std::function<std::vector<std::string>(const std::string& filter, bool multiple)> askFiles;

    // 1 when a window was opened or the file was loaded into the current one.
    int OpenDataFile(const std::string& path, bool intoActiveSession, bool lastOfGroup);
    void OpenMeasurementFiles();
    void OpenCtdFiles();
    // The new window when it connected, else null (the window is closed).
    StationSessionWindow* NewConnection(bool manual);
    // The files of the open measurements (each data file with its side files).
    std::vector<std::string> CollectOpenFiles();
    // Packs the files under unique bare names into the archive the user names (proposed:
    // ArchiveName of the local time, in the first file's folder). False when cancelled
    // or when the archive could not be written (the user was told; nothing is left).
    bool CompressFiles(const std::vector<std::string>& files);
    // "%d.%02d.%02d_%02d.%02d.%02d.zip".
    static std::string ArchiveName(const CalendarTime& local);
    // Tests set the clock, answer the save dialog (folder, proposed name -> path) and
    // take the folder the desktop would open.
    std::function<CalendarTime()> clock;
    std::function<std::string(const std::string& folder, const std::string& proposed)> askSave;
    std::function<void(const std::string& folder)> openFolder;

    // The chosen paths in the order they are opened: by their bytes (upper case first).
    static std::vector<std::string> SortForOpening(std::vector<std::string> paths);

private:
    std::vector<std::string> AskFiles(uint32_t descriptionId, const char* filter, bool multiple);
    StationSessionWindow* ActiveWindow();
    bool StillOpen(const IStationSessionWindow* window);

    Application& app_;
    CMainFrame& frame_;
    StationWindowContainer& container_;
    std::function<int()> memoryLoad_;
    bool installed_ = false;
};

}  // namespace tessaro

// FileOpener: how the main frame turns a file the user names into an open measurement
// or an added piece of data. Every route (the open dialogs of data files, CTD casts,
// loop and SMBA test files, "OpenDataFile", the recent files, the file manager) ends in
// OpenFile, which checks the file and the machine, hands the file to the session-window
// container and runs the follow-ups of its kind: the loop results, the SMBA results
// (which may chain to the next SMBA file), a CTD cast added to the measurement. The
// shapefile dialog and the quick-start document are here too.
//
// The results dialogs are reached through Application::SessionDialogs(); while a hook
// is empty its follow-up is skipped. User-interface thread only; the application, the
// frame and the container outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/session_window_container.h"

namespace platform::ui {
class Window;
}

namespace tessaro {

class Application;
class CMainFrame;

namespace open_text {
inline constexpr uint32_t kErrorCaption = 27031;
inline constexpr uint32_t kFileMissing = 27034;
// A path that exists but is no regular file (a folder, a named pipe, a device): "%1".
inline constexpr uint32_t kNotAFile = 29936;
// The desktop has no program for a file or folder handed to it: "%1" the path.
inline constexpr uint32_t kDesktopNotOpened = 29942;
inline constexpr uint32_t kQuickStartCaption = 26759;
inline constexpr uint32_t kMemoryFull = 27035;
inline constexpr uint32_t kWarningCaption = 27068;
inline constexpr uint32_t kSmbaOpen = 27097;
inline constexpr uint32_t kSmbaRestart = 27099;
inline constexpr uint32_t kLoopOpen = 27166;
inline constexpr uint32_t kSelectFiles = 27233;
inline constexpr uint32_t kDataFiles = 27234;
inline constexpr uint32_t kGisFiles = 27235;
inline constexpr uint32_t kCtdFiles = 27241;
inline constexpr uint32_t kMapUnreadable = 29905;
}  // namespace open_text

// "ShowQuickStart": the program's "QuickStart.pdf" from its folder, opened by the
// desktop. A missing guide is told over owner; false then, or when the desktop could not
// open it.
bool OpenQuickStartGuide(Application& app, platform::ui::Window* owner);

class FileOpener {
public:
    // Above this share of memory in use no file is opened.
    static constexpr int kMemoryLimitPercent = 90;
    static constexpr const char* kFilesNode = "Files";
    static constexpr const char* kDefaultPathKey = "DefaultPath";
    static constexpr const char* kDefaultGisPathKey = "DefaultGisPath";
    static constexpr const char* kDataFilter = "(*.tsd;*.tsdr)|*.tsd;*.tsdr|";
    static constexpr const char* kQuickStartFile = "QuickStart.pdf";

    FileOpener(Application& app, CMainFrame& frame, SessionWindowContainer& container);

    // Sets the frame's hooks of the open commands; Uninstall takes them back.
    void Install();
    void Uninstall();

    // Tests give the memory load (percent; -1 unknown) instead of the machine's.
    void SetMemoryLoad(std::function<int()> load) { memoryLoad_ = std::move(load); }
    // What the device scanner does the first time a file is opened in the process.
    void SetScannerStop(std::function<void()> stop) { stopScanner_ = std::move(stop); }

    // True when a session window took the file.
    bool OpenFile(const OpenRequest& request);
    void OpenDataFiles();
    void OpenGisShapeFile();
    void OpenCtdFiles();
    void LoadLoopMethodFile();
    void LoadSmbaMethodFile();
    bool ShowQuickStart();

    // The chosen data files in the order they are opened (UTF-16 code-unit order, which
    // for UTF-8 texts is their byte order).
    static std::vector<std::string> SortForOpening(std::vector<std::string> paths);

    bool SmbaNextPending() const { return smbaNextPending_; }
    bool SmbaAnalysisDone() const { return smbaAnalysisDone_; }

private:
    // The dialog over the folder of the settings key; the chosen paths (empty: cancelled,
    // the key unchanged).
    std::vector<std::string> AskFiles(uint32_t descriptionId, const char* filter,
                                      const char* folderKey, bool multiple);
    void RunLoopResults(Session& session);
    void RunSmbaResults(Session& session);
    void AverageSmbaResults();

    Application& app_;
    CMainFrame& frame_;
    SessionWindowContainer& container_;
    std::function<int()> memoryLoad_;
    std::function<void()> stopScanner_;
    bool smbaNextPending_ = false;
    bool smbaAnalysisDone_ = false;
    std::string smbaNextFile_;
    bool installed_ = false;
};

}  // namespace tessaro

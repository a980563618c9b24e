// HostMgr: the file manager's tool window, "Bravik File Manager" (650 x 450, owned by
// the main frame and centred over it). It shows the file manager of this program: a
// folder field with Browse (starting at the recordings folder), a report list of the
// measurement files below the folder (name, day folder, date, size, site name; several
// may be chosen) and the buttons Open and Compress; a double click opens. The chosen
// files reach the frame through the callback as one text, the paths joined by "|",
// ending in "[zip]" to compress them.
//
// Closing the window only hides it: the next show brings it back with its content.
// The "Culture" property (the user's language as a culture code) is kept for the
// file manager's texts. Keys pressed in the window stay in it.
//
// Lifecycle: constructed once for the run of the program -> CreateToolWindow (first
// show) -> Run (each show) -> hidden by close, shown again ... -> Shutdown -> destroyed.
// User-interface thread only. A callback may hide the window but must not delete it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/file_manager_model.h"
#include "platform/ui/window.h"

namespace tessaro {

class CMainFrame;
class IFrameHost;

class HostMgr : public platform::ui::Window {
public:
    // Receives the chosen-files text and the context given to Run.
    using FilesCallback = std::function<void(const std::string& files, void* context)>;

    static constexpr const char* kTitle = "Bravik File Manager";
    static constexpr platform::ui::Rect kInitialRect{50, 50, 700, 500};
    static constexpr int kFolderLabel = 2001;
    static constexpr int kFolderEdit = 2002;
    static constexpr int kBrowse = 2003;
    static constexpr int kFileList = 2004;
    static constexpr int kOpen = 2005;
    static constexpr int kCompress = 2006;
    // Columns of the file list.
    enum Column { kColName, kColDayFolder, kColDate, kColSize, kColSite, kColumnCount };

    // extensions: the program's measurement files ("TQL/.tsd/.tsdr": the product's
    // abbreviation, then the extensions), the files listed.
    explicit HostMgr(std::string extensions = kFileManagerExtensions);
    ~HostMgr() override;

    // The file manager is part of the program: always there.
    bool CheckComponents() const { return true; }
    // Creates the tool window over owner the first time; true when it exists.
    bool CreateToolWindow(platform::ui::Window* owner);
    // Shows the file manager and connects the callback; true when the window is shown.
    bool Run(FilesCallback callback, void* context);
    // "Culture" is the only property; false for another name or before the first show.
    bool SetProperty(const std::string& name, const std::string& value);
    void Shutdown();
    // Hides the window as the user's close does.
    void HideAsClosed() { OnClose(); }

    const std::string& Culture() const { return culture_; }
    const std::string& Extensions() const { return extensions_; }
    bool HiddenByClose() const { return hiddenByClose_; }
    // How many times the file manager's content was built (once per window).
    int ExplorerCount() const { return explorerCount_; }
    // True while the window or one of its controls has the focus.
    bool HasFocusWithin() const { return IsWindow() && IsVisible() && HasFocus(); }

    // The folder shown (the recordings folder until the user picks another).
    void SetFolder(const std::string& folder);
    const std::string& Folder() const { return folder_; }
    void Refresh();
    const std::vector<FileManagerEntry>& Entries() const { return entries_; }
    // What Open and Compress do with the selected rows.
    void ChooseSelected(bool compress);

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnClose() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    bool OnKey(const platform::ui::KeyEvent& e) override;

private:
    void CreateExplorer();
    // The controls' and list heads' texts in the current language.
    void ApplyTexts();
    void Browse();

    std::string extensions_;
    std::string culture_ = "en-US";
    bool started_ = false;
    bool hiddenByClose_ = false;
    bool explorerMade_ = false;
    int explorerCount_ = 0;
    FilesCallback callback_;
    void* context_ = nullptr;
    std::string folder_;
    std::vector<FileManagerEntry> entries_;
};

// The frame's answer to the file manager's text: every path is checked first (a
// refused one is named in a message box over owner and left out); then the paths go
// to open, one at a time, or all together to compress. Answers the paths taken.
struct FileManagerActions {
    std::string extensions = kFileManagerExtensions;  // what may be opened
    std::function<void(const std::string& path)> open;
    std::function<void(const std::vector<std::string>& paths)> compress;
};
std::vector<std::string> HandleFileManagerFiles(platform::ui::Window* owner,
                                                const std::string& text,
                                                const FileManagerActions& actions);

// The frame's show command of the file manager: creates the tool window over the frame
// once, shows it with the frame's OnFileManagerFiles as the receiver of the chosen
// files and sets "Culture" to the language's culture code.
bool ShowFileManager(CMainFrame& frame, HostMgr& host, int language);
// Gives the frame the file manager: the hook of its show command (Ctrl+M) and the
// services that set the culture, tell the focus and hide the window. Both outlive the
// frame's use of them.
void ConnectFileManager(CMainFrame& frame, HostMgr& host, IFrameHost& app);

}  // namespace tessaro

// CMainFrame: the one top-level window of Tessaro. Across its top runs a band with
// the main toolbar, the strip of session tabs (one per open measurement window,
// hidden while none is open) and the second toolbar ("Close this window"); below the
// band a splitter holds the session-window container above the discharge summary
// window; the discharge tool window docks at the right edge. The frame runs the
// window commands of its buttons, keys and menus and the 42 named commands, and is
// the first filter of the message loop.
//
// Operations whose windows or dialogs come later (the connection and file commands,
// the program dialogs, the reports, the session windows) are reached through hooks
// and through ISessionWindowContainer; while a hook is not set its operation is not
// yet available and the command does nothing (still counted as handled).
//
// Lifecycle: constructed by its host (the application object, through IFrameHost) ->
// CreateFrame (placement from the settings node "WP") -> running -> destroyed
// (placement stored, quit posted) -> deleted. Tablet mode is fixed before construction.
// User-interface thread only; the host owns the frame and outlives it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_registry.h"
#include "app/ui/frame_commands.h"
#include "app/ui/frame_host.h"
#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "base/ui/draw_help.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/application.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "reports/moving_boat_exports.h"

namespace tessaro {

class FramePane;

// Runs one frame operation for the frame: text and value are the operation's
// argument (a path, a proposed period); the answer is the operation's result (the
// chosen period for kAskCyclePeriod, 0 when cancelled).
using FrameHook = std::function<int(const std::string& text, int value)>;

// The services of the file manager, which is not part of the frame yet.
struct FrameServices {
    std::function<void(const std::string&)> setFileManagerCulture;
    std::function<bool()> fileManagerHasFocus;
    // Stops the background device search; run when the frame is destroyed, before the
    // windows and objects the search reports to go. Empty while no command starts one.
    std::function<void()> stopDeviceScanner;
    // Hides the file manager's tool window as its close does.
    std::function<void()> hideFileManager;
    // A program whose views read another catalogue than the frame's: told the chosen
    // language (after the frame's catalogue switched), and told whenever the frame's
    // catalogue notifies its listeners of changed display settings.
    std::function<void(int)> languageChanged;
    std::function<void()> displayChanged;
    // Empties the discharge summary's post-processing page (before an archive is
    // unpacked); empty while the program has no summary window.
    std::function<void()> clearPostProcessingSummary;
    // Told the access level the administrator mode dialog left, so windows that offer
    // more at a higher level follow it at once.
    std::function<void(int)> adminLevelChanged;
};

class CMainFrame : public SwcEventHandler,
                   public platform::ui::Window,
                   public platform::ui::IMessageFilter,
                   public platform::ui::IIdleHandler,
                   public ICommandHandler {
public:
    // Posted to the frame to close it as the title bar's close does.
    static constexpr uint32_t kMsgCloseRequest = platform::ui::kMsgUser + 1;
    // Switches the tablet placement between normal and maximized.
    static constexpr uint32_t kMsgToggleTabletMaximize = 1678;
    static constexpr int kCommandRestart = 42;
    static constexpr int kTabStripId = 1101;
    static constexpr int kMainToolBarId = 205;
    static constexpr int kSecondToolBarId = 207;
    static constexpr int kCycleTimerId = 1120;
    static constexpr int kTabHeight = 22;
    static constexpr int kSummaryHeight = 230;  // the splitter bar starts this far above the bottom
    static constexpr int kToolWindowWidth = 260;
    static constexpr int kMinimumWidth = 640;  // at least; wider when the toolbars need it
    static constexpr int kMinimumHeight = 480;
    static constexpr int kTabletToolBarIndent = 50;
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMaximized = 3;
    static constexpr int kAdminCycling = 16;  // the access level session cycling needs
    static constexpr int kSessionEventViewSelection = 12;

    explicit CMainFrame(IFrameHost& app);
    ~CMainFrame() override;

    // Creates the window, its children and applies the stored placement.
    bool CreateFrame();
    // Asks the frame to close once the running message is done.
    void PostClose() { PostMessage(kMsgCloseRequest); }
    // The same for a stop signal (Ctrl-C, kill): nothing is asked or told on the way, so
    // the program ends without a hand at the window.
    void PostStopClose() {
        stopClose_ = true;
        PostClose();
    }

    // The program the frame belongs to.
    const ProgramProfile& Profile() const { return app_.Profile(); }

    // ---- where the later windows plug in ----
    void SetSessionWindows(ISessionWindowContainer* container);
    ISessionWindowContainer* SessionWindows() const { return container_; }
    void SetHook(FrameOp op, FrameHook hook);
    void SetServices(FrameServices services) { services_ = std::move(services); }
    const FrameServices& Services() const { return services_; }
    // True when the operation is built into the frame or its hook is set.
    bool IsAvailable(FrameOp op) const;
    // The toolbar buttons of operations not yet available are shown disabled; run again
    // whenever a hook is set.
    void UpdateCommandStates();
    // A key, menu item or named command whose operation is not yet available is
    // answered "not available yet" on the log channel, once per operation.
    bool ToldUnavailable(FrameOp op) const { return toldUnavailable_[static_cast<size_t>(op)]; }

    // ---- commands ----
    // ICommandHandler: the 42 named commands; 1 for a listed number, 0 for any other.
    int OnCommand(int number, VexLib::CollectionData* arguments) override;
    // A window command (button, key, menu item); true when the frame handles it.
    bool RunWindowCommand(int id);
    // Named command 42 "hRestart": the other user-interface mode is stored for the next
    // start, the application is asked to restart, and the frame closes.
    void ToggleUiModeAndRestart();
    void ToggleDischargeToolWindow();
    void ToggleDischargeSummaryWindow();
    // The stationary program's Ctrl+S: the summary is hidden, never shown.
    void HideDischargeSummaryWindow();
    // Command 32866 (Ctrl+Shift+C): the pitch and roll statistics of the active window's
    // measurement in a message box "Compass Statistics"; nothing without an active
    // window, a session or samples. Always 0.
    int ShowCompassStatistics();
    void CloseActiveSession();
    void ActivateNextSession(int step);
    void SelectSessionTab(int index);
    void ShowNextTabPage(int step);
    void ToggleSessionCycling();
    // The file manager's chosen files ("a|b", "a|b[zip]"): each path checked, then
    // opened through kOpenFile (and the file manager hidden) or handed together, joined
    // by "|", to kCompressActiveFiles.
    void OnFileManagerFiles(const std::string& text);
    // Opens every ".adp" file of the folder, then every ".sds" file (each set in name
    // order, the extension in any case), as kOpenFile does, then shows the last tab; the
    // number of files handed over. Nothing of the program calls it.
    int OpenLegacyFolder(const std::string& folder);
    bool IsCycling() const { return cycleTimer_ != 0; }
    // The language menu's choice (0..16).
    void SwitchLanguage(int language);
    // Each drop-down menu: shown at the button's bottom-left, the choice run in place.
    void ShowLanguageMenu(platform::ui::Point screen);
    void ShowDocumentationMenu(platform::ui::Point screen);
    void ShowMethodFileMenu(platform::ui::Point screen);

    // ---- layout ----
    void UpdateLayout();
    void SyncSessionTabs();
    void ApplyTabletPlacement();
    void ToggleTabletMaximize();
    int PlacementShowCommand() const { return placementShow_; }

    // SwcEventHandler: link animation and step changes retitle the tabs.
    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    // IMessageFilter: accelerators, the container's filter, Ctrl+digit recent files.
    bool PreTranslateMessage(const platform::ui::Message& msg) override;
    // IIdleHandler: nothing to do.
    bool OnIdle() override;

    // ---- parts, for the layout's users and for tests ----
    // The catalogue every view takes names, units and texts from.
    ParameterCatalog& Catalog() { return *catalog_; }
    // Gives a new Session the program's export writers and its automatic export after a
    // recording, switched by the catalogue's "AutomaticMatlabExport" display setting.
    void ConnectSessionExports(Session& session);
    platform::ui::ToolBar& MainToolBar() { return mainBar_; }
    platform::ui::ToolBar& SecondToolBar() { return secondBar_; }
    platform::ui::Splitter& SplitterWindow() { return splitter_; }
    platform::ui::Window& ContainerWindow();
    platform::ui::Window& DischargeToolWindow();
    platform::ui::Window& DischargeSummaryWindow();
    // The windows that fill the tool window's and the summary's areas (created as their
    // children by the program; not owned). Either may be null. A tool window that hides
    // itself and sends "Tessaro.ToolWindow.Close" closes its area.
    void SetToolWindowContents(platform::ui::Window* tools, platform::ui::Window* summary);
    // The tool window's area alone (the summary's content stays as it is).
    void SetToolPaneContent(platform::ui::Window* tools);
    // The summary's area alone (the tool window's content stays as it is).
    void SetSummaryPaneContent(platform::ui::Window* summary);
    // The image each session tab shows (process number or link animation frame).
    int TabImage(int index) const;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnTimer(int id) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;
    // The user closes the program's window: the session windows end their recordings
    // while they still stand (telling what a file lacks), then the frame goes.
    void OnClose() override;

private:
    int RunHook(FrameOp op, const std::string& text = {}, int value = 0);
    // The operation's result (1 for the built-in ones).
    int RunFrameOp(FrameOp op, const std::string& text);
    void NotifyCatalog();
    void ApplyTexts();
    void CreateToolBars();
    void CreateSessionTabs();
    void CreateTabletBoxes();
    static constexpr uint32_t kImageMenuBox = 1322;
    static constexpr uint32_t kImageCloseBox = 1323;
    void ApplyPlacement();
    void ShowOnWorkArea();
    void StorePlacement();
    bool IsOwnMessage(const platform::ui::Message& msg) const;
    bool OpenRecentFile(int position);

    IFrameHost& app_;
    int placementShow_ = kShowMaximized;
    platform::ui::Rect placementNormal_;
    std::unique_ptr<ParameterCatalog> catalog_;
    MovingBoatExportWriters exportWriters_;
    ISessionWindowContainer* container_ = nullptr;
    std::unique_ptr<FramePane> containerPane_;
    std::unique_ptr<FramePane> toolPane_;
    std::unique_ptr<FramePane> summaryPane_;
    platform::ui::ToolBar mainBar_;
    platform::ui::ToolBar secondBar_;
    platform::ui::Splitter splitter_;
    std::vector<int> tabImages_;
    int cycleTimer_ = 0;
    std::array<FrameHook, static_cast<size_t>(FrameOp::kCount)> hooks_;
    std::array<bool, static_cast<size_t>(FrameOp::kCount)> toldUnavailable_{};
    FrameServices services_;
    // Held while the active session window is closed.
    std::recursive_mutex closeLock_;
    bool stopClose_ = false;  // the close comes from a stop signal
    uint32_t toolWindowCloseMsg_ = 0;
    uint32_t toolWindowMinimizeMsg_ = 0;
    // Tablet mode (no caption): the menu box at the left of the band with the window's
    // system menu, and the minimise-or-close box at its right edge.
    std::unique_ptr<DrawHelp::PictureBox> menuBox_;
    std::unique_ptr<DrawHelp::PictureBox> closeBox_;
    platform::ui::Menu systemMenu_;

public:
    // The system commands the boxes post (a of DrawHelp::kMsgSysCommand).
    static constexpr int64_t kScMinimize = 0xF020;
    static constexpr int64_t kScMaximize = 0xF030;
    static constexpr int64_t kScRestore = 0xF120;
    DrawHelp::PictureBox* TabletMenuBox() { return menuBox_.get(); }
    DrawHelp::PictureBox* TabletCloseBox() { return closeBox_.get(); }
};

}  // namespace tessaro

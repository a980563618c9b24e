// SessionCommands: the main frame's commands that open session windows and the program
// modes: a new connection to an instrument (automatic or manual choice), opening a
// recorded measurement file, continuing a measurement in a new window after a
// transect's end edge, the diagnostics mode and the online manual. It is also the
// session-window container's factory, so every window it makes gets the program's
// export writers, the GPS receiver set-up, the continue handler and, for scripts, the
// link to connect to without dialogs.
//
// Lifecycle: built by the application after the frame and the container; Install sets
// the frame's hooks and the container's factory; Uninstall takes both back before the
// container goes. User-interface thread only; frame and container outlive it while
// installed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/app_settings.h"
#include "app/gps_receiver.h"
#include "app/ui/archive_commands.h"
#include "app/ui/file_opener.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"

namespace tessaro {

class CMainFrame;

namespace session_text {
inline constexpr uint32_t kManualNotSet = 29940;
inline constexpr uint32_t kManualNotWeb = 29941;
inline constexpr uint32_t kManualNotOpened = 29942;
inline constexpr uint32_t kManualCaption = 26760;
inline constexpr uint32_t kDiagnosticsOn = 27043;
inline constexpr uint32_t kDiagnosticsCaption = 27044;
inline constexpr uint32_t kDiagnosticsOff = 27045;
}  // namespace session_text

class SessionCommands final : public ISessionWindowFactory {
public:
    // The online manual's address: the setting "ManualAddress" at the root of the
    // settings file; nothing is opened while it is empty (the default).
    static constexpr const char* kManualKey = "ManualAddress";
    static constexpr const char* kFirmwareTarget = "3.00";

    SessionCommands(Application& app, CMainFrame& frame, SessionWindowContainer& container);
    ~SessionCommands();

    void Install();
    void Uninstall();

    // Windows made from here on connect to this link without the dialogs.
    void SetPresetLink(const ScanTableEntry& entry);
    // Makes the GPS receiver set-up each window asks while it reads a new instrument.
    void SetGpsReceiverMaker(std::function<std::unique_ptr<IGpsReceiverSetup>()> maker) {
        gpsMaker_ = std::move(maker);
    }
    // Tests give each new window a front end of their own.
    void SetFrontEndMaker(std::function<std::unique_ptr<ISessionFrontEnd>()> maker) {
        frontEndMaker_ = std::move(maker);
    }
    // Runs on each window right after it is made (tests: clocks, sockets).
    void SetWindowPreparer(std::function<void(SessionWindow&)> prepare) {
        prepare_ = std::move(prepare);
    }

    // ---- the commands ----
    // The new window, or null when the connection failed or the window was closed
    // meanwhile (no window is left behind).
    SessionWindow* NewConnection(bool manual);
    SessionWindow* ContinueInNewWindow();
    // The new window of the next transect could not take over the link: the old
    // window gets its serial port back and goes on collecting, its samples kept.
    void HandLinkBack(SessionWindow& failed, SessionWindow& old);
    // A recorded measurement through the checks of the file opener; the new window, or
    // null when the file was not opened.
    SessionWindow* OpenFile(const std::string& path);
    FileOpener& Opener() { return opener_; }
    ArchiveCommands& Archive() { return archive_; }
    void ToggleDiagnosticsMode();
    // False when the address is no http/https address or the desktop cannot open it.
    bool ShowManual();

    // ---- ISessionWindowFactory ----
    std::unique_ptr<ISessionWindow> MakeSessionWindow(Application& app, ParameterCatalog& catalog,
                                                      const std::string& path,
                                                      const std::string& baseName,
                                                      int32_t option) override;

private:
    SessionWindow* ActiveSessionWindow();
    bool StillOpen(const SessionWindow* window);
    void CloseFailed(SessionWindow* window);
    void WarnOldDataFormat(uint16_t version);

    Application& app_;
    CMainFrame& frame_;
    SessionWindowContainer& container_;
    ScanTableEntry preset_;
    bool hasPreset_ = false;
    std::function<std::unique_ptr<IGpsReceiverSetup>()> gpsMaker_;
    std::function<std::unique_ptr<ISessionFrontEnd>()> frontEndMaker_;
    std::function<void(SessionWindow&)> prepare_;
    FileOpener opener_;
    ArchiveCommands archive_;
    bool installed_ = false;
};

// The frame commands both programs share: Ctrl+Alt+Shift+D switches the diagnostics
// mode and says so over the owner; "ShowManual" opens the manual's web address (the
// setting "ManualAddress") on the desktop. False, said over the owner, when no address is
// set, when it is no http or https address, or when the desktop could not open it.
void ToggleDiagnosticsMode(Application& app, platform::ui::Window& owner);
bool OpenUserManual(Application& app, platform::ui::Window& owner);

}  // namespace tessaro

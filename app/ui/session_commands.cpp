/*
 * Carries out the frame's session commands: connecting to an instrument, continuing a measurement
 * in a new window, opening a file, switching diagnostics and showing the manual. Install makes
 * this object the container's window factory and hooks the commands into the frame; opening a
 * session window then comes back to MakeSessionWindow, which equips it before it connects.
 * Connecting can pump messages, so the window may be closed in the middle of a command, and
 * StillOpen is asked again after such steps. For a serial link, ownership of the port moves from
 * the old session to the new one, and back if the start fails.
 */
#include "app/ui/session_commands.h"

#include <vector>
#include "app/ui/application.h"
#include "app/ui/main_frame.h"

#include "base/byte_io.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kSessionCommandsLogTag = "session";
constexpr int32_t kSetupStartEdge = 20001;
// Both limits are inclusive and are tested in ascending order in WarnOldDataFormat.
constexpr uint16_t kCommandsSumaraVersion = 199;
constexpr uint16_t kCommandsCompassFeedbackVersion = 202;

// The instrument's identity through its own record form (it has no copy).
void CopySystemInfo(const ZcpSystemInfo& from, ZcpSystemInfo& to) {
    std::vector<uint8_t> block(64 * 1024);
    ByteWriter writer(block.data(), block.size());
    // If the record does not fit or cannot be written, the target keeps what it had.
    if (!from.Write(writer)) return;
    // The reader gets only the bytes written, not the whole 64 KiB block.
    ByteReader reader(block.data(), writer.Offset());
    to.Read(reader);
}

}  // namespace

SessionCommands::SessionCommands(Application& app, CMainFrame& frame,
                                 SessionWindowContainer& container)
    : app_(app), frame_(frame), container_(container), opener_(app, frame, container),
      archive_(app, frame, container, opener_) {}

SessionCommands::~SessionCommands() { Uninstall(); }

// The hooks and the factory hold a bare pointer to this object, so they must be gone before it is;
// the destructor sees to that through Uninstall.
void SessionCommands::Install() {
    container_.SetFactory(this);
    frame_.SetHook(FrameOp::kNewConnectionAuto,
                   [this](const std::string&, int) { return NewConnection(false) ? 1 : 0; });
    frame_.SetHook(FrameOp::kNewConnectionManual,
                   [this](const std::string&, int) { return NewConnection(true) ? 1 : 0; });
    opener_.Install();
    archive_.Install();
    frame_.SetHook(FrameOp::kToggleDiagnosticsMode, [this](const std::string&, int) {
        ToggleDiagnosticsMode();
        return 1;
    });
    frame_.SetHook(FrameOp::kShowManual,
                   [this](const std::string&, int) { return ShowManual() ? 1 : 0; });
    installed_ = true;
}

void SessionCommands::Uninstall() {
    // The flag makes a second call harmless, for instance an explicit Uninstall followed by the
    // destructor.
    if (!installed_) return;
    installed_ = false;
    container_.SetFactory(nullptr);
    for (FrameOp op : {FrameOp::kNewConnectionAuto, FrameOp::kNewConnectionManual,
                       FrameOp::kToggleDiagnosticsMode, FrameOp::kShowManual})
        frame_.SetHook(op, nullptr);
    opener_.Uninstall();
    archive_.Uninstall();
}

// The entry stays in force for each session window made from now on, not just the next one.
void SessionCommands::SetPresetLink(const ScanTableEntry& entry) {
    preset_ = entry;
    hasPreset_ = true;
}

std::unique_ptr<ISessionWindow> SessionCommands::MakeSessionWindow(Application& app,
                                                                   ParameterCatalog& catalog,
                                                                   const std::string& path,
                                                                   const std::string& baseName,
                                                                   int32_t) {
    auto window = std::make_unique<SessionWindow>(app, catalog, path, baseName);
    // The session's exports are connected before the caller gets the window, and so before any
    // link is opened.
    frame_.ConnectSessionExports(*window->GetSession());
    if (gpsMaker_) window->SetGpsReceiver(gpsMaker_());
    if (frontEndMaker_) window->SetFrontEnd(frontEndMaker_());
    if (hasPreset_) window->SetPresetLink(preset_);
    window->SetContinueHandler([this] { ContinueInNewWindow(); });
    // Runs last, so the callback finds the receiver, front end, preset and continue handler
    // already set and may replace them.
    if (prepare_) prepare_(*window);
    return window;
}

SessionWindow* SessionCommands::ActiveSessionWindow() {
    // Gives null both when no window is active and when the active one is another kind of window.
    return dynamic_cast<SessionWindow*>(container_.GetActiveWindow());
}

// Compares addresses only and never looks inside the window, so it may be asked about one that has
// already left the container.
bool SessionCommands::StillOpen(const SessionWindow* window) {
    for (int i = 0; i < container_.GetCount(); ++i)
        if (container_.GetWindow(i) == window) return true;
    return false;
}

void SessionCommands::CloseFailed(SessionWindow* window) {
    // The user may have closed the window already; removing it a second time is avoided.
    if (StillOpen(window)) container_.RemoveSessionWindow(window);
    frame_.UpdateLayout();
}

void SessionCommands::WarnOldDataFormat(uint16_t version) {
    uint32_t text = 0;
    // At most one warning appears: version 199 gets the Sumara text, 200 to 202 the compass text,
    // and 203 or later none.
    if (version <= kCommandsSumaraVersion) text = session_text::kSumaraFirmware;
    else if (version <= kCommandsCompassFeedbackVersion) text = session_text::kCompassFirmware;
    if (text)
        LocalizerUi::MessageBox(&frame_, Localizer::LoadStringUtf8(text, kFirmwareTarget),
                                Localizer::LoadStringUtf8(session_text::kWarningCaption),
                                ui::kMbOk);
}

SessionWindow* SessionCommands::NewConnection(bool manual) {
    OpenRequest request;
    request.path = SessionWindowContainer::kNewConnection;
    auto* window = dynamic_cast<SessionWindow*>(container_.OpenSessionWindow(request));
    if (!window) return nullptr;
    // The connection pumps messages: the user may close the window meanwhile; it is
    // then only hidden and deleted once this command is over.
    SessionWindow::BusyScope busy(*window);
    // Success alone is not enough, since the window can have been closed while Connect ran. Both
    // cases end in CloseFailed, which copes with either.
    if (!window->Connect(manual) || !StillOpen(window)) {
        CloseFailed(window);
        return nullptr;
    }
    Session& session = *window->GetSession();
    WarnOldDataFormat(session.SystemInfo().definitionVersion);
    window->GetSiteInfoFromInstrument();
    session.ReadStatus(&app_.StatusBridge());
    // Reading the site information and status takes time in which the window may go. It has then
    // left the container already, so there is nothing to remove.
    if (!StillOpen(window)) return nullptr;
    // The new window is taken to be the last in the container.
    container_.Activate(container_.GetCount() - 1);
    window->SetFocus();
    container_.UpdateLayout();
    frame_.UpdateLayout();
    window->InitAfterConnect(true);
    return StillOpen(window) ? window : nullptr;
}

// Opens a second window for the next transect and moves the running connection into it, so the
// instrument need not be set up from scratch. Names, identity, compass text, recording folder and
// radio power are copied from the old session. A Bluetooth link is closed and opened again, while
// a serial port changes owner. Returns null when no session window is active or the new one fails
// or is closed.
SessionWindow* SessionCommands::ContinueInNewWindow() {
    VexLib::CollectionRef node = app_.Settings().Root().GetNode("Connection");
    const int64_t useBluetooth = node.GetValue("UseBlueTooth", VexLib::Variant::Int(0)).ToInt64();
    SessionWindow* old = ActiveSessionWindow();
    if (!old) return nullptr;
    Session& oldSession = *old->GetSession();
    const uint32_t kind = old->LinkSettings().linkKind;
    const bool socket = kind == kScanLinkBluetoothBridge || kind == kScanLinkBluetoothDirect;
    // The old socket is closed first because the new window opens its own connection to the same
    // instrument.
    if (socket) old->Disconnect(false);

    OpenRequest request;
    request.path = SessionWindowContainer::kNewConnection;
    auto* window = dynamic_cast<SessionWindow*>(container_.OpenSessionWindow(request));
    if (!window) return nullptr;
    SessionWindow::BusyScope busy(*window);
    Session& session = *window->GetSession();
    window->SetLinkSettings(old->LinkSettings());
    std::string port, device;
    oldSession.GetConnectionNames(port, device);
    session.SetConnectionNames(port, device);
    CopySystemInfo(oldSession.SystemInfo(), session.SystemInfo());

    IStatusHandler* status = &app_.StatusBridge();
    if (socket) {
        // The order matters: LinkSocket is used only after ConnectSocket has succeeded.
        if (!window->ConnectSocket(kind == kScanLinkBluetoothDirect) ||
            !window->Connection().Connect(window->LinkSocket(), status)) {
            CloseFailed(window);
            return nullptr;
        }
    } else {
        // The port is taken out of the old session before old->Disconnect runs, so the driver
        // lives on in the new session. The bare pointer is kept because link is empty once it has
        // been moved.
        std::unique_ptr<ComPortDriver> link = oldSession.ReleaseSerialPort();
        ComPortDriver* stream = link.get();
        session.SetSerialPort(std::move(link));
        if (stream) {
            session.AttachStream(stream, false);
            window->Connection().StatusChannel().Attach(&session.Client());
        }
        old->Disconnect(false);
    }
    session.SetCompassCalText(oldSession.compassCalibrationText);
    // A folder the user chose for the recordings serves the next transect too.
    session.recordingFolder = oldSession.recordingFolder;
    session.SetRadioTransmitPower(oldSession.radioTransmitPower, false);
    // The transect has just ended: the next one waits for its start edge. The old
    // transect's own pair follows its samples (the last one's step is 4), so it is no
    // guide here.
    session.Transect().process = 1;
    session.Transect().step = 1;
    window->SetLinkSettings(old->LinkSettings());
    // A Bluetooth modem needs nothing more here: it keeps its data connection.
    (void)useBluetooth;
    session.SetRawOutputVelocityEnable(1, true, status);

    window->GetSiteInfoFromInstrument();
    container_.Activate(container_.GetCount() - 1);
    container_.UpdateLayout();
    frame_.UpdateLayout();
    // A serial link gets its Connect only here, after the site information has been read; a socket
    // had it above.
    if (!socket && session.SerialPort()) window->Connection().Connect(session.SerialPort(), status);
    if (!window->InitAfterConnect(false)) {
        // The measurement goes on in the old window: it takes its port back.
        if (!socket && StillOpen(window) && StillOpen(old)) HandLinkBack(*window, *old);
        // The port must have left this window by now, since the session being removed would
        // otherwise still own it.
        CloseFailed(window);
        return nullptr;
    }
    if (!StillOpen(window)) return nullptr;

    // The next transect starts at the other bank.
    ZtsValue oldEdge, edge;
    const bool known = oldSession.Transect().setup.GetValue(kSetupStartEdge, oldEdge);
    // A known start edge of 0 becomes 1, and a known 1 becomes 0. If the old setup has no value,
    // the new edge is 0.
    edge.SetByte(known && oldEdge.ToInt32() == 0 ? 1 : 0);
    session.Transect().setup.SetValue(kSetupStartEdge, edge);
    window->StartStatusReports();
    // The finished transect's window holds its samples as an opened recording would.
    if (StillOpen(old)) oldSession.DropLiveCopies();
    return window;
}

// Reverses the serial handover of ContinueInNewWindow: the port moves back, its stream and status
// channel are attached to the old session, and collection resumes there. Both windows must still
// be open.
void SessionCommands::HandLinkBack(SessionWindow& failed, SessionWindow& old) {
    std::unique_ptr<ComPortDriver> link = failed.GetSession()->ReleaseSerialPort();
    ComPortDriver* stream = link.get();
    // Without a port there is nothing to return, and the old window is left untouched.
    if (!stream) return;
    // The status channel is detached first so that the failed window no longer listens on a port
    // that now belongs to the old session.
    failed.Connection().StatusChannel().Attach(nullptr);
    Session& oldSession = *old.GetSession();
    oldSession.SetSerialPort(std::move(link));
    oldSession.AttachStream(stream, false);
    old.Connection().StatusChannel().Attach(&oldSession.Client());
    // Waiting for the next transect's start edge, as the new window would have.
    oldSession.Transect().process = 1;
    oldSession.Transect().step = 1;
    old.ResumeCollection(0, 0, false);
}

// Success is judged by the container's count: if the opener reports success but no window was
// added, the result is null. If several were added, the last one is returned.
SessionWindow* SessionCommands::OpenFile(const std::string& path) {
    OpenRequest request;
    request.path = path;
    const int before = container_.GetCount();
    if (!opener_.OpenFile(request) || container_.GetCount() <= before) return nullptr;
    return dynamic_cast<SessionWindow*>(container_.GetWindow(container_.GetCount() - 1));
}

void SessionCommands::ToggleDiagnosticsMode() { tessaro::ToggleDiagnosticsMode(app_, frame_); }

void ToggleDiagnosticsMode(Application& app, ui::Window& owner) {
    // Any mode other than 0 counts as on and is switched to 0.
    const int mode = app.GetDiagnosticsMode() == 0 ? 1 : 0;
    app.SetDiagnosticsMode(mode);
    LocalizerUi::MessageBoxFromStrings(
        &owner, mode ? session_text::kDiagnosticsOn : session_text::kDiagnosticsOff,
        session_text::kDiagnosticsCaption, ui::kMbOk);
}

bool SessionCommands::ShowManual() { return OpenUserManual(app_, frame_); }

// Each way to fail, with no address set, an address that is not a web address or a desktop that
// cannot open it, is logged, shown to the user and answered with false.
bool OpenUserManual(Application& app, ui::Window& owner) {
    // A missing key reads as empty text and so ends in the "not set" message.
    const std::string address =
        app.Settings()
            .Root()
            .GetValue(SessionCommands::kManualKey, VexLib::Variant::Text(""))
            .ToText();
    const auto tell = [&owner](const std::string& text) {
        LocalizerUi::MessageBox(&owner, text,
                                Localizer::LoadStringUtf8(session_text::kManualCaption),
                                ui::kMbOk | ui::kMbIconWarning);
    };
    if (address.empty()) {
        Log(LogLevel::Info, kSessionCommandsLogTag, "no address of the manual is set");
        // The message names the key and the settings file, so the user can see where to enter the
        // address.
        tell(Localizer::LoadStringUtf8(session_text::kManualNotSet, SessionCommands::kManualKey,
                                       app.SettingsPath()));
        return false;
    }
    if (!ui::IsWebAddress(address)) {
        // Only a web address is handed to the desktop: a setting cannot start a program.
        Log(LogLevel::Warning, kSessionCommandsLogTag,
            "the manual's address is no http or https address: %s", address.c_str());
        tell(Localizer::LoadStringUtf8(session_text::kManualNotWeb, address));
        return false;
    }
    if (!ui::OpenWithDesktop(ui::DesktopTarget::WebAddress, address)) {
        Log(LogLevel::Warning, kSessionCommandsLogTag, "the desktop could not open %s",
            address.c_str());
        tell(Localizer::LoadStringUtf8(session_text::kManualNotOpened, address));
        return false;
    }
    return true;
}

}  // namespace tessaro

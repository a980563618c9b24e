/*
 * Shows which application an external GPS receiver runs and drives its switch to the other one, in
 * two forms: with a session the result is stored in the setup and sent, without one it is just
 * shown. Opening detects the kind and records it in displayed_, which later decides whether a
 * press detects again or starts a switch. A switch is a GpsApplicationChange advanced by timer
 * ticks until ChangeFinished reads its result. While it runs, Change and Close return at once, so
 * neither disturbs it; otherwise both need reconnect_ to succeed first.
 */
#include "dialogs/ui/dlg_gps_app.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/setup_apply.h"
#include "measurement/session.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kGpsAppCaption = 26138;
constexpr uint32_t kIsRtk = 26142;
constexpr uint32_t kToDiff = 26143;
constexpr uint32_t kIsDiff = 26144;
constexpr uint32_t kToRtk = 26145;
constexpr uint32_t kNotPresent = 26146;
constexpr uint32_t kGetApplication = 26147;
constexpr uint32_t kIsAuto = 30001;
constexpr uint32_t kMessagesOff = 26139;
constexpr uint32_t kGateNotClosed = 26140;
constexpr uint32_t kGpsAppGpsError = 26141;
constexpr uint32_t kGpsAppCheckConnection = 25158;
constexpr uint32_t kGpsAppConnectionError = 25159;
constexpr int32_t kSetupGpsApplication = 20045;

}  // namespace

// Maps a detected kind to the opening view. Several kinds fold into one recorded kind: kGpsHeading
// gives the kIsDiff text, button 0 (hidden) and kGpsDifferential as the recorded kind. Just
// kGpsRtk and kGpsDifferential offer a switch.
GpsAppView GpsAppViewOf(uint32_t kind) {
    switch (kind) {
        case kGpsRtk: return {kIsRtk, kToDiff, kGpsRtk};
        case kGpsDifferential: return {kIsDiff, kToRtk, kGpsDifferential};
        case kGpsAutoDifferential:
        case kGpsHeading: return {kIsDiff, 0, kGpsDifferential};
        case kGpsAutoDifferentialRtk: return {kIsAuto, 0, kGpsAutoDifferentialRtk};
        default: return {kNotPresent, 0, kGpsNone};
    }
}

// A button text is set in each case, because ShowKind writes it without hiding the button.
GpsAppView GpsAppViewAfterPress(uint32_t kind) {
    if (kind == kGpsRtk) return {kIsRtk, kToDiff, kGpsRtk};
    if (kind == kGpsDifferential) return {kIsDiff, kToRtk, kGpsDifferential};
    return {kNotPresent, kGetApplication, kGpsNone};
}

CDlgGpsApp::CDlgGpsApp(Session& session, GpsReceiverSetup& gps, std::function<bool()> reconnect,
                       IStatusHandler* status)
    : session_(&session), connection_(session.GetConnection()), gps_(gps),
      reconnect_(std::move(reconnect)), status_(status) {}

CDlgGpsApp::CDlgGpsApp(SystemConnection& connection, GpsReceiverSetup& gps,
                       std::function<bool()> reconnect)
    : connection_(&connection), gps_(gps), reconnect_(std::move(reconnect)), status_(nullptr) {}

CDlgGpsApp::~CDlgGpsApp() { Destroy(); }

ui::DialogTemplate CDlgGpsApp::Template() {
    ui::DialogTemplate t;
    t.captionId = kGpsAppCaption;
    t.cx = 246;
    t.cy = 59;
    t.items = {
        {ui::ControlKind::Static, kState, 4, 7, 150, 8, ""},
        {ui::ControlKind::Button, kChange, 158, 4, 83, 14, ""},
        {ui::ControlKind::DefButton, kClose, 191, 41, 50, 14, "&Close"},
    };
    return t;
}

bool CDlgGpsApp::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kGpsAppCaption);
    // The port rate is set before the detection talks to the receiver, and Replied is asked after
    // it, since it reports on that exchange.
    gps_.SetPortRate();
    const uint32_t kind = gps_.DetectApplication();
    if (!session_ && !gps_.Replied()) {
        // The receiver stayed silent: the button stays, and a press detects again.
        SetItemText(kState, Localizer::LoadStringUtf8(kStringGpsConnectFailed));
        SetItemText(kChange, Localizer::LoadStringUtf8(kGetApplication));
        ShowItem(kChange, true);
        displayed_ = kGpsNone;
        return true;
    }
    const GpsAppView view = GpsAppViewOf(kind);
    SetItemText(kState, Localizer::LoadStringUtf8(view.text));
    ShowItem(kChange, view.button != 0);
    if (view.button) SetItemText(kChange, Localizer::LoadStringUtf8(view.button));
    displayed_ = view.displayed;
    return true;
}

void CDlgGpsApp::ShowKind(uint32_t kind) {
    const GpsAppView view = GpsAppViewAfterPress(kind);
    SetItemText(kState, Localizer::LoadStringUtf8(view.text));
    SetItemText(kChange, Localizer::LoadStringUtf8(view.button));
}

void CDlgGpsApp::Change() {
    if (Changing()) return;
    bool connected = false;
    {
        // The inner scope ends the wait cursor before the warning below can open.
        ui::WaitCursor wait;
        connected = reconnect_();
    }
    if (!connected) {
        LocalizerUi::MessageBoxFromStrings(this, kGpsAppCheckConnection, kGpsAppConnectionError,
                                           ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    // The button is visible with kGpsNone recorded just after a silent opening without a session;
    // in the other openings that record kGpsNone it is hidden.
    if (displayed_ == kGpsNone) {
        ui::WaitCursor wait;
        ShowKind(gps_.DetectApplication());
        return;
    }
    change_ = std::make_unique<GpsApplicationChange>(gps_);
    // A change that does not start takes the same ending as one that ran, but without disabling
    // the buttons or setting the timer.
    if (!change_->Start()) {
        ChangeFinished();
        return;
    }
    // The receiver restarts meanwhile; the buttons wait for the change to end.
    EnableItem(kChange, false);
    EnableItem(kClose, false);
    SetTimer(kChangeTimer, kChangeTickMs);
}

void CDlgGpsApp::OnTimer(int id) {
    if (id != kChangeTimer || !change_) return;
    // Tick returns true once the change has ended; until then the timer keeps calling. The timer
    // is killed before the ending, so that no later tick reaches a finished change.
    if (!change_->Tick()) return;
    KillTimer(kChangeTimer);
    ChangeFinished();
}

void CDlgGpsApp::ChangeFinished() {
    EnableItem(kChange, true);
    EnableItem(kClose, true);
    const uint32_t kind = change_->Result();
    // With kGpsNone the stored setup value stays as it was, so a switch without a named result
    // does not overwrite the last known kind.
    if (kind != kGpsNone && session_) {
        // The kind the receiver named after the switch is what it runs now.
        ZtsValue value;
        value.SetByte(uint8_t(kind));
        session_->Transect().setup.SetValue(kSetupGpsApplication, value);
        SendOrReprocessSetup(*session_, status_);
    }
    ShowKind(kind);
}

void CDlgGpsApp::Close() {
    if (Changing()) return;
    if (!reconnect_()) {
        LocalizerUi::MessageBoxFromStrings(this, kGpsAppCheckConnection, kGpsAppConnectionError,
                                           ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    // The sentences are turned on while the gate is still open, because the receiver is reached
    // through it. A failure here or at the gate is reported but still lets the dialog close,
    // unlike a failed reconnect.
    if (!gps_.EnableMessages())
        LocalizerUi::MessageBoxFromStrings(this, kMessagesOff, kGpsAppGpsError,
                                           ui::kMbOk | ui::kMbIconWarning);
    // connection_ can be null in the session form, which takes whatever the session returns; there
    // is then no gate to close.
    if (connection_ && !connection_->CloseGpsGate())
        LocalizerUi::MessageBoxFromStrings(this, kGateNotClosed, kGpsAppGpsError,
                                           ui::kMbOk | ui::kMbIconWarning);
    EndDialog(ui::kIdCancel);
}

bool CDlgGpsApp::OnCommand(int id, int code) {
    switch (id) {
        case kChange: Change(); return true;
        case kClose:
        case ui::kIdCancel: Close(); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro

/*
 * Runs the main window of the utilities program: it connects to an instrument, starts the tools
 * and radio jobs, and acts as the front end through which the connection procedures show status
 * and ask questions. OnInitDialog posts the first connection attempt to the message loop; after
 * that, commands call the connector or a tool, and Refresh copies the connector's state into the
 * controls. OperationScope counts nested operations, because these can run message loops of their
 * own. A close requested meanwhile is held until the count is back to zero, and CloseProgram then
 * disconnects and ends the loop.
 */
#include "utilities/ui/main_dlg.h"

#include <algorithm>

#include "app/ui/program_icon.h"
#include "app/ui/tablet_mode.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/dlg_set_time.h"
#include "platform/ui/application.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "utilities/ui/dialog_items.h"
#include "zcp/device_scanner.h"
#include "zcp/ui/dlg_connect_serial.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kMainDlgLogTag = "utilities";
// A settings file that could not be read (%1 the file, %2 why), and the same with the
// damaged file kept as %3.
constexpr uint32_t kMainDlgSettingsUnreadable = 29901;
constexpr uint32_t kMainDlgSettingsKept = 29937;
constexpr uint32_t kMainDlgWarningCaption = 27068;

ui::DialogItem Item(ui::ControlKind kind, int id, int x, int y, int cx, int cy,
                    uint32_t style = 0) {
    return UtilitiesItem(kind, id, x, y, cx, cy, style);
}

}  // namespace

CMainDlg::CMainDlg(DeviceScanner* scanner) : scanner_(scanner) {
    // A desktop here reports no tablet metric.
    SetTabletMode(false);
    // Loaded before any window exists, because OnInitDialog already needs the stored language.
    settings_.Load();
}

CMainDlg::~CMainDlg() {
    // The signals end the process again as they would without the program's window.
    if (ui::Application* toolkit = ui::Application::Instance()) toolkit->OnStopSignal(nullptr);
    if (IsWindow()) Destroy();
    // Cleared once the window is gone, so that the progress object keeps no pointer to it.
    progress_.ownerWindow = nullptr;
    // Saved last, so that the window placement stored by CloseProgram is included.
    settings_.Save();
}

ui::DialogTemplate CMainDlg::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.caption = "Utilities";
    t.cx = 262;
    t.cy = 262;
    t.style = ui::kStyleCaption;
    t.fontPoints = 8;
    auto& v = t.items;
    v.push_back(Item(K::Static, kConnectionText, 7, 8, 176, 10));
    v.push_back(Item(K::Button, kChange, 195, 5, 60, 14));
    v.push_back(Item(K::Static, kSystemText, 7, 22, 248, 10));

    v.push_back(Item(K::GroupBox, kStandardGroup, 7, 36, 121, 114));
    const int standard[] = {kCompass, kRecorder, kBeamCheck, kSetTime, kFirmware, kTerminal};
    // Rows are 16 units apart and 14 high: the sixth button starts at 128 and ends at 142, inside
    // the group that ends at 150.
    for (int i = 0; i < 6; ++i) v.push_back(Item(K::Button, standard[i], 14, 48 + 16 * i, 107, 14));

    v.push_back(Item(K::GroupBox, kAdvancedGroup, 134, 36, 121, 98));
    const int advanced[] = {kCustomOutput, kConfiguration, kResetBaud, kResetSystem, kPair};
    for (int i = 0; i < 5; ++i)
        v.push_back(Item(K::Button, advanced[i], 141, 48 + 16 * i, 107, 14));

    v.push_back(Item(K::GroupBox, kRadioGroup, 7, 154, 121, 50));
    v.push_back(Item(K::Button, kUsbRadio, 14, 166, 51, 14));
    v.push_back(Item(K::Button, kPcm, 70, 166, 51, 14));
    v.push_back(Item(K::Button, kBase, 14, 184, 51, 14));
    v.push_back(Item(K::Button, kBridge, 70, 184, 51, 14));

    v.push_back(Item(K::GroupBox, kPowerGroup, 134, 138, 121, 66));
    // The group style on the first radio button starts the set in which the three exclude one
    // another.
    v.push_back(Item(K::Radio, kPowerLow, 141, 152, 107, 12, ui::kCtlGroup));
    v.push_back(Item(K::Radio, kPowerMedium, 141, 168, 107, 12));
    v.push_back(Item(K::Radio, kPowerHigh, 141, 184, 107, 12));

    ui::DialogItem language = Item(K::ComboBox, kLanguage, 7, 212, 121, 13);
    // A list has no caption of its own, so the string id that Item derives from the control id is
    // removed.
    language.stringId = 0;
    v.push_back(language);
    v.push_back(Item(K::CheckBox, kDoNotForce, 7, 230, 248, 10));
    v.push_back(Item(K::Button, kClose, 195, 244, 60, 14));
    return t;
}

bool CMainDlg::Open() {
    if (!Create(nullptr, Template())) {
        Log(LogLevel::Error, kMainDlgLogTag, "the main dialog could not be created");
        return false;
    }
    return true;
}

bool CMainDlg::OnInitDialog() {
    CenterOnParent();
    // The suite's picture at the sizes a desktop asks for.
    for (int size : {16, 32, 48}) AddIcon(DrawProgramIcon(size));
    // The owner is set before the wrapper receives the progress object, and the wrapper before the
    // bridge that is built on it.
    progress_.ownerWindow = this;
    wrapper_.Setup(&progress_, &localizer_);
    bridge_.Setup(&wrapper_, &localizer_);

    // The entries have to be in the list before one of them can be selected below.
    for (const LanguageChoice& c : UtilitiesLanguages()) AddItemString(kLanguage, c.name);
    ApplyTabletItemHeight(*this, {kLanguage}, true);
    const int selected = settings_.SelectedLanguage();
    SetCurSel(kLanguage, selected);
    // Called directly to load the language and translate the controls, whether or not setting the
    // selection sends a command.
    SelectLanguage(selected);

    Show(true);
    EnableItem(kFirmware, false);
    CheckItem(kDoNotForce, doNotForce_);
    for (int id : {kPowerHigh, kPowerLow, kPowerMedium}) EnableItem(id, false);
    Update();
    // A link that goes (the instrument, its cable or its adapter) is told in the header
    // without waiting for the next button.
    SetTimer(kLinkWatchTimer, kLinkWatchMs);
    // The user chooses the instrument right at start-up, once the loop runs.
    ui::Application* toolkit = ui::Application::Instance();
    // The handle is captured and not the object, since the window may be gone when the call runs.
    // It is looked up again before connecting for the same reason, and a failed lookup gives null,
    // which skips the step.
    toolkit->Post([handle = Handle()] {
        const auto self = [handle] { return dynamic_cast<CMainDlg*>(ui::Window::FromHandle(handle)); };
        // An unreadable settings file is told first; the program may close over the box.
        if (CMainDlg* dlg = self()) dlg->ReportUnreadableSettings();
        if (CMainDlg* dlg = self()) dlg->ConnectAndProbe();
    });
    // Ctrl-C and kill end the program as the window's close does, as in the other
    // programs of the suite: the settings are saved and no file is left half-named.
    toolkit->OnStopSignal([handle = Handle()] {
        if (auto* self = dynamic_cast<CMainDlg*>(ui::Window::FromHandle(handle)))
            self->RequestClose();
    });
    if (IsTabletMode()) SetTabletWindow(this);
    return true;
}

void CMainDlg::ReportUnreadableSettings() {
    // An empty problem text means there is nothing to report.
    if (settings_.Problem().empty()) return;
    const std::string& kept = settings_.DamagedCopy();
    const std::string path = UtilitiesSettings::Path();
    Log(LogLevel::Warning, kMainDlgLogTag,
        "settings file %s could not be read (%s); defaults used, the file kept as \"%s\"",
        path.c_str(), settings_.Problem().c_str(), kept.c_str());
    // The text that names a third file is used only when a copy of the damaged file was kept.
    const std::string text =
        kept.empty() ? Localizer::LoadStringUtf8(kMainDlgSettingsUnreadable, path, settings_.Problem())
                     : Localizer::LoadStringUtf8(kMainDlgSettingsKept, path, settings_.Problem(), kept);
    LocalizerUi::MessageBox(this, text, Localizer::LoadStringUtf8(kMainDlgWarningCaption),
                            ui::kMbOk | ui::kMbIconWarning);
}

void CMainDlg::ConnectAndProbe() {
    // Declared first so that it ends last: a close held back during the connection happens after
    // Refresh, when nothing here uses the window any more.
    OperationScope operation(*this);
    // The system is probed only over a link that was made; Refresh follows in both cases, so the
    // header also shows a failed or cancelled attempt.
    if (connector_.Connect(false)) connector_.ProbeSystem();
    Refresh();
}

void CMainDlg::SelectLanguage(int index) {
    const std::vector<LanguageChoice>& list = UtilitiesLanguages();
    // An index outside the list, such as the -1 of an empty selection, falls back to the first
    // language.
    if (index < 0 || size_t(index) >= list.size()) index = 0;
    languageIndex_ = index;
    settings_.SetSelectedLanguage(index);
    // The number is an offset from 1000, so 1003 selects language 3. A number below 1000 wraps to
    // a huge unsigned value and fails the range test below, just as one above 1016 does; the
    // catalog then keeps its language.
    const uint32_t number = list[size_t(index)].number - 1000;
    if (number <= 16) catalog_.SetLanguage(int(number));
    Retranslate();
}

void CMainDlg::Retranslate() {
    LocalizerUi::InstallStringSource();
    // Every control by its id; the language list keeps its entries.
    for (int id : ItemIds())
        if (id != kLanguage) LocalizerUi::TranslateControl(*this, id);
    SetText(Localizer::LoadStringUtf8(kCaptionId, kVersionText));
    Refresh();
}

void CMainDlg::Refresh() {
    // A caller may get here after its operation closed the window, and then there are no controls
    // to set.
    if (!IsWindow()) return;
    // Remembers which state the header shows, so that the timer refreshes only when the link state
    // differs from it.
    linkLostShown_ = connector_.LinkLost();
    SetItemText(kConnectionText, connector_.ConnectionText());
    SetItemText(kSystemText, connector_.SystemText());
    EnableItem(kFirmware, connector_.FirmwareUpgradeEnabled());
    const bool power = connector_.PowerButtonsEnabled();
    for (int id : {kPowerHigh, kPowerLow, kPowerMedium}) EnableItem(id, power);
    // With the buttons disabled the check marks stay as they are. Otherwise any level that is
    // neither high nor medium is shown as low.
    if (power) {
        const uint8_t level = connector_.CheckedPowerLevel();
        CheckItem(level == InstrumentSession::kPowerHigh     ? kPowerHigh
                  : level == InstrumentSession::kPowerMedium ? kPowerMedium
                                                             : kPowerLow,
                  true);
    }
}

bool CMainDlg::OnCommand(int id, int code) {
    // The result is worked out before this scope ends, so a held-back close destroys the window
    // only after the command has finished.
    OperationScope operation(*this);
    return HandleCommand(id, code);
}

bool CMainDlg::HandleCommand(int id, int code) {
    switch (id) {
        case kChange:
            connector_.Disconnect();
            // Shows the lost connection before ConnectAndProbe, which may keep a selection dialog
            // open for some time.
            Refresh();
            ConnectAndProbe();
            return true;
        case kResetBaud:
            connector_.ResetBaudRate();
            Refresh();
            return true;
        case kResetSystem:
            connector_.ResetSystem();
            Refresh();
            return true;
        case kSetTime:
            connector_.SetSystemTime();
            Refresh();
            return true;
        case kFirmware:
            UpgradeFirmware();
            Refresh();
            return true;
        // The radio jobs need no Refresh here because RunRadioJob ends with one.
        case kUsbRadio: RunRadioJob(RadioDeviceTool::kUsbRadio); return true;
        case kPcm: RunRadioJob(RadioDeviceTool::kPcm); return true;
        case kBase: RunRadioJob(RadioDeviceTool::kBase); return true;
        case kBridge: RunRadioJob(RadioDeviceTool::kBridge); return true;
        case kPair:
            // The current link is given up before pairing starts, and the header shows this while
            // the job runs.
            connector_.Disconnect();
            Refresh();
            RunRadioJob(RadioDeviceTool::kPairBase);
            return true;
        case kLanguage:
            // The list sends other notifications too, and reacting to those would reload the
            // language without a change.
            if (code == ui::kCbnSelChange) SelectLanguage(GetCurSel(kLanguage));
            return true;
        case kPowerLow:
        case kPowerMedium:
        case kPowerHigh:
            if (code == ui::kBnClicked) OnPower(id);
            return true;
        case kCompass:
        case kRecorder:
        case kBeamCheck:
        case kTerminal:
        case kConfiguration:
        case kCustomOutput:
            RunTool(id);
            Refresh();
            return true;
        case kDoNotForce: doNotForce_ = IsItemChecked(kDoNotForce); return true;
        // The id is passed on and becomes the exit code of the message loop.
        case kClose:
        case ui::kIdCancel: CloseProgram(id); return true;
        default: return false;
    }
}

bool CMainDlg::OnKey(const ui::KeyEvent& e) {
    // The modifiers must match exactly, so the same keys with Alt held as well go to the base
    // class.
    if (e.message == ui::kMsgKeyDown && e.key == 'A' &&
        e.modifiers == (ui::kModControl | ui::kModShift)) {
        AskAccessNumber();
        return true;
    }
    return Dialog::OnKey(e);
}

void CMainDlg::OnPower(int id) {
    const uint8_t level = id == kPowerLow      ? InstrumentSession::kPowerLow
                          : id == kPowerMedium ? InstrumentSession::kPowerMedium
                                               : InstrumentSession::kPowerHigh;
    // The level goes to the connector first; then the two other buttons are unchecked, which
    // leaves the pressed one as the only choice.
    connector_.SelectRadioPower(level);
    for (int other : {kPowerLow, kPowerMedium, kPowerHigh})
        if (other != id) CheckItem(other, false);
}

void CMainDlg::OnClose() { CloseProgram(ui::kIdCancel); }

CMainDlg::OperationScope::~OperationScope() {
    // Only the outermost scope closes. For the change button the count is 2 inside
    // ConnectAndProbe, drops to 1 when that returns and reaches 0 at the end of OnCommand.
    if (--dialog_.operations_ == 0 && dialog_.closeRequested_ && dialog_.IsWindow())
        dialog_.CloseProgram(ui::kIdCancel);
}

void CMainDlg::RequestClose() {
    if (!IsWindow()) return;
    // With nothing running the window can go at once. Otherwise destroying it would pull it from
    // under functions still on the stack, so the request is noted and the running work is
    // cancelled.
    if (operations_ == 0) {
        CloseProgram(ui::kIdCancel);
        return;
    }
    closeRequested_ = true;
    CancelForClose();
    // A final message or a dialog that comes up on the way out is closed too.
    SetTimer(kCloseTimer, 50);
}

void CMainDlg::CancelForClose() {
    // Cancel stops the running operation at its next look at the button, and ends the
    // wait of a final message.
    StatusDlg& progress = progress_.Dialog();
    // The button's own cancel path is used, so the operation unwinds in its normal way and reaches
    // the end of its scope.
    if (progress.IsWindow()) progress.Cancel();
    ui::Window* modal = ui::Application::Instance()->ActiveModalWindow();
    // The progress window is left out because it was cancelled above; any other modal dialog ends
    // as if cancelled.
    if (auto* tool = dynamic_cast<ui::Dialog*>(modal); tool && tool != &progress)
        tool->EndDialog(ui::kIdCancel);
}

void CMainDlg::OnTimer(int id) {
    if (id == kLinkWatchTimer) {
        // Compared with the state last shown, so a steady link causes no repainting.
        if (connector_.LinkLost() != linkLostShown_) Refresh();
        return;
    }
    if (id != kCloseTimer) return Dialog::OnTimer(id);
    // Repeated at each tick until CloseProgram stops the timer, since a new dialog may open while
    // the operation unwinds.
    CancelForClose();
}

void CMainDlg::CloseProgram(int id) {
    KillTimer(kCloseTimer);
    // Cleared so that the scope of the command that led here does not close a second time.
    closeRequested_ = false;
    // Read while the window still exists; the destructor writes the stored placement to the
    // settings file.
    const ui::Rect r = GetWindowRect();
    settings_.StoreWindowPlacement(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const ScanTableEntry& device = connector_.SelectedDevice();
    // This has to come before Disconnect, as it needs the port still open.
    if (device.linkKind == kScanLinkBluetooth && session_.Port() && session_.Port()->IsOpen()) {
        // Drops the modem's link to the instrument.
        session_.Modem().Probe();
    }
    KillTimer(kLinkWatchTimer);
    connector_.Disconnect();
    // The tablet code lets go of the window before it is destroyed.
    SetTabletWindow(nullptr);
    Destroy();
    ui::Application::Instance()->PostQuit(id);
}

// ---- the front end of the connection procedures ------------------------------------------

void CMainDlg::ShowStatusById(uint32_t id, bool cancel, bool progress, bool list) {
    ShowStatusWindow(progress_.Dialog(), Localizer::LoadStringW(id), cancel, progress, list);
}

void CMainDlg::CloseStatus() {
    StatusDlg& dlg = progress_.Dialog();
    dlg.Hide(true);
    // Without this, a cancel pressed in this operation would still be set when the next one
    // starts.
    dlg.ClearCancel();
    progress_.pendingMessages.clear();
}

void CMainDlg::ShowFinalMessageById(uint32_t id) {
    // Returns once "Close" was pressed, the window hidden and reset.
    FinishStatusWindow(progress_.Dialog(), Localizer::LoadStringW(id));
}

void CMainDlg::ShowFinalMessage(const std::string& text) {
    FinishStatusWindow(progress_.Dialog(), Utf8ToUtf16(text));
}

bool CMainDlg::AskYesNo(uint32_t textId, uint32_t captionId, bool warning) {
    // Every question here leads to a reset or an erase: Return answers No.
    const unsigned icon = warning ? ui::kMbIconWarning : ui::kMbIconQuestion;
    // Anything but a clear Yes counts as No, including a box that was closed.
    return LocalizerUi::MessageBoxFromStrings(this, textId, captionId,
                                              ui::kMbYesNo | icon | ui::kMbDefButton2) ==
           ui::kIdYes;
}

void CMainDlg::Inform(uint32_t textId, uint32_t captionId, bool warning) {
    LocalizerUi::MessageBoxFromStrings(
        this, textId, captionId,
        ui::kMbOk | (warning ? ui::kMbIconWarning : ui::kMbIconInformation));
}

bool CMainDlg::SelectSystem(const ScanRequest& request, int32_t presetPort,
                            ScanTableEntry& chosen) {
    // A preset device answers the question without opening the dialog.
    if (presetDevice_) {
        chosen = *presetDevice_;
        return true;
    }
    // The scanner given to the constructor is used when there is one, else the shared instance.
    DlgConnectSerial dlg(scanner_ ? *scanner_ : DeviceScanner::Instance());
    dlg.SetScanRequest(this, request, presetPort);
    dlg.SetTabletMode(IsTabletMode());
    // With the port group, so that a port the search does not find can be typed.
    if (dlg.Run(this, true) != ui::kIdOk) return false;
    chosen = dlg.Result();
    return true;
}

bool CMainDlg::ChooseFile(const std::string& filter, const std::string& defaultExtension,
                          std::string* path) {
    // "a79;bin" gives "*.a79;*.bin"; a bare filter word names its own extension.
    const std::string extensions = defaultExtension.empty() ? filter : defaultExtension;
    std::string patterns;
    for (size_t start = 0; start <= extensions.size();) {
        // The last part has no semicolon after it, so the end is limited to the length of the
        // text. For "a79;bin" the parts end at 3 and 7, and the next start of 8 ends the loop.
        const size_t end = std::min(extensions.find(';', start), extensions.size());
        // Empty parts, as between two semicolons in a row, add no pattern.
        if (end > start)
            patterns += (patterns.empty() ? "*." : ";*.") + extensions.substr(start, end - start);
        start = end + 1;
    }
    ui::OpenFileOptions options;
    options.filter = filter + "|" + patterns + "|";
    const std::vector<std::string> chosen = ui::AskOpenFileNames(this, options);
    // A cancelled selection returns before the path is written, so the caller's value stays.
    if (chosen.empty() || chosen[0].empty()) return false;
    *path = chosen[0];
    return true;
}

bool CMainDlg::Confirm(const std::string& text, uint32_t captionId) {
    return ui::MessageBox(this, text, Localizer::LoadStringUtf8(captionId),
                          ui::kMbYesNo | ui::kMbIconQuestion) == ui::kIdYes;
}

bool CMainDlg::UpgradeFirmware() {
    // This window is passed twice because it fills two roles for the upgrade.
    InstrumentFirmwareUpgrade upgrade(connector_, session_, *this, *this, &bridge_);
    return upgrade.Run(doNotForce_);
}

int CMainDlg::RunRadioJob(int job) {
    ScannerDeviceSearch scanner(scanner_ ? *scanner_ : DeviceScanner::Instance());
    // A search set in radioSearch_ takes the place of the one built on the scanner.
    IRadioDeviceSearch& search = radioSearch_ ? *radioSearch_ : scanner;
    int result = 0;
    {
        // The inner block destroys the tool before Refresh, so whatever its destructor changes is
        // already done when the header is read.
        RadioDeviceTool tool(job, connector_, session_, *this, *this, search, &bridge_);
        result = tool.Run();
    }
    Refresh();
    return result;
}

bool CMainDlg::RunSetTime(int64_t instrumentTime, int64_t* time) {
    DlgSetTime dlg;
    dlg.SetTime(instrumentTime);
    // Cancel leaves the caller's time untouched. With the PC time chosen, the caller gets the
    // marker kInstrumentTimeNow and not a time that aged while the dialog was open.
    if (dlg.Run(this) != ui::kIdOk) return false;
    *time = dlg.UsePcTime() ? kInstrumentTimeNow : dlg.GetTime();
    return true;
}

}  // namespace tessaro

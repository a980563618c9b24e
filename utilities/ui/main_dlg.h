// CMainDlg: the utilities program's one top-level window, the modeless dialog 129. It
// owns the settings store, the instrument session, the language object with the
// parameter catalogue, the progress window with the status wrapper and bridge, and the
// connection procedures (InstrumentConnector), for which it is the front end: it shows
// the progress window, final messages and questions and runs the "Select a System"
// dialog. It shows which instrument is connected and offers the program's functions as
// buttons.
//
// Lifecycle: construct (loads the settings) -> Open (creates the window, chooses the
// language, connects and probes) -> the program's loop -> Close (Esc or "Close": stores
// the placement, disconnects, destroys the window and ends the loop with the button's
// id as exit code) -> destroy (writes the settings). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/status_bridge.h"
#include "app/ui/status_wrapper.h"
#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "base/wait_clock.h"
#include "platform/ui/window.h"
#include "utilities/firmware_upgrade.h"
#include "utilities/instrument_connector.h"
#include "utilities/instrument_session.h"
#include "utilities/radio_device_tool.h"
#include "utilities/utilities_catalog.h"
#include "utilities/utilities_settings.h"

namespace tessaro {

class DeviceScanner;

class CMainDlg : public platform::ui::Dialog, public IUtilitiesFrontEnd, public IFirmwareFrontEnd {
public:
    // Control ids.
    static constexpr int kConnectionText = 25083;
    static constexpr int kSystemText = 1036;
    static constexpr int kChange = 25084;
    static constexpr int kStandardGroup = 25085;
    static constexpr int kCompass = 25153;
    static constexpr int kRecorder = 25215;
    static constexpr int kBeamCheck = 25256;
    static constexpr int kSetTime = 25281;
    static constexpr int kFirmware = 25081;
    static constexpr int kTerminal = 25303;
    static constexpr int kAdvancedGroup = 25086;
    static constexpr int kCustomOutput = 25087;
    static constexpr int kConfiguration = 25088;
    static constexpr int kResetBaud = 25079;
    static constexpr int kResetSystem = 25080;
    static constexpr int kPair = 27351;
    static constexpr int kRadioGroup = 27346;
    static constexpr int kUsbRadio = 27347;
    static constexpr int kPcm = 27348;
    static constexpr int kBase = 27349;
    static constexpr int kBridge = 27352;
    static constexpr int kLanguage = 1070;
    static constexpr int kPowerGroup = 27353;
    static constexpr int kPowerLow = 27355;
    static constexpr int kPowerMedium = 27361;
    static constexpr int kPowerHigh = 27354;
    static constexpr int kDoNotForce = 25089;
    static constexpr int kClose = 25008;
    static constexpr uint32_t kCaptionId = 25082;
    static constexpr const char* kVersionText = "4.2";
    // How often the header looks whether the serial link is still there.
    static constexpr int kLinkWatchTimer = 201750;
    static constexpr uint32_t kLinkWatchMs = 1000;

    // scanner: the device scanner of the "Select a System" dialog (the process-wide one
    // unless a test gives its own).
    explicit CMainDlg(DeviceScanner* scanner = nullptr);
    ~CMainDlg() override;

    static platform::ui::DialogTemplate Template();
    // Creates and shows the dialog; false when it cannot be created.
    bool Open();
    // Connects without the "Select a System" dialog to this device (scripts and tests);
    // set before Open.
    void SetPresetDevice(const ScanTableEntry& entry) {
        presetDevice_ = std::make_unique<ScanTableEntry>(entry);
    }
    // Closes the program as "Close" or Esc do (the id becomes the exit code).
    void CloseProgram(int id);
    // Ends the program as its window's close does, also in the middle of an operation
    // (SIGINT and SIGTERM come here): the operation under the progress window is
    // cancelled as its Cancel button does (a file being read keeps what arrived), its
    // final message and a tool's dialog are closed, and the program closes once the
    // operation returned, saving its settings.
    void RequestClose();

    UtilitiesSettings& Settings() { return settings_; }
    InstrumentSession& Session() { return session_; }
    InstrumentConnector& Connector() { return connector_; }
    UtilitiesCatalog& Catalog() { return catalog_; }
    Localizer& Language() { return localizer_; }
    StatusDlgController& Progress() { return progress_; }
    StatusHandlerBridge& StatusBridge() { return bridge_; }
    bool DoNotForce() const { return doNotForce_; }
    // The language list index chosen (also stored as "SelectedLanguage").
    void SelectLanguage(int index);

    // IUtilitiesFrontEnd
    void ShowStatusById(uint32_t id, bool cancel, bool progress, bool list) override;
    void CloseStatus() override;
    void ShowFinalMessageById(uint32_t id) override;
    void ShowFinalMessage(const std::string& text) override;
    bool AskYesNo(uint32_t textId, uint32_t captionId, bool warning) override;
    void Inform(uint32_t textId, uint32_t captionId, bool warning) override;
    bool SelectSystem(const ScanRequest& request, int32_t presetPort,
                      ScanTableEntry& chosen) override;
    bool RunSetTime(int64_t instrumentTime, int64_t* time) override;
    // IFirmwareFrontEnd
    bool ChooseFile(const std::string& filter, const std::string& defaultExtension,
                    std::string* path) override;
    bool Confirm(const std::string& text, uint32_t captionId) override;

    // Where the compass calibration's log goes and the clock its seconds are counted on
    // (tests and scripts); empty and null: the documents folder and the system clock.
    void SetCompassRunOverrides(std::string documentsFolder, IWaitClock* clock) {
        compassDocuments_ = std::move(documentsFolder);
        compassClock_ = clock;
    }
    // How long a run of the newer compass module lasts at most (the older compass ends
    // its own run after 120 recorded seconds); tests shorten it.
    static constexpr int64_t kCompassModuleLimitMs = 120000;
    void SetCompassModuleLimit(int64_t ms) { compassModuleLimitMs_ = ms; }
    // Where the radio jobs look for devices (tests and scripts); null: the device scanner.
    void SetRadioSearch(IRadioDeviceSearch* search) { radioSearch_ = search; }
    // The firmware buttons: the instrument's upgrade, and the radio jobs (RadioDeviceTool).
    bool UpgradeFirmware();
    int RunRadioJob(int job);
    // The "Access Number" dialog over the stored number; true (and stored) after OK with
    // three digits. Ctrl+Shift+A opens it, and a configuration upload without a number.
    bool AskAccessNumber();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    bool OnKey(const platform::ui::KeyEvent& e) override;
    void OnClose() override;
    void OnTimer(int id) override;

private:
    // Counts the operation of a button (or the start-up connection) while it runs; the
    // outermost one to end carries out a close asked for meanwhile.
    class OperationScope {
    public:
        explicit OperationScope(CMainDlg& dialog) : dialog_(dialog) { ++dialog_.operations_; }
        ~OperationScope();
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        CMainDlg& dialog_;
    };
    static constexpr int kCloseTimer = 1;
    bool HandleCommand(int id, int code);
    // Cancels what runs under the program's close (see RequestClose).
    void CancelForClose();

    void Retranslate();
    // The texts, the firmware button and the power buttons after a procedure.
    void Refresh();
    void ConnectAndProbe();
    // Tells, once at start, that the settings file could not be read and where it was kept.
    void ReportUnreadableSettings();
    void OnPower(int id);
    // The compass calibration, the recorder, the beam check, the terminal and the two
    // uploads (main_dlg_tools.cpp).
    void RunTool(int id);

    DeviceScanner* scanner_;
    UtilitiesSettings settings_;
    Localizer localizer_;
    UtilitiesCatalog catalog_{localizer_};
    StatusDlgController progress_;
    StatusHandlerWrapper wrapper_;
    StatusHandlerBridge bridge_;
    InstrumentSession session_{&bridge_};
    InstrumentConnector connector_{session_, settings_, *this, &bridge_};
    std::unique_ptr<ScanTableEntry> presetDevice_;
    IRadioDeviceSearch* radioSearch_ = nullptr;
    std::string compassDocuments_;
    IWaitClock* compassClock_ = nullptr;
    int64_t compassModuleLimitMs_ = kCompassModuleLimitMs;
    int languageIndex_ = 0;
    bool doNotForce_ = false;
    bool linkLostShown_ = false;  // the header says that the link is lost
    int operations_ = 0;
    bool closeRequested_ = false;
};

}  // namespace tessaro

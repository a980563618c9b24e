// The session window's front end over the application's progress window, its message
// boxes and the connection dialogs.
#include <charconv>

#include "app/ui/application.h"
#include "app/ui/session_window.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "zcp/ui/dlg_connect_bluetooth.h"
#include "zcp/ui/dlg_connect_serial.h"
#include "zcp/ui/dlg_connect_serial_manual.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Adapts the session window's requests to the application's progress window, to message boxes and
// to the modal connection dialogs. Status calls act on the progress window that app_ owns, so a
// text shown by one call stays until a later call replaces, finishes or hides it. Boxes and
// dialogs run over owner_ and return once the user has answered.
class ApplicationFrontEnd final : public ISessionFrontEnd {
public:
    static constexpr uint32_t kStringInquiryFailed = 29943;
    static constexpr uint32_t kStringWarningCaption = 27068;

    ApplicationFrontEnd(Application& app, ui::Window* owner) : app_(app), owner_(owner) {}

    void ShowStatusById(uint32_t id, bool cancel) override {
        // The two trailing flags are off here and on in ShowProgressById, which also forces cancel
        // on. A new caller picks between the two methods by that difference.
        app_.ShowStatusById(id, cancel, false, false);
    }
    void ShowStatusText(const std::string& text) override {
        // The bridge gets the UTF-8 bytes as they are, while FinishStatusText has to convert to
        // UTF-16 first.
        app_.StatusBridge().SetStatusText(text.c_str());
    }
    void HideStatus(bool completely) override { app_.StatusDialog().Dialog().Hide(completely); }
    void FinishStatusById(uint32_t id) override { app_.FinishStatusById(id); }
    void FinishStatusText(const std::string& text) override {
        app_.FinishStatus(Utf8ToUtf16(text));
    }
    bool AskYesNo(uint32_t textId, uint32_t captionId, bool warning) override {
        // Yes alone gives true. Any other result of the box counts as No, so a caller can put a
        // destructive step behind a true answer.
        return LocalizerUi::MessageBoxFromStrings(
                   owner_, textId, captionId,
                   ui::kMbYesNo | (warning ? ui::kMbIconWarning : ui::kMbIconQuestion)) ==
               ui::kIdYes;
    }
    bool AskYesNoText(const std::string& text, uint32_t captionId) override {
        // The question arrives as finished text and is not looked up; the caption alone comes from
        // the string table.
        return LocalizerUi::MessageBox(owner_, text, Localizer::LoadStringUtf8(captionId),
                                       ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes;
    }
    void ShowProgressById(uint32_t id) override { app_.ShowStatusById(id, true, true, true); }
    std::string AskFolder(const std::string& title, const std::string& initialFolder) override {
        return ui::AskFolder(owner_, title, initialFolder);
    }
    bool StatusCancelled() override { return app_.StatusDialog().Dialog().IsCancelled(); }
    void CancelStatus() override { app_.StatusDialog().Dialog().Cancel(); }
    void Inform(uint32_t textId, uint32_t captionId, bool warning,
                const std::string& arg) override {
        // With textId 0, arg is the whole message; otherwise arg is handed to the string loader
        // along with the id, as with "COM5: reason" for a port that did not open.
        const std::string text = textId ? Localizer::LoadStringUtf8(textId, arg) : arg;
        LocalizerUi::MessageBox(
            owner_, text, Localizer::LoadStringUtf8(captionId),
            ui::kMbOk | (warning ? ui::kMbIconWarning : ui::kMbIconInformation));
    }
    bool SelectPortManually(int16_t* port, bool* btModem, bool* listNext) override {
        DlgConnectSerialManual dialog;
        // A cancelled dialog leaves the three outputs untouched, so they keep what the caller put
        // in them; ChooseSessionLink starts them at -1, false and true.
        if (dialog.Run(owner_) != ui::kIdOk) return false;
        *port = dialog.ChosenPort();
        *btModem = dialog.BtModemChosen();
        // An instrument behind a radio modem is chosen from the modem's list.
        *listNext = dialog.RadioModemChosen();
        return true;
    }
    bool SelectSystem(const ScanRequest& request, const std::string& presetPort,
                      ScanTableEntry& chosen) override {
        // from_chars leaves its target alone when the text holds no number or one out of range, so
        // such a port text means "no preset". "7" gives 7, and "-1" gives -1.
        int32_t preset = -1;
        std::from_chars(presetPort.data(), presetPort.data() + presetPort.size(), preset);
        DlgConnectSerial dialog;
        dialog.SetTabletMode(IsTabletMode());
        dialog.SetScanRequest(owner_, request, preset);
        if (dialog.Run(owner_) != ui::kIdOk) return false;
        // Written after OK alone, so a cancelled choice keeps the caller's entry.
        chosen = dialog.Result();
        return true;
    }
    bool SelectBtDevice(BtModem& modem, std::string* address) override {
        // "Select a System" lists what the modem's inquiry finds (the device it dialled
        // last first); the user's choice is dialled.
        switch (SelectBluetoothSystem(owner_, modem, address)) {
            case BtSelection::kChosen: return true;
            case BtSelection::kCancelled: return false;
            // Leaves the switch for the warning below. A cancelled choice returns at once without
            // a message, as the user already knows about it.
            case BtSelection::kInquiryFailed: break;
        }
        Log(LogLevel::Warning, "session", "the Bluetooth modem did not start its search");
        LocalizerUi::MessageBox(owner_, Localizer::LoadStringUtf8(kStringInquiryFailed),
                                Localizer::LoadStringUtf8(kStringWarningCaption),
                                ui::kMbOk | ui::kMbIconWarning);
        // The same answer as for a cancelled choice: the caller learns that there is no address,
        // and the reason has already been shown here.
        return false;
    }

private:
    // Borrowed, like the owner window below: both must outlive this front end.
    Application& app_;
    ui::Window* owner_;
};

}  // namespace

void ISessionFrontEnd::FinishStatusText(const std::string& text) {
    // The base version has no progress window, so the closing text goes to the log. It is passed
    // as an argument of "%s" so that a percent sign in it is not read as a format.
    Log(LogLevel::Info, "session", "%s", text.c_str());
}

bool ISessionFrontEnd::AskYesNo(uint32_t textId, uint32_t captionId, bool warning) {
    // The base versions of the questions differ from the application's by their null owner: they
    // belong to no window.
    return LocalizerUi::MessageBoxFromStrings(
               nullptr, textId, captionId,
               ui::kMbYesNo | (warning ? ui::kMbIconWarning : ui::kMbIconQuestion)) == ui::kIdYes;
}

std::string ISessionFrontEnd::AskFolder(const std::string& title,
                                        const std::string& initialFolder) {
    return ui::AskFolder(nullptr, title, initialFolder);
}

bool ISessionFrontEnd::AskYesNoText(const std::string& text, uint32_t captionId) {
    return LocalizerUi::MessageBox(nullptr, text, Localizer::LoadStringUtf8(captionId),
                                   ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes;
}

std::unique_ptr<ISessionFrontEnd> MakeApplicationFrontEnd(Application& app, ui::Window* owner) {
    // The caller owns the result, but app and owner are kept by reference and pointer and must
    // live longer than it.
    return std::make_unique<ApplicationFrontEnd>(app, owner);
}

}  // namespace tessaro

// The utilities program's main dialog, headless, against the simulated instrument over a
// pseudo-terminal: choosing the instrument in "Select a System", the connection and
// system texts, a cancelled choice, the language choice and closing with Esc.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/collection_data.h"
#include "base/ui/localizer_ui.h"
#include "base/ui/status_dlg.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/ui_private.h"
#include "sim/sim_instrument.h"
#include "tests/support/dialog_captions.h"
#include "tests/support/temp_folder.h"
#include "tests/utilities/ui/open_connected.h"
#include "tests/zcp/ui/row_clicks.h"
#include "utilities/ui/main_dlg.h"
#include "utilities/ui/terminal_dlg.h"
#include "zcp/device_scanner.h"
#include "zcp/ui/dlg_connect_serial.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using VexLib::CollectionRef;
using VexLib::Variant;

// Pumps events until done holds or ms milliseconds have passed, then asks done once more and
// returns that answer. A timeout is therefore a plain false for the caller to check, and done must
// bear being called repeatedly. With a done that stays false the call is a fixed delay: the tests
// below use it with 100 ms to let queued work run.
bool MainDlgPumpUntil(const std::function<bool()>& done, uint32_t ms) {
    ui::Application::Instance()->PumpEvents(ms, nullptr, done);
    return done();
}

// Ends a loop that would otherwise wait for ever.
class QuitGuard : public ui::Window {
public:
    // The window has no parent, title or useful size: it exists to own the timer that calls
    // OnTimer after ms milliseconds.
    explicit QuitGuard(uint32_t ms) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, ms);
    }

protected:
    // The timer is killed first, so the guard acts once. fired is set before the quit is posted,
    // which lets the test tell a timeout from the program's own end, and the quit code -1 cannot
    // be mistaken for the 2 expected of a normal close.
    void OnTimer(int) override {
        KillTimer(1);
        fired = true;
        ui::Application::Instance()->PostQuit(-1);
    }

public:
    bool fired = false;
};

// Gives each test one simulated instrument on its own registered port, a scanner that is offered
// that port alone, and a temporary folder for the settings.
class MainDlgTest : public ::testing::Test {
protected:
    // The settings folder is redirected before a test makes its dialog, so the user's own settings
    // are neither read nor overwritten.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
        std::string reason;
        // These values come back in the dialog's system text: text 2, text 3, text 5 and version
        // 412 are shown as "System: TQ (Rio-0042) Serial #: SN4242 FW Version: 4.12". A change
        // here must be matched in the expectations.
        ASSERT_TRUE(
            config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 TQ\ntext 3 Rio-0042\n"
                               "text 5 SN4242\nversion 412\n",
                               &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        ASSERT_TRUE(instrument->Start());
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        ASSERT_NE(comPort, 0);
        scanner = std::make_unique<DeviceScanner>();
        // The lister reads comPort through this at each call, so the scanner must not outlive the
        // fixture. Tests that need other ports replace the lister before they make the dialog.
        scanner->SetPortLister([this](std::vector<uint16_t>& out) { out = {comPort}; });
        // This setting belongs to the class, not to one dialog, so it is set again for each test
        // rather than left as the previous test had it.
        DlgConnectSerial::SetFirstOpen(true);
    }
    void TearDown() override {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hooks are cleared before anything else. The scanner goes next, while the port it
        // searches is still registered and the instrument still runs.
        ui::ClearTestHooks();
        scanner.reset();
        platform::UnregisterComPort(comPort);
        instrument->Stop();
        unsetenv("XDG_CONFIG_HOME");
    }
    // Reads the file from the temporary folder, so call it after the dialog that writes it has
    // been destroyed. A failed load is recorded as a test failure, but the tree is still returned.
    CollectionRef StoredSettings() {
        CollectionRef tree;
        EXPECT_TRUE(tree.LoadFromFile(home.Path() + "/Utilities/AppSettings.conf"));
        return tree;
    }

    TempFolder home;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    uint16_t comPort = 0;
    std::unique_ptr<DeviceScanner> scanner;
};

// Compares key with column 1 and returns the first matching row, or -1 when there is none. The
// list fills while the search runs, so callers poll this instead of assuming a row number.
int RowOfKey(ui::Dialog& d, const std::string& key) {
    for (int r = 0; r < d.GetItemCount(DlgConnectSerial::kDeviceList); ++r)
        if (d.GetRowText(DlgConnectSerial::kDeviceList, r, 1) == key) return r;
    return -1;
}

// Watches the dialog from the program's own loop and presses Esc once it is connected.
class EscWhenConnected : public ui::Window {
public:
    explicit EscWhenConnected(CMainDlg& dlg) : dlg_(dlg) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 50);
    }
    std::string connectionText, systemText;
    // Both start as the opposite of what the test expects, so a driver that never got as far as
    // reading them fails the test.
    bool powerEnabled = true, resetEnabled = false;

protected:
    // Ticks do nothing until the connection is up. The timer is then killed, so Esc is pressed
    // once, and the texts and button states are read before the key, because Esc takes the window
    // away.
    void OnTimer(int) override {
        if (!dlg_.IsWindow() || !dlg_.Connector().Connected()) return;
        KillTimer(1);
        connectionText = dlg_.GetItemText(CMainDlg::kConnectionText);
        systemText = dlg_.GetItemText(CMainDlg::kSystemText);
        powerEnabled = dlg_.IsItemEnabled(CMainDlg::kPowerLow);
        resetEnabled = dlg_.IsItemEnabled(CMainDlg::kResetBaud);
        QTest::keyClick(ui::NativeWidget(dlg_), Qt::Key_Escape);
    }

private:
    CMainDlg& dlg_;
};

// The hook picks the instrument in "Select a System", the driver presses Esc once connected, and
// the guard bounds the whole run. Run returns only when one of the two has ended the loop.
TEST_F(MainDlgTest, TheChosenInstrumentIsConnectedProbedAndEscClosesTheProgramWithCode2) {
    bool listed = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        // The hook pumps events itself so that the search can go on and fill the list while the
        // dialog is held here.
        listed = MainDlgPumpUntil([&] { return RowOfKey(d, "SN4242") >= 0; }, 20000);
        if (!listed) {
            d.EndDialog(ui::kIdCancel);
            return;
        }
        ClickRow(d, DlgConnectSerial::kDeviceList, RowOfKey(d, "SN4242"), true);
    });
    int code = 0;
    {
        // The inner block destroys the dialog before the settings file is read below. The driver
        // keeps a reference to the dialog, so it is declared after it and destroyed before it.
        CMainDlg dlg(scanner.get());
        ASSERT_TRUE(dlg.Open());
        EXPECT_EQ(dlg.GetText(), "Utilities - v4.2");
        EscWhenConnected driver(dlg);
        // Longer than the 20 s the hook may wait for the list, so an instrument that never appears
        // is cancelled there first and shows up as listed being false.
        QuitGuard guard(40000);
        code = ui::Application::Instance()->Run();
        EXPECT_FALSE(guard.fired) << "not connected and closed within 40 s";
        EXPECT_TRUE(listed) << "the simulated instrument in Select a System";
        // The instrument starts at 115200 baud; the text names 460800 because connecting raises
        // the link.
        EXPECT_EQ(driver.connectionText,
                  "Connected to COM" + std::to_string(comPort) + " at 460800 baud");
        EXPECT_EQ(driver.systemText, "System: TQ (Rio-0042) Serial #: SN4242 FW Version: 4.12");
        EXPECT_FALSE(driver.powerEnabled);
        EXPECT_TRUE(driver.resetEnabled);
        EXPECT_FALSE(dlg.IsWindow());
    }
    EXPECT_EQ(code, 2);
    // The settings were written when the dialog went.
    CollectionRef tree = StoredSettings();
    // The port number is stored as the registered COM number, not as the path of the
    // pseudo-terminal.
    EXPECT_EQ(tree.FindNode("Connection").PeekValue("SelectedPort", Variant::Null()).ToInt64(),
              comPort);
    EXPECT_EQ(tree.FindNode("Language").PeekValue("SelectedLanguage", Variant::Null()).ToInt64(),
              0);
    EXPECT_FALSE(tree.FindNode("WP").IsNull());
}

// Presses "Close" under every final message, noting its text.
class FinalMessageCloser : public ui::Window {
public:
    // Keeps ticking every 20 ms until destroyed, so several messages in a row are each closed and
    // noted. It holds a reference to the dialog; the tests destroy it before the dialog leaves
    // scope.
    explicit FinalMessageCloser(CMainDlg& dlg) : dlg_(dlg) {
        Create(nullptr, {0, 0, 1, 1}, "", 0);
        SetTimer(1, 20);
    }
    std::vector<std::string> finals;

protected:
    // The progress window has one button for both uses, and its caption "Close" marks a final
    // message; with another caption a job is still running and is left alone. The comparison is
    // with the English caption. The text is noted before the click that dismisses it.
    void OnTimer(int) override {
        StatusDlg& progress = dlg_.Progress().Dialog();
        if (!progress.IsWindow() || !progress.IsVisible()) return;
        if (progress.GetItemText(StatusDlg::kCancelButton) != "Close") return;
        finals.push_back(progress.GetItemText(StatusDlg::kStatusLine));
        progress.ClickItem(StatusDlg::kCancelButton);
    }

private:
    CMainDlg& dlg_;
};

TEST_F(MainDlgTest, APortTypedInSelectASystemIsConnectedAndProbed) {
    // A port typed by hand is opened at 57600 baud.
    sim::SimConfig slow;
    std::string reason;
    ASSERT_TRUE(
        slow.ApplyScript("rate 57600\ntext 2 TQ\ntext 3 Rio-0042\ntext 5 SN4242\n"
                         "version 412\n",
                         &reason))
        << reason;
    // A second instrument whose port the scanner's lister does not offer, so it can be reached
    // only by typing its number.
    sim::SimInstrument typed(slow);
    ASSERT_TRUE(typed.Start());
    const uint16_t typedPort = platform::RegisterComPortPath(typed.DevicePath());
    ASSERT_NE(typedPort, 0);
    bool hadGroup = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        hadGroup =
            d.HasItem(DlgConnectSerial::kPortCombo) && d.HasItem(DlgConnectSerial::kComConnect);
        if (!hadGroup) {
            d.EndDialog(ui::kIdCancel);
            return;
        }
        // With no list entry selected, the typed number alone names the port.
        d.SetCurSel(DlgConnectSerial::kPortCombo, -1);
        d.SetItemText(DlgConnectSerial::kPortCombo, std::to_string(typedPort));
        d.ClickItem(DlgConnectSerial::kComConnect);
        // A refused port would leave the dialog open; cancelling it makes the test fail at its
        // wait instead of hanging in the hook.
        if (!d.Ended()) d.EndDialog(ui::kIdCancel);
    });
    {
        CMainDlg dlg(scanner.get());
        ASSERT_TRUE(dlg.Open());
        FinalMessageCloser closer(dlg);
        EXPECT_TRUE(MainDlgPumpUntil([&] { return dlg.Connector().Connected(); }, 15000))
            << "waited 15 s for the typed port";
        EXPECT_TRUE(hadGroup) << "Select a System without its port group";
        // The streamed message is evaluated only when the expectation fails, which is when finals
        // has an entry, so front() is valid here.
        EXPECT_TRUE(closer.finals.empty()) << closer.finals.front();
        // Both instruments report the same name, serial number and version, so the system text
        // cannot show which one was connected. The port can.
        EXPECT_EQ(dlg.Connector().SelectedDevice().port, typedPort);
        EXPECT_EQ(dlg.GetItemText(CMainDlg::kSystemText),
                  "System: TQ (Rio-0042) Serial #: SN4242 FW Version: 4.12");
        // The closer is destroyed only after the program has closed, so a message shown during the
        // close would still be answered.
        dlg.CloseProgram(ui::kIdCancel);
        closer.Destroy();
    }
    platform::UnregisterComPort(typedPort);
    typed.Stop();
}

TEST_F(MainDlgTest, TheTerminalOpensOnAnInstrumentThatAnswersNoProbe) {
    {
        CMainDlg dlg(scanner.get());
        FinalMessageCloser closer(dlg);
        ASSERT_TRUE(OpenConnected(dlg, comPort));
        // Silenced only after OpenConnected has succeeded, since the connection itself needs
        // answers.
        instrument->SetSilent(true);
        bool opened = false;
        ui::SetDialogHook([&](ui::Dialog& d) {
            // The cast distinguishes the terminal from any other dialog the button might bring up.
            opened = dynamic_cast<CDlgTerminal*>(&d) != nullptr;
            d.ClickItem(CMainDlg::kClose);
            if (!d.Ended()) d.EndDialog(ui::kIdCancel);
        });
        dlg.ClickItem(CMainDlg::kTerminal);
        // This expectation can fail with no message noted, so finals is checked before front() is
        // used.
        EXPECT_TRUE(opened) << (closer.finals.empty() ? "" : closer.finals.front());
        // The instrument answers again before the program closes and ends its connection.
        instrument->SetSilent(false);
        dlg.CloseProgram(ui::kIdCancel);
        closer.Destroy();
    }
}

TEST_F(MainDlgTest, AnInstrumentThatDoesNotAnswerIsToldAtOnceWithoutTryingEveryRate) {
    instrument->SetSilent(true);
    {
        CMainDlg dlg(scanner.get());
        ScanTableEntry entry;
        entry.linkKind = kScanLinkSerialPort;
        entry.port = comPort;
        entry.baud = 115200;
        // A preset device takes the place of the choice in "Select a System", which is why this
        // test installs no dialog hook.
        dlg.SetPresetDevice(entry);
        // Taken before Open, so the time covers the whole attempt.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(dlg.Open());
        FinalMessageCloser closer(dlg);
        // The message is closed by the closer; it must come within seconds, not after
        // three rates and nine compass questions have timed out.
        EXPECT_TRUE(MainDlgPumpUntil([&] { return !closer.finals.empty(); }, 60000))
            << "waited 60 s for the message";
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // The duration is cut to whole seconds: 5.9 s counts as 5 and passes, 6.0 s fails. The
        // wait above is far longer than this limit, so a late message is reported with its time
        // and not just as missing.
        EXPECT_LE(seconds, 5);
        // Comparing the whole list also proves that the message came once and that no other
        // preceded it.
        EXPECT_EQ(closer.finals, std::vector<std::string>{"No Bravik system found"});
        EXPECT_FALSE(dlg.Connector().Connected());
        EXPECT_EQ(dlg.GetItemText(CMainDlg::kSystemText), "");
        dlg.CloseProgram(ui::kIdCancel);
        closer.Destroy();
    }
}

TEST_F(MainDlgTest, SelectASystemSaysSoWhenTheComputerHasNoSerialPort) {
    // Replaces the fixture's lister before the dialog exists, so the first search already finds no
    // port.
    scanner->SetPortLister([](std::vector<uint16_t>& out) { out.clear(); });
    bool told = false, listHidden = false, typedPortOffered = false;
    std::string text;
    ui::SetDialogHook([&](ui::Dialog& d) {
        told =
            MainDlgPumpUntil([&] { return d.IsItemVisible(DlgConnectSerial::kNoPortsText); }, 5000);
        // Also the signal for the wait outside the hook, which ends when text is no longer empty.
        text = d.GetItemText(DlgConnectSerial::kNoPortsText);
        listHidden = !d.IsItemVisible(DlgConnectSerial::kDeviceList);
        // A port can still be typed.
        typedPortOffered = d.IsItemVisible(DlgConnectSerial::kPortCombo) &&
                           d.IsItemEnabled(DlgConnectSerial::kComConnect);
        d.EndDialog(ui::kIdCancel);
    });
    CMainDlg dlg(scanner.get());
    ASSERT_TRUE(dlg.Open());
    // Allows more than the hook's own 5 s, so the hook has finished with the dialog before the
    // results are checked.
    MainDlgPumpUntil([&] { return !text.empty(); }, 8000);
    EXPECT_TRUE(told) << "waited 5 s for the word that there is no serial port";
    EXPECT_EQ(text,
              "No serial port was found on this computer. Connect the instrument's cable or its "
              "USB adapter.");
    EXPECT_TRUE(listHidden);
    EXPECT_TRUE(typedPortOffered);
    dlg.Destroy();
}

TEST_F(MainDlgTest, SelectASystemSaysSoWhenASearchPassEndsWithNoSystem) {
    // Ports that are listed but do not open (a computer without serial hardware).
    scanner->SetPortLister([](std::vector<uint16_t>& out) { out = {64001, 64002}; });
    bool told = false, listHidden = false, typedPortOffered = false;
    std::string text;
    ui::SetDialogHook([&](ui::Dialog& d) {
        // Waits longer than the test without ports, because here the listed ports must be tried
        // before the pass can end.
        told =
            MainDlgPumpUntil([&] { return d.IsItemVisible(DlgConnectSerial::kNoPortsText); }, 8000);
        text = d.GetItemText(DlgConnectSerial::kNoPortsText);
        listHidden = !d.IsItemVisible(DlgConnectSerial::kDeviceList);
        typedPortOffered = d.IsItemVisible(DlgConnectSerial::kPortCombo) &&
                           d.IsItemEnabled(DlgConnectSerial::kComConnect);
        d.EndDialog(ui::kIdCancel);
    });
    CMainDlg dlg(scanner.get());
    ASSERT_TRUE(dlg.Open());
    MainDlgPumpUntil([&] { return !text.empty(); }, 10000);
    EXPECT_TRUE(told) << "waited 8 s for the word that no system was found";
    // The same control carries the message for a computer without ports, so its being visible is
    // not enough: the wording shows which case was recognised.
    EXPECT_EQ(text, "No Bravik system found");
    EXPECT_TRUE(listHidden);
    EXPECT_TRUE(typedPortOffered);
    dlg.Destroy();
}

TEST_F(MainDlgTest, ACancelledChoiceLeavesTheDialogNotConnectedAndRunning) {
    bool asked = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        asked = true;
        d.EndDialog(ui::kIdCancel);
    });
    CMainDlg dlg(scanner.get());
    ASSERT_TRUE(dlg.Open());
    ASSERT_TRUE(MainDlgPumpUntil([&] { return asked; }, 5000)) << "Select a System";
    // Gives whatever follows the cancelled choice time to run, so the checks see the settled
    // state.
    MainDlgPumpUntil([] { return false; }, 100);
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_EQ(dlg.GetItemText(CMainDlg::kConnectionText), "Not Connected");
    EXPECT_EQ(dlg.GetItemText(CMainDlg::kSystemText), "");
    EXPECT_FALSE(dlg.IsItemEnabled(CMainDlg::kFirmware));
    for (int id : {CMainDlg::kPowerLow, CMainDlg::kPowerMedium, CMainDlg::kPowerHigh})
        EXPECT_FALSE(dlg.IsItemEnabled(id)) << id;
    EXPECT_EQ(dlg.GetCurSel(CMainDlg::kLanguage), 0);
    EXPECT_EQ(dlg.GetItemString(CMainDlg::kLanguage, 0), "English");

    // Русский, the fourteenth entry, is stored as 13 and selects language 16.
    dlg.SetCurSel(CMainDlg::kLanguage, 13);
    // The test makes both calls itself: one sets the entry in the list, the other applies it.
    // Settings keep the list index, while the localizer uses its own language number.
    dlg.SelectLanguage(dlg.GetCurSel(CMainDlg::kLanguage));
    EXPECT_EQ(dlg.Settings().SelectedLanguage(), 13);
    EXPECT_EQ(dlg.Language().GetLanguage(), 16);
    // Back to English, so that the change does not carry over into what is saved or into later
    // comparisons with English text.
    dlg.SelectLanguage(0);
    dlg.Destroy();
}

// Every caption of the main dialog is translated and fits its control in each language of
// the list.
TEST_F(MainDlgTest, EveryCaptionIsTranslatedAndFitsInEveryLanguage) {
    // Cancels "Select a System", so the captions are those of the unconnected dialog.
    ui::SetDialogHook([](ui::Dialog& d) { d.EndDialog(ui::kIdCancel); });
    CMainDlg dlg(scanner.get());
    ASSERT_TRUE(dlg.Open());
    MainDlgPumpUntil([] { return false; }, 100);
    // Taken before the first language change, as the reference against which each translation is
    // compared.
    const std::map<int, std::string> english = test_support::VisibleCaptions(dlg);
    std::vector<std::string> clipped;
    // TESSARO_UTILITIES_SHOTS=<folder> saves the dialog in each language to look at.
    const char* shots = std::getenv("TESSARO_UTILITIES_SHOTS");
    for (int i = 0; i < dlg.GetItemCount(CMainDlg::kLanguage); ++i) {
        dlg.SetCurSel(CMainDlg::kLanguage, i);
        dlg.SelectLanguage(i);
        test_support::NoteUntranslatedAndClipped(dlg, dlg.GetItemString(CMainDlg::kLanguage, i) + ":", english,
                                                 clipped);
        if (shots) {
            // Lets the dialog repaint in the new language before it is grabbed. Files are numbered
            // by list index, so Русский is saved as utilities_13.png.
            MainDlgPumpUntil([] { return false; }, 100);
            EXPECT_TRUE(ui::GrabToPng(dlg, std::string(shots) + "/utilities_" + std::to_string(i) + ".png"));
        }
    }
    dlg.SelectLanguage(0);
    dlg.Destroy();
    // Problems are gathered over all languages and reported at the end, one failure each, so a
    // single run shows the full list.
    for (const std::string& c : clipped) ADD_FAILURE() << c;
}

}  // namespace
}  // namespace tessaro

// "Select a System" over the device scanner probing simulated instruments and a radio
// modem on pseudo-terminals, driven through the dialog hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_modem.h"
#include "tests/zcp/ui/row_clicks.h"
#include "zcp/ui/dlg_connect_serial.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr int kList = DlgConnectSerial::kDeviceList;

// The wait is up to 20 s by default because the scanner has to probe real pseudo-terminals before
// rows appear. The condition is checked again after pumping, so false means it still did not hold
// at the end.
bool PumpUntilSerialShows(const std::function<bool()>& done, uint32_t ms = 20000) {
    ui::Application::Instance()->PumpEvents(ms, nullptr, done);
    return done();
}

std::vector<int> Selected(ui::Dialog& d) { return d.GetSelectedRows(kList); }

// Column 1 holds the key, compared letter for letter. A missing key gives -1, which ClickRow
// ignores, so a click on an absent device does nothing.
int RowOfKey(ui::Dialog& d, const std::string& key) {
    for (int r = 0; r < d.GetItemCount(kList); ++r)
        if (d.GetRowText(kList, r, 1) == key) return r;
    return -1;
}

// One simulated instrument and one radio modem that reaches two more instruments are the scanner's
// whole world: its port lister returns just their two registered ports.
class SystemDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        localizer.SetLanguage(0);
        LocalizerUi::InstallStringSource();
        std::string reason;
        // Text 5, "K4X", is what the first test looks for in the key column. Texts 1 and 2 start
        // with "TQ", the name filter set in the request below.
        ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 TQ\ntext 3 Rio\ntext 5 K4X\n", &reason))
            << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        ASSERT_TRUE(instrument->Start());
        radio = std::make_unique<sim::SimRadioModem>(
            std::vector<sim::SimRadioInstrument>{{11, "TQ-Alpha 1001"}, {12, "TQ-Beta 1002"}});
        // Both simulators are started before their device paths are read and registered as COM
        // ports.
        ASSERT_TRUE(radio->Start());
        for (const std::string* path : {&instrument->DevicePath(), &radio->DevicePath()}) {
            const uint16_t n = platform::RegisterComPortPath(*path);
            ASSERT_NE(n, 0);
            ports.push_back(n);
        }
        scanner = std::make_unique<DeviceScanner>();
        // The lister reads the fixture's ports at each call, so the scanner must be gone before
        // that vector is.
        scanner->SetPortLister([this](std::vector<uint16_t>& out) { out = ports; });
        request.nameFilter1 = "TQ";
        request.flags = kScanRadioModemThread;
    }
    // The order matters: the scanner ends first, while its ports are still registered and the
    // simulators still answer, then the ports go, and the simulators stop last.
    void TearDown() override {
        ui::ClearTestHooks();
        scanner.reset();
        for (uint16_t n : ports) platform::UnregisterComPort(n);
        radio->Stop();
        instrument->Stop();
    }

    Localizer localizer;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<sim::SimRadioModem> radio;
    std::vector<uint16_t> ports;
    std::unique_ptr<DeviceScanner> scanner;
    ScanRequest request;
};

TEST_F(SystemDialogTest, ListsTheScannersDevicesOneRowPerKeyAndAnswersTheChosenOne) {
    // This flag is static and outlives a dialog, so the test sets it itself instead of relying on
    // what an earlier test left. It must read false after the run.
    DlgConnectSerial::SetFirstOpen(true);
    DlgConnectSerial dlg(*scanner);
    dlg.SetScanRequest(nullptr, request, -1);
    std::string caption;
    std::set<std::string> keys;
    int rows = 0;
    ui::SetDialogHook([&](ui::Dialog& d) {
        caption = d.GetText();
        ASSERT_TRUE(PumpUntilSerialShows([&] {
            return RowOfKey(d, "K4X") >= 0 && RowOfKey(d, "1001") >= 0 && RowOfKey(d, "1002") >= 0;
        })) << d.GetItemCount(kList)
            << " rows";
        // The same device reported again, with its key in other letters, adds no row.
        ScanTableEntry again = dlg.Rows().front().entry;
        // "K4X" becomes "k4x", while a key of digits such as "1001" stays as it is. The cast is
        // needed because tolower is undefined for negative char values.
        for (char& c : again.key) c = char(std::tolower(static_cast<unsigned char>(c)));
        dlg.DeviceCallback(again);
        // A row added late by the repeated report would show up within these 100 ms, before the
        // rows are counted.
        PumpUntilSerialShows([] { return false; }, 100);
        rows = d.GetItemCount(kList);
        for (int r = 0; r < rows; ++r) keys.insert(d.GetRowText(kList, r, 1));
        EXPECT_EQ(size_t(rows), dlg.Rows().size());
        // The radio instrument is called "TQ-Alpha 1001"; its number has become the key and only
        // "Alpha" is left as the name.
        EXPECT_EQ(d.GetRowText(kList, RowOfKey(d, "1001"), 0), "Alpha");

        // Removing the selected device clears the remembered selection; a device found
        // later is not selected in its place.
        ClickRow(d, kList, RowOfKey(d, "1002"));
        EXPECT_EQ(dlg.RememberedSelection(), "1002");
        // A list row number is used as an index into Rows(), so this relies on both having the
        // same order.
        ScanTableEntry gone = dlg.Rows()[size_t(RowOfKey(d, "1002"))].entry;
        gone.removed = true;
        dlg.DeviceCallback(gone);
        ASSERT_TRUE(PumpUntilSerialShows([&] { return RowOfKey(d, "1002") < 0; }, 2000));
        EXPECT_EQ(dlg.RememberedSelection(), "");
        // This entry has no name, so its row must show the "?" placeholder. It arrives just after
        // the selection was cleared, when a wrong automatic selection would be visible.
        ScanTableEntry fresh;
        fresh.linkKind = kScanLinkBluetooth;
        fresh.key = "0099";
        dlg.OnDeviceAdded(fresh);
        ASSERT_TRUE(PumpUntilSerialShows([&] { return RowOfKey(d, "0099") >= 0; }, 2000));
        EXPECT_EQ(d.GetRowText(kList, RowOfKey(d, "0099"), 0), "?");  // no name
        EXPECT_TRUE(Selected(d).empty());

        // The double click accepts the row and ends Run, so the result must carry key "1001".
        ClickRow(d, kList, RowOfKey(d, "1001"), true);
    });
    EXPECT_EQ(dlg.Run(nullptr), ui::kIdOk);
    EXPECT_EQ(caption, "Select a System");
    // The set drops repeats, so equal sizes mean that no two rows show the same key text.
    EXPECT_EQ(keys.size(), size_t(rows));
    EXPECT_EQ(dlg.Result().key, "1001");
    EXPECT_EQ(dlg.Result().linkKind, uint32_t(kScanLinkRadioModem));
    // Closing stopped the scanner; the next opening restarts it.
    EXPECT_FALSE(scanner->Running());
    EXPECT_FALSE(DlgConnectSerial::FirstOpen());
}

TEST_F(SystemDialogTest, ThePortBoxTakesDigitsOnly) {
    // With no ports to list, the box holds only what the dialog presets (7) and what the test
    // types.
    scanner->SetPortLister([](std::vector<uint16_t>& out) { out.clear(); });
    DlgConnectSerial dlg(*scanner);
    dlg.SetScanRequest(nullptr, ScanRequest{}, 7);
    dlg.SetTabletMode(true);
    std::string preset;
    int itemHeight = 0;
    bool stayedOpen = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        preset = d.GetItemText(DlgConnectSerial::kPortCombo);
        itemHeight = d.GetItemHeight(DlgConnectSerial::kPortCombo);
        // Each text breaks a different rule: a trailing letter, nothing at all, a sign, and a
        // number above 65535, the most a 16-bit port number can hold.
        for (const char* typed : {"12a", "", "-12", "99999"}) {
            d.SetItemText(DlgConnectSerial::kPortCombo, typed);
            d.ClickItem(DlgConnectSerial::kComConnect);
            PumpUntilSerialShows([] { return false; }, 20);
            // If a bad text closed the dialog, the hook leaves at once without touching it again;
            // stayedOpen remains false and reports the failure.
            if (!d.IsModal()) return;
        }
        stayedOpen = true;
        d.SetItemText(DlgConnectSerial::kPortCombo, "12");
        d.CheckItem(DlgConnectSerial::kUseBtModem, true);
        d.ClickItem(DlgConnectSerial::kComConnect);
    });
    EXPECT_EQ(dlg.Run(nullptr, true), ui::kIdOk);
    EXPECT_EQ(preset, "7");
    EXPECT_EQ(itemHeight, DrawHelp::kTabletItemHeight);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.Result().port, 12);
    // A typed port comes back both as the number and as text in the address; a port picked from
    // the list, in the next test, leaves the address empty.
    EXPECT_EQ(dlg.Result().address, "12");
    EXPECT_EQ(dlg.Result().baud, 57600u);
    EXPECT_EQ(dlg.Result().linkKind, uint32_t(kScanLinkChosenBtModem));
}

TEST_F(SystemDialogTest, ThePortBoxListsThePortsThatOpenAndAnswersTheChosenOne) {
    DlgConnectSerial dlg(*scanner);
    // The preset is the radio modem's port, registered last in SetUp.
    dlg.SetScanRequest(nullptr, request, ports.back());
    std::vector<std::string> items;
    int selected = -1;
    ui::SetDialogHook([&](ui::Dialog& d) {
        std::vector<uint32_t> open;
        // The wait ends with the first port that opened, so the box may hold one port or both; the
        // checks after Run allow for either.
        ASSERT_TRUE(PumpUntilSerialShows([&] {
            scanner->CopyPortList(open);
            return !open.empty();
        }));
        dlg.RefreshPortBox();
        for (int i = 0; i < d.GetItemCount(DlgConnectSerial::kPortCombo); ++i)
            items.push_back(d.GetItemString(DlgConnectSerial::kPortCombo, i));
        selected = d.GetCurSel(DlgConnectSerial::kPortCombo);
        // Index 0 may differ from the preset, so the refresh that follows shows that the user's
        // choice wins over it.
        d.SetCurSel(DlgConnectSerial::kPortCombo, 0);
        dlg.RefreshPortBox();  // the chosen port stays chosen
        EXPECT_EQ(d.GetCurSel(DlgConnectSerial::kPortCombo), 0);
        d.ClickItem(DlgConnectSerial::kComConnect);
    });
    EXPECT_EQ(dlg.Run(nullptr, true), ui::kIdOk);
    ASSERT_FALSE(items.empty());
    // Items are compared as numbers, since as text "10" would come before "9".
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                               [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); }));
    // The preset port is chosen when it is among them, else nothing is.
    const auto preset = std::find(items.begin(), items.end(), std::to_string(ports.back()));
    EXPECT_EQ(selected, preset == items.end() ? -1 : int(preset - items.begin()));
    EXPECT_EQ(std::to_string(dlg.Result().port), items.front());
    EXPECT_EQ(dlg.Result().address, "");
    EXPECT_EQ(dlg.Result().linkKind, uint32_t(kScanLinkChosenPort));
}

}  // namespace

}  // namespace tessaro

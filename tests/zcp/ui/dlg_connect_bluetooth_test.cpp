// "Select a System" of a Bluetooth serial modem, run the way the modem connection runs
// it (SelectBluetoothSystem), against the simulated modem over a real pseudo-terminal.
#include "zcp/ui/dlg_connect_bluetooth.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "link/com_port_driver.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "sim/sim_bt_modem.h"
#include "tests/zcp/ui/row_clicks.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

using Dlg = DlgConnectBlueTooth;

// Pumps the loop until done (or ms), and says whether it got there.
bool PumpUntilBluetoothShows(const std::function<bool()>& done, uint32_t ms = 10000) {
    // The result of the loop is not used; the condition is asked once more, so the answer is right
    // even when it came true just as the time ran out.
    ui::Application::Instance()->PumpEvents(ms, nullptr, done);
    return done();
}

class BluetoothDialogTest : public ::testing::Test {
protected:
    // Builds the chain from the simulated modem up to the probed BtModem. An ASSERT here leaves
    // only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open(std::vector<sim::SimBtDevice> devices) {
        localizer.SetLanguage(0);
        LocalizerUi::InstallStringSource();
        modem = std::make_unique<sim::SimBtModem>(std::move(devices), 57600);
        ASSERT_TRUE(modem->Start());
        ASSERT_TRUE(port.OpenByPath(modem->DevicePath().c_str()));
        // Must equal the rate given to the simulated modem above.
        port.SetBaudRate(57600);
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        bt.Attach(&port, &client, nullptr);
        bt.SetCommandModeWait(150);
        ASSERT_TRUE(bt.Probe());  // the modem found, in command mode
    }
    // The hook goes first, as it refers to locals of a test body that has ended. The client then
    // lets go of reader and writer before their port closes. The modem may be missing if Open did
    // not get that far.
    void TearDown() override {
        ui::ClearTestHooks();
        client.Attach(nullptr, nullptr);
        port.Close();
        if (modem) modem->Stop();
    }

    Localizer localizer;
    std::unique_ptr<sim::SimBtModem> modem;
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    BtModem bt;
};

TEST_F(BluetoothDialogTest, SelectsTheFirstSystemAtOnceSearchesAgainFromEmptyAndConnectTakesIt) {
    ASSERT_NO_FATAL_FAILURE(Open({{"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"},
                                  {"0001950A1B2E", "VexBT:TQ-Delta 0043", "0043"},
                                  {"0001950A1B2F", "Headset 12", "12"}}));
    // Filled inside the hook while the dialog is up and checked once the selection has returned.
    std::string caption, searchingText, completeText;
    bool selectedWithFirstRow = false;
    // Flags and counter start at the opposite of what is expected, so a hook that did not run
    // fails the test.
    bool againEnabledWhileSearching = true;
    int rowsAfterSearchAgain = -1;
    bool againDisabledAfterClick = false;
    std::vector<std::string> rows;
    ui::SetDialogHook([&](ui::Dialog& d) {
        auto& dlg = static_cast<Dlg&>(d);
        caption = d.GetText();
        // Read before any events are pumped, so the search must already be running when the dialog
        // appears.
        againEnabledWhileSearching = d.IsItemEnabled(Dlg::kSearchAgain);
        ASSERT_TRUE(PumpUntilBluetoothShows([&] { return d.GetItemCount(Dlg::kDeviceList) > 0; }));
        selectedWithFirstRow = d.GetSelectedRows(Dlg::kDeviceList) == std::vector<int>{0};
        searchingText = d.GetItemText(Dlg::kSearchText);
        ASSERT_TRUE(PumpUntilBluetoothShows([&] { return !dlg.Searching(); }));
        completeText = d.GetItemText(Dlg::kSearchText);
        EXPECT_TRUE(d.IsItemEnabled(Dlg::kSearchAgain));

        d.ClickItem(Dlg::kSearchAgain);
        // Read straight after the click without pumping, which proves that the click itself
        // empties the list and not a later event.
        rowsAfterSearchAgain = d.GetItemCount(Dlg::kDeviceList);
        againDisabledAfterClick = !d.IsItemEnabled(Dlg::kSearchAgain) && dlg.Searching();
        ASSERT_TRUE(PumpUntilBluetoothShows([&] { return !dlg.Searching(); }));
        for (int r = 0; r < d.GetItemCount(Dlg::kDeviceList); ++r)
            rows.push_back(d.GetRowText(Dlg::kDeviceList, r, 0));
        // Row 1 is the second system, 0043. Row 0 is selected without a click, so choosing the
        // other one shows that Connect follows the selection.
        ClickRow(d, Dlg::kDeviceList, 1);
        d.ClickItem(Dlg::kConnect);
    });
    std::string address;
    EXPECT_EQ(SelectBluetoothSystem(nullptr, bt, &address), BtSelection::kChosen);
    EXPECT_EQ(caption, "Select a System");
    EXPECT_FALSE(againEnabledWhileSearching);
    EXPECT_TRUE(selectedWithFirstRow);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(searchingText.rfind("Searching", 0), 0u) << searchingText;
    EXPECT_EQ(completeText, "Search complete");
    EXPECT_EQ(rowsAfterSearchAgain, 0);
    EXPECT_TRUE(againDisabledAfterClick);
    // The serial numbers of the systems; the headset is no system.
    EXPECT_EQ(rows, (std::vector<std::string>{"0042", "0043"}));
    EXPECT_EQ(address, "0001950A1B2E");
    // The modem was asked for its inquiry once for each search.
    int inquiries = 0;
    // Adds 1 for each command that equals the inquiry: one from opening the dialog, one from
    // Search Again.
    for (const std::string& c : modem->Commands()) inquiries += c == "AT+BTINQ?";
    EXPECT_EQ(inquiries, 2);
}

TEST_F(BluetoothDialogTest, ConnectRightAfterTheFirstSystemIsListedTakesIt) {
    ASSERT_NO_FATAL_FAILURE(Open({{"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"},
                                  {"0001950A1B2E", "VexBT:TQ-Delta 0043", "0043"}}));
    ui::SetDialogHook([&](ui::Dialog& d) {
        // Waits for the first row only and not for the end of the search, so Connect may come
        // while the modem is still being read.
        ASSERT_TRUE(PumpUntilBluetoothShows([&] { return d.GetItemCount(Dlg::kDeviceList) > 0; }));
        d.ClickItem(Dlg::kConnect);
    });
    std::string address;
    EXPECT_EQ(SelectBluetoothSystem(nullptr, bt, &address), BtSelection::kChosen);
    EXPECT_FALSE(address.empty());
}

TEST_F(BluetoothDialogTest, NoSystemFoundEndsAtSearchCompleteAndConnectDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open({}));
    std::string text;
    bool stayedOpen = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        auto& dlg = static_cast<Dlg&>(d);
        ASSERT_TRUE(PumpUntilBluetoothShows([&] { return !dlg.Searching(); }));
        text = d.GetItemText(Dlg::kSearchText);
        EXPECT_EQ(d.GetItemCount(Dlg::kDeviceList), 0);
        // The search has ended and there is no row to take, so Connect must leave the dialog open.
        d.ClickItem(Dlg::kConnect);
        stayedOpen = d.IsModal();
        // Cancel ends the modal run; until then SelectBluetoothSystem does not return.
        d.ClickItem(Dlg::kCancel);
    });
    // A value set beforehand shows that a cancelled selection leaves the caller's address alone.
    std::string address = "kept";
    EXPECT_EQ(SelectBluetoothSystem(nullptr, bt, &address), BtSelection::kCancelled);
    EXPECT_EQ(text, "Search complete");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(address, "kept");
}

}  // namespace

}  // namespace tessaro

// "Select Port" over a port table of the test's own that lists pseudo-terminals,
// driven through the dialog hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "link/com_port_driver.h"
#include "platform/ipc/shared_memory.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "tests/support/pty_pair.h"
#include "tests/zcp/ui/row_clicks.h"
#include "zcp/ui/dlg_connect_serial_manual.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Each test gets three pseudo-terminals registered as COM ports and a scan table of its own. The
// first two ports are listed from the start; the third waits for the test to announce it.
class PortDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        localizer.SetLanguage(0);
        LocalizerUi::InstallStringSource();
        static int counter = 0;
        // Process id and counter keep the shared objects' names apart, between tests and between
        // processes: the second test of process 1234 uses ".porttest1234.2".
        suffix = ".porttest" + std::to_string(getpid()) + "." + std::to_string(++counter);
        for (auto& pty : ptys) {
            ASSERT_TRUE(pty.ok());
            const uint16_t n = platform::RegisterComPortPath(pty.slavePath());
            // A zero stops the set-up before it is stored, so TearDown unregisters only numbers
            // that were really given out.
            ASSERT_NE(n, 0);
            numbers.push_back(n);
        }
        // The table lists the last one only once the test says so.
        Listed({numbers[1], numbers[0]});
    }
    // The hook goes first because it captures locals of the finished test by reference. The named
    // memory and mutexes are then removed under the same suffix that Options() hands to the table.
    void TearDown() override {
        ui::ClearTestHooks();
        for (uint16_t n : numbers) platform::UnregisterComPort(n);
        for (const char* n : {"Local\\VEXCOM_SCANTABLE_MEM", "Global\\VEXCOM_SCANTABLE_MUTEX",
                              "Global\\VEXCOM_SCAN_MUTEX"})
            platform::SharedMemory::Remove(n + suffix);
    }
    // Replaces the whole list under the lock, so a test may call it from the hook while the open
    // dialog's table is still asking for ports.
    void Listed(std::vector<uint16_t> ports) {
        std::lock_guard<std::mutex> hold(*listLock);
        *listed = std::move(ports);
    }
    PortScanTableOptions Options() {
        PortScanTableOptions o;
        o.nameSuffix = suffix;
        o.keepLocalNumbers = true;
        // The lister holds its own references to the mutex and the list instead of the fixture's
        // this pointer, so both stay alive for as long as any copy of the options does.
        auto lock = listLock;
        auto list = listed;
        o.listPorts = [lock, list](PortList* out) {
            std::lock_guard<std::mutex> hold(*lock);
            for (uint16_t p : *list) out->Add(p);
        };
        return o;
    }
    // Runs the event loop from inside the hook, so the dialog keeps working while the test waits.
    // The condition is evaluated once more at the end, which turns a time-out into false. A
    // condition that is never true makes this a plain wait of ms.
    static bool PumpUntil(const std::function<bool()>& done, uint32_t ms = 5000) {
        ui::Application::Instance()->PumpEvents(ms, nullptr, done);
        return done();
    }
    static std::vector<std::string> RowTexts(ui::Dialog& d) {
        std::vector<std::string> out;
        for (int r = 0; r < d.GetItemCount(DlgConnectSerialManual::kPortList); ++r)
            out.push_back(d.GetRowText(DlgConnectSerialManual::kPortList, r, 0));
        return out;
    }
    static std::string Com(uint16_t n) { return "COM" + std::to_string(n); }

    Localizer localizer;
    std::string suffix;
    PtyPair ptys[3];
    std::vector<uint16_t> numbers;
    std::shared_ptr<std::mutex> listLock = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<uint16_t>> listed = std::make_shared<std::vector<uint16_t>>();
};

TEST_F(PortDialogTest, ListsThePortsOfTheSharedTableAndKeepsTheChoiceAcrossRefreshes) {
    DlgConnectSerialManual dlg(Options());
    std::vector<std::string> first, later;
    std::string caption, bt, radio, direct;
    bool directChecked = false;
    int chosenWhileOpen = -1;
    ui::SetDialogHook([&](ui::Dialog& d) {
        const int list = DlgConnectSerialManual::kPortList;
        caption = d.GetText();
        bt = d.GetItemText(DlgConnectSerialManual::kBtModem);
        radio = d.GetItemText(DlgConnectSerialManual::kRadioModem);
        direct = d.GetItemText(DlgConnectSerialManual::kDirect);
        directChecked = d.IsItemChecked(DlgConnectSerialManual::kDirect);
        // The result is not checked here: if the rows never come, the comparison of the row texts
        // after Run fails instead.
        PumpUntil([&] { return d.GetItemCount(list) == 2; });
        first = RowTexts(d);
        // Rows are sorted by number although the table lists numbers[1] first, so row 1 is
        // numbers[1].
        ClickRow(d, list, 1);
        chosenWhileOpen = dlg.ChosenPort();
        // A port that appears shows within a refresh, and the choice stays selected.
        Listed({numbers[1], numbers[2], numbers[0]});
        PumpUntil([&] { return d.GetItemCount(list) == 3; });
        later = RowTexts(d);
        // The new port has the highest number and lands in row 2. Row 1 is therefore still the
        // port that was clicked, and an unchanged index proves an unchanged choice.
        const std::vector<int> sel = d.GetSelectedRows(list);
        EXPECT_EQ(sel, std::vector<int>{1});
        d.ClickItem(DlgConnectSerialManual::kCancel);
    });
    // Run is modal and the hook works inside it. What the hook collected in the captured locals is
    // compared only after it returns.
    EXPECT_EQ(dlg.Run(nullptr), ui::kIdCancel);
    EXPECT_EQ(caption, "Select Port");
    EXPECT_EQ(bt, "Parani Radio");
    EXPECT_EQ(radio, "Bravik Radio");
    EXPECT_EQ(direct, "Direct");
    EXPECT_TRUE(directChecked);
    // Sorted by port number, whatever the table's order.
    EXPECT_EQ(first, (std::vector<std::string>{Com(numbers[0]), Com(numbers[1])}));
    EXPECT_EQ(later, (std::vector<std::string>{Com(numbers[0]), Com(numbers[1]), Com(numbers[2])}));
    EXPECT_EQ(chosenWhileOpen, numbers[1]);
}

TEST_F(PortDialogTest, APortHeldByAnotherProgramCannotBeChosen) {
    // A second driver in this process plays the other program: while it has the port open, the
    // dialog's own attempt to open it fails.
    auto holder = std::make_unique<ComPortDriver>();
    ASSERT_TRUE(holder->Open(numbers[0], 9600, 1));
    DlgConnectSerialManual dlg(Options());
    bool stayedOpen = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        const int list = DlgConnectSerialManual::kPortList;
        PumpUntil([&] { return d.GetItemCount(list) == 2; });
        ClickRow(d, list, 0);
        d.ClickItem(DlgConnectSerialManual::kRadioModem);
        ClickRow(d, list, 0, true);  // a double click connects as "Connect" does
        d.ClickItem(DlgConnectSerialManual::kConnect);
        // These 100 ms of events give a wrongly accepted click time to close the dialog before its
        // state is read.
        PumpUntil([] { return false; }, 100);
        stayedOpen = d.IsModal() && d.IsVisible();
        // Once the other program lets go, the same port connects.
        holder.reset();
        // Row and radio choice still stand from the clicks above, so this one click is enough to
        // end Run with OK.
        d.ClickItem(DlgConnectSerialManual::kConnect);
    });
    EXPECT_EQ(dlg.Run(nullptr), ui::kIdOk);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.ChosenPort(), numbers[0]);
    EXPECT_TRUE(dlg.RadioModemChosen());
    EXPECT_FALSE(dlg.BtModemChosen());
    // The probe closed the port again.
    ComPortDriver after;
    EXPECT_TRUE(after.Open(numbers[0], 9600, 1));
}

}  // namespace

}  // namespace tessaro

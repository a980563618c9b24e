// The program's own front end of a session window choosing the system behind a Bluetooth
// modem: "Select a System" lists what the simulated modem's inquiry finds and the chosen
// system is the one dialled; a modem that does not search is said in words. Its own
// executable: the dialog runs its own loop, which earlier cases of a shared process can
// leave in a state this case does not expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "link/com_port_driver.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "sim/sim_bt_modem.h"
#include "zcp/bt_modem.h"
#include "zcp/ui/dlg_connect_bluetooth.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

class ModemFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return ui::kIdOk;
        });
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        frame = std::make_unique<CMainFrame>(app);
        ASSERT_TRUE(frame->CreateFrame());
    }
    void TearDown() override {
        frame.reset();
        ui::Application::Instance()->ProcessPendingEvents();
        ui::ClearTestHooks();
    }
    Application app;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> boxes;
};

TEST_F(ModemFrontEndTest, TheProgramsModemConnectionListsTheModemsSystemsAndDialsTheChosenOne) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "a modem that does not search" : "a modem that lists two systems");
        sim::SimBtModem modem({{"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"},
                               {"0001950A1B2E", "VexBT:TQ-Delta 0043", "0043"}});
        ASSERT_TRUE(modem.Start());
        ComPortDriver port;
        ASSERT_TRUE(port.OpenByPath(modem.DevicePath().c_str()));
        port.SetBaudRate(57600);
        ZcpReader reader;
        ZcpWriter writer;
        ZcpClient client;
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        BtModem bt;
        bt.Attach(&port, &client, nullptr);
        ASSERT_TRUE(bt.Probe());
        modem.SetSilent(silent);

        int dialogs = 0;
        std::vector<std::string> listed;
        ui::SetDialogHook([&](ui::Dialog& d) {
            auto* list = dynamic_cast<DlgConnectBlueTooth*>(&d);
            if (!list) return;
            ++dialogs;
            ui::Application::Instance()->PumpEvents(10000, nullptr, [&] { return !list->Searching(); });
            for (int r = 0; r < d.GetItemCount(DlgConnectBlueTooth::kDeviceList); ++r)
                listed.push_back(d.GetRowText(DlgConnectBlueTooth::kDeviceList, r, 0));
            d.ClickItem(DlgConnectBlueTooth::kConnect);  // the first system, selected at once
        });
        boxes.clear();
        std::unique_ptr<ISessionFrontEnd> front = MakeApplicationFrontEnd(app, frame.get());
        std::string address;
        const bool chosen = front->SelectBtDevice(bt, &address);
        ui::SetDialogHook({});
        client.Attach(nullptr, nullptr);
        port.Close();
        modem.Stop();
        if (silent) {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(dialogs, 0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].rfind("The Bluetooth modem did not start its search", 0), 0u) << boxes[0];
        } else {
            EXPECT_TRUE(chosen);
            EXPECT_EQ(dialogs, 1);
            ASSERT_EQ(listed.size(), 2u);
            // The first row, selected at once, is the one dialled.
            EXPECT_EQ(address, listed[0] == "0042" ? "0001950A1B2C" : "0001950A1B2E");
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, (std::vector<std::string>{"0042", "0043"}));
            EXPECT_TRUE(boxes.empty());
        }
    }
}

}  // namespace
}  // namespace tessaro

// Shows the connection dialogs over simulated instruments and modems on pseudo-
// terminals, for a person to look at: "Select Port" lists the pseudo-terminals, "Select
// a System" the devices the scanner finds on them and over a scripted Bluetooth stack.
//   connect_dlg_demo [--port-shot <file>] [--system-shot <file>] [--bluetooth-shot <file>]
// "--bluetooth-shot" shows the Bluetooth modem's "Select a System" over a simulated modem.
// With a file the dialog is saved as a PNG once it shows its rows, and then closed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "link/bt_scanner.h"
#include "platform/ipc/shared_memory.h"
#include "platform/serial/com_port_table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "sim/sim_bt_modem.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_modem.h"
#include "link/com_port_driver.h"
#include "zcp/ui/dlg_connect_bluetooth.h"
#include "zcp/ui/dlg_connect_serial.h"
#include "zcp/ui/dlg_connect_serial_manual.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

// Waits (pumping) until the dialog's list shows rows, saves it and closes it.
void ShootWhenFilled(ui::Dialog& dlg, int listId, int minRows, const std::string& file, bool* saved) {
    ui::Application& app = *ui::Application::Instance();
    app.PumpEvents(20000, nullptr, [&] { return dlg.GetItemCount(listId) >= minRows; });
    app.PumpEvents(400, nullptr, [] { return false; });  // let the rows and the picture draw
    *saved = ui::GrabToPng(dlg, file);
    std::printf("%s %s (%d rows)\n", *saved ? "saved" : "could not save", file.c_str(), dlg.GetItemCount(listId));
    dlg.EndDialog(ui::kIdCancel);
}

}  // namespace

int main(int argc, char** argv) {
    std::string portShot, systemShot, bluetoothShot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port-shot") == 0) portShot = argv[i + 1];
        if (std::strcmp(argv[i], "--system-shot") == 0) systemShot = argv[i + 1];
        if (std::strcmp(argv[i], "--bluetooth-shot") == 0) bluetoothShot = argv[i + 1];
    }
    ui::Application app(argc, argv);
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();

    sim::SimConfig config;
    std::string reason;
    if (!config.ApplyScript("rate 115200\ntext 1 TQ-K4 2210\ntext 2 TQ\ntext 3 Rio\ntext 5 K4X2210\n", &reason)) {
        std::fprintf(stderr, "simulator script: %s\n", reason.c_str());
        return 1;
    }
    sim::SimInstrument instrument(config);
    sim::SimRadioModem radio({{11, "TQ-Alpha 1001"}, {12, "TQ-Beta 1002"}});
    sim::SimBtModem btModem({{"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"}});
    if (!instrument.Start() || !radio.Start() || !btModem.Start()) {
        std::fprintf(stderr, "the simulated devices could not start\n");
        return 1;
    }
    std::vector<uint16_t> ports;
    for (const std::string* path : {&instrument.DevicePath(), &radio.DevicePath(), &btModem.DevicePath()})
        ports.push_back(platform::RegisterComPortPath(*path));

    ui::Window owner;
    owner.Create(nullptr, {100, 100, 740, 580}, "Tessaro", ui::kStyleCaption | ui::kStyleVisible);
    bool ok = true;
    // Without a file both dialogs run for a person; with one, only the dialogs named.
    const bool interactive = portShot.empty() && systemShot.empty() && bluetoothShot.empty();

    // "Select Port" over a port table of this program alone, listing the pseudo-terminals.
    const std::string suffix = ".demo" + std::to_string(getpid());
    if (interactive || !portShot.empty()) {
        PortScanTableOptions options;
        options.nameSuffix = suffix;
        options.keepLocalNumbers = true;
        options.listPorts = [ports](PortList* list) {
            for (uint16_t p : ports) list->Add(p);
        };
        DlgConnectSerialManual portDlg(options);
        bool saved = true;
        if (!portShot.empty())
            ui::SetDialogHook([&](ui::Dialog& d) {
                ShootWhenFilled(d, DlgConnectSerialManual::kPortList, int(ports.size()), portShot, &saved);
            });
        const int r = portDlg.Run(&owner);
        ui::ClearTestHooks();
        ok = ok && saved;
        if (interactive) std::printf("port dialog: %d, port %d\n", r, portDlg.ChosenPort());
    }
    for (const char* n : {"Local\\VEXCOM_SCANTABLE_MEM", "Global\\VEXCOM_SCANTABLE_MUTEX", "Global\\VEXCOM_SCAN_MUTEX"})
        platform::SharedMemory::Remove(n + suffix);

    // "Select a System" over a scanner of its own that probes the pseudo-terminals.
    if (interactive || !systemShot.empty()) {
        auto script = std::make_unique<ScriptedBtDiscovery>();
        script->SetInRange({{"VexBT:TQ-Direct 0077", "00:01:95:0A:1B:40"}});
        DeviceScanner scanner(std::make_unique<BtScanner>(std::move(script)));
        scanner.SetPortLister([ports](std::vector<uint16_t>& out) { out = ports; });
        DlgConnectSerial systemDlg(scanner);
        ScanRequest request;
        request.nameFilter1 = "TQ";
        request.flags = kScanBtModemThread | kScanRadioModemThread | 0x01;
        systemDlg.SetScanRequest(&owner, request, ports.front());
        bool saved = true;
        if (!systemShot.empty())
            ui::SetDialogHook([&](ui::Dialog& d) {
                ShootWhenFilled(d, DlgConnectSerial::kDeviceList, 5, systemShot, &saved);
            });
        const int r = systemDlg.Run(&owner, true);
        ui::ClearTestHooks();
        ok = ok && saved;
        if (interactive) std::printf("system dialog: %d, %s\n", r, systemDlg.Result().name.c_str());
    }
    // The Bluetooth modem's own "Select a System", as a modem connection runs it.
    if (interactive || !bluetoothShot.empty()) {
        sim::SimBtModem modem({{"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"},
                               {"0001950A1B2E", "VexBT:TQ-Delta 0043", "0043"},
                               {"0001950A1B2F", "VexBT:TQ-Echo 0044", "0044"}});
        ComPortDriver port;
        ZcpReader reader;
        ZcpWriter writer;
        ZcpClient client;
        BtModem bt;
        bool saved = modem.Start() && port.OpenByPath(modem.DevicePath().c_str());
        if (saved) {
            port.SetBaudRate(57600);
            reader.Attach(&port, 16399);
            writer.Attach(&port);
            client.Attach(&reader, &writer);
            bt.Attach(&port, &client, nullptr);
            saved = bt.Probe();
        }
        if (saved && !bluetoothShot.empty())
            ui::SetDialogHook([&](ui::Dialog& d) {
                auto& dlg = static_cast<DlgConnectBlueTooth&>(d);
                ui::Application::Instance()->PumpEvents(10000, nullptr, [&] { return !dlg.Searching(); });
                ShootWhenFilled(d, DlgConnectBlueTooth::kDeviceList, 1, bluetoothShot, &saved);
            });
        std::string address;
        const BtSelection r = saved ? SelectBluetoothSystem(&owner, bt, &address) : BtSelection::kInquiryFailed;
        ui::ClearTestHooks();
        ok = ok && saved;
        if (interactive) std::printf("bluetooth dialog: %d, %s\n", int(r), address.c_str());
        client.Attach(nullptr, nullptr);
        port.Close();
        modem.Stop();
    }
    for (uint16_t p : ports) platform::UnregisterComPort(p);
    btModem.Stop();
    radio.Stop();
    instrument.Stop();
    return ok ? 0 : 1;
}

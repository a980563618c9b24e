// DlgConnectSerialManual: the modal "Select Port" dialog. It lists the COM ports
// present, from the port table that every running program shares, with the friendly
// name of the device where the system knows one, and lets the user say how the port is
// used: directly, through a Bluetooth serial modem or through a radio modem. A port
// that cannot be opened (another program holds it) cannot be chosen: "Connect" then
// leaves the dialog open.
//
// The dialog owns its port table: it opens the table and starts its refresh thread when
// it opens, stops the refresh when it closes, and its destruction closes the table.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "link/port_scan_table.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class DlgConnectSerialManual : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 25034;
    static constexpr int kConnect = 25035;
    static constexpr int kCancel = 25002;
    static constexpr int kListPlace = 1048;
    static constexpr int kPortList = 4101;
    static constexpr int kDirect = 25039;
    static constexpr int kBtModem = 25036;
    static constexpr int kRadioModem = 1323;
    static constexpr int kRefreshTimer = 1109;
    static constexpr uint32_t kRefreshMs = 200;
    // How the chosen port is opened to see that it is free.
    static constexpr uint32_t kProbeBaud = 9600;
    static constexpr uint32_t kProbeAttempts = 20;

    DlgConnectSerialManual();
    // Tests give the table names and a port list of their own.
    explicit DlgConnectSerialManual(PortScanTableOptions tableOptions);
    ~DlgConnectSerialManual() override;

    // The dialog as data (dialog units).
    static platform::ui::DialogTemplate Template();
    // Runs the dialog; answers kIdOk with a port chosen, kIdCancel, or -1.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    // The result after OK.
    int16_t ChosenPort() const { return port_; }
    bool BtModemChosen() const { return btModem_ != 0; }
    bool RadioModemChosen() const { return radioModem_ != 0; }

    // One refresh from the shared table, as the timer does it.
    void RefreshPortList();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void TakeSelectedPort();
    void OnConnect();
    void Close(int result);

    int16_t port_ = -1;
    int32_t btModem_ = 0;
    int32_t radioModem_ = 0;
    int32_t directInitial_ = 1;
    bool refreshing_ = false;
    ComPortScanTable table_;
    platform::ui::ImageList images_;
};

// The text of a port's row: "COM5", followed by the device's friendly name when known.
std::string PortRowText(uint16_t port, const std::string& friendlyName);

}  // namespace tessaro

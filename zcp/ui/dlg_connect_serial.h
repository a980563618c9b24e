// DlgConnectSerial: the modal "Select a System" dialog. While it is open the device
// scanner searches, and every device it reports becomes one row (its name and key;
// a key reported twice gives one row); the user picks one and the dialog answers that
// device's ScanTableEntry. Where the dialog's template has the port group (a port box,
// "Use Parani" and "COM connect"), the user may instead type or pick a COM port, and
// the result is a serial entry for it.
//
// Threads: the scanner reports devices on its own threads. Those calls change the
// dialog's row model under the dialog's lock and post a redraw to the user-interface
// thread, which alone touches the list control. Once the dialog's window is being
// destroyed the scanner is stopped and the closing flag makes any later report do
// nothing. Everything else runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ui/draw_help.h"
#include "link/scan_device.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "zcp/device_scanner.h"

namespace tessaro {

class DlgConnectSerial : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 25058;
    static constexpr int kConnect = 25035;
    static constexpr int kCancel = 25002;
    static constexpr int kListPlace = 1048;
    static constexpr int kDeviceList = 4101;
    static constexpr int kPicture = 431;
    static constexpr int kPortCombo = 1027;
    static constexpr int kUseBtModem = 27369;
    static constexpr int kComConnect = 27368;
    static constexpr int kPortGroup = 27367;
    static constexpr int kPortTimer = 1110;
    static constexpr uint32_t kFirstPortTickMs = 100;
    static constexpr uint32_t kPortTickMs = 7000;
    static constexpr uint32_t kChosenPortBaud = 57600;
    // In the list's place while the computer has no serial port at all (checked on its
    // own timer, since adapters come and go).
    static constexpr int kNoPortsText = 27650;
    static constexpr int kNoPortsTimer = 1111;
    static constexpr uint32_t kNoPortsTickMs = 500;
    // "No Bravik system found", in the same place once a pass found nothing.
    static constexpr uint32_t kNoSystemText = 25094;

    // Row icons by link kind, and their places in the list's image list.
    static constexpr int kIconSerial = 427;
    static constexpr int kIconBluetooth = 428;
    static constexpr int kIconRadio = 429;
    static constexpr int kIconBridge = 432;

    // The process-wide scanner, or one of the caller's (tests).
    explicit DlgConnectSerial(DeviceScanner& scanner = DeviceScanner::Instance());
    ~DlgConnectSerial() override;

    // The dialog as data (dialog units); with the port group below the list.
    static platform::ui::DialogTemplate Template(bool withPortGroup = false);
    int Run(platform::ui::Window* owner, bool withPortGroup = false) { return DoModal(owner, Template(withPortGroup)); }

    // Copies the request; its callback becomes the dialog's own (which finds the
    // dialog itself, so the context stays as given).
    void SetScanRequest(platform::ui::Window* parent, const ScanRequest& request, int32_t presetPort);
    // Tablet mode makes the items of the port box taller.
    void SetTabletMode(bool tablet) { tablet_ = tablet; }
    // The result after OK.
    const ScanTableEntry& Result() const { return result_; }

    // Refills the port box from the scanner's list of ports that open, as the port
    // timer does (keeping the chosen port, else choosing the preset one).
    void RefreshPortBox();

    // Whether the dialog has been opened before in this process (the first opening
    // keeps a scan that already runs and shows what it found).
    static bool FirstOpen();
    static void SetFirstOpen(bool first);

    // The scanner's callback: an entry marked removed goes to OnDeviceRemoved, any
    // other to OnDeviceAdded. Any thread; each takes the dialog's lock.
    void DeviceCallback(const ScanTableEntry& entry);
    void OnDeviceAdded(const ScanTableEntry& entry);
    void OnDeviceRemoved(const std::string& key);

    // The rows as the model holds them (any thread; for tests).
    struct Row {
        ScanTableEntry entry;
        int icon = 0;
        std::string name;  // column 0
        std::string key;   // column 1
    };
    std::vector<Row> Rows() const;
    std::string RememberedSelection() const;

    // The image-list index of a row icon value.
    static int IconImage(int icon);
    static int IconForLinkKind(uint32_t linkKind);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    // What the scanner's threads and the posted redraws share; it outlives the dialog
    // while a redraw is still queued.
    struct Shared {
        mutable std::mutex lock;
        bool closing = false;
        bool redrawPosted = false;
        std::vector<Row> rows;
        std::string remembered;
        DlgConnectSerial* dialog = nullptr;  // valid while not closing (UI thread)
    };

    void CreateDeviceList();
    // The model's changes; the caller holds the lock.
    void DeviceChangedLocked(const ScanTableEntry& entry);
    void AddLocked(const ScanTableEntry& entry);
    void RemoveLocked(const std::string& key);
    void PostRedraw();  // lock held
    void SyncList();
    void OnConnect();
    void OnComConnect();
    // Shows the no-ports text (and stops the search picture) when the scanner listed
    // no serial port, the list and the picture again once it lists one. A search pass
    // that ended with no system in the list says so in the list's place (the search
    // goes on, its picture with it) until a system is found.
    void ShowWhetherPortsExist();

    DeviceScanner& scanner_;
    std::shared_ptr<Shared> shared_;
    platform::ui::ImageList images_;
    DrawHelp::PictureBox picture_;
    ScanRequest request_;
    platform::ui::Window* parent_ = nullptr;
    int32_t presetPort_ = -1;
    ScanTableEntry result_;
    bool tablet_ = false;
    bool portTimerRearmed_ = false;
    bool syncing_ = false;
    bool noPortsShown_ = false;
    bool noSystemShown_ = false;
};

}  // namespace tessaro

// DlgConnectBlueTooth: the modal "Select a System" dialog of a Bluetooth serial modem.
// The caller has started the modem's device inquiry; every 200 ms the dialog polls it,
// lists each device found (its serial number, with the Bluetooth icon), animates the
// "Searching" text and, once the modem reports the end, shows "Search complete" and
// enables "Search again". The first device listed is selected at once. Connect (or a
// double click) answers the chosen device's address.
//
// SelectBluetoothSystem is what a modem connection calls: it starts the inquiry, runs
// the dialog and answers the address the user chose.
//
// Threads: user-interface thread only; the modem is polled on it without waiting (the
// caller's port must not be read elsewhere while the dialog runs).
#pragma once

#include <cstdint>
#include <string>

#include "link/bt_device.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "zcp/bt_modem.h"

namespace tessaro {

class DlgConnectBlueTooth : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 25058;  // "Select a System"
    static constexpr int kConnect = 25059;
    static constexpr int kCancel = 25002;
    static constexpr int kSearchText = 236;
    static constexpr int kListPlace = 1048;
    static constexpr int kPicturePlace = 1049;
    static constexpr int kSearchAgain = 25062;
    static constexpr int kDeviceList = 4201;
    static constexpr int kTimerId = 1109;
    static constexpr uint32_t kTickMs = 200;
    static constexpr uint32_t kStringSearching = 25060;
    static constexpr uint32_t kStringSearchComplete = 25061;
    static constexpr int kDeviceIcon = 237;

    explicit DlgConnectBlueTooth(BtModem& modem) : modem_(modem) {}
    ~DlgConnectBlueTooth() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    // Starts the modem's inquiry into the dialog's device list (the device the modem
    // dialled last listed first) and sets the searching flag; false when the modem
    // did not start it.
    bool StartSearch();
    // Set by a caller that started the inquiry itself.
    void SetSearching(bool searching) { searching_ = searching; }
    bool Searching() const { return searching_; }
    // The address of the chosen device after OK (empty until chosen).
    const std::string& ChosenAddress() const { return chosenAddress_; }
    const BtDeviceList& Devices() const { return devices_; }

    // One tick of the timer, as the timer runs it.
    void Tick();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void Choose();
    void SearchAgain();
    void FitColumn();

    BtModem& modem_;
    platform::ui::ImageList listImages_;
    platform::ui::ImageList stateImages_;
    bool searching_ = false;
    uint32_t ticks_ = 0;
    std::string searchingText_;
    std::string completeText_;
    BtDeviceList devices_;
    std::string chosenAddress_;
};

enum class BtSelection {
    kChosen,         // address holds the chosen device
    kCancelled,      // the user closed the dialog without a choice
    kInquiryFailed,  // the modem did not start the inquiry; no dialog was shown
};

// The modem connection's choice of a system: starts the modem's inquiry (with the
// device it dialled last listed first), runs "Select a System" over owner and answers
// what the user did. The modem must be attached to the session's port and in command
// mode (found). On kChosen the caller dials the address.
BtSelection SelectBluetoothSystem(platform::ui::Window* owner, BtModem& modem,
                                  std::string* address);

}  // namespace tessaro

/*
 * Lets the user pick a Bluetooth device while a modem's inquiry is still running.
 * SelectBluetoothSystem starts the inquiry, runs the dialog and hands back the chosen address; the
 * inquiry must be running and the searching flag set before the dialog opens. Timer ticks then
 * poll the modem into devices_ and list the entries that have no row yet. A row's number is also
 * its index in devices_, and Choose relies on that.
 */
#include "zcp/ui/dlg_connect_bluetooth.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "zcp/ui/connect_icons.h"

namespace tessaro {

namespace ui = platform::ui;

// Destroys the window while this class is still whole; in the base destructor a virtual call would
// no longer reach the OnDestroy below.
DlgConnectBlueTooth::~DlgConnectBlueTooth() { Destroy(); }

ui::DialogTemplate DlgConnectBlueTooth::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 140;
    t.cy = 95;
    t.items = {
        {ui::ControlKind::Static, kListPlace, 4, 4, 79, 74, "", 0},
        {ui::ControlKind::Static, kPicturePlace, 108, 47, 12, 12, "", 0},
        {ui::ControlKind::DefButton, kConnect, 87, 4, 50, 14, "Connect", ui::kStyleVisible,
         kConnect},
        {ui::ControlKind::Button, kCancel, 87, 20, 50, 14, "Cancel", ui::kStyleVisible, kCancel},
        {ui::ControlKind::Static, kSearchText, 4, 82, 80, 8, "Searching"},
        {ui::ControlKind::Button, kSearchAgain, 87, 80, 50, 14, "Search again", ui::kStyleVisible,
         kSearchAgain},
    };
    return t;
}

bool DlgConnectBlueTooth::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    completeText_ = Localizer::LoadStringUtf8(kStringSearchComplete);
    searchingText_ = Localizer::LoadStringUtf8(kStringSearching);
    SetTimer(kTimerId, kTickMs);
    EnableItem(kSearchAgain, false);

    CreateControl(ui::ControlKind::ListView, kDeviceList, GetItemRect(kListPlace), "",
                  ui::kStyleVisible | ui::kCtlNoHeader);
    InsertColumn(kDeviceList, 0, "", ItemClientWidth(kDeviceList));
    listImages_ = ui::ImageList(16, 16);
    listImages_.Add(ConnectIcon(kDeviceIcon));
    SetImageList(kDeviceList, listImages_);
    // The link-state pictures, kept with the dialog as its template has them.
    stateImages_ = ui::ImageList(16, 16);
    for (int id : {244, 240, 241, 242, 243, 262}) stateImages_.Add(ConnectIcon(id));

    // The first poll runs at once, so devices already in the list show without waiting for the
    // first timer tick.
    Tick();
    return true;
}

void DlgConnectBlueTooth::FitColumn() {
    if (HasItem(kDeviceList)) SetColumnWidth(kDeviceList, 0, ItemClientWidth(kDeviceList));
}

void DlgConnectBlueTooth::Tick() {
    if (!searching_) return;
    ++ticks_;
    if (modem_.PollInquiry(devices_)) {
        // The dots change every second tick: ticks 2 and 3 show one, 4 and 5 two, 6 and 7 three,
        // and tick 8 none again.
        SetItemText(kSearchText, searchingText_ + std::string((ticks_ / 2) % 4, '.'));
        const int before = GetItemCount(kDeviceList);
        for (int i = before; i < int(devices_.size()); ++i)
            InsertRow(kDeviceList, i, devices_[size_t(i)].key, 0);
        // Selects only when the list was empty before this tick, so later finds do not move the
        // user's selection.
        if (before == 0 && GetItemCount(kDeviceList) > 0) SelectRow(kDeviceList, 0);
    } else {
        searching_ = false;
        SetItemText(kSearchText, completeText_);
        EnableItem(kSearchAgain, true);
    }
    FitColumn();
}

void DlgConnectBlueTooth::Choose() {
    const std::vector<int> selected = GetSelectedRows(kDeviceList);
    if (selected.empty() || size_t(selected.front()) >= devices_.size()) return;
    chosenAddress_ = devices_[size_t(selected.front())].address;
    // Keeps a tick that still arrives from polling the modem after the choice.
    searching_ = false;
    EndDialog(ui::kIdOk);
}

bool DlgConnectBlueTooth::StartSearch() {
    if (!modem_.StartInquiry(devices_, true)) return false;
    searching_ = true;
    return true;
}

void DlgConnectBlueTooth::SearchAgain() {
    // When the modem refuses, the rows, the searching flag and the button stay as they are.
    if (!modem_.StartInquiry(devices_, true)) return;
    searching_ = true;
    DeleteAllRows(kDeviceList);
    devices_.clear();
    EnableItem(kSearchAgain, false);
}

bool DlgConnectBlueTooth::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    switch (id) {
        case kConnect: Choose(); return true;
        case kSearchAgain: SearchAgain(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return false;
    }
}

int64_t DlgConnectBlueTooth::OnNotify(int id, ui::Notify& notify) {
    if (id == kDeviceList && notify.code == ui::kNmDblClk && notify.item >= 0) Choose();
    return 0;
}

void DlgConnectBlueTooth::OnTimer(int id) {
    if (id == kTimerId) Tick();
}

void DlgConnectBlueTooth::OnDestroy() {
    KillTimer(kTimerId);
    listImages_ = ui::ImageList(16, 16);
    stateImages_ = ui::ImageList(16, 16);
    // The chosen address is a copy of its own and survives this, so it can be read after the
    // dialog has closed.
    devices_.clear();
}

BtSelection SelectBluetoothSystem(ui::Window* owner, BtModem& modem, std::string* address) {
    DlgConnectBlueTooth dialog(modem);
    if (!dialog.StartSearch()) return BtSelection::kInquiryFailed;
    // An OK without an address counts as cancelled, so kChosen comes with a non-empty address.
    if (dialog.Run(owner) != ui::kIdOk || dialog.ChosenAddress().empty())
        return BtSelection::kCancelled;
    if (address) *address = dialog.ChosenAddress();
    return BtSelection::kChosen;
}

}  // namespace tessaro

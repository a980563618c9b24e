/*
 * Lets the user choose a scanned device or a serial port, and leaves the choice in result_.
 * Scanner callbacks change the row list in shared_ under its lock and post one redraw, which
 * copies the rows into the list control on the user-interface thread. The selection is kept as a
 * device key, not as a row number, because rows come and go while the dialog is open. The scan
 * request has to be set before the dialog opens, since opening starts the scanner with it. Timers
 * fill the port box and decide whether a message replaces the list.
 */
#include "zcp/ui/dlg_connect_serial.h"

#include <algorithm>
#include <atomic>
#include <charconv>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "zcp/ui/connect_icons.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Set until the dialog has been opened once in this process.
std::atomic<bool> g_firstOpen{true};

// The result is used both as the cell's text and as the row's key, so a key read back from the
// list compares equal to Row::key.
std::string CellText(const std::string& text) { return text.empty() ? "?" : text; }

// The port typed into the port box: at most 10 characters, digits only.
bool ParseTypedPort(const std::string& typed, uint16_t* port) {
    const std::string text = typed.substr(0, 10);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    uint32_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Ten digits can exceed 32 bits, which from_chars reports as an error: 9999999999 fails there,
    // while 70000 parses and fails the 65535 limit. The caller's port is written only on success.
    if (r.ec != std::errc() || value > UINT16_MAX) return false;
    *port = uint16_t(value);
    return true;
}

}  // namespace

bool DlgConnectSerial::FirstOpen() { return g_firstOpen.load(); }
void DlgConnectSerial::SetFirstOpen(bool first) { g_firstOpen.store(first); }

DlgConnectSerial::DlgConnectSerial(DeviceScanner& scanner)
    : scanner_(scanner), shared_(std::make_shared<Shared>()) {
    shared_->dialog = this;
}

DlgConnectSerial::~DlgConnectSerial() {
    // Comes before the lock is taken, because OnDestroy takes the same non-recursive mutex.
    Destroy();
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->closing = true;
    // A callback that already holds the shared state finds no dialog from here on. One that is
    // running holds the lock, so this destructor waits for it to finish.
    shared_->dialog = nullptr;
}

ui::DialogTemplate DlgConnectSerial::Template(bool withPortGroup) {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 220;
    t.cy = 160;
    t.items = {
        {ui::ControlKind::Static, kPicture, 7, 7, 24, 24, ""},
        {ui::ControlKind::Static, kListPlace, 38, 7, 175, 124, "", 0},
        {ui::ControlKind::Static, kNoPortsText, 44, 50, 163, 40, "", ui::kCtlCenter},
    };
    // Both layouts leave 7 units below the buttons: 139 + 14 = 153 of 160 without the port group,
    // 175 + 14 = 189 of 196 with it. Other methods test for the port controls before using them,
    // as the group may be absent.
    int buttonsY = 139;
    if (withPortGroup) {
        t.items.push_back({ui::ControlKind::GroupBox, kPortGroup, 38, 134, 175, 33, ""});
        t.items.push_back({ui::ControlKind::ComboEdit, kPortCombo, 45, 147, 50, 14, ""});
        t.items.push_back({ui::ControlKind::CheckBox, kUseBtModem, 100, 149, 52, 10, ""});
        t.items.push_back({ui::ControlKind::Button, kComConnect, 155, 147, 52, 14, ""});
        buttonsY = 175;
        t.cy = 196;
    }
    t.items.push_back({ui::ControlKind::DefButton, kConnect, 109, buttonsY, 50, 14, "Connect"});
    t.items.push_back({ui::ControlKind::Button, kCancel, 163, buttonsY, 50, 14, "Cancel"});
    return t;
}

void DlgConnectSerial::SetScanRequest(ui::Window* parent, const ScanRequest& request, int32_t presetPort) {
    parent_ = parent;
    request_ = request;
    presetPort_ = presetPort;
    // The callback holds only a weak reference, so a copy that outlives the dialog does nothing.
    // The lock is held for the whole call, which keeps the dialog from being destroyed halfway
    // through it.
    std::weak_ptr<Shared> weak = shared_;
    request_.callback = [weak](const ScanTableEntry& entry) {
        const std::shared_ptr<Shared> s = weak.lock();
        if (!s) return;
        std::lock_guard<std::mutex> hold(s->lock);
        if (!s->closing && s->dialog) s->dialog->DeviceChangedLocked(entry);
    };
}

int DlgConnectSerial::IconForLinkKind(uint32_t linkKind) {
    switch (linkKind) {
    case kScanLinkBluetooth: return kIconBluetooth;
    case kScanLinkRadioModem: return kIconRadio;
    case kScanLinkBluetoothBridge:
    case kScanLinkBluetoothDirect: return kIconBridge;
    default: return kIconSerial;
    }
}

// The numbers are positions in the image list and must follow the order in which CreateDeviceList
// adds the icons; -1 stands for an icon that is not in it.
int DlgConnectSerial::IconImage(int icon) {
    switch (icon) {
    case kIconSerial: return 0;     // 421
    case kIconBluetooth: return 1;  // 422
    case kIconRadio: return 2;      // 424
    case kIconBridge: return 3;     // 425
    default: return -1;
    }
}

bool DlgConnectSerial::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    CreateDeviceList();
    if (picture_.CreateOver(*this, kPicture)) {
        picture_.Setup(1306, false, DrawHelp::PictureBox::kModeAnimate, 0x3012C, 0xFFFFFF);
        // Keeps the picture's top left corner and makes it 35 by 35 in client coordinates.
        const ui::Rect r = picture_.GetWindowRect();
        const ui::Point at = ScreenToClient({r.left, r.top});
        picture_.Move({at.x, at.y, at.x + 35, at.y + 35});
    }
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        // An earlier close leaves this flag set, and AddLocked drops devices while it is. It must
        // therefore be cleared before the scanner starts.
        shared_->closing = false;
        shared_->dialog = this;
    }
    const bool first = FirstOpen();
    scanner_.Start(request_, !first);
    // On the process's first opening, entries already in the scan table are added by hand. The
    // copy is taken after the start, so a device may come both from it and from the callback;
    // AddLocked drops the second.
    if (first) {
        ScanTableArray table;
        scanner_.CopyTable(table);
        for (int32_t i = 0; i < table.GetCount(); ++i) OnDeviceAdded(table[i]);
    }
    SetFirstOpen(false);
    if (presetPort_ >= 0 && HasItem(kPortCombo)) SetItemText(kPortCombo, std::to_string(presetPort_));
    ApplyTabletItemHeight(tablet_, *this, {kPortCombo});
    // The port box fills itself from the scanner's list of ports that open.
    if (HasItem(kPortCombo)) SetTimer(kPortTimer, kFirstPortTickMs);
    // The same number names both the control and its string.
    SetItemText(kNoPortsText, Localizer::LoadStringUtf8(kNoPortsText));
    ShowItem(kNoPortsText, false);
    SetTimer(kNoPortsTimer, kNoPortsTickMs);
    return true;
}

void DlgConnectSerial::ShowWhetherPortsExist() {
    const bool none = scanner_.PortsListed() == 0;
    bool empty = false;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        empty = shared_->rows.empty();
    }
    // Having no rows means nothing until a serial pass has ended. With two ports and no rows, the
    // list stays visible at zero passes and gives way to the message after the first.
    const bool nothingFound = !none && empty && scanner_.SerialPassesEnded() > 0;
    // Runs on timer ticks and after redraws, so it leaves the controls alone unless one of the two
    // states has changed.
    if (none == noPortsShown_ && nothingFound == noSystemShown_) return;
    noPortsShown_ = none;
    noSystemShown_ = nothingFound;
    if (none || nothingFound)
        SetItemText(kNoPortsText, Localizer::LoadStringUtf8(none ? kNoPortsText : kNoSystemText));
    ShowItem(kNoPortsText, none || nothingFound);
    ShowItem(kDeviceList, !none && !nothingFound);
    // The picture stays when ports exist but no system was found, and is hidden only when there
    // are no ports.
    if (picture_.IsWindow()) picture_.Show(!none);
}

void DlgConnectSerial::CreateDeviceList() {
    CreateControl(ui::ControlKind::ListView, kDeviceList, GetItemRect(kListPlace), "ListCtrl",
                  ui::kStyleVisible | ui::kCtlNoHeader);
    // Column 0 shows the name and column 1 the key, which OnConnect and OnNotify read back to
    // identify a row.
    const int half = ItemClientWidth(kDeviceList) / 2;
    InsertColumn(kDeviceList, 0, "", half);
    InsertColumn(kDeviceList, 1, "", half);
    images_ = ui::ImageList(16, 16);
    for (int id : {421, 422, 424, 425}) images_.Add(ConnectIcon(id));
    SetImageList(kDeviceList, images_);
}

// Takes the lock itself, so it must not be called with the lock held. The methods ending in Locked
// expect the caller to hold it.
void DlgConnectSerial::DeviceCallback(const ScanTableEntry& entry) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    DeviceChangedLocked(entry);
}

void DlgConnectSerial::OnDeviceAdded(const ScanTableEntry& entry) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    AddLocked(entry);
}

void DlgConnectSerial::OnDeviceRemoved(const std::string& key) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    RemoveLocked(key);
}

void DlgConnectSerial::DeviceChangedLocked(const ScanTableEntry& entry) {
    if (entry.removed) RemoveLocked(std::string(entry.key));
    else AddLocked(entry);
}

void DlgConnectSerial::AddLocked(const ScanTableEntry& entry) {
    if (shared_->closing) return;
    // Keys are compared without regard to case and the first entry wins: a second report of a
    // listed device does not update its name or link.
    for (const Row& row : shared_->rows)
        if (TextEqualsNoCase(row.entry.key, entry.key)) return;
    Row row;
    row.entry = entry;
    row.icon = IconForLinkKind(entry.linkKind);
    row.name = CellText(entry.name);
    row.key = CellText(entry.key);
    shared_->rows.push_back(std::move(row));
    PostRedraw();
}

void DlgConnectSerial::RemoveLocked(const std::string& key) {
    if (shared_->closing) return;
    auto& rows = shared_->rows;
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.key == key; });
    if (it == rows.end()) return;
    // Forgets the selection along with its device, so a device that returns later is not selected
    // by itself. This needs the key before erase invalidates the iterator.
    if (!shared_->remembered.empty() && shared_->remembered == it->key) shared_->remembered.clear();
    rows.erase(it);
    PostRedraw();
}

// Called with the lock held, as it reads and sets redrawPosted. Several changes in a row share one
// posted task, since that task copies all rows when it runs. Without an application object nothing
// is posted and the flag stays clear.
void DlgConnectSerial::PostRedraw() {
    if (shared_->redrawPosted) return;
    ui::Application* app = ui::Application::Instance();
    if (!app) return;
    shared_->redrawPosted = true;
    std::weak_ptr<Shared> weak = shared_;
    app->Post([weak] {
        const std::shared_ptr<Shared> s = weak.lock();
        if (!s) return;
        DlgConnectSerial* dialog = nullptr;
        {
            std::lock_guard<std::mutex> hold(s->lock);
            // Cleared before the rows are copied, so a change that arrives during the redraw posts
            // another one.
            s->redrawPosted = false;
            if (s->closing) return;
            dialog = s->dialog;
        }
        // The lock is free again here because both calls take it themselves. The dialog must
        // therefore be destroyed on the thread that runs posted work, or the pointer could go
        // stale.
        if (dialog) {
        dialog->SyncList();
        // A system found replaces the word that none was.
        dialog->ShowWhetherPortsExist();
    }
    });
}

void DlgConnectSerial::SyncList() {
    if (!HasItem(kDeviceList)) return;
    std::vector<Row> rows;
    std::string remembered;
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        rows = shared_->rows;
        remembered = shared_->remembered;
    }
    // Makes OnNotify ignore the selection changes caused below, which would otherwise overwrite
    // the remembered key.
    syncing_ = true;
    SetRedraw(false);
    // Rows are added or deleted at the end and then all rewritten. If the first of four devices
    // goes, the last row is deleted and the other three get new texts, so the old selection may
    // now mark another device.
    int count = GetItemCount(kDeviceList);
    while (count > int(rows.size())) DeleteRow(kDeviceList, --count);
    while (count < int(rows.size())) InsertRow(kDeviceList, count++, "");
    int select = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i);
        SetRowText(kDeviceList, r, 0, rows[i].name);
        SetRowText(kDeviceList, r, 1, rows[i].key);
        SetCellImage(kDeviceList, r, 0, IconImage(rows[i].icon));
        if (!remembered.empty() && rows[i].key == remembered) select = r;
    }
    // Clears whatever row is still marked and selects by key; with no remembered device in the
    // list, nothing stays selected.
    for (int r : GetSelectedRows(kDeviceList)) SelectRow(kDeviceList, r, false);
    if (select >= 0) SelectRow(kDeviceList, select);
    SetRedraw(true);
    syncing_ = false;
}

std::vector<DlgConnectSerial::Row> DlgConnectSerial::Rows() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->rows;
}

std::string DlgConnectSerial::RememberedSelection() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->remembered;
}

void DlgConnectSerial::OnConnect() {
    const std::vector<int> selected = GetSelectedRows(kDeviceList);
    if (selected.empty()) return;
    // Looks the device up by its drawn key, since the rows may have changed after drawing. With A,
    // B, C on screen and A just removed, screen row 1 is B but rows[1] is already C.
    const std::string key = GetRowText(kDeviceList, selected.front(), 1);
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        const auto it = std::find_if(shared_->rows.begin(), shared_->rows.end(),
                                     [&](const Row& r) { return r.key == key; });
        if (it == shared_->rows.end()) return;  // removed since the list was drawn
        result_ = it->entry;
    }
    EndDialog(ui::kIdOk);
}

void DlgConnectSerial::OnComConnect() {
    if (!HasItem(kPortCombo)) return;
    const int sel = GetCurSel(kPortCombo);
    uint16_t port = 0;
    std::string address;
    // Without a selected item the typed text counts and is also kept as the address; a selected
    // item gives its port from the item data and leaves the address empty. An unusable port leaves
    // the dialog open and result_ unchanged.
    if (sel < 0) {
        address = GetItemText(kPortCombo).substr(0, 10);
        if (!ParseTypedPort(address, &port)) return;
    } else {
        const int64_t data = GetItemData(kPortCombo, sel);
        if (data < 0 || data > UINT16_MAX) return;
        port = uint16_t(data);
    }
    result_.Reset();
    result_.address = address;
    result_.port = port;
    result_.baud = kChosenPortBaud;
    result_.linkKind = HasItem(kUseBtModem) && IsItemChecked(kUseBtModem) ? kScanLinkChosenBtModem
                                                                           : kScanLinkChosenPort;
    EndDialog(ui::kIdOk);
}

void DlgConnectSerial::RefreshPortBox() {
    if (!HasItem(kPortCombo)) return;
    std::vector<uint32_t> ports;
    scanner_.CopyPortList(ports);
    // An empty port list leaves the box as it was.
    if (ports.empty()) return;
    std::sort(ports.begin(), ports.end());
    const int sel = GetCurSel(kPortCombo);
    // Remembers the port rather than its position, which shifts as ports appear: with 7 selected
    // in 3, 7, a new port 5 moves it from index 1 to 2. The -1 for no selection matches no port.
    const int64_t selectedPort = sel >= 0 ? GetItemData(kPortCombo, sel) : -1;
    ResetItemContent(kPortCombo);
    int reselect = -1;
    for (uint32_t p : ports) {
        const int i = AddItemString(kPortCombo, std::to_string(p));
        SetItemData(kPortCombo, i, int64_t(p));
        if (int64_t(p) == selectedPort) reselect = i;
    }
    // Falls back to the preset port when nothing was selected or the selected port has gone.
    if (reselect < 0 && presetPort_ >= 0) reselect = FindItemString(kPortCombo, std::to_string(presetPort_));
    SetCurSel(kPortCombo, reselect);
}

bool DlgConnectSerial::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    switch (id) {
    case kConnect:
        OnConnect();
        return true;
    case kComConnect:
        OnComConnect();
        return true;
    case kCancel:
    case ui::kIdCancel:
        EndDialog(ui::kIdCancel);
        return true;
    default:
        return false;
    }
}

int64_t DlgConnectSerial::OnNotify(int id, ui::Notify& notify) {
    if (id != kDeviceList) return 0;
    if (notify.code == ui::kLvnItemChanged && !syncing_) {
        const std::vector<int> selected = GetSelectedRows(kDeviceList);
        // The cell is read before the lock is taken. An empty key records that nothing is
        // selected, and SyncList then restores no selection.
        const std::string key = selected.empty() ? std::string() : GetRowText(kDeviceList, selected.front(), 1);
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->remembered = key;
    } else if (notify.code == ui::kNmDblClk && notify.item >= 0) {
        OnConnect();
    }
    return 0;
}

void DlgConnectSerial::OnTimer(int id) {
    if (id == kNoPortsTimer) {
        ShowWhetherPortsExist();
        return;
    }
    if (id != kPortTimer) return;
    // The first tick uses the interval set at opening; setting the same timer again changes it
    // once to the regular one.
    if (!portTimerRearmed_) {
        portTimerRearmed_ = true;
        SetTimer(kPortTimer, kPortTickMs);
    }
    RefreshPortBox();
}

void DlgConnectSerial::OnDestroy() {
    KillTimer(kPortTimer);
    KillTimer(kNoPortsTimer);
    picture_.Destroy();
    // Stops the scanner without holding the lock: a callback in progress needs the lock to finish,
    // so a stop that waited for it would hang.
    scanner_.Stop();
    std::lock_guard<std::mutex> hold(shared_->lock);
    // From here on late callbacks change no rows, and a redraw still in the queue returns without
    // touching the controls.
    shared_->closing = true;
}

}  // namespace tessaro

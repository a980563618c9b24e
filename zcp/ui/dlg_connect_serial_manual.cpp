/*
 * Runs a modal port picker fed by a shared scan table. Opening it opens the table, starts its
 * refresh and sets a timer; each tick copies the table into the list rows. Selecting a row stores
 * its port number, parsed back from the row text, and Connect accepts the row only after the port
 * has opened once. The refresh runs until the dialog ends through a button or its window is
 * destroyed, and one flag keeps it from being stopped twice.
 */
#include "zcp/ui/dlg_connect_serial_manual.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/ui/localizer_ui.h"
#include "link/com_port_driver.h"
#include "platform/serial/com_port_names.h"
#include "zcp/ui/connect_icons.h"

namespace tessaro {

namespace ui = platform::ui;

std::string PortRowText(uint16_t port, const std::string& friendlyName) {
    std::string text = "COM" + std::to_string(port);
    if (!friendlyName.empty()) text += " - " + friendlyName;
    return text;
}

namespace {

// The port of a row: the number after "COM" (a friendly name may follow it).
bool PortOfRowText(const std::string& text, int16_t* port) {
    // "COM" alone has no number. In "COM5 - Name" parsing starts at the 5 and stops at the space,
    // giving 5.
    if (text.size() <= 3) return false;
    int value = 0;
    const char* first = text.data() + 3;
    const auto r = std::from_chars(first, text.data() + text.size(), value);
    // The port is kept as int16_t with -1 for none, so a negative number or one above 32767 is
    // refused and *port stays untouched.
    if (r.ec != std::errc() || r.ptr == first || value < 0 || value > INT16_MAX) return false;
    *port = int16_t(value);
    return true;
}

}  // namespace

DlgConnectSerialManual::DlgConnectSerialManual() = default;

DlgConnectSerialManual::DlgConnectSerialManual(PortScanTableOptions tableOptions) : table_(std::move(tableOptions)) {}

DlgConnectSerialManual::~DlgConnectSerialManual() {
    // The window must go while this class still exists: in the base destructor the overrides here
    // are no longer reached and table_ is already destroyed.
    Destroy();
    table_.Close();
}

ui::DialogTemplate DlgConnectSerialManual::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 186;
    t.cy = 150;
    t.items = {
        {ui::ControlKind::Static, kListPlace, 7, 7, 172, 92, "", 0},
        {ui::ControlKind::Radio, kDirect, 7, 106, 52, 10, "Direct", ui::kStyleVisible | ui::kCtlGroup},
        {ui::ControlKind::Radio, kBtModem, 62, 106, 60, 10, "Parani Radio"},
        {ui::ControlKind::Radio, kRadioModem, 124, 106, 60, 10, "Bravik Radio"},
        {ui::ControlKind::DefButton, kConnect, 75, 129, 50, 14, "Connect"},
        {ui::ControlKind::Button, kCancel, 129, 129, 50, 14, "Cancel"},
    };
    return t;
}

bool DlgConnectSerialManual::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    table_.Open();
    table_.StartRefresh();
    // Tells Close and OnDestroy that a refresh is running; whichever comes first stops it and
    // clears the flag.
    refreshing_ = true;

    // The template only reserves a rectangle; the list control is created over it at run time.
    CreateControl(ui::ControlKind::ListView, kPortList, GetItemRect(kListPlace), "ListCtrl",
                  ui::kStyleVisible | ui::kCtlNoHeader);
    InsertColumn(kPortList, 0, "", ItemClientWidth(kPortList));
    images_ = ui::ImageList(16, 16);
    images_.Add(ConnectIcon(303));
    images_.Add(ConnectIcon(304));
    SetImageList(kPortList, images_);

    CheckItem(kDirect, directInitial_ != 0);
    SetTimer(kRefreshTimer, kRefreshMs);
    SetItemText(kBtModem, ui::LoadUiString(27385));
    SetItemText(kRadioModem, ui::LoadUiString(27386));
    SetItemText(kDirect, ui::LoadUiString(27387));
    return true;
}

void DlgConnectSerialManual::RefreshPortList() {
    PortScanTableImage image;
    // A failed read leaves the rows as they were until the next tick.
    if (!table_.Read(image.bytes.data())) return;
    const int count = int(image.Count());
    // Rows are added or removed only to match the count, and their contents rewritten in place.
    // With four rows and two ports, rows 3 and 2 go, last first, so the remaining indexes stay
    // valid.
    int rows = GetItemCount(kPortList);
    while (rows > count) DeleteRow(kPortList, --rows);
    if (rows < count) {
        while (rows < count) InsertRow(kPortList, rows++, "");
        FocusItem(kPortList);
    }
    SetColumnWidth(kPortList, 0, ItemClientWidth(kPortList));

    std::vector<PortScanEntry> entries;
    for (int i = 0; i < count; ++i) entries.push_back(image.Entry(uint32_t(i)));
    // Row position follows port number, whatever order the table has.
    std::sort(entries.begin(), entries.end(),
              [](const PortScanEntry& a, const PortScanEntry& b) { return a.port < b.port; });
    for (int i = 0; i < count; ++i) {
        const PortScanEntry& e = entries[size_t(i)];
        SetRowText(kPortList, i, 0, PortRowText(e.port, platform::ComPortFriendlyName(e.port)));
        // The status is the image index: with the two images loaded, 0 and 1 show one and a higher
        // status shows none.
        SetCellImage(kPortList, i, 0, e.status < images_.Count() ? int(e.status) : -1);
        // A port may have moved to another row since the last tick, so the selection is set again
        // by port number.
        if (port_ >= 0 && e.port == uint16_t(port_)) SelectRow(kPortList, i);
    }
}

void DlgConnectSerialManual::TakeSelectedPort() {
    const std::vector<int> rows = GetSelectedRows(kPortList);
    // With nothing selected the earlier port_ stays, so the next refresh can select that port
    // again.
    if (rows.empty()) return;
    PortOfRowText(GetRowText(kPortList, rows.front(), 0), &port_);
}

void DlgConnectSerialManual::OnConnect() {
    const std::vector<int> rows = GetSelectedRows(kPortList);
    if (rows.empty()) return;
    int16_t port = -1;
    if (!PortOfRowText(GetRowText(kPortList, rows.front(), 0), &port)) return;
    port_ = port;
    // Port and modem choices are stored before the probe, so they count as a result only once the
    // dialog has ended with kIdOk.
    btModem_ = IsItemChecked(kBtModem) ? 1 : 0;
    radioModem_ = IsItemChecked(kRadioModem) ? 1 : 0;
    // A port held by another program does not open: the dialog stays as it is.
    ComPortDriver probe;
    if (!probe.Open(uint16_t(port_), kProbeBaud, kProbeAttempts)) return;
    probe.Close();
    Close(ui::kIdOk);
}

void DlgConnectSerialManual::Close(int result) {
    // The timer stops before the refresh does, and EndDialog comes last.
    KillTimer(kRefreshTimer);
    if (refreshing_) {
        table_.StopRefresh();
        refreshing_ = false;
    }
    EndDialog(result);
}

bool DlgConnectSerialManual::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    switch (id) {
    case kConnect:
        OnConnect();
        return true;
    case kCancel:
    case ui::kIdCancel:
        Close(ui::kIdCancel);
        return true;
    default:
        return false;
    }
}

int64_t DlgConnectSerialManual::OnNotify(int id, ui::Notify& notify) {
    if (id != kPortList) return 0;
    if (notify.code == ui::kLvnItemChanged) TakeSelectedPort();
    else if (notify.code == ui::kNmDblClk && notify.item >= 0) OnConnect();
    return 0;
}

void DlgConnectSerialManual::OnTimer(int id) {
    if (id == kRefreshTimer) RefreshPortList();
}

void DlgConnectSerialManual::OnDestroy() {
    // A window destroyed by its owner, not through a button, still ends its refresh.
    KillTimer(kRefreshTimer);
    if (refreshing_) {
        table_.StopRefresh();
        refreshing_ = false;
    }
}

}  // namespace tessaro

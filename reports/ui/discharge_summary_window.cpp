/*
 * Keeps two lists of transects on tabbed pages, where rows can be deleted and columns chosen,
 * under a toolbar whose commands act on the page in front. A page draws nothing from the transects
 * itself: its table works out the rows from the catalogue and the list, and the page copies them
 * into the list control. Catalogue and session events come back as calls to refill the rows,
 * rebuild the columns or add a missing tab. The window owns the pages and lends them its host
 * record by pointer, and both register with the catalogue on construction, before they have a
 * window.
 */
#include "reports/ui/discharge_summary_window.h"

#include <algorithm>

#include "base/localizer.h"
#include "base/ui/draw_help.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "reports/ui/summary_list_view.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringRealTime = 27085;
constexpr uint32_t kStringPostProcessing = 27084;
constexpr uint32_t kStringTitle = 27086;
constexpr uint32_t kStringDeleteAll = 27032;
constexpr uint32_t kStringDeleteAllCaption = 27033;
// Cells of columns in this format carry the text "1" when ticked, which is what the tab's OnNotify
// compares against.
constexpr int kFormatCheckBox = kColumnFormatCheckBox;
const ui::Color kDarkShadow = ui::Color::Rgb(0x69, 0x69, 0x69);

ui::Bitmap Tile(ui::Color colour, const char* label) { return DrawHelp::LabelTile(colour, label); }

}  // namespace

// An entry's place in the array is its image index, so "Q" is image 2 and "LP" is image 20.
// Reordering the entries changes which picture an index shows. If kImageCount grew without a new
// entry here, the last elements would have a null label.
ui::ImageList MakeSummaryImages() {
    const ui::Color status = ui::Color::Rgb(0x8A, 0x93, 0x9E),
                    transect = ui::Color::Rgb(0x2E, 0x8B, 0x57);
    const ui::Color coordinates = ui::Color::Rgb(0x46, 0x64, 0x95),
                    track = ui::Color::Rgb(0xB8, 0x6E, 0x12);
    const ui::Color depth = ui::Color::Rgb(0x6A, 0x4C, 0x9C),
                    edge = ui::Color::Rgb(0x1F, 0x7A, 0x8C);
    const ui::Color correction = ui::Color::Rgb(0xC0, 0x39, 0x2B);
    struct Icon {
        ui::Color colour;
        const char* label;
    } icons[DischargeSummaryTable::kImageCount] = {
        {status, "0"},      {status, "1"},      {transect, "Q"},    {status, "3"},
        {status, "4"},      {status, "5"},      {status, "6"},      {status, "7"},
        {coordinates, "B"}, {coordinates, "X"}, {coordinates, "E"}, {coordinates, "S"},
        {track, "SY"},      {track, "BT"},      {track, "GG"},      {track, "VT"},
        {depth, "BT"},      {depth, "VB"},      {edge, "L"},        {edge, "R"},
        {correction, "LP"}, {correction, "SM"},
    };
    ui::ImageList images(16, 16);
    for (const Icon& icon : icons) images.Add(Tile(icon.colour, icon.label));
    return images;
}

// ---- the page ----

DischargeSummaryTab::DischargeSummaryTab(std::string name, ParameterCatalog& catalog,
                                         TransectList& list)
    : name_(std::move(name)), catalog_(catalog), list_(list), table_(catalog, list) {
    // Events can arrive from here on, before the page has a window, so both event handlers test
    // IsWindow first.
    catalog_.AddListener(this);
}

// Destroy runs here, while the object is still a DischargeSummaryTab, so that its own OnDestroy
// can be called. The flag then tells whether OnDestroy has already unregistered; a page that never
// got a window is still registered and does it now.
DischargeSummaryTab::~DischargeSummaryTab() {
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
}

// The pointer is kept rather than the record copied, so the record must stay alive while the page
// uses it. Null leaves the page without a host, which Context and OnNotify allow for.
void DischargeSummaryTab::SetHost(const SummaryHost* host) {
    if (host_ && host_->container) host_->container->RemoveEventHandler(this);
    host_ = host;
    if (host_ && host_->container) host_->container->AddEventHandler(this);
}

bool DischargeSummaryTab::OnCreate() {
    CreateColumns();
    catalog_.GetDisplaySettings().GetTabWindowLayout(kLayoutWindowId);
    Layout();
    return true;
}

void DischargeSummaryTab::OnDestroy() {
    if (host_ && host_->container) host_->container->RemoveEventHandler(this);
    host_ = nullptr;
    // The catalogue may go with the frame that destroys this window.
    catalog_.RemoveListener(this);
    listening_ = false;
}

// Replaces the list control's columns and then refills it, since the rows have to match the new
// columns. The counter is back down before FillRows, which raises it again for its own work.
void DischargeSummaryTab::CreateColumns() {
    if (!IsWindow()) return;
    ++filling_;
    CreateSummaryList(*this, kListId, table_.Columns(), table_.Captions(), true);
    --filling_;
    FillRows();
}

void DischargeSummaryTab::Layout() {
    LayoutSummaryList(*this, kListId, kMargin, table_.Columns(), 0);
}

// A callback that is not set leaves the default of its SummaryContext field, so the table can be
// filled without a host.
SummaryContext DischargeSummaryTab::Context() const {
    SummaryContext context;
    if (host_ && host_->loopTestLoaded) context.loopTestLoaded = host_->loopTestLoaded();
    if (host_ && host_->smbaTestLoaded) context.smbaTestLoaded = host_->smbaTestLoaded();
    return context;
}

// The one path from the transects to the screen: the table recomputes its rows, then the control
// receives them. Does nothing until the list control exists, so callers such as SetHighlight need
// no check of their own. While filling_ is above zero OnNotify ignores the list, otherwise a
// change made by the fill could be taken for the user's and start another fill.
void DischargeSummaryTab::FillRows() {
    if (!HasItem(kListId)) return;
    ++filling_;
    table_.Fill(Context());
    FillSummaryList(*this, kListId, table_.Rows(), table_.Columns(), table_.TransectRows());
    --filling_;
    Invalidate();
}

void DischargeSummaryTab::SetHighlight(bool on) {
    table_.SetHighlight(on);
    FillRows();
}

void DischargeSummaryTab::DeleteSelected() {
    std::vector<int> rows = GetSelectedRows(kListId);
    // Rows at or past list_.Count() are not transects but the statistics below them. With 3
    // transects, a selection of rows 1, 2 and 4 is cut to 1 and 2; a selection of statistics alone
    // deletes nothing.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r >= list_.Count(); }),
               rows.end());
    if (rows.empty()) return;
    DeleteAllRows(kListId);
    // Goes from the last selected row to the first, because removing an entry moves the later ones
    // up. For rows 1 and 3, removing 1 first would turn the old 3 into 2 and the wrong transect
    // would go. This relies on the rows being in ascending order.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) list_.RemoveAt(*it);
    // The remembered index may now point at another transect or past the end, so it is forgotten
    // until a row is selected again.
    currentRow_ = -1;
    FillRows();
}

void DischargeSummaryTab::DeleteAll() {
    DeleteAllRows(kListId);
    list_.RemoveAll();
    currentRow_ = -1;
    FillRows();
}

bool DischargeSummaryTab::CopyToClipboard() { return ui::SetClipboardText(table_.ClipboardText()); }

void DischargeSummaryTab::OnSwcEvent(int32_t event, int32_t, int32_t) {
    if ((event == kSwcActiveChanged || event == kSwcRefreshed) && IsWindow()) FillRows();
}

// A display change can alter captions and columns, and a list change matters only for this table's
// own column set. Both rebuild the columns, which also refills the rows, and then lay the list out
// again.
int32_t DischargeSummaryTab::OnUiEvent(int32_t code, int32_t value) {
    if (!IsWindow()) return 0;
    if (code == kUiDisplayChanged) {
        CreateColumns();
        Layout();
    } else if (code == kUiListChanged && value == DischargeSummaryTable::kColumnSet) {
        CreateColumns();
        Layout();
    }
    return 0;
}

// Any command other than copy goes to the table as a column choice. The control's columns are not
// touched here; they are rebuilt in OnUiEvent when the catalogue reports the column set as
// changed.
void DischargeSummaryTab::RunMenuCommand(int command) {
    if (command == kCommandCopy) CopyToClipboard();
    else table_.ChooseMenuColumn(command);
}

int64_t DischargeSummaryTab::OnNotify(int id, ui::Notify& n) {
    // Drops notifications that arrive while CreateColumns or FillRows is changing the control.
    if (id != kListId || filling_ > 0) return 0;
    const ParameterColumnList* columns = table_.Columns();
    if (n.code == ui::kLvnItemChanged) {
        TransectEntry* entry = list_.GetItem(n.item);
        // A row without an entry, or whose entry does not hold a Session, gives null here, and the
        // selection then has no effect on the session tabs.
        Session* session = entry ? dynamic_cast<Session*>(entry->session) : nullptr;
        if (!session || !host_ || !host_->container) return 0;
        // Finds the first container window showing the row's session and brings its tab forward.
        // currentRow_ changes only on a match, so it keeps its earlier value when no window shows
        // that session.
        for (int i = 0; i < host_->container->GetCount(); ++i) {
            ISessionWindow* w = host_->container->GetAt(i);
            if (w && w->GetSession() == session) {
                currentRow_ = n.item;
                if (host_->selectSessionTab) host_->selectSessionTab(i);
                break;
            }
        }
    } else if (n.code == ui::kLvnCellChanged && columns && n.value >= 0 &&
               size_t(n.value) < columns->size()) {
        // The table decides whether the tick is accepted. A true result refills everything,
        // because the statistics rows depend on which transects are included.
        if ((*columns)[size_t(n.value)].format == kFormatCheckBox &&
            table_.SetIncluded(n.item, n.text == "1"))
            FillRows();
        else if (n.item >= table_.TransectRows())
            FillRows();  // a statistics row's box: back as it was
    } else if (n.code == ui::kLvnColumnMoved) {
        // Only the table is told of the new order; the control has already moved its column.
        table_.MoveColumnPosition(int(n.item), int(n.value));
    } else if (n.code == ui::kNmRClick && n.item < 0) {
        // Reached only for a right click that hits no row. A result of 0 means that nothing was
        // chosen from the menu.
        const int chosen = TrackSummaryColumnMenu(*this, table_.ColumnMenu(),
                                                  {n.rect.left, n.rect.top}, kCommandCopy);
        if (chosen != 0) RunMenuCommand(chosen);
    }
    return 0;
}

void DischargeSummaryTab::OnSize(int, int) { Layout(); }

void DischargeSummaryTab::OnPaint(ui::Graphics& g) {
    const ui::Rect c = GetClientRect();
    g.DrawLine(ui::Pen(kDarkShadow), {float(c.right - kMargin), float(kMargin)},
               {float(c.right - kMargin), float(c.bottom - kMargin)});
    g.DrawLine(ui::Pen(kDarkShadow), {float(kMargin), float(c.bottom - kMargin)},
               {float(c.right - kMargin), float(c.bottom - kMargin)});
}

// ---- the window ----

DischargeSummaryWindow::DischargeSummaryWindow(ParameterCatalog& catalog, TransectList& realTime,
                                               TransectList& postProcessing)
    : catalog_(catalog) {
    // Page 0 must be real-time and page 1 post-processing: Layout, ClearPostProcessingList and
    // OnUiEvent pick pages by these positions.
    kind = 2;
    pages_.push_back(std::make_unique<DischargeSummaryTab>(
        Localizer::LoadStringUtf8(kStringRealTime), catalog, realTime));
    pages_.push_back(std::make_unique<DischargeSummaryTab>(
        Localizer::LoadStringUtf8(kStringPostProcessing), catalog, postProcessing));
    // Runs parallel to pages_, so it is sized after both pages have been added.
    hasTab_.assign(pages_.size(), false);
    catalog_.AddListener(this);
}

DischargeSummaryWindow::~DischargeSummaryWindow() {
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
}

void DischargeSummaryWindow::SetHost(SummaryHost host) {
    if (host_.container) host_.container->RemoveEventHandler(this);
    host_ = std::move(host);
    if (host_.container) host_.container->AddEventHandler(this);
    for (auto& page : pages_) page->SetHost(&host_);
}

bool DischargeSummaryWindow::OnCreate() {
    const int size = 16;
    // The buttons' pictures: report, export, delete one, delete all, highlight.
    toolbar_.Create(this, kToolBarId, {0, 1, 200, size + 9},
                    MakeSummaryToolImages({"R", "A", "D", "X", "H"}));
    toolbar_.AddButton(kReport, 0);
    toolbar_.AddButton(kExportAscii, 1);
    toolbar_.AddButton(kDeleteSelected, 2);
    toolbar_.AddButton(kDeleteAll, 3);
    toolbar_.AddButton(kHighlight, 4, ui::kTbCheck);
    toolbar_.Show(true);
    CreateControl(ui::ControlKind::TabStrip, kTabStripId, {0, 0, 200, 22}, "", ui::kStyleVisible);
    // The pages need their window handles before AddTabs, which ties a tab to its page by handle.
    for (auto& page : pages_) {
        page->Create(this, GetClientRect(), "DischargeSummaryTab", ui::kStyleChild);
        page->SetHighlight(highlight_);
    }
    toolbar_.CheckButton(kHighlight, highlight_);
    SetText(Localizer::LoadStringUtf8(kStringTitle));
    AddTabs();
    Layout();
    return true;
}

void DischargeSummaryWindow::OnDestroy() {
    if (host_.container) host_.container->RemoveEventHandler(this);
    host_.container = nullptr;
    for (auto& page : pages_) page->Destroy();
    // The catalogue may go with the frame that destroys this window.
    catalog_.RemoveListener(this);
    listening_ = false;
}

// Matches by window handle, not by tab position, since a page without transects has no tab. If
// only post-processing has some, its tab is the first in the strip although its page has index 1.
DischargeSummaryTab* DischargeSummaryWindow::ShownPage() {
    ui::WindowHandle handle = 0;
    if (!SelectedSummaryTab(*this, kTabStripId, handle)) return nullptr;
    for (auto& page : pages_)
        if (page->Handle() == handle) return page.get();
    return nullptr;
}

// Can be called repeatedly: hasTab_ prevents a second tab for the same page. It is never reset, so
// a page keeps its tab after its list has been emptied.
void DischargeSummaryWindow::AddTabs() {
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (hasTab_[i] || pages_[i]->List().Count() == 0) continue;
        AddSummaryTab(*this, kTabStripId, pages_[i]->Name(), pages_[i]->Handle());
        hasTab_[i] = true;
    }
}

void DischargeSummaryWindow::Layout() {
    // A size change may arrive before OnCreate has built the toolbar, and there is nothing to
    // arrange until then.
    if (!IsWindow() || !toolbar_.IsWindow()) return;
    SetRedraw(false);
    const ui::Rect area = LayoutSummaryBars(*this, toolbar_, kTabStripId);
    // Null when no tab is selected; the loop then hides both pages and the buttons below are
    // disabled.
    DischargeSummaryTab* shown = ShownPage();
    for (auto& page : pages_) {
        if (page.get() != shown) {
            page->Show(false);
            continue;
        }
        if (page->GetClientRect().Width() != area.Width() ||
            page->GetClientRect().Height() != area.Height())
            page->Move(area);
        page->Move(area);
        page->Show(true);
    }
    // Deleting and reporting are offered only for measurements opened from files, not for the
    // transects of connected instruments.
    const bool post = shown && shown == pages_[1].get();
    for (int id : {kDeleteSelected, kDeleteAll}) toolbar_.EnableButton(id, post);
    // The report and its export only once the program offers them.
    for (int id : {kReport, kExportAscii})
        toolbar_.EnableButton(id, post && bool(host_.runReportCommand));
    SetRedraw(true);
}

void DischargeSummaryWindow::ClearPostProcessingList() {
    pages_[1]->List().RemoveAll();
    pages_[1]->FillRows();
}

// Returns true for its own commands even when no page is shown and nothing is done, so they never
// reach OnToolCommand.
bool DischargeSummaryWindow::RunCommand(int id) {
    DischargeSummaryTab* page = ShownPage();
    switch (id) {
        case kReport:
        case kExportAscii:
            if (page && host_.runReportCommand) host_.runReportCommand(id);
            return true;
        case kDeleteSelected:
            if (page) page->DeleteSelected();
            return true;
        case kDeleteAll:
            if (page &&
                LocalizerUi::MessageBoxFromStrings(this, kStringDeleteAll, kStringDeleteAllCaption,
                                                   ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes)
                page->DeleteAll();
            return true;
        case kHighlight:
            highlight_ = !highlight_;
            // The setting belongs to the window, so both pages get it, including the hidden one,
            // and look the same when the user switches tabs.
            for (auto& p : pages_) p->SetHighlight(highlight_);
            toolbar_.CheckButton(kHighlight, highlight_);
            return true;
        default: return OnToolCommand(id);
    }
}

bool DischargeSummaryWindow::OnCommand(int id, int) { return RunCommand(id); }

int64_t DischargeSummaryWindow::OnNotify(int id, ui::Notify& n) {
    if (id == kTabStripId && n.code == ui::kTcnSelChange) Layout();
    // The tooltip's item number is used directly as a string id, so a button's command id, such as
    // 27253, must also be the id of its tip text.
    if (id == kToolBarId && n.code == ui::kTtnGetDispInfo)
        n.text = Localizer::LoadStringUtf8(uint32_t(n.item));
    return 0;
}

int64_t DischargeSummaryWindow::OnMessage(uint32_t id, int64_t a, int64_t, bool& handled) {
    if (id == kMsgSysCommand) handled = OnToolSysCommand(a);
    return 0;
}

void DischargeSummaryWindow::OnClose() { OnToolClose(); }

void DischargeSummaryWindow::OnSwcEvent(int32_t event, int32_t, int32_t) {
    if (event != kSwcRefreshed || !IsWindow()) return;
    // Tabs are only ever added, so a different count means a new one appeared. Layout is skipped
    // otherwise, as the pages refill themselves through their own handlers.
    const size_t before = size_t(std::count(hasTab_.begin(), hasTab_.end(), true));
    AddTabs();
    if (size_t(std::count(hasTab_.begin(), hasTab_.end(), true)) != before) Layout();
}

int32_t DischargeSummaryWindow::OnUiEvent(int32_t code, int32_t) {
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (!hasTab_[i]) continue;
        pages_[i]->SetName(
            Localizer::LoadStringUtf8(i == 0 ? kStringRealTime : kStringPostProcessing));
        RenameSummaryTab(*this, kTabStripId, pages_[i]->Handle(), pages_[i]->Name());
    }
    SetText(Localizer::LoadStringUtf8(kStringTitle));
    return 0;
}

void DischargeSummaryWindow::OnSize(int, int) { Layout(); }

void DischargeSummaryWindow::OnPaint(ui::Graphics& g) {
    const ui::Rect c = GetClientRect();
    g.Clear(ui::Color::Rgb(0xF0, 0xF0, 0xF0));
    // The outline's right edge is at width - 1 so that it stays inside the client area: in a
    // window 640 wide it is drawn at 639.
    g.DrawRectangle(ui::Pen(kDarkShadow),
                    {0, 0, float(c.Width() - 1), float(toolbar_.ButtonHeight() + 2)});
}

}  // namespace tessaro

/*
 * Ties a samples table to an on-demand list control and keeps a contour and a profile plot below
 * it. Session and display events lead to Refresh, which brings the columns, row count and
 * selection in line with the session; cell texts are made later, when the list calls FillRow for a
 * row. User actions run the other way: OnNotify passes them to handlers that change the session's
 * active samples and then notify the session. Much of the page depends on the table, which exists
 * only if there was a catalogue at creation.
 */
#include "app/ui/tab_wnd_samples.h"

#include <algorithm>
#include <cmath>

#include "app/ui/page_graphs.h"
#include "app/ui/tab_wnd_gis.h"
#include "base/localizer.h"
#include "platform/ui/clipboard.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/profile_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr int32_t kVelocity = 10001;
constexpr int32_t kSamplesTabDepth = 10059;
constexpr uint32_t kTextCopy = 27105;
// Starting width of every column; FitColumn widens from here and OnPageSize sets the narrow
// formats.
constexpr int kColumnWidth = 70;
constexpr float kListPointSize = 9.0f;  // at least the list's own font
constexpr int kCellPadding = 14;
const ui::Color kSamplesTabWindowText = ui::Color::Rgb(0, 0, 0);
}  // namespace

TabWndSamples::~TabWndSamples() = default;

// ---- creation, layout, painting ----

bool TabWndSamples::OnPageCreate() {
    if (ParameterCatalog* catalog = GetCatalog()) {
        table_ = std::make_unique<SamplesTable>(*catalog);
        // Process 0 stands in while there is no session; Refresh changes the list once a session's
        // process maps to another one.
        table_->SetProcess(GetSession() ? GetSession()->GetProcessStep().process : 0);
    }
    // Keys do not move the selection (the session window's keys move the cursor), and a
    // header click sorts nothing: the kit's headers are not clickable. The columns of a
    // long list scroll sideways.
    if (!CreateControl(ui::ControlKind::ListView, kListId, {0, 0, 10, 10}, "",
                       ui::kStyleVisible | ui::kCtlTwoLineHeader | ui::kCtlNoKeyboard |
                           ui::kCtlHeaderDrag | ui::kCtlHScroll))
        return false;
    SetRowSource(kListId, [this](int row, ui::ListRow& out) { FillRow(row, out); });
    InsertColumns();
    CreateGraphs();
    return true;
}

void TabWndSamples::OnPageDestroy() {
    ITabWindow::OnPageDestroy();
    DestroyItem(kListId);
}

void TabWndSamples::CreateGraphs() {
    ParameterCatalog* catalog = GetCatalog();
    if (!catalog) return;
    // The font is a member because both plots are handed its address.
    font_ = PlotFont(catalog->Font());
    DisplaySettings& display = catalog->GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(Kind());
    // Read once, before either plot is added, so both ids carry the same count and differ only in
    // the kind bits: with no graphs yet they are 256 | 0 | 0x20 = 288 and 256 | 0 | 0x30 = 304.
    // The stored axis choices are looked up by these ids.
    const int32_t n = int32_t(GraphCount());
    // Contour() and Profile() find their plots at first_ and first_ + 1, so the contour has to be
    // added before the profile.
    first_ = GraphCount();

    AddGraph(MakePageContour(*this, &font_,
                             page.GetGraphLayout(Kind() | n | kContourKind, display.xAxisParameter,
                                                 kSamplesTabDepth, kNoParameter, kVelocity, 0)));
    AddGraph(
        MakePageProfile(*this, &font_,
                        page.GetGraphLayout(Kind() | n | kProfileKind, kVelocity, kSamplesTabDepth,
                                            kNoParameter, kNoParameter, -2)));
}

ContourHandler* TabWndSamples::Contour() const {
    return dynamic_cast<ContourHandler*>(GraphAt(first_));
}
ProfileHandler* TabWndSamples::Profile() const {
    return dynamic_cast<ProfileHandler*>(GraphAt(first_ + 1));
}

SamplesPageLayout LayOutSamplesPage(const ui::Rect& client, int margin) {
    // The navigation page's bands, the lower one split for the profile.
    const GisPageLayout bands = LayOutGisPage(client, margin);
    const ui::Rect& low = bands.contour;
    // With a lower band from 10 to 810 the split is at 270: the profile takes 10 to 270 and the
    // contour 270 to 810, both at the band's full height.
    const int split = low.left + TabWndSamples::kProfileWidth;
    return {bands.track,
            {split, low.top, low.right, low.bottom},
            {low.left, low.top, split, low.bottom}};
}

void TabWndSamples::OnPageSize() {
    if (!IsWindow() || !IsVisible()) return;
    SetRedraw(false);
    const SamplesPageLayout at = LayOutSamplesPage(GetClientRect(), Inset());
    MoveItem(kListId, at.list);
    if (ContourHandler* c = Contour(); c && c->GetGraph()) c->GetGraph()->Move(at.contour);
    if (ProfileHandler* p = Profile(); p && p->GetGraph()) p->GetGraph()->Move(at.profile);
    // Narrow formats get their fixed width at each resize, and FitColumn leaves them alone, so
    // their texts never decide it.
    if (table_)
        for (size_t k = 0; k < table_->Columns().size(); ++k)
            if (SamplesTable::IsNarrow(table_->Columns()[k].format))
                SetColumnWidth(kListId, int(k), SamplesTable::kNarrowWidth);
    SetRedraw(true);
}

void TabWndSamples::OnPaint(ui::Graphics& g) { DrawListShadow(g, GetItemRect(kListId)); }

// ---- columns ----

void TabWndSamples::InsertColumns() {
    DeleteAllRows(kListId);
    // The lengths belong to the columns being replaced; an old, larger one would keep a new column
    // from widening to its own texts.
    longest_.clear();
    if (!table_) return;
    const std::vector<SamplesColumn>& columns = table_->Columns();
    for (size_t k = 0; k < columns.size(); ++k) {
        const bool box = columns[k].format == SamplesTable::kFormatCheckBox;
        InsertColumn(kListId, int(k), "", kColumnWidth,
                     ui::kColCenter | (box ? ui::kColCheckBox | ui::kColEditable : 0u));
    }
    SetColumnCaptions();
}

void TabWndSamples::SetColumnCaptions() {
    if (!table_) return;
    // The smaller count keeps k valid in both the control and the table.
    const int count = std::min(GetColumnCount(kListId), int(table_->Columns().size()));
    for (int k = 0; k < count; ++k) SetColumnTitle(kListId, k, table_->Caption(k));
}

void TabWndSamples::RebuildColumns() {
    if (!table_) return;
    // The table goes first because InsertColumns reads its column set. All rows are then
    // rewritten, as a cell may now belong to another column.
    table_->RebuildColumns();
    DeleteAllColumns(kListId);
    InsertColumns();
    Refresh(SamplesTable::Rewrite::kAll);
}

// ---- rows ----

void TabWndSamples::SetRowCount(int count) { ui::Window::SetRowCount(kListId, count); }

// The table calls this through the ISamplesRowsView it gets in Refresh. The override hides the
// window's function of the same name, hence the qualified call.
void TabWndSamples::ForgetRows(int first, int last) {
    ui::Window::ForgetRows(kListId, first, last);
}

// Reads the sample afresh at each call, so the list shows the session's current values. Without a
// table, a session or a sample at that row, the row is left without cells.
void TabWndSamples::FillRow(int row, ui::ListRow& out) {
    Session* session = GetSession();
    if (!table_ || !session) return;
    const SampleList& list = session->Transect().ActiveSamples();
    const SampleRecord* sample = list.At(row);
    if (!sample) return;
    const std::vector<SamplesCell> cells = table_->RowCells(*sample, Context());
    out.cells.reserve(cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        out.cells.push_back({cells[k].text, cells[k].checkBox, cells[k].checked});
        // Widths are fitted as rows are asked for, so a column can still grow when a longer text
        // scrolls into view.
        if (!cells[k].checkBox) FitColumn(int(k), cells[k].text);
    }
    if (row % 2 == 1 && GetCatalog()) {
        out.text = kSamplesTabWindowText;
        out.background = ui::Color(GetCatalog()->AlternateRowColour());
    }
}

void TabWndSamples::FitColumn(int column, const std::string& text) {
    if (column < 0) return;
    // Grows on demand: column 4 with three entries makes it five, the new ones 0, so the first
    // non-empty text is measured.
    if (size_t(column) >= longest_.size()) longest_.resize(size_t(column) + 1, 0);
    // Only a text longer than any before can need more room: an hour of samples
    // measures a handful of texts per column.
    if (text.size() <= longest_[size_t(column)]) return;
    // Noted before the narrow test, so a narrow column also returns early for later texts of this
    // length.
    longest_[size_t(column)] = text.size();
    if (table_ && size_t(column) < table_->Columns().size() &&
        SamplesTable::IsNarrow(table_->Columns()[size_t(column)].format))
        return;
    // Nothing is drawn here; the one-pixel bitmap only supplies a graphics object to measure with.
    ui::Bitmap scratch(1, 1);
    ui::Graphics g(scratch);
    ui::Font listFont;
    listFont.pointSize = kListPointSize;
    // A text measured at 81.3 needs 82 + 14 = 96 pixels, so a column of 70 is widened, while one
    // the user dragged to 120 keeps its width.
    const int needed = int(std::ceil(g.MeasureString(text, listFont).width)) + kCellPadding;
    if (needed > GetColumnWidth(kListId, column)) SetColumnWidth(kListId, column, needed);
}

SamplesContext TabWndSamples::Context() const {
    SamplesContext context;
    if (Session* s = GetSession()) {
        context.loopComputed = s->loopCorrectionApplied != 0;
        context.loopCorrectedQ = s->loopCorrection;
    }
    return context;
}

bool TabWndSamples::StationProcess() const {
    return GetSession() && GetSession()->Transect().process == 2;
}

void TabWndSamples::Refresh(SamplesTable::Rewrite rewrite) {
    Session* session = GetSession();
    if (!table_ || !session || !IsWindow()) return;
    // A data change missed while hidden turns even a plain cursor refresh into a full rewrite.
    if (refreshPending_) rewrite = SamplesTable::Rewrite::kAll;
    // The process chooses the list: a session that starts a process shows its columns.
    const int32_t process = session->GetProcessStep().process;
    // List indices are compared, not processes, so two processes sharing a list cause no column
    // rebuild.
    if (SamplesTable::ListIndexFor(process) != table_->ListIndex()) {
        table_->SetProcess(process);
        DeleteAllColumns(kListId);
        InsertColumns();
    }
    TransectData& transect = session->Transect();
    SampleList& list = transect.ActiveSamples();
    // Has to come before RowCount(), which bounds the cursor check below.
    table_->Refresh(*this, list, rewrite, Context());
    const int rows = table_->RowCount();
    int marked = -1;
    // -1 means no row is marked and the cursor's row is selected, if it lies within the table.
    if (transect.markedSample == -1) {
        if (list.cursor >= 0 && list.cursor < rows) {
            SelectRow(kListId, list.cursor);
            EnsureRowVisible(kListId, list.cursor);
        }
    } else {
        marked = transect.markedSample;
        // Used up once and cleared before OnRowSelected, whose notification can lead back into
        // Refresh; the same goes for refreshPending_ below.
        transect.markedSample = -1;
        SelectRow(kListId, marked);
        EnsureRowVisible(kListId, marked);
    }
    UpdateItem(kListId);
    refreshPending_ = false;
    // The kit selects quietly; the selection of the marked row is the user's choice of
    // that sample, as a click on it would be.
    if (marked >= 0) OnRowSelected(marked);
}

// ---- events ----

int32_t TabWndSamples::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    // Set before the visibility test, so that a hidden page remembers the change until its next
    // Refresh.
    if (event == kSessionDataChanged) refreshPending_ = true;
    if (!IsWindow() || !IsVisible()) return 0;
    if (event == kSessionCursorMoved || event == kSessionTabSelection)
        Refresh(SamplesTable::Rewrite::kNone);
    else if (event == kSessionDataChanged) Refresh(SamplesTable::Rewrite::kAll);
    else if (event == kSessionNewData && a != kSessionTransectEnded)
        Refresh(SamplesTable::Rewrite::kNewData);
    return 1;
}

int32_t TabWndSamples::OnUiEvent(int32_t code, int32_t value) {
    if (!table_ || !IsWindow()) return 0;
    if (code == kUiDisplayChanged) {
        SetColumnCaptions();
        Refresh(SamplesTable::Rewrite::kAll);
    } else if (code == kUiListChanged && value == table_->ListIndex()) {
        RebuildColumns();
    }
    return 0;
}

int64_t TabWndSamples::OnNotify(int id, ui::Notify& n) {
    if (id != kListId) return ITabWindow::OnNotify(id, n);
    switch (n.code) {
        case ui::kLvnItemChanged: OnRowSelected(n.item); break;
        case ui::kNmRClick: OnRightClick(n.item, {n.rect.left, n.rect.top}); break;
        case ui::kLvnCellChanged: OnCellChanged(n.item, int(n.value), n.text); break;
        // The item and value return in OnMessage as the column's old and new positions.
        case ui::kLvnColumnMoved: PostMessage(kMsgColumnMoved, n.item, n.value); break;
        default: break;  // double clicks and the like do nothing
    }
    return 0;
}

int64_t TabWndSamples::OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) {
    if (id != kMsgColumnMoved) return ITabWindow::OnMessage(id, a, b, handled);
    handled = true;
    OnColumnMoved(int(a), int(b));
    return 0;
}

void TabWndSamples::OnRowSelected(int row) {
    Session* session = GetSession();
    if (!session || !StationProcess()) return;
    SampleList& list = session->Transect().ActiveSamples();
    // Ignoring the current row also ends the round trip in which a notification refreshes the page
    // and selects the row again.
    if (row < 0 || row >= list.Count() || row == list.cursor) return;
    list.cursor = row;
    session->Notify(kSessionCursorMoved, 0, 0);
}

void TabWndSamples::OnCellChanged(int row, int column, const std::string& text) {
    if (!table_) return;
    const std::vector<SamplesColumn>& columns = table_->Columns();
    if (column < 0 || size_t(column) >= columns.size()) return;
    const SamplesColumn& c = columns[size_t(column)];
    if (c.format != SamplesTable::kFormatCheckBox) return;
    const bool on = text == "1";
    // The list keeps the box as the user clicked it until a refresh asks for the row again.
    Session* session = GetSession();
    // Only the Use box of a session that is not connected changes a sample.
    if (!session || session->IsConnected() || c.id != SamplesTable::kUse) return;
    TransectData& transect = session->Transect();
    SampleList& list = transect.ActiveSamples();
    // Makes the next Refresh select the changed row instead of the cursor's.
    transect.markedSample = row;
    if (SampleRecord* record = list.At(row)) record->use = on ? 1 : 0;
    // Compares addresses, so list must stay a reference to the transect's own list.
    if (&list == &transect.listB) transect.toggledSample = row;
    // Runs after the use flag is set and before the notification, so listeners read results that
    // include the change.
    transect.Reprocess(false, true);
    session->Notify(kSessionDataChanged, 0, 0);
}

void TabWndSamples::OnColumnMoved(int from, int to) {
    if (table_) table_->MoveColumn(from, to);
}

// ---- menu and clipboard ----

ui::Menu TabWndSamples::ColumnMenu() const {
    ui::Menu menu;
    if (!table_ || !table_->CurrentList()) return menu;
    for (const SamplesTable::MenuGroup& group : table_->ColumnMenu()) {
        ui::Menu& sub = menu.AppendSubmenu(group.title);
        for (const SamplesTable::MenuItem& item : group.items)
            sub.Append(item.id, item.text, item.checked ? ui::kMenuChecked : 0u);
    }
    menu.AppendSeparator();
    menu.Append(kCmdCopy, Localizer::LoadStringUtf8(kTextCopy));
    return menu;
}

void TabWndSamples::RunMenuCommand(int command) {
    if (!table_) return;
    if (command == kCmdCopy) CopyToClipboard();
    else if (command > 0) table_->ChooseParameter(command);
}

void TabWndSamples::OnRightClick(int row, ui::Point screen) {
    // Row -1 is a click outside the rows, the only place the menu opens.
    if (row != -1 || !table_ || !table_->CurrentList()) return;
    const ui::Menu menu = ColumnMenu();
    RunMenuCommand(menu.Track(this, screen));
}

bool TabWndSamples::CopyToClipboard() {
    if (!table_ || !table_->CurrentList() || !GetSession()) return false;
    return ui::SetClipboardText(
        table_->ClipboardText(GetSession()->Transect().ActiveSamples(), Context()));
}

}  // namespace tessaro

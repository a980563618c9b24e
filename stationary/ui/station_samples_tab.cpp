/*
 * Shows the section's stations as list rows above a contour graph and carries the user's clicks
 * back into the session. Cells flow from the model through table_.Rows into Refresh, which
 * compares them with shown_, the copy of what the list displays. Edits run the other way: a
 * handler changes the model or the columns and sends a notice, and the page redraws when that
 * notice returns through OnSessionEvent or OnUiEvent. List columns, table_.Columns() and the cells
 * of a shown_ row share one index, so a column change has to rebuild them together.
 */
#include "stationary/ui/station_samples_tab.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/page_graphs.h"
#include "app/ui/registered_messages.h"
#include "base/localizer.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"
#include "plot/ui/graph.h"
#include "stationary/measurement/station_session.h"
#include "base/ui/list_text_widths.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr int32_t kStationSamplesTabDepth = 10059;
constexpr int32_t kStationSamplesTabNone = 10000;
constexpr int32_t kStationSamplesTabNormalVelocity = 10158;
constexpr uint32_t kTextCopy = 27105;
// The moving-boat catalogue's band colour of odd rows.
const ui::Color kBand{0xFFF4F7FCu};
const ui::Color kWindowText = ui::Color::Rgb(0, 0, 0);
const ui::Color kLink = ui::Color::Rgb(32, 88, 169);
}  // namespace

// Registers before a window exists, so events can arrive while there is no list; that is why the
// handlers test IsWindow first.
StationSamplesTab::StationSamplesTab(const StationPageHost& host)
    : host_(host), table_(host.catalog) {
    host_.session.AddEventHandler(this);
    host_.catalog.AddListener(this);
}

// Destroy has to run here: once the base destructor runs, a virtual call no longer reaches this
// class's OnDestroy. The registrations are dropped last, so neither side keeps a pointer to a page
// that is gone.
StationSamplesTab::~StationSamplesTab() {
    Destroy();
    host_.catalog.RemoveListener(this);
    host_.session.RemoveEventHandler(this);
}

StationTableState StationSamplesTab::TableState() const {
    const StationViewState v = View();
    return {host_.session.Model().step, v.connected, v.live, v.finished};
}

bool StationSamplesTab::OnCreate() {
    if (!CreateControl(ui::ControlKind::ListView, kListId, {0, 0, 10, 10}, "",
                       ui::kStyleVisible | ui::kCtlTwoLineHeader | ui::kCtlNoKeyboard |
                           ui::kCtlHeaderDrag | ui::kCtlHScroll))
        return false;
    table_.RebuildColumns();
    InsertColumns();
    // The contour below, with the axes the user chose before.
    StationParameterCatalog& catalog = host_.catalog;
    font_ = PlotFont(catalog.Font());
    DisplaySettings& display = catalog.GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(kKind);
    GraphLayout& layout =
        page.GetGraphLayout(kKind | kContourKind, display.xAxisParameter, kStationSamplesTabDepth,
                            kStationSamplesTabNone, kStationSamplesTabNormalVelocity, 0);
    contour_ = std::make_unique<StationContourHandler>();
    // Without a graph the handler stays but has no layers, so Layout asks for GetGraph before
    // moving it.
    if (auto graph = CreateGraph(this, &font_, true)) {
        graph->SetText("Contour");
        contour_->CreateLayers(&catalog, std::move(graph));
    }
    contour_->SetLayout(&layout);
    contour_->SetStationSession(&host_.session);
    Refresh(true);
    Layout();
    return true;
}

void StationSamplesTab::OnDestroy() {
    contour_.reset();
    if (HasItem(kListId)) DestroyItem(kListId);
    // Must be emptied with the list: Refresh appends from shown_.size(), so leftover rows would be
    // missing from a list created later.
    shown_.clear();
}

void StationSamplesTab::Layout() {
    if (!IsWindow() || !HasItem(kListId)) return;
    SetRedraw(false);
    const ui::Rect c = GetClientRect();
    const ui::Rect r{c.left + kMargin, c.top + kMargin, c.right - kMargin, c.bottom - kMargin};
    // The list takes two thirds and the contour the rest, including what the division drops. With
    // r 301 high, t is 100: the list is 200 - 2 = 198 high, the contour starts at 200 and is 101
    // high.
    const int t = r.Height() / 3;
    MoveItem(kListId, {r.left, r.top, r.right, r.top + 2 * t - kMargin});
    if (contour_ && contour_->GetGraph())
        contour_->GetGraph()->Move({r.left, r.top + 2 * t, r.right, r.bottom});
    // A check-box or icon column is as narrow as its box, but for its caption ("Use").
    const std::vector<StationColumn>& columns = table_.Columns();
    ListTextWidths widths;
    // InsertColumns and AppendRow may have given these columns more; each Layout sets them back,
    // so a width set elsewhere lasts until the next resize.
    for (size_t k = 0; k < columns.size(); ++k)
        if (columns[k].format == kColumnFormatCheckBox || columns[k].format == kColumnFormatIcon)
            SetColumnWidth(kListId, int(k),
                           std::max(StationTable::kCheckBoxWidth, widths.Of(table_.Caption(int(k)))));
    SetRedraw(true);
}

void StationSamplesTab::InsertColumns() {
    const std::vector<StationColumn>& columns = table_.Columns();
    ListTextWidths widths;
    for (size_t k = 0; k < columns.size(); ++k) {
        const bool box = columns[k].format == kColumnFormatCheckBox;
        // Each caption line fits its column ("Station Number" is wider than the usual 70).
        const std::string caption = table_.Caption(int(k));
        // With a usual width of 70, a caption needing 95 gets 95 and one needing 50 gets 70.
        // Check-box columns get their final width in Layout.
        const int width =
            box ? StationTable::kColumnWidth
                : std::max(StationTable::kColumnWidth, widths.Of(caption));
        InsertColumn(kListId, int(k), caption, width,
                     ui::kColCenter | (box ? ui::kColCheckBox | ui::kColEditable : 0u));
    }
}

void StationSamplesTab::RebuildColumns() {
    if (!HasItem(kListId)) return;
    table_.RebuildColumns();
    DeleteAllColumns(kListId);
    // The old cells belong to the former columns; once they are gone, Refresh appends each station
    // again with the new ones.
    shown_.clear();
    InsertColumns();
    Refresh(true);
    Layout();
}

// Writes to the list alone. The caller keeps shown_ in step, which lets OnCellChanged use the same
// call to restore a cell.
void StationSamplesTab::WriteCell(int row, int column, const StationCell& cell) {
    if (cell.checkBox) SetCellCheck(kListId, row, column, cell.checked);
    else SetRowText(kListId, row, column, cell.text);
    if (cell.link) SetCellColors(kListId, row, column, kLink, ui::Color(0u));
    SetCellStyle(kListId, row, column,
                 (cell.italic ? ui::kCellItalic : 0u) | (cell.link ? ui::kCellLink : 0u));
}

void StationSamplesTab::AppendRow(const std::vector<StationCell>& cells) {
    const int row = int(shown_.size());
    InsertRow(kListId, row, "");
    // Rows 1, 3, 5 and so on get the band. It comes before the cells so that a link's own colour
    // is set over it.
    if (row % 2 == 1) SetCellColors(kListId, row, -1, kWindowText, kBand);
    for (size_t k = 0; k < cells.size(); ++k) WriteCell(row, int(k), cells[k]);
    shown_.push_back(cells);
    // A column too narrow for a new station's text widens (never narrows): the list
    // scrolls sideways instead of cutting the text.
    ListTextWidths widths;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (cells[k].checkBox || cells[k].text.empty()) continue;
        const int needed = widths.Of(cells[k].text);
        if (needed > GetColumnWidth(kListId, int(k))) SetColumnWidth(kListId, int(k), needed);
    }
}

// Drops surplus rows from the end, appends missing ones, then rewrites changed cells. With 5 rows
// shown and 3 stations left, rows 4 and 3 go and a rewrite compares rows 0 to 2, so a station
// removed from the middle shows up as changed cells.
void StationSamplesTab::Refresh(bool rewrite) {
    if (!IsWindow() || !HasItem(kListId)) return;
    StationSession& session = host_.session;
    StationModel& model = session.Model();
    const int count = model.stations.Count();
    std::vector<std::vector<StationCell>> rows = table_.Rows(model);
    while (int(shown_.size()) > count) {
        ui::Window::DeleteRow(kListId, int(shown_.size()) - 1);
        shown_.pop_back();
    }
    for (size_t r = shown_.size(); r < rows.size(); ++r) AppendRow(rows[r]);
    // A data change that came while the page was hidden forces the rewrite even if the caller
    // asked for none. Rows just appended equal their copy and cost no second write.
    if (rewrite || resetPending_) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < rows[r].size() && k < shown_[r].size(); ++k)
                if (!(rows[r][k] == shown_[r][k])) {
                    WriteCell(int(r), int(k), rows[r][k]);
                    shown_[r][k] = rows[r][k];
                }
    }
    const int current = model.stations.cursor;
    // A cursor outside the stations, such as -1, leaves the selection alone. If the list reports
    // this selection back, OnRowSelected finds the row equal to the cursor and stops, so no loop
    // starts.
    if (current >= 0 && current < count) {
        SelectRow(kListId, current);
        EnsureRowVisible(kListId, current);
    }
    UpdateItem(kListId);
    resetPending_ = false;
}

int32_t StationSamplesTab::OnSessionEvent(int32_t event, int32_t, int32_t) {
    // Remembered before the visibility test, since a hidden page returns without drawing.
    if (event == kStationEventDataChanged) resetPending_ = true;
    if (!IsWindow() || !IsVisible()) return 0;
    if (event == kStationEventCursorMoved) Refresh(false);
    else if (event == kStationEventDataChanged || event == kStationEventNewData) Refresh(true);
    return 0;
}

int32_t StationSamplesTab::OnUiEvent(int32_t code, int32_t value,
                                     const std::shared_ptr<const std::u16string>&) {
    if (!IsWindow()) return 0;
    if (code == kUiDisplayChanged) {
        for (int k = 0; k < int(table_.Columns().size()); ++k)
            SetColumnTitle(kListId, k, table_.Caption(k));
        Refresh(true);
    } else if (code == kUiListChanged && value == 2) {
        RebuildColumns();
    }
    return 0;
}

int64_t StationSamplesTab::OnNotify(int id, ui::Notify& n) {
    if (id != kListId) return ui::Window::OnNotify(id, n);
    switch (n.code) {
        case ui::kLvnItemChanged: OnRowSelected(n.item); break;
        case ui::kNmRClick: OnRightClick(n.item, {n.rect.left, n.rect.top}); break;
        case ui::kNmClick: OnCellClicked(n.item, int(n.value)); break;
        case ui::kNmDblClk: RequestEdit(n.item); break;
        case ui::kLvnCellChanged: OnCellChanged(n.item, int(n.value), n.text); break;
        case ui::kLvnColumnMoved:
            // Here item and value are columns. The notice comes back to OnUiEvent and rebuilds
            // this list; a move the table refuses sends none.
            if (table_.MoveColumn(n.item, int(n.value))) host_.catalog.Notify(kUiListChanged, 2);
            break;
        default: break;
    }
    return 0;
}

void StationSamplesTab::OnRowSelected(int row) {
    StationSession& session = host_.session;
    StationRecordList& stations = session.Model().stations;
    if (row < 0 || row >= stations.Count() || row == stations.cursor) return;
    // Set before the notice, because Refresh reads the cursor from the model.
    stations.cursor = row;
    session.Notify(kStationEventCursorMoved);
}

void StationSamplesTab::OnCellClicked(int row, int column) {
    const std::vector<StationColumn>& columns = table_.Columns();
    // A negative entry marks the edit link's column; RequestEdit checks the row.
    if (column >= 0 && size_t(column) < columns.size() && columns[size_t(column)].entry < 0)
        RequestEdit(row);
}

bool StationSamplesTab::RequestEdit(int row) {
    if (row < 0 || row >= host_.session.Model().stations.Count()) return false;
    if (!StationTable::EditAllowed(TableState())) return false;
    ui::Window* target = host_.messageTarget ? host_.messageTarget : Parent();
    if (!target) return false;
    SendEditStation(*target, row);
    return true;
}

void StationSamplesTab::OnCellChanged(int row, int column, const std::string& text) {
    if (!StationTable::UseToggleAllowed(TableState()) || !table_.IsUseColumn(column)) {
        // The list shows the box the user clicked: put the station's state back.
        if (row >= 0 && size_t(row) < shown_.size() && size_t(column) < shown_[size_t(row)].size())
            WriteCell(row, column, shown_[size_t(row)][size_t(column)]);
        return;
    }
    StationSession& session = host_.session;
    // The text "1" means the box is checked. If SetStationActive returns false, the session is
    // neither marked modified nor announced.
    if (!SetStationActive(session.Model(), row, text == "1")) return;
    session.modified = 1;
    // shown_ still holds the old state, so the Refresh this triggers finds the difference and
    // writes the cell.
    session.Notify(kStationEventDataChanged);
}

void StationSamplesTab::OnRightClick(int row, ui::Point screen) {
    // Row -1 is the header; a right click on a station opens no menu.
    if (row != -1) return;
    ui::Menu menu;
    for (const StationTable::MenuGroup& group : table_.ColumnMenu()) {
        ui::Menu& sub = menu.AppendSubmenu(group.title);
        for (const StationTable::MenuItem& item : group.items)
            sub.Append(item.id, item.text, item.checked ? ui::kMenuChecked : 0u);
    }
    menu.AppendSeparator();
    menu.Append(StationTable::kCommandClipboard, Localizer::LoadStringUtf8(kTextCopy));
    RunMenuCommand(menu.Track(this, screen));
}

void StationSamplesTab::RunMenuCommand(int command) {
    if (command == StationTable::kCommandClipboard) CopyToClipboard();
    else if (command > 0 && table_.ChooseParameter(command))
        host_.catalog.Notify(kUiListChanged, 2);
}

bool StationSamplesTab::CopyToClipboard() {
    // Copies the cells as last displayed, not a fresh reading of the model.
    return ui::SetClipboardText(table_.ClipboardText(shown_));
}

}  // namespace tessaro

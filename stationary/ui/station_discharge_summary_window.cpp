#include "stationary/ui/station_discharge_summary_window.h"

#include <algorithm>

#include "base/localizer.h"
#include "base/ui/draw_help.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/menu.h"
#include "reports/ui/discharge_summary_window.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStrSummaryRealTime = 27085;
constexpr uint32_t kStrSummaryPostProcessing = 27084;
constexpr uint32_t kStrSummaryTitle = 27086;
constexpr uint32_t kStrSummaryCopy = 27105;
constexpr int kStationSummaryColumnWidth = 80;
constexpr int kStationSummaryNarrowColumn = 18;
constexpr int kStationSummaryFormatIcon = 9;

bool IsNarrowSummaryColumn(int format) {
    return format == kColumnFormatCheckBox || format == kStationSummaryFormatIcon;
}

}  // namespace

// ---- a page ----

StationDischargeSummaryTab::StationDischargeSummaryTab(std::string name,
                                                       StationParameterCatalog& catalog)
    : name_(std::move(name)), catalog_(catalog), summary_(catalog) {
    catalog_.AddListener(this);
}

StationDischargeSummaryTab::~StationDischargeSummaryTab() {
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
}

bool StationDischargeSummaryTab::OnCreate() {
    CreateColumns();
    return true;
}

void StationDischargeSummaryTab::OnDestroy() {
    // The catalogue may go with the frame that destroys this window.
    catalog_.RemoveListener(this);
    listening_ = false;
}

void StationDischargeSummaryTab::Refresh(const std::vector<const StationSession*>& sessions) {
    summary_.Refresh(sessions);
    FillRows();
}

void StationDischargeSummaryTab::CreateColumns() {
    if (!IsWindow()) return;
    ++filling_;
    // The list has no column removal: it is made again.
    const ui::Rect r = HasItem(kListId) ? GetItemRect(kListId) : GetClientRect();
    DestroyItem(kListId);
    CreateControl(ui::ControlKind::ListView, kListId, r, "ListCtrl",
                  ui::kStyleVisible | ui::kCtlMultiSelect | ui::kCtlTwoLineHeader);
    SetImageList(kListId, MakeSummaryImages());
    const ParameterColumnList* columns = summary_.Columns();
    const std::vector<std::string> captions = summary_.Captions();
    if (columns) {
        for (size_t c = 0; c < columns->size(); ++c) {
            const int format = (*columns)[c].format;
            unsigned f = c < 2 ? 0u : ui::kColCenter;
            if (format == kColumnFormatCheckBox) f |= ui::kColCheckBox | ui::kColEditable;
            if (format == kStationSummaryFormatIcon) f |= ui::kColImage;
            InsertColumn(kListId, int(c), captions[c], kStationSummaryColumnWidth, f);
        }
    }
    --filling_;
    summary_.Fill();
    FillRows();
    Layout();
}

void StationDischargeSummaryTab::Layout() {
    if (!HasItem(kListId)) return;
    const ui::Rect c = GetClientRect();
    MoveItem(kListId, {c.left + kMargin, c.top + kMargin, c.right - kMargin, c.bottom - kMargin});
    const ParameterColumnList* columns = summary_.Columns();
    if (!columns || columns->empty()) return;
    const int narrow = int(std::count_if(columns->begin(), columns->end(), [](const auto& column) {
        return IsNarrowSummaryColumn(column.format);
    }));
    const int wide = int(columns->size()) - narrow;
    const int rest = std::max(0, ItemClientWidth(kListId) - narrow * kStationSummaryNarrowColumn);
    for (size_t i = 0; i < columns->size(); ++i) {
        const bool small = IsNarrowSummaryColumn((*columns)[i].format);
        const int width = wide > 0 ? std::max(rest / wide, kStationSummaryColumnWidth / 2)
                                   : kStationSummaryColumnWidth;
        SetColumnWidth(kListId, int(i), small ? kStationSummaryNarrowColumn : width);
    }
}

void StationDischargeSummaryTab::FillRows() {
    if (!HasItem(kListId)) return;
    ++filling_;
    const std::vector<SummaryRow>& rows = summary_.Rows();
    int count = GetItemCount(kListId);
    while (count > int(rows.size())) DeleteRow(kListId, --count);
    while (count < int(rows.size())) InsertRow(kListId, count++, "");
    const ParameterColumnList* columns = summary_.Columns();
    for (size_t r = 0; r < rows.size(); ++r) {
        const SummaryRow& row = rows[r];
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const SummaryCell& cell = row.cells[c];
            const int format = columns ? (*columns)[c].format : 0;
            if (format == kColumnFormatCheckBox) {
                // The statistics rows have no box.
                if (int(r) < summary_.MeasurementRows())
                    SetCellCheck(kListId, int(r), int(c), cell.checked);
                else HideCellCheck(kListId, int(r), int(c));
            } else if (format == kStationSummaryFormatIcon) {
                SetCellImage(kListId, int(r), int(c), cell.image);
            } else {
                SetRowText(kListId, int(r), int(c), cell.text);
            }
        }
        SetCellColors(kListId, int(r), -1, ui::Color(row.text), ui::Color(row.background));
    }
    --filling_;
    Invalidate();
}

void StationDischargeSummaryTab::RunMenuCommand(int command) {
    if (command == kCommandCopy) ui::SetClipboardText(summary_.ClipboardText());
    else summary_.ChooseMenuColumn(command);
}

int32_t StationDischargeSummaryTab::OnUiEvent(int32_t code, int32_t value,
                                              const std::shared_ptr<const std::u16string>&) {
    if (!IsWindow()) return 0;
    // The language (headers and rows again) and the summary's column set.
    if (code == kUiDisplayChanged ||
        (code == kUiListChanged && value == StationDischargeSummary::kColumnSet))
        CreateColumns();
    return 0;
}

int64_t StationDischargeSummaryTab::OnNotify(int id, ui::Notify& n) {
    if (id != kListId || filling_ > 0) return 0;
    const ParameterColumnList* columns = summary_.Columns();
    if (n.code == ui::kLvnCellChanged && columns && n.value >= 0 &&
        size_t(n.value) < columns->size()) {
        if ((*columns)[size_t(n.value)].format == kColumnFormatCheckBox)
            summary_.SetIncluded(n.item, n.text == "1");
        FillRows();  // a statistics row's box goes back as it was
    } else if (n.code == ui::kNmRClick && n.item < 0) {
        ui::Menu menu;
        for (const DischargeSummaryTable::MenuItem& item : summary_.ColumnMenu())
            menu.Append(item.command, item.text, item.checked ? ui::kMenuChecked : 0u);
        menu.AppendSeparator();
        menu.Append(kCommandCopy, Localizer::LoadStringUtf8(kStrSummaryCopy));
        const int chosen = menu.Track(this, {n.rect.left, n.rect.top});
        if (chosen != 0) RunMenuCommand(chosen);
    }
    return 0;
}

void StationDischargeSummaryTab::OnSize(int, int) { Layout(); }

// ---- the window ----

StationDischargeSummaryWindow::StationDischargeSummaryWindow(StationParameterCatalog& catalog)
    : catalog_(catalog) {
    pages_.push_back(std::make_unique<StationDischargeSummaryTab>(
        Localizer::LoadStringUtf8(kStrSummaryRealTime), catalog));
    pages_.push_back(std::make_unique<StationDischargeSummaryTab>(
        Localizer::LoadStringUtf8(kStrSummaryPostProcessing), catalog));
    hasTab_.assign(pages_.size(), false);
    catalog_.AddListener(this);
}

StationDischargeSummaryWindow::~StationDischargeSummaryWindow() {
    if (container_) container_->RemoveEventHandler(this);
    container_ = nullptr;
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
}

void StationDischargeSummaryWindow::SetContainer(StationWindowContainer* container) {
    if (container_) container_->RemoveEventHandler(this);
    container_ = container;
    if (container_) container_->AddEventHandler(this);
    Refresh();
}

bool StationDischargeSummaryWindow::OnCreate() {
    ui::ImageList images(16, 16);
    const ui::Color face = ui::Color::Rgb(0x46, 0x64, 0x95);
    for (const char* label : {"R", "A"}) images.Add(DrawHelp::LabelTile(face, label));
    toolbar_.Create(this, kToolBarId, {0, 1, 60, 25}, images);
    toolbar_.AddButton(kReport, 0);
    toolbar_.AddButton(kExportAscii, 1);
    toolbar_.Show(true);
    CreateControl(ui::ControlKind::TabStrip, kTabStripId, {0, 0, 200, 22}, "", ui::kStyleVisible);
    for (auto& page : pages_)
        page->Create(this, GetClientRect(), "DischargeSummaryTab", ui::kStyleChild);
    SetText(Localizer::LoadStringUtf8(kStrSummaryTitle));
    Refresh();
    return true;
}

void StationDischargeSummaryWindow::OnDestroy() {
    for (auto& page : pages_) page->Destroy();
    catalog_.RemoveListener(this);
    listening_ = false;
}

void StationDischargeSummaryWindow::Refresh() {
    std::vector<const StationSession*> live, stored;
    if (container_) {
        for (int i = 0; i < container_->GetCount(); ++i) {
            IStationSessionWindow* w = container_->GetWindow(i);
            const StationSession* s = w ? w->GetStationSession() : nullptr;
            if (s) (w->HasLiveLink() ? live : stored).push_back(s);
        }
    }
    pages_[0]->Refresh(live);
    pages_[1]->Refresh(stored);
    AddTabs();
    Layout();
}

StationDischargeSummaryTab* StationDischargeSummaryWindow::ShownPage() {
    if (!IsWindow()) return nullptr;
    const int selected = GetCurSel(kTabStripId);
    if (selected < 0) return nullptr;
    const auto handle = ui::WindowHandle(GetItemData(kTabStripId, selected));
    for (auto& page : pages_)
        if (page->Handle() == handle) return page.get();
    return nullptr;
}

void StationDischargeSummaryWindow::AddTabs() {
    if (!IsWindow()) return;
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (hasTab_[i] || pages_[i]->Summary().MeasurementRows() == 0) continue;
        const int index =
            InsertItemString(kTabStripId, GetItemCount(kTabStripId), pages_[i]->Name());
        SetItemData(kTabStripId, index, int64_t(pages_[i]->Handle()));
        SetCurSel(kTabStripId, index);
        hasTab_[i] = true;
    }
}

void StationDischargeSummaryWindow::Layout() {
    if (!IsWindow() || !toolbar_.IsWindow()) return;
    const ui::Rect c = GetClientRect();
    const int barHeight = toolbar_.ButtonHeight();
    toolbar_.Move({c.left, c.top + 1, c.left + toolbar_.Width(), c.top + 1 + barHeight});
    const int tabHeight = std::max(GetItemRect(kTabStripId).Height(), 22);
    const int rowBottom = c.top + 1 + barHeight + 1;
    const int tabLeft = c.left + toolbar_.Width() + 1;
    MoveItem(kTabStripId,
             {tabLeft, rowBottom - tabHeight, std::max(tabLeft, c.right - 1), rowBottom});
    ShowItem(kTabStripId, GetItemCount(kTabStripId) > 0);
    const ui::Rect area{c.left, rowBottom, c.right, c.bottom};
    StationDischargeSummaryTab* shown = ShownPage();
    for (auto& page : pages_) {
        if (page.get() != shown) {
            page->Show(false);
            continue;
        }
        page->Move(area);
        page->Show(true);
    }
}

bool StationDischargeSummaryWindow::RunCommand(int id) {
    if (id != kReport && id != kExportAscii) return false;
    if (runCommand) runCommand(id);
    return true;
}

bool StationDischargeSummaryWindow::OnCommand(int id, int) { return RunCommand(id); }

int64_t StationDischargeSummaryWindow::OnNotify(int id, ui::Notify& n) {
    if (id == kTabStripId && n.code == ui::kTcnSelChange) Layout();
    if (id == kToolBarId && n.code == ui::kTtnGetDispInfo)
        n.text = Localizer::LoadStringUtf8(uint32_t(n.item));
    return 0;
}

void StationDischargeSummaryWindow::OnSwcEvent(int32_t event, int32_t, int32_t) {
    if (event == kSwcActiveChanged || event == kSwcRefreshed) Refresh();
}

int32_t StationDischargeSummaryWindow::OnUiEvent(int32_t code, int32_t,
                                                 const std::shared_ptr<const std::u16string>&) {
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    for (size_t i = 0; i < pages_.size(); ++i) {
        pages_[i]->SetName(
            Localizer::LoadStringUtf8(i == 0 ? kStrSummaryRealTime : kStrSummaryPostProcessing));
        for (int t = 0; t < GetItemCount(kTabStripId); ++t)
            if (ui::WindowHandle(GetItemData(kTabStripId, t)) == pages_[i]->Handle())
                SetItemString(kTabStripId, t, pages_[i]->Name());
    }
    SetText(Localizer::LoadStringUtf8(kStrSummaryTitle));
    return 0;
}

void StationDischargeSummaryWindow::OnSize(int, int) { Layout(); }

}  // namespace tessaro

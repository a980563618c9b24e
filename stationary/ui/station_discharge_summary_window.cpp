/*
 * Lists the discharge summaries of open sessions on two pages behind a tab strip, page 0 for
 * sessions with a live link and page 1 for the others. The window's Refresh sorts the container's
 * sessions, each page passes its share to its StationDischargeSummary and refills its list, and
 * then tabs are added and the selected page is shown. Check box edits come back through the page's
 * OnNotify, where filling_ keeps the page's own filling from being taken for an edit. Both classes
 * register with the catalogue on construction, and listening_ records whether that still has to be
 * undone.
 */
#include "stationary/ui/station_discharge_summary_window.h"

#include <algorithm>

#include "base/localizer.h"
#include "platform/ui/clipboard.h"
#include "reports/ui/discharge_summary_window.h"
#include "reports/ui/summary_list_view.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStrSummaryRealTime = 27085;
constexpr uint32_t kStrSummaryPostProcessing = 27084;
constexpr uint32_t kStrSummaryTitle = 27086;
// The shared columns are never narrower than this.
constexpr int kStationSummaryMinimumColumn = 40;

}  // namespace

// ---- a page ----

StationDischargeSummaryTab::StationDischargeSummaryTab(std::string name,
                                                       StationParameterCatalog& catalog)
    : name_(std::move(name)), catalog_(catalog), summary_(catalog) {
    catalog_.AddListener(this);
}

StationDischargeSummaryTab::~StationDischargeSummaryTab() {
    // Destroy runs here because a base class destructor could no longer reach this class's
    // OnDestroy. If no window was ever created, listening_ is still true and the next line
    // unregisters the page.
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
    // A counter rather than a flag, so that nested fills keep notifications ignored until the
    // outermost one ends.
    ++filling_;
    CreateSummaryList(*this, kListId, summary_.Columns(), summary_.Captions(), false);
    --filling_;
    // The summary's rows are rebuilt before they go into the new list, since a changed language or
    // column set changes their cells.
    summary_.Fill();
    FillRows();
    Layout();
}

void StationDischargeSummaryTab::Layout() {
    LayoutSummaryList(*this, kListId, kMargin, summary_.Columns(), kStationSummaryMinimumColumn);
}

void StationDischargeSummaryTab::FillRows() {
    // Without a list control only the summary holds the new data; OnCreate later shows it through
    // CreateColumns.
    if (!HasItem(kListId)) return;
    ++filling_;
    FillSummaryList(*this, kListId, summary_.Rows(), summary_.Columns(),
                    summary_.MeasurementRows());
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
    // Here n.value is the column and n.item the row. The column is checked against the current set
    // before it is used as an index.
    if (n.code == ui::kLvnCellChanged && columns && n.value >= 0 &&
        size_t(n.value) < columns->size()) {
        // Only a check box column changes the summary, with "1" meaning included. The refill below
        // runs for every column, so text changed in another cell is replaced by the summary's own.
        if ((*columns)[size_t(n.value)].format == kColumnFormatCheckBox)
            summary_.SetIncluded(n.item, n.text == "1");
        FillRows();  // a statistics row's box goes back as it was
    } else if (n.code == ui::kNmRClick && n.item < 0) {
        const int chosen = TrackSummaryColumnMenu(*this, summary_.ColumnMenu(),
                                                  {n.rect.left, n.rect.top}, kCommandCopy);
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
    // Leaving the container first means that no container event can start a Refresh while the
    // window is being destroyed.
    if (container_) container_->RemoveEventHandler(this);
    container_ = nullptr;
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
}

void StationDischargeSummaryWindow::SetContainer(StationWindowContainer* container) {
    // Removing the handler before adding it keeps a single registration even when the same
    // container is set twice.
    if (container_) container_->RemoveEventHandler(this);
    container_ = container;
    if (container_) container_->AddEventHandler(this);
    Refresh();
}

bool StationDischargeSummaryWindow::OnCreate() {
    toolbar_.Create(this, kToolBarId, {0, 1, 60, 25}, MakeSummaryToolImages({"R", "A"}));
    toolbar_.AddButton(kReport, 0);
    toolbar_.AddButton(kExportAscii, 1);
    toolbar_.Show(true);
    CreateControl(ui::ControlKind::TabStrip, kTabStripId, {0, 0, 200, 22}, "", ui::kStyleVisible);
    // The pages are created without the visible style; Layout shows the one whose tab is selected.
    for (auto& page : pages_)
        page->Create(this, GetClientRect(), "DischargeSummaryTab", ui::kStyleChild);
    SetText(Localizer::LoadStringUtf8(kStrSummaryTitle));
    // Picks up the sessions of a container that was set before the window existed.
    Refresh();
    return true;
}

void StationDischargeSummaryWindow::OnDestroy() {
    // The pages are destroyed explicitly so that they leave the catalogue while it still exists.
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
            // The link is read at each refresh, so a session whose link has opened or closed
            // changes pages the next time. Windows without a session are left out.
            if (s) (w->HasLiveLink() ? live : stored).push_back(s);
        }
    }
    pages_[0]->Refresh(live);
    pages_[1]->Refresh(stored);
    // Tabs come after the page refreshes because AddTabs reads their row counts, and Layout comes
    // last because a new tab can decide which page is shown.
    AddTabs();
    Layout();
}

StationDischargeSummaryTab* StationDischargeSummaryWindow::ShownPage() {
    ui::WindowHandle handle = 0;
    if (!IsWindow() || !SelectedSummaryTab(*this, kTabStripId, handle)) return nullptr;
    // Pages are matched by window handle, not tab position: if only stored sessions are open at
    // first, page 1 has the only tab.
    for (auto& page : pages_)
        if (page->Handle() == handle) return page.get();
    return nullptr;
}

void StationDischargeSummaryWindow::AddTabs() {
    if (!IsWindow()) return;
    for (size_t i = 0; i < pages_.size(); ++i) {
        // A tab once added is not removed here, even when its page later has no measurements.
        if (hasTab_[i] || pages_[i]->Summary().MeasurementRows() == 0) continue;
        AddSummaryTab(*this, kTabStripId, pages_[i]->Name(), pages_[i]->Handle());
        hasTab_[i] = true;
    }
}

void StationDischargeSummaryWindow::Layout() {
    // A size event that arrives before OnCreate has made the toolbar is ignored.
    if (!IsWindow() || !toolbar_.IsWindow()) return;
    const ui::Rect area = LayoutSummaryBars(*this, toolbar_, kTabStripId);
    StationDischargeSummaryTab* shown = ShownPage();
    for (auto& page : pages_) {
        // Hidden pages are not resized; they get the current area when their tab is selected,
        // since that also runs Layout.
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
    // A known command counts as handled even when no runCommand is set.
    if (runCommand) runCommand(id);
    return true;
}

bool StationDischargeSummaryWindow::OnCommand(int id, int) { return RunCommand(id); }

int64_t StationDischargeSummaryWindow::OnNotify(int id, ui::Notify& n) {
    if (id == kTabStripId && n.code == ui::kTcnSelChange) Layout();
    // The item number of the notification serves directly as the string id of the tooltip.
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
        // The name is updated even for a page that has no tab yet, so AddTabs later uses the new
        // language. The pages rebuild their own headers and rows through their own catalogue
        // registration.
        pages_[i]->SetName(
            Localizer::LoadStringUtf8(i == 0 ? kStrSummaryRealTime : kStrSummaryPostProcessing));
        RenameSummaryTab(*this, kTabStripId, pages_[i]->Handle(), pages_[i]->Name());
    }
    SetText(Localizer::LoadStringUtf8(kStrSummaryTitle));
    return 0;
}

void StationDischargeSummaryWindow::OnSize(int, int) { Layout(); }

}  // namespace tessaro

/*
 * Lets the user change the processing settings of the active stationary measurement through three
 * pages, and locks, resets and exports it. The container and the system window may arrive in
 * either order: SetContainer and OnCreate make the pages as soon as both are there. Commands come
 * in through OnCommand, which keeps the combo for itself and hands the rest to RunCommand. Each
 * command looks the session up afresh through Workable, and no session pointer is stored in the
 * window. Events of the container and the catalogue only refresh button states and texts.
 */
#include "stationary/ui/station_toolbox_window.h"

#include <algorithm>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/ui/draw_help.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_box.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_export_commands.h"
#include "stationary/reports/station_summary_commands.h"
#include "stationary/reports/station_summary_report.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Takes a position and a size in dialog units and gives pixels. MapDialogRect wants corners, so
// (10, 20, 186, 152) is passed on as left 10, top 20, right 196, bottom 172.
ui::Rect ToolboxDu(int x, int y, int cx, int cy) {
    return ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
}

// The text of a toolbar button's tooltip: the string of its command, except the ASCII
// export, whose command number means another text in the shared tables.
uint32_t ToolboxTooltipId(int command) {
    return command == StationToolboxWindow::kExportAscii ? uint32_t(kStrStationAsciiExport)
                                                         : uint32_t(command);
}

}  // namespace

StationToolboxWindow::StationToolboxWindow(StationParameterCatalog& catalog, int adminLevel)
    : catalog_(catalog), adminLevel_(adminLevel) {
    // Runs with nothing set so that confirmReset gets its default at once; Reset calls it without
    // a test.
    SetServices({});
}

StationToolboxWindow::~StationToolboxWindow() {
    // Goes first, while the members that OnDestroy uses still exist. OnDestroy clears container_
    // and listening_, so the two lines below act only where it did not run, as for a window never
    // created.
    Destroy();
    if (container_) container_->RemoveEventHandler(this);
    if (listening_) catalog_.RemoveListener(this);
}

void StationToolboxWindow::SetServices(ToolServices services) {
    services_ = std::move(services);
    // Only the question gets a default. The other services may stay unset and are tested where
    // Export uses them.
    if (!services_.confirmReset)
        services_.confirmReset = [this] {
            return LocalizerUi::MessageBoxFromStrings(
                       this, station_tool_text::kResetQuestion, station_tool_text::kResetCaption,
                       ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes;
        };
}

void StationToolboxWindow::SetContainer(StationWindowContainer* container) {
    // Leaving the old container before joining the new one keeps the window from being registered
    // twice when the same container is set again. Null only detaches.
    if (container_) container_->RemoveEventHandler(this);
    container_ = container;
    if (container_) container_->AddEventHandler(this);
    // The test for empty pages_ keeps a second call from making the pages again. Before the window
    // exists this is skipped, and OnCreate does it.
    if (IsWindow() && pages_.empty() && container_) CreatePages();
    UpdateButtons();
}

bool StationToolboxWindow::OnCreate() {
    const bool tablet = IsTabletMode();
    // "Apply to all" is not offered in this program.
    CreateToolboxControls(*this, false);
    Retranslate();
    // The result is kept so that OnDestroy and the destructor remove the registration only where
    // it was made.
    listening_ = catalog_.AddListener(this);

    // The exports act on the active measurement at once.
    CreateToolboxBar(*this, toolbar_, tablet, kExportAscii, 0);
    ApplyTabletItemHeight(tablet, *this, {kPageCombo});
    if (container_) CreatePages();
    // CreatePages fills the combo itself; this call serves a window that has no container yet.
    FillPageCombo();
    EnableToolboxButtons(*this, toolbar_, false, false);
    return true;
}

void StationToolboxWindow::CreatePages() {
    struct Slot {
        uint32_t titleId;
        int heightDu;
    };
    // The order must match the kPage constants: one index picks the title and height here, the
    // class in the switch below and the entry in the combo. Heights are in dialog units.
    const Slot slots[] = {{station_tool_text::kSystemPage, 186},
                          {station_tool_text::kThresholdsPage, 152},
                          {kStrStationCtdPage, 220}};
    for (int index = 0; index < 3; ++index) {
        std::unique_ptr<StationToolPageWindow> page;
        switch (index) {
            case kPageSystemSettings:
                page = std::make_unique<StationToolSystemWindow>(container_, catalog_);
                break;
            case kPageThresholds:
                page = std::make_unique<StationToolThresholdsWindow>(container_, catalog_,
                                                                     adminLevel_);
                break;
            default: page = std::make_unique<StationToolCtdWindow>(container_, catalog_); break;
        }
        page->Create(this, ToolboxDu(0, 0, 186, slots[index].heightDu), "",
                     ui::kStyleChild | ui::kStyleBorder);
        // The largest client height is kept so that Layout can give all pages one common area,
        // whichever of them is shown.
        maxPageHeight_ = std::max(maxPageHeight_, page->GetClientRect().Height());
        pages_.push_back({std::move(page), slots[index].titleId});
    }
    FillPageCombo();
    Layout();
}

void StationToolboxWindow::OnDestroy() {
    if (listening_) catalog_.RemoveListener(this);
    // Cleared so that the destructor, which runs later, does not unregister a second time.
    listening_ = false;
    if (container_) container_->RemoveEventHandler(this);
    // From here on Workable gives null, so a command arriving during the teardown does nothing.
    container_ = nullptr;
    // The system windows of the pages are destroyed before clear() frees the objects behind them.
    for (ToolPage& p : pages_) p.page->Destroy();
    pages_.clear();
    toolbar_.Destroy();
}

void StationToolboxWindow::Retranslate() {
    // For these controls one number serves both as control id and as string id, so changing either
    // changes the other.
    SetItemText(kTitle, Localizer::LoadStringUtf8(kTitle));
    SetItemText(kApply, Localizer::LoadStringUtf8(kApply));
    SetItemText(kApplyAll, Localizer::LoadStringUtf8(kApplyAll));
    LabelToolboxCloseButton(*this);
}

void StationToolboxWindow::FillPageCombo() { FillToolboxPageCombo(*this, pages_, currentPage_); }

void StationToolboxWindow::SelectPage(int index) {
    // An index outside the pages, such as -1 for no selection, leaves the page shown as it is.
    if (index < 0 || index >= PageCount()) return;
    currentPage_ = index;
    // Needed when the call comes from code; after a choice in the combo it sets what is already
    // selected.
    SetCurSel(kPageCombo, index);
    ShowCurrentPage();
}

void StationToolboxWindow::ShowCurrentPage() {
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i].page->Show(int(i) == currentPage_);
}

void StationToolboxWindow::Layout() {
    if (!IsWindow()) return;
    // Drawing is held back until the controls and pages have all moved, so the steps between are
    // not painted.
    SetRedraw(false);
    const ui::Rect area = LayoutToolbox(*this, toolbar_, maxPageHeight_);
    for (ToolPage& p : pages_) p.page->Move(area);
    SetRedraw(true);
    ShowCurrentPage();
}

StationSession* StationToolboxWindow::WorkableAt(int index) {
    IStationSessionWindow* w = container_ ? container_->GetWindow(index) : nullptr;
    StationSession* s = w ? w->GetStationSession() : nullptr;
    // s can be set only when w is, so testing it first also guards the two calls on w.
    return s && StationToolsAllowed(w->HasLiveLink(), w->MeasurementFinished()) ? s : nullptr;
}

StationSession* StationToolboxWindow::Workable() {
    return container_ ? WorkableAt(container_->GetActiveIndex()) : nullptr;
}

void StationToolboxWindow::UpdateButtons() {
    if (!IsWindow()) return;
    IStationSessionWindow* w =
        container_ ? container_->GetWindow(container_->GetActiveIndex()) : nullptr;
    StationSession* s = w ? w->GetStationSession() : nullptr;
    // The buttons go by the presence of a session alone; the link and the end of the measurement
    // are tested when a command runs.
    EnableToolboxButtons(*this, toolbar_, s != nullptr, s && s->locked);
}

void StationToolboxWindow::Apply(bool all) {
    if (currentPage_ >= PageCount() || !Workable()) return;
    StationToolPageWindow& page = PageAt(currentPage_);
    // Validation precedes every store, so a page with a refused entry changes no measurement.
    if (!page.Validate()) return;
    const auto store = [&page](StationSession& s) { page.Store(s); };
    if (!all) {
        ApplyToStationSession(*Workable(), store);
        return;
    }
    // The count and container_ are read anew on each turn, so the loop copes with a list that
    // shrinks while a session is processed. Sessions that the tools may not act on are skipped.
    for (int i = 0; container_ && i < container_->GetCount(); ++i)
        if (StationSession* s = WorkableAt(i)) ApplyToStationSession(*s, store);
}

void StationToolboxWindow::Lock() {
    // The button's pressed state follows the measurement, also when nothing was done.
    if (StationSession* s = Workable()) ToggleStationLock(*s, services_.status);
    UpdateButtons();
}

void StationToolboxWindow::Reset() {
    if (currentPage_ >= PageCount() || !Workable()) return;
    if (!services_.confirmReset()) return;
    // The question may have let the measurement go.
    StationSession* s = Workable();
    if (!s) return;
    StationToolPageWindow& page = PageAt(currentPage_);
    ResetStationToField(*s, [&page](StationSession& target) { page.ResetToField(target); });
    // The page still holds the values from before the reset and must take over the restored ones.
    page.Load();
    page.Refresh();
}

void StationToolboxWindow::Export(bool matlab) {
    StationSession* s = Workable();
    if (!s) return;
    if (services_.showStatus) services_.showStatus(ExportProgressTitle(*s), true);
    StationExportResult result;
    RunStationExportCommand(matlab ? kStationCommandExportMatlab : kStationCommandExportAscii, *s,
                            catalog_, services_.status, result);
    // The status dialog is taken down before the message box opens, after failure as well as
    // success.
    if (services_.hideStatus) services_.hideStatus();
    // The MATLAB export brings its caption in the result; the ASCII export uses the string that is
    // also its tooltip.
    const std::string caption =
        matlab ? Utf16ToUtf8(result.caption) : Localizer::LoadStringUtf8(kStrStationAsciiExport);
    LocalizerUi::MessageBox(this, Utf16ToUtf8(result.message), caption,
                            ui::kMbOk | (result.ok ? ui::kMbIconInformation : ui::kMbIconWarning));
}

bool StationToolboxWindow::RunCommand(int id) {
    switch (id) {
        case kApply: Apply(false); return true;
        case kApplyAll: Apply(true); return true;
        case kLock: Lock(); return true;
        case kResetToField: Reset(); return true;
        case kExportMatlab: Export(true); return true;
        case kExportAscii: Export(false); return true;
        default: return OnToolCommand(id);
    }
}

bool StationToolboxWindow::OnCommand(int id, int code) {
    if (id == kPageCombo) {
        if (code == ui::kCbnSelChange) SelectPage(GetCurSel(kPageCombo));
        // Each notification of the combo counts as handled, also those without effect, so its id
        // does not reach RunCommand.
        return true;
    }
    return RunCommand(id);
}

int64_t StationToolboxWindow::OnNotify(int id, ui::Notify& n) {
    if (id == kToolBarId && n.code == ui::kTtnGetDispInfo)
        n.text = Localizer::LoadStringUtf8(ToolboxTooltipId(n.item));
    return 0;
}

int64_t StationToolboxWindow::OnMessage(uint32_t id, int64_t a, int64_t, bool& handled) {
    if (id == kMsgSysCommand) handled = OnToolSysCommand(a);
    return 0;
}

void StationToolboxWindow::OnClose() { OnToolClose(); }

void StationToolboxWindow::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(0xF0, 0xF0, 0xF0)); }

void StationToolboxWindow::OnSize(int, int) { Layout(); }

// The event's code and values are not needed: the button states are read from the container again
// whatever happened.
void StationToolboxWindow::OnSwcEvent(int32_t, int32_t, int32_t) { UpdateButtons(); }

int32_t StationToolboxWindow::OnUiEvent(int32_t code, int32_t,
                                        const std::shared_ptr<const std::u16string>&) {
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    Retranslate();
    // The combo holds loaded strings and must be refilled with the captions; currentPage_ is
    // passed along to keep the selection.
    FillPageCombo();
    return 0;
}

}  // namespace tessaro

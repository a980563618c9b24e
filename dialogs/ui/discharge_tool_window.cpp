/*
 * Binds the processing pages, the toolbar and the buttons to DischargeTools, which does the work
 * on the sessions. Commands from buttons meet in RunCommand, which passes the page shown to the
 * tools, while export choices come from a toolbar drop-down menu through RunExport. The active
 * session is looked up through the container each time it is needed, and container events only
 * refresh the buttons. Pages need both a window and a container, so whichever of OnCreate and
 * SetContainer comes second makes them. While a command runs, destroyed pages are kept as objects
 * until the outermost command returns.
 */
#include "dialogs/ui/discharge_tool_window.h"

#include <algorithm>
#include <iterator>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/draw_help.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/correction_pages.h"
#include "dialogs/ui/tool_page_windows.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringMatlabExport = 27047;
constexpr uint32_t kStringMatlabExportAll = 26778;
constexpr uint32_t kStringAsciiExport = 26779;
constexpr uint32_t kStringAsciiExportAll = 26780;
constexpr uint32_t kStringResetText = 26077;
constexpr uint32_t kStringResetCaption = 26078;
constexpr uint32_t kStringSystemSettings = 26072;
constexpr uint32_t kStringEdgeEstimates = 26073;
constexpr uint32_t kStringProfileExtrapolation = 26074;
constexpr uint32_t kStringThresholds = 26075;
constexpr uint32_t kStringAveraging = 26076;
constexpr uint32_t kStringCtd = 26093;
constexpr uint32_t kStringHeading = 26095;
// The beam-offsets page's title: its own id, given a text of ours.
constexpr uint32_t kStringBeamOffsets = 398;

// Takes a position and a size, whereas MapDialogRect wants edges, so the right and bottom edges
// are computed first.
ui::Rect DischargeToolDu(int x, int y, int cx, int cy) {
    return ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
}

}  // namespace

// ---- the window ----

class DischargeToolWindow::Sessions final : public IToolSessions {
public:
    // Holds a reference to the window's container pointer, not a copy: this object is built while
    // that pointer is still null, and a later SetContainer must be seen here without telling it.
    explicit Sessions(ISessionWindowContainer*& container) : container_(container) {}
    int Count() override { return container_ ? container_->GetCount() : 0; }
    Session* At(int index) override {
        // A missing container, a missing window at this index and a window without a session all
        // end as null, so callers need a single test.
        ISessionWindow* w = container_ ? container_->GetAt(index) : nullptr;
        return w ? w->GetSession() : nullptr;
    }
    Session* Active() override { return container_ ? At(container_->GetActiveIndex()) : nullptr; }

private:
    ISessionWindowContainer*& container_;
};

// The initialisers rely on the order of the members in the class: sessions_ binds to container_,
// and tools_ takes *sessions_, so each must be declared after what it uses.
DischargeToolWindow::DischargeToolWindow(ParameterCatalog& catalog, TransectList& files,
                                         int adminLevel)
    : catalog_(catalog), files_(files), adminLevel_(adminLevel),
      sessions_(std::make_unique<Sessions>(container_)),
      tools_(std::make_unique<DischargeTools>(catalog, files, *sessions_)) {
    pageContext_.catalog = &catalog_;
    pageContext_.showMessage = [this](const std::string& text, uint32_t captionId) {
        LocalizerUi::MessageBox(this, text, Localizer::LoadStringUtf8(captionId),
                                ui::kMbOk | ui::kMbIconWarning);
    };
    // Installs the message box defaults, so the tools have working services even if the owner
    // never sets any.
    SetServices({});
}

// Destroying the window here, not in a base class destructor, lets this class's OnDestroy still
// run and find its members alive.
DischargeToolWindow::~DischargeToolWindow() { Destroy(); }

// Replaces the whole set: a part left empty gets its default again and does not keep what an
// earlier call gave. The gaps are filled before the set goes on to the tools, which therefore
// receive no empty part of these three.
void DischargeToolWindow::SetServices(ToolServices services) {
    services_ = std::move(services);
    if (!services_.exportOwner) services_.exportOwner = this;
    if (!services_.showMessage)
        services_.showMessage = [this](uint32_t caption, const std::string& text) {
            LocalizerUi::MessageBox(this, text, Localizer::LoadStringUtf8(caption),
                                    ui::kMbOk | ui::kMbIconInformation);
        };
    if (!services_.confirmReset)
        services_.confirmReset = [this] {
            return LocalizerUi::MessageBoxFromStrings(this, kStringResetText, kStringResetCaption,
                                                      ui::kMbYesNo | ui::kMbIconWarning) ==
                   ui::kIdYes;
        };
    tools_->SetServices(services_);
}

void DischargeToolWindow::SetCorrectionSources(std::function<Session*()> loopSession,
                                               std::function<std::string()> loopFileName,
                                               const SmbaResultList* smbaResults) {
    pageContext_.loopSession = std::move(loopSession);
    pageContext_.loopFileName = std::move(loopFileName);
    // Kept as a bare pointer, so the list must live as long as the pages may read it.
    pageContext_.smbaResults = smbaResults;
}

void DischargeToolWindow::SetCtdSource(std::function<Session*()> ctdSession) {
    pageContext_.ctdSession = std::move(ctdSession);
}

// Leaves the old container before joining the new one, so events arrive from one container at a
// time. Null is allowed and only unregisters. Existing pages are kept; they are made here only if
// the window exists and has none yet.
void DischargeToolWindow::SetContainer(ISessionWindowContainer* container) {
    if (container_) container_->RemoveEventHandler(this);
    container_ = container;
    if (container_) container_->AddEventHandler(this);
    if (IsWindow() && pages_.empty()) CreatePages();
    UpdateButtons(ActiveSession());
}

Session* DischargeToolWindow::ActiveSession() { return sessions_->Active(); }

bool DischargeToolWindow::OnCreate() {
    const bool tablet = IsTabletMode();
    CreateToolboxControls(*this, true);
    LocalizerUi::TranslateDialog(*this, 0);
    LabelToolboxCloseButton(*this);
    catalog_.AddListener(this);

    // The exports drop down a menu: this measurement or all.
    CreateToolboxBar(*this, toolbar_, tablet, kExportAscii, ui::kTbWholeDropDown);
    ApplyTabletItemHeight(tablet, *this, {kPageCombo});
    // With no container yet, the combo below is filled from an empty list and SetContainer makes
    // the pages later.
    if (container_) CreatePages();
    FillPageCombo();
    UpdateButtons(nullptr);
    return true;
}

// Builds the pages for the current access level, hands them the active session and lays them out.
// Expects pages_ to be empty, since it appends.
void DischargeToolWindow::CreatePages() {
    struct Slot {
        uint32_t titleId;
        int widthDu, heightDu;  // the page's size in dialog units
        bool fullAccess;        // made only above access level 15
    };
    // The rows must follow the kPage constants, because the row index selects the class in the
    // switch below. The restricted rows stand last, so leaving them out shifts no other page:
    // level 15 gives pages 0 to 5, level 16 gives 0 to 7.
    const Slot slots[] = {
        {kStringSystemSettings, 201, 240, false},
        {kStringEdgeEstimates, 186, 164, false},
        {kStringProfileExtrapolation, 186, 128, false},
        {kStringThresholds, 186, 166, false},
        {kStringCtd, 186, 248, false},
        {kStringHeading, 186, 116, false},
        {kStringBeamOffsets, 186, 117, true},
        {kStringAveraging, 186, 104, true},
    };
    for (int index = 0; index < int(std::size(slots)); ++index) {
        const Slot& slot = slots[index];
        if (slot.fullAccess && adminLevel_ <= 15) continue;
        std::unique_ptr<IProcessingControl> page;
        ui::Window* window = nullptr;
        // Takes the window pointer while the concrete type is still known; afterwards the page is
        // owned through IProcessingControl alone, and window is a second, non-owning view of the
        // same object.
        const auto make = [&](auto made) {
            window = made.get();
            page = std::move(made);
        };
        switch (index) {
            case kPageSystemSettings:
                make(std::make_unique<CDlgToolSystemSettings>(container_, pageContext_));
                break;
            case kPageEdgeEstimates:
                make(std::make_unique<CDlgToolEdgeEstimates>(container_, pageContext_));
                break;
            case kPageExtrapolation:
                make(std::make_unique<CDlgToolProfileExtrapolation>(container_, pageContext_));
                break;
            case kPageCtd: make(std::make_unique<CDlgToolCtd>(container_, pageContext_)); break;
            case kPageHeading:
                make(std::make_unique<CDlgToolHeading>(container_, pageContext_));
                break;
            case kPageThresholds:
                make(std::make_unique<CDlgToolThresholds>(container_, pageContext_, adminLevel_));
                break;
            case kPageBeamOffsets:
                make(std::make_unique<CDlgToolBeamOffsets>(container_, pageContext_));
                break;
            case kPageAveraging:
                make(std::make_unique<CDlgToolAveraging>(container_, pageContext_));
                break;
        }
        window->Create(this, DischargeToolDu(0, 0, slot.widthDu, slot.heightDu), "",
                       ui::kStyleChild);
        pages_.push_back({std::move(page), slot.titleId, window});
    }
    // These maxima only grow, so a rebuild must reset them to zero first, as SetAdminLevel does.
    for (const ToolPage& p : pages_) {
        maxPageWidth_ = std::max(maxPageWidth_, p.window->GetClientRect().Width());
        maxPageHeight_ = std::max(maxPageHeight_, p.window->GetClientRect().Height());
    }
    // The pages take the measurement that is active already.
    for (ToolPage& p : pages_)
        if (auto* handler = dynamic_cast<SwcEventHandler*>(p.page.get()))
            handler->OnSwcEvent(kSwcActiveChanged, 0, 0);
    FillPageCombo();
    Layout();
}

// Unregisters before the pages go, so neither the catalogue nor the container can call into a
// window that is being taken apart.
void DischargeToolWindow::OnDestroy() {
    catalog_.RemoveListener(this);
    if (container_) container_->RemoveEventHandler(this);
    DestroyPages();
    toolbar_.Destroy();
}

void DischargeToolWindow::DestroyPages() {
    for (ToolPage& p : pages_)
        if (p.window) p.window->Destroy();
    // Inside a command, ownership moves to retiredPages_, so the clear below drops only emptied
    // entries. Outside one, the clear deletes the pages.
    if (commandDepth_ > 0)
        std::move(pages_.begin(), pages_.end(), std::back_inserter(retiredPages_));
    pages_.clear();
}

// Without a window or container only the level is stored, and CreatePages applies it later.
void DischargeToolWindow::SetAdminLevel(int level) {
    if (level == adminLevel_) return;
    adminLevel_ = level;
    if (!IsWindow() || !container_) return;
    DestroyPages();
    maxPageWidth_ = maxPageHeight_ = 0;
    const int shown = currentPage_;
    // Zero is valid in whatever list comes next, while the old index may not be. Going from level
    // 16 to 15 with page 7 shown leaves 6 pages, so page 0 is selected; page 4 would stay
    // selected.
    currentPage_ = 0;
    CreatePages();
    SelectPage(shown < PageCount() ? shown : 0);
    UpdateButtons(ActiveSession());
}

void DischargeToolWindow::FillPageCombo() { FillToolboxPageCombo(*this, pages_, currentPage_); }

void DischargeToolWindow::SelectPage(int index) {
    // An index outside the list changes nothing, so currentPage_ keeps its last value.
    if (index < 0 || index >= PageCount()) return;
    currentPage_ = index;
    SetCurSel(kPageCombo, index);
    ShowCurrentPage();
}

void DischargeToolWindow::ShowCurrentPage() {
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i].window->Show(int(i) == currentPage_);
}

void DischargeToolWindow::Layout() {
    if (!IsWindow()) return;
    // Redrawing is held back while the pages move. They all get the same area, so ShowCurrentPage
    // must leave just one visible.
    SetRedraw(false);
    const ui::Rect area = LayoutToolbox(*this, toolbar_, maxPageHeight_);
    for (ToolPage& p : pages_) p.window->Move(area);
    SetRedraw(true);
    ShowCurrentPage();
}

void DischargeToolWindow::UpdateButtons(Session* s) {
    if (!IsWindow()) return;
    // The null test comes first, so locked is read only from an existing session.
    EnableToolboxButtons(*this, toolbar_, s != nullptr, s && s->locked);
}

bool DischargeToolWindow::RunCommand(int id) {
    // A page's message box runs a loop in which the program may close: the page then
    // outlives its window until its command is over.
    struct Running {
        DischargeToolWindow& window;
        explicit Running(DischargeToolWindow& w) : window(w) { ++window.commandDepth_; }
        ~Running() {
            // A command started from a message box loop raises the depth to 2. Its end brings it
            // back to 1 and frees nothing; the outer command's page goes only at 0. The window
            // object itself must outlive the command, as this destructor uses it.
            if (--window.commandDepth_ == 0) window.retiredPages_.clear();
        }
    } running(*this);
    // Null while no pages exist. Commands that need a page then do nothing but still count as
    // handled.
    IProcessingControl* page = currentPage_ < PageCount() ? &PageAt(currentPage_) : nullptr;
    switch (id) {
        case kApply:
            if (page) tools_->Apply(*page);
            return true;
        case kApplyAll:
            if (page) tools_->ApplyToAll(*page, currentPage_);
            return true;
        case kLock:
            tools_->LockMeasurement();
            // The lock state decides which buttons are enabled, so they are refreshed at once.
            UpdateButtons(ActiveSession());
            return true;
        case kResetToField:
            if (page) tools_->ResetToField(*page);
            return true;
        case kExportMatlab:
        case kExportAscii: return true;  // the drop-down menus act
        default: return OnToolCommand(id);
    }
}

void DischargeToolWindow::RunExport(int button, int item) {
    const auto kind = button == kExportMatlab ? DischargeTools::ExportKind::kMatlab
                                              : DischargeTools::ExportKind::kAscii;
    // The menu items reuse the ids of the two apply buttons; another value exports nothing.
    if (item == kApply) tools_->ExportCurrent(kind);
    else if (item == kApplyAll) tools_->ExportAll(kind);
}

bool DischargeToolWindow::OnCommand(int id, int code) {
    // Every combo notification is consumed here, so none reaches RunCommand as a command id.
    if (id == kPageCombo) {
        if (code == ui::kCbnSelChange) SelectPage(GetCurSel(kPageCombo));
        return true;
    }
    return RunCommand(id);
}

int64_t DischargeToolWindow::OnNotify(int id, ui::Notify& n) {
    if (id != kToolBarId) return 0;
    if (n.code == ui::kTtnGetDispInfo) {
        // The item id serves directly as the string id of its tooltip.
        n.text = Localizer::LoadStringUtf8(uint32_t(n.item));
    } else if (n.code == ui::kTbnDropDown && (n.item == kExportMatlab || n.item == kExportAscii)) {
        const bool matlab = n.item == kExportMatlab;
        ui::Menu menu;
        menu.Append(kApply,
                    Localizer::LoadStringUtf8(matlab ? kStringMatlabExport : kStringAsciiExport));
        if (IsTabletMode()) menu.AppendSeparator();
        menu.Append(kApplyAll, Localizer::LoadStringUtf8(matlab ? kStringMatlabExportAll
                                                                : kStringAsciiExportAll));
        // The button's rectangle is in toolbar coordinates but the menu wants screen ones; it
        // opens at the button's lower left corner.
        const ui::Point below = toolbar_.ClientToScreen({n.rect.left, n.rect.bottom});
        const int chosen = menu.Track(this, below);
        // Zero means the menu was closed without a choice.
        if (chosen != 0) RunExport(n.item, chosen);
    }
    return 0;
}

int64_t DischargeToolWindow::OnMessage(uint32_t id, int64_t a, int64_t, bool& handled) {
    if (id == kMsgSysCommand) handled = OnToolSysCommand(a);
    return 0;
}

void DischargeToolWindow::OnClose() { OnToolClose(); }

void DischargeToolWindow::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(0xF0, 0xF0, 0xF0)); }

void DischargeToolWindow::OnSize(int, int) { Layout(); }

// Looks at the session afresh whatever the event was, so no event kind can leave the buttons
// stale.
void DischargeToolWindow::OnSwcEvent(int32_t, int32_t, int32_t) { UpdateButtons(ActiveSession()); }

int32_t DischargeToolWindow::OnUiEvent(int32_t code, int32_t) {
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    LocalizerUi::TranslateDialog(*this, 0);
    LabelToolboxCloseButton(*this);
    // The combo holds translated titles, so it is refilled from the title ids, with the current
    // page passed along to stay selected.
    FillPageCombo();
    return 0;
}

void DischargeToolWindow::ShowWarning(uint32_t textId, uint32_t captionId) {
    LocalizerUi::MessageBoxFromStrings(this, textId, captionId, ui::kMbOk | ui::kMbIconWarning);
}

}  // namespace tessaro

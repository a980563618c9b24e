/*
 * Shows one session beside its plots: a profile graph, status cells, a list of values for the
 * current process step, a QC window and two step buttons. Session and catalogue events drive it;
 * they rebuild the rows, choose the buttons and place the child windows again. Radio and compass
 * status bytes live in a state outside the object and are pushed to the indicators after a change.
 * SetSession comes before the window is created, because OnCreate hands the session on to the
 * child windows. The free functions at the end do the list, menu and button work for whatever
 * window they are given.
 */
#include "app/ui/side_bar.h"

#include <algorithm>

#include "app/ui/page_graphs.h"
#include "app/ui/registered_messages.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "plot/plot_font.h"
#include "plot/ui/graph.h"
#include "plot/ui/profile_handler.h"
#include "records/sample_data.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
// The step's note while a recording lost samples to its file: "%1" of "%2" in it.
constexpr uint32_t kSideBarSamplesInFile = 29932;
// With the depth id below, selects the stored graph layout of the profile plot in OnCreate.
constexpr int32_t kSideBarSnr = 10012;
constexpr int32_t kSideBarDepth = 10059;
constexpr int32_t kBaseSignal = 10024;
// String ids; both questions are asked under the one caption, kChangeCaption, by
// ConfirmSideBarCommand.
constexpr uint32_t kAddAllQuestion = 27056;
constexpr uint32_t kChangeCaption = 27057;
constexpr uint32_t kResetQuestion = 27058;
constexpr uint32_t kResetItem = 27132;
constexpr uint32_t kAddAllItem = 27133;
const ui::Color kSideBarWindow = ui::Color::Rgb(255, 255, 255);
const ui::Color kSideBarWindowText = ui::Color::Rgb(0, 0, 0);
const ui::Color kSideBarHeaderText = ui::Color::Rgb(255, 255, 255);
const ui::Color kHeaderBack = ui::Color::Rgb(70, 100, 149);

// The base radio signal word of a sample (kSampleNoneSigned when none).
int16_t BaseSignal(const SampleRecord& sample) {
    return LoadBlock<SamplePcmStatsBlock>(sample.data.pcmStats).baseRssi;
}
}  // namespace

// Registers with the catalogue only; the session's two listeners, this object and qc_, are added
// in SetSession.
SideBar::SideBar(ParameterCatalog& catalog)
    : catalog_(catalog), table_(catalog), status_(catalog),
      indicators_(std::make_unique<Indicators>()), qc_(catalog), font_(PlotFont(catalog.Font())) {
    catalog_.AddListener(this);
}

SideBar::~SideBar() {
    Destroy();
    // Once OnDestroy has run session_ is null and this is skipped; it serves a session that was
    // set while no window existed.
    if (session_) {
        session_->RemoveEventHandler(this);
        session_->RemoveEventHandler(&qc_);
    }
    catalog_.RemoveListener(this);
}

// Leaves the old session before the pointer is replaced, so no listener stays registered there;
// null just detaches. qc_ learns its session before it is registered for events. The profile plot
// and status_ are not told here: they take session_ in OnCreate.
void SideBar::SetSession(Session* session) {
    if (session_) {
        session_->RemoveEventHandler(this);
        session_->RemoveEventHandler(&qc_);
    }
    session_ = session;
    qc_.SetSession(session_);
    if (!session_) return;
    session_->AddEventHandler(this);
    session_->AddEventHandler(&qc_);
}

// Selects the table's list for the running process; -1 without a session, a value that callers
// pass on to table_ unchecked.
int SideBar::ProcessIndex() const {
    return session_ ? SideBarTable::ProcessIndex(session_->GetProcessStep().process) : -1;
}

// The sample under the cursor of the active list, or null; callers test the result before use.
const SampleRecord* SideBar::CurrentSample() const {
    if (!session_) return nullptr;
    const SampleList& list = session_->Transect().ActiveSamples();
    return list.At(list.cursor);
}

// ---- window ----

bool SideBar::OnCreate() {
    // This height is kept by the control itself: Layout reads it back from the first button's
    // rectangle.
    const int bh = IsTabletMode() ? int(kTabletItemHeight) : kButtonHeight;
    CreateControl(ui::ControlKind::Button, kButton1Id, {0, 0, 100, bh}, "", ui::kStyleVisible);
    CreateControl(ui::ControlKind::Button, kButton2Id, {0, 0, 100, bh}, "", ui::kStyleVisible);
    // Both buttons stay hidden until Layout decides which of them to show.
    ShowItem(kButton1Id, false);
    ShowItem(kButton2Id, false);
    qc_.Create(this, {0, 0, 10, 10}, "QcWindow", ui::kStyleChild | ui::kStyleBorder);
    status_.SetSession(session_);
    status_.Create(this, {0, 0, 10, 32}, "StatusWindow", ui::kStyleChild | ui::kStyleVisible);
    // The indicators may already have a window at this point. They start visible only if a bit is
    // set, the same rule Layout applies.
    if (!indicators_->IsWindow())
        indicators_->Create(this, {0, 0, 10, 10}, "IndicatorsWindow",
                            ui::kStyleChild | (indicators_->GetBits() ? ui::kStyleVisible : 0));
    // The profile plot and its stored axes.
    TabWindowLayout& page = catalog_.GetDisplaySettings().GetTabWindowLayout(kLayoutId);
    // A reference into the catalogue's display settings, not a copy: the plot is given the address
    // of the stored layout itself.
    GraphLayout& layout = page.GetGraphLayout(kLayoutId | 0x20, kSideBarSnr, kSideBarDepth,
                                              kNoParameter, kNoParameter, -2);
    profile_ = std::make_unique<ProfileHandler>();
    // Without a graph the layers are not made; Layout therefore tests GetGraph() before it places
    // the plot.
    if (auto graph = CreateGraph(this, &font_, false)) {
        graph->SetText("Profile");
        profile_->CreateLayers(&catalog_, std::move(graph));
    }
    profile_->SetLayout(&layout);
    profile_->SetSession(session_);
    CreateControl(ui::ControlKind::ListView, kListId, {0, 0, 100, 100}, "",
                  ui::kStyleVisible | ui::kCtlNoHeader);
    InsertColumn(kListId, 0, "", 80);
    InsertColumn(kListId, 1, "", 80);
    // A session that already has a sample at its cursor gets its cells at once: compass for a new
    // compass, base only when the sample carries a base signal.
    if (const SampleRecord* s = CurrentSample()) {
        indicators_->SetRadioFlag(true);
        if (session_->newCompass) indicators_->SetBits(kIndicatorCompass, true);
        if (BaseSignal(*s) != kSampleNoneSigned) indicators_->SetBits(kIndicatorBase, true);
    }
    // Makes the next CommonPart do its one-time work, the recount over the whole transect.
    firstDataPending_ = true;
    return true;
}

void SideBar::OnDestroy() {
    profile_.reset();
    if (HasItem(kListId)) DestroyItem(kListId);
    // The remembered rows go with the list control; kept, they would make WriteSideBarRows skip
    // cells that a new, empty list does not have.
    shown_.clear();
    status_.Destroy();
    indicators_->Destroy();
    qc_.Destroy();
    if (session_) {
        session_->RemoveEventHandler(this);
        session_->RemoveEventHandler(&qc_);
    }
    // The side bar has now left its session, so a window created again needs SetSession first.
    session_ = nullptr;
    qc_.SetSession(nullptr);
}

void SideBar::OnPaint(ui::Graphics& g) {
    g.Clear(kSideBarWindow);
    // The list rectangle is empty until the first Layout, and then there is no shadow to draw.
    if (listRect_.Width() > 0) DrawListShadow(g, listRect_);
}

// Collects sizes and flags, lets LayoutSideBar work out the rectangles, then moves the children.
// Drawing is off in between, so a return added on the way must turn it on again.
void SideBar::Layout() {
    if (!IsWindow()) return;
    SetRedraw(false);
    const ui::Rect client = GetClientRect();
    SideBarLayoutInput in;
    in.width = client.Width();
    in.height = client.Height();
    in.hasGraph = profile_ && profile_->GetGraph();
    in.connected = session_ && session_->IsConnected();
    in.showQc = catalog_.GetDisplaySettings().showQcWindow != 0;
    in.buttonHeight = GetItemRect(kButton1Id).Height();
    // Asked before LayoutSideBar because the height the cells need depends on the width they get.
    in.indicatorsHeight = indicators_->Layout(in.width - 4);
    // The send flags come from the last UpdateStepButtons, which therefore has to run before
    // Layout when the step changes.
    in.firstSends = buttons_.first.send;
    in.secondSends = buttons_.second.send;
    const SideBarPlaces p = LayoutSideBar(in);
    if (in.hasGraph) {
        profile_->GetGraph()->Move(SideBarPlaceRect(p.graph));
        profile_->GetGraph()->Show(true);
    }
    status_.Move(SideBarPlaceRect(p.status));
    status_.Show(true);
    if (indicators_->IsWindow()) {
        indicators_->Move(SideBarPlaceRect(p.indicators));
        indicators_->Show(indicators_->GetBits() != 0);
    }
    listRect_ = SideBarPlaceRect(p.list);
    MoveItem(kListId, listRect_);
    // Follows the move, since the columns are divided by the list's new client width.
    SetColumnWidths();
    qc_.Move(SideBarPlaceRect(p.qc));
    qc_.Show(p.qcShown);
    ShowItem(kButton1Id, p.firstShown);
    ShowItem(kButton2Id, p.secondShown);
    // Without a connection the buttons keep their old rectangles.
    if (in.connected) {
        MoveItem(kButton1Id, SideBarPlaceRect(p.first));
        MoveItem(kButton2Id, SideBarPlaceRect(p.second));
    }
    SetRedraw(true);
}

void SideBar::SetColumnWidths() { SetSideBarColumnWidths(*this, kListId); }

bool SideBar::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    if (id == kButton1Id) OnStepButton1();
    else if (id == kButton2Id) OnStepButton2();
    else return false;
    return true;
}

int64_t SideBar::OnNotify(int id, ui::Notify& notify) {
    if (id == kListId && notify.code == ui::kNmRClick) {
        // The notification's left and top are passed on as the screen point where the menu opens.
        ShowTabularMenu(notify.item, {notify.rect.left, notify.rect.top});
        return 0;
    }
    return ui::Window::OnNotify(id, notify);
}

// ---- step buttons ----

void SideBar::UpdateStepButtons() {
    if (!session_) return;
    const ProcessStep ps = session_->GetProcessStep();
    buttons_ = StepButtonsFor(ps.process, ps.step);
    // Steps that do not decide the flag leave it as it was, so it carries over from an earlier
    // step to the click in OnStepButton1.
    if (buttons_.armedChanges) startEdgeArmed_ = buttons_.startEdgeArmed;
    if (!IsWindow()) return;
    SetItemText(kButton1Id, buttons_.first.text);
    SetItemText(kButton2Id, buttons_.second.text);
}

void SideBar::SendStep(const StepButton& button) { SendSideBarStep(Parent(), button); }

void SideBar::OnStepButton1() {
    // SendStep makes the same tests, but they are needed here first: a click it would drop must
    // not reset the alert counts.
    if (!buttons_.first.send || !TabletClickAllowed()) return;
    // The alert counts restart with each transect.
    if (startEdgeArmed_) indicators_->ResetCompassCounts();
    SendStep(buttons_.first);
}

void SideBar::OnStepButton2() { SendStep(buttons_.second); }

// ---- tabular data ----

void SideBar::RefreshList() {
    SideBarContext context;
    if (session_) {
        context.sample = CurrentSample();
        context.setup = &session_->Transect().setup;
        context.newCompass = session_->newCompass != 0;
        context.loopEnabled = session_->loopCorrectionApplied != 0;
        context.loopCorrectedQ = session_->loopCorrection;
        // Stopped means a live session in process 0; the missing end edge is reported only for a
        // session that is not live.
        context.stopped = session_->liveSession && session_->GetProcessStep().process == 0;
        context.endEdgeMissing = session_->endEdgeMissing && !session_->liveSession;
        // A recording that lost samples to its file says how many it holds, while it
        // runs and after the transect.
        if (session_->liveSession && session_->sampleWriteFailures > 0)
            context.filedCount = Localizer::LoadStringUtf8(kSideBarSamplesInFile,
                                                         std::to_string(session_->samplesRecorded),
                                                         std::to_string(session_->samplesToRecord));
    }
    std::vector<SideBarRow> rows = table_.Rows(ProcessIndex(), context);
    if (!IsWindow() || !HasItem(kListId)) {
        shown_ = std::move(rows);
        return;
    }
    WriteSideBarRows(*this, kListId, shown_, std::move(rows));
    // The width of the value column depends on its contents, so it is set after the cells are
    // written.
    SetColumnWidths();
}

// The row only has to exist: the menu belongs to the whole list of the current process, not to the
// row clicked. No menu opens when that process has no list.
void SideBar::ShowTabularMenu(int row, ui::Point screen) {
    if (row < 0 || !table_.TabularList(ProcessIndex())) return;
    ui::Menu menu;
    const SetupModel* setup = session_ ? &session_->Transect().setup : nullptr;
    AppendSideBarMenu(menu, table_.Menu(ProcessIndex(), setup));
    menu.AppendSeparator();
    menu.Append(SideBarTable::kCommandToggleQc, "Show QC Window",
                catalog_.GetDisplaySettings().showQcWindow ? ui::kMenuChecked : 0);
    // A result of 0 runs no command.
    if (const int command = menu.Track(this, screen)) RunMenuCommand(command);
}

// Changes to the table do not refresh the list here; that happens when kUiListChanged arrives with
// this process index.
void SideBar::RunMenuCommand(int command) {
    const int index = ProcessIndex();
    switch (command) {
        case SideBarTable::kCommandAddAll:
            if (ConfirmSideBarCommand(*this, command)) table_.AddAll(index);
            break;
        case SideBarTable::kCommandReset:
            if (ConfirmSideBarCommand(*this, command)) table_.ResetToDefault(index);
            break;
        case SideBarTable::kCommandToggleQc: {
            int32_t& show = catalog_.GetDisplaySettings().showQcWindow;
            show = show ? 0 : 1;
            // The flag lies in the catalogue's settings, so its listeners are told as well;
            // OnUiEvent answers this code with a layout.
            catalog_.Notify(kUiSideBarChanged, 0);
            Layout();
            Invalidate();
            break;
        }
        // Any other command is the id of a menu item, whose check mark is switched.
        default: table_.ToggleId(index, command); break;
    }
}

// ---- compass alerts and radio signals ----

void SideBar::PushStatus() { indicators_->SetStatus(SharedSideBarState().status); }

void SideBar::SetIndicatorBits(uint32_t mask, bool add) {
    indicators_->SetBits(mask, add);
    // The cells may need another height once the set of bits changes.
    Layout();
}

// Reads statusA up to index 7 and the first byte of statusB; with either one null nothing changes.
// Slots 0 to 2 are the radio's. Slots 3 and 4, the tilt and magnetic alerts, are cleared until the
// next compass test.
void SideBar::SetRadioStatus(const uint8_t* statusA, const uint8_t* statusB) {
    if (!statusA || !statusB) return;
    IndicatorStatusBytes& s = SharedSideBarState().status;
    s[0] = statusA[7];
    s[1] = statusB[0];
    s[2] = statusA[0];
    s[3] = 0;
    s[4] = 0;
    PushStatus();
}

void SideBar::CheckCurrentSample() {
    const SampleRecord* sample = CurrentSample();
    if (!session_ || !session_->newCompass || !sample) return;
    SideBarShared& shared = SharedSideBarState();
    // Loaded once and then reused for later samples, whereas RecountAllSamples loads it again for
    // each sample.
    if (!shared.range.loaded) LoadCalibratedRange(catalog_, *sample, shared.range);
    const CompassAlert alert = TestCompassSample(catalog_, *sample, shared.range);
    shared.status[3] = alert.tilt;
    shared.status[4] = alert.magnetic;
    PushStatus();
}

// Runs the compass test over a whole transect, offline and with a new compass only. Each result is
// pushed separately, so the indicators receive every sample's alerts in list order and not just
// the last; a second run would push them all again.
void SideBar::RecountAllSamples() {
    if (!session_ || session_->IsConnected() || !session_->newCompass) return;
    SideBarShared& shared = SharedSideBarState();
    const SampleList& list = session_->Transect().ActiveSamples();
    for (int i = 0; i < list.Count(); ++i) {
        const SampleRecord* sample = list.At(i);
        if (!sample) continue;
        LoadCalibratedRange(catalog_, *sample, shared.range);
        const CompassAlert alert = TestCompassSample(catalog_, *sample, shared.range);
        shared.status[3] = alert.tilt;
        shared.status[4] = alert.magnetic;
        PushStatus();
    }
}

void SideBar::ShowCurrentSampleRssi() {
    const SampleRecord* sample = CurrentSample();
    if (!session_ || session_->IsConnected() || !sample) return;
    IndicatorStatusBytes& s = SharedSideBarState().status;
    // Keeps the low byte of the signed word: -70 is 0xFFBA as 16 bits, so 0xBA (186) is stored.
    // Slot 1 is the one SetRadioStatus fills from statusB.
    s[1] = uint8_t(uint16_t(BaseSignal(*sample)) & 0xFF);
    s[3] = 0;
    s[4] = 0;
    PushStatus();
}

void SideBar::RemoveCompassCellIfOffline() {
    if (!session_ || session_->IsConnected() || session_->newCompass) return;
    // The mask passed is the set that remains, the present bits less the compass one, not the bit
    // to take away.
    indicators_->SetBits(indicators_->GetBits() & ~kIndicatorCompass, false);
    Layout();
}

// ---- events ----

void SideBar::CommonPart() {
    RefreshList();
    table_.UpdateAvailable(session_ && session_->newCompass);
    if (firstDataPending_) {
        RemoveCompassCellIfOffline();
        RecountAllSamples();
        // Used up by the first call even while connected, when both steps above return at once;
        // live samples are tested as they arrive.
        firstDataPending_ = false;
    }
    ShowCurrentSampleRssi();
}

int32_t SideBar::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    switch (event) {
        // Each sample of a batch passes the compass test as it is taken; the drawing
        // waits for the batch's event 3.
        case kSessionSampleTaken: CheckCurrentSample(); break;
        case kSessionNewData:
            // With a equal to 1 the test is left out, as the samples were tested on being taken;
            // testing again would push the same alert twice.
            if (a != 1) CheckCurrentSample();
            CommonPart();
            break;
        case kSessionCursorMoved:
        case kSessionDataChanged: CommonPart(); break;
        case kSessionChangedByWindow:
            // Buttons first: Layout places them by the send flags set here.
            UpdateStepButtons();
            Layout();
            RefreshList();
            if (IsWindow()) Invalidate();
            break;
        default: break;
    }
    return 0;
}

int32_t SideBar::OnUiEvent(int32_t code, int32_t value) {
    switch (code) {
        case kUiDisplayChanged:
            if (session_ && session_->IsConnected()) indicators_->Rebuild();
            RefreshList();
            UpdateStepButtons();
            break;
        case kUiSideBarChanged:
            Layout();
            if (IsWindow()) Invalidate();
            break;
        case kUiListChanged:
            // The value names the process whose list changed; changes to other lists do not show
            // here.
            if (value == ProcessIndex()) RefreshList();
            break;
        default: break;
    }
    return 0;
}

void SetSideBarColumnWidths(ui::Window& owner, int listId) {
    if (!owner.HasItem(listId)) return;
    const int w = owner.ItemClientWidth(listId);
    // Half each; a value that needs more (a step with its mark, "In Transect (no end
    // edge)") takes it from the captions, which keep a third of the list.
    const int value = std::clamp(owner.ColumnContentWidth(listId, 1), w / 2 - 1, w - w / 3 - 1);
    owner.SetColumnWidth(listId, 0, w - 1 - value);
    owner.SetColumnWidth(listId, 1, value);
}

ui::Rect SideBarPlaceRect(const PanelRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Item ids come back from Menu::Track into RunMenuCommand, so none may equal one of the three
// command constants tested there.
void AppendSideBarMenu(ui::Menu& menu, const std::vector<SideBarMenuGroup>& groups) {
    for (const SideBarMenuGroup& g : groups) {
        ui::Menu& sub = menu.AppendSubmenu(g.title);
        for (const SideBarMenuItem& item : g.items)
            sub.Append(item.id, item.text, item.checked ? ui::kMenuChecked : 0);
    }
    menu.AppendSeparator();
    menu.Append(SideBarTable::kCommandReset, Localizer::LoadStringUtf8(kResetItem));
    menu.AppendSeparator();
    menu.Append(SideBarTable::kCommandAddAll, Localizer::LoadStringUtf8(kAddAllItem));
}

// True means go ahead. Commands other than add all and reset pass without a question; for those
// two, any answer but Yes refuses.
bool ConfirmSideBarCommand(ui::Window& owner, int command) {
    uint32_t question = 0;
    if (command == SideBarTable::kCommandAddAll) question = kAddAllQuestion;
    else if (command == SideBarTable::kCommandReset) question = kResetQuestion;
    else return true;
    return LocalizerUi::MessageBoxFromStrings(&owner, question, kChangeCaption,
                                              ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes;
}

// Only asks the target to change the step; the side bar's buttons follow later, when an event
// calls UpdateStepButtons. The click is noted before the message goes out, and also when there is
// no target.
void SendSideBarStep(ui::Window* target, const StepButton& button) {
    if (!button.send || !TabletClickAllowed()) return;
    NoteTabletClick();
    if (target)
        target->SendMessage(GetRegisteredMessages().changeProcessStep, button.wParam,
                            button.lParam);
}

// Needs `shown` to match the list row for row. Deleting from the top suits rows that move up: A,
// B, C becoming B, C costs one deletion and no writes, while A, B becoming A, B, C writes only the
// third row.
void WriteSideBarRows(ui::Window& owner, int listId, std::vector<SideBarRow>& shown,
                      std::vector<SideBarRow> rows) {
    // Surplus rows go from the top, missing ones are appended; then only changed cells
    // are written.
    while (shown.size() > rows.size()) {
        owner.DeleteRow(listId, 0);
        // Removed together with the list's row, so an index means the same row in both.
        shown.erase(shown.begin());
    }
    while (shown.size() < rows.size()) {
        owner.InsertRow(listId, int(shown.size()), "");
        SideBarRow blank;
        blank.caption = "\x01";  // never equal to a real caption: the row gets written
        shown.push_back(std::move(blank));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const SideBarRow& r = rows[i];
        SideBarRow& was = shown[i];
        const int row = int(i);
        if (was.caption != r.caption) owner.SetRowText(listId, row, 0, r.caption);
        if (was.value != r.value) owner.SetRowText(listId, row, 1, r.value);
        // A new row is coloured even when its header flag equals the blank's. The test reads the
        // old caption, so the assignment below must stay last.
        if (was.header != r.header || was.caption == "\x01")
            owner.SetCellColors(listId, row, -1, r.header ? kSideBarHeaderText : kSideBarWindowText,
                                r.header ? kHeaderBack : kSideBarWindow);
        was = r;
    }
}

}  // namespace tessaro

/*
 * Keeps a session's side panel in step with the current sample and the process step. Session and
 * catalogue events arrive through OnSessionEvent and OnUiEvent; CurrentSample then picks the
 * record from which the list, the status strip and the countdown are filled, while Layout places
 * the child windows. The step buttons and the row menu send changes the other way, and their
 * results return as events. Both listeners are registered from construction on, so the handlers
 * also run without a window. CurrentSample and ScanStoredSamples share one scratch record, so a
 * pointer from CurrentSample must not be kept across calls.
 */
#include "stationary/ui/station_side_bar.h"

#include <algorithm>
#include <chrono>

#include "app/ui/page_graphs.h"
#include "app/ui/side_bar.h"
#include "app/ui/status_window2.h"
#include "app/ui/tablet_mode.h"
#include "platform/ui/menu.h"
#include "stationary/measurement/station_session.h"
#include "base/ui/list_text_widths.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr int32_t kBaseSignal = 10024;
constexpr uint32_t kCommandCompass = 0x100;
constexpr uint32_t kCommandRadio = 0xC0;
constexpr uint32_t kBlinkMs = 500;
const ui::Color kWindow = ui::Color::Rgb(255, 255, 255);

// Counts on the steady clock, so setting the system time cannot make the blinking jump. The cast
// keeps the low 32 bits, so the value starts again from 0 after about 49.7 days.
uint32_t NowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsEdge(const StationRecord& s) {
    return s.data.stationSetup.isEdge != 0 || s.data.stationSetup.isIslandEdge != 0;
}
}  // namespace

// ---- status strip ----

void StationStatusWindow::SetPictures(
    const std::array<uint16_t, StationStatusStrip::kCellCount>& p) {
    shown_ = p;
    Invalidate();
}

void StationStatusWindow::OnPaint(ui::Graphics& g) {
    g.Clear(kWindow);
    const ui::Rect r = GetClientRect();
    // Centres the 32 pixel pictures vertically: in a client area from 0 to 40, y is 20 - 16 = 4.
    const int y = (r.top + r.bottom) / 2 - 16;
    int x = 0;
    for (const uint16_t id : shown_) {
        const ui::Bitmap& picture = StatusIconPicture(id);
        if (id && !picture.IsNull()) g.DrawImage(picture, float(x), float(y));
        // Advances for an empty cell too, so an id of 0 leaves a gap and the later pictures keep
        // their places.
        x += 32;
    }
}

// ---- side bar ----

StationSideBar::StationSideBar(const StationPageHost& host) : host_(host), table_(host.catalog) {
    host_.session.AddEventHandler(this);
    host_.catalog.AddListener(this);
    countdown_.colours = {ui::Color::Rgb(255, 255, 255), ui::Color::Rgb(220, 220, 220),
                          ui::Color::Rgb(0, 0, 255), ui::Color::Rgb(0, 0, 255)};
}

StationSideBar::~StationSideBar() {
    // Must happen here: once this destructor has finished, a virtual call from the base class
    // would no longer reach OnDestroy of this class.
    Destroy();
    host_.catalog.RemoveListener(this);
    host_.session.RemoveEventHandler(this);
}

// Null is a possible result and callers test for it. With no sample in the list, the answer is the
// current station.
const StationRecord* StationSideBar::CurrentSample() const {
    StationModel& model = host_.session.Model();
    const StationSampleEntry* last = model.samples.Last();
    if (!last) return model.stations.At(host_.session.currentStationIndex);
    // While a section is measured, the sample list holds the samples as written,
    // unprocessed; a station's entry is the newest of its samples processed (its depths
    // and results).
    for (const StationRecord& entry : model.stations.records) {
        if (entry.data.stationSetup.stationId == last->data.stationSetup.stationId &&
            entry.data.sampleNumber == last->data.sampleNumber &&
            entry.data.sampleTime == last->data.sampleTime)
            return &entry;
    }
    // No processed entry matches, so the sample's data is copied into the scratch record, made on
    // first use. The copy is overwritten by the next call that comes this way.
    if (!sampleRecord_) sampleRecord_ = std::make_unique<StationRecord>();
    sampleRecord_->data = last->data;
    return sampleRecord_.get();
}

bool StationSideBar::OnCreate() {
    const int bh = IsTabletMode() ? int(kTabletItemHeight) : kButtonHeight;
    CreateControl(ui::ControlKind::Button, kButton1Id, {0, 0, 100, bh}, "", ui::kStyleVisible);
    CreateControl(ui::ControlKind::Button, kButton2Id, {0, 0, 100, bh}, "", ui::kStyleVisible);
    ShowItem(kButton1Id, false);
    ShowItem(kButton2Id, false);
    status_.Create(this, {0, 0, 10, 32}, "StatusWindow", ui::kStyleChild | ui::kStyleVisible);
    // The indicators may already have a window here; making it only when there is none keeps that
    // one. They start hidden while no indicator bit is set.
    if (!indicators_.IsWindow())
        indicators_.Create(this, {0, 0, 10, 10}, "IndicatorsWindow",
                           ui::kStyleChild | (indicators_.GetBits() ? ui::kStyleVisible : 0));
    countdown_.Create(this, {0, 0, 32, 32}, TimerWindow::kWindowName,
                      ui::kStyleChild | ui::kStyleVisible);
    CreateControl(ui::ControlKind::ListView, kListId, {0, 0, 100, 100}, "",
                  ui::kStyleVisible | ui::kCtlNoHeader);
    InsertColumn(kListId, 0, "", 80);
    InsertColumn(kListId, 1, "", 80);
    // The list's scroll bar comes and goes after the rows or the size that ask for it: the
    // columns then take the width it leaves or needs.
    SetListWidthHandler(kListId, [this](int) { SetColumnWidths(); });
    if (const StationRecord* s = CurrentSample()) {
        indicators_.SetRadioFlag(true);
        if (View().compassDiagnostics) indicators_.SetBits(kIndicatorCompass, true);
        double base = 0.0;
        // The base cell needs a value that exists and is not zero; a stored sample without a radio
        // signal does not ask for it.
        if (host_.catalog.GetSampleRawValue(*s, kBaseSignal, base) && base != 0.0)
            indicators_.SetBits(kIndicatorBase, true);
    }
    // Arms the single pass in OnSessionEvent that adapts the compass indicator to the first data
    // arriving after creation.
    created_ = true;
    UpdateStepButtons();
    RefreshList();
    UpdateCountdown();
    RenderStatus();
    // Each tick renders the strip again with a new time, so pictures can alternate without any
    // session event.
    SetTimer(kBlinkTimerId, kBlinkMs);
    return true;
}

void StationSideBar::OnDestroy() {
    KillTimer(kBlinkTimerId);
    if (HasItem(kListId)) DestroyItem(kListId);
    // The kept rows mirror the list control, so they go when it goes.
    shown_.clear();
    status_.Destroy();
    indicators_.Destroy();
    countdown_.Destroy();
}

void StationSideBar::OnPaint(ui::Graphics& g) {
    g.Clear(kWindow);
    // The rectangle comes from Layout and is empty before the first one, when there is no list
    // place to shade.
    if (listRect_.Width() > 0) DrawListShadow(g, listRect_);
}

void StationSideBar::OnTimer(int id) {
    if (id == kBlinkTimerId) RenderStatus();
}

void StationSideBar::RenderStatus() {
    StationStatusStrip::Sample sample;
    const StationRecord* s = CurrentSample();
    if (s) {
        const StationParameterCatalog& catalog = host_.catalog;
        // The callback borrows the record and the catalogue, so it may only be used during this
        // call. The value starts at 0.0, which the strip gets if the catalogue writes nothing.
        sample.raw = [&catalog, s](int32_t id) {
            double v = 0.0;
            catalog.GetSampleRawValue(*s, id, v);
            return v;
        };
        sample.edge = IsEdge(*s);
    }
    // Runs without a current sample too; the strip then gets a sample with no callback set.
    const auto pictures = strip_.Render(sample, NowMs());
    if (status_.IsWindow()) status_.SetPictures(pictures);
}

void StationSideBar::Layout() {
    if (!IsWindow()) return;
    // Holds back drawing until all children have moved; the matching call at the end must be
    // reached on every path after this one.
    SetRedraw(false);
    const ui::Rect client = GetClientRect();
    const bool connected = View().connected;
    // The indicators come first because their height, at this width, decides the places of the
    // other parts.
    const int indicatorsHeight = indicators_.Layout(client.Width() - 4);
    const StationSideBarPlaces p = LayoutStationSideBar(
        client.Width(), client.Height(), indicatorsHeight, connected,
        GetItemRect(kButton1Id).Height(), buttons_.first.send, buttons_.second.send);
    countdown_.Move(SideBarPlaceRect(p.countdown));
    countdown_.Show(true);
    status_.Move(SideBarPlaceRect(p.status));
    status_.Show(true);
    if (indicators_.IsWindow()) {
        indicators_.Move(SideBarPlaceRect(p.indicators));
        indicators_.Show(indicators_.GetBits() != 0);
    }
    listRect_ = SideBarPlaceRect(p.list);
    MoveItem(kListId, listRect_);
    SetColumnWidths();
    ShowItem(kButton1Id, p.firstShown);
    ShowItem(kButton2Id, p.secondShown);
    // Only a connected session moves the buttons; whether they are visible is decided by the
    // calculated places in both cases.
    if (connected) {
        MoveItem(kButton1Id, SideBarPlaceRect(p.first));
        MoveItem(kButton2Id, SideBarPlaceRect(p.second));
    }
    SetRedraw(true);
}

// The captions take what the longest of them needs, as far as the values keep room for
// theirs, and never less than half the list ("Station Start Location" is wider than half
// of a side bar).
void StationSideBar::SetColumnWidths() {
    if (!HasItem(kListId)) return;
    const int width = ItemClientWidth(kListId);
    ListTextWidths widths;
    int caption = 0, value = 0;
    for (const SideBarRow& row : shown_) {
        caption = std::max(caption, widths.Of(row.caption));
        value = std::max(value, widths.Of(row.value));
    }
    // With width 200, caption 130 and value 50, the limit is 149 and the captions get 130. With
    // value 90 the limit drops to 109, so they get 109. With value 150 it drops to 49, and the
    // half, 100, wins.
    const int first = std::max(width / 2, std::min(caption, width - 1 - value));
    SetColumnWidth(kListId, 0, first);
    SetColumnWidth(kListId, 1, width - first - 1);
}

bool StationSideBar::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    if (id == kButton1Id) OnStepButton1();
    else if (id == kButton2Id) OnStepButton2();
    else return false;
    return true;
}

int64_t StationSideBar::OnNotify(int id, ui::Notify& notify) {
    if (id == kListId && notify.code == ui::kNmRClick) {
        ShowRowMenu(notify.item, {notify.rect.left, notify.rect.top});
        return 0;
    }
    return ui::Window::OnNotify(id, notify);
}

// ---- step buttons ----

void StationSideBar::UpdateStepButtons() {
    const int32_t step = host_.session.Model().step;
    buttons_ = StationStepButtonsFor(step);
    // A measurement starts: the compass limits are read again from its samples.
    if (step == 1 && lastStep_ != 1) alert_.StartMeasurement();
    // Remembering the step makes only the change to 1 count as a start: steps 0, 1, 1, 2, 1 start
    // twice. The initial -1 lets a first call at step 1 count. This stands before the window test,
    // so the alert follows the steps without a window.
    lastStep_ = step;
    startEdgeArmed_ = buttons_.startEdgeArmed;
    if (!IsWindow()) return;
    SetItemText(kButton1Id, buttons_.first.text);
    SetItemText(kButton2Id, buttons_.second.text);
}

void StationSideBar::SendStep(const StepButton& button) {
    SendSideBarStep(host_.messageTarget ? host_.messageTarget : Parent(), button);
}

void StationSideBar::OnStepButton1() {
    if (!buttons_.first.send || !TabletClickAllowed()) return;
    // Done before sending, since a step change reaches UpdateStepButtons, which replaces both the
    // armed flag and the buttons.
    if (startEdgeArmed_) indicators_.ResetCompassCounts();
    SendStep(buttons_.first);
}

void StationSideBar::OnStepButton2() { SendStep(buttons_.second); }

// ---- rows ----

void StationSideBar::RefreshList() {
    StationSideBarTable::Context context;
    StationSession& session = host_.session;
    context.sample = CurrentSample();
    context.lastSample = session.GetLastSample();
    context.setup = &session.Model().setup;
    std::vector<SideBarRow> rows = table_.Rows(context);
    // Without a list control the rows are only stored, so ShownRows still answers.
    if (!IsWindow() || !HasItem(kListId)) {
        shown_ = std::move(rows);
        return;
    }
    WriteSideBarRows(*this, kListId, shown_, std::move(rows));
    // Measures the kept rows, so it has to follow the writing of the new ones.
    SetColumnWidths();
}

void StationSideBar::ShowRowMenu(int row, ui::Point screen) {
    // The row only decides whether a menu opens; its contents are the same for every row. A
    // negative row means the click hit none.
    if (row < 0 || !table_.List()) return;
    ui::Menu menu;
    AppendSideBarMenu(menu, table_.Menu());
    if (const int command = menu.Track(this, screen)) RunMenuCommand(command);
}

void StationSideBar::RunMenuCommand(int command) {
    if (!ConfirmSideBarCommand(*this, command)) return;
    // The catalogue's listeners (this side bar among them) follow the list.
    if (table_.RunCommand(command)) host_.catalog.Notify(kUiListChanged, 1);
}

// ---- compass alert and signal ----

void StationSideBar::CheckNewSample() {
    const StationRecord* s = CurrentSample();
    if (!s || !View().compassDiagnostics) return;
    // When the check reports nothing, the indicators keep their last status.
    if (!alert_.Check(ReadCompassValues(host_.catalog, *s))) return;
    indicators_.SetStatus(alert_.StatusBytes());
}

void StationSideBar::ScanStoredSamples() {
    const StationSampleList& samples = host_.session.Model().samples;
    if (!sampleRecord_) sampleRecord_ = std::make_unique<StationRecord>();
    StationRecord& s = *sampleRecord_;
    const StationParameterCatalog& catalog = host_.catalog;
    // The outer loop walks station numbers, not list positions, so samples are checked station by
    // station and in list order within each. For stations 1, 0, 1 the second sample is checked
    // first, then the first and the third.
    for (int k = 0; k < samples.Count(); ++k) {
        for (const StationSampleEntry& kept : samples.records) {
            if (!View().compassDiagnostics) return;
            if (kept.data.stationSetup.stationId != k) continue;
            s.data = kept.data;
            if (alert_.CheckStored(ReadCompassValues(catalog, s)))
                indicators_.SetStatus(alert_.StatusBytes());
        }
    }
}

void StationSideBar::ShowBaseSignal() {
    const StationRecord* s = CurrentSample();
    if (View().connected || !s) return;
    double base = 0.0;
    host_.catalog.GetSampleRawValue(*s, kBaseSignal, base);
    IndicatorStatusBytes b{};
    // Drops the fraction and keeps the low byte: 200.7 gives 200, but 300 gives 44.
    b[1] = uint8_t(int32_t(base) & 0xFF);
    indicators_.SetStatus(b);
}

void StationSideBar::UpdateCountdown() {
    const StationViewState v = View();
    const StationCountdown c = StationCountdownFor(CurrentSample(), v.connected, v.live);
    if (countdown_.IsWindow()) countdown_.SetCountdown(c.value, c.total);
}

void StationSideBar::SetCommandState(uint32_t flags) {
    // Either bit of 0xC0 is enough for both radio cells, so 0x40 alone sets base and rover; 0x140
    // adds the compass.
    const uint32_t bits = (flags & kCommandCompass ? kIndicatorCompass : 0) |
                          (flags & kCommandRadio ? kIndicatorBase | kIndicatorRover : 0);
    indicators_.SetBits(bits, true);
    Layout();
}

void StationSideBar::SetRadioStatus(const uint8_t* record, const uint8_t* report) {
    if (!record || !report) return;
    IndicatorStatusBytes b{};
    // The record must hold at least eight bytes and the report one, as only null pointers are
    // refused. Byte 1 is the one ShowBaseSignal fills when not connected.
    b[0] = record[7];
    b[1] = report[0];
    b[2] = record[0];
    indicators_.SetStatus(b);
}

// ---- events ----

int32_t StationSideBar::OnSessionEvent(int32_t event, int32_t, int32_t) {
    if (event == kStationEventNewData) CheckNewSample();
    if (event == kStationEventNewData || event == kStationEventCursorMoved ||
        event == kStationEventDataChanged) {
        RefreshList();
        table_.UpdateOffered(View().compassDiagnostics);
        // Runs once per creation, on the first data event. Without a connection, the compass cell
        // is taken away if diagnostics are off; otherwise the stored samples are checked for
        // alerts.
        if (created_) {
            const StationViewState v = View();
            if (!v.connected && !v.compassDiagnostics) {
                indicators_.SetBits(indicators_.GetBits() & ~kIndicatorCompass, false);
                Layout();
            }
            if (!v.connected && v.compassDiagnostics) ScanStoredSamples();
            created_ = false;
        }
        ShowBaseSignal();
        RenderStatus();
    } else if (event == kStationEventChangedByWindow) {
        UpdateStepButtons();
        Layout();
        RefreshList();
        Invalidate();
    }
    UpdateCountdown();
    return 0;
}

int32_t StationSideBar::OnUiEvent(int32_t code, int32_t value,
                                  const std::shared_ptr<const std::u16string>&) {
    if (code == kUiDisplayChanged) {
        if (View().connected) indicators_.Rebuild();
        RefreshList();
        UpdateStepButtons();
    } else if (code == kUiSideBarChanged) {
        Layout();
        // RunMenuCommand notifies with the value 1, so a row command refreshes the list through
        // here; other values are ignored.
        Invalidate();
    } else if (code == kUiListChanged && value == 1) {
        RefreshList();
    }
    return 0;
}

}  // namespace tessaro

/*
 * Lets the user acquire two geographic points, one at a time, and stores them as a line. The
 * dialog keeps no measurement state of its own: the buttons start and stop run_, a timer ticks it,
 * and after each successful tick its values are copied into read-only boxes. Point 0 is the start
 * and point 1 the end, and this index picks the boxes, the button and its caption throughout. OK
 * and Cancel both stop a running acquisition before the dialog ends, and only OK stores.
 */
#include "stationary/ui/dlg_projection_line.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/tagline_azimuth.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

std::string DlgProjectionLineStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// Indexed by point, then by 0 for latitude and 1 for longitude; ShowPoint relies on this order.
constexpr int kPositionIds[2][2] = {
    {DlgProjectionLine::kStartLatitude, DlgProjectionLine::kStartLongitude},
    {DlgProjectionLine::kEndLatitude, DlgProjectionLine::kEndLongitude}};
// Indexed by point too, so kButtons[1 - point] is the other point's button.
constexpr int kButtons[2] = {DlgProjectionLine::kGetStart, DlgProjectionLine::kGetEnd};
constexpr uint32_t kButtonTexts[2] = {kStrProjectionGetStart, kStrProjectionGetEnd};
// The order must match the labels array in Template, which places label i above box i.
constexpr int kFixIds[4] = {DlgProjectionLine::kSatellites, DlgProjectionLine::kQuality,
                            DlgProjectionLine::kHdop, DlgProjectionLine::kCounter};

// Labels: the position labels are fixed English texts, the others strings.
constexpr int kStartLatLabel = 1314, kStartLonLabel = 1315, kEndLonLabel = 1321,
              kEndLatLabel = 1322;
constexpr int kSatLabel = 1326, kQualityLabel = 1328, kHdopLabel = 1330, kCounterLabel = 1332;

}  // namespace

DlgProjectionLine::DlgProjectionLine(StationSession& session, const Localizer& language,
                                     SystemConnection* connection, StationDataCollector* collector,
                                     ICommunicationStream* link, IStatusHandler* status)
    : language_(language), run_(session.Model(), connection, collector, link, status) {}

// The window is destroyed here, while run_ and this class's overrides still exist; by the time the
// base destructor runs, virtual calls would no longer reach them.
DlgProjectionLine::~DlgProjectionLine() { Destroy(); }

ui::DialogTemplate DlgProjectionLine::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.cx = 290;
    t.cy = 196;
    const uint32_t box = ui::kStyleVisible | ui::kCtlReadOnly;
    // Items added here carry an empty text; OnInitDialog fills in the labels and captions.
    auto add = [&](K kind, int id, int x, int y, int cx, int cy,
                   uint32_t style = ui::kStyleVisible) {
        t.items.push_back({kind, id, x, y, cx, cy, "", style, 0});
    };
    // The two points: labels, latitude and longitude boxes, their button.
    add(K::Static, kStartLatLabel, 8, 10, 80, 10);
    add(K::Edit, kStartLatitude, 90, 8, 90, 12, box);
    add(K::Static, kStartLonLabel, 8, 26, 80, 10);
    add(K::Edit, kStartLongitude, 90, 24, 90, 12, box);
    add(K::Button, kGetStart, 190, 15, 92, 14);
    add(K::Static, kEndLatLabel, 8, 48, 80, 10);
    add(K::Edit, kEndLatitude, 90, 46, 90, 12, box);
    add(K::Static, kEndLonLabel, 8, 64, 80, 10);
    add(K::Edit, kEndLongitude, 90, 62, 90, 12, box);
    add(K::Button, kGetEnd, 190, 53, 92, 14);
    // The last fix and the counter.
    const int labels[4] = {kSatLabel, kQualityLabel, kHdopLabel, kCounterLabel};
    // Four columns, 70 units apart: the HDOP pair (i = 2) starts at x = 148 and its box ends at
    // 210, short of the next column at 218.
    for (int i = 0; i < 4; ++i) {
        add(K::Static, labels[i], 8 + i * 70, 84, 66, 10);
        add(K::Edit, kFixIds[i], 8 + i * 70, 96, 62, 12, box);
    }
    add(K::Static, kStatus, 8, 116, 274, 50);
    t.items.push_back({K::DefButton, kOk, 150, t.cy - 22, 60, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 220, t.cy - 22, 60, 14, "Cancel"});
    return t;
}

void DlgProjectionLine::ShowNumber(int id, double value, int decimals) {
    LocalizerUi::SetDlgItemLocalNumber(*this, id, value, decimals, language_);
}

void DlgProjectionLine::ShowPoint(int point) {
    const ProjectionLineRun::Point& p = run_.PointAt(point);
    // A point without a differential fix shows 0.
    const bool shown = p.Differential();
    // A real position gets eight decimals and the placeholder 0 only one, so the two can be told
    // apart.
    ShowNumber(kPositionIds[point][0], shown ? p.latitude : 0, shown ? 8 : 1);
    ShowNumber(kPositionIds[point][1], shown ? p.longitude : 0, shown ? 8 : 1);
}

bool DlgProjectionLine::OnInitDialog() {
    CenterOnParent();
    SetText(DlgProjectionLineStr(kStrProjectionCaption));
    for (int i = 0; i < 2; ++i) SetItemText(kButtons[i], DlgProjectionLineStr(kButtonTexts[i]));
    LocalizerUi::TranslateControl(*this, kOk);
    LocalizerUi::TranslateControl(*this, kCancel);
    SetItemText(kStartLatLabel, DlgProjectionLineStr(kStrProjectionStartLatitude));
    SetItemText(kStartLonLabel, DlgProjectionLineStr(kStrProjectionStartLongitude));
    SetItemText(kEndLatLabel, DlgProjectionLineStr(kStrProjectionEndLatitude));
    SetItemText(kEndLonLabel, DlgProjectionLineStr(kStrProjectionEndLongitude));
    SetItemText(kSatLabel, DlgProjectionLineStr(kStrProjectionSatellites));
    SetItemText(kQualityLabel, DlgProjectionLineStr(kStrProjectionQuality));
    SetItemText(kHdopLabel, DlgProjectionLineStr(kStrProjectionHdop));
    SetItemText(kCounterLabel, DlgProjectionLineStr(kStrProjectionCounter));
    ShowPoint(0);
    ShowPoint(1);
    for (int id : kFixIds) ShowNumber(id, 0, 0);
    SetItemText(kStatus, DlgProjectionLineStr(kStrProjectionAdvice));
    return true;
}

// Both buttons come here. If a point is being acquired the press stops that one, whichever button
// was used; otherwise it starts the given point.
void DlgProjectionLine::Toggle(int point) {
    // In tablet mode a second tap within a second counts once.
    if (!TabletClickAllowed()) return;
    // Noted only once the press is accepted; a rejected tap returns above and leaves the note
    // unchanged.
    NoteTabletClick();
    if (run_.Acquiring() >= 0) StopAcquisition();
    else StartAcquisition(point);
}

void DlgProjectionLine::StartAcquisition(int point) {
    ProjectionLineRun::StartResult result;
    {
        // The inner scope ends the wait cursor before the message box below can open.
        ui::WaitCursor wait;
        result = run_.Start(point);
    }
    if (result == ProjectionLineRun::StartResult::kConnectFailed) {
        LocalizerUi::MessageBox(this, DlgProjectionLineStr(kStrConnectionRetry),
                                DlgProjectionLineStr(kStrConnectionError),
                                ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    // Any other result leaves the dialog as it was, without a message; the timer and the buttons
    // change only after kStarted.
    if (result != ProjectionLineRun::StartResult::kStarted) return;
    // From here until StopAcquisition the timer drives run_.Tick().
    SetTimer(kTimer, kTimerMs);
    SetItemText(kButtons[point], DlgProjectionLineStr(kStrProjectionStop));
    // Only one point is acquired at a time, so the other button stays disabled until
    // StopAcquisition enables it again.
    EnableItem(kButtons[1 - point], false);
    for (int id : kFixIds) ShowNumber(id, 0, 0);
}

// Returns true as well when nothing is running. If run_ refuses to stop, it returns before
// touching the timer or the buttons, so the Stop caption stays.
bool DlgProjectionLine::StopAcquisition() {
    // Taken before run_.Stop(), because the button code below needs the index once nothing is
    // being acquired.
    const int point = run_.Acquiring();
    if (point < 0) return true;
    if (!run_.Stop()) return false;
    KillTimer(kTimer);
    SetItemText(kButtons[point], DlgProjectionLineStr(kButtonTexts[point]));
    EnableItem(kButtons[1 - point], true);
    return true;
}

void DlgProjectionLine::OnTimer(int id) {
    if (id != kTimer) return;
    const int point = run_.Acquiring();
    // A tick that returns false brings nothing to show, so the boxes keep their contents.
    if (point < 0 || !run_.Tick()) return;
    const ProjectionLineRun::Point& p = run_.PointAt(point);
    const ProjectionLineRun::LastFix& fix = run_.Fix();
    // While the point has no quality above 0, these three boxes keep their previous numbers.
    if (p.quality > 0) {
        ShowNumber(kSatellites, fix.satellites, 0);
        ShowNumber(kQuality, fix.quality, 0);
        ShowNumber(kHdop, fix.hdop, 2);
    }
    SetItemText(kStatus, DlgProjectionLineStr(run_.Waiting() ? kStrProjectionWaiting
                                                             : kStrProjectionAdvice));
    ShowPoint(point);
    if (!run_.Waiting()) ShowNumber(kCounter, p.counter, 0);
}

void DlgProjectionLine::OnOk() {
    StopAcquisition();
    // The question is asked only when a point lacks a differential fix. No returns to the dialog
    // with nothing stored, so a point can be acquired again; Yes goes on to store the line as it
    // is.
    if (!run_.BothDifferential() &&
        LocalizerUi::MessageBox(this, DlgProjectionLineStr(kStrProjectionOneOnly),
                                DlgProjectionLineStr(kStrProjectionWarning),
                                ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdNo)
        return;
    run_.Store();
    EndDialog(ui::kIdOk);
}

void DlgProjectionLine::OnCancel() {
    StopAcquisition();
    EndDialog(ui::kIdCancel);
}

// Closing the window counts as Cancel, so a running acquisition is stopped here too.
void DlgProjectionLine::OnClose() { OnCancel(); }

bool DlgProjectionLine::OnCommand(int id, int code) {
    switch (id) {
        case kGetStart:
        case kGetEnd:
            if (code == ui::kBnClicked) Toggle(id == kGetStart ? 0 : 1);
            return true;
        // The dialog's own button ids and the platform's standard ones lead to the same handlers.
        case kOk:
        case ui::kIdOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: OnCancel(); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// The instrument pointers are copied out of hooks during this call, while session and language are
// captured by reference. Fill in connection, collector, link and status first: later changes to
// them in hooks do not reach the stored function.
void InstallProjectionLineHook(StationSystemHooks& hooks, StationSession& session,
                               const Localizer& language) {
    hooks.projectionLine = [&session, &language, connection = hooks.connection,
                            collector = hooks.collector, link = hooks.link,
                            status = hooks.status](ui::Window* owner) {
        // The dialog is a temporary that lives until the modal run returns. Its result is dropped,
        // so the hook's caller is not told whether a line was stored.
        DlgProjectionLine(session, language, connection, collector, link, status).Run(owner);
    };
}

}  // namespace tessaro

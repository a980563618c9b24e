/*
 * Runs a compass calibration dialog and chooses which compass dialog a session gets. A timer polls
 * run_; each reading turns the roses and updates the numbers, and one that run_ has recorded also
 * updates the graphs and the seconds. timerRunning_ marks a calibration in progress: it is set
 * only after a successful start, and it decides whether the button starts or stops and whether
 * closing must stop first. The free functions at the end build what the dialogs need from the
 * session and the request, then run them modally.
 */
#include "stationary/ui/dlg_station_compass.h"

#include <string>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "platform/ui/message_box.h"
#include "plot/plot_font.h"
#include "plot/ui/graph.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_compass_cal_host.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr char kTag[] = "station-compass";
// Radians to degrees: the readings from run_.Poll are multiplied by this before they are shown, so
// pi / 2 becomes 90.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

constexpr uint32_t kCaption = 25153;       // "Compass Calibration"
constexpr uint32_t kStartCaption = 25157;  // "Start"
constexpr uint32_t kStopCaption = 25162;   // "Stop"
// "Warning"
constexpr uint32_t kStationCompassWarning = 26281;

// The three graphs: graph number in window 3584 and the left-axis parameter.
struct GraphRow {
    int32_t graph;
    int32_t parameter;
};
// The order matches kValues, kGraphFrames and kRoseFrames, since one index is used for all of
// them. The window number 3584 is 0xE00 with an empty low byte, so the OR acts as an addition: the
// heading graph is 0xEA0, or 3744.
constexpr GraphRow kGraphRows[3] = {
    {DlgStationCompass::kGraphWindow | 0xA0, 10004},  // heading
    {DlgStationCompass::kGraphWindow | 0xB1, 10002},  // pitch
    {DlgStationCompass::kGraphWindow | 0xC2, 10003},  // roll
};
// Passed for the axes that carry no parameter; each graph uses only its left one.
constexpr int32_t kAxisNone = 10000;

// The context is taken by value, so run_ gets the stationary form whatever was passed in, and the
// caller's own copy keeps its form.
CompassCalRunContext StationaryContext(CompassCalRunContext context) {
    context.form = CompassCalForm::kStationary;
    return context;
}

}  // namespace

DlgStationCompass::DlgStationCompass(const CompassCalRunContext& run,
                                     StationParameterCatalog& catalog)
    : run_(StationaryContext(run)), catalog_(catalog) {}

DlgStationCompass::~DlgStationCompass() = default;

// The layout itself is shared; only the control ids are supplied here, so they have to be the ones
// the handlers below use.
ui::DialogTemplate DlgStationCompass::Template() {
    CompassThreeGraphIds ids;
    for (int i = 0; i < 3; ++i) {
        ids.values[i] = kValues[i];
        ids.graphFrames[i] = kGraphFrames[i];
        ids.roseFrames[i] = kRoseFrames[i];
    }
    ids.progress = kProgress;
    ids.secondsLabel = kSecondsLabel;
    ids.resultText = kResultText;
    return CompassThreeGraphTemplate(ids);
}

bool DlgStationCompass::OnInitDialog() {
    CenterOnParent();
    // The labels, Start and Close take the strings of their ids.
    LocalizerUi::TranslateDialog(*this, kCaption);
    CreateGraphs();
    // The recommendations of the compass calibration.
    SetItemText(kResultText, CompassRecommendationsText());
    // This call creates the rose windows; later starts only clear them.
    ResetRoses(true);
    SetRange(kProgress, 0, CompassCalSeconds::kLimit);
    SetPos(kProgress, 0);
    ShowItem(kSecondsLabel, false);
    ShowAngles(0, 0, 0);
    return true;
}

void DlgStationCompass::CreateGraphs() {
    // Kept in a member because the graphs are handed its address.
    font_ = PlotFont(catalog_.Font());
    TabWindowLayout& tab = catalog_.GetDisplaySettings().GetTabWindowLayout(kGraphWindow);
    for (size_t i = 0; i < graphs_.size(); ++i) {
        std::unique_ptr<IGraph> graph = CreateGraph(this, &font_, true);
        if (!graph) {
            Log(LogLevel::Error, kTag, "the plot windows could not be created");
            // The entries not yet made stay null and the dialog goes on without those graphs;
            // ShowReading checks each one before using it.
            return;
        }
        graph->SetText(StationCompassSeriesHandler::kWindowText);
        graph->Move(CompassGraphRect(GetItemRect(kGraphFrames[i])));
        auto handler = std::make_unique<StationCompassSeriesHandler>();
        // The graph now belongs to the handler, so it is reached through GetGraph() from here on.
        handler->CreateLayers(&catalog_, std::move(graph));
        handler->SetLayout(&tab.GetGraphLayout(kGraphRows[i].graph, kAxisNone,
                                               kGraphRows[i].parameter, kAxisNone, kAxisNone, -2));
        if (IGraph* g = handler->GetGraph()) PlainCompassGraph(*g);
        graphs_[i] = std::move(handler);
    }
}

// With create true the roses are built on their frames, with false their sectors are cleared. Both
// ways end with a redraw at heading 0 in each rose's own scale.
void DlgStationCompass::ResetRoses(bool create) {
    for (size_t i = 0; i < roses_.size(); ++i) {
        CCompassPlotWindow& rose = roses_[i];
        if (create) {
            rose.CreateOn(this, GetItemRect(kRoseFrames[i]));
            // The index is also the mode: 0 heading, 1 pitch, 2 roll.
            rose.Rose().SetMode(int32_t(i));
        } else {
            rose.ResetSectors();
        }
        rose.AddHeading(0);
        rose.RedrawAt(0, kCompassRoseScale[i]);
    }
}

bool DlgStationCompass::OnCommand(int id, int code) {
    switch (id) {
        case kStartStop:
            if (code == ui::kBnClicked) OnStartStop();
            return true;
        case kClose:
        case ui::kIdCancel: CloseDialog(); return true;
        default: return false;
    }
}

void DlgStationCompass::OnClose() { CloseDialog(); }

void DlgStationCompass::CloseDialog() {
    // A running calibration is stopped with everything a stop does first.
    if (timerRunning_) StopCalibration();
    EndDialog(ui::kIdCancel);
}

void DlgStationCompass::OnStartStop() {
    if (!TabletClickAllowed()) return;
    NoteTabletClick();
    if (timerRunning_) StopCalibration();
    else StartCalibration();
}

void DlgStationCompass::StartCalibration() {
    SetCursor(ui::CursorKind::Wait);
    const CompassCalStart started = run_.Start();
    // Every way out of the start restores the cursor; a failed start left the gate closed.
    SetCursor(ui::CursorKind::Arrow);
    // When the start failed, no timer has been set and the button still reads Start, so leaving
    // here needs no undoing.
    if (!CompassCalStarted(*this, started)) return;
    // The timer and the flag change together, here and in StopCalibration: OnTimer drops ticks
    // while the flag is false.
    SetTimer(kTimerId, kTimerMs);
    timerRunning_ = true;
    // Clears the recommendations or the result of the run before.
    SetItemText(kResultText, "");
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kStopCaption));
    ResetRoses(false);
    ShowItem(kSecondsLabel, true);
}

// At 50 ms this polls about 20 times a second, while the graphs and the seconds move only with a
// recorded reading.
void DlgStationCompass::OnTimer(int id) {
    if (id != kTimerId || !timerRunning_) return;
    double h = 0, p = 0, r = 0;
    // Without a new reading the display keeps the last one.
    if (!run_.Poll(&h, &p, &r)) return;
    TurnCompassRoses(roses_, h, p, r);
    // Poll has recorded the reading when a second had passed.
    ShowReading(run_.LastSampleCounted(), h * kDegrees, p * kDegrees, r * kDegrees);
    if (run_.LimitReached()) {
        // Stopping comes before the message box, because a modal box keeps dispatching messages:
        // with the timer still running this branch could be entered again and open a second box.
        StopCalibration();
        LocalizerUi::MessageBoxFromStrings(this, kLimitText, kStationCompassWarning, ui::kMbOk);
    }
}

// Takes degrees and offers the sample to run_ itself, whereas the readings OnTimer shows were
// already taken in by Poll.
void DlgStationCompass::ShowAngles(double heading, double pitch, double roll) {
    ShowReading(run_.AddSample(heading, pitch, roll), heading, pitch, roll);
}

void DlgStationCompass::ShowReading(bool recorded, double heading, double pitch, double roll) {
    const Localizer& language = catalog_.GetLocalizer();
    // Only pitch and roll are folded; the heading passes through unchanged.
    const double shown[3] = {heading, FoldCompassTilt(pitch), FoldCompassTilt(roll)};
    for (int i = 0; i < 3; ++i)
        LocalizerUi::SetDlgItemLocalNumber(*this, kValues[i], shown[i], 1, language);
    if (!recorded) return;
    const CompassCalSeries& s = run_.Series();
    // Pointers avoid copying the vectors. Each graph is given its whole series again after every
    // recorded value.
    const std::vector<double>* series[3] = {&s.heading, &s.pitch, &s.roll};
    for (size_t i = 0; i < graphs_.size(); ++i)
        if (graphs_[i]) graphs_[i]->SetValues(*series[i]);
    // One value is recorded a second, so the count serves as the elapsed time: 60 values show as
    // 60 seconds.
    ShowCompassSeconds(*this, kProgress, kSecondsLabel, int32_t(s.Count()));
}

// Serves the button, the time limit and closing alike. The timer and the flag go first, so OnTimer
// does nothing should messages be dispatched while run_.Stop() is at work.
void DlgStationCompass::StopCalibration() {
    KillTimer(kTimerId);
    timerRunning_ = false;
    SetCursor(ui::CursorKind::Wait);
    const CompassCalStopResult r = run_.Stop();
    SetCursor(ui::CursorKind::Arrow);
    SetItemText(kResultText, Utf16ToUtf8(r.wide));
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kStartCaption));
}

// After a normal close the timer is already gone and this repeats it without effect. If the window
// is destroyed during a run, the run is released here without a result being shown. The graphs go
// together with the window instead of waiting for the destructor.
void DlgStationCompass::OnDestroy() {
    KillTimer(kTimerId);
    timerRunning_ = false;
    run_.Release();
    for (auto& g : graphs_) g.reset();
}

int RunStationCompassCalibration(ui::Window* owner, StationSession& session,
                                 StationParameterCatalog& catalog,
                                 const StationCompassRequest& request) {
    if (session.ReportsNewerCompass()) {
        if (!request.newCompass) {
            Log(LogLevel::Warning, kTag, "the compass module's calibration is not available");
            return -1;
        }
        request.newCompass(owner);
        // The callback returns nothing, so kIdCancel only tells that it was called.
        return ui::kIdCancel;
    }
    CompassCalRunContext context;
    context.form = CompassCalForm::kStationary;
    context.connection = request.connection;
    context.link = request.link;
    // Points into the session's own model, so what the run stores there is kept after the dialog
    // has gone.
    context.setup = &session.Model().setup.Model();
    context.status = request.status;
    context.errors = request.errors;
    // Without a connection the serial keeps its default and the dialog still opens.
    if (request.connection) context.serial = request.connection->SystemInfo().texts[1];
    context.systemVersion = session.setupRecordLength;
    context.documentsFolder = request.documentsFolder;
    DlgStationCompass dlg(context, catalog);
    return dlg.Run(owner);
}

int RunStationNewCompass(ui::Window* owner, StationSession& session,
                         const StationCompassRequest& request,
                         std::function<void()> clearAccepted) {
    // The host below takes the connection by reference, so there must be one.
    if (!request.connection) return -1;
    // Declared before dlg and therefore destroyed after it, as the dialog works through this host.
    StationCompassCalHost host(session, *request.connection, request.status,
                               std::move(clearAccepted));
    NewCompassRunOptions options;
    options.documentsFolder = request.documentsFolder;
    CDlgNewCompass dlg(host, CDlgNewCompass::kLive, options);
    InstallNewCompassShot();
    dlg.Run(owner);
    return ui::kIdCancel;
}

}  // namespace tessaro

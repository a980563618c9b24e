/*
 * Runs a loop moving-bed test on a session and shows its outcome. CDlgLoopMethod hosts three
 * graphs and passes button presses and timer ticks to run_, which keeps the state of the test;
 * when a tick reports kResultsDue, the results dialog opens modally. That dialog reprocesses the
 * transect, computes the closure figures, applies the verdict to the session and answers kIdOk for
 * continue or kIdCancel for repeat. Start, Stop and Close of the run are each followed by
 * FollowTimer, which brings the dialog's timer in step with the run.
 */
#include "dialogs/ui/dlg_loop_method.h"

#include "app/ui/application.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/moving_bed_graphs.h"
#include "measurement/moving_bed_verdict.h"
#include "measurement/session.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/graph.h"
#include "plot/ui/time_series_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kLoopStringStart = 25157;
constexpr uint32_t kLoopStringStop = 25162;
constexpr uint32_t kLoopStringClose = 25008;
constexpr uint32_t kStringDuration = 29098;
constexpr uint32_t kLoopStringContinue = 26393;
constexpr uint32_t kStringRepeat = 26395;
constexpr int32_t kDurationParameter = 10047;

std::string LoopText(uint32_t id) { return Localizer::LoadStringUtf8(id); }

}  // namespace

// ---- the results ----

CDlgLoopMethodResults::CDlgLoopMethodResults(Application& app, Session& session,
                                             ParameterCatalog& catalog)
    : app_(app), session_(session), catalog_(catalog) {}

CDlgLoopMethodResults::~CDlgLoopMethodResults() { Destroy(); }

// The caption here is a placeholder that OnInitDialog replaces with the localized title; the empty
// texts are filled in there and in ShowResults.
ui::DialogTemplate CDlgLoopMethodResults::Template() {
    ui::DialogTemplate t;
    t.caption = "LoopMethod Results";
    t.cx = 330;
    t.cy = 250;
    const int labels[] = {kDistanceLabel,  kTimeLabel,          kVelocityLabel, kFlowLabel,
                          kDirectionLabel, kFlowDirectionLabel, kPercentLabel,  kBadBtLabel};
    // Paired with labels by index, so both arrays must keep the same order and length, and the
    // loop bound of 8 must follow them.
    const int values[] = {kDistance,  kTime,          kVelocity, kFlow,
                          kDirection, kFlowDirection, kPercent,  kBadBt};
    // Rows are 15 units apart. The last one, i = 7, puts its label at 9 + 105 = 114 and its field
    // at 7 + 105 = 112; the field is 12 high and ends at 124, just above the message box at 130.
    for (int i = 0; i < 8; ++i) {
        t.items.push_back({ui::ControlKind::Static, labels[i], 8, 9 + 15 * i, 140, 8, ""});
        t.items.push_back({ui::ControlKind::Edit, values[i], 150, 7 + 15 * i, 60, 12, "",
                           ui::kStyleVisible | ui::kCtlReadOnly | ui::kCtlRight});
    }
    t.items.push_back({ui::ControlKind::Edit, kMessages, 8, 130, 314, 62, "",
                       ui::kStyleVisible | ui::kCtlReadOnly | ui::kCtlMultiline});
    t.items.push_back({ui::ControlKind::Static, kVerdict, 8, 196, 314, 24, ""});
    t.items.push_back({ui::ControlKind::DefButton, kContinue, 88, 228, 90, 14, ""});
    t.items.push_back({ui::ControlKind::Button, kRepeat, 186, 228, 60, 14, ""});
    return t;
}

// The order matters: the transect is reprocessed first, so that the loop result and the statistics
// are computed from current samples, and the verdict is formed last from both.
void CDlgLoopMethodResults::ShowResults() {
    app_.ShowStatusById(moving_bed_text::kProcessingSamples, false, false, false);
    session_.Transect().Reprocess(false, false);
    app_.StatusDialog().Dialog().Hide(false);
    double factor = 1.0;
    // Without a display factor the method ends before anything is computed: the rows, messages and
    // verdict stay empty, and no verdict is applied to the session.
    if (!MovingBedDisplayFactor(catalog_, &factor)) return;
    const double movingBed = session_.ComputeLoopResult();
    session_.ComputeLoopStatistics();
    // A reference into the session, read after both computations above have filled it.
    const LoopCalculator& loop = session_.loopCalculator;
    const bool metric = catalog_.UnitSystem() == kUnitsMetric;
    const Localizer& language = catalog_.GetLocalizer();
    // Each row ties a label control and its string to a value control and its number. Distance and
    // velocities are multiplied by factor and pick their label string by unit system; time,
    // directions and percentages are the same in both systems and are shown unscaled.
    const struct {
        int label;
        uint32_t text;
        int value;
        double number;
        int decimals;
    } rows[] = {
        {kDistanceLabel, metric ? 26397u : 26398u, kDistance, loop.closureDistance * factor, 2},
        {kTimeLabel, 26401, kTime, loop.elapsed, 0},
        {kVelocityLabel, metric ? 26399u : 26400u, kVelocity, movingBed * factor, 2},
        {kFlowLabel, metric ? 27249u : 27261u, kFlow, loop.meanWaterVelocity * factor, 2},
        {kDirectionLabel, 26402, kDirection, loop.closureDirection, 2},
        {kFlowDirectionLabel, 26693, kFlowDirection, loop.meanFlowDirection, 2},
        {kPercentLabel, 26694, kPercent, loop.closurePercent, 2},
        {kBadBtLabel, 26695, kBadBt, loop.percentWithoutBt, 2},
    };
    for (const auto& r : rows) {
        SetItemText(r.label, LoopText(r.text));
        LocalizerUi::SetDlgItemLocalNumber(*this, r.value, r.number, r.decimals, language);
    }
    // The verdict gets the unscaled moving-bed velocity together with the unit system, not the
    // figure shown in the row. Passing the scaled number would apply the conversion on top of what
    // the verdict expects.
    const LoopVerdict verdict = EvaluateLoop(loop, movingBed, catalog_.UnitSystem(), "\r\n");
    ApplyLoopVerdict(session_, verdict);
    SetItemText(kMessages, LoopDirectionLine(language, loop) + "\r\n\r\n" + verdict.messages);
    SetItemText(kVerdict, verdict.verdict);
    // The figures in the log as well, so that a run without a person has them.
    Log(LogLevel::Info, "loop", "loop result: closure %s m in %s s, moving-bed velocity %s m/s",
        PlainNumber(loop.closureDistance).c_str(), PlainNumber(loop.elapsed).c_str(),
        PlainNumber(movingBed).c_str());
}

bool CDlgLoopMethodResults::OnInitDialog() {
    CenterOnParent();
    ShowResults();
    SetText(LoopText(moving_bed_text::kLoopMethod));
    // Continue and repeat make sense just while an instrument is connected. Offline the kRepeat
    // button is relabelled as Close and kContinue is hidden, so closing then ends with kIdCancel.
    if (session_.IsConnected()) {
        SetItemText(kContinue, LoopText(kLoopStringContinue));
        SetItemText(kRepeat, LoopText(kStringRepeat));
    } else {
        SetItemText(kRepeat, LoopText(kLoopStringClose));
        ShowItem(kContinue, false);
    }
    return true;
}

bool CDlgLoopMethodResults::OnCommand(int id, int code) {
    if (id != kContinue && id != kRepeat && id != ui::kIdCancel) return Dialog::OnCommand(id, code);
    // The summaries are fetched for a button press with a live connection; leaving through
    // kIdCancel skips this and just ends the dialog.
    if (id != ui::kIdCancel && session_.IsConnected())
        session_.FetchSummaries(app_.Transects(1), &app_.StatusBridge(), true);
    // Everything but kContinue answers kIdCancel, which the live test takes as a wish to repeat.
    EndDialog(id == kContinue ? ui::kIdOk : ui::kIdCancel);
    return true;
}

// ---- the live test ----

CDlgLoopMethod::CDlgLoopMethod(Application& app, Session& session, IStatusHandler* status,
                               ParameterCatalog& catalog)
    : app_(app), session_(session), catalog_(catalog), run_(session, status, MovingBedTest::kLoop) {
    // Builds a fresh results dialog for each finished loop. It captures this, so it must not be
    // called after the dialog is gone.
    runResults = [this](ui::Window* owner) {
        CDlgLoopMethodResults results(app_, session_, catalog_);
        return results.Run(owner);
    };
}

// The window is destroyed here, while this class is still whole, so that virtual calls made on the
// way still reach its overrides; from the base destructor they no longer would.
CDlgLoopMethod::~CDlgLoopMethod() { Destroy(); }

ui::DialogTemplate CDlgLoopMethod::Template() {
    ui::DialogTemplate t;
    t.caption = "LoopMethod";
    t.cx = 477;
    t.cy = 330;
    t.items = {
        {ui::ControlKind::Frame, kTimeSeriesFrame, 4, 4, 469, 82, "", 0},
        {ui::ControlKind::Frame, kTrackFrame, 4, 90, 469, 130, "", 0},
        {ui::ControlKind::Frame, kContourFrame, 4, 224, 469, 82, "", 0},
        {ui::ControlKind::DefButton, kStartStop, 4, 311, 60, 14, ""},
        {ui::ControlKind::Static, kDurationLabel, 80, 314, 40, 8, ""},
        {ui::ControlKind::Edit, kDuration, 122, 312, 70, 12, "",
         ui::kStyleVisible | ui::kCtlReadOnly},
        {ui::ControlKind::Button, kClose, 413, 311, 60, 14, ""},
    };
    return t;
}

bool CDlgLoopMethod::OnInitDialog() {
    CenterOnParent();
    SetText(LoopText(moving_bed_text::kLoopMethod));
    SetItemText(kStartStop, LoopText(kLoopStringStart));
    SetItemText(kClose, LoopText(kLoopStringClose));
    SetItemText(kDurationLabel, LoopText(kStringDuration));

    // Each graph has its own layout, keyed by kLayoutId combined with a different value (0x40,
    // 0x50, 0x20), so that their settings do not mix.
    DisplaySettings& display = catalog_.GetDisplaySettings();
    TabWindowLayout& tab = display.GetTabWindowLayout(kLayoutId);
    GraphLayout& seriesLayout =
        tab.GetGraphLayout(kLayoutId | 0x40, display.xAxisParameter, 10064, 10058, 10000, -2);
    GraphLayout& trackLayout = tab.GetGraphLayout(kLayoutId | 0x50, 10000, 10000, 10000, 10000, -2);
    GraphLayout& contourLayout =
        tab.GetGraphLayout(kLayoutId | 0x20, display.xAxisParameter, 10059, 10000, 10084, 0);
    // The font must be set before the graphs are made, because each of them receives a pointer to
    // this member.
    font_ = PlotFont(catalog_.GraphFont());

    timeSeries_ = MakeTestGraph<TimeSeriesHandler>(*this, kTimeSeriesFrame, &font_, catalog_,
                                                   "TimeSeries", false, seriesLayout, 3, session_);
    track_ = MakeTestGraph<TrackHandler>(*this, kTrackFrame, &font_, catalog_, "Track", true,
                                         trackLayout, 0, session_);
    track_->AddCatalogTracks();
    // The contour shows the samples of steps 1 and 3; the time series leaves out the edges.
    contour_ = MakeTestGraph<ContourHandler>(*this, kContourFrame, &font_, catalog_, "Contour",
                                             true, contourLayout, 4, session_);

    // The callback is set before Open, so that a file name reported during opening already reaches
    // the title.
    run_.onPcFile = [this](const std::string& name) { SetText(name); };
    run_.Open(int32_t(Handle()));
    FollowTimer();
    return true;
}

// Stops the ticks first, then releases the graphs, which were made on this dialog's frames. timer_
// is cleared along with the timer so that the flag FollowRunTimer works with stays true to the
// facts.
void CDlgLoopMethod::OnDestroy() {
    KillTimer(MovingBedTestRun::kTimerId);
    timer_ = false;
    track_.reset();
    contour_.reset();
    timeSeries_.reset();
}

void CDlgLoopMethod::FollowTimer() { FollowRunTimer(*this, run_, &timer_); }

void CDlgLoopMethod::OnTimer(int id) {
    if (id == MovingBedTestRun::kTimerId) TimerTick();
}

void CDlgLoopMethod::TimerTick() {
    const MovingBedTestRun::Tick tick = run_.OnTimer(int32_t(Handle()));
    // The duration is the test's: it runs from Start and stands still at Stop, whatever
    // samples the instrument sends meanwhile.
    if (run_.Running()) {
        SampleList& list = session_.Transect().ActiveSamples();
        // The cursor may lie outside the list, for example at -1 or, with 10 samples, at 10.
        // current is then null and the duration field is cleared instead of reading a sample that
        // does not exist.
        const SampleRecord* current =
            list.cursor >= 0 && list.cursor < list.Count() ? list.At(list.cursor) : nullptr;
        SetItemText(kDuration, current
                                   ? Utf16ToUtf8(catalog_.FormatSampleValue(
                                         catalog_.GetLocalizer(), current, kDurationParameter, 0))
                                   : std::string());
    }
    if (tick == MovingBedTestRun::Tick::kResultsDue) {
        // The button goes back to Start before the modal results open, since the loop is over
        // whatever the user answers there.
        SetItemText(kStartStop, LoopText(kLoopStringStart));
        FollowTimer();
        const int answer = runResults(this);
        const bool repeat = answer != ui::kIdOk;
        run_.AfterResults(repeat);
        if (!repeat) closeRequested_ = true;  // Continue to Start Edge ends the test
        // Also true when Close was pressed during the loop. The test then ends even if the answer
        // was repeat, and AfterResults(false) below overrides the repeat just passed on.
        if (closeRequested_) {
            closeRequested_ = false;
            run_.AfterResults(false);
            KillTimer(MovingBedTestRun::kTimerId);
            timer_ = false;
            EndDialog(ui::kIdCancel);
            return;
        }
    }
    FollowTimer();
}

void CDlgLoopMethod::StartStop() {
    // A press that tablet mode does not allow is dropped before it is noted, so it neither toggles
    // the test nor counts as a click.
    if (!TabletClickAllowed()) return;
    NoteTabletClick();
    if (run_.Running()) {
        run_.Stop();
        SetItemText(kStartStop, LoopText(kLoopStringStart));
    } else {
        run_.Start();
        SetItemText(kStartStop, LoopText(kLoopStringStop));
    }
    FollowTimer();
}

void CDlgLoopMethod::Close() {
    if (run_.Running()) {
        // The loop ends first; the dialog closes after its results.
        run_.Stop();
        closeRequested_ = true;
        FollowTimer();
        return;
    }
    // No loop is running, so the run is closed and the dialog ends at once, without a results
    // dialog.
    run_.Close();
    FollowTimer();
    EndDialog(ui::kIdCancel);
}

bool CDlgLoopMethod::OnCommand(int id, int code) {
    switch (id) {
        case kStartStop: StartStop(); return true;
        case kClose:
        case ui::kIdCancel: Close(); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro

/*
 * Runs a compass calibration, plots it as it goes and shows its result, or shows one loaded from a
 * file. In live mode the Start button begins a run in run_; a timer then polls it and feeds the
 * pitch and roll plots until the button, the time limit or closing stops it. The outcome of the
 * stop selects the captions, the warnings and whether ShowResults runs. LoadCalibration leads to
 * the same ShowResults for a file. The plots are given a pointer to the engine inside run_, so
 * they must be cleared before that engine goes; timerRunning_ marks a run under way.
 */
#include "dialogs/ui/dlg_new_compass.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "compass/calibration_summary.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/grab.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr char kNewCompassLogTag[] = "new-compass-dialog";

constexpr uint32_t kNewCompassCaption = 25153;         // "Compass Calibration"
constexpr uint32_t kNewCompassCompassText = 25160;     // "Compass is not responding"
constexpr uint32_t kNewCompassCompassCaption = 25161;  // "Compass Error"
constexpr uint32_t kScoreText = 25191;  // "Score is unacceptable. Please repeat the calibration."
constexpr uint32_t kSendText = 26971;   // "Failed to connect to the system."
constexpr uint32_t kNewCompassStartCaption = 25157;   // "Start"
constexpr uint32_t kNewCompassStopCaption = 25162;    // "Stop"
constexpr uint32_t kNewCompassRepeatCaption = 26395;  // "Repeat"
constexpr uint32_t kCloseCaption = 25008;             // "Close"
constexpr uint32_t kOkCaption = 25001;                // "OK"
constexpr uint32_t kTimeCaption = 26861;              // "Time"
constexpr uint32_t kNewCompassLimitText = 27319;      // "Maximum allowable calibration time..."
constexpr uint32_t kNewCompassWarningCaption = 27068;  // "Warning"
constexpr uint32_t kInstructions = 27242;
constexpr uint32_t kViewCaption = 27760;  // "View"
constexpr uint32_t kNewCompassNoReadingText = 29916;  // the module sends nothing

// A steady clock, so that setting the system time cannot freeze or rush the time label.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Formats both limits with one decimal: -12.34 and 5 become "-12.3 / 5.0 deg".
std::string Range(double low, double high) {
    // Points whatever the user's locale: the dialog shows the calibration's own figures.
    char a[32], b[32];
    RealToText(a, sizeof a, low, 'f', 1);
    RealToText(b, sizeof b, high, 'f', 1);
    return std::string(a) + " / " + b + " deg";
}

// One unit is taken off each side so that the plot does not cover the frame's border: {0, 0, 100,
// 50} becomes {1, 1, 99, 49}.
ui::Rect NewCompassShrunk(ui::Rect r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

}  // namespace

// Arms a one-time hook that runs a short calibration in the next dialog and saves a picture of it.
// The variable has the form file@milliseconds: "out.png@2000" runs for 2000 ms and writes out.png.
// It is removed once read, so a second call finds nothing.
void InstallNewCompassShot() {
    const char* value = std::getenv("TESSARO_COMPASS_SHOT");
    if (!value) return;
    const std::string text = value;
    unsetenv("TESSARO_COMPASS_SHOT");
    // The last @ separates the two parts, so the file name may itself contain one.
    const size_t at = text.rfind('@');
    int ms = 0;
    if (at == std::string::npos || at == 0) return;
    // Text after the digits is ignored, so "500x" gives 500; a part that does not start with a
    // number, or a negative one, installs no hook.
    const auto r = std::from_chars(text.data() + at + 1, text.data() + text.size(), ms);
    if (r.ec != std::errc() || ms < 0) return;
    const std::string file = text.substr(0, at);
    const ui::DialogHook previous = ui::CurrentDialogHook();
    ui::SetDialogHook([file, ms, previous](ui::Dialog& dialog) {
        // The captures are copied to locals because replacing the hook below can destroy this very
        // lambda together with its captures.
        const std::string mine = file;
        const int wait = ms;
        const ui::DialogHook before = previous;
        // The former hook is put back before anything is clicked, so message boxes opened during
        // the run do not start this sequence again.
        ui::SetDialogHook(before);
        dialog.ClickItem(CDlgNewCompass::kStartStop);
        ui::Application::Instance()->PumpEvents(wait, nullptr, [] { return false; });
        dialog.ClickItem(CDlgNewCompass::kStartStop);
        ui::Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
        const bool saved = ui::GrabToPng(dialog, mine);
        Log(saved ? LogLevel::Info : LogLevel::Error, kNewCompassLogTag, "%s %s",
            saved ? "saved" : "could not save", mine.c_str());
        dialog.ClickItem(CDlgNewCompass::kClose);
        // Ends the dialog even if the click on Close did not, so that the modal loop cannot hang.
        if (!dialog.Ended()) dialog.EndDialog(ui::kIdCancel);
    });
}

CDlgNewCompass::CDlgNewCompass(INewCompassCalHost& host, int32_t mode, NewCompassRunOptions options,
                               std::string reviewFolder)
    : run_(host, std::move(options)), mode_(mode), reviewFolder_(std::move(reviewFolder)) {}

CDlgNewCompass::~CDlgNewCompass() = default;

ui::DialogTemplate CDlgNewCompass::Template() {
    // Texts such as "Button1" and "Static" are placeholders that OnInitDialog replaces.
    ui::DialogTemplate t;
    t.caption = "Compass Calibration";
    t.cx = 520;
    t.cy = 330;
    t.style = ui::kStyleCaption | ui::kStyleVisible;
    using K = ui::ControlKind;
    auto add = [&](K kind, int id, int x, int y, int cx, int cy, const std::string& text = {},
                   uint32_t style = ui::kStyleVisible) {
        t.items.push_back({kind, id, x, y, cx, cy, text, style, 0});
    };
    // Pitch and roll against heading on the left, the heading error on the right.
    add(K::Static, kPitchLabel, 7, 7, 40, 10, "Pitch");
    add(K::Static, kPitchRange, 50, 7, 120, 10);
    add(K::Frame, kPitchFrame, 7, 19, 300, 120);
    add(K::Static, kRollLabel, 7, 145, 40, 10, "Roll");
    add(K::Static, kRollRange, 50, 145, 120, 10);
    add(K::Frame, kRollFrame, 7, 157, 300, 120);
    add(K::Static, kErrorLabel, 314, 7, 199, 20, "Heading Error");
    add(K::Frame, kErrorFrame, 314, 29, 199, 150);
    add(K::Static, kZoomOut, 314, 183, 14, 12, "-", ui::kStyleVisible | ui::kCtlCenter);
    add(K::Slider, kZoom, 330, 183, 167, 12);
    add(K::Static, kZoomIn, 499, 183, 14, 12, "+", ui::kStyleVisible | ui::kCtlCenter);
    add(K::Static, kTime, 314, 199, 199, 10, "Time");
    add(K::Static, kResults, 314, 211, 199, 90, "Static");
    add(K::DefButton, kStartStop, 7, 309, 75, 14, "Button1");
    add(K::Button, kView, 87, 309, 75, 14, "View");
    add(K::Button, kClose, 438, 309, 75, 14, "Close");
    return t;
}

// The arrow is set first because callers may come here with the wait cursor on; StartCalibration,
// for one, returns straight after the warning without resetting it.
void CDlgNewCompass::Warn(uint32_t textId, uint32_t captionId) {
    SetCursor(ui::CursorKind::Arrow);
    LocalizerUi::MessageBoxFromStrings(this, textId, captionId, ui::kMbOk | ui::kMbIconWarning);
}

bool CDlgNewCompass::OnInitDialog() {
    bool ready = true;
    run_.CheckBattery();
    if (mode_ == kLive) {
        SetCursor(ui::CursorKind::Wait);
        switch (run_.OpenStored()) {
            // Posted rather than called: the plots do not exist yet, so ShowResults would return
            // at once, and the texts set further down would overwrite its figures.
            case NewCompassOpen::kShown: PostMessage(kShowResultsMessage, kShowResultsParam); break;
            case NewCompassOpen::kGateFailed:
            case NewCompassOpen::kCloseFailed:
                Warn(kNewCompassCompassText, kNewCompassCompassCaption);
                // Leaves the plots uncreated and Start disabled. "View" still works, as
                // LoadCalibration creates the plots when they are missing.
                ready = false;
                break;
        }
        SetCursor(ui::CursorKind::Arrow);
    }
    CenterOnParent();
    SetText(Localizer::LoadStringUtf8(kNewCompassCaption));
    SetItemText(kPitchLabel, Localizer::LoadStringUtf8(25155));
    SetItemText(kRollLabel, Localizer::LoadStringUtf8(25156));
    SetItemText(kErrorLabel, "");
    if (ready) CreatePlots();
    SetRange(kZoom, 5, 30);
    SetPos(kZoom, 10);
    // The slider has no use until there is a solution to zoom; ShowResults enables it.
    EnableItem(kZoom, false);
    SetItemText(kTime, Localizer::LoadStringUtf8(kTimeCaption) + ": ");
    SetItemText(kResults, Localizer::LoadStringUtf8(kInstructions));
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassStartCaption));
    SetItemText(kClose, Localizer::LoadStringUtf8(kCloseCaption));
    SetItemText(kView, Localizer::LoadStringUtf8(kViewCaption));
    SetItemText(kPitchRange, "");
    SetItemText(kRollRange, "");
    // The figures and their labels read larger: the default font, bold, 1.2 times its
    // size in whole pixels.
    ui::Font larger = ui::DefaultGuiFont();
    // Truncated, not rounded: a size of 9 gives 10.8 and so 10.
    larger.pointSize = std::trunc(larger.pointSize * 1.2f);
    larger.style |= ui::kFontBold;
    for (int id : {kPitchRange, kRollRange, kPitchLabel, kRollLabel, kErrorLabel, kTime})
        SetItemFont(id, larger);
    // At set-up a gate that would not open or close leaves only "View" and "Close".
    EnableItem(kStartStop, ready && mode_ == kLive);
    ShowItem(kStartStop, mode_ == kLive);
    return true;
}

// Must run once only, so callers check plotsMade_ or know that it is still false. LayoutPlots and
// ShowResults do nothing until the flag is set.
void CDlgNewCompass::CreatePlots() {
    pitch_.CreateOn(this, NewCompassShrunk(GetItemRect(kPitchFrame)), "Pitch");
    roll_.CreateOn(this, NewCompassShrunk(GetItemRect(kRollFrame)), "Roll");
    error_.CreateOn(this, NewCompassShrunk(GetItemRect(kErrorFrame)), "MagnErr");
    plotsMade_ = true;
    error_.SetData(nullptr);
}

void CDlgNewCompass::LayoutPlots() {
    // A size change can arrive before the plots exist, or in a dialog that never made them.
    if (!plotsMade_) return;
    for (auto [plot, frame] : {std::pair{&pitch_, kPitchFrame}, std::pair{&roll_, kRollFrame}}) {
        const ui::Rect r = NewCompassShrunk(GetItemRect(frame));
        plot->Move(r);
        // Layout takes the plot's own coordinates, hence the origin at 0, 0 and not at the frame's
        // position.
        plot->Layout({0, 0, r.Width(), r.Height()}, 90);
    }
}

void CDlgNewCompass::OnSize(int, int) { LayoutPlots(); }

bool CDlgNewCompass::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    switch (id) {
        case kStartStop: OnStartStop(); return true;
        case kView: OnView(); return true;
        case kClose:
        case ui::kIdCancel: CloseDialog(); return true;
        default: return false;
    }
}

int64_t CDlgNewCompass::OnNotify(int id, ui::Notify& notify) {
    if (id == kZoom && notify.code == ui::kSliderPosChanged) {
        error_.SetZoom(int(notify.value));
        return 0;
    }
    return Dialog::OnNotify(id, notify);
}

// Handles the message posted by OnInitDialog. The engine and its sample count are checked here
// because a stored calibration may hold no samples, and then the instructions stay on screen.
int64_t CDlgNewCompass::OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) {
    if (id == kShowResultsMessage && a == kShowResultsParam) {
        handled = true;
        if (run_.Engine() && run_.Engine()->GetCurrentSolution().sampleCount > 0) ShowResults();
        return 0;
    }
    return Dialog::OnMessage(id, a, b, handled);
}

// One button serves both ways, with timerRunning_ deciding which. A click that is refused is not
// noted.
void CDlgNewCompass::OnStartStop() {
    if (mode_ == kReview || !TabletClickAllowed()) return;
    NoteTabletClick();
    if (timerRunning_) StopCalibration(true);
    else StartCalibration();
}

void CDlgNewCompass::StartCalibration() {
    SetCursor(ui::CursorKind::Wait);
    // The run is started before anything on screen is cleared, so after a failure the earlier
    // plots and results remain.
    switch (run_.Start()) {
        case NewCompassStart::kStarted: break;
        case NewCompassStart::kGateFailed:
        case NewCompassStart::kModuleFailed:
            Warn(kNewCompassCompassText, kNewCompassCompassCaption);
            return;
    }
    pitch_.Reset();
    roll_.Reset();
    error_.SetData(nullptr);
    SetItemText(kPitchRange, "");
    SetItemText(kRollRange, "");
    SetItemText(kResults, "");
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassStopCaption));
    // A negative value makes the first tick write the time at once instead of waiting out the
    // second.
    lastTimeUpdateMs_ = -1;
    // Silence is counted from the start of the run, so a module that never sends anything is
    // noticed too.
    sinceReading_.Restart();
    silenceShown_ = false;
    SetTimer(kTimerId, kTimerMs);
    timerRunning_ = true;
    SetCursor(ui::CursorKind::Arrow);
}

// Pitch and roll receive the same attitudes in the same order; StopCalibration relies on this when
// it uses the pitch count for both.
void CDlgNewCompass::TimerStep() {
    std::vector<Attitude> added;
    const bool came = run_.Poll(&added);
    for (const Attitude& a : added) {
        pitch_.AddPoint(a);
        roll_.AddPoint(a);
    }
    if (timerRunning_ && came) {
        // Any arrival restarts the silence count and takes the notice down; silenceShown_ keeps
        // the notice from being written again on each tick.
        sinceReading_.Restart();
        if (silenceShown_) {
            silenceShown_ = false;
            SetItemText(kResults, "");
        }
    } else if (timerRunning_ && !silenceShown_ && sinceReading_.ElapsedMs() > silenceNoticeMs_) {
        // Without readings the run records nothing: say so rather than let the clock run
        // on over plots that stand still.
        silenceShown_ = true;
        SetItemText(kResults, Localizer::LoadStringUtf8(kNewCompassNoReadingText));
    }
    if (timerRunning_) UpdateTimeLabel(false);
    // StopCalibration kills the timer before the modal warning opens, so no further tick can reach
    // this point and stack up a second warning.
    if (timerRunning_ && run_.LimitReached()) {
        // Computed and stored as a stop by the button, then the warning.
        StopCalibration(true);
        Warn(kNewCompassLimitText, kNewCompassWarningCaption);
    }
}

void CDlgNewCompass::OnTimer(int id) {
    // The flag also drops a tick that was already queued when the timer was killed.
    if (id == kTimerId && timerRunning_) TimerStep();
}

// With a duration, shows the length recorded by the engine, for a finished or loaded calibration;
// otherwise the running time of the current run.
void CDlgNewCompass::UpdateTimeLabel(bool withDuration) {
    std::u16string time;
    if (withDuration) {
        if (!run_.Engine()) return;
        time = FormatCalibrationDuration(run_.Engine()->Duration());
    } else {
        // At most once a second.
        const int64_t now = NowMs();
        // After an update at 5000 ms, a tick at 5900 is skipped and one at 6000 is shown.
        if (lastTimeUpdateMs_ >= 0 && now - lastTimeUpdateMs_ < 1000) return;
        lastTimeUpdateMs_ = now;
        time = FormatElapsedTime(run_.ElapsedMs());
    }
    SetItemText(kTime, Localizer::LoadStringUtf8(kTimeCaption) + ": " + Utf16ToUtf8(time));
}

// Ends the run in every case; compute is false when the dialog is closing and no result is wanted.
// The timer and its flag go first, so no tick polls the run while it is being stopped.
void CDlgNewCompass::StopCalibration(bool compute) {
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassStartCaption));
    SetCursor(ui::CursorKind::Wait);
    KillTimer(kTimerId);
    timerRunning_ = false;
    // The notice speaks of a run under way.
    if (silenceShown_) SetItemText(kResults, "");
    silenceShown_ = false;
    const NewCompassStop stop = run_.Stop(compute);
    // The samples still queued are plotted as well.
    if (CalibrationEngine* engine = run_.Engine()) {
        const auto& raw = engine->RawAttitudes();
        // Starts at the number of points already plotted: with 120 plotted and 125 recorded,
        // entries 120 to 124 are added. This holds only while there is one point for each recorded
        // attitude.
        for (size_t i = pitch_.Points().size(); i < raw.size(); ++i) {
            pitch_.AddPoint(raw[i]);
            roll_.AddPoint(raw[i]);
        }
    }
    SetCursor(ui::CursorKind::Arrow);
    // The Start caption set above stays unless a case replaces it with Repeat. Closing reads OK
    // for the outcomes that got as far as a solution attempt worth repeating or keeping.
    switch (stop) {
        case NewCompassStop::kStopped: return;
        case NewCompassStop::kNoUsable: Warn(kScoreText, kNewCompassCaption); return;
        case NewCompassStop::kNoNumber:
            SetItemText(kClose, Localizer::LoadStringUtf8(kOkCaption));
            SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassRepeatCaption));
            Warn(kScoreText, kNewCompassCaption);
            return;
        case NewCompassStop::kStoreFailed:
            SetItemText(kClose, Localizer::LoadStringUtf8(kOkCaption));
            SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassRepeatCaption));
            return;
        case NewCompassStop::kSendFailed:
            SetItemText(kClose, Localizer::LoadStringUtf8(kOkCaption));
            SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassRepeatCaption));
            // The figures go up before the warning, since the message box is modal and the user
            // should see them behind it.
            ShowResults();
            Warn(kSendText, kNewCompassCompassCaption);
            return;
        case NewCompassStop::kStored:
            SetItemText(kClose, Localizer::LoadStringUtf8(kOkCaption));
            ShowResults();
            SetItemText(kStartStop, Localizer::LoadStringUtf8(kNewCompassStartCaption));
            EnableItem(kZoom, true);
            return;
    }
}

// Shows the engine's solution, whether it was just computed, stored earlier or loaded from a file.
// Needs both an engine and created plots; without either it leaves the screen alone.
void CDlgNewCompass::ShowResults() {
    CalibrationEngine* engine = run_.Engine();
    if (!engine || !plotsMade_) return;
    SetItemText(kPitchRange, Range(engine->PitchMin(), engine->PitchMax()));
    SetItemText(kRollRange, Range(engine->RollMin(), engine->RollMax()));
    pitch_.SetData(engine);
    roll_.SetData(engine);
    error_.SetData(engine);
    // A zero duration means there is none to show, so the time label is left as it is.
    if (engine->Duration() != 0) UpdateTimeLabel(true);
    EnableItem(kZoom, true);
    const double error = engine->GetCurrentSolution().calibrationError;
    // An error that is not a number compares false, so it gets the recommendations for a result
    // that did not pass.
    SetItemText(kResults, Utf16ToUtf8(CompassRecommendations(error <= kNewCompassPassError)));
}

// A file that cannot be loaded returns false before the dialog is touched. One whose error is not
// a number gives a warning, but its plots and figures are still shown.
bool CDlgNewCompass::LoadCalibration(const std::string& path) {
    if (!run_.LoadFile(path)) return false;
    if (std::isnan(run_.Engine()->GetCurrentSolution().calibrationError))
        Warn(kScoreText, kNewCompassCaption);
    SetText(path);
    // The plots are missing here when the set-up failed at the gate.
    if (!plotsMade_) CreatePlots();
    ShowResults();
    return true;
}

void CDlgNewCompass::OnView() {
    ui::OpenFileOptions options;
    options.title = "CCAL Files";
    options.filter = "CCAL Files (*.ccal)|*.ccal|";
    if (mode_ == kReview) options.initialFolder = reviewFolder_;
    const std::vector<std::string> files = ui::AskOpenFileNames(this, options);
    // An empty list means that nothing was chosen; otherwise only the first file is loaded.
    if (!files.empty()) LoadCalibration(files.front());
}

// A run under way is stopped without computing a result. The dialog ends with kIdCancel even after
// a stored calibration, so the return code does not tell whether one was made.
void CDlgNewCompass::CloseDialog() {
    if (timerRunning_) StopCalibration(false);
    EndDialog(ui::kIdCancel);
}

void CDlgNewCompass::OnClose() { CloseDialog(); }

// Kills the timer as well, because the window can be destroyed without passing through
// CloseDialog.
void CDlgNewCompass::OnDestroy() {
    KillTimer(kTimerId);
    timerRunning_ = false;
    // The plots forget the engine before it goes with the run.
    pitch_.SetData(nullptr);
    roll_.SetData(nullptr);
    error_.SetData(nullptr);
    // Only live mode calls OpenStored at set-up, so only live mode releases the run.
    if (mode_ == kLive) run_.Release();
}

}  // namespace tessaro

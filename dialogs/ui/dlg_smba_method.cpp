/*
 * Takes an SMBA moving-bed test from its criteria to its verdict. One dialog asks for the seconds
 * per station and the number of stations. The live dialog drives a MovingBedTestRun from a window
 * timer and, when a station's results are due, opens a modal result dialog whose answer decides
 * whether the test goes on. The last dialog lists and plots the analysed files together. Both
 * result dialogs reprocess the transect before they compute, then read session_.smbaCalculator,
 * whose metric figures are scaled for display only.
 */
#include "dialogs/ui/dlg_smba_method.h"

#include <cstdio>
#include <filesystem>

#include "app/ui/application.h"
#include "app/ui/file_opener.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/moving_bed_graphs.h"
#include "measurement/moving_bed_verdict.h"
#include "measurement/session.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/graph.h"
#include "plot/ui/smba_method_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringOk = 25001;
constexpr uint32_t kStringCancel = 25002;
constexpr uint32_t kSmbaStringStart = 25157;
constexpr uint32_t kSmbaStringStop = 25162;
constexpr uint32_t kSmbaStringClose = 25008;
constexpr uint32_t kSmbaStringContinue = 26393;
constexpr uint32_t kStringInterval = 27102;
constexpr uint32_t kStringRequired = 27103;
constexpr uint32_t kStringCompleted = 27104;
constexpr uint32_t kStringStartStation = 27148;
constexpr uint32_t kStringCloseEarly = 27149;
constexpr uint32_t kStringStopEarly = 27150;
constexpr uint32_t kStringContinueEarly = 27151;
constexpr uint32_t kStringGoToStation = 27152;
constexpr uint32_t kStringAddStation = 27153;
constexpr uint32_t kStringOpenAdditional = 27154;
constexpr uint32_t kStringComplete = 27155;
constexpr uint32_t kStringFileName = 27158;
constexpr uint32_t kStringSelectFiles = 27233;
constexpr uint32_t kStringTessaroFiles = 27234;

std::string SmbaText(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// Whatever is not the Yes button counts as No, so an early stop, close or cancel needs a clear
// Yes.
bool Yes(ui::Window* owner, uint32_t text) {
    return LocalizerUi::MessageBoxFromStrings(owner, text, moving_bed_text::kWarningCaption,
                                              ui::kMbYesNo | ui::kMbIconWarning) == ui::kIdYes;
}

// Display factor of the SMBA dialogs: the catalogue's velocity conversion, or by the
// unit system alone when the catalogue has no velocity parameter.
double Factor(const ParameterCatalog& catalog) {
    double factor = 1.0;
    // The one factor serves lengths as well as speeds, because seconds are the same in both
    // systems. With 3.28084 feet to the metre, 1.5 m/s is shown as 4.92 ft/s.
    if (!MovingBedDisplayFactor(catalog, &factor))
        factor = catalog.UnitSystem() == kUnitsEnglish ? 3.28084 : 1.0;
    return factor;
}

// The six result captions with their units (metric when the unit system is 1).
std::vector<std::string> ResultCaptions(const ParameterCatalog& catalog) {
    const bool metric = catalog.UnitSystem() == kUnitsMetric;
    const std::string length = metric ? " (m)" : " (ft)", speed = metric ? " (m/s)" : " (ft/s)";
    // This order is shared with the values in ShowResults and the cells in AddThisFile. A caption
    // moved here alone would name the wrong figure.
    return {SmbaText(27159) + length, SmbaText(27160) + " (sec)", SmbaText(27161) + speed,
            SmbaText(27162) + speed,  SmbaText(27163) + length,   SmbaText(27164) + " (%)"};
}

std::string Fixed(double value, int decimals) {
    // snprintf cuts a text that does not fit rather than writing past the buffer. Fixed(1.23456,
    // 3) gives 1.235.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

// ---- criteria ----

DlgSmbaCriteria::~DlgSmbaCriteria() { Destroy(); }

ui::DialogTemplate DlgSmbaCriteria::Template() {
    ui::DialogTemplate t;
    t.caption = "SMBA Criteria";
    t.cx = 180;
    t.cy = 66;
    // The controls start without text; OnInitDialog fills them from the string table and from the
    // present criteria.
    t.items = {
        {ui::ControlKind::Static, kSecondsLabel, 8, 10, 100, 8, ""},
        {ui::ControlKind::Edit, kSeconds, 112, 8, 60, 12, ""},
        {ui::ControlKind::Static, kStationsLabel, 8, 26, 100, 8, ""},
        {ui::ControlKind::Edit, kStations, 112, 24, 60, 12, ""},
        {ui::ControlKind::DefButton, kOk, 36, 46, 50, 14, ""},
        {ui::ControlKind::Button, kCancel, 94, 46, 50, 14, ""},
    };
    return t;
}

bool DlgSmbaCriteria::OnInitDialog() {
    CenterOnParent();
    SetItemText(kSeconds, std::to_string(seconds_));
    SetItemText(kStations, std::to_string(stations_));
    SetItemText(kSecondsLabel, SmbaText(kStringInterval));
    SetItemText(kStationsLabel, SmbaText(kStringRequired));
    SetItemText(kOk, SmbaText(kStringOk));
    SetItemText(kCancel, SmbaText(kStringCancel));
    return true;
}

bool DlgSmbaCriteria::OnCommand(int id, int code) {
    if (id == kOk) {
        // Both numbers are read into locals first, so an entry that is refused or withdrawn leaves
        // seconds_ and stations_ as they were.
        const int32_t seconds = int32_t(Localizer::ReadNumber(Utf8ToUtf16(GetItemText(kSeconds))));
        const int32_t stations =
            int32_t(Localizer::ReadNumber(Utf8ToUtf16(GetItemText(kStations))));
        // A refused entry keeps the dialog open after its message, and a doubtful one goes on only
        // with a Yes. Both breaks lead to the storing below.
        switch (CheckSmbaCriteria(seconds, stations)) {
            case SmbaCriteriaCheck::kRefused:
                LocalizerUi::MessageBoxFromStrings(this, moving_bed_text::kSmbaCriteriaBelowOne,
                                                   moving_bed_text::kInvalidEntryCaption,
                                                   ui::kMbOk | ui::kMbIconWarning);
                return true;
            case SmbaCriteriaCheck::kAsk:
                if (!Yes(this, moving_bed_text::kSmbaShortInterval)) return true;
                break;
            case SmbaCriteriaCheck::kAccepted: break;
        }
        seconds_ = seconds;
        stations_ = stations;
        EndDialog(ui::kIdOk);
        return true;
    }
    if (id == kCancel || id == ui::kIdCancel) {
        // Cancelling is confirmed too; after a No the dialog stays open with the entries
        // untouched.
        if (Yes(this, moving_bed_text::kSmbaCancelQuestion)) EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

// ---- the station's results ----

CDlgSmbaMethodRealTimeResults::~CDlgSmbaMethodRealTimeResults() { Destroy(); }

ui::DialogTemplate CDlgSmbaMethodRealTimeResults::Template() {
    ui::DialogTemplate t;
    t.caption = "SMBA Method Results";
    t.cx = 300;
    t.cy = 176;
    // Label and value ids alternate from kFirstLabel. Row i = 2 has its label at +4 and its edit
    // at +5, at y = 40 and 38. ShowResults and OnInitDialog rely on the same numbering.
    for (int i = 0; i < 6; ++i) {
        t.items.push_back(
            {ui::ControlKind::Static, kFirstLabel + 2 * i, 8, 10 + 15 * i, 160, 8, ""});
        t.items.push_back({ui::ControlKind::Edit, kFirstLabel + 1 + 2 * i, 172, 8 + 15 * i, 60, 12,
                           "", ui::kStyleVisible | ui::kCtlReadOnly | ui::kCtlRight});
    }
    t.items.push_back({ui::ControlKind::Static, kVerdict, 8, 100, 284, 48, ""});
    t.items.push_back({ui::ControlKind::DefButton, kContinue, 40, 154, 100, 14, ""});
    t.items.push_back({ui::ControlKind::Button, kNext, 160, 154, 100, 14, ""});
    return t;
}

void CDlgSmbaMethodRealTimeResults::ShowResults() {
    app_.ShowStatusById(moving_bed_text::kProcessingSamples, false, false, false);
    // Reprocessing must come before ComputeSmbaResult, so that the figures rest on the transect's
    // reprocessed state.
    session_.Transect().Reprocess(false, false);
    app_.StatusDialog().Dialog().Hide(false);
    session_.ComputeSmbaResult();
    // An empty name and index -1 mark a result that belongs to no file. It is shown and logged
    // here but not added to the application's list of analysed results.
    const SmbaResult r = SmbaResult::FromCalculator({}, -1, session_.smbaCalculator);
    const double f = Factor(catalog_);
    // The duration and the error in percent stay unscaled, since their units do not change with
    // the unit system.
    const double values[] = {r.distanceUpstream * f,  r.duration,      r.meanMovingBedVelocity * f,
                             r.meanWaterVelocity * f, r.meanRange * f, r.potentialError};
    // Row 1 is the duration, shown without decimals; the other five rows get two.
    for (int i = 0; i < 6; ++i)
        LocalizerUi::SetDlgItemLocalNumber(*this, kFirstLabel + 1 + 2 * i, values[i],
                                           i == 1 ? 0 : 2, catalog_.GetLocalizer());
    SetItemText(kVerdict, SmbaText(SmbaVerdictText(r.potentialError)));
    // The figures in the log as well, so that a run without a person has them.
    Log(LogLevel::Info, "smba", "SMBA station result: moving-bed velocity %s m/s over %s s",
        PlainNumber(r.meanMovingBedVelocity).c_str(), PlainNumber(r.duration).c_str());
}

bool CDlgSmbaMethodRealTimeResults::OnInitDialog() {
    CenterOnParent();
    ShowResults();
    SetText(SmbaText(moving_bed_text::kSmbaMethod));
    const std::vector<std::string> captions = ResultCaptions(catalog_);
    for (int i = 0; i < 6; ++i) SetItemText(kFirstLabel + 2 * i, captions[size_t(i)]);
    SetItemText(kContinue, SmbaText(kSmbaStringContinue));
    // With 2 of 5 stations completed the button names station 3. Once the required number is
    // reached it offers an additional station instead, but its answer to the caller stays the
    // same.
    SetItemText(
        kNext, completed_ >= required_
                   ? SmbaText(kStringAddStation)
                   : Localizer::LoadStringUtf8(kStringGoToStation, std::to_string(completed_ + 1)));
    return true;
}

void CDlgSmbaMethodRealTimeResults::OnDestroy() { app_.StatusDialog().Dialog().Hide(true); }

bool CDlgSmbaMethodRealTimeResults::OnCommand(int id, int code) {
    if (id != kContinue && id != kNext) return Dialog::OnCommand(id, code);
    // Both buttons fetch the summaries before the dialog ends, so this is done before TimerTick
    // starts another station or closes the run. Without a connection there is nothing to fetch
    // from.
    if (session_.IsConnected())
        session_.FetchSummaries(app_.Transects(1), &app_.StatusBridge(), true);
    // TimerTick reads this answer. kIdOk asks to leave the measuring, while kIdCancel asks for
    // another station and so does not cancel anything here.
    EndDialog(id == kContinue ? ui::kIdOk : ui::kIdCancel);
    return true;
}

// ---- the live test ----

CDlgSmbaMethod::CDlgSmbaMethod(Application& app, Session& session, IStatusHandler* status,
                               ParameterCatalog& catalog, int32_t seconds, int32_t stations)
    : app_(app), session_(session), catalog_(catalog),
      run_(session, status, MovingBedTest::kSmba, seconds), stations_(stations) {
    // TimerTick opens the results dialog only through this function object and acts on the kIdOk
    // or kIdCancel it returns. It holds this, so it must not be called after the dialog object is
    // gone.
    runResults = [this](ui::Window* owner, int32_t completed, int32_t required) {
        CDlgSmbaMethodRealTimeResults results(app_, session_, catalog_, completed, required);
        return results.Run(owner);
    };
}

// Destroying the window here, while the object is still whole, means that an OnDestroy called on
// the way is this class's own. From the base destructor a virtual call would no longer reach it.
CDlgSmbaMethod::~CDlgSmbaMethod() { Destroy(); }

ui::DialogTemplate CDlgSmbaMethod::Template() {
    ui::DialogTemplate t;
    t.caption = "SmbaMethod";
    t.cx = 437;
    t.cy = 330;
    t.items = {
        {ui::ControlKind::Static, kStatus, 52, 6, 200, 30, ""},
        {ui::ControlKind::DefButton, kStartStop, 260, 14, 80, 14, ""},
        {ui::ControlKind::Button, kClose, 352, 14, 80, 14, ""},
        {ui::ControlKind::Frame, kTrackFrame, 4, 44, 428, 127, "", 0},
        {ui::ControlKind::Frame, kContourFrame, 4, 176, 429, 136, "", 0},
    };
    return t;
}

bool CDlgSmbaMethod::OnInitDialog() {
    CenterOnParent();
    SetItemText(kClose, SmbaText(kSmbaStringClose));
    DisplaySettings& display = catalog_.GetDisplaySettings();
    TabWindowLayout& tab = display.GetTabWindowLayout(kLayoutId);
    // The two ids, made from kLayoutId with 0x50 and with 0x20, give the track and the contour
    // graph separate layouts within one tab.
    GraphLayout& trackLayout = tab.GetGraphLayout(kLayoutId | 0x50, 10000, 10000, 10000, 10000, -2);
    GraphLayout& contourLayout =
        tab.GetGraphLayout(kLayoutId | 0x20, display.xAxisParameter, 10059, 10000, 10084, 0);
    // Both graphs are handed the address of this member, so it is set before they are made and has
    // to stay in place while they exist.
    font_ = PlotFont(catalog_.GraphFont());
    track_ = MakeTestGraph<TrackHandler>(*this, kTrackFrame, &font_, catalog_, "Track", true,
                                         trackLayout, 0, session_);
    track_->AddCatalogTracks();
    contour_ = MakeTestGraph<ContourHandler>(*this, kContourFrame, &font_, catalog_, "Contour",
                                             true, contourLayout, 4, session_);

    // The countdown ring, top left.
    ring_.colours = {ui::Color(0xFFFFFFFFu), ui::Color(0xFFDCDCDCu), ui::Color(0xFF0000FFu),
                     ui::Color(0xFF0000FFu)};
    ring_.Create(this, {4, 4, 68, 68}, TimerWindow::kWindowName,
                 ui::kStyleChild | ui::kStyleVisible);
    // Until the run reports its first countdown, the ring shows none of the interval remaining.
    ring_.SetCountdown(0, run_.Seconds());
    // The callbacks are in place before run_.Open, so that whatever it reports while opening
    // reaches the window. They hold this and are tied to the dialog's lifetime.
    run_.onCountdown = [this](int32_t remaining, int32_t total) {
        ring_.SetCountdown(remaining, total);
    };
    run_.onPcFile = [this](const std::string& name) { SetText(name); };
    UpdateStatus();
    run_.Open(int32_t(Handle()));
    FollowTimer();
    return true;
}

void CDlgSmbaMethod::UpdateStatus() {
    std::string text;
    // Values and labels are paired by position and must be changed together.
    const int32_t values[] = {run_.Seconds(), stations_, run_.StationsCompleted()};
    const uint32_t labels[] = {kStringInterval, kStringRequired, kStringCompleted};
    for (int i = 0; i < 3; ++i)
        text += SmbaText(labels[i]) + " = " + std::to_string(values[i]) + "\n";
    SetItemText(kStatus, text);
    // While a station runs, the button has to keep the stop text that OnCommand gave it. Otherwise
    // it names the next station: with 2 completed, station 3.
    if (!run_.Running())
        SetItemText(kStartStop,
                    Localizer::LoadStringUtf8(kStringStartStation,
                                              std::to_string(run_.StationsCompleted() + 1)));
}

void CDlgSmbaMethod::OnDestroy() {
    KillTimer(MovingBedTestRun::kTimerId);
    // The flag is cleared with the timer, so that it does not claim a timer the window no longer
    // has. The graphs were built in this window and are released along with it.
    timer_ = false;
    track_.reset();
    contour_.reset();
}

// Brings the window's timer in line with the run, with timer_ as the record of its state. It has
// to follow each step that can change the run: opening, starting, stopping, closing and every
// tick. StopTest leaves this call to its callers.
void CDlgSmbaMethod::FollowTimer() { FollowRunTimer(*this, run_, &timer_); }

void CDlgSmbaMethod::StopTest(bool ask) {
    // A No returns before run_.Stop, so the station simply runs on. Close passes false, which
    // keeps this question from following its own.
    if (ask && run_.StopNeedsQuestion() && !Yes(this, kStringStopEarly)) return;
    run_.Stop();
    app_.StatusDialog().Dialog().Hide(true);
    UpdateStatus();
}

void CDlgSmbaMethod::OnTimer(int id) {
    if (id == MovingBedTestRun::kTimerId) TimerTick();
}

void CDlgSmbaMethod::TimerTick() {
    // Taken before OnTimer, which may end the station itself; comparing the two states reveals
    // that change.
    const bool wasRunning = run_.Running();
    const MovingBedTestRun::Tick tick = run_.OnTimer(int32_t(Handle()));
    if (wasRunning && !run_.Running()) UpdateStatus();  // the station stopped by itself
    if (tick == MovingBedTestRun::Tick::kResultsDue) {
        // The timer is brought in line before the modal dialog opens. Messages are still handled
        // while that dialog is up, so a timer left running could enter TimerTick again.
        FollowTimer();
        UpdateStatus();
        const int answer = runResults(this, run_.StationsCompleted(), stations_);
        bool end = false;
        if (answer == ui::kIdOk) {
            // kIdOk decides anew whether to leave and therefore drops an earlier request to close.
            // With 3 of 5 stations completed the user is asked, and a No lets the test go on; with
            // 5 of 5 it ends without a question.
            closeRequested_ = false;
            end = run_.StationsCompleted() >= stations_ || Yes(this, kStringContinueEarly);
        }
        // The run learns whether another station follows before it may be closed below.
        run_.AfterResults(!end);
        // A close requested during the station takes effect here, after its results were shown,
        // unless kIdOk dropped it above.
        if (end || closeRequested_) {
            closeRequested_ = false;
            run_.Close();
            FollowTimer();
            // Both ways out of this dialog end with kIdCancel, so the return value does not tell
            // whether the required stations were completed.
            EndDialog(ui::kIdCancel);
            return;
        }
    }
    FollowTimer();
}

void CDlgSmbaMethod::Close() {
    if (run_.StationsCompleted() < stations_ && !Yes(this, kStringCloseEarly)) return;
    // A running station is only stopped here and the dialog stays open. Its results become due on
    // a later tick, and TimerTick then shows them and carries out the close, which is why the
    // timer is followed before returning.
    if (run_.Running()) {
        StopTest(false);
        closeRequested_ = true;
        FollowTimer();
        return;
    }
    run_.Close();
    FollowTimer();
    EndDialog(ui::kIdCancel);
}

bool CDlgSmbaMethod::OnCommand(int id, int code) {
    switch (id) {
        case kStartStop:
            if (run_.Running()) {
                StopTest(true);
            } else {
                // The stop text is set here because UpdateStatus leaves the button alone while a
                // station runs.
                run_.Start();
                SetItemText(kStartStop, SmbaText(kSmbaStringStop));
            }
            FollowTimer();
            return true;
        case kClose:
        case ui::kIdCancel: Close(); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- the analysis ----

CDlgSmbaMethodResults::CDlgSmbaMethodResults(Application& app, Session& session,
                                             ParameterCatalog& catalog, int windowIndex)
    : app_(app), session_(session), catalog_(catalog), windowIndex_(windowIndex) {}

CDlgSmbaMethodResults::~CDlgSmbaMethodResults() { Destroy(); }

ui::DialogTemplate CDlgSmbaMethodResults::Template() {
    ui::DialogTemplate t;
    t.caption = "SMBA Method Results";
    t.cx = 545;
    t.cy = 310;
    t.items = {
        {ui::ControlKind::Frame, kListFrame, 4, 4, 537, 87, "", 0},
        {ui::ControlKind::ListView, kList, 4, 4, 537, 87, ""},
        {ui::ControlKind::Static, kVerdict, 4, 96, 537, 32, ""},
        {ui::ControlKind::Frame, kPlotFrame, 4, 132, 537, 153, "", 0},
        {ui::ControlKind::Button, kOpenAdditional, 150, 290, 110, 14, ""},
        {ui::ControlKind::DefButton, kComplete, 285, 290, 110, 14, ""},
    };
    return t;
}

bool CDlgSmbaMethodResults::OnInitDialog() {
    CenterOnParent();
    TabWindowLayout& tab = catalog_.GetDisplaySettings().GetTabWindowLayout(kLayoutId);
    GraphLayout& layout = tab.GetGraphLayout(kLayoutId | 0x90, 10000, 10000, 10000, 10000, -2);
    layout.legendPos = 2;  // top right
    font_ = PlotFont(catalog_.GraphFont());
    graph_ = std::make_unique<SmbaMethodGraphHandler>();
    if (std::unique_ptr<IGraph> graph = CreateGraph(this, &font_, false)) {
        graph->SetText(SmbaMethodGraphHandler::kWindowText);
        graph->ShowRightYAxis(false);
        ui::Rect r = GetItemRect(kPlotFrame);
        // One unit in from each side keeps the graph from covering the frame's edge.
        r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
        graph->Move(r);
        // The handler takes over the graph window here, so the local pointer is empty afterwards
        // and all settings on it come before.
        graph_->CreateLayers(&catalog_, std::move(graph));
    }
    graph_->SetLayout(&layout);

    // Seven equal columns hold the file name and six results. A list 700 wide gives 100 to each,
    // and a remainder of up to 6 stays unused at the right.
    const int width = GetItemRect(kList).Width() / 7;
    InsertColumn(kList, 0, SmbaText(kStringFileName), width);
    const std::vector<std::string> captions = ResultCaptions(catalog_);
    for (int i = 0; i < 6; ++i) InsertColumn(kList, i + 1, captions[size_t(i)], width);
    // Needs the columns and the graph handler made above, since it fills rows and adds a series
    // for each result.
    AddThisFile();
    SetText(SmbaText(moving_bed_text::kSmbaMethod));
    SetItemText(kOpenAdditional, SmbaText(kStringOpenAdditional));
    SetItemText(kComplete, SmbaText(kStringComplete));
    return true;
}

void CDlgSmbaMethodResults::AddThisFile() {
    app_.ShowStatusById(moving_bed_text::kProcessingSamples, false, false, false);
    session_.Transect().Reprocess(false, false);
    app_.StatusDialog().Dialog().Hide(false);
    session_.ComputeSmbaResult();
    SmbaResultList& analysed = app_.SmbaResults();
    // The list belongs to the application, not to this dialog, so results added in earlier runs of
    // the dialog are still in it and are shown with the new one.
    analysed.Add(
        SmbaResult::FromCalculator(app_.smbaFileName, windowIndex_, session_.smbaCalculator));

    const double f = Factor(catalog_);
    // The table is written anew from the whole list, so that the rows match the list after the
    // addition.
    DeleteAllRows(kList);
    for (int i = 0; i < analysed.GetCount(); ++i) {
        const SmbaResult& r = analysed[i];
        const int row = InsertRow(kList, i, r.name);
        // Cell c goes to column c + 1, after the file name. The cast cuts the duration to whole
        // seconds, so 312.9 is listed as 312.
        const std::string cells[] = {Fixed(r.distanceUpstream * f, 3),
                                     std::to_string(int(r.duration)),
                                     Fixed(r.meanMovingBedVelocity * f, 3),
                                     Fixed(r.meanWaterVelocity * f, 3),
                                     Fixed(r.meanRange * f, 3),
                                     Fixed(r.potentialError, 2)};
        for (int c = 0; c < 6; ++c) SetRowText(kList, row, c + 1, cells[c]);
        graph_->AddSeries(r.series, i == 0, Utf8ToUtf16(r.name));
    }
    // The verdict is drawn from all analysed files together, not from the one just added.
    SetItemText(kVerdict, SmbaText(MarkSmbaRecommendations(analysed)));
}

void CDlgSmbaMethodResults::OnDestroy() { graph_.reset(); }

void CDlgSmbaMethodResults::OpenAdditionalFile() {
    // The folder is kept under the file opener's own node and key, so a folder chosen here becomes
    // its default as well.
    VexLib::CollectionRef node = app_.Settings().Root().GetNode(FileOpener::kFilesNode);
    const std::string folder =
        node.GetValue(FileOpener::kDefaultPathKey, VexLib::Variant::Text("")).ToText();
    const std::string filter = FileOpener::kDataFilter;
    ui::OpenFileOptions ask;
    ask.title = SmbaText(kStringSelectFiles);
    // The filter's text up to the first bar goes into the localized name, and the rest is appended
    // unchanged: from "Data|*.abc" come "Data" and "|*.abc". The filter must contain a bar,
    // because substr throws when find has found none.
    ask.filter =
        Localizer::LoadStringUtf8(kStringTessaroFiles, filter.substr(0, filter.find('|'))) +
        filter.substr(filter.find('|'));
    ask.initialFolder = folder;
    const std::vector<std::string> chosen = ui::AskOpenFileNames(this, ask);
    // An empty list means that nothing was chosen; the stored folder and nextFile_ stay as they
    // were. Otherwise only the first name is used.
    if (chosen.empty()) return;
    std::string chosenFolder = std::filesystem::path(chosen.front()).parent_path().string();
    // parent_path gives "/data/run" for "/data/run/a.abc", and the slash is put back before
    // storing. The root already ends in one and gets no second.
    if (!chosenFolder.empty() && chosenFolder.back() != '/') chosenFolder += '/';
    node.SetValue(FileOpener::kDefaultPathKey, VexLib::Variant::Text(chosenFolder));
    nextFile_ = chosen.front();
    // The refusal is the id of the message to show, with 0 for an acceptable file. The folder and
    // nextFile_ are already set by now, so nextFile_ counts only when the dialog ends with kIdOk.
    if (const uint32_t refusal = SmbaFileRefusal(nextFile_, app_.SmbaResults())) {
        LocalizerUi::MessageBoxFromStrings(this, refusal, moving_bed_text::kWarningCaption,
                                           ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    EndDialog(ui::kIdOk);
}

bool CDlgSmbaMethodResults::OnCommand(int id, int code) {
    switch (id) {
        case kOpenAdditional: OpenAdditionalFile(); return true;
        case kComplete:
        // Completing ends with kIdCancel, because kIdOk is reserved for going on with the file in
        // nextFile_.
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro

/*
 * Runs a compass calibration dialog in two forms, a full one with statistics and a utilities one
 * with fewer graphs. Start opens a run through run_ and sets a timer; each tick polls a reading,
 * turns the roses and updates values, graphs and seconds, until Stop, Close or the limit ends the
 * run and its result is shown. The full form also has a review mode, where the start button leads
 * to ReviewCalibrationLog instead. The form and mode are fixed at construction, and the template
 * passed to the dialog must match the form, as the control ids differ. The free functions at the
 * end keep no state of their own.
 */
#include "dialogs/ui/dlg_compass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/graph_catalog.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/message_box.h"
#include "plot/plot_font.h"
#include "plot/ui/graph.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr char kCompassDlgLogTag[] = "compass-dialog";
// Factor from radians to degrees: 0.1 becomes about 5.73.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;
constexpr const char* kDegreeSign = "\xC2\xB0";
// The last second of a run at which the bar does not blink yet.
constexpr uint32_t kLastSteadySecond = 110;

// Strings of the dialog.
constexpr uint32_t kCompassDlgCaption = 25153;  // "Compass Calibration"
constexpr uint32_t kUseLastText = 26969;        // "Use Last Compass Calibration"
constexpr uint32_t kConnectionText = 25158;     // "Please check the connection and try again"
constexpr uint32_t kConnectionCaption = 25159;
constexpr uint32_t kCompassDlgCompassText = 25160;  // "Compass is not responding"
constexpr uint32_t kCompassDlgCompassCaption = 25161;
constexpr uint32_t kCompassDlgStopCaption = 25162;    // "Stop"
constexpr uint32_t kCompassDlgRepeatCaption = 26395;  // "Repeat"
constexpr uint32_t kLimitText = 27319;                // the 120-second warning
constexpr uint32_t kNoReadingText = 29916;            // the compass sends nothing
constexpr uint32_t kCompassCriteriaCaption = 27759;   // "Criteria"
constexpr uint32_t kCompassOpenCaption = 25312;       // "Open"
constexpr uint32_t kWarningCaption = 27068;
// The order matters: CompassRecommendationsText joins the first three into an opening block and
// makes a paragraph of each of the others.
constexpr uint32_t kRecommendations[] = {27232, 27242, 27243, 27244, 27245, 27246, 27247, 27248};

// The five graphs: graph number in window 513 and the left vertical-axis parameter.
struct GraphRow {
    int32_t graph;
    int32_t parameter;
};
// The row index is also the index into graphs_ and kGraphFrames, and the order of the series in
// ShowSample. The ids are combined with OR, not added: with window 513 (0x201) the pitch row gives
// 0x201 | 0xB1 = 0x2B1, where a sum would give 0x2B2.
constexpr GraphRow kGraphRows[5] = {
    {CDlgCompass::kGraphWindow | 0xA0, 10004},  // heading
    {CDlgCompass::kGraphWindow | 0xB1, 10002},  // pitch
    {CDlgCompass::kGraphWindow | 0xC2, 10003},  // roll
    {CDlgCompass::kGraphWindow | 0xD3, 10015},  // pitch rate of change
    {CDlgCompass::kGraphWindow | 0xE4, 10016},  // roll rate of change
};
constexpr int32_t kAxisNone = 10000;
constexpr const char* kStatLabels[5] = {"Min", "Max", "Mean", "Std Dev", "SDev ROC"};

// Program automation for screenshots: TESSARO_COMPASS_SHOT="<png>@<ms>" presses "Start"
// as soon as the dialog shows, saves the dialog that many milliseconds later and presses
// "Close" (the run is stopped with all its effects); removed once read.
struct CompassShot {
    std::string file;
    int ms = 0;
};

// Returns an empty file name when the variable is missing or malformed, which InstallCompassShot
// takes as nothing to do. "run.png@1500" gives the file run.png and 1500 ms.
CompassShot TakeCompassShot() {
    CompassShot shot;
    const char* value = std::getenv("TESSARO_COMPASS_SHOT");
    if (!value) return shot;
    const std::string text = value;
    unsetenv("TESSARO_COMPASS_SHOT");
    // The last '@' separates the two parts, so the path itself may contain one. An '@' in first
    // place would leave no file name.
    const size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0) return shot;
    int ms = 0;
    const auto r = std::from_chars(text.data() + at + 1, text.data() + text.size(), ms);
    // The number must fill the rest of the text: "run.png@15s" stops at the 's' and is refused, as
    // are "run.png@" and a negative time.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || ms < 0) return shot;
    shot.file = text.substr(0, at);
    shot.ms = ms;
    return shot;
}

void InstallCompassShot(const CompassShot& shot) {
    if (shot.file.empty()) return;
    const ui::DialogHook previous = ui::CurrentDialogHook();
    // The hook works once: it puts the previous hook back before doing anything else, so dialogs
    // opened during the run, such as message boxes, do not start another shot.
    ui::SetDialogHook([shot, previous](ui::Dialog& dialog) {
        // Putting the earlier hook back destroys this one: copies first.
        const CompassShot mine = shot;
        const ui::DialogHook before = previous;
        ui::SetDialogHook(before);
        dialog.ClickItem(CDlgCompass::kStartStop);
        // The condition stays false, so it does not cut the wait short; events keep being handled
        // meanwhile, which lets the calibration timer run.
        ui::Application::Instance()->PumpEvents(mine.ms, nullptr, [] { return false; });
        const bool saved = ui::GrabToPng(dialog, mine.file);
        Log(saved ? LogLevel::Info : LogLevel::Error, kCompassDlgLogTag, "%s %s",
            saved ? "saved" : "could not save", mine.file.c_str());
        dialog.ClickItem(CDlgCompass::kClose);
        // Ends the dialog if the click on Close did not, so the automation does not leave it open.
        if (!dialog.Ended()) dialog.EndDialog(ui::kIdCancel);
    });
}

// The utilities form's graphs: heading, pitch and roll.
constexpr int32_t kUtilitiesGraphParameters[3] = {10004, 10002, 10003};
constexpr uint32_t kCompassDlgStartCaption = 25157;  // "Start"

}  // namespace

void InstallCompassShotFromEnvironment() { InstallCompassShot(TakeCompassShot()); }

std::string CompassRecommendationsText() {
    auto s = [](uint32_t id) { return Localizer::LoadStringUtf8(id); };
    // The second and third strings share a line, and a blank line precedes each string from the
    // fourth on.
    std::string text =
        s(kRecommendations[0]) + "\r\n" + s(kRecommendations[1]) + " " + s(kRecommendations[2]);
    for (size_t i = 3; i < std::size(kRecommendations); ++i)
        text += "\r\n\r\n" + s(kRecommendations[i]);
    return text;
}

CDlgCompass::CDlgCompass(const CompassCalRunContext& run, ParameterCatalog& catalog, int32_t mode)
    : run_(run), catalog_(&catalog), utilities_(false), mode_(mode) {}

namespace {
// Works on its own copy, so the caller's context keeps its form. Whatever form the caller set, the
// run is made a utilities one.
CompassCalRunContext UtilitiesContext(CompassCalRunContext context) {
    context.form = CompassCalForm::kUtilities;
    return context;
}
}  // namespace

// This form sets graphCatalog_ and not catalog_, so methods that use catalog_, such as
// CreateGraphs and ShowSample, belong to the other form. The mode is fixed to kCalibration, which
// keeps the start button from taking the review path.
CDlgCompass::CDlgCompass(const CompassCalRunContext& run, IGraphCatalog& catalog)
    : run_(UtilitiesContext(run)), graphCatalog_(&catalog), utilities_(true), mode_(kCalibration) {}

CDlgCompass::~CDlgCompass() = default;

// Layout of the full form. Controls of both modes are present, some in the same place, and
// OnInitDialog shows those that the mode needs.
ui::DialogTemplate CDlgCompass::Template() {
    ui::DialogTemplate t;
    t.caption = "Compass";
    t.cx = 560;
    t.cy = 338;
    t.style = ui::kStyleCaption | ui::kStyleVisible;
    using K = ui::ControlKind;
    auto add = [&](K kind, int id, int x, int y, int cx, int cy, const std::string& text = {},
                   uint32_t style = ui::kStyleVisible) {
        t.items.push_back({kind, id, x, y, cx, cy, text, style, 0});
    };
    // The roses on their hidden frames, the current values below them.
    for (int i = 0; i < 3; ++i) add(K::Frame, kRoseFrames[i], 7 + i * 105, 7, 100, 100, {}, 0);
    const int valueLabels[3] = {kHeadingLabel, kPitchLabel, kRollLabel};
    const int values[3] = {kHeading, kPitch, kRoll};
    for (int i = 0; i < 3; ++i) {
        // All three labels start as "Heading"; TranslateDialog later gives each the string of its
        // own id.
        add(K::Static, valueLabels[i], 7 + i * 105, 112, 45, 10, "Heading");
        add(K::Static, values[i], 55 + i * 105, 112, 45, 10, {}, ui::kStyleVisible | ui::kCtlRight);
    }
    // The statistics of pitch (left) and roll (right), a light beside each value.
    for (int row = 0; row < 5; ++row) {
        const int y = 128 + row * 12;
        add(K::Static, kPitchStatLabels[row], 7, y, 50, 10, kStatLabels[row]);
        add(K::Static, kPitchStats[row], 60, y, 50, 10, {}, ui::kStyleVisible | ui::kCtlRight);
        // Lights are numbered from kFirstLight: offsets 0 to 4 stand beside the pitch rows and 6
        // to 10 beside the roll rows. Offset 5 and kLastLight sit below them. The loops that hide
        // the lights rely on this one unbroken range.
        add(K::Static, kFirstLight + row, 113, y, 8, 8, {}, 0);
        add(K::Static, kRollStatLabels[row], 165, y, 50, 10, kStatLabels[row]);
        add(K::Static, kRollStats[row], 218, y, 50, 10, {}, ui::kStyleVisible | ui::kCtlRight);
        add(K::Static, kFirstLight + 6 + row, 271, y, 8, 8, {}, 0);
    }
    add(K::Static, kFirstLight + 5, 113, 190, 8, 8, {}, 0);
    add(K::Static, kLastLight, 271, 190, 8, 8, {}, 0);
    // The counted seconds.
    add(K::Progress, kProgress, 7, 202, 240, 10);
    add(K::Static, kSecondsLabel, 252, 202, 63, 10);
    // The result boxes: full width in a run, two halves in a review.
    const uint32_t box = ui::kStyleVisible | ui::kCtlMultiline | ui::kCtlReadOnly;
    add(K::Edit, kResultText, 7, 216, 308, 94, {}, box);
    // The halves cover the area of kResultText: 7 to 159 and 163 to 315, against 7 to 315 for the
    // full box. Showing both kinds at once would make them overlap.
    add(K::Edit, kReviewText, 7, 216, 152, 94, {}, box);
    add(K::Edit, kCriteriaText, 163, 216, 152, 94, {}, box);
    // The time series down the right side.
    for (int i = 0; i < 5; ++i) add(K::Frame, kGraphFrames[i], 322, 7 + i * 61, 231, 58);
    add(K::Button, kUseLast, 7, 317, 130, 14, "Use Last Compass Calibration");
    add(K::Button, kCriteria, 142, 317, 60, 14, "Criteria");
    add(K::DefButton, kStartStop, 398, 317, 75, 14, "Button1");
    add(K::Button, kClose, 478, 317, 75, 14, "&Close");
    return t;
}

// Builds a three-graph layout from the caller's ids. The value labels and the two buttons keep the
// ids of CDlgCompass, so a dialog using this template must handle those.
ui::DialogTemplate CompassThreeGraphTemplate(const CompassThreeGraphIds& ids) {
    ui::DialogTemplate t;
    t.caption = "Compass";
    t.cx = 455;
    t.cy = 333;
    t.style = ui::kStyleCaption | ui::kStyleVisible;
    using K = ui::ControlKind;
    using D = CDlgCompass;
    auto add = [&](K kind, int id, int x, int y, int cx, int cy, const std::string& text = {},
                   uint32_t style = ui::kStyleVisible) {
        t.items.push_back({kind, id, x, y, cx, cy, text, style, 0});
    };
    // The roses on their hidden frames, the current values below them.
    const int valueLabels[3] = {D::kHeadingLabel, D::kPitchLabel, D::kRollLabel};
    for (int i = 0; i < 3; ++i) {
        add(K::Frame, ids.roseFrames[i], 7 + i * 86, 7, 80, 80, {}, 0);
        add(K::Static, valueLabels[i], 7 + i * 86, 92, 40, 10, "Heading");
        add(K::Static, ids.values[i], 47 + i * 86, 92, 40, 10, {},
            ui::kStyleVisible | ui::kCtlRight);
    }
    // The recorded seconds.
    add(K::Progress, ids.progress, 7, 108, 190, 10);
    add(K::Static, ids.secondsLabel, 202, 108, 63, 10);
    // The recommendations, later the result.
    add(K::Edit, ids.resultText, 7, 124, 258, 186, {},
        ui::kStyleVisible | ui::kCtlMultiline | ui::kCtlReadOnly);
    // The heading, pitch and roll graphs down the right side.
    for (int i = 0; i < 3; ++i) add(K::Frame, ids.graphFrames[i], 272, 7 + i * 101, 176, 98);
    add(K::DefButton, D::kStartStop, 293, 314, 75, 14, "Button1");
    add(K::Button, D::kClose, 373, 314, 75, 14, "&Close");
    return t;
}

// Fills the shared layout with the ids that InitUtilities and ValueId use for this form. A changed
// id must be the same in all three places.
ui::DialogTemplate CDlgCompass::UtilitiesTemplate() {
    using U = UtilitiesIds;
    CompassThreeGraphIds ids;
    for (int i = 0; i < 3; ++i) {
        ids.roseFrames[i] = U::kRoseFrames[i];
        ids.graphFrames[i] = U::kGraphFrames[i];
    }
    ids.values[0] = U::kHeading;
    ids.values[1] = U::kPitch;
    ids.values[2] = U::kRoll;
    ids.progress = U::kProgress;
    ids.secondsLabel = U::kSecondsLabel;
    ids.resultText = U::kResultText;
    return CompassThreeGraphTemplate(ids);
}

// The index is 0 for heading, 1 for pitch and 2 for roll; no other value is allowed.
int CDlgCompass::ValueId(int i) const {
    static constexpr int kMoving[3] = {kHeading, kPitch, kRoll};
    static constexpr int kUtilities[3] = {UtilitiesIds::kHeading, UtilitiesIds::kPitch,
                                          UtilitiesIds::kRoll};
    return utilities_ ? kUtilities[i] : kMoving[i];
}

// Prepares the utilities form. The translation comes before the recommendations, and the graphs
// before the first reading, which may already be plotted.
void CDlgCompass::InitUtilities() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCompassDlgCaption);
    CreateUtilitiesGraphs();
    SetItemText(UtilitiesIds::kResultText, CompassRecommendationsText());
    for (size_t i = 0; i < roses_.size(); ++i) {
        CCompassPlotWindow& rose = roses_[i];
        rose.CreateOn(this, GetItemRect(UtilitiesIds::kRoseFrames[i]));
        // The index serves as the rose's mode, so the array order heading, pitch, roll must hold.
        rose.Rose().SetMode(int32_t(i));
        rose.AddHeading(0);
        rose.RedrawAt(0, kCompassRoseScale[i]);
    }
    // The range ends at the limit in seconds, so a count of seconds can be used directly as the
    // bar's position.
    SetRange(UtilitiesIds::kProgress, 0, CompassCalSeconds::kLimit);
    SetPos(UtilitiesIds::kProgress, 0);
    SetItemBarColor(UtilitiesIds::kProgress, ui::Color::Rgb(0, 0, 255));
    ShowItem(UtilitiesIds::kSecondsLabel, false);
    // Recorded as well when a second has already passed since construction.
    ShowReading(run_.AddSample(0, 0, 0), 0, 0, 0);
}

void CDlgCompass::CreateUtilitiesGraphs() {
    font_ = PlotFont(graphCatalog_->GraphFont());
    for (size_t i = 0; i < 3; ++i) {
        std::unique_ptr<IGraph> graph = CreateGraph(this, &font_, false);
        // A failure ends the loop and leaves the remaining graphs null. The calibration still
        // works, as ShowReading tests each one before using it.
        if (!graph) {
            Log(LogLevel::Error, kCompassDlgLogTag, "the plot windows could not be created");
            return;
        }
        graph->SetText(CompassCalTimeSeriesHandler::kWindowText);
        graph->Move(CompassGraphRect(GetItemRect(UtilitiesIds::kGraphFrames[i])));
        auto handler =
            std::make_unique<CompassCalTimeSeriesHandler>(CompassCalGraphOptions::Utilities());
        handler->CreateLayers(graphCatalog_, std::move(graph));
        // Done on the handler's graph after CreateLayers, because the handler has taken over the
        // window by then.
        if (IGraph* g = handler->GetGraph()) PlainCompassGraph(*g);
        graphs_[i] = std::move(handler);
    }
}

// The numbers change with each reading, while the graphs and the seconds follow only when the run
// recorded a sample. This differs from ShowSample, which refreshes its graphs on each call.
void CDlgCompass::ShowReading(bool recorded, double heading, double pitch, double roll) {
    const double values[3] = {heading, pitch, roll};
    // Angles in degrees, with their unit.
    for (int i = 0; i < 3; ++i)
        SetItemText(ValueId(i), CompassLogNumber(values[i], 1) + kDegreeSign);
    if (!recorded) return;
    const CompassCalSeries& s = run_.Series();
    const std::vector<double>* series[3] = {&s.heading, &s.pitch, &s.roll};
    for (size_t i = 0; i < 3; ++i)
        if (graphs_[i]) graphs_[i]->SetValues(*series[i], kUtilitiesGraphParameters[i]);
    // Here the number of recorded samples is shown as the seconds.
    ShowCompassSeconds(*this, UtilitiesIds::kProgress, UtilitiesIds::kSecondsLabel,
                       int32_t(s.Count()));
}

bool CDlgCompass::OnInitDialog() {
    if (utilities_) {
        InitUtilities();
        return true;
    }
    CenterOnParent();
    // Every control takes the string of its id (or nothing): the values, the seconds
    // label and "Use Last Compass Calibration" are thereby emptied.
    LocalizerUi::TranslateDialog(*this, kCompassDlgCaption);
    SetItemText(kUseLast, Localizer::LoadStringUtf8(kUseLastText));
    // Hidden before BuildTitle, which may show it again; in the other order a usable stored
    // calibration would not be offered.
    ShowItem(kUseLast, false);
    BuildTitle();
    CreateGraphs();

    const std::string recommendations = CompassRecommendationsText();
    // A calibration uses the full-width box. A review uses the two halves and the criteria button,
    // and its start button reads "Open".
    if (mode_ == kCalibration) {
        SetItemText(kResultText, recommendations);
        ShowItem(kResultText, true);
        ShowItem(kReviewText, false);
        ShowItem(kCriteriaText, false);
        ShowItem(kCriteria, false);
    } else {
        SetItemText(kReviewText, recommendations);
        ShowItem(kResultText, false);
        ShowItem(kUseLast, false);
        ShowItem(kReviewText, true);
        ShowItem(kCriteriaText, true);
        ShowItem(kCriteria, true);
        SetItemText(kCriteria, Localizer::LoadStringUtf8(kCompassCriteriaCaption));
        SetItemText(kStartStop, Localizer::LoadStringUtf8(kCompassOpenCaption));
    }
    for (int id = kFirstLight; id <= kLastLight; ++id) ShowItem(id, false);
    CreateRoses();
    if (mode_ == kReview) CreateLights();

    SetRange(kProgress, 0, CompassCalSeconds::kLimit);
    SetPos(kProgress, 0);
    SetItemBarColor(kProgress, ui::Color::Rgb(0, 0, 255));
    ShowItem(kSecondsLabel, false);

    // Puts zeros in the value fields and hands the series to the graphs before the first run. The
    // bar and the seconds change only if AddSample reports a counted second.
    ShowSample(run_.AddSample(0, 0, 0), 0, 0, 0);
    // The labels are written again because the translation above has replaced their template
    // texts.
    for (int row = 0; row < 5; ++row) {
        SetItemText(kPitchStatLabels[row], kStatLabels[row]);
        SetItemText(kRollStatLabels[row], kStatLabels[row]);
    }
    return true;
}

void CDlgCompass::BuildTitle() {
    std::string title =
        Localizer::LoadStringUtf8(kCompassDlgCaption) + " - S/N = " + run_.ContextSerial();
    StoredCompassCal stored;
    // Without a stored calibration the title ends after the serial number and the button stays
    // hidden. With one, its time is added, and the button appears only when calibrating and when
    // the stored result passes for this version.
    if (run_.ReadStored(stored)) {
        title += CompassCalTitleTime(stored.time);
        ShowItem(kUseLast,
                 mode_ == kCalibration && StoredCompassCalPasses(stored, run_.ContextVersion()));
        // A review starts from the stored score type and duration.
        if (mode_ == kReview) {
            run_.SetScoreType(stored.scoreType);
            reviewDuration_ = stored.durationSeconds;
        }
    }
    SetText(title);
}

// Builds the graphs of the full form with the catalogue's font and stored layouts. If one window
// cannot be created, the method returns and the remaining entries stay null, which ShowSample
// allows for.
void CDlgCompass::CreateGraphs() {
    font_ = PlotFont(catalog_->Font());
    TabWindowLayout& tab = catalog_->GetDisplaySettings().GetTabWindowLayout(kGraphWindow);
    for (size_t i = 0; i < graphs_.size(); ++i) {
        std::unique_ptr<IGraph> graph = CreateGraph(this, &font_, true);
        if (!graph) {
            Log(LogLevel::Error, kCompassDlgLogTag, "the plot windows could not be created");
            return;
        }
        graph->SetText(CompassCalTimeSeriesHandler::kWindowText);
        graph->ShowRightYAxis(false);
        if (IGraphicsLayer* legend = graph->FindLayer("legendlayer")) legend->SetVisible(false);
        graph->Move(CompassGraphRect(GetItemRect(kGraphFrames[i])));
        auto handler = std::make_unique<CompassCalTimeSeriesHandler>();
        handler->CreateLayers(catalog_, std::move(graph), mode_ == kCalibration);
        if (IGraphicsLayer* legend = handler->GetGraph()->FindLayer("legendlayer"))
            legend->SetVisible(false);
        // The handler gets the address of the layout held by the display settings, not a copy. The
        // graph's parameter goes into the second axis place, and the other axes are given
        // kAxisNone.
        handler->SetLayout(&tab.GetGraphLayout(kGraphRows[i].graph, kAxisNone,
                                               kGraphRows[i].parameter, kAxisNone, kAxisNone, -2));
        graphs_[i] = std::move(handler);
    }
    const CompassLimits limits{limits_[0], limits_[1], limits_[2], limits_[3]};
    for (auto& g : graphs_) {
        if (!g) continue;
        g->rateFlag = 1;  // plotted against the sample number
    }
    // Limits apply to the pitch and roll graphs, at indices 1 and 2 of kGraphRows.
    if (graphs_[1]) graphs_[1]->limits = limits;
    if (graphs_[2]) graphs_[2]->limits = limits;
}

void CDlgCompass::CreateRoses() {
    for (size_t i = 0; i < roses_.size(); ++i) {
        CCompassPlotWindow& rose = roses_[i];
        rose.CreateOn(this, GetItemRect(kRoseFrames[i]));
        rose.Rose().SetMode(int32_t(i));
        // Index 0 is the heading rose, which has no limits.
        if (i > 0) rose.Rose().SetLimits(limits_[0], limits_[1], limits_[2], limits_[3]);
        rose.AddHeading(0);
        rose.RedrawAt(0, kCompassRoseScale[i]);
    }
}

// Clears the sectors of the previous run and then repeats the first drawing of CreateRoses, so a
// new run starts from the same picture as a new dialog.
void CDlgCompass::ResetRoses() {
    for (size_t i = 0; i < roses_.size(); ++i) {
        roses_[i].ResetSectors();
        roses_[i].AddHeading(0);
        roses_[i].RedrawAt(0, kCompassRoseScale[i]);
    }
}

bool CDlgCompass::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    switch (id) {
        case kStartStop: OnStartStop(); return true;
        case kUseLast:
            // Accepts the stored calibration without a new run and ends with kIdOk, whereas
            // closing ends with kIdCancel.
            run_.SetAccepted(true);
            EndDialog(ui::kIdOk);
            return true;
        case kCriteria: OnCriteria(); return true;
        case kClose:
        case ui::kIdCancel: CloseDialog(); return true;
        default: return false;
    }
}

void CDlgCompass::OnClose() { CloseDialog(); }

void CDlgCompass::CloseDialog() {
    // A running calibration is stopped with everything a stop does first.
    if (timerRunning_) StopCalibration();
    EndDialog(ui::kIdCancel);
}

void CDlgCompass::OnStartStop() {
    if (mode_ == kReview) {
        ReviewCalibrationLog();
        return;
    }
    // The check comes before the note, so a refused press is not recorded as the latest click.
    if (!TabletClickAllowed()) return;
    NoteTabletClick();
    if (timerRunning_) StopCalibration();
    else StartCalibration();
}

void CDlgCompass::Warn(uint32_t textId, uint32_t captionId) {
    LocalizerUi::MessageBoxFromStrings(this, textId, captionId, ui::kMbOk | ui::kMbIconWarning);
}

void CDlgCompass::StartCalibration() {
    if (!utilities_) EnableItem(kUseLast, false);
    SetCursor(ui::CursorKind::Wait);
    const CompassCalStart started = run_.Start();
    SetCursor(ui::CursorKind::Arrow);
    // On a failed start the helper has already shown its warning. Returning here leaves the timer
    // unset and timerRunning_ false, so closing the dialog does not try to stop a run.
    if (!CompassCalStarted(*this, started)) return;
    if (!utilities_) ClearStatistics();
    SetTimer(kTimerId, kTimerMs);
    timerRunning_ = true;
    // The silence is measured from the start of this run, not from the last reading of an earlier
    // one.
    sinceReading_.Restart();
    silenceShown_ = false;
    SetItemText(ResultId(), "");
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kCompassDlgStopCaption));
    ResetRoses();
    ShowItem(SecondsId(), true);
}

void CDlgCompass::OnTimer(int id) {
    // timerRunning_ also turns away a tick that still arrives after the run was stopped.
    if (id != kTimerId || !timerRunning_) return;
    double h = 0, p = 0, r = 0;
    if (!run_.Poll(&h, &p, &r)) {
        // Without readings the run records nothing and never reaches its limit: say so
        // rather than stand still.
        if (utilities_ && !silenceShown_ && sinceReading_.ElapsedMs() > silenceNoticeMs_) {
            silenceShown_ = true;
            SetItemText(ResultId(), Localizer::LoadStringUtf8(kNoReadingText));
        }
        return;
    }
    sinceReading_.Restart();
    // Readings have come back, so the notice is removed; the flag also lets it appear again after
    // another silence.
    if (silenceShown_) {
        silenceShown_ = false;
        SetItemText(ResultId(), "");
    }
    // The roses take the angles in radians and turn the signs of pitch and roll themselves, so the
    // raw values go in.
    TurnCompassRoses(roses_, h, p, r);
    // The forms differ in sign. A pitch of 0.1 radians is about 5.7 degrees in the utilities form
    // and -5.7 in the full one.
    if (utilities_) ShowReading(run_.LastSampleCounted(), h * kDegrees, p * kDegrees, r * kDegrees);
    else ShowSample(run_.LastSampleCounted(), h * kDegrees, -p * kDegrees, -r * kDegrees);
    if (run_.LimitReached()) {
        // Stopped before the warning, so the timer is already off while the message box is open.
        StopCalibration();
        Warn(kLimitText, kWarningCaption);
    }
}

void CDlgCompass::ShowSample(bool secondCounted, double heading, double pitch, double roll) {
    const Localizer& localizer = catalog_->GetLocalizer();
    LocalizerUi::SetDlgItemLocalNumber(*this, kHeading, heading, 1, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kPitch, pitch, 1, localizer);
    LocalizerUi::SetDlgItemLocalNumber(*this, kRoll, roll, 1, localizer);
    const CompassCalSeries& s = run_.Series();
    const std::vector<double>* series[5] = {&s.heading, &s.pitch, &s.roll, &s.pitchRate,
                                            &s.rollRate};
    // The order of the series must match kGraphRows, since the index alone connects a series to
    // its graph.
    for (size_t i = 0; i < graphs_.size(); ++i)
        if (graphs_[i]) graphs_[i]->SetValues(*series[i]);
    if (!secondCounted) return;
    ShowCompassSeconds(*this, kProgress, kSecondsLabel, run_.Seconds().Count());
}

// Ends the run and shows its result; the Stop button, closing and the time limit all come through
// here. The timer is stopped and the flag cleared before run_.Stop(), so no tick polls a run that
// is finishing.
void CDlgCompass::StopCalibration() {
    KillTimer(kTimerId);
    timerRunning_ = false;
    SetCursor(ui::CursorKind::Wait);
    const CompassCalStopResult r = run_.Stop();
    SetCursor(ui::CursorKind::Arrow);
    SetItemText(ResultId(), Utf16ToUtf8(r.wide));
    if (utilities_) {
        SetItemText(kStartStop, Localizer::LoadStringUtf8(kCompassDlgStartCaption));
        // The bar's blinking warns that the limit comes near; once stopped it shows
        // only whether the run was long enough (green from the 61st second).
        const uint32_t steady =
            CompassCalSeconds::BarArgb(int32_t(std::min<uint32_t>(r.duration, kLastSteadySecond)));
        // A run of 115 seconds takes the colour of second 110; one of 45 seconds takes its own.
        SetItemBarColor(UtilitiesIds::kProgress, ui::Color(steady));
        return;
    }
    ShowStatistics(r.statistics);
    EnableItem(kUseLast, false);
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kCompassDlgRepeatCaption));
}

// Empties the values and hides the lights of the previous run, so old results do not stand beside
// a new one.
void CDlgCompass::ClearStatistics() {
    for (int id = kFirstLight; id <= kLastLight; ++id) ShowItem(id, false);
    for (int row = 0; row < 5; ++row) {
        SetItemText(kPitchStats[row], "");
        SetItemText(kRollStats[row], "");
    }
}

void CDlgCompass::ShowStatistics(const CompassCalStatistics& st) {
    const CompassAxisStatistics* axes[2] = {&st.pitch, &st.roll};
    const int* ids[2] = {kPitchStats, kRollStats};
    for (int a = 0; a < 2; ++a) {
        // The order must follow kStatLabels, which names the rows.
        const double values[5] = {axes[a]->minimum, axes[a]->maximum, axes[a]->mean,
                                  axes[a]->stdDev, axes[a]->rateStdDev};
        for (int row = 0; row < 5; ++row)
            LocalizerUi::SetDlgItemNumber(*this, ids[a][row], values[row], 2);
    }
}

// Unlike StopCalibration, this computes and shows no result; it only lets go of the run and the
// graphs. CloseDialog has stopped a running calibration before this point.
void CDlgCompass::OnDestroy() {
    KillTimer(kTimerId);
    timerRunning_ = false;
    run_.Release();
    for (auto& g : graphs_) g.reset();
}

// ---- parts every compass calibration dialog uses ----

void TurnCompassRoses(std::array<CCompassPlotWindow, 3>& roses, double heading, double pitch,
                      double roll) {
    // Pitch and roll change sign here, so callers must pass them as they were read.
    const double angles[3] = {heading, -pitch, -roll};
    for (size_t i = 0; i < roses.size(); ++i) {
        roses[i].AddHeading(angles[i]);
        roses[i].RedrawAt(angles[i], kCompassRoseScale[i]);
    }
}

// True means the run has begun; each failure shows a warning and returns false. A failed gate and
// a failed compass share one message.
bool CompassCalStarted(ui::Window& owner, CompassCalStart started) {
    const auto warn = [&](uint32_t text, uint32_t caption) {
        LocalizerUi::MessageBoxFromStrings(&owner, text, caption, ui::kMbOk | ui::kMbIconWarning);
        return false;
    };
    switch (started) {
        case CompassCalStart::kConnectionFailed: return warn(kConnectionText, kConnectionCaption);
        case CompassCalStart::kGateFailed:
        case CompassCalStart::kCompassFailed:
            return warn(kCompassDlgCompassText, kCompassDlgCompassCaption);
        case CompassCalStart::kStarted: break;
    }
    return true;
}

// The same count sets the colour, the position and the label, so the three agree. The bar's range
// must have been set in seconds beforehand.
void ShowCompassSeconds(ui::Window& dialog, int progressId, int labelId, int32_t count) {
    dialog.SetItemBarColor(progressId, ui::Color(CompassCalSeconds::BarArgb(count)));
    dialog.SetPos(progressId, count);
    dialog.SetItemText(labelId, CompassCalSeconds::Label(count));
}

// Leaves the frame's outermost line uncovered on each side: 10 to 110 becomes 11 to 109.
ui::Rect CompassGraphRect(const ui::Rect& frame) {
    return {frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
}

void PlainCompassGraph(IGraph& graph) {
    graph.ShowRightYAxis(false);
    // A graph without a legend layer is left as it is.
    if (IGraphicsLayer* legend = graph.FindLayer("legendlayer")) legend->SetVisible(false);
}

}  // namespace tessaro

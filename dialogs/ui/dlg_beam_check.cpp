/*
 * Drives a BeamCheck from a window timer and shows what it delivers. Begin starts the query for
 * frequencies; each tick calls Tick, adds newly arrived frequencies to the list, passes a finished
 * ping to the graph and reports problems. Toggle, SelectFrequency and Close are the user's ways
 * into the same check. After each of these calls FollowTimer must run, because the check decides
 * the timer interval and with it the caption of the start button.
 */
#include "dialogs/ui/dlg_beam_check.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/message_box.h"
#include "plot/plot_font.h"
#include "plot/ui/graph.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kCaption = 25256;
constexpr uint32_t kSystem = 25095;
constexpr uint32_t kSerial = 25096;
constexpr uint32_t kStart = 25260;
constexpr uint32_t kStop = 25261;
constexpr uint32_t kSelectFrequency = 25258;
constexpr uint32_t kSelectFrequencyCaption = 25259;
constexpr uint32_t kCheckConnection = 25158;
constexpr uint32_t kConnectionError = 25159;
constexpr uint32_t kNoBeamCheck = 25262;

}  // namespace

std::string BeamCheckSystemLine(const std::string& model, const std::string& version,
                                const std::string& serial) {
    // Only the opening bracket is written here. The closing one has to come with the kSerial
    // string for the line to read as the header describes.
    return Localizer::LoadStringUtf8(kSystem) + model + " (" + version +
           Localizer::LoadStringUtf8(kSerial) + serial;
}

// The one catalogue fills both members: catalog_ gives access to the stored layouts, and
// graphCatalog_ is the narrower view that supplies the font in either form.
CDlgBeamCheck::CDlgBeamCheck(IBeamCheckLink& link, ParameterCatalog& catalog,
                             std::string systemLine)
    : catalog_(&catalog), graphCatalog_(catalog), check_(link), systemLine_(std::move(systemLine)) {
}

// The null catalog_ is what OnInitDialog tests to choose the utilities graph.
CDlgBeamCheck::CDlgBeamCheck(IBeamCheckLink& link, IGraphCatalog& catalog, std::string systemLine)
    : catalog_(nullptr), graphCatalog_(catalog), check_(link), systemLine_(std::move(systemLine)) {}

CDlgBeamCheck::~CDlgBeamCheck() { Destroy(); }

ui::DialogTemplate CDlgBeamCheck::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 287;
    t.cy = 340;
    t.items = {
        {ui::ControlKind::Static, kSystemLine, 4, 4, 221, 8, ""},
        {ui::ControlKind::Static, kFrequencyLabel, 4, 18, 110, 8, "Select a beam frequency (kHz)"},
        {ui::ControlKind::ComboBox, kFrequencies, 116, 16, 60, 12, ""},
        {ui::ControlKind::Frame, kPlotFrame, 4, 33, 280, 284, "", 0},
        {ui::ControlKind::Button, kStartStop, 4, 322, 50, 14, ""},
        // Two lines: the notice of a frozen instrument takes both.
        {ui::ControlKind::Static, kErrorLine, 58, 320, 172, 18, ""},
        {ui::ControlKind::DefButton, kClose, 234, 322, 50, 14, "&Close"},
    };
    return t;
}

bool CDlgBeamCheck::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kCaption);
    ApplyTabletItemHeight(*this, {kFrequencies}, true);
    SetItemText(kSystemLine, systemLine_);
    // The list and the button stay hidden until OnTimer sees the complete list, so no frequency
    // can be picked or started from a partial one.
    ShowItem(kFrequencies, false);
    ShowItem(kStartStop, false);
    SetItemText(kStartStop, Localizer::LoadStringUtf8(kStart));

    // The plot over the frame, one pixel inside it.
    font_ = PlotFont(graphCatalog_.GraphFont());
    // Without a graph the dialog still opens and runs the check; OnTimer tests graph_ before it
    // passes on a ping.
    std::unique_ptr<IGraph> graph = CreateGraph(this, &font_, false);
    if (graph) {
        ui::Rect r = GetItemRect(kPlotFrame);
        r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
        graph->Move(r);
        graph->SetText(BeamCheckGraphHandler::kWindowText);
        // With a parameter catalogue the graph gets its stored layout, with the legend position
        // set to 2 at each opening. Otherwise it takes the utilities options and no layout.
        if (catalog_) {
            graph_ = std::make_unique<BeamCheckGraphHandler>();
            graph_->CreateLayers(catalog_, std::move(graph));
            TabWindowLayout& tab =
                catalog_->GetDisplaySettings().GetTabWindowLayout(kGraphWindowId);
            GraphLayout& layout = tab.GetGraphLayout(kGraphId, 10012, 10065, 10000, 10000, -2);
            layout.legendPos = 2;
            graph_->SetLayout(&layout);
        } else {
            graph->ShowRightYAxis(false);
            graph_ = std::make_unique<BeamCheckGraphHandler>(BeamCheckGraphOptions::Utilities());
            graph_->CreateLayers(&graphCatalog_, std::move(graph));
        }
    }
    Report(check_.Begin());
    FollowTimer();
    return true;
}

void CDlgBeamCheck::OnDestroy() {
    // The timer goes first, so no further tick is due for a graph that is being taken down. The
    // graph goes before font_, which its window uses.
    KillTimer(kTimer);
    graph_.reset();
}

void CDlgBeamCheck::Report(BeamCheck::Problem problem) {
    // A problem that matches none of the three shows no box, so callers can pass each result on
    // without testing it.
    if (problem == BeamCheck::Problem::kNoConnection)
        LocalizerUi::MessageBoxFromStrings(this, kCheckConnection, kConnectionError,
                                           ui::kMbOk | ui::kMbIconWarning);
    else if (problem == BeamCheck::Problem::kNoSelection)
        LocalizerUi::MessageBoxFromStrings(this, kSelectFrequency, kSelectFrequencyCaption,
                                           ui::kMbOk | ui::kMbIconWarning);
    else if (problem == BeamCheck::Problem::kNoAnswer)
        LocalizerUi::MessageBoxFromStrings(this, kNoBeamCheck, kCaption,
                                           ui::kMbOk | ui::kMbIconWarning);
}

// The window's timer follows the check's: 50 ms while asking, 20 ms while measuring.
void CDlgBeamCheck::FollowTimer() {
    // An unchanged interval returns early, which keeps a running timer from being set anew at each
    // tick. Going from 50 to 20 ms sets it again, and 0 stops it. The caption is refreshed only
    // along with such a change.
    const uint32_t ms = check_.TimerMs();
    if (ms == timerMs_) return;
    if (ms == 0) KillTimer(kTimer);
    else SetTimer(kTimer, ms);
    timerMs_ = ms;
    SetItemText(kStartStop, Localizer::LoadStringUtf8(
                                check_.TimerRunning() && check_.Measuring() ? kStop : kStart));
}

void CDlgBeamCheck::OnTimer(int id) {
    if (id != kTimer) return;
    const BeamCheck::TickResult r = check_.Tick();
    // listed_ counts the rows already added. With 2 listed and 4 known, indices 2 and 3 are
    // appended. Rows are added in the order of Frequencies(), because the row number is what
    // Toggle and SelectFrequency receive.
    while (listed_ < check_.Frequencies().size())
        AddItemString(kFrequencies, std::to_string(check_.Frequencies()[listed_++]));
    if (r.listComplete) {
        // An empty list selects -1, no row, instead of a first row that does not exist.
        SetCurSel(kFrequencies, check_.Frequencies().empty() ? -1 : 0);
        ShowItem(kFrequencies, true);
        ShowItem(kStartStop, true);
        FocusItem(kFrequencies);
    }
    if (r.pingReady && graph_) graph_->SetProfile(&check_.Shown());
    // The instrument's last error report stays shown.
    if (r.errorReported) SetItemText(kErrorLine, r.errorText);
    Report(r.problem);
    FollowTimer();
}

bool CDlgBeamCheck::OnCommand(int id, int code) {
    switch (id) {
        case kStartStop:
            Report(check_.Toggle(GetCurSel(kFrequencies)));
            FollowTimer();
            return true;
        case kFrequencies:
            // Other notifications of the list are taken as handled but do nothing.
            if (code == ui::kCbnSelChange) {
                Report(check_.SelectFrequency(GetCurSel(kFrequencies)));
                FollowTimer();
            }
            return true;
        case kClose:
        case ui::kIdCancel:
            // A press while the stop waits for the instrument is the same close.
            if (closing_) return true;
            // Set before Close(), since a second press can arrive while that call is still
            // waiting.
            closing_ = true;
            Report(check_.Close());
            FollowTimer();
            EndDialog(ui::kIdCancel);
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro

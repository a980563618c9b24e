// The review mode of CDlgCompass: replaying a calibration log and judging it by the
// user's criteria; and the criteria dialog.
#include <filesystem>
#include <fstream>

#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "compass/compass_cal_report.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_compass_criteria.h"
#include "platform/kernel/folders.h"
#include "platform/ui/file_dialog.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr char kCompassReviewLogTag[] = "compass-review";
constexpr uint32_t kLogFilesText = 27239;  // "CompassCal Files"
constexpr uint32_t kVerdictScore = 25163;  // "\r\rCalibration score: M%1Q%2"
constexpr double kRadians = 3.14159265358979323846 / 180;
constexpr double kReviewPointerFraction[3] = {0.2, 1.0, 1.0};
// Red, green and yellow.
constexpr uint32_t kLightColors[3] = {0xFFFF0000, 0xFF00C000, 0xFFFFD700};

// The localizer and the report work in UTF-16 while CompassLogNumber returns UTF-8, hence the
// conversion.
std::u16string Number(double v, int decimals) { return Utf8ToUtf16(CompassLogNumber(v, decimals)); }

}  // namespace

// The ellipse fills the whole client rectangle, so the light is a circle only where its place is
// square. Clear paints the corners that the ellipse leaves open.
void CDlgCompass::Light::OnPaint(ui::Graphics& g) {
    const ui::Rect r = GetClientRect();
    g.Clear(ui::Color(0xFFF0F0F0u));
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    g.FillEllipse(ui::Brush::Solid(color), {0, 0, float(r.Width()), float(r.Height())});
}

// The places work out to controls 1256, 1257, 1262 and 1263 and follow the order of reviewStats_:
// pitch, pitch rate, roll, roll rate. GetItemRect reads them from the dialog's own controls, so
// these must exist before this runs. The lights start hidden, and ShowCriteriaEvaluation picks the
// one to show.
void CDlgCompass::CreateLights() {
    // Each statistic's three lights share the place beside its value; one shows at a time.
    const int places[4] = {kFirstLight + 3, kFirstLight + 4, kFirstLight + 6 + 3,
                           kFirstLight + 6 + 4};
    for (size_t s = 0; s < lights_.size(); ++s)
        for (size_t k = 0; k < 3; ++k) {
            Light& light = lights_[s][k];
            light.color = ui::Color(kLightColors[k]);
            light.Create(this, GetItemRect(places[s]), "", ui::kStyleChild);
            light.Show(false);
        }
}

// The result is an index into kLightColors: 0 red, 1 green, 2 yellow. The statistic, 0 to 3,
// indexes lights_ directly. IsWindow is asked first because a light may not have been created yet.
int CDlgCompass::ShownLight(int statistic) const {
    for (int k = 0; k < 3; ++k)
        if (lights_[size_t(statistic)][size_t(k)].IsWindow() &&
            lights_[size_t(statistic)][size_t(k)].IsVisible())
            return k;
    return -1;
}

bool CDlgCompass::ReviewLog(const std::string& path) {
    std::error_code kind;
    // The name, the file kind and the opening are all checked before anything is cleared, so a
    // false return keeps the review already on show. The error_code overload reports a bad path
    // without throwing.
    if (!IsCompassCalLogName(path) || !std::filesystem::is_regular_file(path, kind)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    ClearStatistics();
    // The statistics below are computed from the run's series, so samples of an earlier log must
    // be gone before this one is added.
    run_.ClearSeries();
    CompassCalLogContent log = ReadCompassCalLog(in);
    // Must come before the score is copied to reviewScore_, which both the log's report and the
    // criteria's judgement start from.
    TakeStoredScore(log, run_.Setup(), run_.ContextVersion());
    reviewScore_ = log.score;

    // A log longer than twice the run's duration in samples was taken at five samples a
    // second: its graphs run in seconds.
    if (log.heading.size() > 2 * size_t(reviewDuration_))
        for (auto& g : graphs_)
            if (g) g->rateFlag = 5;
    for (size_t i = 0; i < roses_.size(); ++i) {
        roses_[i].ResetSectors();
        roses_[i].AddHeading(0);
    }
    // Pitch and roll are indexed by the length of heading, so the three series must be equally
    // long. The roses take radians, whereas the run's series stays in degrees: a heading of 90
    // goes to the rose as about 1.571 and to AddSample as 90.
    for (size_t i = 0; i < log.heading.size(); ++i) {
        roses_[0].AddHeading(log.heading[i] * kRadians);
        roses_[1].AddHeading(log.pitch[i] * kRadians);
        roses_[2].AddHeading(log.roll[i] * kRadians);
        run_.AddSample(log.heading[i], log.pitch[i], log.roll[i]);
    }
    // The roses are drawn once, at the last sample.
    const size_t n = log.heading.size();
    // An empty log gives zeros here, so the pointers are still drawn, at 0, while ShowSample below
    // is skipped.
    const double last[3] = {n ? log.heading[n - 1] : 0, n ? log.pitch[n - 1] : 0,
                            n ? log.roll[n - 1] : 0};
    for (size_t i = 0; i < roses_.size(); ++i)
        roses_[i].RedrawAt(last[i] * kRadians, kReviewPointerFraction[i]);
    // Called once after the loop, so the graphs receive the complete series in one go. The false
    // says that no second was counted, as nothing is being timed in a replay.
    if (n) ShowSample(false, last[0], last[1], last[2]);

    const CompassCalStatistics st = ComputeCompassCalStatistics(run_.Series());
    ShowStatistics(st);
    // The order is fixed: ShowCriteriaEvaluation takes 0 and 2 as the pitch and roll deviations
    // and judges 1 and 3 by the rate band. All four must be set before it is called.
    reviewStats_[0] = st.pitch.stdDev;
    reviewStats_[1] = st.pitch.rateStdDev;
    reviewStats_[2] = st.roll.stdDev;
    reviewStats_[3] = st.roll.rateStdDev;
    SetItemText(kReviewText, Utf16ToUtf8(ScoreReport(reviewScore_, reviewScore_)));
    ShowCriteriaEvaluation();
    SetText(path);
    return true;
}

// The score decides the wording and shown supplies the M and Q of the verdict's last line; the
// details form does not use shown. The formatting works on a copy, so the caller's score stays as
// it was, and only the wide text is returned.
std::u16string CDlgCompass::ScoreReport(const CompassCalScore& score,
                                        const CompassCalScore& shown) const {
    CompassCalReport report;
    std::string narrow;
    std::u16string wide;
    CompassCalScore judged = score;
    if (run_.ScoreType() == kCompassScoreDetails) {
        report.FormatDetails(judged, narrow, wide, true, reviewDuration_);
    } else {
        report.FormatVerdict(judged, narrow, wide, true);
        const std::u16string m = Number(shown.m, 2), q = Utf8ToUtf16(std::to_string(shown.q));
        wide += Localizer::LoadStringW(kVerdictScore, m.c_str(), q.c_str());
    }
    return wide;
}

// Judges the stored score and statistics again without reading the log, so it can run after each
// change of the criteria. A pitch or roll deviation of 0, as before the first log, empties the
// text; the lights are set in either case.
void CDlgCompass::ShowCriteriaEvaluation() {
    const double pitchSd = reviewStats_[0], rollSd = reviewStats_[2];
    // Only the pitch and roll deviations enter the score's judgement; the rate deviations affect
    // nothing but their own lights.
    const CompassCalScore judged = JudgeCompassScore(reviewScore_, criteria_, pitchSd, rollSd);
    // The verdict's score line carries the log's own M and Q.
    const std::u16string text =
        pitchSd == 0 || rollSd == 0 ? std::u16string() : ScoreReport(judged, reviewScore_);
    SetItemText(kCriteriaText, Utf16ToUtf8(text));
    for (size_t s = 0; s < lights_.size(); ++s) {
        const bool rate = s == 1 || s == 3;
        const CriteriaLight light =
            JudgeStatistic(reviewStats_[s], rate ? criteria_.minRateStdDev : criteria_.minStdDev,
                           rate ? criteria_.maxRateStdDev : criteria_.maxStdDev);
        // These numbers must match the order of kLightColors, since k selects both the colour and
        // the light.
        const size_t shown = light == CriteriaLight::kRed     ? 0
                             : light == CriteriaLight::kGreen ? 1
                                                              : 2;
        for (size_t k = 0; k < 3; ++k)
            if (lights_[s][k].IsWindow()) lights_[s][k].Show(k == shown);
    }
}

// The chosen folder is stored before the log is read, so it is remembered even when ReviewLog
// refuses the file. Cancelling the file dialog changes nothing in the settings.
void CDlgCompass::ReviewCalibrationLog() {
    // The folder of the last choice, kept in the settings; first the documents folder.
    reviewFolder_ =
        fileSettings.GetValue("DefaultPath", VexLib::Variant::Text(platform::DocumentsFolder()))
            .ToText();
    ui::OpenFileOptions options;
    const std::string files = Localizer::LoadStringUtf8(kLogFilesText);
    options.title = files;
    options.filter = files + " (*.txt)|*.txt|";
    options.initialFolder = reviewFolder_;
    const std::vector<std::string> chosen = ui::AskOpenFileNames(this, options);
    if (chosen.empty()) return;
    const size_t slash = chosen.front().find_last_of('/');
    // The slash is kept: "/logs/CompassCal1.txt" gives "/logs/". A path without a slash leaves the
    // folder as it was.
    if (slash != std::string::npos) reviewFolder_ = chosen.front().substr(0, slash + 1);
    fileSettings.SetValue("DefaultPath", VexLib::Variant::Text(reviewFolder_));
    if (!ReviewLog(chosen.front()))
        Log(LogLevel::Info, kCompassReviewLogTag, "not a calibration log: %s",
            chosen.front().c_str());
}

// The dialog edits a copy, so anything but OK leaves criteria_ untouched. Values pass through
// Truncated both on the way in and on the way back.
void CDlgCompass::OnCriteria() {
    DlgCompassCalCriteria dlg;
    dlg.criteria = criteria_.Truncated();
    if (dlg.Run(this) != ui::kIdOk) return;
    criteria_ = dlg.criteria.Truncated();
    ShowCriteriaEvaluation();
}

// ---- the criteria dialog ----

DlgCompassCalCriteria::DlgCompassCalCriteria() {
    // OnCriteria replaces these presets with its own criteria before Run; they stand only for a
    // caller that sets none.
    criteria.mScale = 1;
    criteria.vMinimum = 0;
    criteria.minStdDev = 4.0;
    criteria.maxStdDev = 12.0;
    criteria.minRateStdDev = 4.0;
    criteria.maxRateStdDev = 12.0;
}

ui::DialogTemplate DlgCompassCalCriteria::Template() {
    ui::DialogTemplate t;
    t.caption = "Criteria";
    t.cx = 170;
    t.cy = 120;
    t.style = ui::kStyleCaption | ui::kStyleVisible;
    using K = ui::ControlKind;
    struct Row {
        int label, edit;
        const char* text;
    };
    const Row rows[6] = {{kVMinimumLabel, kVMinimum, "V Minimum"},
                         {kMScaleLabel, kMScale, "M Scale"},
                         {kMinStdDevLabel, kMinStdDev, "Min Std Dev P/R"},
                         {kMaxStdDevLabel, kMaxStdDev, "Max Std Dev P/R"},
                         {kMinRateLabel, kMinRate, "Min Std Dev P/R Roc"},
                         {kMaxRateLabel, kMaxRate, "Max Std Dev P/R Roc"}};
    // Rows are 15 units apart, the label 2 units below the top of its edit box. The last box
    // starts at 7 + 5 * 15 = 82 and ends at 94, just above the buttons at 100; another row would
    // need them moved.
    for (int i = 0; i < 6; ++i) {
        t.items.push_back(
            {K::Static, rows[i].label, 7, 9 + i * 15, 90, 10, rows[i].text, ui::kStyleVisible, 0});
        t.items.push_back(
            {K::Edit, rows[i].edit, 100, 7 + i * 15, 60, 12, {}, ui::kStyleVisible, 0});
    }
    t.items.push_back({K::DefButton, kOk, 30, 100, 60, 14, "OK", ui::kStyleVisible, 0});
    t.items.push_back({K::Button, kCancel, 100, 100, 60, 14, "&Cancel", ui::kStyleVisible, 0});
    return t;
}

bool DlgCompassCalCriteria::OnInitDialog() {
    CenterOnParent();
    SetItemInt(kVMinimum, criteria.vMinimum);
    SetItemInt(kMScale, criteria.mScale);
    LocalizerUi::SetDlgItemNumber(*this, kMinStdDev, criteria.minStdDev, 2);
    LocalizerUi::SetDlgItemNumber(*this, kMaxStdDev, criteria.maxStdDev, 2);
    LocalizerUi::SetDlgItemNumber(*this, kMinRate, criteria.minRateStdDev, 2);
    LocalizerUi::SetDlgItemNumber(*this, kMaxRate, criteria.maxRateStdDev, 2);
    return true;
}

// The fields are read only on OK, so Cancel leaves criteria as the caller set it. The buttons have
// their own ids, but the dialog ends with the platform's kIdOk or kIdCancel, which OnCriteria
// compares with.
bool DlgCompassCalCriteria::OnCommand(int id, int code) {
    if (code != ui::kBnClicked) return false;
    if (id == kOk) {
        bool ok = false;
        criteria.vMinimum = int32_t(GetItemInt(kVMinimum, &ok));
        // A field that does not hold a whole number counts as 0, not as the value shown before.
        if (!ok) criteria.vMinimum = 0;
        criteria.mScale = int32_t(GetItemInt(kMScale, &ok));
        if (!ok) criteria.mScale = 0;
        criteria.minStdDev = LocalizerUi::GetDlgItemNumber(*this, kMinStdDev);
        criteria.maxStdDev = LocalizerUi::GetDlgItemNumber(*this, kMaxStdDev);
        criteria.minRateStdDev = LocalizerUi::GetDlgItemNumber(*this, kMinRate);
        criteria.maxRateStdDev = LocalizerUi::GetDlgItemNumber(*this, kMaxRate);
        EndDialog(ui::kIdOk);
        return true;
    }
    if (id == kCancel || id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return false;
}

}  // namespace tessaro

// CDlgCompass: the modal "Compass" dialog with which the user calibrates the older
// compass that the instrument reaches through its gate: three roses (heading, pitch,
// roll) that fill as the compass turns, five time series (heading, pitch, roll and the
// rates of change of pitch and roll), the current values, the counted seconds with their
// bar, and at the stop the compass's score text and the pitch and roll statistics. The
// run itself (connection, gate, compass, log, stored results) is CompassCalRun
// (dialogs/compass_cal_run.h); this window binds it to its controls and its 50 ms timer.
//
// In review mode the same window replays a calibration log ("Open": a "CompassCal" text
// file), recomputes the statistics, shows the log's score and judges it once more by the
// user's criteria ("Criteria", DlgCompassCalCriteria) with a light beside each standard
// deviation (dlg_compass_review.cpp).
//
// The utilities program runs the dialog in its own form (dialog 209, the run's utilities
// form): three roses, the heading, pitch and roll graphs (the handler's utilities form
// over the utilities catalogue), one reading a second with its bar and label, the
// recommendations and at the stop the score text; no statistics, review or stored
// calibration.
//
// User-interface thread only. The context's objects are borrowed and outlive the dialog.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/collection_data.h"
#include "compass/ui/compass_plot_window.h"
#include "platform/kernel/stopwatch.h"
#include "dialogs/compass_cal_run.h"
#include "dialogs/compass_log_review.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "plot/ui/beam_check_handler.h"

namespace tessaro {

class IGraph;
class IGraphCatalog;
class ParameterCatalog;

class CDlgCompass : public platform::ui::Dialog {
public:
    // Controls of dialog 285.
    static constexpr int kClose = 25008;
    static constexpr int kStartStop = 25157;
    static constexpr int kUseLast = 1114;
    static constexpr int kCriteria = 1247;
    static constexpr int kHeadingLabel = 25154, kHeading = 1045;
    static constexpr int kPitchLabel = 25155, kPitch = 1046;
    static constexpr int kRollLabel = 25156, kRoll = 1047;
    static constexpr int kPitchStatLabels[5] = {25158, 25159, 25160, 25161, 25166};
    static constexpr int kPitchStats[5] = {1049, 1050, 1051, 1052, 1057};
    static constexpr int kRollStatLabels[5] = {25162, 25163, 25164, 25165, 25167};
    static constexpr int kRollStats[5] = {1053, 1054, 1055, 1056, 1058};
    static constexpr int kResultText = 1233;
    static constexpr int kReviewText = 1234;
    static constexpr int kCriteriaText = 1235;
    static constexpr int kGraphFrames[5] = {1236, 1237, 1238, 1243, 1245};
    static constexpr int kRoseFrames[3] = {1239, 1240, 1241};
    static constexpr int kProgress = 1242;
    static constexpr int kSecondsLabel = 1048;
    static constexpr int kFirstLight = 1253, kLastLight = 1264;
    static constexpr int kTimerId = 1120;
    static constexpr uint32_t kTimerMs = 50;
    // The display-settings window of the five graphs.
    static constexpr int32_t kGraphWindow = 513;

    // Controls of dialog 209, the utilities program's form (Start/Stop, Close and the
    // labels share the ids above).
    struct UtilitiesIds {
        static constexpr int kHeading = 1006, kPitch = 1007, kRoll = 1008;
        static constexpr int kGraphFrames[3] = {1073, 1074, 1075};
        static constexpr int kRoseFrames[3] = {1076, 1077, 1078};
        static constexpr int kProgress = 1079;
        static constexpr int kSecondsLabel = 1080;
        static constexpr int kResultText = 1038;
    };

    enum Mode : int32_t { kReview = 0, kCalibration = 1 };

    CDlgCompass(const CompassCalRunContext& run, ParameterCatalog& catalog, int32_t mode);
    // The utilities program's form: the run's utilities form, graphs over any catalogue
    // of the graph interface, calibration mode.
    CDlgCompass(const CompassCalRunContext& run, IGraphCatalog& catalog);
    ~CDlgCompass() override;

    static platform::ui::DialogTemplate Template();
    static platform::ui::DialogTemplate UtilitiesTemplate();
    int Run(platform::ui::Window* owner) {
        return DoModal(owner, utilities_ ? UtilitiesTemplate() : Template());
    }
    bool UtilitiesForm() const { return utilities_; }
    bool Running() const { return timerRunning_; }
    // The utilities form: how long a run may go without a reading before its result text
    // says so (kSilenceNoticeMs unless a test sets less).
    static constexpr uint32_t kSilenceNoticeMs = 10000;
    void SetSilenceNoticeMs(uint32_t ms) { silenceNoticeMs_ = ms; }
    bool SilenceShown() const { return silenceShown_; }

    // Pitch minimum, pitch maximum, roll minimum, roll maximum (-9999: none); before Run.
    void SetLimits(const std::array<int32_t, 4>& limits) { limits_ = limits; }
    // Review mode: the settings node whose "DefaultPath" is the folder the log is asked
    // in and keeps the folder chosen (the program's "Files"; by default a node of its own).
    VexLib::CollectionRef fileSettings;
    // Read by the caller after the dialog has ended.
    bool Accepted() const { return run_.Accepted(); }

    // For tests and scripts.
    CompassCalRun& CalibrationRun() { return run_; }
    CCompassPlotWindow& Rose(int index) { return roses_[size_t(index)]; }
    CompassCalTimeSeriesHandler* Graph(int index) { return graphs_[size_t(index)].get(); }

    // Review mode: replays the log at path (a file whose name does not begin with
    // "CompassCal" or that cannot be opened leaves the dialog as it was: false).
    bool ReviewLog(const std::string& path);
    // The criteria and the score they judged; the light shown for statistic i (pitch,
    // pitch rate, roll, roll rate), -1 when none.
    CompassCalCriteria& Criteria() { return criteria_; }
    void ShowCriteriaEvaluation();
    int ShownLight(int statistic) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;
    void OnClose() override;
    void OnDestroy() override;

private:
    void BuildTitle();
    void CreateGraphs();
    void CreateRoses();
    void ResetRoses();
    void OnStartStop();
    void StartCalibration();
    void StopCalibration();
    void CloseDialog();
    // Shows a sample (degrees) and hands the series to the graphs.
    void ShowSample(bool secondCounted, double heading, double pitch, double roll);
    // The utilities form: initialisation, and the reading step (the values shown, and the
    // graphs, bar and label after a recorded reading).
    void InitUtilities();
    void CreateUtilitiesGraphs();
    void ShowReading(bool recorded, double heading, double pitch, double roll);
    // The ids of the form's current values, progress bar, seconds label and result text.
    int ValueId(int i) const;
    int ProgressId() const { return utilities_ ? UtilitiesIds::kProgress : kProgress; }
    int SecondsId() const { return utilities_ ? UtilitiesIds::kSecondsLabel : kSecondsLabel; }
    int ResultId() const { return utilities_ ? UtilitiesIds::kResultText : kResultText; }
    void ClearStatistics();
    void ShowStatistics(const CompassCalStatistics& statistics);
    void Warn(uint32_t textId, uint32_t captionId);
    void ReviewCalibrationLog();
    void OnCriteria();
    std::u16string ScoreReport(const CompassCalScore& score, const CompassCalScore& shown) const;
    void CreateLights();

    CompassCalRun run_;
    ParameterCatalog* catalog_ = nullptr;    // the measurement program's form
    IGraphCatalog* graphCatalog_ = nullptr;  // the utilities form
    const bool utilities_;
    const int32_t mode_;
    std::array<int32_t, 4> limits_{-9999, -9999, -9999, -9999};
    platform::ui::Font font_;  // the graphs' font, held for their lifetime
    std::array<CCompassPlotWindow, 3> roses_;
    std::array<std::unique_ptr<CompassCalTimeSeriesHandler>, 5> graphs_;
    bool timerRunning_ = false;
    // A run whose compass has sent nothing for silenceNoticeMs_ is told in the result
    // text until readings come again.
    platform::Stopwatch sinceReading_;
    uint32_t silenceNoticeMs_ = kSilenceNoticeMs;
    bool silenceShown_ = false;
    // The review: criteria, the log's score, the four standard deviations judged.
    CompassCalCriteria criteria_;
    CompassCalScore reviewScore_;
    double reviewStats_[4] = {0, 0, 0, 0};  // pitch, pitch rate, roll, roll rate
    uint32_t reviewDuration_ = kCompassDefaultDuration;
    std::string reviewFolder_;
    // The three lights (red, green, yellow) of each statistic.
    class Light final : public platform::ui::Window {
    public:
        platform::ui::Color color{0xFF000000u};

    protected:
        void OnPaint(platform::ui::Graphics& g) override;
    };
    std::array<std::array<Light, 3>, 4> lights_;
};

// Program automation for screenshots: TESSARO_COMPASS_SHOT="<png>@<ms>" presses "Start"
// as soon as the next dialog shows, saves it that many milliseconds later and presses
// "Close" (the run is stopped with all its effects); the variable is removed once read.
// Nothing happens without it.
void InstallCompassShotFromEnvironment();

class Application;
class SessionWindow;

// What the session window's compass commands run for an older compass: "CompassCalibration"
// asks the expected pitch and roll first (nothing happens on Cancel), "OpenCompassCal"
// opens the review without limits. The dialog's accepted flag, or -1 when it did not run.
int RunCompassDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                     bool review);

// The controls of the three-graph form of the compass dialog (the utilities program's
// dialog 209, the stationary program's 285): the labels, Start/Stop and Close have the
// ids of CDlgCompass.
struct CompassThreeGraphIds {
    int values[3] = {};  // heading, pitch, roll
    int graphFrames[3] = {};
    int roseFrames[3] = {};  // hidden
    int progress = 0;
    int secondsLabel = 0;
    int resultText = 0;
};
// That form's layout (455 x 333): the roses with the values below them, the bar and its
// label, the text box, the three graphs down the right side, Start/Stop and Close.
platform::ui::DialogTemplate CompassThreeGraphTemplate(const CompassThreeGraphIds& ids);

// The text of the recommendations box: string 27232, then 27242 and 27243 (a space
// between them), then 27244 to 27248, each after an empty line.
std::string CompassRecommendationsText();

// ---- parts every compass calibration dialog uses ----

// The roses' pointers, heading, pitch and roll: a needle and two diameters.
inline constexpr double kCompassRoseScale[3] = {0.2, 1.0, 1.0};

// Adds a reading to the roses (pitch and roll turned over, as the roses show them) and
// redraws their pointers.
void TurnCompassRoses(std::array<CCompassPlotWindow, 3>& roses, double heading, double pitch,
                      double roll);

// Warns of a run that did not start (the connection, or a compass that does not answer);
// true when it started.
bool CompassCalStarted(platform::ui::Window& owner, CompassCalStart started);

// The counted seconds on the dialog's bar (its colour and position) and its label.
void ShowCompassSeconds(platform::ui::Window& dialog, int progressId, int labelId, int32_t count);

// Where a graph goes in its frame: a pixel inside it.
platform::ui::Rect CompassGraphRect(const platform::ui::Rect& frame);

// A graph of the three-graph form: no right axis and no legend.
void PlainCompassGraph(IGraph& graph);

}  // namespace tessaro

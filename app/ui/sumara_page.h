// What the guided summary page shows: the step-by-step guide of a discharge
// measurement with the site information, the system and measurement settings, the
// edge and extrapolation settings, the outcome of the clock setting, the system test
// and the compass calibration, and a red, green or white light for every step.
//
// Window-free: SumaraPage fills a freshly loaded "sumara.htm" from the session and the
// state the window gathers (SumaraPageState); TabWndSumara shows it. Data reach the
// page only as element texts and attribute values, never as markup. Elements the page
// file lacks are skipped.
//
// A fill of a live page may change the session: composite tracks are switched off once
// in the life of the page (unless the user chose them in their dialog) and the colour
// code that records which steps were left undone is stored in the set-up, which goes
// to the instrument. Both raise session event 2 with kSessionSetupValueChanged.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "compass/compass_driver.h"

namespace platform::ui {
class HtmlDocument;
class HtmlElement;
}  // namespace platform::ui

namespace tessaro {

class IStatusHandler;
class ParameterCatalog;
class Session;

// The page's links that get the tablet text size.
inline constexpr std::initializer_list<const char*> kSumaraPageLinks = {
    "aPrint",
    "spanUnits",
    "aSetTime",
    "aSystemTest",
    "aChangeSiteInformation",
    "aOpenSiteInformation",
    "aSaveSiteInformation",
    "spanHeadingSource",
    "spanGpsSelect",
    "aMeasurementMethod",
    "aCompassCalibration",
    "a1",
    "aChangeSystemSettings",
    "aCompositeTracks",
    "aChangeMeasurementSettings",
    "aEdgeSettings",
    "aProfileExtrapolationSettings",
    "hrefStart"};

// What the window knows beside the session.
struct SumaraPageState {
    bool connected = false;          // a live instrument link
    bool running = false;            // the instrument is pinging
    bool noSetupDefinition = false;  // connected, and the set-up record is not known yet
    int32_t step = 0;                // the measurement step, 0 while idle
    uint16_t recordLength = 0;       // the length of the set-up record (the layout version)
    uint8_t adminLevel = 0;          // the setting "AdminMode"
    bool radioLink = false;          // the link runs over a radio modem
    // The application's step outcomes (0 until the step's dialog ran).
    uint8_t setTimeResult = 0;
    uint8_t systemTestResult = 0;
    uint8_t compassCalResult = 0;
    std::string filePath;  // the data file, empty when none
    int64_t pcTime = 0;    // the computer's clock now (microseconds since 2000)
    // The instrument's clock (0 when it cannot be read); asked only on a live page.
    std::function<int64_t()> instrumentTime;
    IStatusHandler* status = nullptr;  // what set-up changes report through

    bool Live() const { return connected && !running; }
    bool Recorded() const { return !connected && recordLength > kOlderRecord; }
    // Records of this length or less lack the step results.
    static constexpr uint16_t kOlderRecord = 150;
};

// The texts the application keeps as the last results (UTF-8, "\r" between lines).
struct SumaraResultTexts {
    std::string compassCal;
    std::string systemTest;
};

class SumaraPage {
public:
    SumaraPage(Session& session, ParameterCatalog& catalog)
        : session_(session), catalog_(catalog) {}

    // Fills the page: texts, tables, visibility, lights and controls, in that order.
    void Fill(platform::ui::HtmlDocument& page, const SumaraPageState& state,
              SumaraResultTexts* results);

    // The flags of the last fill.
    bool SensorDepthSet() const { return sensorDepthSet_; }
    bool DeclinationOk() const { return declinationOk_; }
    bool SomeStepIncomplete() const { return someIncomplete_; }
    bool CompositeSwitchOffPending() const { return compositePending_; }

    // Pieces of Fill, public for their tests. A table that the page lacks gets no rows.
    void AddSetupRow(platform::ui::HtmlElement* table, int32_t id);
    void AddSiteRow(platform::ui::HtmlElement* table, int32_t id);
    void FillEdgeTable(const char* table, int32_t method, int32_t distance, int32_t estimate);
    void FillAutoEdgeTable(const char* table, int32_t profiles, int32_t showDialog);
    void FillProfileTable(const char* table, int32_t fitType, int32_t exponent, int32_t fitRange,
                          int32_t cells, int32_t percentage);

    // " = MM/DD/YYYY hh:mm:ss" of a time stamp; withBreaks adds two carriage returns.
    static std::string DateText(int64_t stamp, bool withBreaks);
    static constexpr uint32_t kSystemTestPassed = 26287;
    // "System Test: Not run": the set-up holds no result of a system test.
    static constexpr uint32_t kSystemTestNotRun = 29871;
    // The system-test verdict string (26287 to 26291) of the recorded results.
    static uint32_t SystemTestVerdict(int32_t battery, int32_t digital, int32_t compass,
                                      int32_t temperature);

private:
    void SetTexts();
    void SetVisibility();
    void UpdateSiteInformationStep();
    void UpdateSystemSettingsStep();
    // An instrument check: the live light by its outcome, the recorded one by the colour
    // code of the file, white for an older record.
    struct CheckStep {
        const char* changeDivision;
        const char* recordedDivision;
        const char* step;
        const char* recordedStep;
        uint8_t colourBit;
    };
    // failedInFile: the file's own result of the check says it failed or never ran (its
    // recorded light is then red whatever the colour code says).
    void UpdateCheckStep(const CheckStep& check, bool live, bool done, bool* incomplete,
                         bool failedInFile);
    // The compass calibration the set-up's results record: its score, the kind of
    // verdict (0 the short verdict, else the details) and its duration.
    struct RecordedCompassCal {
        CompassCalScore score;
        int32_t selector = 1;
        uint32_t duration = 110;
        bool empty = true;  // no score at all
    };
    RecordedCompassCal ReadCompassCal() const;
    bool RecordedCompassFailed() const;
    void UpdateCompassCalibrationStep(bool live);
    void UpdateSystemTestStep(bool live);
    void UpdateSetTimeStep(bool live);
    void UpdateCompositeTracksStep();
    void UpdateColorCodeStatus();
    void UpdateStartMeasurementStep();
    void FillSetTimeSection();
    void FillSystemTestSection();
    void FillCompassCalibrationSection();
    // A result section: hidden during a measurement step and for an older data file,
    // else its rows (an older record hides just the table).
    void FillSection(const char* table, const char* division,
                     void (SumaraPage::*addRows)(platform::ui::HtmlElement*));
    void AddSetTimeRows(platform::ui::HtmlElement* table);
    void AddSystemTestRows(platform::ui::HtmlElement* table);
    void AddCompassCalibrationRows(platform::ui::HtmlElement* table);
    void SetControls();
    void SetVariants();
    void UpdateRemarks();
    // A section's table emptied, or null when the page lacks it.
    // Marks the row's value as changed since the field (shown green).
    void MarkChanged(platform::ui::HtmlElement* row);
    platform::ui::HtmlElement* EmptyTable(const char* id);
    bool OlderRecord() const { return state_->recordLength <= SumaraPageState::kOlderRecord; }

    Session& session_;
    ParameterCatalog& catalog_;
    platform::ui::HtmlDocument* page_ = nullptr;
    const SumaraPageState* state_ = nullptr;
    SumaraResultTexts* results_ = nullptr;
    bool sensorDepthSet_ = false;
    bool declinationOk_ = false;
    bool someIncomplete_ = false;
    bool anyValueChanged_ = false;  // a value of this fill is marked changed (green)
    bool compassIncomplete_ = false;
    bool setTimeIncomplete_ = false;
    bool systemTestIncomplete_ = false;
    // Composite tracks are switched off once in the life of the page.
    bool compositePending_ = true;
};

}  // namespace tessaro

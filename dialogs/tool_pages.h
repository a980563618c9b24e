// What the processing-tool pages of the discharge tool window do, without a window:
// the system settings (transducer depth, screening distance, salinity, heading source,
// references with the loop and SMBA moving-bed corrections, coordinate system, user
// temperature and fixed sound speed), the screening thresholds, the sample averaging
// and the beam offsets. A page window fills its controls from Load's form, hands the
// form to Validate (which keeps the checked values, or refuses after telling the user),
// and Store writes the kept values into a session; Apply to all stores the same kept
// values into every open session.
//
// Lengths, temperatures and speeds are in display units: metres, degrees Celsius and
// m/s in the metric unit system, feet, degrees Fahrenheit and ft/s in the English one;
// the setup model converts. Refusals are shown through the context's message hook (an
// OK box with a text and a caption string id). User-interface thread only; the
// catalogue, the sessions and the SMBA results outlive the models.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/parameter_catalog.h"
#include "catalogue/thresholds_form.h"
#include "dialogs/extrapolation_model.h"
#include "measurement/session.h"
#include "measurement/smba_result.h"

namespace tessaro {

// Setup parameters the pages read and write.
namespace tool_setup {
inline constexpr int32_t kCoordinateSystem = 20004;
inline constexpr int32_t kTrackReference = 20005;
inline constexpr int32_t kVelocityReference = 20006;
inline constexpr int32_t kDepthReference = 20007;
inline constexpr int32_t kSalinity = 20008;
inline constexpr int32_t kTransducerDepth = 20009;
inline constexpr int32_t kScreeningDistance = 20010;
inline constexpr int32_t kUserTemperature = 20032;
inline constexpr int32_t kFixedSoundSpeed = 20033;
inline constexpr int32_t kUseMeasuredTemperature = 20034;
inline constexpr int32_t kUseFixedSoundSpeed = 20035;
inline constexpr int32_t kUseCompositeTracks = 20042;
inline constexpr int32_t kHeadingSource = 20043;
inline constexpr int32_t kMagneticDeclination = 20002;
inline constexpr int32_t kLeftDistance = 20011;
inline constexpr int32_t kLeftEstimate = 20012;
inline constexpr int32_t kLeftMethod = 20013;
inline constexpr int32_t kRightDistance = 20014;
inline constexpr int32_t kRightEstimate = 20015;
inline constexpr int32_t kRightMethod = 20016;
inline constexpr int32_t kHeadingCorrection = 20044;
inline constexpr int32_t kHdtHeadingCorrection = 20049;
inline constexpr int32_t kOffsetX = 20050;
inline constexpr int32_t kOffsetY = 20051;
}  // namespace tool_setup

// Message and caption string ids of the pages.
namespace tool_text {
inline constexpr uint32_t kInvalidEntry = 26261;  // caption "Invalid data entry"
inline constexpr uint32_t kWarning = 27068;       // caption "Warning"
inline constexpr uint32_t kInputError = 26117;    // caption "Input Error"
inline constexpr uint32_t kGpsNeedsEnu = 27066;
inline constexpr uint32_t kDepthNegative = 26262;
inline constexpr uint32_t kScreeningNegative = 26263;
inline constexpr uint32_t kSalinityRange = 26264;
inline constexpr uint32_t kSoundSpeedRange = 26265;
inline constexpr uint32_t kTemperatureRange = 26266;
inline constexpr uint32_t kNoLoopTest = 27072;
inline constexpr uint32_t kLoopNotValid = 27262;
inline constexpr uint32_t kLoopNoCorrection = 27095;
inline constexpr uint32_t kNoSmbaTest = 26747;
inline constexpr uint32_t kSmbaNoCorrection = 27096;
inline constexpr uint32_t kLoopWithCompositeTracks = 27384;
inline constexpr uint32_t kCompositeWithLoop = 27383;
inline constexpr uint32_t kAveragingRange = 26314;
inline constexpr uint32_t kLeftEdgeDistance = 26334;
inline constexpr uint32_t kRightEdgeDistance = 26335;
inline constexpr uint32_t kNoSampleTime = 29959;
}  // namespace tool_text

// What the pages use besides their session.
struct ToolPageContext {
    ParameterCatalog* catalog = nullptr;
    // An OK box: the text and the caption's string id.
    std::function<void(const std::string& text, uint32_t captionId)> showMessage;
    // The session of the loop test the container holds; null when none is open.
    std::function<Session*()> loopSession;
    // The loop test's file name, as the messages about it name it.
    std::function<std::string()> loopFileName;
    // The application's analysed SMBA tests (null: none).
    const SmbaResultList* smbaResults = nullptr;
    // The session of the container's CTD window (its casts); null when none is open.
    std::function<Session*()> ctdSession;

    bool Metric() const { return !catalog || catalog->unitSystem == kUnitsMetric; }
    void Show(uint32_t textId, uint32_t captionId, const std::string& a1 = {},
              const std::string& a2 = {}) const;
    Session* LoopSession() const { return loopSession ? loopSession() : nullptr; }
    Session* CtdSession() const { return ctdSession ? ctdSession() : nullptr; }
    int SmbaCount() const { return smbaResults ? smbaResults->GetCount() : 0; }
};

// The correction refresh a page runs after it stored into session s: with a loop
// correction the same values go into the loop test's session (storeInto), both are
// reprocessed and s takes the loop result; with an SMBA correction s takes the means of
// the analysed SMBA tests.
void RefreshCorrections(Session& s, Session* loopSession, const SmbaResultList* smbaResults,
                        const std::function<void(Session&)>& storeInto);

// ---- system settings ----

// The reference bar's buttons: the track references 0 to 3 and the two corrections.
enum class ReferenceButton { kSystem = 0, kBottomTrack, kGpsGga, kGpsVtg, kLoop, kSmba };

// The system-settings page as its controls show it.
struct SystemSettingsForm {
    int pressedTrack = 1;  // the pressed one of System, Bottom-Track, GPS GGA, GPS VTG (-1 none)
    bool loopPressed = false;
    bool smbaPressed = false;
    int coordinateSystem = 2;  // 0 Beam, 1 XYZ, 2 ENU
    int depthReference = 0;    // 0 vertical beam, 1 bottom track
    double transducerDepth = 0, screeningDistance = 0, salinity = 0;
    double userTemperature = 0, fixedSoundSpeed = 0;
    int headingSource = 1;           // 1 the instrument's compass, 2 GPS compass
    bool userTemperatureOn = false;  // the temperature box: the user's temperature is used
    bool fixedSoundSpeedOn = false;  // the sound-speed box: the fixed sound speed is used

    // A click on the reference bar: a track reference releases the rest of the bar; a
    // correction presses itself and Bottom-Track (corrections are bottom-track
    // references) and releases the others.
    void ClickReference(ReferenceButton button);
    // The track reference the pressed buttons stand for.
    int TrackReference() const;
};

// Which of the page's controls are enabled beyond "all of them when usable".
struct SystemSettingsEnables {
    bool all = false;
    bool userTemperature = false;  // the temperature edit
    bool fixedSoundSpeed = false;  // the sound-speed edit
    bool salinity = false;
    bool temperatureBox = false;
};
SystemSettingsEnables EnablesOf(const SystemSettingsForm& form, bool usable);

class SystemSettingsPageModel {
public:
    explicit SystemSettingsPageModel(const ToolPageContext& context) : context_(context) {}

    // The session's values in display units.
    SystemSettingsForm Load(Session& s) const;
    // Checks the form and keeps it; false after telling the user. A correction refused
    // for want of its test is released in the form.
    bool Validate(SystemSettingsForm& form, Session* s);
    // Writes the kept values (see the file comment); false when refused (a loop
    // correction with composite tracks: the catalogue's apply-stop request is raised and
    // nothing is written) or for a null session.
    bool Store(Session* s);
    // The field values of the page's settings, for the active session only; event 10
    // with the window handle.
    bool ResetToField(Session* s, bool active, int32_t windowHandle);
    // A locked measurement that became active takes its corrections again from the
    // open loop test and SMBA results (without reprocessing).
    void RefreshLockedCorrections(Session& s);

    const SystemSettingsForm& Kept() const { return kept_; }

private:
    void WriteSetup(Session& s) const;
    const char* Length() const { return context_.Metric() ? "m" : "ft"; }

    const ToolPageContext& context_;
    SystemSettingsForm kept_;
    int trackReference_ = 1;
};

// ---- thresholds ----

// Which controls the thresholds page shows and enables.
struct ThresholdsEnables {
    bool all = false;
    bool showCorrelation = false;     // the correlation group (access level 1 and above)
    bool methodAndMinimum = false;    // method and minimum threshold
    bool maximumAndStrength = false;  // maximum threshold and the strength slider
};
ThresholdsEnables EnablesOf(const ThresholdsForm& form, bool usable, int adminLevel);

class ThresholdsModel {
public:
    explicit ThresholdsModel(const ToolPageContext& context) : context_(context) {}

    ThresholdsForm Load(Session& s) const;
    // No refusals: keeps the form.
    bool Validate(const ThresholdsForm& form, Session* s);
    // Refuses composite tracks on a measurement with a loop correction (the kept box is
    // unticked, the apply-stop request raised, nothing written).
    bool Store(Session* s);
    // Composite tracks from the field, the screening thresholds to their fixed values.
    bool ResetToField(Session* s, bool active, int32_t windowHandle);

    const ThresholdsForm& Kept() const { return kept_; }

private:
    const ToolPageContext& context_;
    ThresholdsForm kept_;
};

// ---- averaging ----

class AveragingModel {
public:
    explicit AveragingModel(const ToolPageContext& context) : context_(context) {}
    int Load(Session& s) const { return s.Transect().averagingCount; }
    // One or more samples; otherwise refused with its message.
    bool Validate(int64_t samples, Session* s);
    bool Store(Session* s);
    // The count goes back to 1 (no averaging), not to a value of the field.
    bool ResetToField(Session* s, bool active, int32_t windowHandle);
    int Kept() const { return samples_; }

private:
    const ToolPageContext& context_;
    int samples_ = 1;
};

// ---- edge estimates ----

// Per bank (0 left, 1 right): the method (0 "User Input", 1 "Vertical Bank", 2 "Sloped
// Bank"; -1 none selected), the distance to the bank and the user's flow estimate.
struct EdgeEstimatesForm {
    int method[2] = {0, 0};
    double distance[2] = {0, 0};
    double estimate[2] = {0, 0};
};

// The estimate of a bank is enabled only for "User Input".
struct EdgeEstimatesEnables {
    bool all = false;
    bool estimate[2] = {false, false};
};
EdgeEstimatesEnables EnablesOf(const EdgeEstimatesForm& form, bool usable);

class EdgeEstimatesModel {
public:
    explicit EdgeEstimatesModel(const ToolPageContext& context) : context_(context) {}

    EdgeEstimatesForm Load(Session& s) const;
    // Both distances must be greater than zero, the left one checked first; false after
    // telling the user (nothing is kept then).
    bool Validate(const EdgeEstimatesForm& form);
    // Writes the six values, then refreshes the moving-bed corrections.
    bool Store(Session* s);
    bool ResetToField(Session* s, bool active, int32_t windowHandle);

    const EdgeEstimatesForm& Kept() const { return kept_; }

private:
    void Write(Session& s) const;

    const ToolPageContext& context_;
    EdgeEstimatesForm kept_;
};

// ---- heading correction and GPS offsets ----

// Magnetic declination, heading correction and the correction of an external (HDT)
// heading in degrees; the GPS antenna offsets in the display length unit.
struct HeadingForm {
    double magneticDeclination = 0;
    double headingCorrection = 0;
    double hdtHeadingCorrection = 0;
    double offsetX = 0;
    double offsetY = 0;
};

class HeadingModel {
public:
    explicit HeadingModel(const ToolPageContext& context) : context_(context) {}

    HeadingForm Load(Session& s) const;
    // No checks: keeps the form; false only without a session.
    bool Validate(const HeadingForm& form, Session* s);
    bool Store(Session* s);
    bool ResetToField(Session* s, bool active, int32_t windowHandle);

    const HeadingForm& Kept() const { return kept_; }

private:
    void Write(Session& s) const;

    const ToolPageContext& context_;
    HeadingForm kept_;
};

// ---- profile extrapolation ----

class ProfileExtrapolationModel {
public:
    explicit ProfileExtrapolationModel(const ToolPageContext& context) : context_(context) {}

    ExtrapolationForm Load(Session& s) const { return LoadExtrapolation(s.Transect().setup); }
    // No refusals: keeps the form, a top cell count below 1 as 1.
    bool Validate(const ExtrapolationForm& form) {
        kept_ = form;
        kept_.topCellCount = std::max<int64_t>(kept_.topCellCount, kLeastTopCells);
        return true;
    }
    bool Store(Session* s);
    bool ResetToField(Session* s, bool active, int32_t windowHandle);

    const ExtrapolationForm& Kept() const { return kept_; }

private:
    const ToolPageContext& context_;
    ExtrapolationForm kept_;
};

// ---- CTD sound-speed correction ----

// The CTD page's choices: the sound speed at the transducer (0 the cast's sound speed,
// 1 the cast's salinity with the instrument's temperature) and how the cast is chosen
// (0 by hand, 1 the cast nearest in time to the measurement's first sample).
inline constexpr int kCtdUseSoundSpeed = 0, kCtdUseSalinity = 1;
inline constexpr int kCtdManual = 0, kCtdByTimeStamp = 1;

struct CtdEnables {
    bool all = false;       // a usable measurement and a CTD window with its session
    bool choices = false;   // the two combos: the correction is switched on
    bool castList = false;  // and the cast is chosen by hand
};
CtdEnables CtdEnablesOf(const Session* s, bool usable, bool haveCasts, int method);

// The cast whose time is nearest to t (ties: the earlier cast); -1 when none lies within
// the search limit.
int NearestCast(const std::vector<CtdCast>& casts, int64_t t);

// The sound speed and the salinity of the first profile point of the cast that lies
// deeper than the measurement's transducer depth (in metres, whatever the units shown);
// 0 for a row that names no cast, or without a deeper point.
double CastSoundSpeedAt(const Session& s, Session& ctd, int row);
double CastSalinityAt(const Session& s, Session& ctd, int row);

class CtdPageModel {
public:
    explicit CtdPageModel(const ToolPageContext& context) : context_(context) {}

    // The switch and a hand-picked cast act on the measurement at once (event 2).
    void SwitchCorrection(Session& s, bool on);
    void PickCast(Session& s, int row, int method);
    // The cast list's row for a measurement when the list is filled: its selected cast,
    // which becomes 0 when it had none.
    int RowFor(Session& s) const;

    // Copies the chosen cast's values into the measurement's sound-speed correction (see
    // the page's header). False for a null session, and when the time-stamp method finds
    // no first sample or no valid time in it (the user is told of a missing time; nothing
    // is copied).
    bool Store(Session* s, int soundSpeedChoice, int method);
    // The row the last store or pick chose; -1 none.
    int SelectedRow() const { return selectedRow_; }
    void SetSelectedRow(int row) { selectedRow_ = row; }
    bool UseCtd() const { return useCtd_; }
    void SetUseCtd(bool on) { useCtd_ = on; }

private:
    const ToolPageContext& context_;
    int selectedRow_ = -1;
    bool useCtd_ = false;
};

}  // namespace tessaro

/*
 * Backs the settings pages of a measurement session: it turns stored setup values into
 * display-unit forms, checks them, and writes them back. Where a page has a form, Load fills it,
 * Validate keeps an accepted copy and Store writes that copy, so a Store without a fresh Validate
 * writes the copy kept earlier. A loop test's result corrects the measurement, so changed settings
 * also go into the loop session before its result is computed again. ResetToField takes effect at
 * once, without Validate or Store, and tells the session's listeners. The CTD page has no form; it
 * picks a cast and copies its data into the sample reprocessor.
 */
#include "dialogs/tool_pages.h"

#include <cmath>

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/setup_values.h"
#include "measurement/ctd_import.h"

namespace tessaro {

namespace {

using namespace tool_setup;
using namespace tool_text;

constexpr int32_t kEventChangedByWindow = 10;
// The catalogue's velocity and temperature entries give the limits' conversions.
constexpr int32_t kToolVelocityParameter = 10001;
constexpr int32_t kToolTemperatureParameter = 10005;

// Yields 0 both for an entry the setup cannot supply and for one that holds NaN, so callers cannot
// tell a missing value from a stored zero.
double ReadDouble(const SetupModel& setup, int32_t id, const char* units) {
    ZtsValue v;
    if (!setup.GetValue(id, v, units)) return 0.0;
    const double x = v.ToDouble();
    // ReadInt rounds this result, and rounding NaN gives no defined integer.
    return std::isnan(x) ? 0.0 : x;
}

// Goes through the double reading without a unit and rounds to the nearest integer, so 1.6 gives
// 2. A missing entry reads as 0, which for several settings here is also a valid code.
int ReadInt(const SetupModel& setup, int32_t id) {
    return int(std::lround(ReadDouble(setup, id, nullptr)));
}

// The unit must be the one in which the form was loaded, otherwise a value nobody edited would
// change when it is stored.
void WriteDouble(SetupModel& setup, int32_t id, double x, const char* units) {
    setup.SetValue(id, ZtsValue(x), units);
}

// A limit as the messages print it ("%0.0f"), independent of the locale.
std::string WholeText(double x) {
    char buffer[32];
    RealToText(buffer, sizeof buffer, x, 'f', 0);
    return buffer;
}

// The measurement's file name without its folder, as the refusals name it (a whole path
// would not fit the message).
std::string FileNameOf(const Session& s) {
    const std::string path = Utf16ToUtf8(s.Name());
    // A path without a slash comes back whole: npos + 1 wraps to 0.
    return path.substr(path.find_last_of('/') + 1);
}

// The modified flag is set before the notification, so a listener already finds the session marked
// as changed.
void MarkReset(Session& s, int32_t windowHandle) {
    s.modified = 1;
    s.Notify(kEventChangedByWindow, windowHandle, 0);
}

}  // namespace

// Without a message callback the refusal is silent; callers still return false, so the outcome
// does not depend on a window being there.
void ToolPageContext::Show(uint32_t textId, uint32_t captionId, const std::string& a1,
                           const std::string& a2) const {
    if (showMessage) showMessage(Localizer::LoadStringUtf8(textId, a1, a2), captionId);
}

// Brings corrections already in use up to date after a page has stored new settings. It switches
// no correction on or off: a clear flag, or a loop test or SMBA list that is not available, leaves
// that correction as it stands.
void RefreshCorrections(Session& s, Session* loopSession, const SmbaResultList* smbaResults,
                        const std::function<void(Session&)>& storeInto) {
    if (s.loopCorrectionApplied && loopSession) {
        if (storeInto) storeInto(*loopSession);
        // Both sessions are reprocessed with the new settings before the loop result is computed
        // and applied; the other way round, the correction would rest on samples processed with
        // the old settings.
        loopSession->Transect().Reprocess(false, false);
        s.Transect().Reprocess(false, false);
        s.ComputeLoopCorrection(loopSession->ComputeLoopResult());
    }
    if (s.smbaCorrectionApplied && smbaResults && smbaResults->GetCount() > 0) {
        const auto [a, b] = SmbaCorrectionInputs(*smbaResults);
        s.ComputeSmbaCorrection(a, b);
    }
}

// ---- system settings ----

void SystemSettingsForm::ClickReference(ReferenceButton button) {
    // The loop and SMBA buttons are variants of bottom track, so either one also selects bottom
    // track and releases the other. A plain reference button releases both.
    switch (button) {
        case ReferenceButton::kLoop:
        case ReferenceButton::kSmba:
            pressedTrack = int(ReferenceButton::kBottomTrack);
            loopPressed = button == ReferenceButton::kLoop;
            smbaPressed = button == ReferenceButton::kSmba;
            break;
        default:
            pressedTrack = int(button);
            loopPressed = smbaPressed = false;
            break;
    }
}

// A pressed loop button gives 1 whatever the track button says, while SMBA has no such effect.
// With no track button pressed (-1) and no loop the result is 0.
int SystemSettingsForm::TrackReference() const {
    if (pressedTrack == 1 || loopPressed) return 1;
    if (pressedTrack == 2) return 2;
    if (pressedTrack == 3) return 3;
    return 0;
}

SystemSettingsEnables EnablesOf(const SystemSettingsForm& form, bool usable) {
    SystemSettingsEnables e;
    e.all = usable;
    if (!usable) return e;
    // A fixed sound speed takes precedence over everything it would be computed from. With both
    // boxes ticked only the fixed speed can be edited; the temperature, its box and the salinity
    // are locked.
    e.userTemperature = form.userTemperatureOn && !form.fixedSoundSpeedOn;
    e.fixedSoundSpeed = form.fixedSoundSpeedOn;
    e.salinity = !form.fixedSoundSpeedOn;
    e.temperatureBox = !form.fixedSoundSpeedOn;
    return e;
}

SystemSettingsForm SystemSettingsPageModel::Load(Session& s) const {
    const SetupModel& setup = s.Transect().setup;
    const bool metric = context_.Metric();
    SystemSettingsForm f;
    f.salinity = ReadDouble(setup, kSalinity, "ppt");
    f.transducerDepth = ReadDouble(setup, kTransducerDepth, Length());
    f.screeningDistance = ReadDouble(setup, kScreeningDistance, Length());
    f.headingSource = ReadInt(setup, kHeadingSource);
    // A missing entry reads as 0 and so becomes 1 here too; the form holds only 1 or 2.
    if (f.headingSource < 1 || f.headingSource > 2) f.headingSource = 1;
    f.pressedTrack = ReadInt(setup, kTrackReference);
    // A reference outside 0 to 3 shows no button pressed, and TrackReference then reports 0 unless
    // the loop button is down.
    if (f.pressedTrack < 0 || f.pressedTrack > 3) f.pressedTrack = -1;
    // The loop and SMBA buttons follow the session's flags rather than the setup, which records
    // only the track reference.
    f.loopPressed = s.loopCorrectionApplied != 0;
    f.smbaPressed = s.smbaCorrectionApplied != 0;
    f.coordinateSystem = ReadInt(setup, kCoordinateSystem);
    f.depthReference = ReadInt(setup, kDepthReference);
    f.userTemperature = ReadDouble(setup, kUserTemperature, metric ? "C" : "F");
    f.fixedSoundSpeed = ReadDouble(setup, kFixedSoundSpeed, metric ? "m/s" : "ft/s");
    // The setup stores the opposite of the box: "use measured" equal to 0 means the user's
    // temperature is on. A missing entry therefore loads as ticked.
    f.userTemperatureOn = ReadInt(setup, kUseMeasuredTemperature) == 0;
    f.fixedSoundSpeedOn = ReadInt(setup, kUseFixedSoundSpeed) != 0;
    return f;
}

// Stops at the first failure and leaves the kept form untouched, so a later Store cannot pick up
// half-checked values. The caller's form may come back changed: a loop or SMBA button with no test
// behind it is released.
bool SystemSettingsPageModel::Validate(SystemSettingsForm& form, Session* s) {
    if (!s) return false;
    const int track = form.TrackReference();
    const auto refuse = [&](uint32_t text, uint32_t caption, const std::string& a1 = {},
                            const std::string& a2 = {}) {
        context_.Show(text, caption, a1, a2);
        return false;
    };
    // The validator's own text is dropped; the page shows its fixed message instead.
    std::u16string unused;
    if (!SetupValidator::CheckTrackReference(track, form.coordinateSystem, unused))
        return refuse(kGpsNeedsEnu, kInvalidEntry);
    if (form.transducerDepth < 0) return refuse(kDepthNegative, kInvalidEntry);
    if (form.screeningDistance < 0) return refuse(kScreeningNegative, kInvalidEntry);
    // Both ends are allowed: 0 and 45 pass.
    if (form.salinity < 0 || form.salinity > 45) return refuse(kSalinityRange, kInvalidEntry);

    // The limits are converted to display units, because the form holds its values in them.
    // Without a catalogue the conversion is the identity and the limits stay 1200 and 1800.
    double scale = 1, offset = 0;
    if (context_.catalog) context_.catalog->GetConversion(kToolVelocityParameter, scale, offset);
    const double minSpeed = 1200 * scale + offset, maxSpeed = 1800 * scale + offset;
    if (form.fixedSoundSpeedOn &&
        (form.fixedSoundSpeed < minSpeed || form.fixedSoundSpeed > maxSpeed))
        return refuse(kSoundSpeedRange, kInvalidEntry, WholeText(minSpeed), WholeText(maxSpeed));
    // The variables are shared with the speed check, so they go back to the identity; otherwise
    // the velocity conversion could carry over into the temperature limits.
    scale = 1, offset = 0;
    if (context_.catalog) context_.catalog->GetConversion(kToolTemperatureParameter, scale, offset);
    // The raw limits are -1000 and 10000. A scale of 0.01 with offset 0 gives -10 to 100; a scale
    // of 0.018 with offset 32 gives 14 to 212.
    const double minTemperature = offset - 1000 * scale, maxTemperature = offset + 10000 * scale;
    if (form.userTemperatureOn &&
        (form.userTemperature < minTemperature || form.userTemperature > maxTemperature))
        return refuse(kTemperatureRange, kInvalidEntry, WholeText(minTemperature),
                      WholeText(maxTemperature));

    if (form.loopPressed && track == 1) {
        if (s->isCtdSession) return false;
        Session* loop = context_.LoopSession();
        const std::string loopName = context_.loopFileName ? context_.loopFileName() : "";
        if (!loop) {
            // Releases the button in the caller's form, so the next attempt passes this check
            // without a loop test. The two refusals below leave it pressed.
            form.loopPressed = false;
            return refuse(kNoLoopTest, kWarning);
        }
        if (loop->loopResultsInvalid) return refuse(kLoopNotValid, kWarning, loopName);
        if (loop->noLoopCorrection) return refuse(kLoopNoCorrection, kWarning, loopName);
    }
    // Unlike the loop button, SMBA does not force the reference to 1. A form loaded with SMBA on
    // and track 2 skips these checks, and Store then clears the correction.
    if (form.smbaPressed && track == 1) {
        if (s->isCtdSession) return false;
        if (context_.SmbaCount() == 0) {
            form.smbaPressed = false;
            return refuse(kNoSmbaTest, kWarning);
        }
        // One result that recommends the correction is enough; the others may advise against it.
        bool recommended = false;
        for (int i = 0; i < context_.SmbaCount(); ++i)
            recommended = recommended || (*context_.smbaResults)[i].correctionRecommended;
        if (!recommended) return refuse(kSmbaNoCorrection, kWarning);
    }
    // Reached only when every check has passed. The form and its derived reference are kept
    // together, because Store works from both.
    kept_ = form;
    trackReference_ = track;
    return true;
}

// Writes the kept form into any session given, so that Store can put the same values into the
// measurement and the loop test.
void SystemSettingsPageModel::WriteSetup(Session& s) const {
    SetupModel& setup = s.Transect().setup;
    const bool metric = context_.Metric();
    WriteDouble(setup, kTransducerDepth, kept_.transducerDepth, Length());
    WriteDouble(setup, kScreeningDistance, kept_.screeningDistance, Length());
    WriteDouble(setup, kSalinity, kept_.salinity, "ppt");
    // Velocity and track reference are written from the same number and so stay equal.
    WriteSetupWord(setup, kVelocityReference, trackReference_);
    WriteSetupWord(setup, kTrackReference, trackReference_);
    WriteSetupWord(setup, kCoordinateSystem, kept_.coordinateSystem);
    WriteSetupWord(setup, kDepthReference, kept_.depthReference);
    WriteSetupByte(setup, kUseMeasuredTemperature, !kept_.userTemperatureOn);
    WriteSetupByte(setup, kUseFixedSoundSpeed, kept_.fixedSoundSpeedOn);
    WriteSetupWord(setup, kHeadingSource, kept_.headingSource);
    // The user's temperature and the fixed speed are written only while their boxes are ticked, so
    // unticking a box keeps the value stored earlier.
    if (kept_.userTemperatureOn)
        WriteDouble(setup, kUserTemperature, kept_.userTemperature, metric ? "C" : "F");
    if (kept_.fixedSoundSpeedOn)
        WriteDouble(setup, kFixedSoundSpeed, kept_.fixedSoundSpeed, metric ? "m/s" : "ft/s");
    // The session holds its references apart from the setup, so they are set again after the setup
    // words.
    s.SetReferences(uint16_t(trackReference_), true);
}

bool SystemSettingsPageModel::Store(Session* s) {
    if (!s) return false;
    const bool bottomTrack = trackReference_ == 1;
    // A loop correction and composite tracks exclude each other; ThresholdsModel::Store guards the
    // other direction. The test precedes WriteSetup, so a refusal leaves the setup as it was.
    if (kept_.loopPressed && bottomTrack && s->GetUseCompositeTracks() == 1) {
        context_.Show(kLoopWithCompositeTracks, kWarning, FileNameOf(*s));
        if (context_.catalog) context_.catalog->stopApplySystemSettings = 1;
        return false;
    }
    WriteSetup(*s);

    if (kept_.loopPressed && bottomTrack) {
        if (s->isCtdSession) return false;
        if (Session* loop = context_.LoopSession()) {
            // The loop test is evaluated in its own configuration: ENU, bottom track and
            // no composite tracks, with this page's other values.
            WriteSetup(*loop);
            // Must follow WriteSetup, which has just put the page's own coordinate system into the
            // loop session.
            WriteSetupWord(loop->Transect().setup, kCoordinateSystem, 2);
            loop->SetReferences(1, true);
            WriteSetupByte(loop->Transect().setup, kUseCompositeTracks, false);
            loop->compositeTracks = 0;
            loop->Transect().Reprocess(false, false);
            s->Transect().Reprocess(false, false);
            s->ComputeLoopCorrection(loop->ComputeLoopResult());
        } else {
            // The loop test can have gone since Validate looked; the flag then must not claim a
            // correction.
            s->loopCorrectionApplied = 0;
        }
    } else {
        // RefreshCorrections tests this flag, so clearing it also stops other pages from computing
        // the loop correction again.
        s->loopCorrectionApplied = 0;
    }

    if (kept_.smbaPressed && bottomTrack) {
        if (s->isCtdSession) return false;
        if (context_.SmbaCount() > 0) {
            const auto [a, b] = SmbaCorrectionInputs(*context_.smbaResults);
            s->ComputeSmbaCorrection(a, b);
        } else {
            s->smbaCorrectionApplied = 0;
        }
    } else {
        s->smbaCorrectionApplied = 0;
    }
    return true;
}

bool SystemSettingsPageModel::ResetToField(Session* s, bool active, int32_t windowHandle) {
    if (!s || !active) return false;
    SetupModel& setup = s->Transect().setup;
    for (int32_t id : {kTransducerDepth, kScreeningDistance, kSalinity, kVelocityReference,
                       kTrackReference, kCoordinateSystem, kDepthReference, kUseMeasuredTemperature,
                       kUseFixedSoundSpeed, kUserTemperature, kFixedSoundSpeed, kHeadingSource})
        setup.ResetToField(id);
    // Read back after the resets, so the session follows the restored track reference and not the
    // one just discarded.
    s->SetReferences(uint16_t(ReadInt(setup, kTrackReference)), true);
    MarkReset(*s, windowHandle);
    return true;
}

// For locked sessions only. Unlike RefreshCorrections it neither writes settings nor reprocesses
// samples; it applies the current results again. A loop or SMBA test is not given a correction of
// its own kind.
void SystemSettingsPageModel::RefreshLockedCorrections(Session& s) {
    if (!s.locked) return;
    Session* loop = context_.LoopSession();
    if (!s.isLoopTest && s.loopCorrectionApplied && loop)
        s.ComputeLoopCorrection(loop->ComputeLoopResult());
    if (!s.isSmbaTest && s.smbaCorrectionApplied && context_.SmbaCount() > 0) {
        const auto [a, b] = SmbaCorrectionInputs(*context_.smbaResults);
        s.ComputeSmbaCorrection(a, b);
    }
}

// ---- thresholds ----

ThresholdsEnables EnablesOf(const ThresholdsForm& form, bool usable, int adminLevel) {
    ThresholdsEnables e;
    e.all = usable;
    // Set before the usable test, so whether the correlation controls show depends on the admin
    // level alone.
    e.showCorrelation = adminLevel >= 1;
    if (!usable) return e;
    e.methodAndMinimum = form.correlationScreening;
    // The maximum and the strength can be edited only with method 0; any other method leaves just
    // the minimum.
    e.maximumAndStrength = form.correlationScreening && form.method == 0;
    return e;
}

ThresholdsForm ThresholdsModel::Load(Session& s) const {
    const ScreeningThresholds& t = s.Transect().processingSettings.thresholds;
    ThresholdsForm f;
    f.minBeamSnr = t.minCellSnr;
    f.cellScreening = t.cellScreening != 0;
    f.compositeTracks = s.GetUseCompositeTracks() != 0;
    f.correlationScreening = t.correlationScreening != 0;
    // Any stored method other than 0 loads as 1.
    f.method = t.correlationMethod == 0 ? 0 : 1;
    f.minimum = t.minCorrelation;
    f.maximum = t.maxCorrelation;
    f.strength = t.correlationStrength;
    return f;
}

bool ThresholdsModel::Validate(const ThresholdsForm& form, Session* s) {
    if (!s) return false;
    kept_ = form;
    return true;
}

bool ThresholdsModel::Store(Session* s) {
    if (!s) return false;
    if (kept_.compositeTracks && s->loopCorrectionApplied) {
        // Cleared in the kept copy too, so storing again without a new Validate goes through with
        // composite tracks off.
        kept_.compositeTracks = false;
        context_.Show(kCompositeWithLoop, kWarning, FileNameOf(*s));
        if (context_.catalog) context_.catalog->stopApplyThresholds = 1;
        return false;
    }
    // Holds just the values the loop test must share with the measurement; RefreshCorrections runs
    // it on the loop session before reprocessing.
    const auto storeScreening = [this](Session& into) {
        ScreeningThresholds& t = into.Transect().processingSettings.thresholds;
        t.minCellSnr = float(kept_.minBeamSnr);
        t.cellScreening = kept_.cellScreening ? 1 : 0;
        into.GetUseCompositeTracks();  // the cache follows the setup first
        into.SetUseCompositeTracks(kept_.compositeTracks ? 1 : 0, nullptr);
    };
    storeScreening(*s);
    RefreshCorrections(*s, context_.LoopSession(), context_.smbaResults, storeScreening);
    // The correlation values are the measurement's own; the loop test keeps its.
    ScreeningThresholds& t = s->Transect().processingSettings.thresholds;
    t.correlationScreening = kept_.correlationScreening ? 1 : 0;
    t.correlationMethod = uint8_t(kept_.method);
    // The thresholds are single bytes, so only 0 to 255 survive: 300 would be stored as 44.
    t.minCorrelation = uint8_t(kept_.minimum & 0xFF);
    t.maxCorrelation = uint8_t(kept_.maximum & 0xFF);
    t.correlationStrength = uint8_t(kept_.strength);
    return true;
}

bool ThresholdsModel::ResetToField(Session* s, bool active, int32_t windowHandle) {
    if (!s || !active) return false;
    s->Transect().setup.ResetToField(kUseCompositeTracks);
    ScreeningThresholds& t = s->Transect().processingSettings.thresholds;
    // The thresholds lie outside the setup and have no field value to return to, so fixed defaults
    // are used. Only composite tracks go back to the recorded setting.
    t.minCellSnr = 1.0f;
    t.cellScreening = 1;
    t.minCorrelation = 5;
    t.correlationStrength = 5;
    t.correlationScreening = 0;
    t.correlationMethod = 0;
    t.maxCorrelation = 40;
    // The session's cached copy has to follow the entry just reset.
    s->compositeTracks = ReadInt(s->Transect().setup, kUseCompositeTracks) & 0xFF;
    MarkReset(*s, windowHandle);
    return true;
}

// ---- averaging ----

bool AveragingModel::Validate(int64_t samples, Session* s) {
    if (!s) return false;
    // The count arrives as 64 bits so that one too large is refused here, before the narrowing
    // below; 2147483647 is the largest accepted.
    if (samples <= 0 || samples > INT32_MAX) {
        context_.Show(kAveragingRange, kInputError);
        return false;
    }
    samples_ = int(samples);
    return true;
}

bool AveragingModel::Store(Session* s) {
    if (!s) return false;
    s->Transect().averagingCount = samples_;
    return true;
}

bool AveragingModel::ResetToField(Session* s, bool active, int32_t windowHandle) {
    if (!s || !active) return false;
    // The averaging count is not a setup entry either, so the reset uses a fixed 1.
    s->Transect().averagingCount = 1;
    MarkReset(*s, windowHandle);
    return true;
}

// ---- edge estimates ----

namespace {

// In these tables and in the form's arrays index 0 is the left bank and 1 the right.
constexpr int32_t kEdgeMethod[2] = {kLeftMethod, kRightMethod};
constexpr int32_t kEdgeDistance[2] = {kLeftDistance, kRightDistance};
constexpr int32_t kEdgeEstimate[2] = {kLeftEstimate, kRightEstimate};
constexpr int kEdgeMethods = 3;
constexpr int kUserInput = 0;

}  // namespace

EdgeEstimatesEnables EnablesOf(const EdgeEstimatesForm& form, bool usable) {
    EdgeEstimatesEnables e;
    e.all = usable;
    for (int bank = 0; bank < 2; ++bank)
        e.estimate[bank] = usable && form.method[bank] == kUserInput;
    return e;
}

EdgeEstimatesForm EdgeEstimatesModel::Load(Session& s) const {
    const SetupModel& setup = s.Transect().setup;
    const bool metric = context_.Metric();
    EdgeEstimatesForm f;
    for (int bank = 0; bank < 2; ++bank) {
        const int method = ReadInt(setup, kEdgeMethod[bank]);
        // Only the codes 0 to 2 can be shown. A stored 3 loads as -1, and Write then leaves the
        // stored 3 alone.
        f.method[bank] = method >= 0 && method < kEdgeMethods ? method : -1;
        f.distance[bank] = ReadDouble(setup, kEdgeDistance[bank], metric ? "m" : "ft");
        f.estimate[bank] = ReadDouble(setup, kEdgeEstimate[bank], metric ? "cms" : "cfs");
    }
    return f;
}

bool EdgeEstimatesModel::Validate(const EdgeEstimatesForm& form) {
    // "Not greater than zero" also refuses a box that holds no number.
    if (!(form.distance[0] > 0)) {
        context_.Show(kLeftEdgeDistance, kInputError);
        return false;
    }
    if (!(form.distance[1] > 0)) {
        context_.Show(kRightEdgeDistance, kInputError);
        return false;
    }
    // Kept only when both distances pass, so a refusal leaves the earlier accepted form.
    kept_ = form;
    return true;
}

void EdgeEstimatesModel::Write(Session& s) const {
    SetupModel& setup = s.Transect().setup;
    const bool metric = context_.Metric();
    for (int bank = 0; bank < 2; ++bank) {
        // A method list left without a selection keeps the stored method.
        if (kept_.method[bank] >= 0) WriteSetupWord(setup, kEdgeMethod[bank], kept_.method[bank]);
        setup.SetValue(kEdgeDistance[bank], ZtsValue(float(kept_.distance[bank])),
                       metric ? "m" : "ft");
        setup.SetValue(kEdgeEstimate[bank], ZtsValue(float(kept_.estimate[bank])),
                       metric ? "cms" : "cfs");
    }
}

bool EdgeEstimatesModel::Store(Session* s) {
    if (!s) return false;
    Write(*s);
    // The loop test gets the same edge values before its result is computed again.
    RefreshCorrections(*s, context_.LoopSession(), context_.smbaResults,
                       [this](Session& into) { Write(into); });
    return true;
}

bool EdgeEstimatesModel::ResetToField(Session* s, bool active, int32_t windowHandle) {
    if (!s || !active) return false;
    for (int32_t id :
         {kLeftMethod, kLeftDistance, kLeftEstimate, kRightMethod, kRightDistance, kRightEstimate})
        s->Transect().setup.ResetToField(id);
    MarkReset(*s, windowHandle);
    return true;
}

// ---- heading correction and GPS offsets ----

HeadingForm HeadingModel::Load(Session& s) const {
    const SetupModel& setup = s.Transect().setup;
    const char* length = context_.Metric() ? "m" : "ft";
    HeadingForm f;
    f.magneticDeclination = ReadDouble(setup, kMagneticDeclination, "deg");
    f.headingCorrection = ReadDouble(setup, kHeadingCorrection, "deg");
    f.hdtHeadingCorrection = ReadDouble(setup, kHdtHeadingCorrection, "deg");
    f.offsetX = ReadDouble(setup, kOffsetX, length);
    f.offsetY = ReadDouble(setup, kOffsetY, length);
    return f;
}

bool HeadingModel::Validate(const HeadingForm& form, Session* s) {
    if (!s) return false;
    // There is no range check on this page; any form is kept as long as there is a session.
    kept_ = form;
    return true;
}

// Used for the measurement and, through RefreshCorrections, for the loop test. Angles are in
// degrees in both unit systems; only the offsets switch between metres and feet.
void HeadingModel::Write(Session& s) const {
    SetupModel& setup = s.Transect().setup;
    const char* length = context_.Metric() ? "m" : "ft";
    WriteDouble(setup, kMagneticDeclination, kept_.magneticDeclination, "deg");
    WriteDouble(setup, kHeadingCorrection, kept_.headingCorrection, "deg");
    WriteDouble(setup, kHdtHeadingCorrection, kept_.hdtHeadingCorrection, "deg");
    WriteDouble(setup, kOffsetX, kept_.offsetX, length);
    WriteDouble(setup, kOffsetY, kept_.offsetY, length);
}

bool HeadingModel::Store(Session* s) {
    if (!s) return false;
    Write(*s);
    RefreshCorrections(*s, context_.LoopSession(), context_.smbaResults,
                       [this](Session& into) { Write(into); });
    return true;
}

bool HeadingModel::ResetToField(Session* s, bool active, int32_t windowHandle) {
    if (!s || !active) return false;
    for (int32_t id :
         {kMagneticDeclination, kHeadingCorrection, kHdtHeadingCorrection, kOffsetX, kOffsetY})
        s->Transect().setup.ResetToField(id);
    MarkReset(*s, windowHandle);
    return true;
}

// ---- profile extrapolation ----

bool ProfileExtrapolationModel::Store(Session* s) {
    if (!s) return false;
    StoreExtrapolation(s->Transect().setup, kept_);
    // The loop test is given the same extrapolation, so its result and the measurement rest on one
    // set of settings.
    RefreshCorrections(*s, context_.LoopSession(), context_.smbaResults,
                       [this](Session& into) { StoreExtrapolation(into.Transect().setup, kept_); });
    return true;
}

bool ProfileExtrapolationModel::ResetToField(Session* s, bool active, int32_t windowHandle) {
    if (!s || !active) return false;
    ResetExtrapolationToField(s->Transect().setup);
    MarkReset(*s, windowHandle);
    return true;
}

// ---- CTD sound-speed correction ----

namespace {

// Casts farther from the sample than this (µs, about 31 years) are never chosen.
constexpr int64_t kCastSearchLimit = 999999999999999;

// Null for a row outside the list, -1 included. The pointer leads into the CTD session's own list,
// so use it before that list changes.
const CtdCast* CastAt(Session& ctd, int row) {
    const std::vector<CtdCast>& casts = ctd.CtdCasts();
    return row >= 0 && size_t(row) < casts.size() ? &casts[size_t(row)] : nullptr;
}

// The depth comes from the measurement and the profile from the CTD session. Null when the row
// names no cast.
const CtdProfilePoint* PointAtTransducer(const Session& s, Session& ctd, int row) {
    const CtdCast* cast = CastAt(ctd, row);
    return cast ? FindCtdPointBelow(cast->profile, s.TransducerDepthMetres()) : nullptr;
}

}  // namespace

// The session may be null as long as the page is not usable or there are no casts; it is read only
// when both hold.
CtdEnables CtdEnablesOf(const Session* s, bool usable, bool haveCasts, int method) {
    CtdEnables e;
    e.all = usable && haveCasts;
    if (!e.all) return e;
    e.choices = s->castOption != 0;
    e.castList = e.choices && method == kCtdManual;
    return e;
}

// Returns -1 for an empty list or when every cast lies at or beyond the limit. On a tie the
// earlier row wins: for time 100 and casts at 90 and 110 it returns row 0.
int NearestCast(const std::vector<CtdCast>& casts, int64_t t) {
    int nearest = -1;
    // |t - time| without overflow: both are stamps of the same time base.
    uint64_t best = uint64_t(kCastSearchLimit);
    for (size_t i = 0; i < casts.size(); ++i) {
        const int64_t c = casts[i].time;
        const uint64_t d = t >= c ? uint64_t(t) - uint64_t(c) : uint64_t(c) - uint64_t(t);
        if (d < best) {
            best = d;
            nearest = int(i);
        }
    }
    return nearest;
}

// 0 stands for no cast or no profile point at that depth.
double CastSoundSpeedAt(const Session& s, Session& ctd, int row) {
    const CtdProfilePoint* p = PointAtTransducer(s, ctd, row);
    return p ? p->soundSpeed : 0;
}

double CastSalinityAt(const Session& s, Session& ctd, int row) {
    const CtdProfilePoint* p = PointAtTransducer(s, ctd, row);
    return p ? p->salinity : 0;
}

// Takes effect in the session at once, ahead of Store; the page keeps the choice as well, because
// Store writes the session's option from it.
void CtdPageModel::SwitchCorrection(Session& s, bool on) {
    useCtd_ = on;
    s.castOption = on ? 1 : 0;
    s.Notify(kSessionDataChanged, 0, 0);
}

void CtdPageModel::PickCast(Session& s, int row, int method) {
    Session* ctd = context_.CtdSession();
    // With the time-stamp method Store chooses the cast, so a picked row is ignored.
    if (method == kCtdByTimeStamp || !ctd) return;
    // A negative row keeps the current selection, yet listeners are still told.
    if (row >= 0) {
        s.selectedCast = row;
        selectedRow_ = row;
    }
    s.Notify(kSessionDataChanged, 0, 0);
}

int CtdPageModel::RowFor(Session& s) const {
    // Turns "no cast chosen" into the first row and writes that to the session, although the
    // method itself is const. The page's own selected row is not changed.
    if (s.selectedCast == -1) s.selectedCast = 0;
    return s.selectedCast;
}

bool CtdPageModel::Store(Session* s, int soundSpeedChoice, int method) {
    if (!s) return false;
    // The correction applies only to a recorded file that is not connected; otherwise there is
    // nothing to do, and that counts as success.
    if (!s->HasDataFilePath() || s->IsConnected()) return true;
    SampleReprocessor& block = s->Transect().reprocessor;
    Session* ctd = context_.CtdSession();
    if (!ctd) {
        block.ctdCorrection = 0;
        return true;
    }
    if (method == kCtdByTimeStamp) {
        // The first sample's own time stamp and the casts' are of one time base (local
        // time since 2000); a sample without a time chooses no cast.
        const SampleRecord* first = s->Transect().ActiveSamples().At(0);
        if (!first) return false;
        if (first->data.sampleTime <= 0) {
            context_.Show(kNoSampleTime, kWarning, FileNameOf(*s));
            return false;
        }
        const int nearest = NearestCast(ctd->CtdCasts(), first->data.sampleTime);
        // When no cast is near enough, the row selected before stays in force.
        if (nearest >= 0) selectedRow_ = nearest;
    }
    // Set after the time-stamp search, so the session, the values and the ray tables below all
    // refer to the same row.
    s->selectedCast = selectedRow_;
    s->castOption = useCtd_ ? 1 : 0;
    const double soundSpeed = CastSoundSpeedAt(*s, *ctd, selectedRow_);
    const double salinity = CastSalinityAt(*s, *ctd, selectedRow_);
    // If the row names no cast, the block keeps its former ray tables, while the speed and
    // salinity stored below are 0.
    if (const CtdCast* cast = CastAt(*ctd, selectedRow_)) {
        // Copies of the cast's ray tables: the CTD window may close or load other casts.
        block.verticalRays.Assign(cast->verticalRays);
        block.slantRays.Assign(cast->slantRays);
    }
    block.ctdCorrection = s->castOption;
    // At most one of the two switches is on, and any other choice clears both. The values are
    // stored either way.
    block.userSoundSpeedOn = soundSpeedChoice == kCtdUseSoundSpeed ? 1 : 0;
    block.ctdSalinityOn = soundSpeedChoice == kCtdUseSalinity ? 1 : 0;
    block.userSoundSpeed = soundSpeed;
    block.ctdSalinity = salinity;
    return true;
}

}  // namespace tessaro

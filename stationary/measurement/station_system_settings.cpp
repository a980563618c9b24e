/*
 * Carries the system settings between a stationary session and a set of editable fields. Load
 * fills the fields in display units, Check and CheckAfterQuestion test them against their ranges,
 * and Store writes them to the session's set-up and, while connected, to the catalogue. The caller
 * runs the steps in that order: Check may answer with a question, and the remaining tests then
 * wait for CheckAfterQuestion. Store does not repeat the range tests. It ends by reprocessing the
 * samples, so the set-up and the catalogue must both be complete by then.
 */
#include "stationary/measurement/station_system_settings.h"

#include <algorithm>
#include <cmath>

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/setup_values.h"
#include "records/zts_types.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

constexpr int32_t kStationSystemSettingsStartEdge = 20001;
constexpr int32_t kDeclination = 20002;
constexpr int32_t kStationSystemSettingsAzimuth = 20003;
constexpr int32_t kStationSystemSettingsCoordinateSystem = 20004;
constexpr int32_t kStationSystemSettingsTrackReference = 20005;
constexpr int32_t kStationSystemSettingsVelocityReference = 20006;
constexpr int32_t kStationSystemSettingsDepthReference = 20007;
constexpr int32_t kStationSystemSettingsSalinity = 20008;
constexpr int32_t kStationSystemSettingsSensorDepth = 20009;
constexpr int32_t kScreeningDistance = 20010;
constexpr double kStationSystemFeetPerMetre = 3.28084;
constexpr int32_t kStationSystemSettingsRatedDischarge = 20017;
constexpr int32_t kStationSystemSettingsQuality = 20029;
constexpr int32_t kPcMethod = 20031;
constexpr int32_t kStationSystemSettingsDischargeMethod = 20032;
constexpr int32_t kStationSystemSettingsUserTemperature = 20033;
constexpr int32_t kStationSystemSettingsFixedSoundSpeed = 20034;
constexpr int32_t kStationSystemSettingsUseMeasuredTemperature = 20035;
constexpr int32_t kStationSystemSettingsUseFixedSoundSpeed = 20036;
constexpr int32_t kVelocityParameter = 10001;
constexpr int32_t kTemperatureParameter = 10005;
constexpr int32_t kStationSystemSettingsTransducerDepthParameter = 10106;

// The fixed English texts of the zero-azimuth question.
constexpr char kZeroAzimuthText[] =
    "Tagline Azimuth must not be equal to 0. Do you want to continue?";
constexpr char kZeroAzimuthCaption[] = "Invalid data entry";

// Rounds to a whole number for the message alone; the comparison itself uses the unrounded limit.
std::string FormatLimit(double x) {
    char buf[32];
    RealToText(buf, sizeof buf, x, 'f', 0);
    return buf;
}

// Leaves out untouched when the value is missing or marked as no data, so the caller's initial
// value serves as the default. Load relies on this for its flags.
bool ReadRiver(const SetupModel& setup, int32_t id, const char* unit, double& out) {
    ZtsValue v;
    if (!setup.GetValue(id, v, unit) || v.IsNoData()) return false;
    out = v.ToDouble();
    return true;
}

void WriteNumber(SetupModel& setup, int32_t id, double x, const char* unit) {
    setup.SetValue(id, ZtsValue(x), unit);
}

// Builds a refusal with the shared "invalid" caption. The string id travels along with the text,
// so a caller can tell the refusals apart without comparing translated words.
StationSystemCheck Refusal(uint32_t id, std::string text) {
    StationSystemCheck check;
    check.kind = StationSystemCheck::kRefused;
    check.stringId = id;
    check.text = std::move(text);
    check.caption = Localizer::LoadStringUtf8(kStrSystemInvalid);
    return check;
}

}  // namespace

// The catalogue and the session are held by reference and must outlive this object. The context is
// taken by value, so a later change to the caller's copy has no effect here.
StationSystemSettingsModel::StationSystemSettingsModel(StationParameterCatalog& catalog,
                                                       StationSession& session,
                                                       StationSystemContext context)
    : catalog_(catalog), session_(session), ctx_(context) {}

// Any unit system other than English counts as metric.
bool StationSystemSettingsModel::Metric() const { return catalog_.unitSystem != kUnitsEnglish; }

// Reduces the power code to one of the three known levels; a code that is neither high nor medium
// becomes low.
int StationSystemSettingsModel::RadioShown(int32_t power) {
    return power == kRadioPowerHigh     ? kRadioPowerHigh
           : power == kRadioPowerMedium ? kRadioPowerMedium
                                        : kRadioPowerLow;
}

// The flags in the result tell whether azimuth, salinity, temperature, sound speed and depth could
// be read. A field that could not be read generally keeps its default, so the flag and not the
// number shows that a value is missing.
StationSystemLoad StationSystemSettingsModel::Load() const {
    StationSystemLoad load;
    StationSystemFields& f = load.fields;
    const StationSetupModel& setup = session_.Model().setup;
    const SetupModel& river = setup.Model();
    const bool metric = Metric();
    load.azimuth = setup.GetDisplayValue(kStationSystemSettingsAzimuth, f.azimuth, metric);
    load.salinity = ReadRiver(river, kStationSystemSettingsSalinity, "ppt", f.salinity);
    if (SoundRowsInUse()) {
        load.temperature = ReadRiver(river, kStationSystemSettingsUserTemperature,
                                     metric ? "C" : "F", f.temperature);
        load.soundSpeed = ReadRiver(river, kStationSystemSettingsFixedSoundSpeed,
                                    metric ? "m/s" : "ft/s", f.soundSpeed);
        // Defaults for unreadable flags: temperature measured, sound speed not fixed. The first
        // flag is stored the other way round from the field, so 0 in the set-up means the user's
        // temperature applies.
        double measured = 1, fixed = 0;
        ReadRiver(river, kStationSystemSettingsUseMeasuredTemperature, nullptr, measured);
        ReadRiver(river, kStationSystemSettingsUseFixedSoundSpeed, nullptr, fixed);
        f.userTemperature = measured == 0;
        f.fixedSoundSpeed = fixed != 0;
    }
    double v = 0;
    if (setup.GetDisplayValue(kStationSystemSettingsTrackReference, v, metric)) f.track = int(v);
    if (setup.GetDisplayValue(kStationSystemSettingsDepthReference, v, metric))
        f.depthReference = int(v);
    if (setup.GetDisplayValue(kStationSystemSettingsDischargeMethod, v, metric))
        f.dischargeMethod = int(v);
    if (ctx_.pcMethodOption && ReadRiver(river, kPcMethod, nullptr, v)) f.pcMethod = int(v);
    if (ctx_.connected) {
        double scale = 1, offset = 0;
        load.depth =
            catalog_.GetConversion(kStationSystemSettingsTransducerDepthParameter, scale, offset);
        // The catalogue holds the depth in raw units; Store makes the reverse conversion. Without
        // a connection the depth field keeps its default.
        f.depth = double(catalog_.transducerDepth) * scale + offset;
    }
    f.radioPower = RadioShown(ctx_.radioPower);
    return load;
}

// Converts the fixed range 1200 to 1800 with the velocity parameter's scale and offset. A scale of
// 3.28084 and an offset of 0 give 3937.008 to 5905.512.
void StationSystemSettingsModel::SpeedLimits(double& minimum, double& maximum) const {
    double s = 1, o = 0;
    catalog_.GetConversion(kVelocityParameter, s, o);
    minimum = 1200 * s + o;
    maximum = 1800 * s + o;
}

void StationSystemSettingsModel::TemperatureLimits(double& minimum, double& maximum) const {
    // Parameter 10005 is raw hundredths of a degree Celsius: -10 and 100 degrees.
    double s = 1, o = 0;
    catalog_.GetConversion(kTemperatureParameter, s, o);
    // With a scale of 0.01 and offset 0 this gives -10 and 100; for Fahrenheit, 0.018 and 32 give
    // 14 and 212.
    minimum = o - 1000 * s;
    maximum = o + 10000 * s;
}

// The first failed test decides the answer. The ranges are written as negated conditions so that a
// NaN, which fails each comparison, is refused too.
StationSystemCheck StationSystemSettingsModel::Check(const StationSystemFields& f) const {
    if (!(f.azimuth >= 0 && f.azimuth <= 360))
        return Refusal(kStrSystemAzimuthRange, Localizer::LoadStringUtf8(kStrSystemAzimuthRange));
    if (!(f.salinity >= 0 && f.salinity <= 45))
        return Refusal(kStrSystemSalinityRange, Localizer::LoadStringUtf8(kStrSystemSalinityRange));
    if (!(f.depth >= 0))
        return Refusal(kStrSystemDepthNegative, Localizer::LoadStringUtf8(kStrSystemDepthNegative));
    // Zero lies within the range but needs a confirmation, while 360 passes without one. Returning
    // here leaves sound speed and temperature untested, so after a yes the caller has to go on
    // with CheckAfterQuestion.
    if (f.azimuth == 0) {
        StationSystemCheck q;
        q.kind = StationSystemCheck::kQuestion;
        q.text = kZeroAzimuthText;
        q.caption = kZeroAzimuthCaption;
        return q;
    }
    return CheckAfterQuestion(f);
}

// Tests a value only if its option is switched on, so an unused number left in a field cannot
// block the user. The default result at the end means no objection.
StationSystemCheck StationSystemSettingsModel::CheckAfterQuestion(
    const StationSystemFields& f) const {
    double lo = 0, hi = 0;
    if (f.fixedSoundSpeed) {
        SpeedLimits(lo, hi);
        if (!(f.soundSpeed >= lo && f.soundSpeed <= hi))
            return Refusal(kStrSystemSoundSpeedRange,
                           Localizer::LoadStringUtf8(kStrSystemSoundSpeedRange, FormatLimit(lo),
                                                     FormatLimit(hi)));
    }
    if (f.userTemperature) {
        TemperatureLimits(lo, hi);
        if (!(f.temperature >= lo && f.temperature <= hi))
            return Refusal(kStrSystemTemperatureRange,
                           Localizer::LoadStringUtf8(kStrSystemTemperatureRange, FormatLimit(lo),
                                                     FormatLimit(hi)));
    }
    return {};
}

// A connected session needs the depth parameter to convert the depth back to raw units. Store asks
// this before its first write, so a refusal leaves the set-up unchanged.
bool StationSystemSettingsModel::CanStore() const {
    return !ctx_.connected ||
           catalog_.FindEntry(kStationSystemSettingsTransducerDepthParameter) != nullptr;
}

// First resets a group of set-up values, then writes the user's choices over some of them. Moving
// the resets further down would wipe out the track and depth references.
bool StationSystemSettingsModel::Store(const StationSystemFields& f) const {
    if (!CanStore()) return false;
    StationSetupModel& setup = session_.Model().setup;
    SetupModel& river = setup.Model();
    const bool metric = Metric();
    const char* length = metric ? "m" : "ft";

    for (int32_t id :
         {kStationSystemSettingsVelocityReference, kStationSystemSettingsTrackReference,
          kStationSystemSettingsCoordinateSystem, kStationSystemSettingsDepthReference})
        WriteSetupWord(river, id, 0);
    WriteNumber(river, kDeclination, 0, "deg");
    WriteNumber(river, kStationSystemSettingsSensorDepth, f.depth, length);
    // The fixed sensor's offset is in metres; the depth in the display unit.
    const double offset = ctx_.sensorOffset * (metric ? 1.0 : kStationSystemFeetPerMetre);
    // Both terms must be in the display unit. A sensor offset of 0.16 m and a depth of 1.5 ft give
    // 0.525 + 1.5, about 2.025 ft. Other sensor models get 0.
    WriteNumber(river, kScreeningDistance, ctx_.fixedSensorModel ? offset + f.depth : 0, length);
    // The start edge goes out as 0, as the stationary set-up the session sends.
    WriteSetupWord(river, kStationSystemSettingsStartEdge, 0);
    // Storing the system settings also clears the rated discharge and the quality value, so
    // earlier entries for them do not survive.
    WriteNumber(river, kStationSystemSettingsRatedDischarge, 0, "cms");
    WriteSetupByte(river, kStationSystemSettingsQuality, 0);
    WriteNumber(river, kStationSystemSettingsSalinity, f.salinity, "ppt");
    if (SoundRowsInUse()) {
        WriteSetupByte(river, kStationSystemSettingsUseMeasuredTemperature,
                       f.userTemperature ? 0 : 1);
        WriteSetupByte(river, kStationSystemSettingsUseFixedSoundSpeed, f.fixedSoundSpeed ? 1 : 0);
        // An unused temperature keeps its old value in the set-up, whereas an unused sound speed
        // is overwritten with 0 below.
        if (f.userTemperature)
            WriteNumber(river, kStationSystemSettingsUserTemperature, f.temperature,
                        metric ? "C" : "F");
        WriteNumber(river, kStationSystemSettingsFixedSoundSpeed,
                    f.fixedSoundSpeed ? f.soundSpeed : 0, metric ? "m/s" : "ft/s");
    }
    setup.SetDisplayValue(kStationSystemSettingsAzimuth, f.azimuth, metric, false);
    setup.SetDisplayValue(kStationSystemSettingsTrackReference, f.track, metric, false);
    // The velocity reference follows the track reference; there is one choice in the fields for
    // both.
    setup.SetDisplayValue(kStationSystemSettingsVelocityReference, f.track, metric, false);
    setup.SetDisplayValue(kStationSystemSettingsDepthReference, f.depthReference, metric, false);
    setup.SetDisplayValue(kStationSystemSettingsDischargeMethod, f.dischargeMethod, metric, false);
    if (ctx_.pcMethodOption) WriteSetupByte(river, kPcMethod, f.pcMethod);
    if (ctx_.connected) {
        catalog_.dischargeMethod = f.dischargeMethod;
        double raw = 0;
        catalog_.DisplayToRaw(kStationSystemSettingsTransducerDepthParameter, f.depth, raw);
        // The raw depth is unsigned: fractions are cut off, and a negative result becomes 0 before
        // the cast, which would be undefined for it. A raw value of 250.7 is kept as 250.
        catalog_.transducerDepth = uint32_t(std::max(0.0, std::trunc(raw)));
    }
    // Has to stay last, after the catalogue's depth and discharge method are set; earlier it would
    // run on partly old settings.
    session_.Model().ReprocessAllSamples();
    return true;
}

}  // namespace tessaro

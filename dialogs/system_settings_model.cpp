/*
 * Moves the system settings between the setup and the dialog's plain fields, and decides which
 * controls and values apply to the session. Load fills the fields and lists the controls without a
 * value, Check tests the edited fields, and Store writes them back, so Check belongs before Store.
 * The connection state and setup length in the context decide which groups of values are read and
 * written; an unconnected session uses them all. Nothing here sends or reprocesses, so the caller
 * has to apply the stored setup.
 */
#include "dialogs/system_settings_model.h"

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/setup_model.h"
#include "catalogue/setup_values.h"
#include "processing/setup_block.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

constexpr int32_t kSystemSetupDeclination = 20002;
constexpr int32_t kSystemSetupCoordinateSystem = 20004;
constexpr int32_t kSystemSetupTrackReference = 20005;
constexpr int32_t kSystemSetupVelocityReference = 20006;
constexpr int32_t kSystemSetupDepthReference = 20007;
constexpr int32_t kSystemSetupSalinity = 20008;
constexpr int32_t kSystemSetupTransducerDepth = 20009;
constexpr int32_t kSystemSetupScreeningDistance = 20010;
constexpr int32_t kSystemSetupKeystep = 20031;
constexpr int32_t kSystemSetupUserTemperature = 20032;
constexpr int32_t kSystemSetupFixedSoundSpeed = 20033;
constexpr int32_t kSystemSetupUseMeasuredTemperature = 20034;
constexpr int32_t kSystemSetupUseFixedSoundSpeed = 20035;
constexpr int32_t kSystemSetupHeadingCorrection = 20044;
constexpr int32_t kSystemSetupHdtCorrection = 20049;
constexpr int32_t kSystemSetupOffsetX = 20050;
constexpr int32_t kSystemSetupOffsetY = 20051;
// The catalogue's velocity and temperature parameters convert the limits.
constexpr int32_t kSystemSetupVelocityParameter = 10001;
// These two are catalogue parameters, not setup values: they are used only to look up a conversion
// for the limits, and are never read or written through the setup.
constexpr int32_t kSystemSetupTemperatureParameter = 10005;

// On failure out keeps what it held, so the field stays at its default and the caller can report
// the control as missing. A value marked as no data counts as a failure too.
bool ReadSettingsNumber(const SetupModel& setup, int32_t id, const char* unit, double& out) {
    ZtsValue v;
    if (!setup.GetValue(id, v, unit) || v.IsNoData()) return false;
    out = v.ToDouble();
    return true;
}

bool ReadSettingsIndex(const SetupModel& setup, int32_t id, int& out) {
    ZtsValue v;
    if (!setup.GetValue(id, v) || v.IsNoData()) return false;
    out = v.ToInt32();
    return true;
}

// The number is given in the named unit. Load and Store name the same unit for a value, which lets
// it come back as it was shown.
void WriteNumber(SetupModel& setup, int32_t id, double x, const char* unit) {
    setup.SetValue(id, ZtsValue(x), unit);
}

void WriteFlag(SetupModel& setup, int32_t id, bool flag) {
    ZtsValue v;
    v.SetByte(flag ? 1 : 0);
    setup.SetValue(id, v);
}

// Only the message text is rounded to a whole number; Check compares against the unrounded limit.
std::string FormatLimit(double x) {
    char buf[32];
    RealToText(buf, sizeof buf, x, 'f', 0);
    return buf;
}

}  // namespace

SystemSettingsModel::SystemSettingsModel(ParameterCatalog& catalog, SetupModel& setup,
                                         SystemSettingsContext ctx)
    : catalog_(catalog), setup_(setup), ctx_(ctx) {}

// The layouts are tested from the shortest up, and a length equal to a limit still belongs to the
// older layout. The heading correction is disabled in each connected case, while an unconnected
// session loses only the keystep.
std::vector<int> SystemSettingsModel::DisabledAtStart() const {
    if (!ctx_.connected) return {system_settings_ctl::kKeystepLabel, system_settings_ctl::kKeystep};
    if (ctx_.setupLength <= kSetupVersionBasic)
        return {system_settings_ctl::kTemperatureLabel,
                system_settings_ctl::kSpeedLabel,
                system_settings_ctl::kTemperature,
                system_settings_ctl::kSoundSpeed,
                system_settings_ctl::kUserTemperatureCheck,
                system_settings_ctl::kFixedSpeedCheck,
                system_settings_ctl::kHeadingCorrectionLabel,
                system_settings_ctl::kHeadingCorrection,
                system_settings_ctl::kHdtCorrectionLabel,
                system_settings_ctl::kHdtCorrection};
    if (ctx_.setupLength <= kSetupVersionSoundSpeed)
        return {system_settings_ctl::kHdtCorrectionLabel,
                system_settings_ctl::kHdtCorrection,
                system_settings_ctl::kOffsetXLabel,
                system_settings_ctl::kOffsetX,
                system_settings_ctl::kOffsetYLabel,
                system_settings_ctl::kOffsetY,
                system_settings_ctl::kShowXy,
                system_settings_ctl::kHeadingCorrectionLabel,
                system_settings_ctl::kHeadingCorrection};
    return {system_settings_ctl::kHeadingCorrectionLabel, system_settings_ctl::kHeadingCorrection};
}

// Load and Store both ask this, so a connected instrument with the basic layout has its sound
// speed values neither read nor written.
bool SystemSettingsModel::SoundSpeedInLayout() const {
    return !ctx_.connected || ctx_.setupLength > kSetupVersionBasic;
}

bool SystemSettingsModel::OffsetsInLayout() const {
    return !ctx_.connected || ctx_.setupLength > kSetupVersionSoundSpeed;
}

// Layouts up to the sound speed one leave the list enabled whatever the GPS status; longer ones
// need status 1. Unlike the two tests above, this does not look at the connection.
bool SystemSettingsModel::TrackReferenceEnabled() const {
    return ctx_.setupLength <= kSetupVersionSoundSpeed || ctx_.gpsConnectedStatus == 1;
}

// Any level other than 19 or 22 is shown as 10, so a session level of 15 appears as 10. The
// session's own level is not changed.
int SystemSettingsModel::RadioLevelShown(int32_t sessionLevel) {
    if (sessionLevel == 22) return 22;
    if (sessionLevel == 19) return 19;
    return 10;
}

SystemSettingsLoad SystemSettingsModel::Load() const {
    SystemSettingsLoad load;
    SystemSettingsFields& f = load.fields;
    // Both helpers record the control when a read fails and leave the field at its default, so one
    // unreadable value does not stop the rest from loading.
    const auto number = [&](int32_t id, const char* unit, int control, double& out) {
        if (!ReadSettingsNumber(setup_, id, unit, out)) load.missing.push_back(control);
    };
    const auto index = [&](int32_t id, int control, int& out) {
        if (!ReadSettingsIndex(setup_, id, out)) load.missing.push_back(control);
    };
    number(kSystemSetupDeclination, "deg", system_settings_ctl::kDeclination, f.declination);
    number(kSystemSetupSalinity, "ppt", system_settings_ctl::kSalinity, f.salinity);
    number(kSystemSetupTransducerDepth, LengthUnit(), system_settings_ctl::kDepth, f.depth);
    number(kSystemSetupScreeningDistance, LengthUnit(), system_settings_ctl::kScreening,
           f.screening);
    index(kSystemSetupCoordinateSystem, system_settings_ctl::kCoord, f.coordinateSystem);
    index(kSystemSetupTrackReference, system_settings_ctl::kTrack, f.track);
    index(kSystemSetupDepthReference, system_settings_ctl::kDepthRef, f.depthReference);
    index(kSystemSetupKeystep, system_settings_ctl::kKeystep, f.keystep);
    if (SoundSpeedInLayout()) {
        load.soundSpeedLoaded = true;
        number(kSystemSetupUserTemperature, TemperatureUnit(), system_settings_ctl::kTemperature,
               f.temperature);
        number(kSystemSetupFixedSoundSpeed, SpeedUnit(), system_settings_ctl::kSoundSpeed,
               f.soundSpeed);
        // These defaults stand when a flag cannot be read, leaving both check boxes clear; such a
        // flag is not reported as missing.
        int measured = 1, fixed = 0;
        ReadSettingsIndex(setup_, kSystemSetupUseMeasuredTemperature, measured);
        ReadSettingsIndex(setup_, kSystemSetupUseFixedSoundSpeed, fixed);
        // The setup stores "use the measured temperature" while the dialog asks for a user
        // temperature, so the flag is inverted here and again in Store. A stored 0 ticks the box.
        f.userTemperature = measured == 0;
        f.fixedSoundSpeed = fixed != 0;
    } else {
        // Controls whose values the layout lacks are reported like unreadable ones, so the caller
        // handles both cases in the same way.
        load.missing.insert(load.missing.end(),
                            {system_settings_ctl::kTemperature, system_settings_ctl::kSoundSpeed});
    }
    if (OffsetsInLayout()) {
        number(kSystemSetupHeadingCorrection, "deg", system_settings_ctl::kHeadingCorrection,
               f.headingCorrection);
        number(kSystemSetupHdtCorrection, "deg", system_settings_ctl::kHdtCorrection,
               f.hdtCorrection);
        number(kSystemSetupOffsetX, LengthUnit(), system_settings_ctl::kOffsetX, f.offsetX);
        number(kSystemSetupOffsetY, LengthUnit(), system_settings_ctl::kOffsetY, f.offsetY);
    } else {
        load.missing.insert(
            load.missing.end(),
            {system_settings_ctl::kHeadingCorrection, system_settings_ctl::kHdtCorrection,
             system_settings_ctl::kOffsetX, system_settings_ctl::kOffsetY});
    }
    f.radioLevel = RadioLevelShown(ctx_.radioLevel);
    return load;
}

// Converts raw limits with the catalogue's scale and offset, so that they can be compared with
// what the user typed. With scale 0.01 and offset 0, raw -1000 and 10000 become -10 and 100. The
// scale has to be positive, otherwise minimum and maximum change places.
void SystemSettingsModel::Limits(int32_t id, double rawMin, double rawMax, double& minimum,
                                 double& maximum) const {
    double scale = 1.0, offset = 0.0;
    catalog_.GetConversion(id, scale, offset);
    minimum = offset + scale * rawMin;
    maximum = offset + scale * rawMax;
}

// With scale 1 and offset 0 the limits stay 1200 and 1800; with a scale of 3.28084 they become
// about 3937 and 5906.
void SystemSettingsModel::SpeedLimits(double& minimum, double& maximum) const {
    Limits(kSystemSetupVelocityParameter, 1200, 1800, minimum, maximum);
}

void SystemSettingsModel::TemperatureLimits(double& minimum, double& maximum) const {
    Limits(kSystemSetupTemperatureParameter, -1000, 10000, minimum, maximum);
}

// Stops at the first failed rule, so the order of the tests decides which message the user sees
// when several fields are wrong.
SystemSettingsCheck SystemSettingsModel::Check(const SystemSettingsFields& f) const {
    SystemSettingsCheck check;
    // Fills the shared result and returns a copy of it, which lets each rule end the check in one
    // statement.
    const auto refuse = [&](uint32_t id, std::string text) {
        check.ok = false;
        check.stringId = id;
        check.text = std::move(text);
        return check;
    };
    std::u16string message;
    // The validator supplies its own wording, so the string id is 0 and only the text is set.
    if (!SetupValidator::CheckTrackReference(f.track, f.coordinateSystem, message))
        return refuse(0, Utf16ToUtf8(message));
    if (f.depth < 0)
        return refuse(kStringDepthNegative, Localizer::LoadStringUtf8(kStringDepthNegative));
    if (f.screening < 0)
        return refuse(kStringScreeningNegative,
                      Localizer::LoadStringUtf8(kStringScreeningNegative));
    // Both ends are allowed: 0 and 45 pass, 45.1 is refused.
    if (f.salinity < 0 || f.salinity > 45)
        return refuse(kStringSalinity, Localizer::LoadStringUtf8(kStringSalinity));
    const auto outOfRange = [&](uint32_t id, double minimum, double maximum) {
        return refuse(id,
                      Localizer::LoadStringUtf8(id, FormatLimit(minimum), FormatLimit(maximum)));
    };
    double minimum = 0, maximum = 0;
    // Sound speed and temperature are tested only while their box is ticked. Store skips an
    // unticked value, so what its edit holds does not matter.
    if (f.fixedSoundSpeed) {
        SpeedLimits(minimum, maximum);
        if (f.soundSpeed < minimum || f.soundSpeed > maximum)
            return outOfRange(kStringSoundSpeed, minimum, maximum);
    }
    if (f.userTemperature) {
        TemperatureLimits(minimum, maximum);
        if (f.temperature < minimum || f.temperature > maximum)
            return outOfRange(kStringTemperature, minimum, maximum);
    }
    return check;
}

// Does no checking of its own. The radio level is not among the values written, so the caller has
// to take it from the fields itself.
void SystemSettingsModel::Store(const SystemSettingsFields& f) const {
    WriteNumber(setup_, kSystemSetupDeclination, f.declination, "deg");
    WriteNumber(setup_, kSystemSetupSalinity, f.salinity, "ppt");
    WriteNumber(setup_, kSystemSetupTransducerDepth, f.depth, LengthUnit());
    WriteNumber(setup_, kSystemSetupScreeningDistance, f.screening, LengthUnit());
    // A list without a selection stores nothing.
    if (f.coordinateSystem >= 0)
        WriteSetupWord(setup_, kSystemSetupCoordinateSystem, f.coordinateSystem);
    if (f.track >= 0) {
        // Velocity and track reference always get the same choice, which keeps the two from
        // drifting apart. Position 0 is a real selection; only a negative one is skipped.
        WriteSetupWord(setup_, kSystemSetupVelocityReference, f.track);
        WriteSetupWord(setup_, kSystemSetupTrackReference, f.track);
    }
    if (f.depthReference >= 0) WriteSetupWord(setup_, kSystemSetupDepthReference, f.depthReference);
    if (SoundSpeedInLayout()) {
        WriteFlag(setup_, kSystemSetupUseMeasuredTemperature, !f.userTemperature);
        WriteFlag(setup_, kSystemSetupUseFixedSoundSpeed, f.fixedSoundSpeed);
        // The flags are written in both states, the numbers only when their box is ticked.
        // Clearing a box therefore keeps the earlier number in the setup, ready for when it is
        // ticked again.
        if (f.userTemperature)
            WriteNumber(setup_, kSystemSetupUserTemperature, f.temperature, TemperatureUnit());
        if (f.fixedSoundSpeed)
            WriteNumber(setup_, kSystemSetupFixedSoundSpeed, f.soundSpeed, SpeedUnit());
    }
    // Uses the same condition as Load, so values that were never loaded are not overwritten with
    // the fields' defaults.
    if (OffsetsInLayout()) {
        WriteNumber(setup_, kSystemSetupHeadingCorrection, f.headingCorrection, "deg");
        WriteNumber(setup_, kSystemSetupHdtCorrection, f.hdtCorrection, "deg");
        WriteNumber(setup_, kSystemSetupOffsetX, f.offsetX, LengthUnit());
        WriteNumber(setup_, kSystemSetupOffsetY, f.offsetY, LengthUnit());
    }
    if (f.keystep >= 0) WriteSetupWord(setup_, kSystemSetupKeystep, f.keystep);
}

}  // namespace tessaro

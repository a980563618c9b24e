#include "dialogs/system_settings_model.h"

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/setup_model.h"
#include "processing/setup_block.h"
#include "records/zts_types.h"

namespace tessaro {

namespace c = system_settings_ctl;

namespace {

constexpr int32_t kDeclination = 20002;
constexpr int32_t kCoordinateSystem = 20004;
constexpr int32_t kTrackReference = 20005;
constexpr int32_t kVelocityReference = 20006;
constexpr int32_t kDepthReference = 20007;
constexpr int32_t kSalinity = 20008;
constexpr int32_t kTransducerDepth = 20009;
constexpr int32_t kScreeningDistance = 20010;
constexpr int32_t kKeystep = 20031;
constexpr int32_t kUserTemperature = 20032;
constexpr int32_t kFixedSoundSpeed = 20033;
constexpr int32_t kUseMeasuredTemperature = 20034;
constexpr int32_t kUseFixedSoundSpeed = 20035;
constexpr int32_t kHeadingCorrection = 20044;
constexpr int32_t kHdtCorrection = 20049;
constexpr int32_t kOffsetX = 20050;
constexpr int32_t kOffsetY = 20051;
// The catalogue's velocity and temperature parameters convert the limits.
constexpr int32_t kVelocityParameter = 10001;
constexpr int32_t kTemperatureParameter = 10005;

bool ReadNumber(const SetupModel& setup, int32_t id, const char* unit, double& out) {
    ZtsValue v;
    if (!setup.GetValue(id, v, unit) || v.IsNoData()) return false;
    out = v.ToDouble();
    return true;
}

bool ReadIndex(const SetupModel& setup, int32_t id, int& out) {
    ZtsValue v;
    if (!setup.GetValue(id, v) || v.IsNoData()) return false;
    out = v.ToInt32();
    return true;
}

void WriteNumber(SetupModel& setup, int32_t id, double x, const char* unit) {
    setup.SetValue(id, ZtsValue(x), unit);
}

void WriteWord(SetupModel& setup, int32_t id, int index) {
    ZtsValue v;
    v.SetWord(uint16_t(index));
    setup.SetValue(id, v);
}

void WriteFlag(SetupModel& setup, int32_t id, bool flag) {
    ZtsValue v;
    v.SetByte(flag ? 1 : 0);
    setup.SetValue(id, v);
}

std::string FormatLimit(double x) {
    char buf[32];
    RealToText(buf, sizeof buf, x, 'f', 0);
    return buf;
}

}  // namespace

SystemSettingsModel::SystemSettingsModel(ParameterCatalog& catalog, SetupModel& setup,
                                         SystemSettingsContext ctx)
    : catalog_(catalog), setup_(setup), ctx_(ctx) {}

std::vector<int> SystemSettingsModel::DisabledAtStart() const {
    if (!ctx_.connected) return {c::kKeystepLabel, c::kKeystep};
    if (ctx_.setupLength <= kSetupVersionBasic)
        return {c::kTemperatureLabel,
                c::kSpeedLabel,
                c::kTemperature,
                c::kSoundSpeed,
                c::kUserTemperatureCheck,
                c::kFixedSpeedCheck,
                c::kHeadingCorrectionLabel,
                c::kHeadingCorrection,
                c::kHdtCorrectionLabel,
                c::kHdtCorrection};
    if (ctx_.setupLength <= kSetupVersionSoundSpeed)
        return {
            c::kHdtCorrectionLabel, c::kHdtCorrection, c::kOffsetXLabel, c::kOffsetX,
            c::kOffsetYLabel,       c::kOffsetY,       c::kShowXy,       c::kHeadingCorrectionLabel,
            c::kHeadingCorrection};
    return {c::kHeadingCorrectionLabel, c::kHeadingCorrection};
}

bool SystemSettingsModel::SoundSpeedInLayout() const {
    return !ctx_.connected || ctx_.setupLength > kSetupVersionBasic;
}

bool SystemSettingsModel::OffsetsInLayout() const {
    return !ctx_.connected || ctx_.setupLength > kSetupVersionSoundSpeed;
}

bool SystemSettingsModel::TrackReferenceEnabled() const {
    return ctx_.setupLength <= kSetupVersionSoundSpeed || ctx_.gpsConnectedStatus == 1;
}

int SystemSettingsModel::RadioLevelShown(int32_t sessionLevel) {
    if (sessionLevel == 22) return 22;
    if (sessionLevel == 19) return 19;
    return 10;
}

SystemSettingsLoad SystemSettingsModel::Load() const {
    SystemSettingsLoad load;
    SystemSettingsFields& f = load.fields;
    const auto number = [&](int32_t id, const char* unit, int control, double& out) {
        if (!ReadNumber(setup_, id, unit, out)) load.missing.push_back(control);
    };
    const auto index = [&](int32_t id, int control, int& out) {
        if (!ReadIndex(setup_, id, out)) load.missing.push_back(control);
    };
    number(kDeclination, "deg", c::kDeclination, f.declination);
    number(kSalinity, "ppt", c::kSalinity, f.salinity);
    number(kTransducerDepth, LengthUnit(), c::kDepth, f.depth);
    number(kScreeningDistance, LengthUnit(), c::kScreening, f.screening);
    index(kCoordinateSystem, c::kCoord, f.coordinateSystem);
    index(kTrackReference, c::kTrack, f.track);
    index(kDepthReference, c::kDepthRef, f.depthReference);
    index(kKeystep, c::kKeystep, f.keystep);
    if (SoundSpeedInLayout()) {
        load.soundSpeedLoaded = true;
        number(kUserTemperature, TemperatureUnit(), c::kTemperature, f.temperature);
        number(kFixedSoundSpeed, SpeedUnit(), c::kSoundSpeed, f.soundSpeed);
        int measured = 1, fixed = 0;
        ReadIndex(setup_, kUseMeasuredTemperature, measured);
        ReadIndex(setup_, kUseFixedSoundSpeed, fixed);
        f.userTemperature = measured == 0;
        f.fixedSoundSpeed = fixed != 0;
    } else {
        load.missing.insert(load.missing.end(), {c::kTemperature, c::kSoundSpeed});
    }
    if (OffsetsInLayout()) {
        number(kHeadingCorrection, "deg", c::kHeadingCorrection, f.headingCorrection);
        number(kHdtCorrection, "deg", c::kHdtCorrection, f.hdtCorrection);
        number(kOffsetX, LengthUnit(), c::kOffsetX, f.offsetX);
        number(kOffsetY, LengthUnit(), c::kOffsetY, f.offsetY);
    } else {
        load.missing.insert(load.missing.end(),
                            {c::kHeadingCorrection, c::kHdtCorrection, c::kOffsetX, c::kOffsetY});
    }
    f.radioLevel = RadioLevelShown(ctx_.radioLevel);
    return load;
}

void SystemSettingsModel::Limits(int32_t id, double rawMin, double rawMax, double& minimum,
                                 double& maximum) const {
    double scale = 1.0, offset = 0.0;
    catalog_.GetConversion(id, scale, offset);
    minimum = offset + scale * rawMin;
    maximum = offset + scale * rawMax;
}

void SystemSettingsModel::SpeedLimits(double& minimum, double& maximum) const {
    Limits(kVelocityParameter, 1200, 1800, minimum, maximum);
}

void SystemSettingsModel::TemperatureLimits(double& minimum, double& maximum) const {
    Limits(kTemperatureParameter, -1000, 10000, minimum, maximum);
}

SystemSettingsCheck SystemSettingsModel::Check(const SystemSettingsFields& f) const {
    SystemSettingsCheck check;
    const auto refuse = [&](uint32_t id, std::string text) {
        check.ok = false;
        check.stringId = id;
        check.text = std::move(text);
        return check;
    };
    std::u16string message;
    if (!SetupValidator::CheckTrackReference(f.track, f.coordinateSystem, message))
        return refuse(0, Utf16ToUtf8(message));
    if (f.depth < 0)
        return refuse(kStringDepthNegative, Localizer::LoadStringUtf8(kStringDepthNegative));
    if (f.screening < 0)
        return refuse(kStringScreeningNegative,
                      Localizer::LoadStringUtf8(kStringScreeningNegative));
    if (f.salinity < 0 || f.salinity > 45)
        return refuse(kStringSalinity, Localizer::LoadStringUtf8(kStringSalinity));
    const auto outOfRange = [&](uint32_t id, double minimum, double maximum) {
        return refuse(id,
                      Localizer::LoadStringUtf8(id, FormatLimit(minimum), FormatLimit(maximum)));
    };
    double minimum = 0, maximum = 0;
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

void SystemSettingsModel::Store(const SystemSettingsFields& f) const {
    WriteNumber(setup_, kDeclination, f.declination, "deg");
    WriteNumber(setup_, kSalinity, f.salinity, "ppt");
    WriteNumber(setup_, kTransducerDepth, f.depth, LengthUnit());
    WriteNumber(setup_, kScreeningDistance, f.screening, LengthUnit());
    // A list without a selection stores nothing.
    if (f.coordinateSystem >= 0) WriteWord(setup_, kCoordinateSystem, f.coordinateSystem);
    if (f.track >= 0) {
        WriteWord(setup_, kVelocityReference, f.track);
        WriteWord(setup_, kTrackReference, f.track);
    }
    if (f.depthReference >= 0) WriteWord(setup_, kDepthReference, f.depthReference);
    if (SoundSpeedInLayout()) {
        WriteFlag(setup_, kUseMeasuredTemperature, !f.userTemperature);
        WriteFlag(setup_, kUseFixedSoundSpeed, f.fixedSoundSpeed);
        if (f.userTemperature)
            WriteNumber(setup_, kUserTemperature, f.temperature, TemperatureUnit());
        if (f.fixedSoundSpeed) WriteNumber(setup_, kFixedSoundSpeed, f.soundSpeed, SpeedUnit());
    }
    if (OffsetsInLayout()) {
        WriteNumber(setup_, kHeadingCorrection, f.headingCorrection, "deg");
        WriteNumber(setup_, kHdtCorrection, f.hdtCorrection, "deg");
        WriteNumber(setup_, kOffsetX, f.offsetX, LengthUnit());
        WriteNumber(setup_, kOffsetY, f.offsetY, LengthUnit());
    }
    if (f.keystep >= 0) WriteWord(setup_, kKeystep, f.keystep);
}

}  // namespace tessaro

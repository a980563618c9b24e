/*
 * Moves stationary set-up values between a session's model and plain form structs, and carries out
 * the follow-up work that a change needs. For the system settings, the intended path is Load,
 * Validate, then Store; thresholds and the CTD correction have load or store functions of their
 * own. The system and threshold stores only write values. ApplyToStationSession wraps such a store
 * and then reprocesses the samples, marks the session modified and notifies, while
 * ResetStationToField does the same around a reset but rebuilds the stations. Shared state is the
 * session's model, its CTD selection and its modified and locked flags.
 */
#include "stationary/reports/station_tool_pages.h"

#include "base/localizer.h"
#include "catalogue/setup_values.h"
#include "measurement/ctd_import.h"
#include "records/zts_types.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

// These ids are the keys under which the set-up model looks up an entry, so a changed number
// silently addresses a different entry or none.
constexpr int32_t kStationToolPagesStartEdge = 20001;
constexpr int32_t kStationToolPagesAzimuth = 20003;
constexpr int32_t kStationToolPagesCoordinateSystem = 20004;
constexpr int32_t kStationToolPagesTrackReference = 20005;
constexpr int32_t kStationToolPagesVelocityReference = 20006;
constexpr int32_t kStationToolPagesDepthReference = 20007;
constexpr int32_t kStationToolPagesSalinity = 20008;
// Read for the transducer depth only. It is not in kFieldIds, so a reset to field leaves the
// sensor depth as it is.
constexpr int32_t kStationToolPagesSensorDepth = 20009;
constexpr int32_t kStationToolPagesRatedDischarge = 20017;
constexpr int32_t kStationToolPagesQuality = 20029;
constexpr int32_t kStationToolPagesDischargeMethod = 20032;
constexpr int32_t kStationToolPagesUserTemperature = 20033;
constexpr int32_t kStationToolPagesFixedSoundSpeed = 20034;
constexpr int32_t kStationToolPagesUseMeasuredTemperature = 20035;
constexpr int32_t kStationToolPagesUseFixedSoundSpeed = 20036;
constexpr int32_t kStationToolPagesWaterTemperature = 20037;

// The set-up parameters "Reset to Field" restores on the system-settings page.
constexpr int32_t kFieldIds[] = {kStationToolPagesSalinity,
                                 kStationToolPagesAzimuth,
                                 kStationToolPagesStartEdge,
                                 kStationToolPagesRatedDischarge,
                                 kStationToolPagesQuality,
                                 kStationToolPagesWaterTemperature,
                                 kStationToolPagesTrackReference,
                                 kStationToolPagesVelocityReference,
                                 kStationToolPagesDepthReference,
                                 kStationToolPagesCoordinateSystem,
                                 kStationToolPagesDischargeMethod,
                                 kStationToolPagesUseMeasuredTemperature,
                                 kStationToolPagesUseFixedSoundSpeed,
                                 kStationToolPagesUserTemperature,
                                 kStationToolPagesFixedSoundSpeed};

// Returns the value in the asked unit, or 0 both when the lookup fails and when the entry holds no
// data. A caller therefore can't tell a missing value from a real zero. Flags are read with a null
// unit.
double Read(const SetupModel& setup, int32_t id, const char* unit) {
    ZtsValue v;
    return setup.GetValue(id, v, unit) && !v.IsNoData() ? v.ToDouble() : 0.0;
}

// Any unit system other than English counts as metric here, so there is no third case to handle in
// the unit choices below.
bool Metric(const StationParameterCatalog& catalog) { return catalog.unitSystem != kUnitsEnglish; }

}  // namespace

// A fixed sound speed overrides everything that would be used to compute one. With fixedSoundSpeed
// set, only the sound-speed field is enabled, even if userTemperature is also set; with it clear,
// the temperature field additionally needs userTemperature.
StationToolSystemEnables EnablesOf(const StationToolSystemForm& form) {
    StationToolSystemEnables e;
    e.soundSpeed = form.fixedSoundSpeed;
    e.salinity = e.temperatureBox = !form.fixedSoundSpeed;
    e.temperature = form.userTemperature && !form.fixedSoundSpeed;
    return e;
}

// Fills the form in the catalogue's current units. Store must run under the same unit system,
// because the form doesn't record which one its numbers are in.
StationToolSystemForm StationToolSystemPage::Load(const StationSession& s) const {
    const bool metric = Metric(catalog_);
    const StationSetupModel& setup = s.Model().setup;
    const SetupModel& river = setup.Model();
    StationToolSystemForm f;
    setup.GetDisplayValue(kStationToolPagesAzimuth, f.azimuth, metric);
    f.salinity = Read(river, kStationToolPagesSalinity, "ppt");
    f.temperature = Read(river, kStationToolPagesUserTemperature, metric ? "C" : "F");
    f.soundSpeed = Read(river, kStationToolPagesFixedSoundSpeed, metric ? "m/s" : "ft/s");
    // The stored flag has the opposite sense of the form's: stored 1 means measured, so
    // userTemperature becomes false. A missing entry reads as 0 and gives userTemperature true.
    // Store inverts it again.
    f.userTemperature = Read(river, kStationToolPagesUseMeasuredTemperature, nullptr) == 0;
    f.fixedSoundSpeed = Read(river, kStationToolPagesUseFixedSoundSpeed, nullptr) != 0;
    // The guarded reads below share this variable. When one fails, the form keeps its own default
    // instead of taking over the value left from the previous read.
    double v = 0;
    if (setup.GetDisplayValue(kStationToolPagesDischargeMethod, v, metric))
        f.dischargeMethod = int(v);
    // Only 1 selects the second choice; any other stored value, such as 2, loads as 0.
    if (setup.GetDisplayValue(kStationToolPagesTrackReference, v, metric)) f.track = v == 1 ? 1 : 0;
    if (setup.GetDisplayValue(kStationToolPagesDepthReference, v, metric))
        f.depthReference = v == 1 ? 1 : 0;
    return f;
}

// Checks the form without storing anything and stops at the first refusal: azimuth, then salinity,
// then the temperature and sound-speed limits held by the settings model.
StationSystemCheck StationToolSystemPage::Validate(const StationToolSystemForm& form,
                                                   StationSession& s) const {
    const auto refusal = [](uint32_t id) {
        StationSystemCheck check;
        check.kind = StationSystemCheck::kRefused;
        check.stringId = id;
        check.text = Localizer::LoadStringUtf8(id);
        check.caption = Localizer::LoadStringUtf8(kStrSystemInvalid);
        return check;
    };
    // The range is tested in negated form so that NaN, which fails every comparison, is refused
    // too. Both ends are allowed: 0 and 360 pass, 360.5 doesn't.
    if (!(form.azimuth >= 0 && form.azimuth <= 360)) return refusal(kStrSystemAzimuthRange);
    if (!(form.salinity >= 0 && form.salinity <= 45)) return refusal(kStrSystemSalinityRange);
    // The sound-speed and temperature limits of the system settings dialog (the toolbox
    // asks nothing about an azimuth of 0).
    StationSystemFields fields;
    fields.userTemperature = form.userTemperature;
    fields.temperature = form.temperature;
    fields.fixedSoundSpeed = form.fixedSoundSpeed;
    fields.soundSpeed = form.soundSpeed;
    return StationSystemSettingsModel(catalog_, s, {}).CheckAfterQuestion(fields);
}

// Writes the form without checking it, so Validate comes first. It neither reprocesses nor
// notifies; the caller does that, for instance through ApplyToStationSession.
void StationToolSystemPage::Store(const StationToolSystemForm& form, StationSession& s) const {
    const bool metric = Metric(catalog_);
    StationSetupModel& setup = s.Model().setup;
    SetupModel& river = setup.Model();
    setup.SetDisplayValue(kStationToolPagesAzimuth, form.azimuth, metric, false);
    river.SetValue(kStationToolPagesSalinity, ZtsValue(form.salinity), "ppt");
    // The form has a single track choice, and both references receive it so that they stay equal.
    setup.SetDisplayValue(kStationToolPagesVelocityReference, form.track, metric, false);
    setup.SetDisplayValue(kStationToolPagesTrackReference, form.track, metric, false);
    setup.SetDisplayValue(kStationToolPagesDepthReference, form.depthReference, metric, false);
    setup.SetDisplayValue(kStationToolPagesDischargeMethod, form.dischargeMethod, metric, false);
    WriteSetupByte(river, kStationToolPagesUseMeasuredTemperature, form.userTemperature ? 0 : 1);
    WriteSetupByte(river, kStationToolPagesUseFixedSoundSpeed, form.fixedSoundSpeed ? 1 : 0);
    // The temperature and the fixed speed are written only while their option is on. Otherwise the
    // number stored earlier survives and is there again when the option is switched back on.
    if (form.userTemperature)
        river.SetValue(kStationToolPagesUserTemperature, ZtsValue(form.temperature),
                       metric ? "C" : "F");
    if (form.fixedSoundSpeed)
        river.SetValue(kStationToolPagesFixedSoundSpeed, ZtsValue(form.soundSpeed),
                       metric ? "m/s" : "ft/s");
}

// Each id is reset twice, in the station set-up and in the model beneath it. Samples are not
// reprocessed here.
void StationToolSystemPage::ResetToField(StationSession& s) const {
    StationSetupModel& setup = s.Model().setup;
    for (int32_t id : kFieldIds) {
        setup.ResetUserSetupValue(id);
        setup.Model().ResetToField(id);
    }
    // The track reference read back goes to the water reference as well.
    double track = 0;
    // Reading and writing both use metric so the value passes through unchanged. This must follow
    // the loop, which resets the velocity reference on its own.
    setup.GetDisplayValue(kStationToolPagesTrackReference, track, true);
    setup.SetDisplayValue(kStationToolPagesVelocityReference, track, true, false);
    s.Notify(kStationEventChangedByWindow);
}

ThresholdsForm LoadStationThresholds(const StationSession& s) {
    const ScreeningThresholds& t = s.Model().options.thresholds;
    ThresholdsForm f;
    f.minBeamSnr = t.minCellSnr;
    f.cellScreening = t.cellScreening != 0;
    f.correlationScreening = t.correlationScreening != 0;
    f.method = t.correlationMethod;
    f.minimum = t.minCorrelation;
    f.maximum = t.maxCorrelation;
    f.strength = t.correlationStrength;
    return f;
}

// The counterpart of LoadStationThresholds. Method, minimum, maximum and strength are narrowed to
// one byte, so they must lie within 0 to 255 to be stored unchanged.
void StoreStationThresholds(const ThresholdsForm& form, StationSession& s) {
    ScreeningThresholds& t = s.Model().options.thresholds;
    t.minCellSnr = float(form.minBeamSnr);
    t.cellScreening = form.cellScreening ? 1 : 0;
    t.correlationScreening = form.correlationScreening ? 1 : 0;
    t.correlationMethod = uint8_t(form.method);
    t.minCorrelation = uint8_t(form.minimum);
    t.maxCorrelation = uint8_t(form.maximum);
    t.correlationStrength = uint8_t(form.strength);
}

// Restores the defaults of a freshly built ThresholdsForm, not values recorded in the field.
void ResetStationThresholds(StationSession& s) {
    StoreStationThresholds(ThresholdsForm{}, s);
    s.Notify(kStationEventChangedByWindow);
}

double StationTransducerDepth(const StationSession& s, bool metric) {
    return Read(s.Model().setup.Model(), kStationToolPagesSensorDepth, metric ? "m" : "ft");
}

// Does nothing while connected or when the session's path contains no slash, which includes an
// empty path. An inactive window disables the correction in the model and leaves the session's own
// cast selection untouched.
void StoreStationCtd(const StationToolCtdForm& form, StationSession& s, bool connected,
                     bool activeWindow) {
    const std::string& path = s.FilePath();
    if (connected || path.find('/') == std::string::npos) return;
    StationCtdCorrection& c = s.ctdCorrection;
    if (!activeWindow) {
        s.Model().DisableCtdCorrection();
        return;
    }
    c.selectedCast = form.selectedCast;
    c.enabled = form.enabled;
    const std::vector<CtdCast>& casts = s.CtdCasts();
    // An index outside the list means no cast: with two casts, -1 and 2 both give null. The
    // settings then carry the enabled flag and mode but an empty profile.
    const CtdCast* cast = form.selectedCast >= 0 && size_t(form.selectedCast) < casts.size()
                              ? &casts[size_t(form.selectedCast)]
                              : nullptr;
    StationCtdSettings settings;
    settings.enabled = form.enabled;
    settings.mode = form.mode;
    if (cast) {
        // The lookup uses the transducer depth in metres, which is 0 when none is set. If no point
        // is found, sound speed and salinity keep their defaults, yet the profile is still copied.
        if (const CtdProfilePoint* p =
                FindCtdPointBelow(cast->profile, StationTransducerDepth(s, true))) {
            settings.soundSpeed = p->soundSpeed;
            settings.salinity = p->salinity;
        }
        // Depths and sound speeds are parallel lists, so entry i of one belongs to entry i of the
        // other.
        for (const CtdProfilePoint& p : cast->profile) {
            settings.depths.push_back(p.depth);
            settings.soundSpeeds.push_back(p.soundSpeed);
        }
    }
    s.Model().SetCtdCorrection(settings);
}

// The order matters: the new values must be in the model before the samples are reprocessed, and
// listeners are told last so that they read finished results.
void ApplyToStationSession(StationSession& s, const std::function<void(StationSession&)>& store) {
    store(s);
    s.Model().ReprocessAllSamples();
    s.modified = 1;
    s.Notify(kStationEventDataChanged);
}

int32_t ToggleStationLock(StationSession& s, IStatusHandler* status) {
    // The sidecar takes the new state; the flag follows it.
    const int32_t written = s.WriteWspFile(true, status);
    s.locked = s.locked ? 0 : 1;
    return written;
}

// Follows the same order as ApplyToStationSession. If the reset passed in notifies by itself, as
// ResetStationThresholds does, that event arrives before the rebuild, and the data-changed event
// here is the one that follows the new results.
void ResetStationToField(StationSession& s, const std::function<void(StationSession&)>& reset) {
    reset(s);
    s.Model().RebuildStations(1);
    s.modified = 1;
    s.Notify(kStationEventDataChanged);
}

}  // namespace tessaro

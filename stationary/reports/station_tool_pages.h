// What the stationary processing toolbox does without a window: its three pages (system
// settings, thresholds, the CTD sound-speed correction), each loading a session's values
// into a form, checking a form and storing it into a session or resetting the session's
// values to those collected in the field, and the toolbox commands (Apply, Apply to
// all, Lock Measurement, Reset to Field) over them.
//
// Lengths, temperatures and speeds are in display units of the catalogue's unit system.
// The commands act only on a session that is neither connected nor finished (the caller
// knows both; StationToolsAllowed). User-interface thread only; the catalogue and the
// sessions are borrowed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/handlers.h"
#include "catalogue/thresholds_form.h"
#include "stationary/measurement/station_system_settings.h"
#include "stationary/processing/station_ctd_correction.h"

namespace tessaro {

class StationParameterCatalog;
class StationSession;

// The toolbox's texts (shared string ids).
namespace station_tool_text {
inline constexpr uint32_t kTitle = 26069;  // "Processing Toolbox"
inline constexpr uint32_t kApply = 26070;
inline constexpr uint32_t kApplyToAll = 26071;
inline constexpr uint32_t kLock = 26079;  // "Lock Measurement"
inline constexpr uint32_t kResetToField = 26080;
inline constexpr uint32_t kExportMatlab = 26081;  // "Export to Matlab"
inline constexpr uint32_t kResetQuestion = 26077;
inline constexpr uint32_t kResetCaption = 26078;
inline constexpr uint32_t kSystemPage = 26072;  // "System Settings"
inline constexpr uint32_t kThresholdsPage = 26075;
inline constexpr uint32_t kExporting = 26781;  // "Exporting..."
inline constexpr uint32_t kUseCtdSoundSpeed = 26843;
inline constexpr uint32_t kUseCtdSalinity = 26844;
}  // namespace station_tool_text

// ---- system settings ----

struct StationToolSystemForm {
    double azimuth = 0, salinity = 0, temperature = 0, soundSpeed = 0;
    bool userTemperature = false;  // the temperature box: the user's temperature is used
    bool fixedSoundSpeed = false;  // the sound-speed box
    int track = 0;                 // 0 "System", 1 "Bottom-Track"
    int depthReference = 0;        // 0 "Vertical beam for depth", 1 "Bottom-Track for depth"
    int dischargeMethod = 0;
};

// The enabled edits: the temperature and sound-speed edits with their boxes; the fixed
// sound speed disables salinity and the whole temperature row.
struct StationToolSystemEnables {
    bool temperature = false, soundSpeed = false, salinity = true, temperatureBox = true;
};
StationToolSystemEnables EnablesOf(const StationToolSystemForm& form);

class StationToolSystemPage {
public:
    explicit StationToolSystemPage(StationParameterCatalog& catalog) : catalog_(catalog) {}

    StationToolSystemForm Load(const StationSession& s) const;
    // The checks in order (azimuth 0 to 360, salinity 0 to 45, with its box the sound
    // speed within 1200 to 1800 m/s and with its box the temperature within -10 to 100
    // degC, both limits in display units); the first failure is answered.
    StationSystemCheck Validate(const StationToolSystemForm& form, StationSession& s) const;
    void Store(const StationToolSystemForm& form, StationSession& s) const;
    // The field values of the page's fifteen set-up parameters.
    void ResetToField(StationSession& s) const;

private:
    StationParameterCatalog& catalog_;
};

// ---- thresholds (the moving-boat page's form; composite tracks unused) ----

ThresholdsForm LoadStationThresholds(const StationSession& s);
void StoreStationThresholds(const ThresholdsForm& form, StationSession& s);
// Minimum SNR 1.0, cell screening on, correlation screening off, method 0, thresholds 5
// and 40, strength 5.
void ResetStationThresholds(StationSession& s);

// ---- CTD correction ----

struct StationToolCtdForm {
    bool enabled = false;
    int selectedCast = -1;
    StationCtdMode mode = StationCtdMode::kCtdSoundSpeed;
};

// Stores the page into a session that has a data file and is not connected: the
// session's switch and selected cast, and the correction settings (the cast's values at
// the transducer depth, the mode, copies of its depth and sound-speed profiles). Without
// an active session window only the correction is switched off.
void StoreStationCtd(const StationToolCtdForm& form, StationSession& s, bool connected,
                     bool activeWindow);
// The sensor depth (20009) in display units.
double StationTransducerDepth(const StationSession& s, bool metric);

// ---- commands ----

// Stores into the session, reprocesses every station, marks it modified and notifies
// event 2.
void ApplyToStationSession(StationSession& s, const std::function<void(StationSession&)>& store);
// Toggles the lock and writes the settings sidecar with it; the sidecar write's answer.
int32_t ToggleStationLock(StationSession& s, IStatusHandler* status = nullptr);
// Resets the page's settings, rebuilds the stations from the loaded records, marks the
// session modified and notifies event 2.
void ResetStationToField(StationSession& s, const std::function<void(StationSession&)>& reset);

}  // namespace tessaro

// What the stationary "System Settings" dialog shows, checks and stores: transducer
// depth, tagline azimuth, salinity, the track and depth references, the discharge
// method, the PC-method option, a user temperature and a fixed sound speed, and the
// radio transmit power.
//
// The temperature and sound-speed rows exist only without an instrument or with one
// whose firmware is newer than 102 ('f'); the transducer-depth row and the two "Get"
// buttons only with one. OK checks in a fixed order (the first failure is the one
// shown, nothing stored); a zero azimuth is a question, not a refusal. Store writes the
// set-up values and, only after it succeeded, the caller sets the transmit power.
//
// Window-free; user-interface thread. The catalogue and the session are borrowed.
#pragma once

#include <cstdint>
#include <string>

#include "stationary/catalogue/station_strings.h"

namespace tessaro {

class StationParameterCatalog;
class StationSession;

// The control ids the rules below decide.
namespace station_system_ctl {
inline constexpr int kDepthLabel = 1251, kDepth = 1298;
inline constexpr int kAzimuthLabel = 1139, kAzimuth = 1140;
inline constexpr int kGetAzimuth = 1114, kGetLine = 1115;
inline constexpr int kSalinityLabel = 1036, kSalinity = 1035;
inline constexpr int kTrackLabel = 1066, kTrack = 1028;
inline constexpr int kDepthRefLabel = 1067, kDepthRef = 1029;
inline constexpr int kMethodLabel = 1069, kMethod = 1031;
inline constexpr int kPcMethodLabel = 1068, kPcMethod = 1030;
inline constexpr int kTemperatureLabel = 1070, kTemperatureCheck = 1163, kTemperature = 1037;
inline constexpr int kSpeedLabel = 1071, kSpeedCheck = 1164, kSoundSpeed = 1038;
inline constexpr int kSoundGroup = 26392;
inline constexpr int kRadioGroup = 27330, kRadioHigh = 27331, kRadioLow = 27332,
                     kRadioMedium = 27333;
}  // namespace station_system_ctl


inline constexpr int32_t kRadioPowerHigh = 22, kRadioPowerMedium = 19, kRadioPowerLow = 10;

// What the dialog knows of the session when it opens.
struct StationSystemContext {
    bool connected = false;
    int32_t firmwareVersion = 0;  // the connected instrument's; 102 is 'f'
    bool radio = false;           // the instrument reports a radio
    int32_t radioPower = kRadioPowerLow;
    bool pcMethodOption = false;    // the session's PC-method option: row 1068/1030 shown
    bool fixedSensorModel = false;  // a "TQ-K4" with its fixed sensor offset
    double sensorOffset = 0;        // metres
};

// The fields in display units; combo selections -1 when none.
struct StationSystemFields {
    double depth = 0, azimuth = 0, salinity = 0, temperature = 0, soundSpeed = 0;
    bool userTemperature = false;  // 1163 ticked: the user's temperature, not the measured
    bool fixedSoundSpeed = false;  // 1164
    int track = -1, depthReference = -1, dischargeMethod = -1, pcMethod = -1;
    int radioPower = kRadioPowerLow;
};

struct StationSystemLoad {
    StationSystemFields fields;
    bool azimuth = false, salinity = false, temperature = false, soundSpeed = false, depth = false;
};

struct StationSystemCheck {
    enum Kind { kOk, kRefused, kQuestion } kind = kOk;
    uint32_t stringId = 0;  // 0 for the question's fixed English text
    std::string text, caption;
};

class StationSystemSettingsModel {
public:
    StationSystemSettingsModel(StationParameterCatalog& catalog, StationSession& session,
                               StationSystemContext context);

    const StationSystemContext& Context() const { return ctx_; }
    bool Metric() const;
    // The temperature and sound-speed rows are read, edited and stored.
    bool SoundRowsInUse() const { return !ctx_.connected || ctx_.firmwareVersion > 102; }
    StationSystemLoad Load() const;
    // The transmit power shown for the session's: 22 high, 19 medium, any other low.
    static int RadioShown(int32_t power);

    // The checks of OK in their order; a question (azimuth 0) is answered by the caller
    // and CheckAfterQuestion then runs the remaining checks.
    StationSystemCheck Check(const StationSystemFields& f) const;
    StationSystemCheck CheckAfterQuestion(const StationSystemFields& f) const;
    void SpeedLimits(double& minimum, double& maximum) const;
    void TemperatureLimits(double& minimum, double& maximum) const;
    // Whether the catalogue has what Store converts with (10106 with an instrument).
    bool CanStore() const;
    // Stores the accepted fields; false (nothing stored) when CanStore is false.
    bool Store(const StationSystemFields& f) const;

private:
    StationParameterCatalog& catalog_;
    StationSession& session_;
    StationSystemContext ctx_;
};

}  // namespace tessaro

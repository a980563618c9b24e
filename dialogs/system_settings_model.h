// What the "System Settings" dialog shows, checks and stores: transducer depth,
// screening distance, salinity, declination, heading corrections, GPS antenna offsets,
// the track, depth and coordinate references, the Keystep mode, the user sound-speed
// correction and the radio transmit power of a session's setup, in display units.
//
// Which controls exist and may be edited follows the link (connected or a data file)
// and the setup record length of the session (102, 103..150, above 150): a value the
// layout lacks is neither shown as editable nor written. The checks run in a fixed
// order and the first failure is the one reported; a refused entry stores nothing.
//
// Window-free; user-interface thread; the catalogue and setup model are borrowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

class ParameterCatalog;
class SetupModel;

// The control ids of the dialog whose state the rules below decide.
namespace system_settings_ctl {
inline constexpr int kDepthLabel = 1251, kDepth = 1298;
inline constexpr int kScreeningLabel = 1249, kScreening = 1296;
inline constexpr int kSalinityLabel = 1036, kSalinity = 1035;
inline constexpr int kDeclinationLabel = 1250, kDeclination = 1010;
inline constexpr int kHeadingCorrectionLabel = 1252, kHeadingCorrection = 1096;
inline constexpr int kHdtCorrectionLabel = 1253, kHdtCorrection = 1097;
inline constexpr int kOffsetXLabel = 1254, kOffsetX = 1098;
inline constexpr int kOffsetYLabel = 1255, kOffsetY = 1099;
inline constexpr int kShowXy = 1114;
inline constexpr int kTrackLabel = 1066, kTrack = 1028;
inline constexpr int kDepthRefLabel = 1067, kDepthRef = 1029;
inline constexpr int kCoordLabel = 1065, kCoord = 1064;
inline constexpr int kKeystepLabel = 1133, kKeystep = 1027;
inline constexpr int kSoundGroup = 26392;
inline constexpr int kUserTemperatureCheck = 1148, kTemperatureLabel = 1037, kTemperature = 1039;
inline constexpr int kFixedSpeedCheck = 1149, kSpeedLabel = 1038, kSoundSpeed = 1040;
inline constexpr int kRadioGroup = 27353, kRadioLow = 27355, kRadioMedium = 27361,
                     kRadioHigh = 27354;
}  // namespace system_settings_ctl

// What the dialog knows of the session when it opens.
struct SystemSettingsContext {
    bool connected = false;
    uint16_t setupLength = 0;        // the setup record layout length (version)
    int32_t gpsConnectedStatus = 1;  // setup 20046 as read before the dialog
    bool radioLink = false;
    int32_t radioLevel = 10;  // the session's current transmit power level
    bool metric = true;
};

// The values of the dialog's fields in display units; combo indexes -1 when none.
struct SystemSettingsFields {
    double depth = 0, screening = 0, salinity = 0, declination = 0;
    double headingCorrection = 0, hdtCorrection = 0, offsetX = 0, offsetY = 0;
    double temperature = 0, soundSpeed = 0;
    bool userTemperature = false;  // 1148: the user's temperature instead of the measured
    bool fixedSoundSpeed = false;  // 1149
    int track = -1, depthReference = -1, coordinateSystem = -1, keystep = -1;
    int radioLevel = 10;  // 22 high, 19 medium, 10 low
};

// What Load found: the fields, and the edits and combos the setup could not supply
// (they stay empty).
struct SystemSettingsLoad {
    SystemSettingsFields fields;
    std::vector<int> missing;
    bool soundSpeedLoaded = false;  // the sound-speed group was filled
};

// A refused entry: the message (string id, and the text with its numbers in place).
struct SystemSettingsCheck {
    bool ok = true;
    uint32_t stringId = 0;
    std::string text;
};

class SystemSettingsModel {
public:
    static constexpr uint32_t kStringCaption = 26260;
    static constexpr uint32_t kStringInvalidEntry = 26261;
    static constexpr uint32_t kStringDepthNegative = 26262;
    static constexpr uint32_t kStringScreeningNegative = 26263;
    static constexpr uint32_t kStringSalinity = 26264;
    static constexpr uint32_t kStringSoundSpeed = 26265;
    static constexpr uint32_t kStringTemperature = 26266;

    SystemSettingsModel(ParameterCatalog& catalog, SetupModel& setup, SystemSettingsContext ctx);

    const SystemSettingsContext& Context() const { return ctx_; }
    const char* LengthUnit() const { return ctx_.metric ? "m" : "ft"; }
    const char* TemperatureUnit() const { return ctx_.metric ? "C" : "F"; }
    const char* SpeedUnit() const { return ctx_.metric ? "m/s" : "ft/s"; }

    // The controls disabled when the dialog opens, by link and layout length.
    std::vector<int> DisabledAtStart() const;
    // Whether the sound-speed and the GPS-offset rows are read from and written to
    // the setup for this link and layout.
    bool SoundSpeedInLayout() const;
    bool OffsetsInLayout() const;
    // Whether the track-reference combo is enabled at start (only with a GPS connected
    // on layouts above 150; always otherwise).
    bool TrackReferenceEnabled() const;

    SystemSettingsLoad Load() const;
    // The transmit power shown for a session level: 22 high, 19 medium, any other low.
    static int RadioLevelShown(int32_t sessionLevel);

    // The checks of OK in their order: the track reference against the coordinate
    // system (27066, 27067), then depth, screening, salinity and, when their boxes are
    // ticked, the sound speed and the temperature against their limits.
    SystemSettingsCheck Check(const SystemSettingsFields& f) const;
    // The limits in display units: 1200..1800 m/s and -10..100 degrees Celsius.
    void SpeedLimits(double& minimum, double& maximum) const;
    void TemperatureLimits(double& minimum, double& maximum) const;
    // Stores the accepted fields (call Check first). The fixed sound speed is written
    // only while its box is ticked, so unticking it keeps the user's value.
    void Store(const SystemSettingsFields& f) const;

private:
    void Limits(int32_t id, double rawMin, double rawMax, double& minimum, double& maximum) const;

    ParameterCatalog& catalog_;
    SetupModel& setup_;
    SystemSettingsContext ctx_;
};

}  // namespace tessaro

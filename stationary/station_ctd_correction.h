// The CTD sound-speed correction of a stationary measurement as the processing toolbox
// sets it: the session's switch and selected cast (what the CTD page ticks and the
// report prints), and the correction settings stored for the station model when the
// page is applied (the cast's sound speed and salinity at the transducer depth, the
// mode, and copies of the cast's depth and sound-speed profiles).
//
// Plain data; the session owns one. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

enum class StationCtdMode : int32_t {
    kCtdSoundSpeed = 0,              // use the cast's sound speed
    kCtdSalinityAdpTemperature = 1,  // use the cast's salinity with the instrument's temperature
};

struct StationCtdSettings {
    bool enabled = false;
    StationCtdMode mode = StationCtdMode::kCtdSoundSpeed;
    double soundSpeed = 0;            // m/s at the transducer depth
    double salinity = 0;              // PSS at the transducer depth
    std::vector<double> depths;       // m, the cast's points in order
    std::vector<double> soundSpeeds;  // m/s
};

struct StationCtdCorrection {
    bool enabled = false;       // the session's switch, printed in the report's comments
    int32_t selectedCast = -1;  // -1: none
    StationCtdSettings settings;
};

}  // namespace tessaro

// The CTD sound-speed correction of a stationary measurement as the processing toolbox
// sets it: the session's switch and selected cast (what the CTD page ticks and the
// report prints), and the correction settings stored for the station model when the
// page is applied (the cast's sound speed and salinity at the transducer depth, the
// mode, and copies of the cast's depth and sound-speed profiles). The station model
// keeps the settings with the ray tables built from them (StationCtdProcessing), which
// the station processing reads.
//
// Plain data; the session owns the switch, its station model the settings. User-interface
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ctd_cast.h"
#include "base/dyn_array.h"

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
};

// What the station processing reads of the correction: the settings, and the vertical-beam
// and slant-beam ray tables built from their profile copies (empty without points).
struct StationCtdProcessing {
    StationCtdSettings settings;
    DynArray<RayTableEntry> verticalRays{20};
    DynArray<RayTableEntry> slantRays{20};
};

}  // namespace tessaro

// The set-up fields that say how a transect's samples are measured: the track and
// velocity reference, composite tracks and the coordinate system.
#pragma once

#include <cstdint>

#include "catalogue/setup_model.h"
#include "records/zts_types.h"

namespace tessaro::test {

// reference: 1 the bottom track; composite: 0 none; coordinates: 2 earth.
inline void SetTrackSetup(SetupModel& setup, int32_t reference, int32_t composite,
                          int32_t coordinates) {
    ZtsValue v;
    v.SetWord(uint16_t(reference));
    setup.SetValue(20005, v);  // track reference
    setup.SetValue(20006, v);  // velocity reference
    v.SetByte(uint8_t(composite));
    setup.SetValue(20042, v);
    v.SetShort(int16_t(coordinates));
    setup.SetValue(20004, v);
}

// The bottom track as the track and velocity reference, no composite tracks, earth
// coordinates: the set-up the moving-bed tests and the simulated river's transects use.
inline void SetBottomTrackEarthSetup(SetupModel& setup) { SetTrackSetup(setup, 1, 0, 2); }

}  // namespace tessaro::test

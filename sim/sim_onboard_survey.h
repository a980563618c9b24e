// The results an instrument computes on board while it measures, as it writes them into
// each streamed sample's "Survey" rows (table 133): per track reference the boat's track
// (start and end positions east and north of the track's start, track distances, the
// distance made good), the sample's start and end fixes in degrees, the depth-mean water
// velocity and the running discharges of the transect.
//
// The rows of the bottom track (row 3), the GPS fix (row 1) and the GPS speed (row 2)
// are filled; row 0 (the system's own) repeats the row of the setup's track reference,
// the fifth row stays empty. The boat velocity of the bottom track is the negative of
// the bottom's velocity turned by the heading; that of the GPS rows is the fixes'
// displacement over the sample. A new file (the first sample number, or a gap in the
// numbers) or the step into moving starts the track and the sums again, as a host
// processing the same samples does.
//
// One object per stream, used by one thread.
#pragma once

#include <cstdint>

#include "processing/sample_status_blocks.h"
#include "records/sample_data.h"

namespace tessaro::sim {

class SimOnboardSurvey {
public:
    // Fills the rows of the sample from its own blocks ("AdpBtrack", "Gps", the profile,
    // "UserSetup", "AdpSensors") and from the rows of the sample before it.
    void Fill(SampleData& sample);

private:
    static constexpr int kReferences = 3;  // bottom track, GPS fix, GPS speed
    bool have_ = false;
    uint32_t previousNumber_ = 0;
    uint32_t previousStep_ = 0;
    SampleSurveyRow last_[kReferences] = {};
};

}  // namespace tessaro::sim

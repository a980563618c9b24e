// The values of the thresholds page of a processing toolbox: the screening of beams and
// cells and the correlation thresholds. Both programs' toolboxes fill it from their
// sessions and store it back (dialogs/tool_pages.h, stationary/reports/station_tool_pages.h).
//
// Plain values; any thread.
#pragma once

namespace tessaro {

struct ThresholdsForm {
    double minBeamSnr = 1.0;  // dB
    bool cellScreening = true;
    bool compositeTracks = false;
    bool correlationScreening = false;
    int method = 0;  // 0 "Automatic", 1 "Constant"
    int minimum = 5;
    int maximum = 40;
    int strength = 5;  // the slider's position, 0 to 10
};

}  // namespace tessaro

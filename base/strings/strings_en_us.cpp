// English (United States), language id 1033: every string of the programs.
#include "base/string_tables.h"

namespace tessaro {

namespace {
const StringEntry kEntries[] = {
    {128, "Tessaro Dido"},
    {25001, "OK"},
    {25002, "Cancel"},
    {25003, "Abort"},
    {25004, "Retry"},
    {25005, "Ignore"},
    {25006, "Yes"},
    {25007, "No"},
    {25008, "Close"},
    {25009, "Help"},
    {25155, "Pitch"},
    {25156, "Roll"},
    {25184, "Results: PASS"},
    {25185, "Results: PASS (consider repeating calibration)"},
    {25186, "Results: FAIL"},
    {25187, "Score is excellent."},
    {25188, "Score is sufficient for good compass accuracy."},
    {25190, "Score is fair. This is acceptable for fixed or boat measurements."},
    {25191, "Score is unacceptable. Please repeat the calibration."},
    {25192, "Magnetic interference is very high."},
    {25193, "Magnetic interference is fairly high."},
    {25194, "Magnetic interference is fairly low."},
    {25195, "Magnetic interference is very low."},
    {27086, "Discharge Summary"},
    {27191, "Load Moving Bed Method File"},
    {27243, "The required duration of the compass calibration is between 1 and 2 minutes."},
    {27258, "Load Loop Method File"},
    {27260, "Load SMBA Method File"},
    {27266, "Calibration duration = %1 seconds"},
    {27267, "Magnetic field is uniform"},
    {27268, "Non-uniform magnetic field"},
    {27269, "Complete horizontal rotation"},
    {27270, "Incomplete horizontal rotation"},
    {27271, "High pitch/roll"},
    {27272, "Low pitch/roll"},
    {27273, "Magnetic influence is unacceptable"},
    {27274, "Magnetic influence is acceptable"},
    {27275, "Passed Calibration"},
    {27276, "Failed Calibration. Please Repeat Calibration!"},
    {27277, "Recommendation(s):"},
    {27279, "Measurements should be made with low pitch/roll OR repeat calibration with more pitch/roll."},
    {27312, "Avoid any changes to the instrument setup or its orientation to the magnetic influences detected during the compass calibration."},
    {27313, "Measurements should be made in locations with similar magnetic influences as the location of the compass calibration."},
    {27314, "Repeat calibration where magnetic field is uniform."},
    {27315, "Repeat calibration with two complete horizontal rotations. The required duration of the compass calibration is between 1 and 2 minutes."},
    {27316, "Magnetic influence needs to be reduced in order to calibrate compass."},
    {27317, "a.Consider calibrating compass in another physical location away from any large ferrous objects above/below the water surface (i.e. reinforced concrete piers or bridges, large metal boats/buildings, pipelines, large ships, etc...)."},
    {27318, "b.Check area in vicinity of instrument for smaller ferrous objects (i.e. hand tools, hardware, cell phones, keys, etc...) and remove those objects or increase the distance between the small ferrous objects and instrument."},
    {27374, "Error from calibration"},
    {27377, "Mean Magnitude"},
    {29901, "The settings file %1 could not be read (%2). The program starts with its default settings."},
};
}  // namespace

const StringTable kStringsEnglishUs{1033, kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace tessaro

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
    {25034, "Select Port"},
    {25035, "Connect"},
    {25058, "Select a System"},
    {25155, "Pitch"},
    {25156, "Roll"},
    {27086, "Discharge Summary"},
    {27191, "Load Moving Bed Method File"},
    {27258, "Load Loop Method File"},
    {27260, "Load SMBA Method File"},
    {27275, "Passed Calibration"},
    {27276, "Failed Calibration. Please Repeat Calibration!"},
    {27367, "Connect through this COM port:"},
    {27368, "COM connect"},
    {27369, "Use Parani"},
    {27374, "Error from calibration"},
    {27377, "Mean Magnitude"},
    {27385, "Parani Radio"},
    {27386, "Bravik Radio"},
    {27387, "Direct"},
    {29901, "The settings file %1 could not be read (%2). The program starts with its default settings."},
};
}  // namespace

const StringTable kStringsEnglishUs{1033, kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace tessaro

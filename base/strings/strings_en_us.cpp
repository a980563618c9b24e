// English (United States), language id 1033: every string of the programs.
#include "base/string_tables.h"

namespace tessaro {

namespace {
// Holds each id that the German, Spanish and French tables hold, plus some they lack, such as
// 25155 and 27380, so a new id belongs here first. In 29901 the numbered marks %1 and %2 are no
// printf conversions: they stand for the file and the reason, and the text must not be used as a
// printf format.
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
    {26753, "Open file (Ctrl+O)"},
    {26756, "Show/Hide Processing Tools (Ctrl+T)"},
    {26757, "Show/Hide Discharge Summary (Ctrl+S)"},
    {26762, "Change Program Settings"},
    {27086, "Discharge Summary"},
    {27145, "View Documentation"},
    {27146, "View Quick Start"},
    {27147, "About Tessaro Dido"},
    {27191, "Load Moving Bed Method File"},
    {27250, "Connect (Ctrl+N)"},
    {27251, "Load GIS Shape File"},
    {27252, "Close this window"},
    {27258, "Load Loop Method File"},
    {27259, "Load Kestrin CTD File"},
    {27260, "Load SMBA Method File"},
    {27275, "Passed Calibration"},
    {27276, "Failed Calibration. Please Repeat Calibration!"},
    {27370, "Compress files (CTRL+C)"},
    {27371, "Show Bravik File Manager (CTRL+M)"},
    {27374, "Error from calibration"},
    {27377, "Mean Magnitude"},
    {27380, "Connect to system (auto detect CTRL+N)"},
    {29901, "The settings file %1 could not be read (%2). The program starts with its default settings."},
};
}  // namespace

// 1033 is 1 * 1024 + 9, sub-language 1 of primary language 9.
const StringTable kStringsEnglishUs{1033, kEntries, sizeof kEntries / sizeof kEntries[0]};

}  // namespace tessaro

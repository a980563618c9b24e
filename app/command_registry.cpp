#include "app/command_registry.h"

#include <cstring>

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct NamedCommand {
    const char* name;
    int number;
};

// Registration order matters only for duplicate names; it is kept as shipped.
constexpr NamedCommand kApplicationCommands[] = {
    {"FileOpen", 1},          {"OpenDataFile", 2},
    {"FileNew", 3},           {"FileNewManual", 4},
    {"DischargeTools", 5},    {"DischargeSummary", 6},
    {"AppSettings", 7},       {"DownloadAll", 8},
    {"DownloadNew", 9},       {"DownloadSelected", 10},
    {"FormatRecorder", 11},   {"UpdateFirmware", 12},
    {"SetTime", 13},          {"CompassCalibration", 14},
    {"BeamCheck", 15},        {"LoopMethod", 16},
    {"SystemTest", 25},       {"ChooseGpsApp", 26},
    {"SiteInformation", 17},  {"SystemSettings", 18},
    {"DisplaySettings", 19},  {"DischargeMeasurement", 20},
    {"Start", 21},            {"ChangeMeasurementMethod", 22},
    {"RecordRawData", 23},    {"DownloadRawData", 24},
    {"SelectFile", 27},       {"ShowQuickStart", 28},
    {"ShowManual", 29},       {"hRestart", 42},
    {"SelectCtdFile", 30},    {"EdgeSettings", 31},
    {"ProfileExtrapolationSettings", 32}, {"ChangeUnits", 33},
    {"ChangeGpsSelect", 34},  {"ChangeCompositeTracks", 35},
    {"SmbaMethod", 36},       {"ChangeHeadingSource", 37},
    {"OpenSiteInformation", 38}, {"SaveSiteInformation", 39},
    {"OpenCompassCal", 40},   {"ManualConfiguration", 41},
};

}  // namespace

int CommandRegistry::Add(std::string_view name, int number, ICommandHandler* handler) {
    if (name.size() > kMaxNameLength) return 0;
    entries_.push_back(Entry{std::string(name), number, handler});
    return 1;
}

int CommandRegistry::Dispatch(const char* name, VexLib::CollectionData* arguments) const {
    if (!name) return 0;
    const std::string_view wanted(name, std::strlen(name));
    for (const Entry& e : entries_) {
        if (!EqualsNoCase(e.name, wanted)) continue;
        return e.handler ? e.handler->OnCommand(e.number, arguments) : 0;
    }
    return 0;
}

void CommandRegistry::RegisterApplicationCommands(ICommandHandler* handler) {
    for (const NamedCommand& c : kApplicationCommands) Add(c.name, c.number, handler);
}

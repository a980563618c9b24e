/*
 * Maps command names to a number and a handler, and runs a command by its name.
 * RegisterApplicationCommands fills the table from a constant list through Add, and Dispatch
 * searches it from the front. Handlers are borrowed pointers, so each must stay alive as long as
 * Dispatch can reach its entry.
 */
#include "app/command_registry.h"

#include <cstring>

#include "base/text.h"

namespace tessaro {

namespace {

// The number is what the handler receives. It does not follow from the position in the table:
// "SystemTest", 25, stands right after "LoopMethod", 16.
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
    // Zeroing the entry supplies the terminator, since memcpy copies only the characters. A name
    // of 29 fills all but the last of the 30 bytes.
    Entry e{};
    std::memcpy(e.name, name.data(), name.size());
    e.number = number;
    e.handler = handler;
    return entries_.Add(e) ? 1 : 0;
}

int CommandRegistry::Dispatch(const char* name, VexLib::CollectionData* arguments) const {
    if (!name) return 0;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const Entry& e = *entries_.At(i);
        if (CompareTextNoCase(e.name, name) != 0) continue;
        // The first match ends the search even when its handler is null, so a later entry of the
        // same name is not tried.
        return e.handler ? e.handler->OnCommand(e.number, arguments) : 0;
    }
    return 0;
}

// A second call appends the whole list again; the earlier entries keep winning until Clear.
void CommandRegistry::RegisterApplicationCommands(ICommandHandler* handler) {
    for (const NamedCommand& c : kApplicationCommands) Add(c.name, c.number, handler);
}

}  // namespace tessaro

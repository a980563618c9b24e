// The stationary session window's two export commands, window-free: "ExportAscii" (the
// three station tables) and "ExportMatlab" (the MATLAB file), each beside the
// measurement's data file, with progress to the given status handler. The window shows
// the result's message under its caption ("ASCII Export" or "Matlab Export") and, for
// the ASCII export, runs it under a progress dialog titled "Exporting..." and the data
// file's base name (ExportProgressTitle). User-interface thread.
#pragma once

#include <string>
#include <string_view>

#include "base/handlers.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

inline constexpr char kStationCommandExportAscii[] = "ExportAscii";
inline constexpr char kStationCommandExportMatlab[] = "ExportMatlab";

// Runs the named export command (names compared ignoring case); false with result
// untouched for another name.
bool RunStationExportCommand(std::string_view name, StationSession& session,
                             StationParameterCatalog& catalog, IStatusHandler* progress,
                             StationExportResult& result);
// "Exporting..." followed by the data file's name without folder and extension.
std::u16string ExportProgressTitle(const StationSession& session);

}  // namespace tessaro

// The station template file (".statemp"): the planned stations of a section, kept as a
// stationary measurement data file. Its start section carries the three names of a
// system-information record (empty for a template made in the editor), one site item
// ("VedurEvudUruv", empty for the editor, the session's site block when saved from a
// measurement), no type definitions and no sample descriptions, then one station record
// per station (table 130 with its 22 tables, as a stationary sample) in list order, each
// with its "System" FirmwareVersion set to 102 ('f') so that a reader converts none of
// its lengths. Readers decode the records with the built-in stationary layout.
//
// Plain functions over a file path; one thread at a time per file. A write that fails
// reports 33797 (the file cannot be created) or 33798 (its header cannot be written)
// through the error handler, when one is given (a header that cannot be written leaves
// no file);
// a read that fails leaves the list as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stationary/processing/station_sample.h"

namespace tessaro {

class IErrorHandler;
class ZcpSystemInfo;

inline constexpr char kStationTemplateExtension[] = ".statemp";
// The FirmwareVersion every record of a template gets (the letter 'f').
inline constexpr int8_t kTemplateFirmwareVersion = 102;

// The chosen path cut at its extension (a dot after the last folder separator) plus
// ".statemp".
std::string StationTemplatePath(const std::string& chosen);

// Writes every station of the list. siteBytes is the site block (empty: an item of
// length 0). True when the file was created and every record reached it.
bool WriteStationTemplate(const std::string& path, const std::vector<StationRecord>& stations,
                          const ZcpSystemInfo& system, const std::vector<uint8_t>& siteBytes,
                          IErrorHandler* errors);

// Saving the stations of a measurement: only those whose Active is set, and the first of
// them, when it is an edge, with the given start bank (the set-up's 20001) in its
// "UserSetup". The session's list is not changed.
bool WriteSessionStationsAsTemplate(const std::string& path,
                                    const std::vector<StationRecord>& sessionStations,
                                    const ZcpSystemInfo& system,
                                    const std::vector<uint8_t>& siteBytes, uint16_t startEdge,
                                    IErrorHandler* errors);

// Appends one station record per station record of the file, in file order (a record
// that arrives broken is skipped). False, the list unchanged, when the file cannot be
// opened or its sections cannot be read.
bool ReadStationTemplate(const std::string& path, std::vector<StationRecord>& stations);

}  // namespace tessaro

// What the system page of a stationary session shows, without a window: the step
// guide of a station measurement with the site information, the system settings and
// quality settings tables, the instrument's system information, the station template
// in use, the data file, the raw-data options and the start link, every block shown or
// hidden by the session's phase (a file under review, connected, sampling, finished).
//
// BuildStationSystemPage answers the texts, attributes and rows; the window writes them
// into a freshly loaded page file as element texts and attributes only, so a site text
// or a template name from a file is shown as text and never becomes markup or a link.
// Connected, it writes the program's version into the site field "Software Version"
// and the session's site block. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {

class StationParameterCatalog;
class StationSession;

struct StationSystemPageState {
    bool connected = false;
    bool sampling = false;      // the instrument runs its measurement
    bool setupNotRead = false;  // connected, the instrument's set-up definitions unknown
    bool finished = false;      // the measurement has ended
    bool templateLoaded = false;
    std::string templateName;
    bool radioLink = false;
    int32_t radioPower = 0;  // the modem's transmit-power code
    bool recordRawData = false;
    bool downloadRawData = false;
    int32_t measurementType = 0;
    bool pulseOption = false;        // the instrument reports its pulse processing
    uint16_t setupLayoutLength = 0;  // the user-setup record layout length
    uint8_t adminMode = 0;           // the setting "AdminMode"
    std::string softwareVersion;     // the running program's version text

    bool CanStart() const { return connected && !sampling; }
};

struct StationSystemRow {
    std::string caption, value;
    bool changed = false;  // the value cell is marked "changed"
    bool red = false;      // the caption cell is marked "changedred"
    bool operator==(const StationSystemRow&) const = default;
};

struct StationSystemPageModel {
    std::vector<std::pair<std::string, std::string>> texts;  // element id, inner text
    std::vector<std::pair<std::string, bool>> hidden;        // element id, hidden
    std::vector<StationSystemRow> systemInfo, site, settings, quality;
    bool recordRawChecked = false;    // "inpRecordRawData" checked (connected only)
    bool downloadRawChecked = false;  // "inpDownloadRawData" checked; false leaves it
    int32_t measurementType = 0;      // "cbSelectMeasurementType"

    // The text of an element, or null when the model sets none.
    const std::string* Text(const std::string& id) const;
    // Whether the model hides the element (false also when it does not name it).
    bool Hidden(const std::string& id) const;
};

// The links and controls of the page that take the tablet text size.
extern const char* const kStationSystemPageTabletIds[21];

// The site ids, the system-settings ids and the quality ids, in the order of their rows.
extern const int32_t kStationSystemSiteIds[8];
extern const int32_t kStationSystemSettingsIds[10];
extern const int32_t kStationSystemQualityIds[3];

StationSystemPageModel BuildStationSystemPage(StationSession& session,
                                              const StationParameterCatalog& catalog,
                                              const StationSystemPageState& state);

// One settings row of the id, or false when the id is not listed in this state.
bool StationSystemSetupRow(const StationSession& session, const StationParameterCatalog& catalog,
                           const StationSystemPageState& state, int32_t id, StationSystemRow& row);

}  // namespace tessaro

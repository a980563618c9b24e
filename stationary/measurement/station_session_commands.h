// What the stationary session window does around its settings and service dialogs,
// without the windows: the instrument clock with the system results it keeps, the apply
// step after the OK of the system, display and measurement settings, and the
// site-information template files (".stasiteinfo").
//
// The link rule of the settings: with the instrument link open the set-up goes to the
// instrument; with it closed (a measurement reviewed from a file that is not finished)
// every station is reprocessed and the measurement marked modified. A failure to send
// keeps what the dialog changed in the session.
//
// Window-free; user-interface thread. The session and the connection are borrowed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/error_entry.h"
#include "measurement/set_time_command.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class IStatusHandler;
class StationSession;
class StationSetupModel;
class SystemConnection;

// The string shown while the set-up is sent: "Updating settings…".
inline constexpr uint32_t kStringStationUpdatingSettings = 26915;

// Runs the set-time command on the session's instrument: the system results of the
// session's set-up take the outcome when its "RiverUserSetup" record length is above 150.
SetTimeResult RunStationSetTime(StationSession& session, SystemConnection& connection,
                                IStatusHandler* status, ISetTimeSteps& steps);

// The size of the "RiverUserSetup" block the settings dialogs edit.
inline constexpr size_t kStationSetupBlockBytes = 164;

// The set-up as a settings dialog found it: the kept "UserSetup" copy and the
// "RiverUserSetup" block.
struct StationSetupSnapshot {
    std::array<uint8_t, kStationUserSetupSize> userSetup{};
    std::array<uint8_t, kStationSetupBlockBytes> riverUserSetup{};
};
StationSetupSnapshot TakeStationSetupSnapshot(const StationSetupModel& setup);

// Which dialog stored its values.
enum class StationSettingsDialog { kSystem, kDisplay, kMeasurement };

struct StationSettingsApplied {
    bool connected = false;
    bool sent = false;  // connected (system, display): the instrument took the set-up
    ErrorEntry error;   // connected and not sent: the connection's last error
    bool reprocessed = false;
    // Closed link: only the track reference changed, and every station showed the
    // block it keeps for it (no reprocessing).
    bool switchedReference = false;
    // Events 2 and 10 went to the session's listeners (10 carries the window's handle).
    bool notifiedData = false;
    bool notifiedWindow = false;
    // System settings on an open link: every entry of the second transect list takes
    // this track reference (set-up value 20005).
    bool takeTrackReference = false;
    uint16_t trackReference = 0;
};

// The apply step after a dialog's OK. connection: the open link (null when closed);
// finished: the session is finished (nothing is reprocessed then); window: the handle
// event 10 carries; before: the "RiverUserSetup" block as it was before the dialog, or
// null. With the link closed and nothing but the track reference changed since before,
// the stations show the blocks they keep for it instead of being reprocessed.
StationSettingsApplied ApplyStationSettings(
    StationSession& session, SystemConnection* connection, StationSettingsDialog dialog,
    bool finished, int32_t window, IStatusHandler* status,
    const StationSetupSnapshot* before = nullptr);

// "Discharge Display Settings" on the stationary set-up: the positions of coordinate
// system (20004), track reference (20005; the water reference 20006 follows it) and
// depth reference (20007); -1 for a value that cannot be read, and nothing stored for it.
// The coordinate system's position is its set-up value less 1 (the value 1 is "XYZ").
struct StationDisplayChoice {
    int coordinateSystem = -1, track = -1, depthReference = -1;
};
StationDisplayChoice LoadStationDisplayChoice(const StationSetupModel& setup);
void StoreStationDisplayChoice(StationSetupModel& setup, const StationDisplayChoice& choice);

// Writes the session's site information as a template under the chosen path, cut before
// its extension, with ".stasiteinfo" added (so ".../site.stasiteinfo" and ".../site" both
// give ".../site.stasiteinfo"). False when the block cannot be had or the file written.
bool SaveStationSiteInformation(StationSession& session, const std::string& chosen);

// Loads a template into the site information; with linkOpen the loaded block also
// becomes the session's site block (what the next data file and the instrument get).
// False, and the site information unchanged, for an empty path, a missing file or one
// that cannot be read.
bool OpenStationSiteInformation(StationSession& session, const std::string& path, bool linkOpen,
                                IStatusHandler* progress);

}  // namespace tessaro

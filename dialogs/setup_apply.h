// Applying a session's edited setup after a set-up dialog's OK: on a connected
// session the setup record is written for the session's layout length and sent to
// the instrument; on a measurement opened from a file the stored transect is
// reprocessed and the measurement marked modified. Either way the session's listeners
// are told event 2 afterwards (the window adds its own event 10).
//
// Window-free; user-interface thread; the session is borrowed.
#pragma once

#include <cstdint>

namespace tessaro {

class IStatusHandler;
class Session;

struct SetupApplyResult {
    bool connected = false;
    bool sent = false;       // connected: the instrument took the setup
    uint32_t errorCode = 0;  // connected and not sent: the connection's error
    // ApplySetupDialog: event 2 was raised (the window adds its event 10 when true, and
    // after the measurement settings of a connected session).
    bool notified = false;
    // ApplySetupDialog, system settings sent: the track reference the program's transect
    // list takes (setup value 20005).
    bool takeTrackReference = false;
    int16_t trackReference = 0;
};

// Which dialog stored the values: what follows the send or the reprocessing differs.
enum class SetupDialogKind {
    kGeneral,              // display and extrapolation settings
    kSystemSettings,       // a failed send ends without events; a file loses its
                           // loop and SMBA corrections
    kEdgeSettings,         // connected: the automatic edge advance takes the edge values
    kMeasurementSettings,  // connected: no event 2
};

// Connected: writes and sends the setup (no event). Not connected: reprocesses and
// marks the session modified.
SetupApplyResult SendOrReprocessSetup(Session& session, IStatusHandler* status);
// SendOrReprocessSetup, then event 2 to the session's listeners.
SetupApplyResult ApplySetupChange(Session& session, IStatusHandler* status);
// The whole apply step after the OK of a set-up dialog of the given kind.
SetupApplyResult ApplySetupDialog(Session& session, SetupDialogKind kind, IStatusHandler* status);
// The automatic edge advance from the first edge's setup values: 20036 "EdgeProfiles"
// (0 switches it off, else the edge sample count) and 20037 "ShowEdgeDialog".
void TakeAutomaticEdgeSettings(Session& session);
// After the manual configuration's OK: a fixed profile needs the instrument's automatic
// choice of velocity off (20031 "disableAutoVelocity"). When it is off already nothing
// happens and false is returned; else it is switched on and, when the set-up model takes
// the change, stored and sent (or the file reprocessed) into *result.
bool ForceFixedProfile(Session& session, IStatusHandler* status, SetupApplyResult* result);

}  // namespace tessaro

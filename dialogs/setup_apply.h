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
};

// Connected: writes and sends the setup (no event). Not connected: reprocesses and
// marks the session modified.
SetupApplyResult SendOrReprocessSetup(Session& session, IStatusHandler* status);
// SendOrReprocessSetup, then event 2 to the session's listeners.
SetupApplyResult ApplySetupChange(Session& session, IStatusHandler* status);

}  // namespace tessaro

// What the session window needs of the GPS receiver wired to the instrument's GPS port
// while it reads a newly connected instrument: which application the receiver runs, and
// turning its output sentences back on. The receiver is reached through the
// instrument's "GPS" gate, which the system connection opens and attaches to it (it is
// the connection's GPS configurator). The implementation lives with the GPS dialogs;
// the program hands one to each session window.
//
// User-interface thread only. Not owned by the connection: the session window keeps it
// and takes it off the connection before it goes.
#pragma once

#include <cstdint>

#include "measurement/system_connection.h"

namespace tessaro {

// What the receiver runs (kept as setup value 20045 "gpsApplication").
enum GpsApplicationKind : uint32_t {
    kGpsNone = 0,
    kGpsRtk = 1,
    kGpsDifferential = 2,
    kGpsAutoDifferential = 3,
    kGpsHeading = 4,
    kGpsAutoDifferentialRtk = 5,
};

class IGpsReceiverSetup : public IGateDevice {
public:
    virtual ~IGpsReceiverSetup() = default;
    // Sets the attached gate to the receiver's rate (38400 baud).
    virtual bool SetPortRate() = 0;
    // The application the receiver answers with; kGpsNone when none answered.
    virtual uint32_t DetectApplication() = 0;
    // Turns the receiver's output sentences on again; false on the first failed write.
    virtual bool EnableMessages() = 0;
};

}  // namespace tessaro

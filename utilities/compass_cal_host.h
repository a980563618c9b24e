// What the compass calibration dialogs need of the utilities program's instrument
// session: the context of the older compass's run (its utilities form) and the host of
// the newer compass module's run. The utilities program keeps no measurement set-up, so
// the newer module's run stores its result only in the instrument's calibration record;
// no set-up results and no application flag are touched.
//
// User-interface thread only. The session and the status handler are borrowed and
// outlive the host.
#pragma once

#include <string>

#include "dialogs/compass_cal_run.h"
#include "dialogs/new_compass_cal_run.h"
#include "utilities/instrument_session.h"

namespace tessaro {

// The serial number of the session's system information (the text the main dialog shows
// after "Serial").
std::string UtilitiesSerialNumber(InstrumentSession& session);

// The older compass's run over the session: its connection, link stream and status
// handler, the firmware version and the serial number; the run's utilities form.
CompassCalRunContext UtilitiesCompassContext(InstrumentSession& session, IStatusHandler* status);

class UtilitiesCompassCalHost final : public ConnectionCompassCalHost {
public:
    UtilitiesCompassCalHost(InstrumentSession& session, IStatusHandler* status)
        : ConnectionCompassCalHost(session.Connection(), status), session_(session) {}

    void ReadAlignment(double out[9]) override;
    ZtsNamedRecord* CalibrationRecord() override;
    bool SendCalibrationRecord() override;
    // No set-up in this program.
    SetupModel* Setup() override { return nullptr; }
    bool SendSetupResults() override { return true; }
    void SetCompassCalText(const std::u16string&) override {}
    void ClearCompassAccepted() override {}
    uint16_t SystemVersion() override;
    std::string SerialNumber() override { return UtilitiesSerialNumber(session_); }

private:
    InstrumentSession& session_;
};

}  // namespace tessaro

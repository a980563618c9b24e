// What the newer compass module's calibration run (dialogs/new_compass_cal_run.h) needs of
// a stationary session connected to its instrument: the gate, the instrument's "Info" and
// compass calibration records, the set-up's system results and the session's compass
// calibration text.
//
// The calibration record's layout follows the instrument's firmware version; the system
// results exist only above a set-up record length of 150 (the second set-up variable the
// session reads after connecting), so below it the run records its result only in the
// calibration record.
//
// User-interface thread only. The session, the connection and the status handler are
// borrowed and outlive the host.
#pragma once

#include <functional>
#include <string>

#include "dialogs/new_compass_cal_run.h"

namespace tessaro {

class StationSession;

class StationCompassCalHost final : public ConnectionCompassCalHost {
public:
    // clearAccepted clears the program's compass-calibration-accepted flag (may be empty).
    StationCompassCalHost(StationSession& session, SystemConnection& connection,
                          IStatusHandler* status, std::function<void()> clearAccepted = {})
        : ConnectionCompassCalHost(connection, status), session_(session),
          clearAccepted_(std::move(clearAccepted)) {}

    void ReadAlignment(double out[9]) override;
    ZtsNamedRecord* CalibrationRecord() override;
    bool SendCalibrationRecord() override;
    // Null up to a set-up record length of 150 (no system results).
    SetupModel* Setup() override;
    // True without system results (nothing to send).
    bool SendSetupResults() override;
    void SetCompassCalText(const std::u16string& text) override;
    void ClearCompassAccepted() override {
        if (clearAccepted_) clearAccepted_();
    }
    // The instrument's firmware version.
    uint16_t SystemVersion() override;
    // The serial number of the instrument's system information.
    std::string SerialNumber() override;

private:
    StationSession& session_;
    std::function<void()> clearAccepted_;
};

}  // namespace tessaro

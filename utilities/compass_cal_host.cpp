/*
 * Ties both compass calibration runs to one instrument session. The older run receives a context
 * filled once, while the newer run calls back into the host, which looks up the session's
 * variables at each call.
 */
#include "utilities/compass_cal_host.h"

#include "records/zts_record.h"

namespace tessaro {

std::string UtilitiesSerialNumber(InstrumentSession& session) {
    return session.SystemInfo().texts[4];
}

CompassCalRunContext UtilitiesCompassContext(InstrumentSession& session, IStatusHandler* status) {
    CompassCalRunContext c;
    c.form = CompassCalForm::kUtilities;
    // Points into the session, so the context must not outlive it.
    c.connection = &session.Connection();
    c.link = session.LinkStream();
    c.status = status;
    c.serial = UtilitiesSerialNumber(session);
    c.systemVersion = session.SystemInfo().definitionVersion;
    return c;
}

void UtilitiesCompassCalHost::ReadAlignment(double out[9]) {
    ReadCompassAlignment(session_.InfoVariable(), out);
}

ZtsNamedRecord* UtilitiesCompassCalHost::CalibrationRecord() {
    return BoundRecord(session_.CalibrationVariable());
}

bool UtilitiesCompassCalHost::SendCalibrationRecord() {
    // Uses the same variable whose record CalibrationRecord hands out.
    return SendRecord(session_.CalibrationVariable());
}

uint16_t UtilitiesCompassCalHost::SystemVersion() {
    return session_.SystemInfo().definitionVersion;
}

}  // namespace tessaro

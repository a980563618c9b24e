#include "utilities/compass_cal_host.h"

#include "records/zts_record.h"

namespace tessaro {

std::string UtilitiesSerialNumber(InstrumentSession& session) {
    return session.SystemInfo().texts[4];
}

CompassCalRunContext UtilitiesCompassContext(InstrumentSession& session, IStatusHandler* status) {
    CompassCalRunContext c;
    c.form = CompassCalForm::kUtilities;
    c.connection = &session.Connection();
    c.link = session.LinkStream();
    c.status = status;
    c.serial = UtilitiesSerialNumber(session);
    c.systemVersion = session.SystemInfo().definitionVersion;
    return c;
}

UtilitiesCompassCalHost::~UtilitiesCompassCalHost() {
    session_.Connection().SetCompassDevices(nullptr, nullptr);
}

void UtilitiesCompassCalHost::SendHotCal() {
    session_.Connection().SendCommand("Compass_HotCal2", nullptr, nullptr, status_);
}

bool UtilitiesCompassCalHost::OpenCompassGate(IGateDevice& device) {
    SystemConnection& connection = session_.Connection();
    connection.SetCompassDevices(nullptr, &device);
    if (connection.OpenCompassGate(true, status_)) return true;
    if (connection.Gate()) connection.CloseCompassGate(true);
    return false;
}

bool UtilitiesCompassCalHost::CloseCompassGate() {
    return session_.Connection().CloseCompassGate(true);
}

void UtilitiesCompassCalHost::ReadAlignment(double out[9]) {
    ReadCompassAlignment(session_.InfoVariable(), out);
}

ZtsNamedRecord* UtilitiesCompassCalHost::CalibrationRecord() {
    ZtsNamedRecord& r = session_.CalibrationVariable();
    return r.Definition() && r.record.GetData() ? &r : nullptr;
}

bool UtilitiesCompassCalHost::SendCalibrationRecord() {
    ErrorEntry slot;
    return session_.Connection().SendSettings(session_.CalibrationVariable(), slot, status_);
}

int64_t UtilitiesCompassCalHost::InstrumentTime() {
    return session_.Connection().GetInstrumentTime(status_);
}

uint16_t UtilitiesCompassCalHost::SystemVersion() {
    return session_.SystemInfo().definitionVersion;
}

}  // namespace tessaro

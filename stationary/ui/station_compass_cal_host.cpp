/*
 * Answers a compass calibration run's requests from a StationSession and its connection: records,
 * set-up and calibration text belong to the session, while version and serial number come from the
 * connection's system information. Setup decides whether system results exist, and
 * SendSetupResults relies on its answer.
 */
#include "stationary/ui/station_compass_cal_host.h"

#include "catalogue/setup_model.h"
#include "records/zts_record.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

// Above this set-up record length the set-up carries the system results.
constexpr uint16_t kStationCompassResultsLength = 150;

}  // namespace

void StationCompassCalHost::ReadAlignment(double out[9]) {
    ReadCompassAlignment(session_.InfoRecord(), out);
}

ZtsNamedRecord* StationCompassCalHost::CalibrationRecord() {
    return BoundRecord(session_.CompassCalibrationRecord());
}

bool StationCompassCalHost::SendCalibrationRecord() {
    return SendRecord(session_.CompassCalibrationRecord());
}

SetupModel* StationCompassCalHost::Setup() {
    // The limit itself still means no results: a length of 150 gives null, 151 gives the model.
    if (session_.setupRecordLength <= kStationCompassResultsLength) return nullptr;
    return &session_.Model().setup.Model();
}

bool StationCompassCalHost::SendSetupResults() {
    SetupModel* setup = Setup();
    return !setup || SendRecord(setup->ResultsRecord());
}

void StationCompassCalHost::SetCompassCalText(const std::u16string& text) {
    session_.compassCalibrationText = text;
}

uint16_t StationCompassCalHost::SystemVersion() {
    return connection_.SystemInfo().definitionVersion;
}

std::string StationCompassCalHost::SerialNumber() { return connection_.SystemInfo().texts[1]; }

}  // namespace tessaro

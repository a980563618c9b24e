/*
 * Drives a station session by ticks: depending on which timer ids are non-zero, a Tick passes
 * samples over, feeds the preview, records, or does nothing. The timer members act as plain flags,
 * set and cleared by the start, stop and completion steps; no system timer is created here.
 * Session steps can notify listeners that end the session, so Tick, StopSystem and Disconnect hold
 * its alive flag and check it after a notification before going on.
 */
#include "stationary/measurement/station_measurement_controller.h"

#include "measurement/command_retry.h"

namespace tessaro {

StationMeasurementController::StationMeasurementController(StationSession& session, Hooks hooks)
    : session_(session), hooks_(std::move(hooks)) {}

int32_t StationMeasurementController::StartStationTimer() {
    if (previewTimer_) return 1;
    previewTimer_ = kPreviewTimerId;
    // ProcessPreviewSample gives an armed station a new entry and then disarms it: with 3 stations
    // listed, the first sample becomes the fourth entry and later samples replace it.
    session_.stationArmed = 1;
    session_.previewEnabled = 1;
    return 1;
}

void StationMeasurementController::StopStationTimer() { previewTimer_ = 0; }

void StationMeasurementController::BeginStationMeasurement() {
    StopStationTimer();
    // RecordStationSample zeroes its sample counter only while arming the station, so a flag left
    // at 1 would carry the previous station's count on.
    session_.stationArmed = 0;
    recordingTimer_ = kRecordingTimerId;
}

void StationMeasurementController::Tick() {
    // A listener of either step may end the session; the alive flag says so.
    const std::shared_ptr<bool> alive = session_.Alive();
    if (reading_ && !previewTimer_ && !recordingTimer_) {
        session_.PassOverSamples();
        return;
    }
    // A preview ended under a dialog still open reads the link: nothing queues past its
    // ring while the user answers.
    if (previewTimer_ && !session_.ProcessPreviewSample() && !session_.previewEnabled &&
        !recordingTimer_)
        session_.PassOverSamples();
    if (!*alive || !recordingTimer_) return;
    if (!session_.RecordStationSample() || !*alive) return;
    const StationRecord* last = session_.MeasuredStation();
    if (!last) return;
    const StationSetup& station = last->data.stationSetup;
    // With an averaging time of 40, samples 1 to 39 return here and the 40th completes the
    // station.
    if (int32_t(station.stationSampleCount) < station.stationAvgTime) return;
    // Cleared before the hooks run, so a recording started from stationComplete is not cancelled
    // afterwards.
    recordingTimer_ = 0;
    if (hooks_.beep) hooks_.beep();
    if (hooks_.stationComplete) hooks_.stationComplete();
}

int32_t StationMeasurementController::StopSystem(IStatusHandler* status) {
    StationDataCollector* collector = session_.Collector();
    const std::shared_ptr<bool> alive = session_.Alive();
    if (collector && collector->Stop(true, status)) {
        StopStationTimer();
        reading_ = false;
        RiverStatus reported{};
        // Without the instrument's status the stop ends here.
        if (!RetryCommand([&] { return collector->Commands().GetStatus(&reported, status); }))
            return 0;
        session_.Model().process = int32_t(reported.process);
        session_.Model().step = int32_t(reported.step);
    }
    if (hooks_.indicators)
        hooks_.indicators(connectionType == kStationLinkBluetooth ||
                                  connectionType == kStationLinkSocket
                              ? kStationLinkIndicatorMask
                              : 0);
    session_.Notify(kStationEventDataChanged);
    if (*alive) session_.Notify(kStationEventChangedByWindow);
    return 1;
}

int32_t StationMeasurementController::Disconnect() {
    if (StationDataCollector* collector = session_.Collector()) collector->Stop(false, nullptr);
    // Cleared ahead of the events below, so a listener that asks Polling gets false.
    previewTimer_ = recordingTimer_ = 0;
    reading_ = false;
    session_.previewEnabled = 0;
    session_.SetLink(nullptr, nullptr);
    const std::shared_ptr<bool> alive = session_.Alive();
    session_.Notify(kStationEventLinkIndicator);
    if (*alive) session_.Notify(kStationEventChangedByWindow);
    return 1;
}

}  // namespace tessaro

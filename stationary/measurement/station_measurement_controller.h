// What the stationary session window does to measure stations, without the window: its
// two 100 ms timers (the live preview and station recording), the step that starts a
// station's recording, the end of a station when its averaging time is reached, the
// stop and disconnect of the instrument, the station records written into the file and
// the proposed location of the next station.
//
// The window owns one controller per session and calls Tick every 100 ms (tests call it
// directly); what the window must do itself (the warning beep, moving to the next step,
// the side bar's indicator cells) reaches it through the hooks. The session is borrowed
// and must outlive the controller. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "base/handlers.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

// Connection types whose side bar shows the two link cells after a stop.
inline constexpr int32_t kStationLinkBluetooth = 6;
inline constexpr int32_t kStationLinkSocket = 9;
inline constexpr uint32_t kStationLinkIndicatorMask = 0xC0;

class StationMeasurementController {
public:
    static constexpr uint32_t kPreviewTimerId = 1110;
    static constexpr uint32_t kRecordingTimerId = 1109;
    static constexpr uint32_t kTickMs = 100;

    struct Hooks {
        std::function<void()> beep;                // a station's averaging time is reached
        std::function<void()> stationComplete;     // then: move on to the next step
        std::function<void(uint32_t)> indicators;  // the side bar's link cells
    };

    explicit StationMeasurementController(StationSession& session, Hooks hooks = {});

    // ---- the timers ----
    // Starts the preview (when it does not run): the session's StationArmed and
    // PreviewEnabled become 1. Returns 1.
    int32_t StartStationTimer();
    // Stops the preview timer; PreviewEnabled is left as it is.
    void StopStationTimer();
    // The step that measures a station: the preview stops, the station is disarmed and
    // recording starts.
    void BeginStationMeasurement();
    void StopRecording() { recordingTimer_ = 0; }
    uint32_t PreviewTimer() const { return previewTimer_; }
    uint32_t RecordingTimer() const { return recordingTimer_; }
    // The wait after the end edge: the instrument profiles on until End Transect, so the
    // ticks go on taking its samples (and keep none) while neither timer runs, lest the
    // link's queue overflow. Ended by StopReading, a stop or a disconnect.
    void StartReading() { reading_ = true; }
    void StopReading() { reading_ = false; }
    bool Reading() const { return reading_; }
    // Whether the window's 100 ms ticks are needed: a timer runs, or the link is read.
    bool Polling() const { return previewTimer_ || recordingTimer_ || reading_; }
    // One 100 ms period: the preview's tick, then the recording's. After a recorded
    // sample, a station whose sample count has reached its averaging time stops the
    // recording, beeps and completes. While only reading, the queued samples are taken
    // and passed over.
    void Tick();

    // ---- instrument and file ----
    // "River_Stop"; on success the preview stops and the status is read into the
    // session's process and step (without it: 0, nothing more). Then the indicators and
    // events 2 and 10.
    int32_t StopSystem(IStatusHandler* status);
    // The link given up without a stop command: the command object stopped, the timers
    // and the preview ended, the link unset, events 13 and 10.
    int32_t Disconnect();
    int32_t WriteStationRecords() { return session_.WriteStationRecords(); }
    int32_t ProposeNextLocation() const {
        return StationSession::ProposeNextLocation(session_.Model().stations.records);
    }

    int32_t connectionType = 0;

private:
    StationSession& session_;
    Hooks hooks_;
    uint32_t previewTimer_ = 0;
    uint32_t recordingTimer_ = 0;
    bool reading_ = false;
};

}  // namespace tessaro

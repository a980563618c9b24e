// StationStepMachine: how a section measurement moves through its steps, without the
// window: the next step of a command (abort, next, previous, end edge), the station
// dialog of each new edge or station, the instrument's step commands, the start and end
// of station averaging on the controller's timers, the results of a station, the end of
// the measurement, the station template's slots, and the step keys (F5/F11 at most once
// a second, F8).
//
// Process 2 steps: 0 Standby, 1 Start Edge, 2 Ready, 3 Profiling, 4 station stopping,
// 5 station done, 6 End Edge, 8 Island Start Edge, 9 Island End Edge; after 5 and 9
// comes 2, after 6 comes 0.
//
// ChangeStep is guarded against re-entry: a change asked while one runs (a timer or a key
// dispatched inside one of its dialogs or questions) is not run at once. A station the
// timer ends while a change runs is ended once that change is over.
//
// What the user sees and answers goes through IStationStepPrompts; the session and the
// controller are borrowed and outlive the machine. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/handlers.h"
#include "stationary/catalogue/station_entry_model.h"
#include "stationary/measurement/station_measurement_controller.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace station_step_text {
inline constexpr uint32_t kAbortQuestion = 27050;
inline constexpr uint32_t kAbortCaption = 27051;
inline constexpr uint32_t kEndQuestion = 27069;
inline constexpr uint32_t kEndCaption = 27173;
inline constexpr uint32_t kStopping = 26933;
inline constexpr uint32_t kStartingStation = 26956;
inline constexpr uint32_t kStoppingStation = 26957;
inline constexpr uint32_t kConnectionLost = 27025;
inline constexpr uint32_t kConnectionErrorCaption = 25159;
}  // namespace station_step_text

// Results of the station dialog.
inline constexpr int kStationDialogOk = 1;
inline constexpr int kStationDialogCancel = 2;
inline constexpr int kStationDialogEndSection = 100;

class IStationStepPrompts {
public:
    // A warning question with Yes and No; true for Yes.
    virtual bool Ask(uint32_t textId, uint32_t captionId) = 0;
    // A warning with OK.
    virtual void Tell(uint32_t textId, uint32_t captionId) = 0;
    // The progress window with a text of the table, hidden completely, or its final text.
    virtual void ShowStatus(uint32_t textId) = 0;
    virtual void HideStatus() = 0;
    virtual void FinishStatus(uint32_t code, const std::string& text) = 0;
    virtual IStatusHandler* Status() = 0;
    // The station dialog over the record (index -1: a new station) of the entry kind
    // (the step): kStationDialogOk, kStationDialogCancel or kStationDialogEndSection.
    virtual int RunStationDialog(int index, int32_t kind, StationRecord& record,
                                 StationEntryContext& context) = 0;
    // The results of the last station and their acceptance; true when accepted.
    virtual bool AcceptStation() = 0;
    // The measurement ended: the frame's discharge summary report (command 27253).
    virtual void MeasurementEnded() = 0;
    // "Station template has been modified..." answered Yes: save the active stations.
    virtual bool AskSaveTemplate() = 0;
    // The pages a step needs.
    virtual void OpenTabsForStep(const ProcessStep& now, const ProcessStep& before) = 0;
    // The controller's timers changed (the window follows them with its own).
    virtual void TimersChanged() {}
    // The measurement ended on the instrument: the link is given up.
    virtual void DetachLink() = 0;
    // A record that did not reach the data file, reported by the session meanwhile, is
    // told now (a step change is over).
    virtual void TellRecordingFailure() {}
    // A station or edge the data file did not take when it was entered or accepted: the
    // user is told so, naming it and the file (each one, not only the first failure).
    virtual void TellStationNotStored(const StationRecord& station) {}
    // The measurement's data file closed incomplete: the user is told so (text names
    // the file), and any failure still to be told is told with it.
    virtual void TellRecordingIncomplete(const std::string& text) {}
    // A step command found the instrument gone while a section records into file: the
    // lost connection told together with what is kept and how the section can be ended.
    virtual void TellSectionWithoutInstrument(const std::string& file) {
        Tell(station_step_text::kConnectionLost, station_step_text::kConnectionErrorCaption);
    }
    // The section's data file cannot be created in folder (the system's reason): the
    // user is told so and asked for another folder; empty when the user chose none.
    virtual std::string AskOtherDataFolder(const std::string& folder, const std::string& reason) {
        return {};
    }

protected:
    ~IStationStepPrompts() = default;
};

class StationStepMachine {
public:
    static constexpr uint32_t kNewerCompassFlag = 0x100;
    static constexpr int64_t kStepKeyPauseUs = 1000000;
    // What River_StartEx carries: output format and value C.
    static constexpr uint32_t kOutputFormat = 1;
    static constexpr uint32_t kStartValueC = 999999999;

    StationStepMachine(StationSession& session, StationMeasurementController& controller,
                       IStationStepPrompts& prompts);

    // Step commands: 0 abort (asked), 1 next, 2 previous, 3 end edge. Nothing unless the
    // session is connected (connected()).
    void ChangeStep(int32_t command, int32_t argument = 0);
    bool Changing() const { return depth_ > 0; }
    // The controller's hook: the station's averaging time is reached.
    void StationTimeReached();

    // The station dialog for a new station (index -1) or an existing one; true when
    // accepted.
    bool RunStationDialog(int index, int32_t process, int32_t step);
    // A station edited from a page.
    void EditStation(int index);

    // Keys: F5/F11 (the time of the press in microseconds), F8.
    void StepKey(int64_t nowUs);
    void EndOrAbortKey();

    // Loads the template's stations (their file already read) with the start bank stored
    // with its first station; nothing without stations.
    void LoadTemplate(std::vector<StationRecord> stations, const std::string& name,
                      uint16_t startEdge);

    // True while the link is open (the window says so).
    std::function<bool()> connected;
    // The window's handle, passed with events 10 and 13.
    int32_t windowHandle = 0;
    // The instrument reports the newer compass module (command-state flag 0x100).
    std::function<bool()> newerCompass;

    // ---- flags of the measurement ----
    bool started = false;
    bool finished = false;
    bool continuedFromFile = false;
    bool templateLoaded = false;
    bool templateSlotReuse = false;
    bool templateModified = false;
    bool islandEdgeRequested = false;
    std::vector<StationRecord> templateStations;
    std::string templateName;
    uint16_t templateStartEdge = 0;
    uint32_t commandState = 0;

private:
    void ChangeStepNow(int32_t command, int32_t argument);
    // The measurement's data file made when none is open; false when it cannot be made
    // there nor in a folder the user chooses instead (the user was told why).
    bool OpenDataFile();
    bool SendStep(int32_t newStep);
    void EndMeasurement();
    void PrepareNewStation(StationRecord& record);
    void StartLiveTimer();
    void StopLiveTimer();
    // Removes the live preview's provisional last entry (when it shows one) and ends the
    // preview mode; DropPreviewEntry also clears the live station profile.
    void DropProvisionalEntry();
    void DropPreviewEntry();
    int StationCount() const;
    void FillEntryContext(StationEntryContext& context) const;
    void RunPendingStationEnd();

    StationSession& session_;
    StationMeasurementController& controller_;
    IStationStepPrompts& prompts_;
    int depth_ = 0;
    bool stationEndPending_ = false;
    int64_t lastStepKeyUs_ = INT64_MIN / 2;
};

}  // namespace tessaro

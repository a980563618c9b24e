/*
 * Moves a section measurement from step to step. Timer, key and command entries lead to
 * ChangeStepNow, which gets the next step from the session, runs the station dialog where one is
 * due, sends the instrument its command, and only then writes the new step to the model. Steps
 * that need no further command call it again from inside, so one key press can pass through
 * several steps. Dialogs let other events in meanwhile, so depth_ turns away a second change, and
 * the session's alive flag is tested after such calls before members are used again. Accepted
 * edges enter the station list in RunStationDialog, and EndMeasurement closes the file and resets
 * the flags.
 */
#include "stationary/measurement/station_steps.h"

#include "base/log.h"

namespace tessaro {

namespace {

constexpr const char* kStationStepsLogTag = "stations";
// Surface types of a station.
constexpr uint8_t kStationStepsOpenWater = 0;
constexpr int32_t kStationProcess = 2;

// The instrument command of a new step (none for the others).
int32_t StepCommandKind(int32_t step) {
    // Steps such as 2, 6, 8 and 9 only change the program's own state; the instrument is told
    // nothing and keeps running.
    switch (step) {
        case 0: return kStationStepStop;
        case 1: return kStationStepStart;
        case 3: return kStationStepStation;
        case 4: return kStationStepSample;
        default: return kStationStepNone;
    }
}

}  // namespace

StationStepMachine::StationStepMachine(StationSession& session,
                                       StationMeasurementController& controller,
                                       IStationStepPrompts& prompts)
    : session_(session), controller_(controller), prompts_(prompts) {}

// ---- timers ----

void StationStepMachine::StartLiveTimer() {
    controller_.StartStationTimer();
    prompts_.TimersChanged();
}

void StationStepMachine::StopLiveTimer() {
    controller_.StopStationTimer();
    prompts_.TimersChanged();
}

// An entry is removed only if the preview is on and the last record is neither active nor marked
// as a measurement, so a real station is kept. The preview flag is cleared in either case, which
// makes a second call harmless to the list.
void StationStepMachine::DropProvisionalEntry() {
    StationRecordList& list = session_.Stations();
    if (session_.previewEnabled && list.Count() > 0 && !list.Last()->data.stationSetup.active &&
        !list.Last()->data.stationSetup.isStationMeasurement)
        list.records.pop_back();
    session_.previewEnabled = 0;
}

void StationStepMachine::DropPreviewEntry() {
    DropProvisionalEntry();
    session_.Model().ClearRunningProfiles();
}

// The number of real stations: with the preview on and five records, the last of them provisional,
// the result is 4. Template slots and the proposed location depend on this number.
int StationStepMachine::StationCount() const {
    const StationRecordList& list = session_.Model().stations;
    const int count = list.Count();
    const bool preview = session_.previewEnabled && count > 0 &&
                         !list.records.back().data.stationSetup.isStationMeasurement;
    return preview ? count - 1 : count;
}

// ---- the step machine ----

void StationStepMachine::ChangeStep(int32_t command, int32_t argument) {
    // An unset connected function counts as no connection.
    if (!connected || !connected()) return;
    if (depth_ > 0) {
        // A key or timer inside one of the change's own dialogs: the change under way
        // decides what happens next.
        Log(LogLevel::Info, kStationStepsLogTag,
            "step command %d while a step change runs: not taken", int(command));
        return;
    }
    // The copied pointer keeps the flag readable whatever happens to the session during the
    // change.
    const std::shared_ptr<bool> alive = session_.Alive();
    ChangeStepNow(command, argument);
    // By now depth_ is back at 0. The postponed station end runs before the failure message, so
    // that a record lost during that end is told as well.
    if (*alive) RunPendingStationEnd();
    if (*alive) prompts_.TellRecordingFailure();
}

void StationStepMachine::StationTimeReached() {
    if (depth_ > 0) {
        // Only a flag is kept, so several expiries during one change end the station once.
        stationEndPending_ = true;
        return;
    }
    ChangeStep(kStationNext);
}

void StationStepMachine::RunPendingStationEnd() {
    while (stationEndPending_) {
        // Cleared before the change runs, because a dialog inside that change may let the timer
        // set it again; the loop then goes round once more.
        stationEndPending_ = false;
        // An answer of the open question (an abort that stopped the station) may have
        // ended the station already.
        if (session_.Model().step != 3 || !connected || !connected()) return;
        ChangeStepNow(kStationNext, 0);
    }
}

bool StationStepMachine::SendStep(int32_t newStep) {
    StationDataCollector* collector = session_.Collector();
    const int32_t kind = StepCommandKind(newStep);
    // A step without a command succeeds even when there is no collector.
    if (kind == kStationStepNone) return true;
    if (kind == kStationStepStop) prompts_.ShowStatus(station_step_text::kStopping);
    std::string name;
    const bool sent = collector && collector->AdvanceStep(kind, kOutputFormat, &name,
                                                          prompts_.Status(), kStartValueC);
    if (!sent) {
        // Without a collector there is no last error to ask for, so an empty entry goes to the
        // status window.
        const ErrorEntry& error = collector ? collector->LastError() : ErrorEntry{};
        // A section under way cannot be ended without the instrument (no station nor the
        // end edge can be finished on it): the user hears what the file keeps. A file
        // that lacks records has told what it lacks.
        if (started && !finished && session_.FileOpen() && !session_.FileLacksRecords())
            prompts_.TellSectionWithoutInstrument(session_.FilePath());
        else
            prompts_.Tell(station_step_text::kConnectionLost,
                          station_step_text::kConnectionErrorCaption);
        prompts_.FinishStatus(error.code, error.text);
        // The result closed the command's own level; the step's "Starting a station"
        // would be left up with no operation behind it.
        prompts_.HideStatus();
        return false;
    }
    // An empty name leaves the one from an earlier command in place.
    if (!name.empty()) session_.instrumentFileName = name;
    return true;
}

void StationStepMachine::ChangeStepNow(int32_t command, int32_t argument) {
    ++depth_;
    // The destructor lowers the count on each of the many returns below. Nested calls raise it
    // further, so Changing() stays true until the outermost change is over.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    const std::shared_ptr<bool> alive = session_.Alive();
    StationModel& model = session_.Model();

    if (command == 0) {
        if (!prompts_.Ask(station_step_text::kAbortQuestion, station_step_text::kAbortCaption) ||
            !*alive)
            return;
        // With a last sample the station is stopped and the abort carries on as a normal next
        // step. Without one, the abort command itself goes to ComputeNextStep below.
        if (session_.GetLastSample()) {
            controller_.StopRecording();
            // The averaging time may have run out while the question was open. The station is
            // ended right here, so that expiry must not end it again.
            stationEndPending_ = false;
            prompts_.TimersChanged();
            ChangeStepNow(kStationNext, argument);
            return;
        }
    }
    // Taken before the model changes, since OpenTabsForStep compares the old step with the new
    // one.
    const ProcessStep before{model.process, model.step};
    ProcessStep next = session_.ComputeNextStep(command);
    if (next.process == 0) next.process = kStationProcess;

    // These dialogs run before any command is sent or the model is changed, so a cancelled one
    // leaves the measurement in its present step. False is also returned when the dialog has
    // already run the change to the end edge itself; this change must then stop.
    if (next.step == 2 || next.step == 6 || next.step == 9) {
        if (!RunStationDialog(-1, next.process, next.step)) {
            if (!*alive) return;
            islandEdgeRequested = false;
            session_.Notify(kStationEventChangedByWindow, windowHandle);
            return;
        }
        if (!*alive) return;
        // The user turned the new station into the start of an island, so the Ready step becomes
        // step 8. The flag is cleared at once, or the next station would be taken for an island
        // too.
        if (islandEdgeRequested && next.step == 2) {
            islandEdgeRequested = false;
            next.step = 8;
        }
    }
    // Answering No leaves model and instrument as they were.
    if (next.step == 0 &&
        !prompts_.Ask(station_step_text::kEndQuestion, station_step_text::kEndCaption))
        return;
    if (!*alive) return;
    if (next.step == 6) {
        // The preview ends with the section: no provisional entry outlives it (an end
        // edge confirmed has taken its place already). The instrument profiles on until
        // End Transect: its samples are still taken, and passed over.
        controller_.StartReading();
        StopLiveTimer();
        DropProvisionalEntry();
    }
    prompts_.ShowStatus(next.step == 4 ? station_step_text::kStoppingStation
                                       : station_step_text::kStartingStation);
    if (next.step == 1) started = true;
    if (!SendStep(next.step) || !*alive) return;

    // A running recording timer means that averaging is already under way, and it must not begin
    // twice. The provisional entry goes first so that it does not remain among the measured
    // stations.
    if (next.step == 3 && !controller_.RecordingTimer()) {
        DropPreviewEntry();
        controller_.BeginStationMeasurement();
        prompts_.TimersChanged();
    }
    prompts_.HideStatus();

    if (next.step == 4) {
        // The instrument profiles on while the user reads the results: its samples are
        // read (and passed over), so none queues past the link's ring meanwhile.
        const bool wasReading = controller_.Reading();
        controller_.StartReading();
        prompts_.TimersChanged();
        const bool accepted = prompts_.AcceptStation();
        if (!*alive) return;
        // Reading is stopped only if this step had started it.
        if (!wasReading) controller_.StopReading();
        // Done before the template count below, so a rejected station does not use up a slot.
        if (!accepted) session_.DropMeasuredStation();
        StartLiveTimer();
        // Step 5 is entered in the model before the nested call, which works out what follows a
        // finished station.
        model.process = kStationProcess;
        model.step = 5;
        session_.Notify(kStationEventNewData);
        if (!*alive) return;
        // One slot left means that only the end edge is missing: a template of 10 entries goes to
        // the end edge once 9 are counted. The count passes over the provisional entry that the
        // restarted timer may add.
        const bool lastOfTemplate =
            templateLoaded && StationCount() == int(templateStations.size()) - 1;
        ChangeStepNow(lastOfTemplate ? kStationEndEdge : kStationNext, 0);
        if (*alive) session_.Notify(kStationEventChangedByWindow, windowHandle);
        return;
    }

    // Unlike the other dialogs, the start edge's runs after the instrument was started, with live
    // data coming in. Cancelling therefore has to undo the start: timer, file, instrument and
    // flags.
    if (next.step == 1) {
        StartLiveTimer();
        if (!RunStationDialog(-1, next.process, 1)) {
            if (!*alive) return;
            StopLiveTimer();
            session_.CloseFile();
            if (!SendStep(0) || !*alive) return;
            started = false;
            // The cancelled dialog may have set this flag; left on, it would shift the first slot
            // of the next start.
            templateSlotReuse = false;
            DropPreviewEntry();
            prompts_.HideStatus();
            session_.Notify(kStationEventChangedByWindow, windowHandle);
            return;
        }
        if (!*alive) return;
        // Accepting a start edge stopped the timer inside RunStationDialog, so it is started again
        // here.
        StartLiveTimer();
    } else if (next.step == 8 || next.step == 9) {
        StopLiveTimer();
        StartLiveTimer();
    }

    // Apart from the stopping step handled above, the model takes the new step only here, so each
    // earlier return leaves the old one standing.
    model.process = next.process;
    model.step = next.step;

    StationDataCollector* collector = session_.Collector();
    // A collector that no longer runs, as after the stop command of step 0, means that the
    // measurement is over.
    if (collector && collector->Running()) {
        if (newerCompass && newerCompass()) commandState |= kNewerCompassFlag;
        OpenDataFile();
    } else {
        EndMeasurement();
        if (!*alive) return;
    }
    if (!session_.instrumentFileName.empty())
        session_.Notify(kStationEventLinkIndicator, windowHandle);
    if (!*alive) return;
    prompts_.OpenTabsForStep(next, before);
    // These steps wait for nothing beyond their dialog, so the next one follows at once, nested in
    // this call.
    if (next.step == 1 || next.step == 2 || next.step == 8 || next.step == 9) {
        ChangeStepNow(kStationNext, 0);
        if (!*alive) return;
    }
    session_.Notify(kStationEventChangedByWindow, windowHandle);
}

bool StationStepMachine::OpenDataFile() {
    if (session_.FileOpen()) return true;
    // Nothing is measured as if it were recorded: the user names a folder that takes the
    // file, or the section does not go on.
    while (!session_.NewInstrumentFile()) {
        Log(LogLevel::Warning, kStationStepsLogTag, "the data file could not be created in %s: %s",
            session_.createFailedFolder.c_str(), session_.createFailedReason.c_str());
        const std::string chosen =
            prompts_.AskOtherDataFolder(session_.createFailedFolder, session_.createFailedReason);
        // None, or the folder that just failed again: the section does not start.
        if (chosen.empty() || chosen == session_.chosenDataFolder) return false;
        // Remembered before the retry: if folder A fails and B is chosen, B is tried, and choosing
        // B again after it failed ends the loop.
        session_.chosenDataFolder = chosen;
    }
    return true;
}

void StationStepMachine::EndMeasurement() {
    commandState &= ~kNewerCompassFlag;
    // A file that lacks records (or its end) is no whole measurement: the user hears so
    // before the report of the section.
    const bool recorded = session_.FileOpen();
    const bool closed = session_.CloseFile() != 0;
    const bool incomplete = recorded && (!closed || session_.FileLacksRecords());
    prompts_.ShowStatus(station_step_text::kStopping);
    controller_.StopStationTimer();
    controller_.StopRecording();
    controller_.StopReading();
    prompts_.TimersChanged();
    finished = true;
    continuedFromFile = started = templateSlotReuse = false;
    // The instrument's set-up is restored before DetachLink, while commands can still reach it.
    if (StationDataCollector* collector = session_.Collector();
        collector && connected && connected()) {
        collector->SetCellScreening(true, prompts_.Status());
        session_.RestoreInstrumentSetup(prompts_.Status());
    }
    prompts_.DetachLink();
    prompts_.HideStatus();
    if (incomplete) prompts_.TellRecordingIncomplete(session_.RecordingFailureText());
    session_.Model().Recompute();
    // The section is complete: its statistical uncertainty is the one its report prints.
    session_.Model().ComputeStatsUncertainty();
    // A section with fewer or more stations than the template, say 8 against 10, counts as a
    // change to it.
    if (templateLoaded && StationCount() != int(templateStations.size())) templateModified = true;
    if (templateLoaded && templateModified) {
        // Cleared before the question, so whatever the answer, the same change is not asked about
        // at the next end.
        templateModified = false;
        prompts_.AskSaveTemplate();
    }
    prompts_.MeasurementEnded();
}

// ---- the station dialog ----

void StationStepMachine::FillEntryContext(StationEntryContext& context) const {
    // The dialog works on this copy. RunStationDialog takes values back from it only when the
    // dialog was accepted, except for the preview, which endPreview switches off in the session
    // directly.
    context.connected = connected && connected();
    const StationRecordList& list = session_.Model().stations;
    context.livePreview = session_.previewEnabled && list.Count() > 0 &&
                          !list.records.back().data.stationSetup.isStationMeasurement;
    context.previewRunning = session_.previewEnabled != 0;
    // The session is captured by reference, so the function may be called only while the session
    // exists.
    context.endPreview = [&session = session_] { session.previewEnabled = 0; };
    context.systemType = session_.instrumentModel.empty() ? session_.systemInfo.texts[0]
                                                          : session_.instrumentModel;
    context.markerFound = session_.markerFound;
    context.markerValue = session_.markerValue;
    context.markerText = session_.markerText;
    context.markerProblem = session_.markerProblem;
    context.templateInUse = templateLoaded;
    context.templateStartEdge = templateStartEdge;
    context.stationIdCounter = session_.stationIdCounter;
    context.currentStation = session_.currentStationIndex;
}

// Fills the record in two stages: settings from an earlier station when a loaded section is
// continued, then the location, and with a template also the depths and surface. The later stage
// overwrites the earlier one.
void StationStepMachine::PrepareNewStation(StationRecord& record) {
    StationSetup& work = record.data.stationSetup;
    const StationRecordList& list = session_.Model().stations;
    const int count = StationCount();
    if (continuedFromFile && count > 2) {
        // This is the last station but one: with 5 stations, index 3.
        const StationSetup& from = list.records[size_t(count - 2)].data.stationSetup;
        const StationSetup previous = work;
        work = from;
        // What identifies and places the new station stays its own.
        work.stationId = previous.stationId;
        work.stationNumber = previous.stationNumber;
        work.midLocationInTNTHMM = previous.midLocationInTNTHMM;
        work.isEdge = previous.isEdge;
        work.isIslandEdge = previous.isIslandEdge;
        work.userWaterDepthInTNTHMM = previous.userWaterDepthInTNTHMM;
        work.stationSampleCount = 0;
    }
    // Only the first count records are copied, so the preview's provisional entry does not
    // influence the proposed location.
    std::vector<StationRecord> stations(list.records.begin(), list.records.begin() + count);
    if (!templateLoaded) {
        work.midLocationInTNTHMM = StationSession::ProposeNextLocation(stations);
        return;
    }
    // Slots count from 0, so with 3 stations the next slot is index 3, the fourth. A pending
    // templateSlotReuse lowers that to 2, once.
    int n = count;
    if (templateSlotReuse) {
        --n;
        templateSlotReuse = false;
    }
    // Past the template's last slot the location is proposed as if no template were loaded.
    if (n < 0 || n >= int(templateStations.size())) {
        work.midLocationInTNTHMM = StationSession::ProposeNextLocation(stations);
        return;
    }
    const StationSetup& slot = templateStations[size_t(n)].data.stationSetup;
    work.midLocationInTNTHMM = slot.midLocationInTNTHMM;
    work.userWaterDepthInTNTHMM = slot.userWaterDepthInTNTHMM;
    work.iceDepthInTNTHMM = slot.iceDepthInTNTHMM;
    work.slushDepthInTNTHMM = slot.slushDepthInTNTHMM;
    work.sensorDepthInTNTHMM = slot.sensorDepthInTNTHMM;
    // The fit settings are reset only when the surface type changes, so settings for the same
    // surface survive. The old type is needed for this test, which is why surfaceType is assigned
    // last.
    if (slot.surfaceType != work.surfaceType) {
        work.nFitTypeTop = work.nFitTypeBot = 1;
        if (slot.surfaceType != kStationStepsOpenWater) {
            work.nEntireProfileTop = work.nEntireProfileBot = 2;
            // Only a percentage of 0 is replaced; one already set is kept.
            if (work.nPercentageTop == 0) work.nPercentageTop = 20;
            if (work.nPercentageBot == 0) work.nPercentageBot = 20;
        } else {
            work.nEntireProfileTop = work.nEntireProfileBot = 0;
        }
    }
    work.surfaceType = slot.surfaceType;
}

bool StationStepMachine::RunStationDialog(int index, int32_t process, int32_t step) {
    const std::shared_ptr<bool> alive = session_.Alive();
    StationRecord* record = session_.StationAt(index);
    if (!record) return false;
    int32_t kind = step;
    if (index < 0) {
        PrepareNewStation(*record);
    } else {
        // A stored record opens as the kind it was entered as; the step argument plays no part for
        // it.
        kind = record->data.step;
    }
    StationEntryContext context;
    FillEntryContext(context);
    const int result = prompts_.RunStationDialog(index, kind, *record, context);
    if (!*alive) return false;
    if (result == kStationDialogCancel) {
        if (templateLoaded && StationCount() > 0) templateSlotReuse = true;
        return false;
    }
    if (result == kStationDialogEndSection) {
        if (templateLoaded) templateSlotReuse = true;
        // The end edge runs as a change of its own, nested in this one. The false returned after
        // it tells the caller not to continue with the station it had asked for.
        ChangeStepNow(kStationEndEdge, 0);
        return false;
    }
    // Reached only when the dialog was accepted, so the counter of a cancelled dialog is not taken
    // over.
    session_.stationIdCounter = context.stationIdCounter;
    if (context.currentStation >= 0) session_.currentStationIndex = context.currentStation;
    // ChangeStepNow reads this flag right after the return to choose the island step.
    if (context.islandStarted) islandEdgeRequested = true;
    if (context.templateDeparted) templateModified = true;
    if (index < 0) {
        StationSetup& s = record->data.stationSetup;
        record->data.process = int16_t(process);
        record->data.step = int16_t(step);
        // Only edges are put into the list here. An ordinary station leaves this block without an
        // entry.
        const bool startEdge = step == 1 && s.isEdge;
        const bool otherEdge = (step == 6 && s.isEdge) || s.isIslandEdge;
        if (startEdge || otherEdge) {
            if (startEdge) {
                StopLiveTimer();
                DropPreviewEntry();
            } else {
                // The live preview's provisional entry may be the list's last (a timer
                // tick while this dialog or the one before it was open): the edge takes
                // its place, so that the list the file is written from holds stations
                // only. An end edge stops the preview first; an island edge's step starts
                // it again afterwards with a fresh entry.
                if (step == 6) StopLiveTimer();
                DropProvisionalEntry();
            }
            // A section whose file cannot be made does not start.
            if (startEdge && !OpenDataFile()) return false;
            // Marked before Add, since this mark is what keeps the edge from being counted or
            // removed as a provisional entry.
            s.isStationMeasurement = 1;
            session_.Stations().Add(*record);
            StationRecordList& list = session_.Stations();
            const int last = list.Count() - 1;
            session_.Model().ProcessRecord(list.records[size_t(last)],
                                           last > 0 ? list.At(last - 1) : nullptr, nullptr);
            // The totals are brought up to date before the records are written.
            session_.Model().Recompute();
            // Noted now, because the edge is looked up by it after the write.
            const uint16_t id = s.stationId;
            if (!session_.WriteStationRecords() && session_.FileOpen() &&
                !session_.StationStored(id)) {
                // Found by its id: the list is in place order, the edge need not be last.
                for (const StationRecord& r : list.records) {
                    if (r.data.stationSetup.stationId != id) continue;
                    // A copy, because the list may change while the message is open. The loop ends
                    // straight after, so its iterators are not used again.
                    const StationRecord told = r;
                    prompts_.TellStationNotStored(told);
                    break;
                }
                if (!*alive) return false;
            }
        }
    }
    session_.Notify(kStationEventDataChanged);
    return true;
}

void StationStepMachine::EditStation(int index) {
    const bool open = connected && connected();
    StationModel& model = session_.Model();
    const auto accepted = [&] {
        model.Recompute();
        session_.Notify(kStationEventNewData);
    };
    if (open && controller_.PreviewTimer()) {
        // With the preview running, the last entry is the provisional one and cannot be edited: of
        // 5 entries, index 4 is ignored.
        if (index == session_.Stations().Count() - 1) return;
        StopLiveTimer();
        // The preview is taken out for the time of the edit and started again below, whether the
        // dialog was accepted or cancelled.
        DropPreviewEntry();
        if (RunStationDialog(index, model.process, model.step)) {
            // Recomputing comes before writing, so the file gets the values that follow from the
            // edit.
            accepted();
            session_.WriteStationRecords();
        }
        StartLiveTimer();
        return;
    }
    if (!RunStationDialog(index, model.process, model.step)) return;
    accepted();
    session_.modified = 1;
    if (open) {
        session_.WriteStationRecords();
        prompts_.TellRecordingFailure();
        return;
    }
    // Without a link the stations are renumbered from 1 in list order, so the third record gets
    // number 3.
    StationRecordList& list = session_.Stations();
    for (int i = 0; i < list.Count(); ++i)
        list.records[size_t(i)].data.stationSetup.stationNumber = uint16_t(i + 1);
}

// ---- keys ----

void StationStepMachine::StepKey(int64_t nowUs) {
    const bool acts = nowUs - lastStepKeyUs_ > kStepKeyPauseUs;
    // The time is kept for refused presses too, so a held key stays refused: of presses at 0, 0.6
    // and 1.2 seconds only the first acts. The far negative starting value lets the very first
    // press through.
    lastStepKeyUs_ = nowUs;
    if (acts) ChangeStep(kStationNext);
}

void StationStepMachine::EndOrAbortKey() {
    // The key ends the section after a finished station and aborts a running one. In other steps
    // it does nothing.
    if (session_.Model().process != kStationProcess) return;
    if (session_.Model().step == 5) ChangeStep(kStationEndEdge);
    else if (session_.Model().step == 3) ChangeStep(0);
}

void StationStepMachine::LoadTemplate(std::vector<StationRecord> stations, const std::string& name,
                                      uint16_t startEdge) {
    // PrepareNewStation picks slots by the number of stations so far, so the list must be in
    // measuring order, with the start edge first.
    templateStations = std::move(stations);
    if (templateStations.empty()) return;
    templateLoaded = true;
    templateName = name;
    templateStartEdge = startEdge;
}

}  // namespace tessaro

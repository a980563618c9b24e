#include "dialogs/moving_bed_run.h"

#include <chrono>

#include "base/localizer.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"

namespace tessaro {

namespace {

constexpr uint32_t kOutputFormat = 1;
constexpr uint32_t kStepWaitMs = 999999999;
// The end edge's samples still queued at End Transect are a few seconds' worth even on a
// link far behind: at most this many are taken then.
constexpr int kMostSamplesAfterEnd = 256;

}  // namespace

MovingBedTestRun::MovingBedTestRun(Session& session, IStatusHandler* status, MovingBedTest kind,
                                   int32_t seconds)
    : session_(session), status_(status), kind_(kind), seconds_(seconds) {
    RestartWatch();
}

uint64_t MovingBedTestRun::Now() const {
    if (clockMs) return clockMs();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void MovingBedTestRun::ClearSamples() {
    session_.Transect().ClearSamples();
    session_.ClearLiveProfiles();
}

void MovingBedTestRun::SetCountdown(int32_t remaining) {
    if (onCountdown) onCountdown(remaining, seconds_);
}

bool MovingBedTestRun::ChangeStep(int32_t type, int32_t kind) {
    RiverDataCollector* collector = session_.GetCommandObject();
    if (!collector || !session_.IsConnected()) return false;
    const ProcessStep current = session_.GetProcessStep();
    ProcessStep next;
    if (type == kStepStart) {
        // A test always starts its process from idle.
        const int32_t process = session_.Transect().process;
        session_.Transect().process = 0;
        next = session_.ComputeNextStep(type, kind);
        session_.Transect().process = process;
    } else {
        next = session_.ComputeNextStep(type, kind);
    }
    std::string fileName;
    const char* prefix = kind_ == MovingBedTest::kLoop ? "Loop" : "Smba";
    if (!collector->AdvanceStep(next.process, next.step, type == kStepStart ? 0 : current.process,
                                current.step, kOutputFormat, prefix, status_, kStepWaitMs,
                                &fileName))
        return false;
    session_.Transect().process = next.process;
    session_.Transect().step = next.step;
    if (!collector->Started()) {
        session_.StopRecording();
        timerOn_ = false;
    } else if (!timerOn_) {
        session_.ClearLiveProfiles();
        timerOn_ = true;
        RestartWatch();
    }
    // The PC recording of a test file bears the instrument file's name.
    if (collector->Started() && session_.rawVelocity && next.step >= 2 && !fileName.empty() &&
        !session_.recording) {
        if (onPcFile) onPcFile(fileName);
        session_.NewInstrumentFile(Utf8ToUtf16(fileName));
    }
    return true;
}

void MovingBedTestRun::Open(int32_t window) {
    ChangeStep(kStepStart, 1);
    session_.Transect().ClearSamples();
    session_.Notify(kSessionChangedByWindow, window, 0);
    if (kind_ == MovingBedTest::kSmba) SetCountdown(0);
}

void MovingBedTestRun::Start() {
    running_ = true;
    ended_ = false;
    sampleCount_ = 0;
}

bool MovingBedTestRun::StopNeedsQuestion() const {
    return kind_ == MovingBedTest::kSmba && sampleCount_ != 0;
}

void MovingBedTestRun::Stop() {
    running_ = false;
    if (kind_ == MovingBedTest::kSmba) SetCountdown(seconds_);
    // A Stop before the moving step leaves the steps as they are.
    if (session_.GetProcessStep().step >= 3) {
        ChangeStep(kStepNext, 0);
        RestartWatch();
    }
}

MovingBedTestRun::Tick MovingBedTestRun::OnTimer(int32_t window) {
    const bool took = session_.ProcessNewData();
    if (ended_) {
        session_.Transect().process = endedProcess_;
        session_.Transect().step = endedStep_;
        return Tick::kNothing;
    }
    const uint64_t elapsed = Elapsed();
    const int32_t step = session_.GetProcessStep().step;
    if (kind_ == MovingBedTest::kSmba && took && step == 3) {
        SetCountdown(seconds_ - sampleCount_);
        if (++sampleCount_ > seconds_) {
            // The measurement time is over: the station stops without a question.
            sampleCount_ = 0;
            Stop();
            return Tick::kNothing;
        }
    }
    if (running_ && step < 3) {
        if (step == 1) ClearSamples();
        if (elapsed > kStepPauseMs) {
            RestartWatch();
            ChangeStep(kStepNext, 0);
        }
        return Tick::kNothing;
    }
    if (step < 4 || elapsed <= kStepPauseMs) return Tick::kNothing;
    // 2 s after End Edge: End Transect, and the instrument's own step from then on.
    RestartWatch();
    const ProcessStep edge = session_.GetProcessStep();
    ChangeStep(kStepNext, 0);
    // The instrument answers End Transect after every sample it sent before it, so the
    // end edge's samples not yet taken are queued now: they go into the test and its file
    // (taken at the end edge, the standby samples after them are passed over). Left in
    // the queue, the window's next tick would take one after the test and be at the end
    // edge again.
    const ProcessStep ended = session_.GetProcessStep();
    session_.Transect().process = edge.process;
    session_.Transect().step = edge.step;
    for (int i = 0; i < kMostSamplesAfterEnd && session_.ProcessNewData(); ++i) {}
    session_.Transect().process = ended.process;
    session_.Transect().step = ended.step;
    if (RiverDataCollector* collector = session_.GetCommandObject()) {
        RiverStatus status{};
        if (collector->GetStatus(&status, status_)) {
            session_.Transect().process = int32_t(status.process);
            session_.Transect().step = int32_t(status.step);
        }
    }
    session_.Notify(kSessionChangedByWindow, window, 0);
    session_.StopRecording();
    timerOn_ = false;
    ended_ = true;
    endedProcess_ = session_.Transect().process;
    endedStep_ = session_.Transect().step;
    if (kind_ == MovingBedTest::kSmba) ++stationsCompleted_;
    return Tick::kResultsDue;
}

void MovingBedTestRun::AfterResults(bool again) {
    // The results processed the test's samples again, which leaves the session at the
    // step of the last of them (the end edge): it is where the instrument is, as read at
    // End Transect, so that the window's next step starts an edge and ends no transect.
    if (ended_) {
        session_.Transect().process = endedProcess_;
        session_.Transect().step = endedStep_;
    }
    ClearSamples();
    session_.lastRecordedNumber = 0;
    session_.gapFlag = 0;
    if (again && !timerOn_) {
        timerOn_ = true;
        RestartWatch();
    }
}

void MovingBedTestRun::Close() {
    session_.StopRecording();
    timerOn_ = false;
}

}  // namespace tessaro

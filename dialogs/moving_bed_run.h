// The live part of the loop and SMBA moving-bed tests, without their windows: the
// dialog calls these from its 100 ms timer and its buttons, and the run moves the
// instrument through the measurement steps of process 1 (1 started, 2 Start Edge with a
// new "Loop_"/"Smba_" file, 3 moving, 4 End Edge, then 1 again), polls one sample a
// tick into the session and says when a loop or a station is over and its results are
// due. Nothing here waits: each tick takes at most one sample and a step change only
// when 2 s have passed on the run's stopwatch, whose clock tests replace.
//
// The SMBA run counts the samples of the moving step against the measurement time
// (one tick of the countdown a sample) and stops the station by itself at the
// (time + 1)-th sample.
//
// User-interface thread; the session and the status handler are borrowed for the run's
// lifetime. A failed step command leaves the session's step as it was (the command
// object has reported it through the status handler); the next attempt comes 2 s later.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessaro {

class IStatusHandler;
class Session;

enum class MovingBedTest { kLoop, kSmba };

class MovingBedTestRun {
public:
    // The pause (ms) between two automatic step changes.
    static constexpr uint32_t kStepPauseMs = 2000;
    // The dialogs' timer: id and period.
    static constexpr int kTimerId = 1109;
    static constexpr uint32_t kTimerMs = 100;

    // seconds: the SMBA measurement time (samples of the moving step); unused by a loop.
    MovingBedTestRun(Session& session, IStatusHandler* status, MovingBedTest kind,
                     int32_t seconds = 0);

    // Milliseconds of a steady clock; the steady clock unless a test sets another.
    std::function<uint64_t()> clockMs;
    // Called with (remaining, total) whenever the SMBA countdown changes.
    std::function<void(int32_t remaining, int32_t total)> onCountdown;
    // Called with the instrument's new file name when the PC recording takes it.
    std::function<void(const std::string& name)> onPcFile;

    // The dialog opened: the instrument starts pinging (process 1, step 1), the sample
    // lists are emptied and the session's listeners told (window: the dialog's handle).
    void Open(int32_t window);
    // Start pressed: the timer moves the steps from here.
    void Start();
    // Whether Stop needs the user's yes first: an SMBA station stopped before its
    // measurement time, once it has counted a sample.
    bool StopNeedsQuestion() const;
    // Stop pressed (after the question): from the moving step on to End Edge; before the
    // moving step nothing changes.
    void Stop();
    enum class Tick { kNothing, kResultsDue };
    // One timer tick: kResultsDue once End Transect is reached (the end edge's samples
    // still queued then are the test's, the timer is then off and the session's step is
    // the instrument's); the dialog shows the results.
    Tick OnTimer(int32_t window);
    // After the results: the session takes the instrument's process and step read at End
    // Transect again, the sample lists are emptied; again (Repeat, next station) restarts
    // the timer for the next loop or station.
    void AfterResults(bool again);
    // Close while not running: the recording ends, the timer goes off.
    void Close();

    bool Running() const { return running_; }
    bool TimerOn() const { return timerOn_; }
    int32_t SampleCount() const { return sampleCount_; }
    int32_t StationsCompleted() const { return stationsCompleted_; }
    int32_t Seconds() const { return seconds_; }
    // The one step change of a test: type 1 next step, 3 start the process of kind. False
    // when not connected or the instrument refused.
    bool ChangeStep(int32_t type, int32_t kind);

private:
    uint64_t Now() const;
    uint64_t Elapsed() const { return Now() - watchStart_; }
    void RestartWatch() { watchStart_ = Now(); }
    void ClearSamples();
    void SetCountdown(int32_t remaining);

    Session& session_;
    IStatusHandler* status_;
    MovingBedTest kind_;
    int32_t seconds_;
    uint64_t watchStart_ = 0;
    bool running_ = false;
    bool timerOn_ = false;
    // End Transect has gone out for the loop or station that ended, and the instrument
    // said the step it is in: a sample of the end edge that arrives after it (the
    // instrument was still sending it) moves the session's step back to neither until
    // the next Start.
    bool ended_ = false;
    int32_t endedProcess_ = 0;
    int32_t endedStep_ = 0;
    int32_t sampleCount_ = 0;
    int32_t stationsCompleted_ = 0;
};

}  // namespace tessaro

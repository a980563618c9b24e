// The beam check: which acoustic frequencies the instrument offers, then live single
// pings of its four beams at the chosen one. The frequencies are asked for by starting
// the raw-ping stream with index 0, 1, 2, ... until the instrument refuses an index
// ("Invalid Parameters."), at most kMaxFrequencies of them, or until an index gets no
// answer within kQueryWaitMs (an instrument without the stream answers none: the check
// then says so, kNoAnswer); then the stream runs at
// the chosen index, one ping requested at a time, and every ping but the first after
// each start is handed on for drawing. Each start and stop is preceded by a reconnect.
//
// BeamCheck is the window-free core of the "BeamCheck" dialogs (the moving-boat
// program's and the utilities'): the dialog's timer calls Tick at TimerMs; the link is
// behind IBeamCheckLink so any program's connection can drive it.
//
// User-interface thread; the link is borrowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/wait_clock.h"
#include "measurement/system_connection.h"

namespace tessaro {

class IBeamCheckLink {
public:
    // Wakes the instrument again before a command (withStatus: the status handler sees
    // the connection's events); false when it does not answer.
    virtual bool Reconnect(bool withStatus) = 0;
    virtual bool StartStream(uint8_t index) = 0;
    virtual bool StopStream() = 0;
    virtual bool RequestPing() = 0;
    virtual bool GetBeamProfile(BeamCheckProfile& profile) = 0;

protected:
    ~IBeamCheckLink() = default;
};

// How the beam check's reconnect wakes the instrument: kFull with the connection's
// whole wake-up (its definitions reloaded), kProbe with the wake-up and system
// information read alone (the utilities program, whose connection keeps no
// definitions).
enum class BeamCheckReconnect { kFull, kProbe };

// The link over a system connection and the stream the instrument is reached on. Each
// reconnect waits kAnswerWaitMs for the instrument's first answer, not the connection's
// 10 s, so that an instrument that froze does not hold every command, Close included.
class ConnectionBeamCheckLink final : public IBeamCheckLink {
public:
    static constexpr uint32_t kAnswerWaitMs = 1000;

    ConnectionBeamCheckLink(SystemConnection& connection, ICommunicationStream* stream,
                            IStatusHandler* status,
                            BeamCheckReconnect reconnect = BeamCheckReconnect::kFull)
        : connection_(connection), stream_(stream), status_(status), reconnect_(reconnect) {}
    bool Reconnect(bool withStatus) override;
    bool StartStream(uint8_t index) override { return connection_.StartPingStream(index); }
    bool StopStream() override { return connection_.StopPingStream(); }
    bool RequestPing() override { return connection_.RequestPing(); }
    bool GetBeamProfile(BeamCheckProfile& profile) override {
        return connection_.GetBeamProfile(profile);
    }

private:
    SystemConnection& connection_;
    ICommunicationStream* stream_;
    IStatusHandler* status_;
    BeamCheckReconnect reconnect_;
};

class BeamCheck {
public:
    static constexpr int kMaxFrequencies = 8;
    static constexpr uint32_t kQueryTickMs = 50;
    static constexpr uint32_t kMeasureTickMs = 20;
    static constexpr uint64_t kPingRetryMs = 5000;
    static constexpr uint64_t kQueryWaitMs = 5000;
    // Measuring without a ping for this long is reported (once, until pings come again).
    static constexpr uint64_t kNoPingReportMs = 10000;
    static constexpr const char* kRefusal = "Invalid Parameters.";

    // kNoAnswer: the instrument answered no frequency query (no beam check).
    enum class Problem { kNone, kNoConnection, kNoSelection, kNoAnswer };
    // What a tick did, for the dialog to show.
    struct TickResult {
        Problem problem = Problem::kNone;
        bool frequencyAdded = false;
        bool listComplete = false;  // the list is final and measuring started
        bool pingReady = false;     // Shown() holds a new ping to draw
        // The instrument sent an error report while streaming, or has sent no ping for
        // kNoPingReportMs: its text.
        bool errorReported = false;
        std::string errorText;
    };

    explicit BeamCheck(IBeamCheckLink& link, IWaitClock& clock = SystemWaitClock())
        : link_(link), stopwatch_(clock), lastPing_(clock) {}

    // Starts the frequency query at index 0.
    Problem Begin();
    TickResult Tick();
    // The Start/Stop button: stops when the timer runs, else starts at selection.
    Problem Toggle(int selection);
    // A new selection of the frequency list (the one measured now does nothing).
    Problem SelectFrequency(int selection);
    // Close: stops a running stream.
    Problem Close();

    bool TimerRunning() const { return timerMs_ != 0; }
    uint32_t TimerMs() const { return timerMs_; }
    bool Measuring() const { return measuring_; }
    bool Streaming() const { return streaming_; }
    int SelectedIndex() const { return selectedIndex_; }
    const std::vector<uint16_t>& Frequencies() const { return frequencies_; }
    // The last ping handed on for drawing; it stays until the next one.
    const BeamCheckProfile& Shown() const { return shown_; }
    uint32_t PingsShown() const { return pingsShown_; }
    uint32_t PingsSkipped() const { return pingsSkipped_; }

private:
    Problem QueryNextFrequency();
    Problem EndQuery();
    Problem StartMeasuring(int selection);
    Problem StopMeasuring();
    TickResult QueryTick();
    TickResult MeasureTick();

    IBeamCheckLink& link_;
    WaitTimer stopwatch_;
    WaitTimer lastPing_;  // since the last ping or the start of measuring
    bool silenceReported_ = false;
    uint32_t timerMs_ = 0;
    int queryIndex_ = 0;
    bool measuring_ = false;
    bool streaming_ = false;
    bool skipNextPing_ = false;
    int selectedIndex_ = -1;
    std::vector<uint16_t> frequencies_;
    BeamCheckProfile incoming_;
    BeamCheckProfile shown_;
    uint32_t pingsShown_ = 0;
    uint32_t pingsSkipped_ = 0;
};

}  // namespace tessaro

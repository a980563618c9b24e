/*
 * Drives the instrument's raw-ping stream from a timer, first to collect frequencies and then to
 * show pings at one of them. Begin sends the first query; Tick goes to QueryTick or, once
 * measuring_ is set, to MeasureTick, and a finished list starts measuring by itself. timerMs_
 * doubles as the running flag, so Tick does nothing while it is 0. A failed reconnect returns
 * before the timer is touched, which leaves the run state as it was.
 */
#include "dialogs/beam_check.h"

#include "base/localizer.h"
#include "base/text.h"

namespace tessaro {

namespace {
constexpr uint32_t kNoPingText = 25263;
}  // namespace

bool ConnectionBeamCheckLink::Reconnect(bool withStatus) {
    if (!stream_) return false;
    IStatusHandler* status = withStatus ? status_ : nullptr;
    if (reconnect_ == BeamCheckReconnect::kProbe)
        return connection_.Probe(stream_, kAnswerWaitMs, status);
    return connection_.Connect(stream_, status, kAnswerWaitMs);
}

BeamCheck::Problem BeamCheck::Begin() {
    queryIndex_ = 0;
    measuring_ = false;
    frequencies_.clear();
    return QueryNextFrequency();
}

// queryIndex_ moves on with the send, so the answer awaited belongs to queryIndex_ - 1.
BeamCheck::Problem BeamCheck::QueryNextFrequency() {
    if (!link_.Reconnect(true)) return Problem::kNoConnection;
    link_.StartStream(uint8_t(queryIndex_++));
    timerMs_ = kQueryTickMs;
    stopwatch_.Restart();
    return Problem::kNone;
}

BeamCheck::Problem BeamCheck::EndQuery() {
    if (!link_.Reconnect(true)) return Problem::kNoConnection;
    link_.StopStream();
    timerMs_ = 0;
    streaming_ = false;
    return Problem::kNone;
}

BeamCheck::Problem BeamCheck::StartMeasuring(int selection) {
    skipNextPing_ = true;
    if (!link_.Reconnect(false)) return Problem::kNoConnection;
    // Kept even when out of range: an empty list passes -1, which returns kNoSelection with no
    // stream started.
    selectedIndex_ = selection;
    if (selection < 0 || selection >= int(frequencies_.size())) return Problem::kNoSelection;
    link_.StartStream(uint8_t(selection));
    link_.RequestPing();
    stopwatch_.Restart();
    lastPing_.Restart();
    silenceReported_ = false;
    timerMs_ = kMeasureTickMs;
    return Problem::kNone;
}

BeamCheck::Problem BeamCheck::StopMeasuring() {
    if (!link_.Reconnect(true)) return Problem::kNoConnection;
    link_.StopStream();
    timerMs_ = 0;
    streaming_ = false;
    return Problem::kNone;
}

BeamCheck::TickResult BeamCheck::Tick() {
    if (!TimerRunning()) return {};
    return measuring_ ? MeasureTick() : QueryTick();
}

BeamCheck::TickResult BeamCheck::QueryTick() {
    TickResult r;
    // Pings of the run that opened are no answer to the query: they are passed over.
    bool replied = false;
    while (!replied && link_.GetBeamProfile(incoming_))
        replied = incoming_.kind == BeamCheckProfile::kReply;
    // A reply that has arrived counts however late it is; the time matters only when there is
    // none.
    const bool silent = !replied && stopwatch_.ElapsedMs() > kQueryWaitMs;
    if (!replied && !silent) return r;
    if (silent && frequencies_.empty()) {
        // Nothing answers the stream: the instrument has no beam check to offer.
        r.problem = EndQuery();
        if (r.problem == Problem::kNone) r.problem = Problem::kNoAnswer;
        return r;
    }
    // A silent index ends the list as a refusal does.
    const bool refused = silent || CompareTextNoCase(incoming_.replyText.c_str(), kRefusal) == 0;
    if (!refused) {
        frequencies_.push_back(incoming_.frequencyKhz);
        r.frequencyAdded = true;
    }
    // The stream of this index is stopped before the next one is asked for or measuring starts.
    r.problem = EndQuery();
    if (r.problem != Problem::kNone) return r;
    // An instrument that never refuses ends the list at kMaxFrequencies.
    if (!refused && int(frequencies_.size()) < kMaxFrequencies) {
        r.problem = QueryNextFrequency();
        return r;
    }
    r.listComplete = true;
    // Set before the start, so the next tick is a measuring one.
    measuring_ = true;
    r.problem = StartMeasuring(frequencies_.empty() ? -1 : 0);
    return r;
}

BeamCheck::TickResult BeamCheck::MeasureTick() {
    TickResult r;
    // Until the reply to the start arrives, pings are dropped, since they can stem from the run
    // before.
    if (!streaming_) {
        while (!streaming_ && link_.GetBeamProfile(incoming_))
            streaming_ = incoming_.kind == BeamCheckProfile::kReply;
    } else if (link_.GetBeamProfile(incoming_)) {
        if (incoming_.kind == BeamCheckProfile::kPing) {
            lastPing_.Restart();
            silenceReported_ = false;
            if (skipNextPing_) {
                ++pingsSkipped_;
            } else {
                shown_ = incoming_;
                ++pingsShown_;
                r.pingReady = true;
            }
            skipNextPing_ = false;
            // The stream sends on request, so each ping received, skipped or shown, asks for the
            // next.
            link_.RequestPing();
            stopwatch_.Restart();
        } else if (incoming_.error) {
            r.errorReported = true;
            r.errorText = incoming_.errorText;
        }
    }
    // A lost request or ping would stall the run, as nothing else asks again. lastPing_ is not
    // restarted here, so silence adds up across retries until it is reported.
    if (stopwatch_.ElapsedMs() > kPingRetryMs) {
        link_.RequestPing();
        stopwatch_.Restart();
    }
    if (!silenceReported_ && lastPing_.ElapsedMs() > kNoPingReportMs) {
        // A frozen instrument would otherwise leave its last profile up as if live.
        silenceReported_ = true;
        r.errorReported = true;
        r.errorText = Localizer::LoadStringUtf8(kNoPingText);
    }
    return r;
}

// Setting measuring_ first also leaves a query that is still running: its stream is stopped and
// the next start measures.
BeamCheck::Problem BeamCheck::Toggle(int selection) {
    measuring_ = true;
    return TimerRunning() ? StopMeasuring() : StartMeasuring(selection);
}

BeamCheck::Problem BeamCheck::SelectFrequency(int selection) {
    if (selection == selectedIndex_) return Problem::kNone;
    measuring_ = true;
    // Running: stop, then start at the new frequency; stopped: start, then stop at once.
    const Problem first = Toggle(selection);
    // After a failed first toggle the timer is unchanged, so a second would only repeat the same
    // step.
    if (first != Problem::kNone) return first;
    return Toggle(selection);
}

BeamCheck::Problem BeamCheck::Close() {
    Problem p = Problem::kNone;
    if (TimerRunning()) p = StopMeasuring();
    measuring_ = false;
    return p;
}

}  // namespace tessaro

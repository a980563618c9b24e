/*
 * Ties one measurement's link, transect data, listeners and recording together. A stream passes
 * through AttachStream to the reader, the writer, the client and its router, and last to the
 * command object's sample queue; detaching begins with that queue. Cursor, display range and data
 * changes reach the windows through Notify, whose listeners may destroy the session, so an
 * operation that raises an event does so as its last use of the session. ComputeNextStep works out
 * a transition without applying it. The destructor depends on its order: listeners, link,
 * recording, then the lists.
 */
#include "measurement/session.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "measurement/river_data_collector.h"
#include "platform/kernel/folders.h"

namespace tessaro {

Session::Session(std::u16string name, std::u16string title, SessionWindow* owner, SystemConnection* connection)
    : owner_(owner), name_(std::move(name)), title_(std::move(title)), connection_(connection) {
    // The file writer's record definitions are built once, at construction.
    fileWriter_.BuildDefinitions();
    // The screening marker beside the program is read once.
    ReadScreenMarker(platform::ProgramFolder());
    // Live samples go through the transect's own processing, whose navigation processor
    // keeps the raw profiles that reprocessing takes up; a new run starts them afresh.
    liveProcessing = [this](SampleRecord& record, bool restart) {
        // Profiles of the previous run must go before the first sample of the new one is
        // processed, or reprocessing would take up both runs together.
        if (restart) transect_.navigation.ClearProfiles();
        transect_.ProcessLiveSample(record, restart);
    };
}

Session::~Session() {
    // Listeners first: nothing may be told about the tear-down.
    listeners_.Shutdown();
    // The stream is unbound while the port still exists, since the reader and writer were attached
    // to it; only then is the port closed and destroyed.
    if (serialPort_) {
        AttachStream(nullptr, true);
        serialPort_->Close();
        serialPort_.reset();
    } else {
        AttachStream(nullptr, false);
    }
    // The link is already unbound, so the recording closes after the sample queue has been
    // switched off.
    StopRecording();
    recorderFiles_.clear();
    // This pointer refers into a cast of the list, so it is dropped before the casts are.
    appliedCastProfile = nullptr;
    ctdCasts_.clear();
}

// ---- listeners -------------------------------------------------------------------

bool Session::AddEventHandler(SessionEventHandler* handler) { return listeners_.Add(handler); }

bool Session::RemoveEventHandler(SessionEventHandler* handler) {
    return listeners_.Remove(handler);
}

size_t Session::HandlerCount() const { return listeners_.Count(); }

int32_t Session::Notify(int32_t event, int32_t a, int32_t b) {
    // The session may be gone when this returns, so the result is passed straight on and no member
    // is read afterwards.
    return listeners_.CallEach([&](SessionEventHandler& h) { return h.OnSessionEvent(event, a, b); });
}

// ---- process, step, cursor, display range ------------------------------------------

ProcessStep Session::ComputeNextStep(int32_t command, int32_t kind) const {
    ProcessStep next = GetProcessStep();
    switch (next.process) {
    case 0:
        if (command == kStepStart) {
            next.process = kind;
            // Kinds 1 and 2 begin at step 1; other kinds keep the step they had.
            if (kind == 1 || kind == 2) next.step = 1;
        }
        break;
    case 1:
        if (command == kStepStop) {
            next.step = 0;
        } else if (command == kStepNext || command == kStepStart) {
            next.step += 1;
        } else if (command == kStepPrevious) {
            next.step -= 1;
        }
        // Steps run from 1 to 4. Next at step 4 gives 5, which wraps to 1, while previous at step
        // 1 gives 0, which ends the process as a stop does.
        if (next.step == 0) {
            next = {0, 0};
        } else if (next.step < 1 || next.step > 4) {
            next.step = 1;
        }
        break;
    case 2:
        if (command == kStepStop) {
            // Stopping takes two commands: from {2, 3} the first leads to {2, 0}, the second to
            // {0, 0}.
            next = next.step == 0 ? ProcessStep{0, 0} : ProcessStep{2, 0};
        } else if (command == kStepNext) {
            // Next cycles through 2, 3 and 4 once past step 1. Steps 5 and 6 are outside that
            // cycle: 5 leads to 6, and 6 gives 7, which the range check below turns into 0.
            next.step = next.step == 4 ? 2 : next.step + 1;
        } else if (command == kStepPrevious) {
            next.step -= 1;
        }
        if (next.process == 2 && (next.step < 0 || next.step > 6)) next.step = 0;
        break;
    case 5:
        if (next.step == 0) {
            // Step toggles between 0 and 1 here: at 0 every command but stop leads to 1, and at 1
            // every command, stop included, leads back to 0.
            next = command == kStepStop ? ProcessStep{0, 0} : ProcessStep{5, 1};
        } else if (next.step == 1) {
            next.step = 0;
        }
        break;
    default:  // 3, 4 and unknown processes stay as they are
        break;
    }
    return next;
}

bool Session::MoveCursor(int32_t command) {
    SampleList& list = transect_.ActiveSamples();
    const int64_t n = list.Count();
    const int64_t c = list.cursor;
    int64_t target;
    switch (command) {
    case kCursorFirst: target = 0; break;
    case kCursorLast: target = n - 1; break;
    case kCursorNext: target = c + 1; break;
    case kCursorPrevious: target = c - 1; break;
    case kCursorBack20: target = std::max<int64_t>(c - 20, 0); break;
    // Large steps stop at the ends: with 50 records and the cursor at 35, 55 is too far and the
    // target becomes 49.
    case kCursorForward20: target = c + 20 >= n ? n - 1 : c + 20; break;
    case kCursorBack100: target = std::max<int64_t>(c - 100, 0); break;
    case kCursorForward100: target = c + 100 >= n ? n - 1 : c + 100; break;
    // Values 0 to 7 are taken as commands above, so those indices cannot be given as absolute
    // ones.
    default: target = command; break;
    }
    // Also covers an empty list: with n at 0 no target passes, so neither the cursor changes nor
    // an event is raised.
    if (target < 0 || target >= n || target == c) return true;
    list.cursor = int(target);
    Notify(kSessionCursorMoved, 0, 0);
    return true;
}

// The event follows even when the direction is neither 0 nor 1. From the initial range, direction
// 0 gives 0.00005 * 1.2 = 0.00006.
void Session::ScaleDisplayRange(int32_t direction) {
    if (direction == 0) {
        displayRange_ *= kDisplayRangeFactor;
    } else if (direction == 1) {
        displayRange_ /= kDisplayRangeFactor;
    }
    Notify(kSessionDisplayRangeScaled, 0, 0);
}

SampleRecord* Session::GetSampleAt(int index) {
    // The live sample belongs to the session, not to a list; without a connection -1 goes to the
    // list lookup like any other index.
    if (index == -1 && IsConnected()) return &liveSample_;
    return transect_.ActiveSamples().At(index);
}

void Session::ReprocessAndNotify() {
    transect_.SelectResults();
    Notify(kSessionDataChanged, 0, 0);
}

// ---- link ------------------------------------------------------------------------

bool Session::IsConnected() const {
    if (usesConnectionStream) {
        // The connection's own stream; its state is the connection's to tell, and the
        // session holds it open only while it owns it.
        return ownsStream != 0 && connection_ != nullptr;
    }
    return serialPort_ && serialPort_->IsOpen();
}

void Session::SetSerialPort(std::unique_ptr<ComPortDriver> port) {
    // The old port is unbound before it is closed and replaced. The new one is merely stored;
    // AttachStream has to be called to bind it.
    if (serialPort_ && serialPort_.get() != port.get()) {
        AttachStream(nullptr, true);
        serialPort_->Close();
    }
    serialPort_ = std::move(port);
}

std::unique_ptr<ComPortDriver> Session::ReleaseSerialPort() {
    // The port is left open for its next owner, and IsConnected no longer finds a serial port
    // here.
    if (serialPort_) AttachStream(nullptr, false);
    return std::move(serialPort_);
}

bool Session::AttachStream(ICommunicationStream* stream, bool closing) {
    client_.WatchLink(stream);
    if (stream == nullptr) {
        // The sample queue goes first: it is a channel of the client's router.
        if (collector_) collector_->EnableDataQueue(false);
        linkAttached_ = false;
        client_.Attach(nullptr, nullptr);
        reader_.Attach(nullptr, kReceiveBufferSize);
        writer_.Attach(nullptr);
        (void)closing;  // the status channel and the socket belong to the connection
        return true;
    }
    // Reader and writer get the stream before the client is given them, and the router starts only
    // on a client that has both.
    reader_.Attach(stream, kReceiveBufferSize);
    writer_.Attach(stream);
    client_.Attach(&reader_, &writer_);
    const bool routed = client_.EnableRouter(kRouterQueueSize);
    fileSystem_.Attach(&client_);
    // Detaching does not clear this flag, so a session that was once live still counts as live
    // when its recording is stopped.
    liveSession = true;
    linkAttached_ = linkWatched_ = true;
    silenceRaised_ = false;
    // The figures count from this attachment; a last number of 0 means no sample yet.
    samplesTaken_ = 0;
    samplesLost_ = 0;
    lastTakenNumber_ = 0;
    repeats_.Reset();
    // Comes after EnableRouter because the queue is a channel of that router. A router that did
    // not start does not end the attachment; the caller learns of it from the result.
    if (collector_) collector_->EnableDataQueue(true);
    return routed;
}

// ---- IDischargeRecordLink ----------------------------------------------------------

bool Session::GetSiteInfoSummary(SiteInfoSummary& summary) {
    for (size_t i = 0; i < 5; ++i) summary.texts[i] = systemInfo_.texts[i];
    summary.version = systemInfo_.definitionVersion;
    summary.serviceList.assign(systemInfo_.serviceList.begin(), systemInfo_.serviceList.end());
    return true;
}

bool Session::GetProcess(int32_t* process) {
    // A null pointer is accepted and nothing is stored; the answer is still true.
    if (process) *process = transect_.process;
    return true;
}

bool Session::GetFilePath(std::u16string& path) {
    path = name_;
    return true;
}

bool Session::GetUserSetup(uint8_t (&setup)[kUserSetupBlockSize]) {
    std::memcpy(setup, transect_.setup.CurrentBlock().data(), kUserSetupBlockSize);
    return true;
}

bool Session::GetStartTime(int64_t* time) {
    transect_.GetStartTime(time);
    return true;
}

const SampleRecord* Session::GetLastSample() { return transect_.ActiveSamples().Last(); }

// ---- IDataCollectionThreadReceiver ---------------------------------------------------

bool Session::OnStationReceived() {
    Notify(kSessionNewData, 0, 0);
    return true;
}

bool Session::OnCollectionEnd() {
    // Raises the same event and arguments as a received station, so listeners cannot tell the end
    // of the collection from it.
    Notify(kSessionNewData, 0, 0);
    return true;
}

void Session::SetName(std::u16string name, std::u16string title) {
    name_ = std::move(name);
    title_ = std::move(title);
}

}  // namespace tessaro

// The station synchronisation of the measurement commands: the instrument's numbered
// stations compared by their 44-byte headers, fetched whole only when they differ.
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "base/event_abort.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"

namespace tessaro {

namespace {

// Holds the list lock when there is one.
class ListLock {
public:
    explicit ListLock(platform::CriticalSection* lock) : lock_(lock) {
        if (lock_) lock_->Enter();
    }
    ~ListLock() {
        if (lock_) lock_->Leave();
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    platform::CriticalSection* lock_;
};

}  // namespace

RiverDataCollector::~RiverDataCollector() {
    StopStationThread();
    EnableDataQueue(false);
}

void RiverDataCollector::SetReceivers(SampleList* stations, IDataCollectionThreadReceiver* receiver,
                                      platform::CriticalSection* listLock) {
    stations_ = stations;
    receiver_ = receiver;
    listLock_ = listLock;
}

bool RiverDataCollector::FailStations(IStatusHandler* status, uint32_t event, ErrorId id) {
    if (status) {
        status->ShowMessageById(event, nullptr, nullptr, nullptr, nullptr, nullptr);
        SetLastError(status->GetErrorHandler(), ErrorCode(id), ErrorText(id));
    }
    return false;
}

void RiverDataCollector::EndStations() {
    // The thread form's handle is joined by whoever stops or restarts it: a thread
    // cannot join itself. The stop request ends with the synchronisation.
    if (!onStationThread_) ReleaseThreadHandle();
    {
        platform::CriticalSectionLock hold(stopLock_);
        stopEvent_.Reset();
    }
    syncRunning_ = false;
}

void RiverDataCollector::NoteOwedAnswer() {
    owedSinceMs_ = connection_.Client().Clock().NowMs();
    answerOwed_ = true;
}

void RiverDataCollector::TakeOwedAnswer() {
    if (!answerOwed_.exchange(false)) return;
    ZcpClient& client = connection_.Client();
    const uint64_t since = client.Clock().NowMs() - owedSinceMs_;
    // Later than any answer of the synchronisation would come: the next command's flush
    // clears it, if it came at all.
    if (since >= kRiverResultMs) return;
    client.WaitForPacket(kZcp_ResultPacket, uint32_t(kRiverResultMs - since), waitStatus_);
}

bool RiverDataCollector::StationThreadMain(IStatusHandler* status) {
    syncRunning_ = true;
    TakeOwedAnswer();
    uint32_t count = 0;
    if (!GetStationCount(&count, waitStatus_)) {
        if (stopEvent_.IsSet()) NoteOwedAnswer();
        EndStations();
        return FailStations(status, kRiverEventStationCountFailed,
                            ErrorId::RiverStationCountFailed);
    }
    {
        ListLock hold(listLock_);
        if (receiver_) receiver_->OnCollectionStart();
    }
    if (status) status->SetProgress(0, count);
    // A stop leaves the stations after it unread: the synchronisation did not succeed.
    bool stopped = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (stopEvent_.Wait(kStationStopPollMs)) {
            stopped = true;
            break;
        }
        if (!SyncStation(i)) {
            // A wait cut short by a stop request ends the loop like the poll above; the
            // instrument still answers the request it was given.
            if (stopEvent_.IsSet()) {
                NoteOwedAnswer();
                stopped = true;
                break;
            }
            FailStations(status, kRiverEventStationSyncFailed, ErrorId::RiverStationSyncFailed);
            EndStations();
            ListLock hold(listLock_);
            if (receiver_) receiver_->OnCollectionEnd();
            return false;
        }
        if (status) status->SetProgress(i + 1, count);
    }
    if (status && !stopped) status->SetProgress(count, count);
    EndStations();
    ListLock hold(listLock_);
    if (receiver_) receiver_->OnCollectionEnd();
    return !stopped;
}

bool RiverDataCollector::SyncStation(uint32_t index) {
    uint8_t header[kStationHeaderSize] = {};
    if (!GetStation(index, 0, header, waitStatus_)) return false;
    if (stations_ == nullptr) return false;
    {
        ListLock hold(listLock_);
        const SampleRecord* known = stations_->At(int(index));
        // Equal headers (the first eleven words of the station block): nothing to fetch.
        if (known && std::memcmp(known->data.station, header, kStationHeaderSize) == 0) return true;
    }

    // The whole station arrives as a sample through the data queue.
    auto fresh = std::make_unique<SampleRecord>();
    std::memcpy(fresh->data.station, header, kStationHeaderSize);
    std::function<bool()> saved = std::move(stationSample_);
    stationSample_ = [this, &fresh] { return GetNextSample(fresh->data); };
    const bool got = GetStation(index, 1, header, waitStatus_);
    stationSample_ = std::move(saved);
    if (!got) return false;

    ListLock hold(listLock_);
    if (SampleRecord* entry = stations_->At(int(index))) {
        entry->data = fresh->data;
    } else if (!stations_->Add(*fresh)) {
        return false;
    }
    if (receiver_) receiver_->OnStationReceived();
    return true;
}

bool RiverDataCollector::StartStationThread(SampleList* stations,
                                            IDataCollectionThreadReceiver* receiver,
                                            platform::CriticalSection* listLock) {
    // A running thread keeps the receivers it was started with.
    if (stationThread_.Running()) return false;
    if (stationThread_.Created()) stationThread_.Join();
    SetReceivers(stations, receiver, listLock);
    stopEvent_.Reset();
    syncRunning_ = true;
    const bool created = stationThread_.Create(
        [this] {
            stationThreadId_ = std::this_thread::get_id();
            onStationThread_ = true;
            // The waits poll the stop event, so a stop also ends a wait for an answer.
            EventAbort stop(stopEvent_);
            waitStatus_ = &stop;
            // Without a handler a failure changes nothing but the result and the
            // receiver's calls: the last error is kept as it was.
            const ErrorEntry before = lastError_;
            threadResult_ = StationThreadMain(nullptr);
            lastError_ = before;
            waitStatus_ = nullptr;
            onStationThread_ = false;
        },
        "stations");
    if (!created) syncRunning_ = false;
    return created;
}

void RiverDataCollector::StopStationThread() {
    {
        platform::CriticalSectionLock hold(stopLock_);
        if (!syncRunning_ && !stationThread_.Created()) return;
        stopEvent_.Set();
    }
    // From inside the synchronisation (a receiver asking it to stop) the request is all:
    // the loop ends at its next poll.
    if (stationThread_.Created() && stationThreadId_.load() == std::this_thread::get_id()) return;
    if (!stationThread_.Created()) return;
    stationThread_.Join();
    stationThreadId_ = std::thread::id();
    platform::CriticalSectionLock hold(stopLock_);
    stopEvent_.Reset();
}

void RiverDataCollector::ReleaseThreadHandle() {
    if (stationThread_.Created() && stationThreadId_.load() != std::this_thread::get_id()) {
        stationThread_.Join();
        stationThreadId_ = std::thread::id();
    }
    platform::CriticalSectionLock hold(stopLock_);
    stopEvent_.Reset();
}

}  // namespace tessaro

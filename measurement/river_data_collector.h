// The session's instrument command object: the measurement commands whose names begin
// "River_" (start, stop, the measurement steps, status, file names, site information,
// summaries, stations, options), each sent through the session's SystemConnection,
// repeated up to three times and waited for with the fixed time-outs below.
//
// Every operation takes an optional status handler last. A failure with a handler is
// reported three ways, in this order: the operation's status event (ShowMessageById with
// the event id), the code and text to the handler's error handler (when it has one), and
// the same code and text as the collector's last error. Without a handler nothing is
// reported and the last error keeps its value. The acknowledgement waits of the
// connection add their own event 26947 per failed attempt.
//
// Threads: not thread-safe; one thread (the user-interface thread) at a time. Every wait
// blocks the caller, measures its time on the ZCP client's wait clock and polls the
// handler's abort query. The connection is not owned.
//
// The sample data queue (EnableDataQueue, GetNextSample) is filled by the link's packet
// router on its pump thread and read here on the caller's thread. The station
// synchronisation runs on the caller's thread (StationThreadMain) or on a thread of its
// own (StartStationThread); the thread form reads and changes the station list, and
// calls the receiver, only while it holds the list lock given with the list, and it is
// stopped cooperatively (StopStationThread asks and joins; nothing is ever cut off).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/error_codes.h"
#include "base/error_entry.h"
#include "base/handlers.h"
#include "base/wait_clock.h"
#include "measurement/sample_assembler.h"
#include "measurement/system_connection.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "processing/sample_record.h"
#include "processing/transect_summary.h"

namespace tessaro {

// Status events of the measurement commands (string-table ids).
enum RiverEvent : uint32_t {
    kRiverEventRawDataStatus = 26928,
    kRiverEventSummaryCount = 26929,
    kRiverEventGetSummaries = 26930,
    kRiverEventClearSummary = 26931,
    kRiverEventEnableSummary = 26932,
    kRiverEventStopping = 26933,
    kRiverEventEndTransect = 26934,
    kRiverEventStarting = 26935,
    kRiverEventStartEdge = 26936,
    kRiverEventStartMoving = 26937,
    kRiverEventEndEdge = 26938,
    kRiverEventPutSiteInfo = 26939,
    kRiverEventGetSiteInfo = 26940,
    kRiverEventStationCount = 26941,
    kRiverEventGetStation = 26942,
    kRiverEventRawVelocityStatus = 26956,
    // Failure events.
    kRiverEventStartFailed = 26978,
    kRiverEventNewFileFailed = 26979,
    kRiverEventStopFailed = 26980,
    kRiverEventCloseFileFailed = 26981,
    kRiverEventOutputFormatFailed = 26982,
    kRiverEventStartEdgeFailed = 26984,
    kRiverEventStartMovingFailed = 26985,
    kRiverEventEndEdgeFailed = 26986,
    kRiverEventEndTransectFailed = 26987,
    kRiverEventFileNameFailed = 26988,
    kRiverEventStatusFailed = 26989,
    kRiverEventSummaryFailed = 27000,
    kRiverEventClearSummaryFailed = 27001,
    kRiverEventSummaryCountFailed = 27002,
    kRiverEventSystemTestFailed = 27003,
    kRiverEventStationCountFailed = 27006,
    kRiverEventStationSyncFailed = 27007,
    kRiverEventRawRecordEnableFailed = 27008,
    kRiverEventRawDataStatusFailed = 27009,
    kRiverEventSystemTestDataFailed = 27010,
    kRiverEventEnableSummaryFailed = 27011,
    kRiverEventRawVelocityEnableFailed = 27013,
    kRiverEventRawVelocityStatusFailed = 27014,
};

// Result time-outs of the commands, in milliseconds.
inline constexpr uint32_t kRiverResultMs = 3000;  // status, file name, site, station count, summary
inline constexpr uint32_t kRiverLongResultMs = 5000;   // raw-record statuses, summary times
inline constexpr uint32_t kRiverTestDataMs = 1000;     // system test data
inline constexpr uint32_t kRiverNewFileTimeMs = 2000;  // the instrument time inside NewFile
inline constexpr uint32_t kRiverStationSampleMs = 6000;
inline constexpr uint32_t kRiverRunLimit = 999999999;

// The transect summary record, and its length from instruments of version 150 or less.
inline constexpr uint32_t kTransectSummarySize = 440;
inline constexpr uint32_t kOldTransectSummarySize = 368;
// Byte of the System reference slot's percent measured (a float) in the summary.
inline constexpr uint32_t kSummaryPercentMeasuredOffset = 116;
static_assert(sizeof(TransectSummaryRecord) == kTransectSummarySize);
static_assert(offsetof(TransectSummaryRecord, slots) +
                  offsetof(SummaryReferenceSlot, percentMeasured) ==
              kSummaryPercentMeasuredOffset);
inline constexpr uint32_t kStationHeaderSize = 44;
inline constexpr uint32_t kSystemTestDataSize = 30;

// River_StartEx's block: run limit, process, step.
#pragma pack(push, 1)
struct RiverStartBlock {
    uint32_t runLimit;
    uint32_t process;
    uint32_t step;
};
// River_GetStatus's reply.
struct RiverStatus {
    uint32_t process;
    uint32_t step;
};
#pragma pack(pop)
static_assert(sizeof(RiverStartBlock) == 12 && offsetof(RiverStartBlock, process) == 4 &&
              offsetof(RiverStartBlock, step) == 8);
static_assert(sizeof(RiverStatus) == 8 && offsetof(RiverStatus, step) == 4);

// What PutSiteInfo knows of the instrument's reaction.
enum class SiteInfoResult {
    kFailed,           // not written, or refused by the instrument
    kConfirmed,        // the instrument acknowledged the block
    kSentNotConfirmed  // written; no acknowledgement came within the wait
};
inline constexpr char kSiteInfoNotConfirmedText[] = "Site info sent, not confirmed";

// Where the summaries fetched from the instrument go (the transect list): whether an
// entry of a start time exists, and a new entry from a 440-byte summary record.
class ISummarySink {
public:
    virtual bool HasSummary(int64_t startTime) = 0;
    virtual bool AddSummary(const uint8_t (&record)[kTransectSummarySize]) = 0;

protected:
    ~ISummarySink() = default;
};

class IDataCollectionThreadReceiver;
class ZcpQueueReader;

// Ring of the type-118 sample data queue.
inline constexpr uint32_t kSampleQueueRingSize = 65536;
// The station synchronisation polls its stop event this long before each station.
inline constexpr uint32_t kStationStopPollMs = 10;

class RiverDataCollector {
public:
    explicit RiverDataCollector(SystemConnection& connection);
    // Stops a running station thread, closes the sample data queue.
    ~RiverDataCollector();
    RiverDataCollector(const RiverDataCollector&) = delete;
    RiverDataCollector& operator=(const RiverDataCollector&) = delete;

    const ErrorEntry& LastError() const { return lastError_; }
    // Gives the pair to the error handler (when there is one) and keeps it as last error.
    void SetLastError(IErrorHandler* handler, uint32_t code, const char* text);
    bool Started() const { return started_; }
    SystemConnection& Connection() { return connection_; }

    // ---- single commands ----
    bool SetDefault(IStatusHandler* status);
    bool Stop(bool send, IStatusHandler* status);
    bool SetOutputFormat(uint32_t value, IStatusHandler* status);
    bool SetRawRecordEnable(uint32_t value, IStatusHandler* status);
    bool SetRawOutputVelocityEnable(uint32_t value, IStatusHandler* status);
    bool SetProcess(uint32_t process, IStatusHandler* status);
    bool SetStep(uint32_t step, IStatusHandler* status);
    bool SendStart(IStatusHandler* status);
    bool CloseFile(IStatusHandler* status);
    bool ClearSummary(IStatusHandler* status);
    bool GetStatus(RiverStatus* out, IStatusHandler* status);
    bool StartSystemTest(IStatusHandler* status);
    // Waits waitMs for the built-in test's result block (0: takes one only when it is
    // there already, so a timer can poll for it without blocking).
    bool GetSystemTestData(uint8_t (&out)[kSystemTestDataSize], IStatusHandler* status,
                           uint32_t waitMs = kRiverTestDataMs);
    bool GetRawRecordStatus(uint32_t* out, IStatusHandler* status);
    bool GetRawOutputVelocityStatus(uint32_t* out, IStatusHandler* status);
    bool GetFileName(std::string& out, IStatusHandler* status);
    // Sends the site block and waits up to 3000 ms for the instrument's acknowledgement;
    // without one the block counts as sent but not confirmed (the status text says so).
    SiteInfoResult PutSiteInfo(const uint8_t* block, uint32_t length, IStatusHandler* status);
    // Copies at most room bytes of the instrument's site block; *length is the count.
    bool GetSiteInfo(uint8_t* block, uint32_t room, uint32_t* length, IStatusHandler* status);
    bool GetStationCount(uint32_t* out, IStatusHandler* status);
    bool GetSummaryTimes(std::vector<int64_t>& out, IStatusHandler* status);
    bool EnableSummary(uint32_t a, uint32_t b, uint32_t c, IStatusHandler* status);
    bool PutStation(uint32_t index, const uint8_t (&header)[kStationHeaderSize],
                    IStatusHandler* status);
    // Mode 0: the station header into header. Mode 1: the whole station sample through the
    // sample source (SetStationSampleSource) within 6000 ms, then the acknowledgement.
    bool GetStation(uint32_t index, uint32_t mode, uint8_t (&header)[kStationHeaderSize],
                    IStatusHandler* status);
    // Mode 1's sample source: polled until it answers true (the sample assembler's
    // next-sample step).
    void SetStationSampleSource(std::function<bool()> source) {
        stationSample_ = std::move(source);
    }

    // ---- sequences ----
    bool Start(bool startFlag, uint32_t process, uint32_t step, uint32_t outputFormat,
               IStatusHandler* status, uint32_t runLimit, bool formatFlag);
    // Reads the instrument time and names the file by it ("Loop_"/"Smba_" prefixes), then
    // "River_New" with the name; the name stays in out also when that fails.
    bool NewFile(std::string& out, const char* prefix, IStatusHandler* status);
    // The two halves of NewFile. The instrument variable "Time" (2000 ms), which must
    // come as a Time64 value; and "River_New" with the file name and the second text
    // (null: none), up to three times, a failure reported as event 26979 and 15010.
    bool ReadFileTime(int64_t* time, IStatusHandler* status);
    bool CreateInstrumentFile(const std::string& name, const char* second, IStatusHandler* status);
    // The name of a new instrument file (start edge, station start) goes to fileName
    // when given; it stays empty for the other steps.
    bool AdvanceStep(int32_t targetProcess, int32_t targetStep, int32_t currentProcess,
                     int32_t currentStep, uint32_t outputFormat, const char* prefix,
                     IStatusHandler* status, uint32_t runLimit, std::string* fileName = nullptr);
    // Fetches every summary the sink does not hold yet; version selects the record length.
    bool GetSummaries(ISummarySink& sink, uint16_t version, IStatusHandler* status);

    // ---- options in instrument variables ----
    bool SetSingleBtBatch(IStatusHandler* status);
    bool IsKeystepEnabled(IStatusHandler* status);
    bool IsExternalHeadingEnabled(IStatusHandler* status);

    // The name NewFile builds from an instrument time and a prefix.
    static std::string FileNameFor(int64_t instrumentTime, const char* prefix);

    // ---- sample data queue and assembler ----
    // True: starts the link's packet router when it does not run (65536-byte default
    // queue) and opens the exclusive type-118 queue (65536-byte ring); false closes it.
    // The queue, or null when closed (or when the router cannot run).
    ZcpQueueReader* EnableDataQueue(bool enable);
    ZcpQueueReader* DataQueue() const { return dataQueue_; }
    // The next whole sample into out: a compact sample ('z') decoded as it is, or records
    // of type 118 fed to the assembler until a sample is complete and plausible. False
    // when the queue holds no whole sample, or the sample completed was implausible (it
    // is dropped; later packets wait for the next call).
    bool GetNextSample(SampleData& out);
    // The queue's records fed to another program's assembler until it completes a
    // sample (true; take it from the assembler) or the queue holds no more (false).
    // Compact samples have no stationary form and are skipped. Restarts the sample
    // interval clocks on a completed sample.
    bool FeedQueuedRecords(DerazUvoradAssembler& assembler);
    DerazUvoradAssembler& Assembler() { return assembler_; }
    // Milliseconds between the last two samples GetNextSample gave, and since the last.
    uint32_t SampleIntervalMs() const { return sampleIntervalMs_; }
    // The instrument's sample interval in milliseconds: the step between the time stamps
    // of the last two samples in a row whose stamps rise by at most
    // kLongestSampleIntervalMs; 0 until two such samples came.
    uint32_t InstrumentIntervalMs() const { return instrumentIntervalMs_; }
    static constexpr uint32_t kLongestSampleIntervalMs = 60000;
    uint32_t SinceLastSampleMs() const { return uint32_t(silenceClock_->NowMs() - lastSampleAtMs_); }
    // The clock the time since the last sample is read on (tests; not owned), counting
    // from now; null: the system's.
    void SetSilenceClock(IWaitClock* clock) {
        silenceClock_ = clock ? clock : &SystemWaitClock();
        lastSampleAtMs_ = silenceClock_->NowMs();
    }

    // ---- station synchronisation ----
    // The station list (one record per station, in station order), the receiver told of
    // start, each changed station and the end, and the lock that guards the list (null:
    // the list is used on this thread only). None is owned.
    void SetReceivers(SampleList* stations, IDataCollectionThreadReceiver* receiver,
                      platform::CriticalSection* listLock = nullptr);
    // Brings the station list up to date on the calling thread: the count, then per
    // station its header and, when that differs from the list's, the whole station.
    // False when the count or a station could not be read (with a handler: event
    // 27006 / 27007 and 15040 / 15041 as last error). A stop request ends it early with
    // true.
    bool StationThreadMain(IStatusHandler* status);
    // One station; false when its header or its sample could not be read.
    bool SyncStation(uint32_t index);
    // Stores the list, receiver and lock and runs StationThreadMain without a handler on
    // a thread of its own; false (nothing stored) when one runs already, false when no
    // thread can be had. A finished earlier thread is joined first.
    bool StartStationThread(SampleList* stations, IDataCollectionThreadReceiver* receiver,
                            platform::CriticalSection* listLock = nullptr);
    // Asks a running synchronisation to stop (it ends before its next station, or at its
    // next poll inside a wait) and, for the thread form, joins the thread.
    void StopStationThread();
    // Joins a finished thread, resets the stop event. Not from the station thread.
    void ReleaseThreadHandle();
    bool StationThreadRunning() const { return stationThread_.Running(); }
    bool StopRequested() const { return stopEvent_.IsSet(); }
    // What the last thread form answered (valid once it has ended).
    bool StationThreadResult() const { return threadResult_.load(); }

private:
    // Reports a failure (event, error handler, last error) when there is a handler.
    bool Fail(IStatusHandler* status, uint32_t event, ErrorId id);
    bool FailEvent(IStatusHandler* status, uint32_t event);
    bool TextCommand(const char* name, int attempts, IStatusHandler* status);
    bool ValueCommand(const char* name, uint32_t value, IStatusHandler* status);
    // Writes the name-only command up to attempts times until written.
    bool WriteCommand(const char* name, int attempts, bool flush);
    bool WriteBlock(const char* name, const void* data, uint32_t size);
    ZcpPacket* WaitResult(uint32_t ms, IStatusHandler* status, uint8_t kind);
    bool ReadOption(const char* field, IStatusHandler* status);

    // ---- sample data queue and station synchronisation ----
    bool TakeSample(SampleData& out);
    // Restarts the sample interval clocks; true.
    bool NoteSampleTaken();
    bool FailStations(IStatusHandler* status, uint32_t event, ErrorId id);
    void EndStations();
    // A stop that cut a wait short leaves the instrument's answer to that request on its
    // way; the next synchronisation takes it before its first request, so that it cannot
    // pass for the answer to that request. It is waited for at most the time any answer
    // of the synchronisation is given, counted from the stop.
    void NoteOwedAnswer();
    void TakeOwedAnswer();

    ZcpQueueReader* dataQueue_ = nullptr;
    DerazUvoradAssembler assembler_;
    std::vector<uint8_t> compact_;
    platform::Stopwatch previousSample_;
    IWaitClock* silenceClock_ = &SystemWaitClock();
    uint64_t lastSampleAtMs_ = SystemWaitClock().NowMs();
    uint32_t sampleIntervalMs_ = 0;
    int64_t previousStamp_ = 0;  // the time stamp of the last sample taken (µs)
    uint32_t instrumentIntervalMs_ = 0;
    SampleList* stations_ = nullptr;
    IDataCollectionThreadReceiver* receiver_ = nullptr;
    platform::CriticalSection* listLock_ = nullptr;
    platform::Thread stationThread_;
    platform::Event stopEvent_{platform::Event::Mode::Manual};
    platform::CriticalSection stopLock_;  // guards the signalling of the stop event
    bool onStationThread_ = false;        // set by the thread body while it runs
    std::atomic<bool> syncRunning_{false};
    std::atomic<std::thread::id> stationThreadId_{};
    std::atomic<bool> threadResult_{false};
    std::atomic<bool> answerOwed_{false};
    uint64_t owedSinceMs_ = 0;  // when the stop cut the wait short (the client's clock)
    // What the inner waits of the synchronisation poll for an abort: null, or on the
    // station thread a handler that answers the stop event and reports nothing.
    IStatusHandler* waitStatus_ = nullptr;

    SystemConnection& connection_;
    ErrorEntry lastError_{kSystemErrUnknown, {}};
    bool started_ = false;
    std::function<bool()> stationSample_;
    std::vector<uint8_t> block_;
};

}  // namespace tessaro

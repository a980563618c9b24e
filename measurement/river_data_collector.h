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
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/error_entry.h"
#include "base/handlers.h"
#include "measurement/system_connection.h"
#include "measurement/transect_summary.h"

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

class RiverDataCollector {
public:
    explicit RiverDataCollector(SystemConnection& connection);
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
    bool GetSystemTestData(uint8_t (&out)[kSystemTestDataSize], IStatusHandler* status);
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
    bool AdvanceStep(int32_t targetProcess, int32_t targetStep, int32_t currentProcess,
                     int32_t currentStep, uint32_t outputFormat, const char* prefix,
                     IStatusHandler* status, uint32_t runLimit);
    // Fetches every summary the sink does not hold yet; version selects the record length.
    bool GetSummaries(ISummarySink& sink, uint16_t version, IStatusHandler* status);

    // ---- options in instrument variables ----
    bool SetSingleBtBatch(IStatusHandler* status);
    bool IsKeystepEnabled(IStatusHandler* status);
    bool IsExternalHeadingEnabled(IStatusHandler* status);

    // The name NewFile builds from an instrument time and a prefix.
    static std::string FileNameFor(int64_t instrumentTime, const char* prefix);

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

    SystemConnection& connection_;
    ErrorEntry lastError_{kSystemErrUnknown, {}};
    bool started_ = false;
    std::function<bool()> stationSample_;
    std::vector<uint8_t> block_;
};

}  // namespace tessaro

/*
 * Drives the instrument's river measurement over one system connection by sending named commands
 * and reading typed replies. Simple settings go through retrying helpers, while queries write a
 * command through the connection's client and then wait for a result of the expected kind before
 * the next command goes out. Start, NewFile and AdvanceStep build on these to move the instrument
 * between processes and steps. The methods share a scratch block for outgoing arguments, the
 * sample assembler, the started flag and the last error, so calls must not overlap.
 */
#include "measurement/river_data_collector.h"

#include <cstdio>
#include <cstring>

#include "base/byte_io.h"
#include "base/time_base.h"
#include "records/zts_record.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

// Tries for commands that may be repeated; block writes and several of the queries go out once.
constexpr int kCollectorAttempts = 3;
constexpr uint8_t kDataDword = kZtsDword;
constexpr uint8_t kDataTime64 = kZtsTime64;
constexpr uint8_t kDataString = kZtsString;
// Tags the outgoing argument blocks and is also the kind expected of the replies that carry a raw
// structure.
constexpr uint8_t kCollectorCustomData = 15;
constexpr uint32_t kSiteInfoAckMs = kRiverResultMs;

void ShowCollectorEvent(IStatusHandler* status, uint32_t id) {
    if (status) status->ShowMessageById(id, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Appends the low byte first, so 0x01020304 goes in as 04 03 02 01 whatever the host's byte order.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

uint8_t KindOf(const ZcpPacket& packet) {
    return uint8_t((packet.Subtype() & kZcpResult_KindMask) >> kZcpResult_KindShift);
}

}  // namespace

RiverDataCollector::RiverDataCollector(SystemConnection& connection) : connection_(connection) {}

// The handler hears of the error first; the collector then keeps the same code and text as its
// last error.
void RiverDataCollector::SetLastError(IErrorHandler* handler, uint32_t code, const char* text) {
    ReportErrorTo(handler, code, text);
    lastError_.Set(code, text);
}

// Returns false in every case, so callers can return its result directly. Without a status handler
// it leaves before SetLastError, and the last error keeps its earlier value.
bool RiverDataCollector::Fail(IStatusHandler* status, uint32_t event, ErrorId id) {
    if (!status) return false;
    ShowCollectorEvent(status, event);
    SetLastError(status->GetErrorHandler(), ErrorCode(id), ErrorText(id));
    return false;
}

// The lighter failure: the event is shown, but no error is reported and the last error stays as it
// was.
bool RiverDataCollector::FailEvent(IStatusHandler* status, uint32_t event) {
    ShowCollectorEvent(status, event);
    return false;
}

// ---- sending primitives --------------------------------------------------------------------

bool RiverDataCollector::TextCommand(const char* name, int attempts, IStatusHandler* status) {
    // The first success ends the loop. A count of 1 means no retry, which ClearSummary uses.
    for (int i = 0; i < attempts; ++i) {
        if (connection_.SendCommand(name, nullptr, nullptr, status)) return true;
    }
    return false;
}

bool RiverDataCollector::ValueCommand(const char* name, uint32_t value, IStatusHandler* status) {
    for (int i = 0; i < kCollectorAttempts; ++i) {
        if (connection_.SendCommandWithValue(name, value, status)) return true;
    }
    return false;
}

// True means the command was written, not that the instrument answered; a caller that expects a
// reply waits for it separately. The flush comes once, before the first attempt, and is not
// repeated between attempts.
bool RiverDataCollector::WriteCommand(const char* name, int attempts, bool flush) {
    ZcpClient& client = connection_.Client();
    if (flush) client.FlushReader();
    for (int i = 0; i < attempts; ++i) {
        if (client.SendCommand(name)) return true;
    }
    return false;
}

// The reader is flushed before the block goes out, so the wait that follows starts from an emptied
// reader. There is one attempt, and the acknowledgement is left to the caller.
bool RiverDataCollector::WriteBlock(const char* name, const void* data, uint32_t size) {
    ZcpClient& client = connection_.Client();
    client.FlushReader();
    return client.SendCommandData(name, kZcpCommand_Command, kCollectorCustomData, data, size);
}

// Moves past the result's name so that the caller's first read starts at the value. A packet whose
// name cannot be skipped is treated like a missing one.
ZcpPacket* RiverDataCollector::WaitResult(uint32_t ms, IStatusHandler* status, uint8_t kind) {
    ZcpPacket* packet = connection_.WaitResult(ms, status, kind);
    if (packet && !SkipResultName(*packet)) return nullptr;
    return packet;
}

// ---- single commands -------------------------------------------------------------------------

bool RiverDataCollector::SetDefault(IStatusHandler*) {
    return WriteCommand("River_SetDefault", kCollectorAttempts, false);
}

// With send false this just clears the started flag and nothing goes to the instrument. When the
// command fails the flag stays as it was, since the instrument may still be running.
bool RiverDataCollector::Stop(bool send, IStatusHandler* status) {
    if (send && !TextCommand("River_Stop", kCollectorAttempts, status)) {
        return Fail(status, kRiverEventStopFailed, ErrorId::RiverStopFailed);
    }
    started_ = false;
    return true;
}

bool RiverDataCollector::SetOutputFormat(uint32_t value, IStatusHandler* status) {
    if (ValueCommand("River_OutputFormat", value, status)) return true;
    return Fail(status, kRiverEventOutputFormatFailed, ErrorId::RiverOutputFormatFailed);
}

bool RiverDataCollector::SetRawRecordEnable(uint32_t value, IStatusHandler* status) {
    if (ValueCommand("River_RawRecordEnable", value, status)) return true;
    return Fail(status, kRiverEventRawRecordEnableFailed, ErrorId::RiverRawRecordEnableFailed);
}

bool RiverDataCollector::SetRawOutputVelocityEnable(uint32_t value, IStatusHandler* status) {
    if (ValueCommand("River_RawOutputVelocityEnable", value, status)) return true;
    return Fail(status, kRiverEventRawVelocityEnableFailed, ErrorId::RiverRawVelocityEnableFailed);
}

// Shows no event and stores no error of its own on failure, unlike the setters above; the same
// holds for SetStep and SendStart.
bool RiverDataCollector::SetProcess(uint32_t process, IStatusHandler* status) {
    return ValueCommand("River_Process", process, status);
}

bool RiverDataCollector::SetStep(uint32_t step, IStatusHandler* status) {
    return ValueCommand("River_Step", step, status);
}

bool RiverDataCollector::SendStart(IStatusHandler* status) {
    return ValueCommand("River_Start", 1, status);
}

bool RiverDataCollector::CloseFile(IStatusHandler* status) {
    if (TextCommand("River_Close", kCollectorAttempts, status)) return true;
    return Fail(status, kRiverEventCloseFileFailed, ErrorId::RiverCloseFileFailed);
}

bool RiverDataCollector::ClearSummary(IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventClearSummary);
    if (TextCommand("River_ClearSummary", 1, status)) return true;
    return Fail(status, kRiverEventClearSummaryFailed, ErrorId::RiverClearSummaryFailed);
}

// The reply holds the process and then the step, as two 32-bit values. Both must be read before
// the caller's structure is written, so a short reply leaves it unchanged. A failed write is
// reported here, while a missing or short reply just returns false.
bool RiverDataCollector::GetStatus(RiverStatus* out, IStatusHandler* status) {
    if (!WriteCommand("River_GetStatus", kCollectorAttempts, false)) {
        return Fail(status, kRiverEventStatusFailed, ErrorId::RiverGetStatusFailed);
    }
    ZcpPacket* packet = WaitResult(kRiverResultMs, status, kCollectorCustomData);
    RiverStatus s{};
    if (!packet || !packet->ReadUInt32(&s.process) || !packet->ReadUInt32(&s.step)) return false;
    if (out) *out = s;
    return true;
}

// Writes the command without waiting for the outcome. GetSystemTestData collects the result in a
// separate call, with a wait the caller chooses.
bool RiverDataCollector::StartSystemTest(IStatusHandler* status) {
    if (WriteCommand("River_BIT", kCollectorAttempts, false)) return true;
    return Fail(status, kRiverEventSystemTestFailed, ErrorId::RiverSystemTestFailed);
}

bool RiverDataCollector::GetSystemTestData(uint8_t (&out)[kSystemTestDataSize],
                                           IStatusHandler* status, uint32_t waitMs) {
    ZcpPacket* packet = WaitResult(waitMs, status, kCollectorCustomData);
    // A reply shorter than the test data counts as a failure, the same as no reply.
    if (!packet || !packet->Read(out, kSystemTestDataSize))
        return FailEvent(status, kRiverEventSystemTestDataFailed);
    return true;
}

// Flushes, asks once and waits with the long timeout. A failed write stores an error through Fail,
// but a missing or short reply just shows the event. The output may be null, and it is written on
// success alone.
bool RiverDataCollector::GetRawRecordStatus(uint32_t* out, IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventRawDataStatus);
    if (!WriteCommand("River_RawRecordStatus", 1, true)) {
        return Fail(status, kRiverEventRawDataStatusFailed, ErrorId::RiverRawRecordStatusFailed);
    }
    ZcpPacket* packet = WaitResult(kRiverLongResultMs, status, kCollectorCustomData);
    uint32_t value = 0;
    if (!packet || !packet->ReadUInt32(&value))
        return FailEvent(status, kRiverEventRawDataStatusFailed);
    if (out) *out = value;
    return true;
}

bool RiverDataCollector::GetRawOutputVelocityStatus(uint32_t* out, IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventRawVelocityStatus);
    if (!WriteCommand("River_RawOutputVelocityStatus", 1, true)) {
        return Fail(status, kRiverEventRawVelocityStatusFailed,
                    ErrorId::RiverRawVelocityStatusFailed);
    }
    ZcpPacket* packet = WaitResult(kRiverLongResultMs, status, kCollectorCustomData);
    uint32_t value = 0;
    if (!packet || !packet->ReadUInt32(&value))
        return FailEvent(status, kRiverEventRawVelocityStatusFailed);
    if (out) *out = value;
    return true;
}

bool RiverDataCollector::GetFileName(std::string& out, IStatusHandler* status) {
    if (!WriteCommand("River_GetFileName", 1, false))
        return FailEvent(status, kRiverEventFileNameFailed);
    ZcpPacket* packet = WaitResult(kRiverResultMs, status, kDataString);
    // Read into a local first, so a failed query leaves the caller's name as it was.
    std::string name;
    if (!packet || !packet->ReadString(name)) return FailEvent(status, kRiverEventFileNameFailed);
    out = name;
    return true;
}

// Tells three cases apart: confirmed, sent without an answer in time, and failed. A caller that
// treats the middle case as a failure would send a block the instrument may already hold.
SiteInfoResult RiverDataCollector::PutSiteInfo(const uint8_t* block, uint32_t length,
                                               IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventPutSiteInfo);
    if (!WriteBlock("River_PutSiteInfo", block, length)) {
        if (status) {
            SetLastError(status->GetErrorHandler(), ErrorCode(ErrorId::RiverPutSiteInfoFailed),
                         ErrorText(ErrorId::RiverPutSiteInfoFailed));
        }
        return SiteInfoResult::kFailed;
    }
    // The instrument acknowledges the block; an instrument that does not leaves the
    // block sent but unconfirmed, which the caller is told apart from a confirmation.
    ErrorEntry error;
    if (connection_.Client().WaitForResult(0, kSiteInfoAckMs, status, &error))
        return SiteInfoResult::kConfirmed;
    // A timeout alone counts as unconfirmed. Any other error of the wait is kept on the connection
    // and, when there is a status handler, also replaced in the collector by the general site info
    // error.
    if (error.code == kZcpErrTimeout) {
        ShowStatusText(status, kSiteInfoNotConfirmedText);
        return SiteInfoResult::kSentNotConfirmed;
    }
    connection_.SetLastError(error.code, error.text.c_str());
    if (status) {
        SetLastError(status->GetErrorHandler(), ErrorCode(ErrorId::RiverPutSiteInfoFailed),
                     ErrorText(ErrorId::RiverPutSiteInfoFailed));
    }
    return SiteInfoResult::kFailed;
}

bool RiverDataCollector::GetSiteInfo(uint8_t* block, uint32_t room, uint32_t* length,
                                     IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventGetSiteInfo);
    if (!WriteCommand("River_GetSiteInfo", 1, true)) {
        if (status) {
            SetLastError(status->GetErrorHandler(), ErrorCode(ErrorId::RiverGetSiteInfoFailed),
                         ErrorText(ErrorId::RiverGetSiteInfoFailed));
        }
        return false;
    }
    ZcpPacket* packet = WaitResult(kRiverResultMs, status, kCollectorCustomData);
    if (!packet) return false;
    // Copies no more than fits: a 500-byte reply into room for 400 gives 400 bytes and a length of
    // 400, and the call still succeeds. With a null block nothing is copied and the length is 0.
    const uint32_t n = packet->Remaining() < room ? packet->Remaining() : room;
    if (n > 0 && block) packet->Read(block, n);
    if (length) *length = block ? n : 0;
    return true;
}

bool RiverDataCollector::GetStationCount(uint32_t* out, IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventStationCount);
    if (!WriteCommand("River_GetStationCount", kCollectorAttempts, true)) {
        return Fail(status, kRiverEventStationCountFailed, ErrorId::RiverStationCountFailed);
    }
    ZcpPacket* packet = WaitResult(kRiverResultMs, status, kDataDword);
    uint32_t value = 0;
    // A missing or short reply returns false without a further event; the failure event belongs to
    // the write.
    if (!packet || !packet->ReadUInt32(&value)) return false;
    if (out) *out = value;
    return true;
}

bool RiverDataCollector::GetSummaryTimes(std::vector<int64_t>& out, IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventSummaryCount);
    if (!WriteCommand("River_GetSummaryTimes", 1, true)) {
        return Fail(status, kRiverEventSummaryCountFailed, ErrorId::RiverSummaryCountFailed);
    }
    ZcpPacket* packet = WaitResult(kRiverLongResultMs, status, kDataTime64);
    if (!packet) return FailEvent(status, kRiverEventSummaryCountFailed);
    // Cleared once a reply is there, so a failed query leaves the caller's earlier list in place.
    // A 20-byte value gives two times, and its last 4 bytes are ignored.
    out.clear();
    int64_t t = 0;
    // An incomplete last value ends the list.
    while (packet->Read64(&t)) out.push_back(t);
    return true;
}

bool RiverDataCollector::EnableSummary(uint32_t a, uint32_t b, uint32_t c, IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventEnableSummary);
    // The scratch block is cleared before it is filled, since it may still hold the arguments of
    // an earlier command. Here it becomes 12 bytes: a, b and c in that order.
    block_.clear();
    Put32(block_, a);
    Put32(block_, b);
    Put32(block_, c);
    if (!WriteBlock("River_EnableSummary", block_.data(), uint32_t(block_.size())) ||
        !connection_.WaitOk(kAcknowledgeTimeoutMs, status)) {
        return FailEvent(status, kRiverEventEnableSummaryFailed);
    }
    return true;
}

bool RiverDataCollector::PutStation(uint32_t index, const uint8_t (&header)[kStationHeaderSize],
                                    IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventPutSiteInfo);
    block_.clear();
    // The index goes in front of the header, so the block is 4 bytes longer than the header alone.
    Put32(block_, index);
    block_.insert(block_.end(), header, header + kStationHeaderSize);
    if (!WriteBlock("River_PutStation", block_.data(), uint32_t(block_.size()))) {
        if (status) {
            SetLastError(status->GetErrorHandler(), ErrorCode(ErrorId::RiverPutSiteInfoFailed),
                         ErrorText(ErrorId::RiverPutSiteInfoFailed));
        }
        return false;
    }
    // The wait gets no status handler, so a missing acknowledgement shows just in the return
    // value, and the wait cannot be aborted through the handler.
    return connection_.WaitOk(kAcknowledgeTimeoutMs, nullptr);
}

// Mode 0 answers with the station's header. Mode 1 has the station's sample delivered through the
// stationSample_ callback and leaves the header argument untouched. The command is sent before the
// mode is looked at, so another value returns false after it has gone out.
bool RiverDataCollector::GetStation(uint32_t index, uint32_t mode,
                                    uint8_t (&header)[kStationHeaderSize], IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventGetStation);
    block_.clear();
    Put32(block_, index);
    Put32(block_, mode);
    if (!WriteBlock("River_GetStation", block_.data(), uint32_t(block_.size()))) {
        if (status) {
            SetLastError(status->GetErrorHandler(), ErrorCode(ErrorId::RiverGetStationFailed),
                         ErrorText(ErrorId::RiverGetStationFailed));
        }
        return false;
    }
    if (mode == 0) {
        ZcpPacket* packet = WaitResult(kRiverResultMs, status, kCollectorCustomData);
        return packet && packet->Read(header, kStationHeaderSize);
    }
    if (mode != 1) return false;
    // The station's sample starts afresh in the assembler.
    assembler_.Reset();
    IWaitClock& clock = connection_.Client().Clock();
    const WaitTimer timer(clock);
    bool got = false;
    // Polls the callback until it reports a sample or kRiverStationSampleMs has passed, sleeping 1
    // ms between tries. With no callback set, the loop runs to the time limit unless it is
    // aborted.
    while (!got && timer.ElapsedMs() < kRiverStationSampleMs) {
        got = stationSample_ && stationSample_();
        if (!got && status && status->IsAborted(0)) return false;
        if (!got) clock.SleepMs(1);
    }
    // The acknowledgement follows the sample, so it is waited for last and only when a sample
    // came.
    return got && connection_.WaitOk(kAcknowledgeTimeoutMs, nullptr);
}

// ---- sequences ----------------------------------------------------------------------------------

bool RiverDataCollector::Start(bool startFlag, uint32_t process, uint32_t step,
                               uint32_t outputFormat, IStatusHandler* status, uint32_t runLimit,
                               bool formatFlag) {
    // The output format goes out before the start, so the run begins with it in force. With both
    // flags false nothing is sent, and the call just resets the assembler and marks the collector
    // as started.
    if (startFlag || formatFlag) {
        if (!ValueCommand("River_OutputFormat", outputFormat, status)) {
            return Fail(status, kRiverEventOutputFormatFailed, ErrorId::RiverOutputFormatFailed);
        }
    }
    if (startFlag) {
        // The run limit comes first, ahead of process and step, although the parameters are in
        // another order.
        const RiverStartBlock start{runLimit, process, step};
        uint8_t bytes[sizeof start];
        std::memcpy(bytes, &start, sizeof start);  // little-endian on every target
        ZcpClient& client = connection_.Client();
        client.FlushReader();
        bool written = false;
        // Repeats the write alone; the acknowledgement is awaited once, after a write has
        // succeeded.
        for (int i = 0; i < kCollectorAttempts && !written; ++i) {
            written = client.SendCommandData("River_StartEx", kZcpCommand_Command, kDataDword,
                                             bytes, sizeof bytes);
        }
        if (!written || !connection_.WaitOk(kAcknowledgeTimeoutMs, status)) {
            return Fail(status, kRiverEventStartFailed, ErrorId::RiverStartFailed);
        }
    }
    // Reached after the start is acknowledged, so a failed start leaves the assembler and the
    // started flag as they were.
    assembler_.Reset();
    started_ = true;
    return true;
}

// Builds the name from the instrument's time down to the second: 2024-03-05 07:08:09 with "Loop"
// gives Loop_20240305070809. The prefix is compared with case, and any text other than "Loop" or
// "Smba" adds nothing. Two files begun within the same second would get the same name.
std::string RiverDataCollector::FileNameFor(int64_t instrumentTime, const char* prefix) {
    CalendarTime t{};
    TimeToCalendar(instrumentTime, &t);
    const char* lead = "";
    if (prefix && std::strcmp(prefix, "Loop") == 0) lead = "Loop_";
    if (prefix && std::strcmp(prefix, "Smba") == 0) lead = "Smba_";
    char name[64];
    std::snprintf(name, sizeof name, "%s%4d%02d%02d%02d%02d%02d", lead, int(t.year), int(t.month),
                  int(t.day), int(t.hour), int(t.minute), int(t.second));
    return name;
}

bool RiverDataCollector::ReadFileTime(int64_t* time, IStatusHandler* status) {
    ZcpClient& client = connection_.Client();
    client.FlushReader();
    if (!client.SendGet("Time")) return false;
    // The link's error of this wait is not kept.
    ErrorEntry discarded;
    ZcpPacket* packet = client.WaitForResult(0, kRiverNewFileTimeMs, status, &discarded);
    // The order matters: the kind is checked first, then the name is skipped, and only then does
    // the read stand at the 8-byte time. A null packet stops the chain at once.
    return packet && KindOf(*packet) == kDataTime64 && SkipResultName(*packet) &&
           packet->Read64(time);
}

bool RiverDataCollector::CreateInstrumentFile(const std::string& name, const char* second,
                                              IStatusHandler* status) {
    for (int i = 0; i < kCollectorAttempts; ++i) {
        if (connection_.SendCommand("River_New", name.c_str(), second, status)) return true;
    }
    return Fail(status, kRiverEventNewFileFailed, ErrorId::RiverNewFileFailed);
}

bool RiverDataCollector::NewFile(std::string& out, const char* prefix, IStatusHandler* status) {
    int64_t time = 0;
    if (!ReadFileTime(&time, status)) return false;
    // The name is stored before the instrument is asked to create the file, so after a failed
    // creation the output still holds the name that was tried.
    out = FileNameFor(time, prefix);
    return CreateInstrumentFile(out, nullptr, status);
}

// Turns a wanted process and step into the commands that lead there. The current values decide the
// shortcuts, and the caller must supply them because nothing is queried here. A combination
// without a case sends nothing and returns true.
bool RiverDataCollector::AdvanceStep(int32_t targetProcess, int32_t targetStep,
                                     int32_t currentProcess, int32_t currentStep,
                                     uint32_t outputFormat, const char* prefix,
                                     IStatusHandler* status, uint32_t runLimit,
                                     std::string* fileName) {
    std::string scratch;
    std::string& name = fileName ? *fileName : scratch;
    // Emptied first, so a name left after the call means this step went as far as naming a new
    // file.
    name.clear();
    if (targetProcess == 0 || (targetProcess == 1 && targetStep == 0)) {
        ShowCollectorEvent(status, kRiverEventStopping);
        return Stop(true, status);
    }
    if (targetProcess == 1) {
        switch (targetStep) {
            case 1:
                // Coming from step 4 the run goes on: step 0, close the file, then step 1, with no
                // new start command. The file is closed between the two steps, and a failure at
                // any point ends the sequence there.
                if (currentStep == 4) {
                    ShowCollectorEvent(status, kRiverEventEndTransect);
                    if (!SetStep(0, status) || !CloseFile(status)) return false;
                    if (!SetStep(1, status))
                        return Fail(status, kRiverEventEndTransectFailed,
                                    ErrorId::RiverStepEndTransectFailed);
                    return true;
                }
                ShowCollectorEvent(status, kRiverEventStarting);
                // Process 1 takes the fixed kRiverRunLimit; the runLimit argument counts only for
                // process 2.
                return Start(true, 1, 1, outputFormat, status, kRiverRunLimit, true);
            case 2:
                ShowCollectorEvent(status, kRiverEventStartEdge);
                // The file is created before step 2 is sent, so a failed creation leaves the
                // instrument in its former step.
                if (!NewFile(name, prefix, status)) return false;
                if (!SetStep(2, status))
                    return Fail(status, kRiverEventStartEdgeFailed,
                                ErrorId::RiverStepStartEdgeFailed);
                return true;
            case 3:
                ShowCollectorEvent(status, kRiverEventStartMoving);
                if (!SetStep(3, status))
                    return Fail(status, kRiverEventStartMovingFailed,
                                ErrorId::RiverStepMovingFailed);
                return true;
            case 4:
                ShowCollectorEvent(status, kRiverEventEndEdge);
                if (!SetStep(4, status))
                    return Fail(status, kRiverEventEndEdgeFailed, ErrorId::RiverStepEndEdgeFailed);
                return true;
            default: return true;
        }
    }
    if (targetProcess == 2) {
        switch (targetStep) {
            case 0:
                ShowCollectorEvent(status, kRiverEventStopping);
                if (!Stop(true, status)) return false;
                // The stop comes first, and the process is changed afterwards if it is not 2
                // already.
                return currentProcess == 2 || SetProcess(2, status);
            case 1:
                if (currentProcess != 2 && !SetProcess(2, status)) return false;
                // The order is the reverse of process 1: the step is set first and the file
                // created after it, so a failed creation leaves the instrument already in step 1.
                return SetStep(1, status) && NewFile(name, prefix, status);
            case 3:
                if (currentProcess != 2 && !SetProcess(2, status)) return false;
                ShowCollectorEvent(status, kRiverEventStarting);
                return Start(true, 2, 3, outputFormat, status, runLimit, true);
            case 5:
            case 6: return SetStep(uint32_t(targetStep), status);
            default: return true;
        }
    }
    return true;
}

// Fetches the list of times and then one summary for each time that is new to the sink and
// plausible. The sink gets the records one by one, so those added before a failure stay there when
// the call returns false.
bool RiverDataCollector::GetSummaries(ISummarySink& sink, uint16_t version,
                                      IStatusHandler* status) {
    ShowCollectorEvent(status, kRiverEventGetSummaries);
    std::vector<int64_t> times;
    if (!GetSummaryTimes(times, status)) return false;
    // Sets how much of the reply must be present: version 150 still reads the shorter record, 151
    // the full one.
    const uint32_t size = version <= 150 ? kOldTransectSummarySize : kTransectSummarySize;
    ZcpClient& client = connection_.Client();
    for (const int64_t time : times) {
        CalendarTime c{};
        TimeToCalendar(time, &c);
        // Years 2000 to 2100 are accepted, both ends included. A time outside them is passed over
        // without a request, and so is one the sink already has.
        if (sink.HasSummary(time) || c.year < 2000 || c.year > 2100) continue;
        client.FlushReader();
        uint8_t t[8];
        std::memcpy(t, &time, 8);
        client.SendCommandData("River_GetSummary", kZcpCommand_Command, kDataTime64, t, 8);
        ZcpPacket* packet = WaitResult(kRiverResultMs, status, kCollectorCustomData);
        // Older instruments send the first 368 bytes; the rest of the record stays zero.
        uint8_t record[kTransectSummarySize] = {};
        if (!packet || !packet->Read(record, size))
            return FailEvent(status, kRiverEventSummaryFailed);
        float percent = 0;
        std::memcpy(&percent, record + kSummaryPercentMeasuredOffset, sizeof percent);
        // Takes -1000 but not 1000. A NaN fails both comparisons, so such a record is dropped too,
        // without ending the loop.
        if (percent >= -1000.0f && percent < 1000.0f) sink.AddSummary(record);
    }
    return true;
}

// ---- options in instrument variables ---------------------------------------------------------------

bool RiverDataCollector::SetSingleBtBatch(IStatusHandler* status) {
    // The setup is read, changed and sent back as one record. Without a successful read nothing is
    // sent, because the record would then hold just the two batch fields instead of the
    // instrument's own values.
    ZtsNamedRecord setup("riveradpsetup");
    bool read = false;
    for (int i = 0; i < kCollectorAttempts && !read; ++i)
        read = connection_.GetVariable(setup, false, lastError_, status);
    if (!read) return false;
    const ZtsValue one(int32_t(1));
    setup.record.SetField("HFBTbatchesPerSequence", nullptr, one);
    setup.record.SetField("LFBTbatchesPerSequence", nullptr, one);
    for (int i = 0; i < kCollectorAttempts; ++i) {
        if (connection_.SendSettings(setup, lastError_, status)) return true;
    }
    return false;
}

// False covers a failed read, an absent field, a field without data and a stored zero, so the
// caller cannot tell an option that is off from one that could not be read. The error goes to a
// local entry, and the collector's last error stays unchanged.
bool RiverDataCollector::ReadOption(const char* field, IStatusHandler* status) {
    ZtsNamedRecord options("applicationoptions");
    ErrorEntry error;
    bool read = false;
    for (int i = 0; i < kCollectorAttempts && !read; ++i)
        read = connection_.GetVariable(options, false, error, status);
    ZtsValue value;
    return read && options.record.GetField(field, nullptr, value) && !value.IsNoData() &&
           value.ToInt8() != 0;
}

bool RiverDataCollector::IsKeystepEnabled(IStatusHandler* status) {
    return ReadOption("enableKeystep", status);
}

bool RiverDataCollector::IsExternalHeadingEnabled(IStatusHandler* status) {
    return ReadOption("enableExternalHeading", status);
}

}  // namespace tessaro

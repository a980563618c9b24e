/*
 * Carries the exchanges with an instrument over one ZCP client. Command, variable and clock
 * exchanges flush the reader, send and then wait, so that an answer left from an earlier request
 * is not taken for the new one. Connect identifies the system and fills the definition list that
 * variable records point into, so it comes before reading them. Failures are left in lastError_ or
 * in a slot the caller passes. Compass and GPS share one gate pointer and one buffer, and the
 * firmware upgrade reuses the same client and connection steps.
 */
#include "measurement/system_connection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "base/time_base.h"
#include "records/instrument_info.h"
#include "records/system_cache.h"
#include "records/zcp_client_zts.h"
#include "zcp/fls_client.h"
#include "zcp/zcp_baud.h"

namespace tessaro {

namespace {

constexpr uint8_t kDataCustom = 15;
// Counts the attempts to write a clock request. A request that was written but not answered is not
// repeated.
constexpr int kAttempts = 3;
constexpr uint32_t kPingQueueSize = 32768;
constexpr uint32_t kUpgradeRate = 460800;
constexpr uint32_t kUpgradeInfoWaitMs = 1000;
// The first bytes of an image that must not be blank.
constexpr uint32_t kImageHeadSize = 512;
// The models of the family, as their system information names them.
constexpr const char* kFamilyModels[] = {"TQ-K4", "TQ-K2"};

void ShowEvent(IStatusHandler* status, uint32_t id, const char* text = nullptr) {
    if (status) status->ShowMessageById(id, text, nullptr, nullptr, nullptr, nullptr);
}

// Reports how a step ended as the number 1 or 0; without a status handler nothing is told.
void Working(IStatusHandler* status, bool ok) {
    if (status) status->ReportNumber(ok ? 1 : 0);
}

// Case-insensitive search of a text in another.
bool ContainsNoCase(const std::string& text, const char* part) {
    const size_t n = std::strlen(part);
    // This check also keeps the loop bound valid: the last start compared is text.size() - n, so a
    // match at the very end is found.
    if (n == 0 || text.size() < n) return false;
    for (size_t i = 0; i + n <= text.size(); ++i) {
        if (CompareTextNoCaseN(text.c_str() + i, part, uint32_t(n)) == 0) return true;
    }
    return false;
}

// The file name without its folder, cut at its last '.'.
}  // namespace

bool SkipResultName(ZcpPacket& packet) {
    // A named result carries its name ahead of the value, so the name has to be read past before
    // the value. A packet without the flag is left untouched.
    if (!(packet.Subtype() & kZcpResult_Named)) return true;
    return packet.ReadStringInPlace() != nullptr;
}

// ---- beam check and firmware helpers -----------------------------------------------------

MiniPingConfig BeamCheckPingConfig(uint8_t selection) {
    // Only the beam set depends on the caller; the other settings are the same for each beam
    // check.
    MiniPingConfig c;
    c.beamSetId = selection;
    c.flushTxBeforePing = 0;
    c.f0divider = 64;
    c.ampFormat = 1;
    c.PulseLengthInCm = 10.0f;
    c.BlankLengthInCm = -1.0f;
    c.RangeInCm = -1.0f;
    return c;
}

void ConvertPingSet(const MiniPingInfo& info, const int16_t* const amplitude[], uint32_t beams,
                    int64_t now, BeamCheckProfile& profile, bool floatCosine) {
    // Counts each converted ping, so a reader of the profile can tell a new ping from the one
    // before.
    ++profile.sequence;
    profile.time = now;
    profile.cellCount = info.samplesPerPing;
    // Beams beyond the profile's fixed number are dropped, which keeps the writes to intensity
    // inside the array.
    profile.beamCount = std::min<uint32_t>(beams, BeamCheckProfile::kMaxBeams);
    profile.ampMaxValue = info.ampMaxVal;
    profile.dataScale = info.dataScale;
    const double exact = std::cos(double(info.avgBeamAngle));
    // Rounding the cosine to float changes the last digits of the ranges, so the two forms of the
    // report can differ slightly for the same ping.
    const double c = floatCosine ? double(float(exact)) : exact;
    const double first = c * double(info.RangeOffsetM);
    const double cell = c * double(info.RangeScaleM);
    // The cell and beam counts set above are read again after this call to size the arrays.
    profile.Clear();
    profile.range.resize(profile.cellCount);
    // Ranges are along the vertical: with a cosine of 0.5, an offset of 1 m and a scale of 0.2 m,
    // cell 3 lies at 0.5 + 0.1 * 3 = 0.8 m.
    for (uint32_t i = 0; i < profile.cellCount; ++i) profile.range[i] = first + cell * double(i);
    for (uint32_t b = 0; b < profile.beamCount; ++b) {
        profile.intensity[b].resize(profile.cellCount);
        // An amplitude of 805 becomes 805 / 10 - 10 = 70. A beam without data is filled with -10
        // in each cell, so the array still has cellCount values.
        for (uint32_t i = 0; i < profile.cellCount; ++i) {
            // Integer division truncates toward zero: -5 gives 0, so -10.
            profile.intensity[b][i] = double(amplitude[b] ? amplitude[b][i] / 10 - 10 : -10);
        }
    }
}

// Both kinds of slash end the folder part, and only the last extension goes: "fw/TQ-K4.1.2.bin"
// gives "TQ-K4.1.2". A file called ".bin" gives an empty name, which CheckFirmwareImage refuses.
std::string FirmwareImageName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// Checks size, then the first bytes and the name, then the target model, and stops at the first
// failure with its error set. It needs no connection, only the model text the caller passes.
bool CheckFirmwareImage(IFileStream& image, const std::string& imageName, const std::string& model,
                        ErrorEntry* error) {
    const uint64_t size = image.GetSize();
    if (size == 0 || size > kFirmwareImageMaxSize) {
        SetError(error, ErrorId::SysFirmwareImageSize);
        return false;
    }
    uint8_t head[kImageHeadSize];
    // An image shorter than the head is checked over its whole length: 100 bytes are read and
    // compared as 100, not 512.
    const uint32_t want = uint32_t(std::min<uint64_t>(size, kImageHeadSize));
    uint32_t got = 0;
    const bool read = image.Seek(0) && image.Read(head, want, &got) && got == want;
    // Puts the stream back at the start, since the caller goes on to write the image from it.
    image.Seek(0);
    // A head counts as blank only when all its bytes are 0x00 or all are 0xFF; a mixture of the
    // two passes.
    const bool blank =
        read && (std::all_of(head, head + want, [](uint8_t b) { return b == 0x00; }) ||
                 std::all_of(head, head + want, [](uint8_t b) { return b == 0xFF; }));
    if (!read || blank || imageName.empty()) {
        SetError(error, ErrorId::SysFirmwareImageHeader);
        return false;
    }
    // An image named for a model of the family must be for the connected one.
    if (!model.empty()) {
        // A name with no family model in it passes. "TQ-K4_12" is refused for a connected "TQ-K2",
        // while with an empty model text the test is skipped altogether.
        for (const char* m : kFamilyModels) {
            if (ContainsNoCase(imageName, m) && !ContainsNoCase(model, m)) {
                SetError(error, ErrorId::SysFirmwareImageTarget);
                return false;
            }
        }
    }
    return true;
}

// ---- construction ------------------------------------------------------------------------

SystemConnection::SystemConnection(ZcpClient& client, ZcpSystemInfo& info)
    : client_(client), info_(info) {}

SystemConnection::~SystemConnection() {
    // The gate and the ping receiver work over the client, so they are given up before the
    // definitions go. The loop below writes through the registered pointers, so a variable must be
    // unregistered before it is destroyed if it does not outlive the connection.
    Release();
    // The definitions go with the connection; the variables keep their data.
    for (ZtsNamedRecord* v : registered_) v->record.SetDefinition(nullptr);
}

void SystemConnection::Release() {
    if (gate_) {
        // The gate is closed while gates_ is still attached to the client; after Detach there
        // would be no link to close it over.
        gates_.CloseGate(gate_);
        gate_ = nullptr;
    }
    gates_.Detach();
    statusChannel_.Attach(nullptr);
    pings_.reset();
}

// ---- waits and commands --------------------------------------------------------------------

bool SystemConnection::FailWait(IStatusHandler* status, ErrorId id) {
    // With an error handler the caller learns the layer's own code; otherwise the link's
    // code stays for it to read.
    if (ErrorHandlerOf(status)) SetLastError(id);
    // The result is false in both cases, so that a waiting method can return this call directly.
    return false;
}

ZcpPacket* SystemConnection::WaitResult(uint32_t milliseconds, IStatusHandler* status,
                                        uint8_t kind) {
    // The wait puts the link's own error into lastError_; FailWait then replaces it when the
    // status handler has an error handler. The returned packet is the client's, not a copy.
    ZcpPacket* packet = client_.WaitForResult(kind, milliseconds, status, &lastError_);
    if (!packet) FailWait(status, ErrorId::SysResultTimeout);
    return packet;
}

bool SystemConnection::WaitOk(uint32_t milliseconds, IStatusHandler* status) {
    if (client_.WaitForResult(0, milliseconds, status, &lastError_)) return true;
    return FailWait(status, ErrorId::SysOkTimeout);
}

// Sends a command with up to two texts, null standing for an empty one, and waits for the
// acknowledgement. A failed send skips the wait, and both failures show the same event with the
// command's name.
bool SystemConnection::SendCommand(const char* name, const char* text1, const char* text2,
                                   IStatusHandler* status) {
    client_.FlushReader();
    const bool ok = client_.SendCommand(name, text1 ? text1 : "", text2 ? text2 : "") &&
                    WaitOk(kAcknowledgeTimeoutMs, status);
    if (!ok) ShowEvent(status, kEventNoSystemResponse, name);
    return ok;
}

bool SystemConnection::SendCommandWithValue(const char* name, uint32_t value,
                                            IStatusHandler* status) {
    client_.FlushReader();
    // The value goes out low byte first whatever the host's byte order: 0x12345678 is sent as 78
    // 56 34 12.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    const bool ok = client_.SendCommandData(name, kZcpCommand_Command, kDataCustom, bytes, 4) &&
                    WaitOk(kAcknowledgeTimeoutMs, status);
    if (!ok) ShowEvent(status, kEventNoSystemResponse, name);
    return ok;
}

// ---- connection --------------------------------------------------------------------------------

bool SystemConnection::WakeAndReadInfo(ICommunicationStream* stream, IStatusHandler* status,
                                       uint32_t firstAnswerMs) {
    // An old system packet left in the reader would otherwise pass for the answer to this request.
    client_.FlushReader();
    static const uint8_t kWake[2] = {0xFF, 0xFF};
    // The two bytes go straight to the stream, ahead of the request, and are skipped when the
    // caller has no stream.
    if (stream) stream->Write(kWake, 2);
    if (client_.GetWriter()) {
        ZcpPacket who;
        who.Begin(kZcp_SystemPacket, kZcpSystem_WhoIsThere, 0);
        client_.SendPacket(who);
    }
    ZcpPacket* answer = client_.WaitForPacket(kZcp_SystemPacket, firstAnswerMs, status);
    // The first system packet decides: one of another subtype fails the connection just as silence
    // does.
    if (!answer || answer->Subtype() != kZcpSystem_ShortSystemInfo) {
        SetLastError(ErrorId::SysConnectFailed);
        return false;
    }
    // The short information just came: the full request need not ask for it again.
    return client_.GetSystemInfo(info_, kConnectWaitMs, status, &lastError_, kConnectWaitMs);
}

bool SystemConnection::Probe(ICommunicationStream* stream, uint32_t timeoutMs,
                             IStatusHandler* status) {
    // A timeout of 0 stands for the usual connection wait. Unlike Connect, this leaves the
    // definitions and the registered variables alone.
    return WakeAndReadInfo(stream, status, timeoutMs == 0 ? kConnectWaitMs : timeoutMs);
}

bool SystemConnection::Connect(ICommunicationStream* stream, IStatusHandler* status,
                               uint32_t firstAnswerMs) {
    if (!WakeAndReadInfo(stream, status, firstAnswerMs)) return false;

    // Records read before (the session's set-up, results and information, registered or
    // not) still point into the list: the same system keeps it and only gains what its
    // cache adds; another system's definitions are retired, never freed, while this
    // connection lives.
    const std::string system = SystemNameOf(info_);
    // Compared before definedFor_ and definedVersion_ are updated below. A changed definition
    // version counts as another system even when the name is the same.
    const bool fresh = definitions_.GetCount() == 0 || system != definedFor_ ||
                       info_.definitionVersion != definedVersion_;
    if (fresh) {
        for (int32_t i = 0; i < definitions_.GetCount(); ++i) retired_.Add(definitions_.At(i));
        definitions_.RemoveAll();
    }
    definedFor_ = system;
    definedVersion_ = info_.definitionVersion;
    ZtsDefinitionList cached;
    LoadZtsDefinitionCache(GetSystemCacheFolder(), system.c_str(), definedVersion_, cached);
    std::vector<std::unique_ptr<ZtsTypeDef>> taken;
    // Ownership passes from the cached list to the unique pointers here, and RemoveAll then makes
    // the list forget them, so that each definition has one owner.
    for (int32_t i = 0; i < cached.GetCount(); ++i) taken.emplace_back(cached.At(i));
    cached.RemoveAll();
    for (std::unique_ptr<ZtsTypeDef>& def : taken) {
        // The order of the tests matters: the cast is valid only for a structure, and only
        // structures can be looked up by name. In a kept list, the other types count as known and
        // are not added a second time.
        const bool known =
            !fresh && (!IsStructure(def->code) ||
                       definitions_.FindByName(static_cast<ZtsStructureDef&>(*def).name.c_str()));
        if (!known) definitions_.Add(std::move(def));
    }
    // Runs once the list is complete, because a variable looked up earlier could miss a definition
    // that the cache adds.
    for (ZtsNamedRecord* v : registered_) Rebind(*v);
    return true;
}

void SystemConnection::Rebind(ZtsNamedRecord& variable) {
    // The lookup goes by the variable's name, as the old definition may belong to the retired
    // list. Data of 120 bytes stays when the new definition is also 120 bytes long; with 124 the
    // record starts anew without it.
    const ZtsTypeDef* def = definitions_.FindByName(variable.name.c_str());
    // A record whose definition is gone (or changed size) cannot be read any more.
    if (!def || (variable.record.GetData() && variable.record.GetSize() != def->size)) {
        variable.record = ZtsRecord(def);
        return;
    }
    variable.record.SetDefinition(def);
}

// ---- variables ----------------------------------------------------------------------------------

bool SystemConnection::GetVariable(ZtsNamedRecord& variable, bool registerIt, ErrorEntry& slot,
                                   IStatusHandler* status) {
    // The old record is dropped before anything is asked, so after a failure the variable does not
    // show values from an earlier read.
    variable.record = ZtsRecord();
    const char* name = variable.name.c_str();
    const ZtsTypeDef* def = definitions_.FindByName(name);
    if (!def) {
        ErrorEntry error;
        client_.FlushReader();
        std::unique_ptr<ZtsStructureDef> fetched =
            ZcpGetTypeInfo(client_, name, kVariableTimeoutMs, status, &error);
        if (!fetched) {
            SetError(&slot, ErrorId::SysGetInfoFailed);
            return false;
        }
        // The plain pointer is taken before the move, which leaves fetched empty; the list owns
        // the definition from then on.
        def = fetched.get();
        if (!definitions_.Add(std::move(fetched))) {
            SetError(&slot, ErrorId::SysGetInfoFailed);
            return false;
        }
        // Saves the grown list under the system's name and version, so that a later Connect can
        // load this definition instead of asking the instrument again.
        SaveZtsDefinitionCache(GetSystemCacheFolder(), SystemNameOf(info_), info_.definitionVersion,
                               definitions_);
    }
    variable.record = ZtsRecord(def);
    ErrorEntry error;
    client_.FlushReader();
    // A failure here leaves the record bound to its definition and the variable unregistered if it
    // was not registered before.
    if (!ZcpGetValue(client_, name, variable.record, kVariableTimeoutMs, status, &error)) {
        SetError(&slot, ErrorId::SysGetVarValueFailed);
        return false;
    }
    // The address is stored, not a copy, and only once: a second read of the same variable must
    // not enter it twice. The variable must therefore stay where it is until it is unregistered.
    if (registerIt &&
        std::find(registered_.begin(), registered_.end(), &variable) == registered_.end()) {
        registered_.push_back(&variable);
    }
    return true;
}

void SystemConnection::UnregisterVariable(ZtsNamedRecord& variable) {
    // Does nothing for a variable that was not registered. Call it before the variable is moved or
    // destroyed, since Connect and the destructor write through the stored pointers.
    registered_.erase(std::remove(registered_.begin(), registered_.end(), &variable),
                      registered_.end());
}

bool SystemConnection::SendSettings(const ZtsNamedRecord& variable, ErrorEntry& slot,
                                    IStatusHandler* status) {
    ErrorEntry error;
    client_.FlushReader();
    // A record without data is refused before anything is sent. The detailed error stays in the
    // local entry; the caller's slot gets the general one.
    if (!variable.record.GetData() || !ZcpSetValue(client_, variable.name.c_str(), variable.record,
                                                   kVariableTimeoutMs, status, &error)) {
        if (form_ == Form::kUtilities)
            slot.Set(kSystemErrUnknown, ErrorText(ErrorId::SysSendSetFailed));
        else SetError(&slot, ErrorId::SysSendSetFailed);
        return false;
    }
    return true;
}

// ---- clock ----------------------------------------------------------------------------------------

int64_t SystemConnection::GetInstrumentTime(IStatusHandler* status) {
    int64_t time = 0;
    // A failure gives 0, which is also the stamp of 2000-01-01 00:00. A caller that must tell the
    // two apart uses ReadInstrumentTime.
    return ReadInstrumentTime(status, &time) == TimeRead::Ok ? time : 0;
}

SystemConnection::TimeRead SystemConnection::ReadInstrumentTime(IStatusHandler* status,
                                                                int64_t* time) {
    *time = 0;
    client_.FlushReader();
    bool written = false;
    for (int i = 0; i < kAttempts && !written; ++i) written = client_.SendGet("Time");
    if (!written) return TimeRead::NoReply;
    ZcpPacket* packet = WaitResult(kInstrumentTimeReadMs, status, kZcpKind_Time64);
    if (!packet) return TimeRead::NoReply;
    // The name, if there is one, comes before the 8 bytes of the time. The output is set back to 0
    // on failure, so a caller does not see a partly read value.
    if (!SkipResultName(*packet) || !packet->Read64(time)) {
        *time = 0;
        return TimeRead::BadFormat;
    }
    return TimeRead::Ok;
}

// Writes the same stamp on each attempt and reports only whether it was written; the callers wait
// for the acknowledgement themselves.
bool SystemConnection::SendTime(int64_t time) {
    client_.FlushReader();
    bool written = false;
    for (int i = 0; i < kAttempts && !written; ++i)
        written = client_.SendSet("Time", kZcpKind_Time64, &time, 8);
    return written;
}

bool SystemConnection::SetInstrumentTime(IStatusHandler* status, int64_t* sent, int64_t time) {
    // The PC's time is taken here, as late as possible, so that the time a user spends in a dialog
    // does not make it old.
    if (time == kInstrumentTimeNow) time = GetTimeUs();
    if (!SendTime(time)) {
        SetLastError(ErrorId::SysTimeSendFailed);
        return false;
    }
    if (!WaitOk(kAcknowledgeTimeoutMs, status)) {
        if (status) {
            ShowEvent(status, kEventSetTimeFailed);
            SetLastError(ErrorId::SysTimeSetFailed);
        }
        return false;
    }
    // Written only after the acknowledgement, and with the real stamp, never with the marker for
    // the current time.
    if (sent) *sent = time;
    return true;
}

// Takes the time through a pointer that also returns it: the marker for now is replaced by the
// stamp sent, but only on success. A missing acknowledgement shows two events, first the general
// timeout from WaitOkReported, then the failed setting.
bool SystemConnection::SetTime(int64_t* time, IStatusHandler* status) {
    int64_t value = *time == kInstrumentTimeNow ? GetTimeUs() : *time;
    if (!SendTime(value)) {
        SetLastError(ErrorId::SysTimeSendFailed);
        ShowEvent(status, kEventSetTimeSendFailed);
        return false;
    }
    if (!WaitOkReported(status)) {
        ShowEvent(status, kEventSetTimeFailed);
        return false;
    }
    *time = value;
    return true;
}

// ---- the utilities' command layer ------------------------------------------------------------

bool SystemConnection::WaitOkReported(IStatusHandler* status) {
    if (WaitOk(kCommandWaitMs, status)) return true;
    ShowEvent(status, kEventOkTimeout);
    return false;
}

bool SystemConnection::SendResetRequest(ICommunicationStreamRS232* port, IStatusHandler* status) {
    if (!port) return false;
    port->SetBaudRate(kResetRequestRate);
    const uint32_t rate = port->GetBaudRate();
    // A rate of 0 is accepted as unknown; a port that reports some other rate stops here, before
    // anything is written.
    if (rate != 0 && rate != kResetRequestRate) return false;
    client_.FlushReader();
    static const uint8_t kReset[6] = {0xFF, 0xEF, 0xEF, 0xEF, 0xEF, 0xFF};
    if (!port->Write(kReset, sizeof kReset)) return false;
    ZcpPacket request;
    request.Begin(kZcp_LoaderPacket, kLoader_Request, 0);
    if (!client_.SendPacket(request)) return false;
    // The instrument restarts and answers once its line runs again.
    const uint32_t waitMs = 5000 + 540000 / kResetRequestRate;
    ZcpPacket* answer = client_.WaitForPacket(kZcp_SystemPacket, waitMs, status);
    if (!answer) return false;
    // Any system packet proves that the instrument is back. Only the short information also
    // refreshes the stored texts and definition version, and the full information is not read
    // here.
    if (answer->Subtype() == kZcpSystem_ShortSystemInfo) {
        ZcpShortSystemInfo block{};
        if (ReadShortSystemInfo(*answer, block, nullptr)) {
            info_.texts[1] = block.systemName;
            info_.definitionVersion = block.definitionVersion;
            info_.texts[4] = block.secondText;
        }
    }
    return true;
}

bool SystemConnection::SendAsciiCommand(const std::string& line, std::string* reply,
                                        IStatusHandler* status) {
    // The packet's length field has 16 bits, so a line of 65535 bytes is the longest that can be
    // sent.
    if (!client_.GetWriter() || line.size() > 0xFFFF) return false;
    client_.FlushReader();
    if (!client_.GetWriter()->Send(kZcp_AsciiPacket, 0, line.data(), uint16_t(line.size())))
        return false;
    ZcpPacket* packet = client_.WaitForPacket(kZcp_AsciiPacket, kAsciiReplyWaitMs, status);
    if (!packet) return false;
    std::string text(reinterpret_cast<const char*>(packet->Data()), packet->Length());
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    // The reply is handed out before it is judged, so the caller has the text even when the result
    // is false.
    if (reply) *reply = text;
    // The access line and the configuration reset answer with texts of their own.
    const bool access = CompareTextNoCaseN(line.c_str(), "SystemAccess", 12) == 0;
    const bool reset = CompareTextNoCase(line.c_str(), "resetCfg\r") == 0;
    // The "OK" must open the reply, in capitals. For the two exempt commands any reply counts as
    // success; the reset is recognised only with its closing carriage return.
    return access || reset || text.compare(0, 2, "OK") == 0;
}

// ---- gates -------------------------------------------------------------------------------------------

bool SystemConnection::OpenCompassGate(bool zcpCompass, IStatusHandler* status) {
    // Attaches the gates once and again only when they serve another client.
    if (gates_.GetZcpClient() != &client_) gates_.Attach(&client_, status);
    ErrorEntry error;
    // The compass and the GPS both use gate_ and buffer_, so one must be closed before the other
    // is opened. If the set-up below fails, the gate stays open until the close method or Release
    // closes it.
    gate_ = gates_.OpenGate("compass", "", &error);
    if (!gate_) {
        SetLastError(ErrorId::SysCompassConnectFailed);
        return false;
    }
    if (zcpCompass) {
        if (zcpCompass_) zcpCompass_->AttachGate(gate_, buffer_, kGateBufferSize);
        return true;
    }
    if (!textCompass_ || !textCompass_->AttachGate(gate_, buffer_, kGateBufferSize)) {
        SetLastError(ErrorId::SysCompassInitFailed);
        return false;
    }
    return true;
}

bool SystemConnection::CloseCompassGate(bool zcpCompass) {
    // The compass object lets go of the gate and its buffer before the gate is closed beneath it.
    if (zcpCompass) {
        if (zcpCompass_) zcpCompass_->DetachGate();
    } else if (textCompass_) {
        textCompass_->DetachGate();
    }
    ZgsClientGate* gate = gate_;
    // Cleared before closing, so that a failed close is not tried again on the same gate. Closing
    // without an open gate reports an error.
    gate_ = nullptr;
    if (!gate || !gates_.CloseGate(gate)) {
        SetLastError(ErrorId::SysCompassCloseFailed);
        return false;
    }
    return true;
}

bool SystemConnection::OpenGpsGate(IStatusHandler* status) {
    if (gates_.GetZcpClient() != &client_) gates_.Attach(&client_, status);
    ErrorEntry error;
    gate_ = gates_.OpenGate("GPS", "", &error);
    if (!gate_) {
        SetLastError(ErrorId::SysGpsConnectFailed);
        return false;
    }
    // The buffer may still hold bytes from an earlier gate, so it is emptied before the
    // configurator gets it.
    std::memset(buffer_, 0, sizeof buffer_);
    if (!gpsConfigurator_ || !gpsConfigurator_->AttachGate(gate_, buffer_, kGateBufferSize)) {
        SetLastError(ErrorId::SysGpsInitFailed);
        return false;
    }
    return true;
}

bool SystemConnection::CloseGpsGate() {
    // As with the compass, the user of the gate is detached first.
    if (gpsConfigurator_) gpsConfigurator_->DetachGate();
    ZgsClientGate* gate = gate_;
    gate_ = nullptr;
    if (!gate || !gates_.CloseGate(gate)) {
        SetLastError(ErrorId::SysGpsCloseFailed);
        return false;
    }
    return true;
}

// ---- beam check ------------------------------------------------------------------------------------------

bool SystemConnection::StartPingStream(uint8_t selection) {
    if (!pings_) {
        // The receiver is kept only once it is attached, so a non-null pings_ means one ready to
        // use. Later starts reuse it until Release drops it.
        auto receiver = std::make_unique<MiniPingReceiver>();
        if (!receiver->Attach(&client_, kPingQueueSize)) return false;
        pings_ = std::move(receiver);
    }
    return pings_->Start(BeamCheckPingConfig(selection));
}

bool SystemConnection::RequestPing() { return pings_ && pings_->SendControl(1); }

bool SystemConnection::StopPingStream() { return pings_ && pings_->Stop(); }

bool SystemConnection::GetBeamProfile(BeamCheckProfile& profile) {
    if (!pings_) return false;
    bool changed = false, ready = false;
    pings_->Poll(&changed, &ready);
    // A reply is looked at before a finished ping and fills only the reply fields; the ranges and
    // intensities in the profile stay as they were.
    if (changed) {
        profile.kind = BeamCheckProfile::kReply;
        profile.replyText = pings_->StatusText();
        profile.frequencyKhz = profile.replyText.empty() ? pings_->Info().frequencyInKhz : 0;
        // The receiver keeps the error packet's text; its code field is not kept.
        profile.error = !profile.replyText.empty();
        profile.errorCode = 0;
        profile.errorText = profile.replyText;
        // The utilities form carries the ping record's 16-bit value into the report.
        if (form_ == Form::kUtilities && profile.error)
            profile.dataScale = pings_->Info().dataScale;
        return true;
    }
    if (!ready) return false;
    profile.kind = BeamCheckProfile::kPing;
    profile.error = false;
    const MiniPingInfo& info = pings_->Info();
    const int16_t* amplitude[BeamCheckProfile::kMaxBeams] = {};
    // Limits the pointers to the local array's size. ConvertPingSet applies the same limit again
    // to the count it is given.
    const uint32_t beams = std::min<uint32_t>(info.beamCount, BeamCheckProfile::kMaxBeams);
    for (uint32_t b = 0; b < beams; ++b) amplitude[b] = pings_->Amplitude(int(b));
    ConvertPingSet(info, amplitude, beams, GetTimeUs(), profile, form_ == Form::kUtilities);
    // Kept in double precision for both forms, even where the profile's ranges were made with the
    // float cosine.
    cosine_ = std::cos(double(info.avgBeamAngle));
    cosineFirst_ = cosine_ * double(info.RangeOffsetM);
    cosineCell_ = cosine_ * double(info.RangeScaleM);
    return true;
}

// ---- firmware ---------------------------------------------------------------------------------------------

bool SystemConnection::UpgradeFirmware(ICommunicationStream* stream, IFileStream& image,
                                       const std::string& imagePath, IStatusHandler* status,
                                       bool* started) {
    return UpgradeFirmware(stream, image, imagePath, status, started, UpgradeOptions{});
}

bool SystemConnection::UpgradeFirmware(ICommunicationStream* stream, IFileStream& image,
                                       const std::string& imagePath, IStatusHandler* status,
                                       bool* started, const UpgradeOptions& options) {
    if (started) *started = false;
    const std::string name = FirmwareImageName(imagePath);
    // The image is checked before the instrument leaves its firmware.
    if (!CheckFirmwareImage(image, name, info_.texts[0], &lastError_)) {
        // The check runs before any event is shown, so its error is reported here; nothing has
        // been sent to the instrument yet.
        ReportStatusError(status, lastError_.code, lastError_.text.c_str());
        Working(status, false);
        return false;
    }
    ShowEvent(status, kEventEnteringLoader);
    // Null for a stream that is no serial port; from here on this pointer chooses between the
    // serial and the other path.
    auto* serial = dynamic_cast<ICommunicationStreamRS232*>(stream);
    FlsClient fls;
    fls.Attach(&client_, serial);
    fls.SetStatusHandler(status);
    fls.SetTransferClock(options.transferClock);
    // At least one check is made even for an option of 0 or less, and each one has to find the
    // loader.
    for (int i = 0; i < std::max(1, options.loaderChecks); ++i) {
        if (!fls.FindTarget(serial != nullptr)) {
            Working(status, false);
            SetLastError(ErrorId::SysLoaderModeFailed);
            return false;
        }
    }
    Working(status, true);
    if (options.keepRate) {
        // The transfer runs at the rate the loader answered at.
    } else if (serial) {
        ShowEvent(status, kEventFasterBaudRate);
        // The outcome is not read here: the information request that follows shows whether the
        // link works. If it gets no answer, the search looks for the rate at which the instrument
        // does answer.
        client_.NegotiateBaudRate(kUpgradeRate, serial, status);
        ErrorEntry error;
        client_.ForgetSystemInfoTime();
        if (!client_.GetSystemInfo(info_, kUpgradeInfoWaitMs, status, &error, kUpgradeInfoWaitMs)) {
            ZcpBaudSearch search(serial, &client_, status);
            if (!search.Find(&info_, 0)) {
                Working(status, false);
                SetLastError(ErrorId::SysAutoConnectFailed);
                return false;
            }
        }
    } else if (!(options.probeOnly ? Probe(stream, kUpgradeInfoWaitMs, status)
                                   : Connect(stream, status))) {
        Working(status, false);
        return false;
    }
    Working(status, true);
    ShowEvent(status, kEventWritingFirmware);
    if (!fls.WriteFirmware("", image, name.c_str())) {
        lastError_ = fls.GetLastError();
        Working(status, false);
        return false;
    }
    Working(status, true);
    ShowEvent(status, kEventVerifyingFirmware);
    // Writing has read the stream to its end, so it goes back to the start before the comparison.
    if (!image.Seek(0) || !fls.VerifyFirmware(image, name.c_str())) {
        lastError_ = fls.GetLastError();
        Working(status, false);
        return false;
    }
    Working(status, true);
    ShowEvent(status, kEventStartingFirmware);
    const bool run = fls.SetAutoRun(1) && fls.RunFirmware(name.c_str());
    // The method returns true once the image is written and verified, even when the start fails;
    // started is what tells the two apart.
    if (started) *started = run;
    if (!run) {
        // Written and verified, but the loader did not take the start: say so.
        SetLastError(ErrorId::SysFirmwareStartFailed);
        ReportStatusError(status, lastError_.code, lastError_.text.c_str());
    }
    Working(status, run);
    return true;
}

// ---- system-test report -------------------------------------------------------------------------------------

bool CreateSystemTestReport(File& file, const std::string& folder, std::string* path) {
    CalendarTime t{};
    TimeToCalendar(LocalTimeUs(), &t);
    char name[64];
    // 7 March 2024, 09:05:02 gives "SystemTest20240307090502.txt". Two reports made within the
    // same second get the same name.
    std::snprintf(name, sizeof name, "SystemTest%4d%02d%02d%02d%02d%02d.txt", int(t.year),
                  int(t.month), int(t.day), int(t.hour), int(t.minute), int(t.second));
    std::string full = folder;
    // An empty folder gets no slash, which leaves a bare file name instead of a path from the
    // root.
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;
    if (full.size() > 260) return false;
    // Handed out before the file is opened, so the caller can name the path when opening fails.
    if (path) *path = full;
    return file.Open(full.c_str(), 1, 0);
}

bool WriteWideText(File& file, const std::u16string& text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        // The low byte goes first on any host: 'A' is written as 41 00. No byte order mark is
        // added here.
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    // An empty text counts as written without touching the file.
    return bytes.empty() || file.Write(bytes.data(), uint32_t(bytes.size()));
}

void CloseSystemTestReport(File& file) { file.Close(); }

}  // namespace tessaro

/*
 * Plays the instrument's side of the link, on a pseudo-terminal or a given socket. After Start one
 * thread does the work: Run ticks the services, waits briefly for a packet and gives it to Handle,
 * which may hold it back before HandleNow picks a handler by packet type. Packets and commands
 * that no handler here takes are offered to the services in turn. Handlers answer from config_,
 * which doubles as the live store of the variables, and record what the host sent for tests to
 * read. lock_ guards those records, the variables, the ASCII setup values and the clock offset.
 */
#include "sim/sim_instrument.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/text.h"
#include "base/time_base.h"
#include "records/zts_types.h"
#include "zcp/zcp_baud.h"
#include "zcp/zcp_status.h"

namespace tessaro {

namespace sim {

namespace {

// Room for the largest packet the instrument takes (a gate write fills a whole 65535-byte
// payload) plus the frame's own bytes, and one more: the reader drops a frame that fills
// its buffer before the frame's end byte is read.
constexpr uint32_t kReceiveBuffer = 65535 + 7;

// Low byte first: 0x1234 is stored as 34 12.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

}  // namespace

SimInstrument::SimInstrument(const SimConfig& config) : config_(config) {
    // These two faults get members of their own, which the handlers load for each packet; the
    // copies in config_ are not looked at again.
    lateMs_ = config.faults.lateMs;
    corruptEcho_ = config.faults.corruptEcho;
}

// The thread works on this object, so it has to be joined before the members go.
SimInstrument::~SimInstrument() { Stop(); }

bool SimInstrument::Start() {
    if (!pty_.Open()) return false;
    return StartLine(pty_.MasterFd(), false);
}

bool SimInstrument::StartOnSocket(int fd) { return fd >= 0 && StartLine(fd, true); }

// Line, reader and writers must be in place before the thread is created, since Run uses them at
// once. The line's faults are copied here, so later changes to config_.faults do not reach a
// running line.
bool SimInstrument::StartLine(int fd, bool socket) {
    line_ = std::make_unique<SimLine>(fd, socket);
    line_->SetListenRate(config_.rate);
    line_->Faults().silent = config_.faults.silent;
    line_->Faults().dropEvery = config_.faults.dropEvery;
    line_->Faults().corruptEvery = config_.faults.corruptEvery;
    line_->Faults().repeatTimes = config_.faults.repeatTimes;
    line_->Faults().repeatChunk = config_.faults.repeatChunk;
    reader_.Attach(line_.get(), kReceiveBuffer);
    writer_.Attach(line_.get());
    sender_.Attach(&writer_);
    link_.Attach(nullptr, &writer_);
    // Both stop signals are cleared before the thread starts; left over from an earlier Stop, they
    // would end Run at once and cut late answers short.
    stop_ = false;
    stopped_.Reset();
    return thread_.Create([this] { Run(); }, "sim-instrument");
}

// The flag ends the loop, the event wakes a late answer waiting in Handle, and Abandon frees a
// blocked write; only then can the join be sure to return. Works without a Start before it, as
// line and thread are checked first.
void SimInstrument::Stop() {
    stop_ = true;
    stopped_.Set();
    // A write waiting for a host that does not read would hold the thread forever.
    if (line_) line_->Abandon();
    if (thread_.Created()) thread_.Join();
}

void SimInstrument::Run() {
    while (!stop_.load()) {
        for (auto& service : services_) service->Tick(*this);
        // The short wait keeps the services ticking while the host is silent, which is how unasked
        // output such as the gate ports' fixes gets out.
        if (!reader_.WaitForPacket(5)) continue;
        ZcpPacket* packet = reader_.GetPacket();
        if (packet) Handle(*packet);
    }
}

// Hands out a copy made under the lock, as the getters below do, so a test can go through it while
// the thread records more.
std::vector<uint32_t> SimInstrument::WhoIsThereRates() {
    platform::CriticalSectionLock hold(lock_);
    return whoIsThereRates_;
}

std::vector<uint16_t> SimInstrument::SetExChunks() {
    platform::CriticalSectionLock hold(lock_);
    return setExChunks_;
}

std::vector<SimInstrument::SeenCommand> SimInstrument::Commands() {
    platform::CriticalSectionLock hold(lock_);
    return commands_;
}

std::vector<SimInstrument::SeenStatus> SimInstrument::StatusCommands() {
    platform::CriticalSectionLock hold(lock_);
    return statusCommands_;
}

std::vector<std::string> SimInstrument::AsciiLines() {
    platform::CriticalSectionLock hold(lock_);
    return asciiLines_;
}

std::string SimInstrument::OutFormatText() {
    platform::CriticalSectionLock hold(lock_);
    std::string text;
    for (const std::string& piece : outFormat_) text += piece;
    return text;
}

std::vector<std::string> SimInstrument::OutFormatPieces() {
    platform::CriticalSectionLock hold(lock_);
    return outFormat_;
}

// ---- the ASCII command interface ------------------------------------------------------

namespace {

// Two names are the same when neither sorts before the other. This is the order adpSetup_ is keyed
// by, so the line parser and the map agree on what is one name.
bool SameName(const std::string& a, const std::string& b) {
    return !NoCaseLess()(a, b) && !NoCaseLess()(b, a);
}

}  // namespace

void SimInstrument::HandleAscii(ZcpPacket& packet) {
    std::string line(reinterpret_cast<const char*>(packet.Data()), packet.Length());
    // The packet's text may carry a terminating zero; whatever follows it is dropped.
    if (const size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
    // The line's own CR is not part of what is kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    {
        platform::CriticalSectionLock hold(lock_);
        asciiLines_.push_back(line);
    }
    std::string reply = config_.asciiReply;
    const size_t equals = line.find('=');
    bool refused = false;
    // Only sets can be refused: a query has no "=" and passes. The key is compared with everything
    // before the "=", so a script must name it in full, as in "riveradpsetup.LFPCcellSize".
    if (equals != std::string::npos) {
        for (const std::string& key : config_.faults.refusedKeys)
            if (SameName(line.substr(0, equals), key)) refused = true;
    }
    // A refused set does not reach the setup values, so the member keeps its old one. Lines that
    // are neither refused nor about the setup get the scripted reply.
    if (refused) reply = "ERR refused";
    else AcquisitionSetupLine(line, &reply);
    // A text line ends with CR.
    reply += "\r";
    // The length is sent as 16 bits, so a scripted reply with its CR must stay within 65535 bytes.
    writer_.Send(kZcp_AsciiPacket, 0, reply.data(), uint16_t(reply.size()));
}

// The acquisition profiles' members of the variable "riveradpsetup", as a fresh
// instrument has them ("river_setdefault" puts them back).
void SimInstrument::ResetAcquisitionSetup() {
    static const struct {
        const char* name;
        int32_t value;
    } kDefaults[] = {
        {"LFICbatchesPerSequence", 4}, {"LFICcellSize[0]", 250}, {"LFICcellSize[1]", 250},
        {"LFICcellSize[2]", 250},      {"LFICcellCount", 100},   {"LFICblankingDistance", 100},
        {"LFPCbatchesPerSequence", 4}, {"LFPCcellSize", 90},     {"LFPCcellCount", 2},
        {"LFPCblankingDistance", 160}, {"LFPCpulseSeparation", 480},
        {"HFICbatchesPerSequence", 12}, {"HFICcellSize[0]", 50}, {"HFICcellSize[1]", 50},
        {"HFICcellSize[2]", 50},       {"HFICcellCount", 100},   {"HFICblankingDistance", 50},
        {"HFPCbatchesPerSequence", 12}, {"HFPCcellSize", 20},    {"HFPCcellCount", 40},
        {"HFPCblankingDistance", 50},  {"HFPCpulseSeparation", 1000},
    };
    // Clearing first also removes members that sets have added beyond this table. The callers hold
    // lock_.
    adpSetup_.clear();
    for (const auto& d : kDefaults) adpSetup_[d.name] = d.value;
}

// Returns whether the line was one of its own; on false the reply is untouched and the caller's
// default stands. A bad value or an unknown member still counts as its own, with an ERR reply.
bool SimInstrument::AcquisitionSetupLine(const std::string& line, std::string* reply) {
    static const std::string kPrefix = "riveradpsetup.";
    platform::CriticalSectionLock hold(lock_);
    // An empty map means the defaults were not loaded yet; the functions that use it load them on
    // first need.
    if (adpSetup_.empty()) ResetAcquisitionSetup();
    if (SameName(line, "river_setdefault")) {
        ResetAcquisitionSetup();
        *reply = "OK";
        return true;
    }
    if (line.size() <= kPrefix.size() || !SameName(line.substr(0, kPrefix.size()), kPrefix))
        return false;
    const std::string rest = line.substr(kPrefix.size());
    const size_t equals = rest.find('=');
    if (equals != std::string::npos) {
        // A set: the member takes the decimal value (members it does not know are kept too).
        int32_t value = 0;
        const std::string text = rest.substr(equals + 1);
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be a number that fits: "250mm", an empty value, "+5" and anything
        // beyond 32 bits are refused and nothing is stored.
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
            *reply = "ERR bad value";
            return true;
        }
        // The map ignores case, so "lfpccellsize=50" changes LFPCcellSize and adds no second
        // entry.
        adpSetup_[rest.substr(0, equals)] = value;
        *reply = "OK";
        return true;
    }
    // No "=" means a query. On a fresh instrument "riveradpsetup.LFPCcellSize" is answered
    // "OK:riveradpsetup.LFPCcellSize(mm)=90", and LFPCcellCount, being no length, ends in "=2".
    const auto it = adpSetup_.find(rest);
    if (it == adpSetup_.end()) {
        *reply = "ERR unknown member";
        return true;
    }
    // Lengths are answered with their unit.
    const bool length = rest.find("cellSize") != std::string::npos ||
                        rest.find("Distance") != std::string::npos ||
                        rest.find("pulse") != std::string::npos ||
                        rest.find("Depth") != std::string::npos;
    *reply = "OK:" + line + (length ? "(mm)=" : "=") + std::to_string(it->second);
    return true;
}

std::map<std::string, int32_t, NoCaseLess> SimInstrument::AcquisitionSetup() {
    platform::CriticalSectionLock hold(lock_);
    if (adpSetup_.empty()) ResetAcquisitionSetup();
    return adpSetup_;
}

void SimInstrument::SetAcquisitionValue(const std::string& member, int32_t value) {
    platform::CriticalSectionLock hold(lock_);
    // The defaults must come first: with one member stored the map is no longer empty, and the
    // others would not be filled in later.
    if (adpSetup_.empty()) ResetAcquisitionSetup();
    adpSetup_[member] = value;
}

bool SimInstrument::HandleOutFormat(const std::string& name, ZcpPacket& packet) {
    const bool reset = SameName(name, "OutFormat_Reset");
    // False sends the caller on to the services.
    if (!reset && !SameName(name, "OutFormat_Add")) return false;
    {
        platform::CriticalSectionLock hold(lock_);
        if (reset) {
            outFormat_.clear();
        } else {
            const char* text = packet.ReadStringInPlace();
            // A missing string is kept as an empty piece, so there is one piece for each Add since
            // the last reset.
            outFormat_.push_back(text ? text : "");
        }
    }
    // Sent after the lock is released, because a write can block on a host that does not read and
    // would hold up the tests' getters.
    sender_.SendResult(name.c_str(), 0, nullptr, 0, kZcpResult_OnePacket);
    return true;
}

uint32_t SimInstrument::GetInfoRequests() {
    platform::CriticalSectionLock hold(lock_);
    return uint32_t(std::count_if(commands_.begin(), commands_.end(), [](const SeenCommand& c) {
        return c.operation == kZcpCommand_GetVarInfo;
    }));
}

void SimInstrument::SetShortInfoState(uint16_t numberB, const uint8_t valueC[8]) {
    config_.numberB = numberB;
    std::memcpy(config_.valueC, valueC, sizeof config_.valueC);
}

// The host then gets "unknown command" for the name, except that "Time" falls back to the running
// clock when config_.sendClock is on.
void SimInstrument::RemoveVariable(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    config_.variables.erase(name);
}

// An unknown name and a variable without bytes both give an empty result.
std::vector<uint8_t> SimInstrument::VariableBytes(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    auto it = config_.variables.find(name);
    return it == config_.variables.end() ? std::vector<uint8_t>() : it->second.bytes;
}

// Runs on from the time the host last set; the "Time" variable itself keeps the value exactly as
// it was set.
int64_t SimInstrument::ClockUs() {
    platform::CriticalSectionLock hold(lock_);
    return LocalTimeUs() + clockOffset_;
}

uint64_t SimInstrument::ClockSets() {
    platform::CriticalSectionLock hold(lock_);
    return clockSets_;
}

void SimInstrument::Handle(ZcpPacket& packet) {
    // Counted on arrival, while finished_ follows only once the packet is dealt with; the two
    // differ while an answer is held back, and for good if the stop cuts it off.
    ++handled_;
    // A late answer waits, but no longer than until the instrument stops (the packet
    // then goes unanswered).
    const uint32_t late = lateMs_.load();
    if (late > 0 && stopped_.Wait(late)) return;
    HandleNow(packet);
    ++finished_;
}

void SimInstrument::HandleNow(ZcpPacket& packet) {
    switch (packet.Type()) {
    case kZcp_SystemPacket:
        HandleSystem(packet);
        break;
    case kZcp_CommandPacket:
        HandleCommand(packet);
        break;
    case kZcp_IoPacket:
        HandleBaud(packet);
        break;
    case kZcp_StatusPacket:
        HandleStatus(packet);
        break;
    case kZcp_AsciiPacket:
        // With ASCII answers off, the packet falls through to the services like any other type.
        if (config_.answerAscii) {
            HandleAscii(packet);
            break;
        }
        [[fallthrough]];
    default:
        for (auto& service : services_) {
            // A service that declined may have read part of the packet, so each one starts from
            // the beginning.
            packet.Rewind();
            if (service->HandlePacket(packet, *this)) return;
        }
        // Text lines, raw bytes and the decoder's discard reports need no answer.
        break;
    }
}

// ---- system ---------------------------------------------------------------------------

void SimInstrument::HandleSystem(ZcpPacket& packet) {
    // Each known request fills this one packet, sent after the switch; an unknown subtype returns
    // early and goes unanswered.
    ZcpPacket out;
    switch (packet.Subtype()) {
    case kZcpSystem_WhoIsThere: {
        uint32_t asked = 0;
        // The rate is optional: a request without four more bytes is recorded as rate 0 and still
        // answered.
        if (packet.Remaining() >= 4) packet.ReadUInt32(&asked);
        {
            platform::CriticalSectionLock hold(lock_);
            whoIsThereRates_.push_back(asked);
        }
        // The host reads these fields by position, so their order and widths must not change.
        out.Begin(kZcp_SystemPacket, kZcpSystem_ShortSystemInfo, 0);
        out.WriteString(config_.texts[1].c_str());
        out.WriteUInt16(config_.definitionVersion);
        out.WriteString(config_.texts[4].c_str());
        out.WriteUInt32(line_->ListenRate());
        out.WriteUInt16(config_.numberB);
        out.Write(config_.valueC, 8);
        // With the clock switched off the field is still sent, as 0, which keeps the layout.
        const int64_t clock = config_.sendClock ? GetTimeUs() : 0;
        out.Write64(&clock);
        out.WriteUInt32(0);
        break;
    }
    case kZcpSystem_GetSystemInfo:
        out.Begin(kZcp_SystemPacket, kZcpSystem_SystemInfo, 0);
        for (const std::string& t : config_.texts) out.WriteString(t.c_str());
        out.WriteUInt16(config_.definitionVersion);
        break;
    case kZcpSystem_GetServiceList:
        out.Begin(kZcp_SystemPacket, kZcpSystem_ServiceList, 0);
        if (!config_.services.empty()) out.Write(config_.services.data(), uint32_t(config_.services.size()));
        break;
    default:
        return;
    }
    sender_.SendPacket(out);
}

// ---- commands and variables -----------------------------------------------------------

void SimInstrument::HandleCommand(ZcpPacket& packet) {
    const char* raw = packet.ReadStringInPlace();
    if (!raw) {
        sender_.SendError(kZcpErrInvalidResponse, "Invalid command packet.");
        return;
    }
    const std::string name = raw;
    // The subtype packs two things: the operation, masked out here, and the data kind that a Set
    // carries.
    const uint8_t operation = packet.Subtype() & kZcpCommand_CommandTypeMask;
    {
        platform::CriticalSectionLock hold(lock_);
        // Recorded before it is looked up, so commands that end as unknown are seen by tests too.
        commands_.push_back(SeenCommand{operation, name});
    }
    switch (operation) {
    case kZcpCommand_Command: {
        // The script comes first, so it can override the output-format commands and the services'
        // own. Only when those have declined as well is the command unknown.
        auto it = config_.commands.find(name);
        if (it == config_.commands.end()) {
            if (HandleOutFormat(name, packet)) return;
            for (auto& service : services_) {
                if (service->HandleCommand(name, packet, *this)) return;
            }
            sender_.SendUnknownCommand(name.c_str());
        } else if (it->second.isError) {
            sender_.SendError(it->second.code, it->second.text.c_str());
        } else {
            sender_.SendTextResult(it->second.text.c_str());
        }
        return;
    }
    case kZcpCommand_Get: {
        // Copied under the lock and sent after it, so the value stays whole even if a test removes
        // the variable meanwhile.
        SimVariable value;
        {
            platform::CriticalSectionLock hold(lock_);
            auto it = config_.variables.find(name);
            if (it != config_.variables.end()) {
                value = it->second;
            } else if (config_.sendClock && CompareTextNoCase(name.c_str(), "Time") == 0) {
                // The instrument's clock: the time now (local, as the host sets it),
                // unless a script or the host gave the variable a value.
                const int64_t now = LocalTimeUs();
                value.kind = kZtsTime64;
                value.bytes.resize(sizeof now);
                // Shifting puts the low byte first whatever the byte order of the machine this
                // runs on.
                for (size_t i = 0; i < sizeof now; ++i)
                    value.bytes[i] = uint8_t(uint64_t(now) >> (8 * i));
            } else {
                sender_.SendUnknownCommand(name.c_str());
                return;
            }
        }
        sender_.SendValue(name.c_str(), value.kind, value.bytes.data(), uint32_t(value.bytes.size()));
        return;
    }
    case kZcpCommand_Set: {
        SimVariable v;
        // The kind sits three bits up in the subtype: kind 8 arrives as 0x40 beside the operation.
        v.kind = (packet.Subtype() & kZcpCommand_CodeDataTypeMask) >> 3;
        v.bytes.assign(packet.Cursor(), packet.Cursor() + packet.Remaining());
        {
            platform::CriticalSectionLock hold(lock_);
            // Creates the variable if need be and replaces both kind and bytes; nothing is checked
            // against the old ones.
            config_.variables[name] = v;
            if (CompareTextNoCase(name.c_str(), "Time") == 0 && v.bytes.size() == 8) {
                int64_t set = 0;
                std::memcpy(&set, v.bytes.data(), sizeof set);
                // Kept as a difference, so the clock goes on running: a host that sets a time one
                // hour ahead leaves 3600000000 microseconds here. A "Time" of another size is
                // stored but does not move the clock.
                clockOffset_ = set - LocalTimeUs();
                ++clockSets_;
            }
        }
        sender_.SendResult(name.c_str(), 0, nullptr, 0, kZcpResult_OnePacket);
        return;
    }
    case kZcpCommand_SetEx: {
        uint16_t total = 0, used = 0, offset = 0, chunk = 0;
        // The chunk must be exactly the rest of the packet, end within used, and used within
        // total; this keeps the copy below inside the buffer. The end is summed in 32 bits, so
        // 65000 + 1000 counts as 66000 and not as 464.
        if (!packet.ReadUInt16(&total) || !packet.ReadUInt16(&used) || !packet.ReadUInt16(&offset) ||
            !packet.ReadUInt16(&chunk) || packet.Remaining() != chunk || used > total ||
            uint32_t(offset) + chunk > used) {
            sender_.SendError(ErrorId::ZcpInvalidDataFormat);
            return;
        }
        // Offset 0, another name or another total starts a new transfer with a zeroed buffer;
        // otherwise the chunk adds to the one under way.
        if (offset == 0 || name != setExName_ || setExData_.size() != total) {
            setExName_ = name;
            setExData_.assign(total, 0);
        }
        std::memcpy(setExData_.data() + offset, packet.Cursor(), chunk);
        {
            platform::CriticalSectionLock hold(lock_);
            setExChunks_.push_back(chunk);
            // The chunk that ends at used completes the variable, so it has to come last; earlier
            // gaps are not noticed and stay zero. With total 1000 and used 600, chunks of 400 and
            // 200 store 1000 bytes, the last 400 of them zero.
            if (uint32_t(offset) + chunk == used) {
                config_.variables[name] = SimVariable{kZcpKind_Custom, setExData_};
            }
        }
        sender_.SendResult(name.c_str(), 0, nullptr, 0, kZcpResult_OnePacket);
        return;
    }
    case kZcpCommand_GetVarInfo: {
        // An item the script gives ready encoded is sent as it is and goes before a structure of
        // the same name, which is encoded on request.
        auto encoded = config_.structureItems.find(name);
        if (encoded != config_.structureItems.end()) {
            const std::vector<uint8_t>& item = encoded->second;
            sender_.SendResult(name.c_str(), kZcpKind_ZtsInfo, item.data(), uint32_t(item.size()), kZcpResult_OnePacket);
            return;
        }
        auto it = config_.structures.find(name);
        if (it == config_.structures.end()) {
            sender_.SendUnknownCommand(name.c_str());
            return;
        }
        const std::vector<uint8_t> item = EncodeStructureItem(it->second);
        // An empty encoding means failure and is reported as an error, so the host does not take
        // it for a definition.
        if (item.empty()) {
            sender_.SendError(kZcpErrInvalidData, "Definition cannot be encoded.");
            return;
        }
        sender_.SendResult(name.c_str(), kZcpKind_ZtsInfo, item.data(), uint32_t(item.size()), kZcpResult_OnePacket);
        return;
    }
    default:
        sender_.SendUnknownCommand(name.c_str());
        return;
    }
}

// ---- baud-rate change -----------------------------------------------------------------

void SimInstrument::HandleBaud(ZcpPacket& packet) {
    switch (packet.Subtype()) {
    case kZcpBaud_SetRate: {
        uint32_t rate = 0;
        // A missing rate, rate 0 and the script's refused rates are all turned down with the error
        // text, and the line stays at its rate.
        if (!packet.ReadUInt32(&rate) || rate == 0 ||
            std::find(config_.refusedRates.begin(), config_.refusedRates.end(), rate) !=
                config_.refusedRates.end()) {
            ZcpPacket out;
            out.Begin(kZcp_IoPacket, kZcpBaud_Refused, 0);
            out.WriteString(ErrorText(ErrorId::ZcpBaudRefused));
            sender_.SendPacket(out);
            return;
        }
        // The answer still goes out at the old rate; then the instrument follows the
        // host to the new one and waits there for the echo and the accept.
        sender_.GetWriter()->Send(kZcp_IoPacket, kZcpBaud_Done, nullptr, 0);
        // Zero means no change is pending. Only the first request notes the rate, so going from
        // 9600 to 38400 and on to 115200 without an accept still falls back to 9600 on cancel.
        if (previousRate_ == 0) previousRate_ = line_->ListenRate();
        line_->SetListenRate(rate);
        return;
    }
    case kZcpBaud_Echo: {
        std::vector<uint8_t> echo(packet.Cursor(), packet.Cursor() + packet.Remaining());
        // Flips bits in the middle byte only: the echo keeps its length and arrives in a sound
        // frame, so the host finds the fault only by comparing the bytes.
        if (corruptEcho_.load() && !echo.empty()) echo[echo.size() / 2] ^= 0x5A;
        sender_.GetWriter()->Send(kZcp_IoPacket, kZcpBaud_Done, echo.data(), uint16_t(echo.size()));
        return;
    }
    case kZcpBaud_Accept:
        // Forgetting the old rate makes the new one stay; a cancel after this is acknowledged but
        // changes nothing.
        previousRate_ = 0;
        sender_.GetWriter()->Send(kZcp_IoPacket, kZcpBaud_Done, nullptr, 0);
        return;
    case kZcpBaud_Cancel:
        // Acknowledged before the line goes back, so the answer leaves at the rate the host asked
        // on.
        sender_.GetWriter()->Send(kZcp_IoPacket, kZcpBaud_Done, nullptr, 0);
        if (previousRate_ != 0) line_->SetListenRate(previousRate_);
        previousRate_ = 0;
        return;
    default:
        return;
    }
}

// ---- status channel -------------------------------------------------------------------

void SimInstrument::SendStatus(uint8_t subtype, const void* data, uint16_t size) {
    sender_.GetWriter()->Send(kZcp_StatusPacket, subtype, data, size);
}

// Takes the status commands a radio modem treats differently; false leaves the others to the
// common switch in HandleStatus.
bool SimInstrument::HandleRadioStatus(ZcpPacket& packet) {
    switch (packet.Subtype()) {
    case kZcpStatus_Command22:
        // The modem needs one more state query before the link stands.
        state_ = kRadioConnecting;
        connectingQueries_ = config_.radioConnectingQueries;
        SendStatus(kZcpStatus_Ack, nullptr, 0);
        return true;
    case kZcpStatus_Close:
        state_ = 1;
        SendStatus(kZcpStatus_Ack, nullptr, 0);
        return true;
    case kZcpStatus_QueryState:
        // The count gives the number of queries still answered as connecting: with 2, the first
        // two report connecting and the third connected. kRadioNeverLinks is not counted down, so
        // the link stays connecting.
        if (state_ == kRadioConnecting && connectingQueries_ != SimConfig::kRadioNeverLinks) {
            if (connectingQueries_ == 0) state_ = kRadioConnected;
            else --connectingQueries_;
        }
        SendStateRecord();
        return true;
    case kZcpStatus_SetState: {
        uint8_t power = 0;
        if (!packet.ReadUInt8(&power)) {
            SendStatus(kZcpStatus_Error, nullptr, 0);
            return true;
        }
        // On a radio modem this request sets the transmit power and leaves state_ alone; the
        // record sent back carries the new power in its last byte.
        config_.radioPower = power;
        SendStateRecord();
        return true;
    }
    default:
        return false;
    }
}

void SimInstrument::SendStateRecord() {
    // The record is 25 bytes: two of state, three 16-bit values, sixteen filler bytes and the
    // closing byte.
    std::vector<uint8_t> s = {state_, subState_};
    Put16(s, 10);
    Put16(s, 20);
    Put16(s, 30);
    for (int i = 0; i < 16; ++i) s.push_back(uint8_t(i));
    // A radio modem reports its transmit power where the result byte stands.
    s.push_back(config_.radioLink ? config_.radioPower : resultByte_);
    SendStatus(kZcpStatus_State, s.data(), uint16_t(s.size()));
}

void SimInstrument::HandleStatus(ZcpPacket& packet) {
    {
        platform::CriticalSectionLock hold(lock_);
        // The full payload is kept before anything is decided, so requests that go unanswered are
        // recorded as well.
        statusCommands_.push_back(
            {packet.Subtype(), std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Length())});
    }
    if (config_.radioLink && HandleRadioStatus(packet)) return;
    switch (packet.Subtype()) {
    case kZcpStatus_Command34:
        // A refusal is silence, not an error packet, so the host has to run into its own timeout.
        if (config_.faults.refusePairing) return;
        SendStatus(kZcpStatus_Ack, nullptr, 0);
        return;
    case kZcpStatus_Command22:
    case kZcpStatus_Close:
        SendStatus(kZcpStatus_Ack, nullptr, 0);
        return;
    case kZcpStatus_RequestEvents: {
        // Builds one event: eight bytes of header, the key low byte first, then the text with its
        // length. The length includes the terminating zero, so "early" is announced as 6 and the
        // whole event takes 24 bytes.
        const auto sendEvent = [this](const SimEvent& e) {
            std::vector<uint8_t> p = {1, 2};
            Put16(p, 7);
            Put16(p, e.durationMs);
            p.push_back(0);
            p.push_back(0);
            for (int i = 0; i < 8; ++i) p.push_back(uint8_t(e.key >> (8 * i)));
            Put16(p, uint16_t(e.text.size() + 1));
            p.insert(p.end(), e.text.begin(), e.text.end());
            p.push_back(0);
            SendStatus(kZcpStatus_Event, p.data(), uint16_t(p.size()));
        };
        // Sent ahead of the acknowledgement, so the host meets an event while it still waits for
        // the answer to its request.
        if (config_.faults.earlyEventKey != 0) sendEvent(SimEvent{config_.faults.earlyEventKey, "early"});
        SendStatus(kZcpStatus_Ack, nullptr, 0);
        // Counts the requests so far, this one included: an event with lists 2 appears in the
        // first two lists, one with 0 in every list.
        ++eventLists_;
        for (const SimEvent& e : config_.events)
            if (e.lists == 0 || eventLists_ <= e.lists) sendEvent(e);
        // Closes the list even when it held no events, so the host knows that nothing more is
        // coming.
        SendStatus(kZcpStatus_EventsEnd, nullptr, 0);
        return;
    }
    case kZcpStatus_QueryState: {
        // Without a radio link one query brings two packets, the state record and then the
        // fixed-size status, whose bytes after the fifth are zero.
        SendStateRecord();
        uint8_t status[kZcpStatusRecordSize] = {state_, subState_, 0x11, 0x22, 0x33};
        SendStatus(kZcpStatus_Status, status, sizeof status);
        return;
    }
    case kZcpStatus_RequestReport: {
        uint8_t kind = 0;
        // A request without a kind byte leaves 0 and still gets its report.
        packet.ReadUInt8(&kind);
        uint8_t report[kZcpStatusReportSize] = {kind, 0xA0, 0xA1, 0xA2};
        // Report 5 carries the battery voltage in millivolts at byte 10.
        if (kind == 5) {
            // Low byte first: 12600 mV is 0x3138 and goes out as 38 31.
            report[10] = uint8_t(config_.batteryMillivolts & 0xFF);
            report[11] = uint8_t(config_.batteryMillivolts >> 8);
        }
        SendStatus(kZcpStatus_Report, report, sizeof report);
        return;
    }
    case kZcpStatus_SetState: {
        uint8_t state = 0;
        // Without its byte the request is answered with an error, and both state and result byte
        // stay as they were.
        if (!packet.ReadUInt8(&state)) {
            SendStatus(kZcpStatus_Error, nullptr, 0);
            return;
        }
        state_ = state;
        // An accepted state clears the result of the one before; the record sent next shows the
        // host both.
        resultByte_ = 0;
        SendStateRecord();
        return;
    }
    default:
        return;
    }
}

}  // namespace sim

}  // namespace tessaro

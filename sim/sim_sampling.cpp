/*
 * Plays the instrument's sampling service from a small line-based script. The script parser builds
 * a configuration of sensors, streams with their record layouts, and faults keyed by command
 * subtype. The service then answers two kinds of request from it: binary sampling packets, which
 * drive a small state machine and get a status reply, and named commands, which return stream
 * descriptions and timing. One mutex guards the configuration, the state and the request records,
 * because the getters may be called from another thread than the one that handles packets. Within
 * a script, a "sub" line needs a "stream" line before it.
 */
#include "sim/sim_sampling.h"

#include <cstring>
#include <sstream>

#include "base/text.h"
#include "records/zdf_frame_writer.h"
#include "records/zts_types.h"

namespace tessaro {

namespace sim {

namespace {

// Passed as the flags of a sub-record declared "fixed"; records declared "table" and main records
// pass 0.
constexpr uint8_t kFixedRecordFlag = 0x80;

// Returns false in every case, so a parser can report and leave in one statement. The reason may
// be null when the caller doesn't want the text.
bool SamplingFail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

// Accepts plain decimal digits only, with no sign or spaces. The limit of nine digits keeps the
// result at 999999999 or less, so the sum can't overflow 32 bits. The output is left alone on
// failure.
bool ParseNumber(const std::string& s, uint32_t& out) {
    if (s.empty() || s.size() > 9) return false;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint32_t(c - '0');
    }
    out = v;
    return true;
}

// Takes the remainder of the line as free text: leading spaces go, inner ones stay. A line with
// nothing left gives an empty string.
std::string RestOf(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    const size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

// "<field>:<type>[*<count>]" words into the record's fields.
bool ParseFields(std::istringstream& in, SampleRecordInfo& record, std::string* reason) {
    std::string word;
    while (in >> word) {
        // The part before the colon is the field's name and must not be empty; the part after it
        // is the type with an optional count.
        const size_t colon = word.find(':');
        if (colon == std::string::npos || colon == 0)
            return SamplingFail(reason, "field <name>:<type>[*<count>]");
        std::string type = word.substr(colon + 1);
        uint32_t count = 1;
        const size_t star = type.find('*');
        if (star != std::string::npos) {
            // The count must fit the 16 bits that AddField is given, and a zero count is refused.
            // Without a star the field has one element.
            if (!ParseNumber(type.substr(star + 1), count) || count == 0 || count > 0xFFFF) {
                return SamplingFail(reason, "bad field count");
            }
            // Cuts the star and the count off, since the lookup below needs the bare type name.
            type.resize(star);
        }
        const uint8_t kind = ZtsKindFromName(type.c_str());
        if (!IsZtsScalarKind(kind))
            return SamplingFail(reason, "field type must be a number type: " + type);
        record.AddField(word.substr(0, colon).c_str(), "", kind, uint16_t(count));
    }
    // Done once, after the last field. A line without fields is accepted and leaves the record
    // empty.
    record.UpdateSizes();
    return true;
}

// Appends a string as the protocol carries it: a 16-bit little-endian length that includes the
// terminator, then the characters, then a zero byte. "abc" becomes 04 00 61 62 63 00.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    const uint16_t n = uint16_t(text.size() + 1);
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A lone 117/103 message with no closing error: the fault of a service that announces
// something and then falls silent (the frame writer sends messages only as a closed
// list).
void SendLoneMessage(SimInstrument& sim, const SimCommand& message) {
    std::vector<uint8_t> payload;
    // The code goes first, as four bytes with the lowest first, followed by the text with its
    // length.
    for (int i = 0; i < 4; ++i) payload.push_back(uint8_t(message.code >> (8 * i)));
    PutText(payload, message.text);
    sim.Writer().Send(kZcp_SamplingPacket, kSampling_Message, payload.data(), uint16_t(payload.size()));
}


}  // namespace

// Makes a pattern that tells a test which stream and which byte it is looking at. Stream 0 has a
// short block starting at 0x10 and a long one at 0x80, stream 1 starts at 0x20 and 0x81, and each
// following byte is one higher. The same stream number gives the same bytes on every call.
StreamTiming SimStreamTiming(uint16_t stream) {
    StreamTiming t;
    for (uint32_t i = 0; i < StreamTiming::kShortSize; ++i) t.shortBlock[i] = uint8_t(0x10 * (stream + 1) + i);
    for (uint32_t i = 0; i < StreamTiming::kLongSize; ++i) t.longBlock[i] = uint8_t(0x80 + stream + i);
    return t;
}

// ---- script -----------------------------------------------------------------------------

bool SimSamplingConfig::ApplyLine(const std::string& line, std::string* reason) {
    std::istringstream in(line);
    std::string word;
    // Blank lines and lines whose first word begins with # count as success.
    if (!(in >> word) || word[0] == '#') return true;
    uint32_t n = 0;
    if (word == "sensor") {
        while (in >> word) sensors.push_back(word);
        return true;
    }
    if (word == "stream") {
        std::string kind, name;
        in >> kind >> name;
        // The kind has to fit one byte, as GetSampleStreams reports it that way. A missing word
        // leaves its string empty and is caught here too.
        if (!ParseNumber(kind, n) || n > 255 || name.empty())
            return SamplingFail(reason, "stream <kind> <record> <fields>");
        SimStream stream;
        stream.kind = uint8_t(n);
        // Main table ids are spaced 16 apart: 1 for the first stream, 17 for the second, 33 for
        // the third.
        const uint16_t id = uint16_t(1 + 16 * streams.size());
        stream.info.main.Begin(id, name.c_str(), name.c_str(), 0, 0);
        if (!ParseFields(in, stream.info.main, reason)) return false;
        stream.info.UpdateSize();
        // The stream joins the list only after its fields have parsed, so a bad line adds no
        // stream. Its place in the list is the stream number that hosts use.
        streams.push_back(std::move(stream));
        return true;
    }
    if (word == "sub") {
        std::string which, id, name;
        in >> which >> id >> name;
        // A sub-record belongs to the stream declared last, so the order of the script's lines
        // decides where it goes.
        if (streams.empty()) return SamplingFail(reason, "sub before any stream");
        if ((which != "fixed" && which != "table") || !ParseNumber(id, n) || n > 0xFFFF || name.empty()) {
            return SamplingFail(reason, "sub fixed|table <table-id> <record> <fields>");
        }
        SampleInfo& info = streams.back().info;
        const bool fixed = which == "fixed";
        SampleRecordInfoArray& list = fixed ? info.fixedRecords : info.tables;
        list.emplace_back();
        // The main record's table id is handed over as the parent, where the main record itself
        // passes 0.
        list.back().Begin(uint16_t(n), name.c_str(), name.c_str(), info.main.tableId,
                          fixed ? kFixedRecordFlag : 0);
        if (!ParseFields(in, list.back(), reason)) return false;
        info.UpdateSize();
        return true;
    }
    if (word == "sampling") {
        std::string what, subtype;
        in >> what >> subtype;
        // Faults are keyed by the command's subtype, which is one byte in the packet.
        if (!ParseNumber(subtype, n) || n > 255)
            return SamplingFail(reason, "sampling <fault> <subtype>");
        const uint8_t s = uint8_t(n);
        if (what == "silent") {
            silent.insert(s);
        } else if (what == "short") {
            shortStatus.insert(s);
        } else if (what == "message" || what == "error") {
            std::string code;
            in >> code;
            SimCommand entry;
            if (!ParseNumber(code, entry.code))
                return SamplingFail(reason, "sampling " + what + " <subtype> <code> <text>");
            entry.isError = what == "error";
            entry.text = RestOf(in);
            // A subtype holds one error, and a later line replaces it, but its messages add up in
            // script order.
            if (entry.isError) {
                errors[s] = entry;
            } else {
                messages[s].push_back(entry);
            }
        } else {
            return SamplingFail(reason, "unknown sampling fault: " + what);
        }
        return true;
    }
    return SamplingFail(reason, "unknown line: " + word);
}

// Stops at the first line that fails, with the reason for that line; what earlier lines set up
// stays in place.
bool SimSamplingConfig::ApplyScript(const std::string& script, std::string* reason) {
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (!ApplyLine(line, reason)) return false;
    }
    return true;
}

// ---- service ----------------------------------------------------------------------------

SimSamplingService::SimSamplingService(SimSamplingConfig config) : config_(std::move(config)) {}

uint32_t SimSamplingService::Requests(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    // Looks up without inserting, so asking about a command that never came gives 0 and adds no
    // entry.
    auto it = requests_.find(name);
    return it == requests_.end() ? 0 : it->second;
}

std::vector<uint8_t> SimSamplingService::SamplingCommands() {
    std::lock_guard<std::mutex> hold(lock_);
    // Returns a copy made under the lock, so the caller can go through it while more packets
    // arrive.
    return samplingCommands_;
}

uint16_t SimSamplingService::State() {
    std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

std::vector<uint8_t> SimSamplingService::SetTiming(uint16_t stream) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = setTiming_.find(stream);
    // Empty means that the host has not set timing for this stream, as stored blocks always have
    // the full short size.
    return it == setTiming_.end() ? std::vector<uint8_t>() : it->second;
}

// Lets a test switch silence on or off for a subtype while the service is running; the next packet
// of that subtype follows the new setting.
void SimSamplingService::SetSilent(uint8_t subtype, bool on) {
    std::lock_guard<std::mutex> hold(lock_);
    if (on) {
        config_.silent.insert(subtype);
    } else {
        config_.silent.erase(subtype);
    }
}

// Writes the state and both stamps to the instrument's short info, lowest byte first, the same
// layout HandlePacket reads them from. The caller holds the lock.
void SimSamplingService::PublishState(SimInstrument& sim) {
    uint8_t valueC[8];
    for (int i = 0; i < 4; ++i) {
        valueC[i] = uint8_t(stamps_[0] >> (8 * i));
        valueC[4 + i] = uint8_t(stamps_[1] >> (8 * i));
    }
    sim.SetShortInfoState(state_, valueC);
}

bool SimSamplingService::StreamNumber(ZcpPacket& packet, uint16_t& stream) {
    stream = 0;
    // The subtype's data type bits must say that the argument is a word before it is read;
    // otherwise nothing is consumed. The result is false when there is no usable number, which
    // GetSampleInfo takes as "every stream" and the other callers as an error.
    return (packet.Subtype() & kZcpCommand_CodeDataTypeMask) >> 3 == kZcpKind_Word && packet.ReadUInt16(&stream);
}

bool SimSamplingService::HandlePacket(ZcpPacket& packet, SimInstrument& sim) {
    if (packet.Type() != kZcp_SamplingPacket) return false;
    // Held until the reply has been sent. The mutex isn't recursive, so the helpers called from
    // here must not use the public getters, which lock it again.
    std::lock_guard<std::mutex> hold(lock_);
    // The first sampling packet takes the starting state and stamps from the instrument's
    // configuration. From then on the service keeps its own state and doesn't read those values
    // again.
    if (!started_) {
        started_ = true;
        state_ = sim.Config().numberB;
        const uint8_t* c = sim.Config().valueC;
        stamps_[0] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
        stamps_[1] = uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24;
    }
    // Recorded before handling, so commands that are unknown, failing or left unanswered show up
    // in the list as well.
    samplingCommands_.push_back(packet.Subtype());
    HandleSampling(packet.Subtype(), packet, sim);
    return true;
}

// Ends in one of three ways: the scripted error, silence, or a status. An error wins over silence
// when a subtype has both.
void SimSamplingService::SendStatus(SimInstrument& sim, uint8_t subtype, uint8_t reply, uint32_t value) {
    auto messages = config_.messages.find(subtype);
    std::vector<SimCommand> list = messages == config_.messages.end() ? std::vector<SimCommand>() : messages->second;
    auto error = config_.errors.find(subtype);
    if (error != config_.errors.end()) {
        // The error has to be last, because the last entry is what closes the message list.
        list.push_back(error->second);
        std::vector<SamplingMessage> messagesAndError;
        for (const SimCommand& m : list) messagesAndError.push_back(SamplingMessage{m.code, m.text});
        ZdfFrameWriter(&sim.Link()).SendMessages(messagesAndError);
        return;
    }
    // Messages come only before a closing error, or before silence: a status reply
    // after a message is not what a host waits for.
    if (config_.silent.count(subtype)) {
        for (const SimCommand& m : list) SendLoneMessage(sim, m);
        return;
    }
    SamplingStatus status;
    status.state = state_;
    status.firstStamp = stamps_[0];
    status.secondStamp = stamps_[1];
    status.value = value;
    uint8_t bytes[SamplingStatus::kSize];
    status.Store(bytes);
    // The "short" fault sends the status one byte too small, to show how a host deals with a
    // truncated reply. The state has still changed as for a normal command.
    const uint16_t n = config_.shortStatus.count(subtype) ? SamplingStatus::kSize - 1 : SamplingStatus::kSize;
    sim.Writer().Send(kZcp_SamplingPacket, reply, bytes, n);
}

// Works in two passes: the first changes the state, the second picks the reply. Publishing between
// them means the short info already shows the new state when the host gets its answer.
void SimSamplingService::HandleSampling(uint8_t subtype, ZcpPacket& packet, SimInstrument& sim) {
    // A command scripted to fail or stay silent must leave the state as it was, or the host would
    // find sampling started by a command that was never confirmed.
    const bool failing = config_.errors.count(subtype) != 0 || config_.silent.count(subtype) != 0;
    uint16_t first = 0;
    uint32_t second = 0;
    switch (subtype) {
    case kSampling_Init:
        // Init only leads out of the unprepared state, so repeating it while sampling doesn't stop
        // the sampling.
        if (!failing && state_ == kSamplingState_NotPrepared) state_ = 1;
        break;
    case kSampling_Start:
    case kSampling_StartFlagged:
    case kSampling_StartStream:
    case kSampling_StartStreamFlagged:
    case kSampling_StartEx:
    case kSampling_StartExFlagged:
        // Start works from any state, without an Init before it.
        if (!failing) state_ = kSamplingState_Sampling;
        break;
    case kSampling_Stop:
        // Stop goes back to the state Init leads to, not to unprepared, so sampling can start
        // again directly. When nothing is sampling it changes nothing but still gets its status.
        if (!failing && state_ == kSamplingState_Sampling) state_ = 1;
        break;
    default:
        break;
    }
    PublishState(sim);
    switch (subtype) {
    case kSampling_Init:
    case kSampling_Start:
    case kSampling_StartFlagged:
    case kSampling_GetStatus:
    case kSampling_Stop:
    case kSampling_Command33:
        SendStatus(sim, subtype, kSampling_Status, 0);
        return;
    case kSampling_StartEx:
    case kSampling_StartExFlagged:
        // uint16 stream, uint32 sample limit, 8 timing bytes: the limit comes back.
        packet.ReadUInt16(&first);
        // The stream number is read first only to reach the limit behind it.
        packet.ReadUInt32(&second);
        SendStatus(sim, subtype, kSampling_StreamStatus, second);
        return;
    case kSampling_StartStream:
    case kSampling_StartStreamFlagged:
    case kSampling_Stream17:
    case kSampling_Stream18:
    case kSampling_Stream22:
    case kSampling_Stream24:
        packet.ReadUInt16(&first);
        // These commands get their stream number back as the status value.
        SendStatus(sim, subtype, kSampling_StreamStatus, first);
        return;
    case kSampling_Stream21:
        // This subtype gets no reply at all, not even a scripted error or message, since
        // SendStatus is never reached.
        return;
    default:
        ZdfFrameWriter(&sim.Link()).SendSamplingError(kZcpErrUnknownCommand, "Unknown sampling command.");
        return;
    }
}

bool SimSamplingService::HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) {
    static const char* const kNames[] = {"GetSensorStructures", "GetStreamTiming", "SetStreamTiming",
                                         "GetSampleStreams",    "GetSampleInfo",   "GetSampleStreamInfo"};
    bool ours = false;
    // TextDiffersNoCase is true for a difference, hence the negation. Names match whatever their
    // case, and a name outside the list returns false with the packet unread and nothing counted.
    for (const char* n : kNames) ours = ours || !TextDiffersNoCase(name.c_str(), n);
    if (!ours) return false;
    std::lock_guard<std::mutex> hold(lock_);
    // Counted before the arguments are checked, so refused requests are included.
    ++requests_[name];
    ZcpResponder& out = sim.Sender();
    const uint16_t streams = uint16_t(config_.streams.size());
    uint16_t stream = 0;

    if (!TextDiffersNoCase(name.c_str(), "GetSensorStructures")) {
        const uint16_t n = uint16_t(config_.sensors.size());
        const uint8_t count[2] = {uint8_t(n), uint8_t(n >> 8)};
        // The reply is a sequence: the count as first fragment, one string for each sensor, and
        // the count again as last fragment. With no sensors the two counts are still sent, so the
        // host sees a complete sequence.
        out.SendResult(nullptr, kZcpKind_Word, count, 2, kZcpResult_FirstFragment);
        for (const std::string& s : config_.sensors) {
            std::vector<uint8_t> text;
            PutText(text, s);
            out.SendResult(nullptr, kZcpKind_String, text.data(), uint32_t(text.size()), 0);
        }
        out.SendResult(nullptr, kZcpKind_Word, count, 2, kZcpResult_LastFragment);
    } else if (!TextDiffersNoCase(name.c_str(), "GetStreamTiming")) {
        // Stream 0 has timing even before the instrument lists streams.
        if (!StreamNumber(packet, stream) || (stream >= streams && stream != 0)) {
            out.SendError(kSamplingErrInvalidStream, kSamplingTextInvalidStream);
            return true;
        }
        const StreamTiming t = SimStreamTiming(stream);
        uint8_t bytes[StreamTiming::kShortSize + StreamTiming::kLongSize];
        // The short block is followed directly by the long one in a single result.
        std::memcpy(bytes, t.shortBlock, StreamTiming::kShortSize);
        std::memcpy(bytes + StreamTiming::kShortSize, t.longBlock, StreamTiming::kLongSize);
        out.SendResult(nullptr, kZcpKind_Custom, bytes, sizeof bytes, kZcpResult_OnePacket);
    } else if (!TextDiffersNoCase(name.c_str(), "SetStreamTiming")) {
        // The data is a stream number followed by exactly one short block; a byte more or less is
        // refused. The number isn't compared with the stream list.
        if (!packet.ReadUInt16(&stream) || packet.Remaining() != StreamTiming::kShortSize) {
            out.SendError(kZcpErrInvalidData, "Invalid data format.");
            return true;
        }
        setTiming_[stream].assign(packet.Cursor(), packet.Cursor() + StreamTiming::kShortSize);
        // An empty result is the confirmation. The stored bytes are there for SetTiming, while
        // GetStreamTiming goes on giving its pattern.
        out.SendResult(nullptr, 0, nullptr, 0, kZcpResult_OnePacket);
    } else if (!TextDiffersNoCase(name.c_str(), "GetSampleStreams")) {
        std::vector<uint8_t> kinds;
        // One byte for each stream, in list order, so the byte's position is the stream number to
        // ask for.
        for (const SimStream& s : config_.streams) kinds.push_back(s.kind);
        out.SendResult(nullptr, kZcpKind_Byte, kinds.data(), uint32_t(kinds.size()), kZcpResult_OnePacket);
    } else if (!TextDiffersNoCase(name.c_str(), "GetSampleInfo")) {
        // Holds pointers into the configuration instead of copies; they stay valid because the
        // lock is held until the list is sent.
        std::vector<const SampleRecordInfo*> records;
        const bool one = StreamNumber(packet, stream);
        if (one && stream >= streams) {
            out.SendError(kSamplingErrInvalidStream, kSamplingTextInvalidStream);
            return true;
        }
        for (uint16_t i = 0; i < streams; ++i) {
            // With a stream number only that stream is listed, without one all are. Each
            // contributes its main record, then the fixed ones, then the tables; two streams with
            // one table each give four records.
            if (one && i != stream) continue;
            const SampleInfo& info = config_.streams[i].info;
            records.push_back(&info.main);
            for (const SampleRecordInfo& r : info.fixedRecords) records.push_back(&r);
            for (const SampleRecordInfo& r : info.tables) records.push_back(&r);
        }
        ZdfFrameWriter(&sim.Link()).SendSampleInfoList(records.data(), uint32_t(records.size()));
    } else {  // GetSampleStreamInfo
        // Here the stream number is required, so with an empty stream list each request ends in
        // this error.
        if (!StreamNumber(packet, stream) || stream >= streams) {
            out.SendError(kSamplingErrInvalidStream, kSamplingTextInvalidStream);
            return true;
        }
        ZdfFrameWriter(&sim.Link()).WriteSampleInfo(config_.streams[stream].info);
    }
    return true;
}

}  // namespace sim

}  // namespace tessaro

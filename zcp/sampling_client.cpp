/*
 * Controls sampling on the instrument over two separate paths. Sampling commands go out as
 * sampling packets through Send, and WaitForStatus then takes the status, message or error packets
 * that come back. Descriptions of sensor structures and stream timing use named commands instead,
 * whose results arrive through WaitResult. Multi-packet answers are read strictly in order, so
 * nothing else may read from the same client in between. Failures are kept in lastError_ and told
 * to the status handler, except for instrument messages and errors that a caller's own message
 * handler receives.
 */
#include "zcp/sampling_client.h"

#include <cstring>

namespace tessaro {

namespace {

// ZTS type codes used as data types and result kinds.

constexpr char kBadStructures[] = "Invalid response to 'GetSensorStructures'.";
constexpr char kBadGet[] = "Invalid response to 'get' command.";
constexpr char kUnrecognizedGet[] = "'Get' failed: Unrecognized response";
constexpr char kBadTiming[] = "Invalid response.";

bool IsFirst(const ZcpPacket& packet) { return (packet.Subtype() & kZcpResult_FirstFragment) != 0; }
bool IsLast(const ZcpPacket& packet) { return (packet.Subtype() & kZcpResult_LastFragment) != 0; }

// Written byte by byte, lowest first, so neither the host's byte order nor the alignment of the
// target matters: 0x1234 is stored as 34 12.
void Put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* at) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Code and text of a 101 or 103 reply: code 0 when fewer than 4 bytes came, the text
// empty when its length runs past the payload.
void ReadCodeAndText(ZcpPacket& packet, uint32_t& code, std::string& text) {
    code = 0;
    text.clear();
    if (!packet.ReadUInt32(&code)) return;
    const char* carried = packet.ReadStringInPlace();
    if (carried) text = carried;
}

}  // namespace

// ---- records --------------------------------------------------------------------------

void SamplingStatus::Load(const uint8_t* bytes) {
    state = uint16_t(bytes[0] | bytes[1] << 8);
    firstStamp = Get32(bytes + offsetof(SamplingStatusLayout, firstStamp));
    secondStamp = Get32(bytes + offsetof(SamplingStatusLayout, secondStamp));
    value = Get32(bytes + offsetof(SamplingStatusLayout, value));
}

// The mirror of Load, with the same offsets. Bytes that the layout may leave between the fields
// are not written and keep what the caller's buffer held.
void SamplingStatus::Store(uint8_t* bytes) const {
    Put16(bytes, state);
    Put32(bytes + offsetof(SamplingStatusLayout, firstStamp), firstStamp);
    Put32(bytes + offsetof(SamplingStatusLayout, secondStamp), secondStamp);
    Put32(bytes + offsetof(SamplingStatusLayout, value), value);
}

// Turns a failed allocation into false, so that the caller can report it as an error code; the old
// data then stays as it was. Growing adds zero bytes.
bool SensorStructure::SetSize(uint16_t size) {
    try {
        data.resize(size);
    } catch (...) {
        return false;
    }
    return true;
}

// ---- errors ---------------------------------------------------------------------------

void SamplingClient::SetError(uint32_t code, const char* text) {
    // Codes whose second byte is zero are moved up by 0x200: 5 becomes 517 and 0 becomes 512,
    // while 514 (0x202) stays. The moved code is the one both stored and reported.
    if ((code & 0xFF00) == 0) code += 0x200;
    lastError_.Set(code, text);
    ReportStatusError(status_, lastError_.code, lastError_.text.c_str());
}

// Returns the packet, or null once the error has been recorded, so callers just return false on
// null.
ZcpPacket* SamplingClient::WaitResult(uint8_t kind, uint32_t milliseconds) {
    if (!client_) {
        SetError(kZcpErrSendFailed, "No instrument connection.");
        return nullptr;
    }
    ErrorEntry error;
    ZcpPacket* packet = client_->WaitForResult(kind, milliseconds, status_, &error);
    if (!packet) {
        // The wait's error is stored as it came, without the code shift that SetError makes.
        lastError_ = error;
        ReportStatusError(status_, lastError_.code, lastError_.text.c_str());
    }
    return packet;
}

// ---- sampling commands ----------------------------------------------------------------

bool SamplingClient::Send(uint8_t subtype, const void* data, uint16_t size, bool flush, bool forget) {
    IZcpWriter* writer = client_ ? client_->GetWriter() : nullptr;
    if (!writer) {
        SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    // Must come before the packet is sent, since flushing afterwards could throw away its answer.
    if (flush) client_->FlushReader();
    if (forget) client_->ForgetSystemInfoTime();
    if (!writer->Send(kZcp_SamplingPacket, subtype, data, size)) {
        SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    return true;
}

// Waits only if the packet was sent, so a send error is not followed by a timeout error that would
// replace it.
bool SamplingClient::Command(uint8_t subtype, const void* data, uint16_t size, bool flush, bool forget,
                             uint8_t wanted, SamplingStatus* out, IErrorHandler* messages) {
    return Send(subtype, data, size, flush, forget) && WaitForStatus(wanted, out, messages);
}

// Shared form of the stream commands that carry one 16-bit value and are answered by a stream
// status.
bool SamplingClient::StreamCommand(uint8_t subtype, uint16_t value, SamplingStatus* out) {
    uint8_t payload[2];
    Put16(payload, value);
    return Command(subtype, payload, sizeof payload, true, false, kSampling_StreamStatus, out, nullptr);
}

// Like the start commands, this leaves the reader unflushed and makes the client forget the system
// info time. It alone passes a message handler on from its caller.
bool SamplingClient::InitSampling(SamplingStatus* out, IErrorHandler* messages) {
    return Command(kSampling_Init, nullptr, 0, false, true, kSampling_Status, out, messages);
}

bool SamplingClient::StartSampling(bool flag, SamplingStatus* out) {
    return Command(flag ? kSampling_StartFlagged : kSampling_Start, nullptr, 0, false, true,
                   kSampling_Status, out, nullptr);
}

bool SamplingClient::StartStream(uint16_t value, bool flag, SamplingStatus* out) {
    uint8_t payload[2];
    Put16(payload, value);
    return Command(flag ? kSampling_StartStreamFlagged : kSampling_StartStream, payload, sizeof payload,
                   false, true, kSampling_StreamStatus, out, nullptr);
}

bool SamplingClient::StartSamplingEx(uint16_t stream, uint32_t limit, const uint8_t timing[8], bool flag,
                                     SamplingStatus* out) {
    // Built per call, so that clients on different threads share nothing.
    uint8_t payload[14];
    // The payload is packed without gaps: stream number in bytes 0 to 1, limit in 2 to 5 and
    // timing in 6 to 13. The array size in the parameter is not enforced by the language, so the
    // caller must supply 8 readable bytes.
    Put16(payload, stream);
    Put32(payload + 2, limit);
    std::memcpy(payload + 6, timing, 8);
    return Command(flag ? kSampling_StartExFlagged : kSampling_StartEx, payload, sizeof payload, false,
                   true, kSampling_StreamStatus, out, nullptr);
}

bool SamplingClient::StreamCommand17(uint16_t value, SamplingStatus* out) {
    return StreamCommand(kSampling_Stream17, value, out);
}

bool SamplingClient::StreamCommand18(uint16_t value, SamplingStatus* out) {
    return StreamCommand(kSampling_Stream18, value, out);
}

bool SamplingClient::StreamCommand21(uint16_t value) {
    uint8_t payload[2];
    Put16(payload, value);
    if (!Send(kSampling_Stream21, payload, sizeof payload, true, false)) return false;
    // No answer is awaited, so the packet is pushed out here. The writer exists, because Send has
    // just used it.
    client_->GetWriter()->Flush();
    return true;
}

bool SamplingClient::StreamCommand22(uint16_t value, uint32_t second, SamplingStatus* out) {
    uint8_t payload[6];
    Put16(payload, value);
    Put32(payload + 2, second);
    return Command(kSampling_Stream22, payload, sizeof payload, true, false, kSampling_StreamStatus, out,
                   nullptr);
}

bool SamplingClient::GetStatus(SamplingStatus* out) {
    return Command(kSampling_GetStatus, nullptr, 0, true, false, kSampling_Status, out, nullptr);
}

bool SamplingClient::StreamCommand24(uint16_t value, SamplingStatus* out) {
    return StreamCommand(kSampling_Stream24, value, out);
}

// Flushes the reader, unlike the start commands, so that the status read next is not one already
// waiting there. Like them, it makes the client forget the system info time.
bool SamplingClient::StopSampling(SamplingStatus* out) {
    return Command(kSampling_Stop, nullptr, 0, true, true, kSampling_Status, out, nullptr);
}

bool SamplingClient::SamplingCommand33(SamplingStatus* out) {
    return Command(kSampling_Command33, nullptr, 0, true, false, kSampling_Status, out, nullptr);
}

// Succeeds only if the very first sampling packet has the wanted subtype. Otherwise messages are
// passed on until an error packet, some other packet or silence ends the wait, and the result is
// false.
bool SamplingClient::WaitForStatus(uint8_t wanted, SamplingStatus* out, IErrorHandler* messages) {
    ZcpPacket* packet = client_ ? client_->WaitForPacket(kZcp_SamplingPacket, statusFirstMs_, nullptr) : nullptr;
    if (packet && packet->Subtype() == wanted) {
        // A caller that passes no output needs only the subtype, so the payload length is then not
        // checked.
        if (out && (wanted == kSampling_Status || wanted == kSampling_StreamStatus)) {
            if (packet->Remaining() < SamplingStatus::kSize) {
                SetError(kZcpErrInvalidResponse,
                         wanted == kSampling_Status ? kSamplingTextBadStatus : kSamplingTextBadStreamStatus);
                return false;
            }
            // Load reads straight from the packet's memory, which is why the length check has to
            // come first.
            out->Load(packet->Cursor());
        }
        return true;
    }
    uint32_t code = 0;
    std::string text;
    // Once a message has come, even a packet of the wanted subtype no longer counts as success: it
    // falls through to the timeout error below.
    for (;;) {
        if (packet && packet->Subtype() == kSampling_Message) {
            ReadCodeAndText(*packet, code, text);
            if (messages) {
                messages->ReportError(code, text.c_str());
            } else {
                SetError(code, text.c_str());
            }
            // After a message only further messages or the closing error are expected.
            packet = client_->WaitForPacket(kZcp_SamplingPacket, statusNextMs_, nullptr);
            continue;
        }
        if (packet && packet->Subtype() == kSampling_Error) {
            ReadCodeAndText(*packet, code, text);
            // With a handler given, the error goes to it alone and lastError_ keeps its earlier
            // value.
            if (messages) {
                messages->ReportError(code, text.c_str());
            } else {
                SetError(code, text.c_str());
            }
            return false;
        }
        // Reached both when no packet came and when one came with a subtype not handled above;
        // either is reported as a timeout.
        SetError(kZcpErrTimeout, kSamplingTextStatusTimeout);
        return false;
    }
}

// ---- description queries --------------------------------------------------------------

bool SamplingClient::GetSensorStructures(SensorStructureList& list) {
    if (!client_ || !client_->SendCommand("GetSensorStructures")) {
        SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    ZcpPacket* packet = WaitResult(0, kResultWaitMs);
    if (!packet) return false;
    uint16_t count = 0;
    if (ZcpResultKind(packet->Subtype()) != kZcpKind_Word || !IsFirst(*packet) ||
        !packet->ReadUInt16(&count)) {
        SetError(kZcpErrInvalidResponse, kBadStructures);
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        packet = WaitResult(0, kResultWaitMs);
        if (!packet) return false;
        // A string packet marked as last is refused, since the closing count must still follow.
        if (ZcpResultKind(packet->Subtype()) != kZcpKind_String || IsLast(*packet)) {
            SetError(kZcpErrInvalidResponse, kBadStructures);
            return false;
        }
        // The count is one of packets, not names: a packet may hold several names, and each
        // becomes its own entry.
        while (packet->Remaining() > 0) {
            const char* name = packet->ReadStringInPlace();
            if (!name) {
                SetError(kZcpErrInvalidResponse, kBadStructures);
                return false;
            }
            list.push_back(SensorStructure{name, {}});
        }
    }
    packet = WaitResult(0, kResultWaitMs);
    if (!packet) return false;
    uint16_t repeated = 0;
    // The repeated count confirms that both sides agree on the series: after a count of 2, only a
    // closing word of 2 is accepted.
    if (ZcpResultKind(packet->Subtype()) != kZcpKind_Word || !IsLast(*packet) ||
        !packet->ReadUInt16(&repeated) || repeated != count) {
        SetError(kZcpErrInvalidResponse, kBadStructures);
        return false;
    }
    return true;
}

// Reads the answer to a get command that the caller has already sent. The value comes either whole
// in one custom packet or as a header followed by chunks.
bool SamplingClient::GetStructureData(SensorStructure& structure) {
    ZcpPacket* packet = WaitResult(0, kResultWaitMs);
    if (!packet) return false;
    // Reading the name also moves the packet's cursor to the value behind it.
    if (!(packet->Subtype() & kZcpResult_Named) || !packet->ReadStringInPlace()) {
        SetError(kZcpErrInvalidResponse, kUnrecognizedGet);
        return false;
    }
    const uint8_t kind = ZcpResultKind(packet->Subtype());
    if (kind == kZcpKind_Custom) {
        const uint32_t n = packet->Remaining();
        if (!structure.SetSize(uint16_t(n))) {
            SetError(kSamplingErrNoMemory, "");
            return false;
        }
        if (n > 0 && !packet->Read(structure.data.data(), n)) {
            SetError(kZcpErrInvalidResponse, kUnrecognizedGet);
            return false;
        }
        return true;
    }
    if (kind != 0 || IsLast(*packet)) {
        SetError(kZcpErrInvalidResponse, kBadGet);
        return false;
    }
    // A chunked value: total size, used size and data type, then chunks up to the last.
    uint16_t total = 0, used = 0;
    uint8_t type = 0;
    // The header is exactly five bytes. Requiring used to be no larger than total is what keeps
    // the chunk copies below inside the buffer.
    if (!packet->ReadUInt16(&total) || !packet->ReadUInt16(&used) || !packet->ReadUInt8(&type) ||
        used > total || type != kZcpKind_Custom || packet->Remaining() != 0) {
        SetError(kZcpErrInvalidResponse, kBadGet);
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        // Filled with zeros, so the bytes between the used and the total size are defined: with
        // total 16 and used 10, the last six stay zero.
        bytes.assign(total, 0);
    } catch (...) {
        SetError(kSamplingErrNoMemory, "");
        return false;
    }
    // Doubles as the write offset of the next chunk. With used 10, chunks of 6 and 4 bytes land at
    // offsets 0 and 6; chunks of 6 and 6 count to 12, the second is not copied, and the check
    // after the loop fails.
    uint32_t counted = 0;
    bool last = false;
    while (!last) {
        packet = WaitResult(0, kResultWaitMs);
        if (!packet) return false;
        // Chunks carry neither a kind nor the first-fragment mark; a packet with either does not
        // belong to this series.
        if (packet->Subtype() & (kZcpResult_KindMask | kZcpResult_FirstFragment)) {
            SetError(kZcpErrInvalidResponse, kBadGet);
            return false;
        }
        const uint32_t n = packet->Remaining();
        // Bytes beyond the used size are counted but not kept.
        if (counted + n <= used) packet->Read(bytes.data() + counted, n);
        counted += n;
        last = IsLast(*packet);
    }
    if (counted != used) {
        SetError(kZcpErrInvalidResponse, kBadGet);
        return false;
    }
    // Handed over only when the whole series is good, so a failed chunked read leaves the
    // structure's earlier data alone.
    structure.data = std::move(bytes);
    return true;
}

// Collects all names first and then fetches the data one structure at a time. Each answer is read
// completely before the next get goes out, because GetStructureData does not match answers to
// structures by name. On failure the list may be partly filled.
bool SamplingClient::ReadSensorStructures(SensorStructureList& list) {
    list.clear();
    if (!GetSensorStructures(list)) return false;
    for (SensorStructure& structure : list) {
        if (!client_->SendGet(structure.name.c_str())) {
            SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
            return false;
        }
        if (!GetStructureData(structure)) return false;
    }
    return true;
}

bool SamplingClient::GetStreamTiming(uint16_t stream, StreamTiming& timing) {
    uint8_t number[2];
    Put16(number, stream);
    if (!client_ || !client_->SendDataCommand("GetStreamTiming", kZcpKind_Word, number, sizeof number)) {
        SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    ZcpPacket* packet = WaitResult(kZcpKind_Custom, kResultWaitMs);
    if (!packet) return false;
    // The short block comes before the long one in the packet. If only the second read fails, the
    // short block has already been overwritten, so the timing is valid only when the call returns
    // true.
    if (!packet->Read(timing.shortBlock, StreamTiming::kShortSize) ||
        !packet->Read(timing.longBlock, StreamTiming::kLongSize)) {
        SetError(kZcpErrInvalidResponse, kBadTiming);
        return false;
    }
    return true;
}

bool SamplingClient::SetStreamTiming(uint16_t stream, const uint8_t timing[8]) {
    // The stream number is followed directly by the short timing block; the long block that
    // GetStreamTiming reads is not sent.
    uint8_t payload[2 + StreamTiming::kShortSize];
    Put16(payload, stream);
    std::memcpy(payload + 2, timing, StreamTiming::kShortSize);
    if (!client_ || !client_->SendDataCommand("SetStreamTiming", kZcpKind_Custom, payload, sizeof payload)) {
        SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    // Any successful result counts as acceptance; its content is not read.
    return WaitResult(0, kResultWaitMs) != nullptr;
}

bool SamplingClient::GetSampleStreamKinds(std::vector<uint8_t>& kinds) {
    if (!client_ || !client_->SendCommand("GetSampleStreams")) {
        SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    ZcpPacket* packet = WaitResult(kZcpKind_Byte, kResultWaitMs);
    if (!packet) return false;
    // Each remaining byte is one stream's kind. An empty payload gives an empty list and still
    // counts as success.
    kinds.assign(packet->Cursor(), packet->Cursor() + packet->Remaining());
    return true;
}

}  // namespace tessaro

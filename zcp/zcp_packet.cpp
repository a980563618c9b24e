/*
 * Builds and parses a packet's payload through one cursor. The data sits in the caller's initial
 * block, in the packet's own grown room or, after Refer, in foreign bytes read in place. Writes go
 * through Reserve, which may move the data to larger own room, so pointers into the payload may
 * not survive a write. Begin starts a build, Refer or Rewind a read; reads answer false or null
 * when the payload is too short.
 */
#include "zcp/zcp_packet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/text.h"

namespace tessaro {

ZcpPacket::ZcpPacket(uint8_t* initialBuffer, uint32_t initialSize)
    : initial_(initialBuffer), initialSize_(initialBuffer ? initialSize : 0), data_(initialBuffer) {}

void ZcpPacket::Begin(uint8_t type, uint8_t subtype, uint32_t sizeHint) {
    type_ = type;
    subtype_ = subtype;
    external_ = false;
    time_ = 0;
    if (initial_) {
        // Grown room is given back; the packet builds in its initial block again.
        std::vector<uint8_t>().swap(grown_);
        data_ = initial_;
        end_ = initialSize_;
    } else {
        // Without an initial block the grown room is kept, so a packet that is
        // reused for every received packet only grows when a larger one arrives.
        data_ = grown_.data();
        end_ = static_cast<uint32_t>(grown_.size());
    }
    cursor_ = 0;
    Reserve(sizeHint);
    // The hint becomes the length that Rewind restores; later writes move only the cursor, so a
    // different length needs SetLength.
    length_ = static_cast<uint16_t>(sizeHint);
}

void ZcpPacket::BeginCommand(uint8_t operation, uint8_t dataType, const char* name) {
    // The data type counts in steps of 8 above the operation's bits; capped at 15 it adds at most
    // 120, which still fits the byte.
    if (dataType > 15) dataType = 15;
    Begin(kZcp_CommandPacket, static_cast<uint8_t>((operation & kZcpCommand_CommandTypeMask) + 8 * dataType), 0);
    WriteString(name);
}

uint32_t ZcpPacket::Capacity() const {
    // Foreign bytes count as no room, so a write or SetLength copies them first instead of
    // changing their owner's memory.
    if (external_) return 0;
    if (data_ && data_ == initial_) return initialSize_;
    return static_cast<uint32_t>(grown_.size());
}

void ZcpPacket::GrowTo(uint32_t size, uint32_t keep) {
    if (!external_ && !grown_.empty() && data_ == grown_.data()) {
        grown_.resize(size);
    } else {
        // First growth, or a packet that referred to foreign bytes: copy what is kept
        // into room of our own.
        std::vector<uint8_t> room(size);
        // Copied before the swap, because data_ may still point into the old room. Only the first
        // keep bytes survive; the rest of the new room is zero.
        if (keep && data_) std::memcpy(room.data(), data_, keep);
        grown_.swap(room);
    }
    external_ = false;
    data_ = grown_.data();
}

void ZcpPacket::Reserve(uint32_t n) {
    const uint32_t capacity = Capacity();
    if (!external_ && capacity - std::min(cursor_, capacity) >= n) return;
    const uint32_t written = cursor_;
    // Growing by at least 100 bytes spares small writes a reallocation each: with 10 bytes written
    // in a 16-byte block, 8 more give max(116, 18) = 116, and 200 more give max(116, 210) = 210.
    const uint32_t newSize = std::max(capacity + 100, written + n);
    GrowTo(newSize, written);
    end_ = newSize;
}

void ZcpPacket::Write(const void* bytes, uint32_t n) {
    if (n == 0) return;
    // Reserve comes first because it may move the data; for the same reason the source must not
    // lie in this packet's own room.
    Reserve(n);
    std::memcpy(Writable() + cursor_, bytes, n);
    cursor_ += n;
}

void ZcpPacket::WriteUInt8(uint8_t v) { Write(&v, 1); }

void ZcpPacket::WriteUInt16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Write(b, 2);
}

void ZcpPacket::WriteUInt32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Write(b, 4);
}

void ZcpPacket::Write64(const void* eightBytes) { Write(eightBytes, 8); }

void ZcpPacket::WriteString(const char* text) {
    const size_t chars = text ? std::strlen(text) : 0;
    // The count includes the terminating zero, and the cut at 65534 characters keeps it within 16
    // bits. "AB" goes out as 03 00 41 42 00; null goes out like an empty string, as 01 00 00.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(chars, 0xFFFE)) + 1;
    Reserve(count + 2);
    WriteUInt16(static_cast<uint16_t>(count));
    if (count > 1) Write(text, count - 1);
    WriteUInt8(0);
}

void ZcpPacket::SetLength(uint32_t n) {
    // Foreign bytes are copied even when shrinking. What to keep then comes from length_, since
    // Capacity answers 0 for them and nothing would survive.
    if (external_ || n > Capacity()) GrowTo(n, std::min<uint32_t>(n, external_ ? length_ : Capacity()));
    end_ = n;
    if (cursor_ > end_) cursor_ = end_;
    length_ = static_cast<uint16_t>(n);
}

// Only the pointer is kept, so the bytes must outlive every read. The packet's own room stays as
// it is until a later Begin or growth.
void ZcpPacket::Refer(uint8_t type, uint8_t subtype, const uint8_t* data, uint16_t length, int64_t time) {
    external_ = true;
    type_ = type;
    subtype_ = subtype;
    data_ = data;
    length_ = length;
    time_ = time;
    cursor_ = 0;
    end_ = length;
}

void ZcpPacket::Rewind() {
    cursor_ = 0;
    end_ = length_;
}

bool ZcpPacket::Read(void* out, uint32_t n) {
    // A short payload leaves both the output and the cursor as they were.
    if (Remaining() < n) return false;
    if (n) std::memcpy(out, data_ + cursor_, n);
    cursor_ += n;
    return true;
}

bool ZcpPacket::ReadUInt8(uint8_t* out) { return Read(out, 1); }

bool ZcpPacket::ReadUInt16(uint16_t* out) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    *out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ZcpPacket::ReadInt16(int16_t* out) {
    uint16_t v;
    if (!ReadUInt16(&v)) return false;
    *out = static_cast<int16_t>(v);
    return true;
}

bool ZcpPacket::ReadUInt32(uint32_t* out) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    *out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ZcpPacket::ReadInt32(int32_t* out) {
    uint32_t v;
    if (!ReadUInt32(&v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool ZcpPacket::Read64(void* eightBytes) { return Read(eightBytes, 8); }

// Skipping too far stops at the end without a report; the next read of a byte then fails.
void ZcpPacket::Skip(uint32_t n) { cursor_ += std::min(n, Remaining()); }

// The result points into the payload, so it lasts only until the packet is built anew or the
// foreign bytes go away.
const char* ZcpPacket::ReadStringInPlace() {
    const uint32_t start = cursor_;
    uint16_t count;
    if (!ReadUInt16(&count)) return nullptr;
    if (count > Remaining()) return nullptr;
    if (count == 0) return "";
    const char* chars = reinterpret_cast<const char*>(data_ + cursor_);
    // Callers use the result as a C string: a count whose last byte is not the
    // terminating zero would let them read past the payload.
    if (chars[count - 1] != 0) {
        cursor_ = start;
        return nullptr;
    }
    cursor_ += count;
    return chars;
}

bool ZcpPacket::ReadString(char*& text) {
    uint16_t count;
    if (!ReadUInt16(&count)) return false;
    if (count > Remaining()) return false;
    // Copied with a terminator of its own, so a string without its zero is still safe.
    const std::string chars(reinterpret_cast<const char*>(data_ + cursor_), count);
    AssignText(text, chars.c_str());
    cursor_ += count;
    return true;
}

bool ZcpPacket::ReadString(std::string& text) {
    uint16_t count;
    if (!ReadUInt16(&count)) return false;
    if (count > Remaining()) return false;
    const char* chars = reinterpret_cast<const char*>(data_ + cursor_);
    size_t n = 0;
    while (n < count && chars[n] != 0) ++n;
    text.assign(chars, n);
    // The cursor passes all counted bytes even when a zero ended the text early: a count of 5 over
    // "AB", a zero and "xy" gives "AB" and moves on by 5.
    cursor_ += count;
    return true;
}

bool ZcpPacket::ReadStringInto(char* buffer, uint32_t room) {
    uint16_t count;
    if (!ReadUInt16(&count)) return false;
    if (count > Remaining()) return false;
    if (room == 0) {
        cursor_ += count;
        return true;
    }
    const uint32_t copy = std::min<uint32_t>(count, room);
    // With nothing to copy, buffer[copy - 1] would lie before the buffer, so the empty string is
    // stored here.
    if (copy == 0) {
        buffer[0] = 0;
        return true;
    }
    std::memcpy(buffer, data_ + cursor_, copy);
    // The last copied byte gives way to the zero: "Hello" with count 6 and room 4 becomes "Hel".
    buffer[copy - 1] = 0;
    cursor_ += count;
    return true;
}

// Null for a type without a name, so callers must test before printing. The trailing tabs belong
// to the text and matter in comparisons.
const char* ZcpPacketTypeName(uint8_t type) {
    switch (type) {
        case 0: return "kZcp_UnknownPacket\t";
        case 1: return "kZcp_SystemPacket\t";
        case 2: return "kZcp_CommandPacket\t";
        case 3: return "kZcp_ResultPacket\t";
        case 4: return "kZcp_UnexpectedMessage\t";
        case 5: return "kZcp_DebugMessage\t";
        case 6: return "kZcp_AsciiPacket\t";
        case 7: return "kZcp_RawBinaryPacket\t";
        case 9: return "kZcp_IoPacket\t\t";
        case 21: return "kZcp_IoPacket";
        case 22: return "kZcp_ModbusPacket";
        default: return nullptr;
    }
}

const char* ZcpPacketSubtypeName(uint8_t type, uint8_t subtype) {
    static const char* const kSystem[] = {"--",
                                          "kZcpSystem_WhoIsThere",
                                          "kZcpSystem_ShortSystemInfo",
                                          "kZcpSystem_GetSystemInfo",
                                          "kZcpSystem_SystemInfo",
                                          "kZcpSystem_GetServiceList",
                                          "kZcpSystem_ServiceList"};
    static const char* const kCommand[] = {"kZcpCommand_Command", "kZcpCommand_GetVarInfo", "kZcpCommand_Get",
                                           "kZcpCommand_Set",     "kZcpCommand_SetEx",      "--",
                                           "--",                  "kZcpCommand_CommandTypeMask"};
    switch (type) {
        case 0: return "kZcp_UnknownPacket";
        case 1: return subtype <= 6 ? kSystem[subtype] : "?? sybtype";
        case 2:
            // Values from 8 up are not split into operation and data type; only the mask itself
            // has a name.
            if (subtype < 8) return kCommand[subtype];
            return subtype == kZcpCommand_CodeDataTypeMask ? "kZcpCommand_CodeDataTypeMask" : "?? subtype";
        case 3: case 4: case 5: case 6: case 7: case 9: case 21: case 22: return "???";
        default: return "??? (default)";
    }
}

}  // namespace tessaro

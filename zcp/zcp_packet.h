// One ZCP packet: a packet type, a subtype and a payload of up to 65535 bytes, with a
// cursor that writes while the packet is built and reads once it was received.
// A packet belongs to one thread at a time; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// Packet types.
inline constexpr uint8_t kZcp_UnknownPacket = 0;  // also "any type" in waits
inline constexpr uint8_t kZcp_SystemPacket = 1;
inline constexpr uint8_t kZcp_CommandPacket = 2;
inline constexpr uint8_t kZcp_ResultPacket = 3;
inline constexpr uint8_t kZcp_UnexpectedMessage = 4;
inline constexpr uint8_t kZcp_DebugMessage = 5;
inline constexpr uint8_t kZcp_AsciiPacket = 6;      // a text line, never framed
inline constexpr uint8_t kZcp_RawBinaryPacket = 7;  // raw bytes, never framed
inline constexpr uint8_t kZcp_IoPacket = 9;         // baud-rate change
inline constexpr uint8_t kZcp_ModbusPacket = 22;
inline constexpr uint8_t kZdfFramePacketType = 118;  // sample data frames

// Subtype of type 7 with which the decoder reports the bytes it threw away.
inline constexpr uint8_t kZcpRaw_Discarded = 255;

// System subtypes (type 1).
inline constexpr uint8_t kZcpSystem_WhoIsThere = 1;
inline constexpr uint8_t kZcpSystem_ShortSystemInfo = 2;
inline constexpr uint8_t kZcpSystem_GetSystemInfo = 3;
inline constexpr uint8_t kZcpSystem_SystemInfo = 4;
inline constexpr uint8_t kZcpSystem_GetServiceList = 5;
inline constexpr uint8_t kZcpSystem_ServiceList = 6;

// Command subtypes (type 2): operation in the low three bits, the payload's data type
// (a ZTS type code 0..15) in the next four.
inline constexpr uint8_t kZcpCommand_Command = 0;
inline constexpr uint8_t kZcpCommand_GetVarInfo = 1;
inline constexpr uint8_t kZcpCommand_Get = 2;
inline constexpr uint8_t kZcpCommand_Set = 3;
inline constexpr uint8_t kZcpCommand_SetEx = 4;
inline constexpr uint8_t kZcpCommand_CommandTypeMask = 0x07;
inline constexpr uint8_t kZcpCommand_CodeDataTypeMask = 0x78;

// Result subtype bits (type 3).
inline constexpr uint8_t kZcpResult_Error = 0x01;
inline constexpr uint8_t kZcpResult_ErrorUnknownCommand = 0x02;  // with kZcpResult_Error
inline constexpr uint8_t kZcpResult_ErrorHasCode = 0x04;         // with kZcpResult_Error
inline constexpr uint8_t kZcpResult_Named = 0x02;                // a value preceded by its name
inline constexpr uint8_t kZcpResult_KindShift = 2;
inline constexpr uint8_t kZcpResult_KindMask = 0x3C;
inline constexpr uint8_t kZcpResult_FirstFragment = 0x40;
inline constexpr uint8_t kZcpResult_LastFragment = 0x80;
// A whole value in one result.
inline constexpr uint8_t kZcpResult_OnePacket = kZcpResult_FirstFragment | kZcpResult_LastFragment;

// Kinds of a result's value: the ZTS kind numbers of the records library, named here so
// that the protocol code needs no records.
inline constexpr uint8_t kZcpKind_String = 1;
inline constexpr uint8_t kZcpKind_Byte = 4;
inline constexpr uint8_t kZcpKind_Word = 6;
inline constexpr uint8_t kZcpKind_Dword = 8;
inline constexpr uint8_t kZcpKind_Qword = 10;
inline constexpr uint8_t kZcpKind_Time64 = 13;
inline constexpr uint8_t kZcpKind_ZtsInfo = 14;
inline constexpr uint8_t kZcpKind_Custom = 15;
// The value kind a result's subtype carries (one of kZcpKind_...).
inline constexpr uint8_t ZcpResultKind(uint8_t subtype) {
    return uint8_t((subtype & kZcpResult_KindMask) >> kZcpResult_KindShift);
}
// The subtype of a result of the kind (a kind above 15 goes out as 15), fragment flags
// and name bit.
inline constexpr uint8_t ZcpResultSubtype(uint8_t kind, uint8_t flags, bool named) {
    return uint8_t(((kind > 15 ? 15 : kind) << kZcpResult_KindShift) | flags |
                   (named ? kZcpResult_Named : 0));
}
// Values below this size go in one result or one Set; larger ones in pieces this big.
inline constexpr uint32_t kZcpFragmentSize = 4096;

class ZcpPacket {
public:
    ZcpPacket() = default;
    // The packet builds in the given block until it needs more room (not owned).
    ZcpPacket(uint8_t* initialBuffer, uint32_t initialSize);
    ZcpPacket(const ZcpPacket&) = delete;
    ZcpPacket& operator=(const ZcpPacket&) = delete;

    // --- building (the cursor is the write position) ---
    // Starts a packet: returns to the initial buffer, reserves sizeHint bytes and
    // declares that length.
    void Begin(uint8_t type, uint8_t subtype, uint32_t sizeHint);
    // A command packet: type 2, subtype operation + 8 x data type, then the name string.
    void BeginCommand(uint8_t operation, uint8_t dataType, const char* name);
    // Makes room for n more bytes behind the cursor.
    void Reserve(uint32_t n);
    void Write(const void* bytes, uint32_t n);
    void WriteUInt8(uint8_t v);
    void WriteUInt16(uint16_t v);
    void WriteUInt32(uint32_t v);
    void Write64(const void* eightBytes);
    // uint16 count (characters + 1), the characters, a zero byte. Null writes "".
    void WriteString(const char* text);
    // The number of bytes written: what is sent.
    uint32_t WrittenSize() const { return cursor_; }
    // Declares n payload bytes readable from the data, growing the room when needed.
    void SetLength(uint32_t n);

    // Points the packet at bytes it neither owns nor frees (a receive buffer, a
    // caller's block), ready to read.
    void Refer(uint8_t type, uint8_t subtype, const uint8_t* data, uint16_t length, int64_t time);

    // --- reading (the cursor is the read position, end the end of the payload) ---
    // Every read fails without effect (false / null) when too few bytes remain.
    void Rewind();
    bool ReadUInt8(uint8_t* out);
    bool ReadInt16(int16_t* out);
    bool ReadUInt16(uint16_t* out);
    bool ReadInt32(int32_t* out);
    bool ReadUInt32(uint32_t* out);
    bool Read64(void* eightBytes);
    bool Read(void* out, uint32_t n);
    // Advances by n, never past the end.
    void Skip(uint32_t n);
    // The characters of the next string, cursor behind it. Null when fewer than 2 bytes
    // remain or the count exceeds what remains (the cursor has then passed the count),
    // and null, cursor unchanged, when the string lacks its terminating zero byte.
    // A zero count gives "".
    const char* ReadStringInPlace();
    // The next string as a heap-held text (the old one is freed); a zero count or an
    // empty string gives null. False as ReadStringInPlace for a short payload.
    bool ReadString(char*& text);
    // The next string as an owned text: the characters up to the first zero or the end
    // of the field ("" for a zero count). False as ReadStringInPlace for a short payload.
    bool ReadString(std::string& text);
    // Copies the next string into buffer, at most room bytes, the last copied one
    // replaced by a zero; a zero count gives "". False as ReadStringInPlace for a
    // short payload.
    bool ReadStringInto(char* buffer, uint32_t room);

    uint8_t Type() const { return type_; }
    uint8_t Subtype() const { return subtype_; }
    uint16_t Length() const { return length_; }
    const uint8_t* Data() const { return data_; }
    uint8_t* MutableData() { return external_ ? nullptr : const_cast<uint8_t*>(data_); }
    const uint8_t* Cursor() const { return data_ + cursor_; }
    uint32_t Remaining() const { return end_ - cursor_; }
    int64_t ReceiveTime() const { return time_; }
    void SetReceiveTime(int64_t t) { time_ = t; }
    bool IsExternal() const { return external_; }

private:
    uint8_t* Writable() { return const_cast<uint8_t*>(data_); }
    uint32_t Capacity() const;
    void GrowTo(uint32_t size, uint32_t keep);

    bool external_ = false;
    uint8_t* initial_ = nullptr;
    uint32_t initialSize_ = 0;
    std::vector<uint8_t> grown_;  // room once the initial buffer is too small
    const uint8_t* data_ = nullptr;
    uint32_t cursor_ = 0;  // offset from data_
    uint32_t end_ = 0;     // offset from data_
    int64_t time_ = 0;
    uint8_t type_ = 0;
    uint8_t subtype_ = 0;
    uint16_t length_ = 0;
};

// Names for traces. Null for types without a name.
const char* ZcpPacketTypeName(uint8_t type);
const char* ZcpPacketSubtypeName(uint8_t type, uint8_t subtype);

}  // namespace tessaro

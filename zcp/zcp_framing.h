// ZCP framing: packets become framed, escaped, checksummed byte sequences on an
// ICommunicationStream and back.
//
// Frame: FC, then escaped type, subtype, uint16 length, payload, uint16 checksum, then FD.
// Bytes >= F8 and 2B are escaped as F8 (value + 8). Types 6 and 7 go out unframed.
// Outside frames the peer may send plain text lines ended by CR; each becomes a type-6
// packet. The reader is polled by one thread at a time (the router's pump, or the caller
// when no router runs); the writer may be called from any thread, frames never interleave.
#pragma once

#include <cstdint>
#include <vector>

#include "link/communication_stream.h"
#include "zcp/zcp_packet.h"
#include "platform/kernel/sync.h"

namespace tessaro {

// Observer of reader and writer; called with their lock held.
class IZcpPacketCallback {
public:
    virtual void PacketSent(uint8_t type, uint8_t subtype, const uint8_t* data, uint16_t length) = 0;
    // A decoded packet; bytes the decoder threw away come as type 7, subtype 255.
    virtual void PacketReceived(uint8_t type, uint8_t subtype, const uint8_t* data, uint16_t length) = 0;
    // A poll ended without a packet; the bytes collected so far.
    virtual void BytesReceived(bool inFrame, const uint8_t* data, uint32_t count) = 0;

protected:
    ~IZcpPacketCallback() = default;
};

class IZcpReader {
public:
    // True when a packet is ready within the time (0: one poll).
    virtual bool WaitForPacket(uint16_t milliseconds) = 0;
    // True when a packet is ready (reads and decodes what the stream holds).
    virtual bool Poll() = 0;
    // The ready packet or null; valid until the next Poll or GetPacket on this reader.
    virtual ZcpPacket* GetPacket() = 0;
    // Throws away ready packets and pending input.
    virtual void Flush() = 0;

protected:
    ~IZcpReader() = default;
};

class IZcpWriter {
public:
    // True when every byte was written.
    virtual bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) = 0;
    // Pushes the stream's pending output out.
    virtual void Flush() = 0;

protected:
    ~IZcpWriter() = default;
};

// Sends the bytes written into a built packet (type, subtype, payload); false without a
// writer or for more than 65535 bytes.
bool SendBuiltPacket(IZcpWriter* writer, const ZcpPacket& packet);

// Wire bytes. Start and end are never escaped; inside a frame every byte from F8 up,
// and 2B ('+'), is sent as F8 and the value plus 8.
inline constexpr uint8_t kZcpFrameStart = 0xFC;  // opens a frame, cutting off an open one
inline constexpr uint8_t kZcpFrameEnd = 0xFD;    // closes a frame
inline constexpr uint8_t kZcpEscape = 0xF8;      // the next byte is the value plus 8
inline constexpr uint8_t kZcpEscapeOffset = 8;
inline constexpr uint8_t kZcpEscapedPlus = 0x2B;
inline constexpr uint8_t kZcpFill = 0xFA;        // fill bytes: ignored in and out of frames
inline constexpr uint8_t kZcpFillHigh = 0xFF;
inline constexpr uint8_t kZcpAbort = 0xF9;       // abort bytes: end an open frame unused
inline constexpr uint8_t kZcpAbortFB = 0xFB;
inline constexpr uint8_t kZcpAbortFE = 0xFE;
inline constexpr uint8_t kZcpLineEnd = 0x0D;     // CR: ends a text line outside frames

inline constexpr bool IsZcpFill(uint8_t b) { return b == kZcpFill || b == kZcpFillHigh; }
inline constexpr bool IsZcpAbort(uint8_t b) { return b == kZcpAbort || b == kZcpAbortFB || b == kZcpAbortFE; }
inline constexpr bool ZcpNeedsEscape(uint8_t b) { return b >= kZcpEscape || b == kZcpEscapedPlus; }

inline constexpr uint32_t kZcpDefaultReceiveBufferSize = 1094;
// Type, subtype, length and checksum: the unescaped bytes of a frame besides its payload.
inline constexpr uint32_t kZcpFrameOverhead = 6;
// Frames of a payload up to this size go out in a single stream write.
inline constexpr uint16_t kZcpSingleWritePayload = 120;

class ZcpReader final : public IZcpReader {
public:
    ZcpReader() = default;
    ~ZcpReader();
    ZcpReader(const ZcpReader&) = delete;
    ZcpReader& operator=(const ZcpReader&) = delete;

    // Binds the stream (not owned) and resets the decoder; a size of 0 keeps the
    // current receive buffer size. The largest payload accepted is the size minus 6;
    // a text line may be as long as the size.
    void Attach(ICommunicationStream* stream, uint32_t receiveBufferSize = 0);
    void SetCallback(IZcpPacketCallback* callback);

    bool WaitForPacket(uint16_t milliseconds) override;
    bool Poll() override;
    ZcpPacket* GetPacket() override;
    void Flush() override;

    // Bytes thrown away since Attach (bad frames, cut-off frames, overflowing text).
    uint64_t DiscardedBytes() const;
    // Discards reported since Attach (each a type-7/255 report to the callback; an
    // empty or aborted frame counts with 0 bytes).
    uint64_t Discards() const;

private:
    void Discard();
    void ResetDecoder();
    bool CompleteFrame();
    void CompleteText();

    IZcpPacketCallback* callback_ = nullptr;
    mutable platform::CriticalSection lock_;
    ICommunicationStream* stream_ = nullptr;
    ZcpPacket ready_;
    int64_t frameStartTime_ = 0;
    uint32_t bufferSize_ = kZcpDefaultReceiveBufferSize;
    std::vector<uint8_t> buffer_;  // one byte more than bufferSize_ for a text line's zero
    uint32_t collected_ = 0;
    bool readyFlag_ = false;
    bool inFrame_ = false;
    bool escape_ = false;
    std::vector<uint8_t> chunk_;
    uint32_t carry_ = 0;
    uint64_t discarded_ = 0;
    uint64_t discards_ = 0;
};

class ZcpWriter final : public IZcpWriter {
public:
    ZcpWriter() = default;
    ZcpWriter(const ZcpWriter&) = delete;
    ZcpWriter& operator=(const ZcpWriter&) = delete;

    void Attach(ICommunicationStream* stream);  // not owned
    void SetCallback(IZcpPacketCallback* callback);

    // Requires a preceding Attach (false without a stream).
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override;
    void Flush() override;

private:
    IZcpPacketCallback* callback_ = nullptr;
    platform::CriticalSection lock_;
    ICommunicationStream* stream_ = nullptr;
    uint8_t frame_[256] = {};
};

}  // namespace tessaro

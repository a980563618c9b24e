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

inline constexpr uint8_t kZcpFrameStart = 0xFC;
inline constexpr uint8_t kZcpFrameEnd = 0xFD;
inline constexpr uint8_t kZcpEscape = 0xF8;
inline constexpr uint32_t kZcpDefaultReceiveBufferSize = 1094;
// Frames of a payload up to this size go out in a single stream write.
inline constexpr uint16_t kZcpSingleWritePayload = 120;

class ZcpReader final : public IZcpReader {
public:
    ZcpReader() = default;
    ~ZcpReader();
    ZcpReader(const ZcpReader&) = delete;
    ZcpReader& operator=(const ZcpReader&) = delete;

    // Binds the stream (not owned) and resets the decoder; a size of 0 keeps the
    // current receive buffer size. The largest payload accepted is the size minus 6.
    void Attach(ICommunicationStream* stream, uint32_t receiveBufferSize = 0);
    void SetCallback(IZcpPacketCallback* callback);

    bool WaitForPacket(uint16_t milliseconds) override;
    bool Poll() override;
    ZcpPacket* GetPacket() override;
    void Flush() override;

    // Bytes thrown away since Attach (bad frames, cut-off frames, overflowing text).
    uint64_t DiscardedBytes() const;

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

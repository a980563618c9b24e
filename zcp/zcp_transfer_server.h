// The service side of file transfers: FileTransferServer answers the type-119 requests of
// FileTransfer for one local stream. It stores written blocks, serves blocks (LZO-
// compressed when that makes them smaller), serves block checksums, and ends the
// transfer on completion, close or abort. The simulated instrument serves its recorder
// and its firmware store with it.
//
// One thread drives a server; it has no lock. The client it answers on and the stream are
// not owned. Errors go to the host as 125 packets (code, text); a position that differs
// from the request is answered 124 with the server's position so the host can resume.
// Ending a transfer forgets the stream and frees the buffers; the stream is left open.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/streams.h"

namespace tessaro {

class ZcpClient;
class ZcpPacket;

// The largest block a server serves: a 120 reply (8-byte position and the block) must
// fit a packet's 65535 payload bytes.
inline constexpr uint32_t kTransferServerMaxBlock = 65535 - 8;

class FileTransferServer {
public:
    FileTransferServer() = default;
    FileTransferServer(const FileTransferServer&) = delete;
    FileTransferServer& operator=(const FileTransferServer&) = delete;

    // Opens a transfer on the stream from its start. A block size of 0xFFFF means 16384;
    // larger blocks than kTransferServerMaxBlock are cut to it. When the block buffer
    // cannot be had the block size becomes 0.
    void Begin(ZcpClient* client, IFileStream* stream, uint16_t blockSize);
    // Whether blocks may go out compressed (1 after construction).
    void SetCompression(bool allowed);
    // Called when a write ends with a matching total and a flushed stream, before the
    // end is acknowledged, so that the file is in place once the host hears of it; a
    // handler answering false turns the end into a write error.
    void SetWriteEndHandler(std::function<bool()> handler) { writeEnd_ = std::move(handler); }
    void End();
    void SendError(uint32_t code, const char* text);
    // False for a packet not of type 119, a subtype that is no request, a short write
    // end, and any request but close or abort while no transfer is open.
    bool HandlePacket(ZcpPacket& packet);

    bool IsOpen() const { return stream_ != nullptr; }
    // True once a write ended with a matching total and a successful flush.
    bool Finished() const { return finished_; }
    uint32_t BlockSize() const { return blockSize_; }
    uint64_t Position() const { return position_; }

private:
    void Send(uint8_t subtype, const void* data, uint32_t length);
    void SendPosition(uint8_t subtype);
    bool SeekTo(uint64_t position);
    bool ReadAt(uint8_t* out, uint32_t n, uint32_t* got);
    // The compressed answer to a block request; false when it could not be made, with
    // the stream back at the requested position (or the transfer ended on a failed seek,
    // reported through ended).
    bool SendCompressed(uint32_t length, bool* ended);
    void FreeCompression();
    void HandleWrite(ZcpPacket& packet);
    bool HandleWriteEnd(ZcpPacket& packet);
    // Answers a malformed request, an unreachable position or the end of the file itself
    // (false); else gives the bytes available from the position, at most length.
    bool StartRead(bool parsed, uint64_t position, uint16_t length, uint32_t* n);
    void HandleBlockRequest(ZcpPacket& packet);
    void HandleChecksumRequest(ZcpPacket& packet);

    ZcpClient* client_ = nullptr;
    IFileStream* stream_ = nullptr;
    uint64_t position_ = 0;
    std::vector<uint8_t> block_;       // 8-byte position header, then the block
    std::vector<uint8_t> compressed_;  // 12-byte header, then LZO's worst case for a block
    std::vector<uint8_t> work_;        // LZO work memory
    uint32_t blockSize_ = 0;
    bool compression_ = true;
    bool finished_ = false;
    std::function<bool()> writeEnd_;
};

}  // namespace tessaro

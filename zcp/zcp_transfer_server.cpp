/*
 * Answers a host's file-transfer requests for one stream: it stores written blocks and sends back
 * blocks or their checksums. Begin sets the stream and the block buffer, HandlePacket then picks a
 * handler by subtype, and End drops both. Block and checksum requests share StartRead, which
 * seeks, answers bad requests and the end of the file itself, and otherwise gives the byte count.
 * Reads and writes share position_, which moves on by the bytes handled, so a host going straight
 * through the file needs no seeks.
 */
#include "zcp/zcp_transfer_server.h"

#include <algorithm>
#include <cstring>

#include "zcp/zcp_block_codec.h"
#include "zcp/zcp_checksum.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_file_transfer.h"

namespace tessaro {

namespace {

void ServerPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void ServerPut16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

void FileTransferServer::Begin(ZcpClient* client, IFileStream* stream, uint16_t blockSize) {
    client_ = client;
    stream_ = stream;
    if (stream_) stream_->Seek(0);
    position_ = 0;
    finished_ = false;
    uint32_t size = blockSize == 0xFFFF ? kTransferDefaultWriteBlock : blockSize;
    size = std::min(size, kTransferServerMaxBlock);
    try {
        // The 8 extra bytes hold the position header of a block reply, so that header and data go
        // out as one payload without another copy.
        block_.assign(size_t(size) + 8, 0);
        blockSize_ = size;
    } catch (...) {
        block_.clear();
        blockSize_ = 0;
    }
    // The compression buffer is sized from blockSize_, so one left from an earlier transfer must
    // not be reused.
    FreeCompression();
}

void FileTransferServer::SetCompression(bool allowed) {
    compression_ = allowed;
    FreeCompression();
}

// position_ and finished_ are left alone, so Finished() still tells how the write went after the
// transfer has ended.
void FileTransferServer::End() {
    stream_ = nullptr;
    std::vector<uint8_t>().swap(block_);
    FreeCompression();
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void FileTransferServer::FreeCompression() {
    std::vector<uint8_t>().swap(compressed_);
    std::vector<uint8_t>().swap(work_);
}

void FileTransferServer::Send(uint8_t subtype, const void* data, uint32_t length) {
    // The writer takes a 16-bit length, to which 65536 would be cut as 0, so longer payloads are
    // not sent.
    if (client_ && client_->GetWriter() && length <= 0xFFFF) {
        client_->GetWriter()->Send(kZcp_FileTransferPacket, subtype, data, uint16_t(length));
    }
}

void FileTransferServer::SendPosition(uint8_t subtype) {
    uint8_t p[4];
    ServerPut32(p, uint32_t(position_));
    Send(subtype, p, 4);
}

// The payload is the code, a 16-bit length that counts the terminating zero, the text and that
// zero. "abc" gives length 4 and 10 bytes in all; a null text gives length 1 and 7 bytes. Text
// beyond 1000 characters is cut.
void FileTransferServer::SendError(uint32_t code, const char* text) {
    const size_t n = text ? std::min<size_t>(std::strlen(text), 1000) : 0;
    std::vector<uint8_t> p(4 + 2 + n + 1, 0);
    ServerPut32(p.data(), code);
    ServerPut16(p.data() + 4, uint16_t(n + 1));
    if (n) std::memcpy(p.data() + 6, text, n);
    Send(kTransfer_Error, p.data(), uint32_t(p.size()));
}

bool FileTransferServer::SeekTo(uint64_t position) {
    if (position == position_) return true;
    if (!stream_->Seek(position)) return false;
    position_ = position;
    return true;
}

bool FileTransferServer::ReadAt(uint8_t* out, uint32_t n, uint32_t* got) {
    *got = 0;
    // A stream may return less than asked, so reading goes on until n bytes are there or a step
    // gives 0. A short count with a true result therefore means the end of the stream.
    while (*got < n) {
        uint32_t step = 0;
        if (!stream_->Read(out + *got, n - *got, &step)) return false;
        if (step == 0) break;
        *got += step;
    }
    return true;
}

bool FileTransferServer::HandlePacket(ZcpPacket& packet) {
    if (packet.Type() != kZcp_FileTransferPacket) return false;
    switch (packet.Subtype()) {
    case kTransfer_Abort:
    case kTransfer_Close:
        // Close and abort are acknowledged even when no transfer is open, so a host that repeats
        // one still gets its answer.
        Send(kTransfer_Ended, nullptr, 0);
        End();
        return true;
    case kTransfer_WriteData:
        if (!stream_) return false;
        HandleWrite(packet);
        return true;
    case kTransfer_WriteEnd:
        return stream_ != nullptr && HandleWriteEnd(packet);
    case kTransfer_BlockRequest:
        if (!stream_) return false;
        HandleBlockRequest(packet);
        return true;
    case kTransfer_ChecksumRequest:
        if (!stream_) return false;
        HandleChecksumRequest(packet);
        return true;
    default:
        return false;
    }
}

void FileTransferServer::HandleWrite(ZcpPacket& packet) {
    uint32_t position = 0;
    if (!packet.ReadUInt32(&position)) {
        SendError(kZcpErrInvalidParameter, kZcpTextInvalidParameter);
        End();
        return;
    }
    // Write positions are 32 bits: the high half counts as 0.
    if (position != position_) {
        // Nothing is written on a mismatch. If the host repeats the block at 0 after the server
        // has reached 4096, it is told 4096 and the block is not stored twice.
        SendPosition(kTransfer_PositionDiffers);
        return;
    }
    const uint32_t n = packet.Remaining();
    if (n > 0 && !stream_->Write(packet.Cursor(), n)) {
        SendError(kTransferErrWriteData, kTransferTextWriteData);
        End();
        return;
    }
    // The acknowledgement carries the position behind the block, so position_ has to move first.
    position_ += n;
    SendPosition(kTransfer_Ack);
}

bool FileTransferServer::HandleWriteEnd(ZcpPacket& packet) {
    uint32_t total = 0;
    if (!packet.ReadUInt32(&total)) return false;
    if (total != position_) {
        SendPosition(kTransfer_PositionDiffers);
    } else if (!stream_->Flush()) {
        SendError(kTransferErrWriteData, kTransferTextWriteData);
    } else {
        // Set before the handler runs, so the handler already sees Finished() as true; a false
        // answer takes it back. Once the total has been read, the transfer ends whatever the
        // outcome.
        finished_ = true;
        if (writeEnd_ && !writeEnd_()) {
            finished_ = false;
            SendError(kTransferErrWriteData, kTransferTextWriteData);
        } else {
            Send(kTransfer_Ended, nullptr, 0);
        }
    }
    End();
    return true;
}

bool FileTransferServer::StartRead(bool parsed, uint64_t position, uint16_t length, uint32_t* n) {
    if (!parsed) {
        SendError(kZcpErrInvalidParameter, kZcpTextInvalidParameter);
        End();
        return false;
    }
    if (!SeekTo(position)) {
        SendError(kTransferErrInvalidOffset, kTransferTextInvalidOffset);
        End();
        return false;
    }
    const uint64_t size = stream_->GetSize();
    // The end of the file is an answer, not an error, so the transfer stays open and the host can
    // still ask for an earlier position. Otherwise, with 10000 bytes, position 8192 and length
    // 4096, the count becomes 1808.
    if (stream_->IsEof() || position_ >= size) {
        Send(kTransfer_EndOfFile, nullptr, 0);
        return false;
    }
    *n = uint32_t(std::min<uint64_t>(length, size - position_));
    return true;
}

void FileTransferServer::HandleBlockRequest(ZcpPacket& packet) {
    uint32_t low = 0, high = 0;
    uint16_t length = 0, compress = 0;
    const bool parsed = packet.Length() == 12 && packet.ReadUInt32(&low) && packet.ReadUInt32(&high) &&
                        packet.ReadUInt16(&length) && packet.ReadUInt16(&compress);
    uint32_t n = 0;
    if (!StartRead(parsed, uint64_t(high) << 32 | low, length, &n)) return;
    if (compress != 0 && compression_) {
        bool ended = false;
        // False without ended means that nothing has been sent and the stream is back at the
        // requested position, so the plain path below can serve the same block.
        if (SendCompressed(n, &ended) || ended) return;
    }
    n = std::min(n, blockSize_);
    uint32_t got = 0;
    if (!ReadAt(block_.data() + 8, n, &got)) {
        SendError(kTransferErrFileRead, kTransferTextServiceRead);
        return;
    }
    ServerPut32(block_.data(), uint32_t(position_));
    ServerPut32(block_.data() + 4, uint32_t(position_ >> 32));
    position_ += got;
    Send(kTransfer_Block, block_.data(), got + 8);
}

bool FileTransferServer::SendCompressed(uint32_t length, bool* ended) {
    *ended = false;
    const uint64_t start = position_;
    // The buffers are made at the first compressed request and kept for the following ones. If
    // either cannot be had, both are freed, so a later request tries again from the start.
    if (compressed_.empty()) {
        try {
            // The buffer holds LZO's worst case for a whole block behind the header, so
            // no block, however incompressible, can overrun it.
            compressed_.assign(12 + LzoCompressBound(blockSize_), 0);
            work_ = LzoWorkMemory();
        } catch (...) {
            FreeCompression();
            return false;
        }
        if (work_.empty()) {
            FreeCompression();
            return false;
        }
    }
    const uint32_t n = std::min(length, blockSize_);
    uint32_t got = 0;
    if (!ReadAt(block_.data() + 8, n, &got)) {
        // position_ has not moved yet, but the failed read may have moved the stream. Without this
        // seek the plain path would read from the wrong place.
        if (!stream_->Seek(start)) {
            SendError(kTransferErrInvalidOffset, kTransferTextInvalidOffset);
            End();
            *ended = true;
        }
        return false;
    }
    position_ += got;
    uint8_t* plain = block_.data() + 8;
    size_t packed = 0;
    // LZO can enlarge data that does not compress. If 4096 bytes pack to 4113, the plain block
    // goes out instead, from the bytes already read; a failed compression is answered the same
    // way.
    if (!LzoCompress(plain, got, compressed_.data() + 12, compressed_.size() - 12, work_, &packed) ||
        packed > got) {
        ServerPut32(block_.data(), uint32_t(start));
        ServerPut32(block_.data() + 4, uint32_t(start >> 32));
        Send(kTransfer_Block, block_.data(), got + 8);
        return true;
    }
    uint8_t* h = compressed_.data();
    ServerPut32(h, uint32_t(start));
    ServerPut32(h + 4, uint32_t(start >> 32));
    ServerPut16(h + 8, uint16_t(got));
    // The checksum covers the plain bytes, not the packed ones, so it can be compared once the
    // block is unpacked.
    ServerPut16(h + 10, ZcpChecksum(plain, got));
    Send(kTransfer_CompressedBlock, h, uint32_t(12 + packed));
    return true;
}

void FileTransferServer::HandleChecksumRequest(ZcpPacket& packet) {
    uint32_t low = 0, high = 0;
    uint16_t length = 0;
    bool ok = false;
    // A 6-byte request carries a 32-bit position and a 10-byte one a 64-bit position, each
    // followed by the length. With another size ok stays false and StartRead answers with an
    // error.
    if (packet.Length() == 6) {
        ok = packet.ReadUInt32(&low) && packet.ReadUInt16(&length);
    } else if (packet.Length() == 10) {
        ok = packet.ReadUInt32(&low) && packet.ReadUInt32(&high) && packet.ReadUInt16(&length);
    }
    uint32_t available = 0;
    if (!StartRead(ok, uint64_t(high) << 32 | low, length, &available)) return;
    const uint32_t n = std::min(available, blockSize_);
    uint32_t got = 0;
    if (!ReadAt(block_.data() + 8, n, &got)) {
        SendError(kTransferErrFileRead, kTransferTextServiceRead);
        return;
    }
    const uint32_t adler = Adler32(block_.data() + 8, got);
    position_ += got;
    uint8_t p[14];
    // The form of the reply follows the high half, not the size of the request: a 10-byte request
    // below 4 GiB gets the 10-byte reply. The count sent is what was really read, which may be
    // less than the host asked for.
    if (high == 0) {
        ServerPut32(p, low);
        ServerPut16(p + 4, uint16_t(got));
        ServerPut32(p + 6, adler);
        Send(kTransfer_Checksum, p, 10);
    } else {
        ServerPut32(p, low);
        ServerPut32(p + 4, high);
        ServerPut16(p + 8, uint16_t(got));
        ServerPut32(p + 10, adler);
        Send(kTransfer_Checksum, p, 14);
    }
}

}  // namespace tessaro

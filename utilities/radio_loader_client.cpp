/*
 * Drives a boot loader over ZCP as a strict request-and-answer exchange. Request sends one packet
 * and Wait takes the next one of the loader's type; Enter, Run, Write and Verify are built from
 * that pair. Write passes the image to SendBlocks once the loader has acknowledged the announced
 * size, and Verify reads the same file again to compare sums chunk by chunk. Failures are left in
 * error_, which success does not clear, so it means something only after a call returned false.
 */
#include "utilities/radio_loader_client.h"

#include <algorithm>
#include <vector>

#include "base/error_codes.h"
#include "zcp/zcp_block_codec.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {

namespace rl = radio_loader;

namespace {

void PutU32(uint8_t* p, uint32_t v) {
    // Lowest byte first whatever the PC's byte order: 0x1234 goes out as 34 12 00 00.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The u32 a reply carries first; false when its payload is shorter.
bool ReplyU32(ZcpPacket& reply, uint32_t* value) {
    reply.Rewind();
    return reply.Length() >= 4 && reply.ReadUInt32(value);
}

}  // namespace

bool RadioLoaderClient::Fail(uint32_t code, const char* text) {
    error_.Set(code, text);
    return false;
}

bool RadioLoaderClient::Request(uint8_t subtype, const void* payload, uint16_t size) {
    if (!client_) return false;
    // A late answer to an earlier request would otherwise be taken for the answer to this one, as
    // replies carry no request number that is checked here.
    client_->FlushReader();
    IZcpWriter* writer = client_->GetWriter();
    if (!writer || !writer->Send(rl::kPacketType, subtype, payload, size)) return false;
    writer->Flush();
    return true;
}

ZcpPacket* RadioLoaderClient::Wait() {
    return client_ ? client_->WaitForPacket(rl::kPacketType, rl::kWaitMs, status_) : nullptr;
}

bool RadioLoaderClient::SimpleRequest(uint8_t subtype) {
    // A request that could not be sent and one that got no answer both end as a null reply, and so
    // as the same timeout error.
    ZcpPacket* reply = Request(subtype, nullptr, 0) ? Wait() : nullptr;
    if (reply && reply->Subtype() == rl::kAck) return true;
    return Fail(ErrorCode(ErrorId::TransferResponseTimeout),
                ErrorText(ErrorId::TransferResponseTimeout));
}

bool RadioLoaderClient::Enter() { return SimpleRequest(rl::kEnter); }

bool RadioLoaderClient::Run() { return SimpleRequest(rl::kStart); }

bool RadioLoaderClient::Write(IFileStream* file) {
    if (!file) return Fail(rl::kErrNoFile, rl::kTextNoFile);
    const uint32_t size = uint32_t(file->GetSize());
    uint8_t announce[4];
    PutU32(announce, size);
    ZcpPacket* reply = Request(rl::kAnnounce, announce, sizeof announce) ? Wait() : nullptr;
    if (status_) status_->SetProgress(0, 100);
    // The loader may report its own preparation before it takes the image.
    for (; reply; reply = Wait()) {
        if (reply->Subtype() == rl::kProgress) {
            uint32_t position = 0, total = 0;
            reply->Rewind();
            if (reply->Length() >= 8 && reply->ReadUInt32(&position) && reply->ReadUInt32(&total) &&
                status_)
                status_->SetProgress(position, total);
            continue;
        }
        if (reply->Subtype() != rl::kAck) continue;
        uint32_t blockSize = rl::kDefaultBlockSize;
        // An acknowledgement without a size leaves the default of 64 bytes in place.
        if (reply->Length() >= 4) ReplyU32(*reply, &blockSize);
        if (status_) status_->SetProgress(0, 100);
        bool written = false;
        if (blockSize == 0) {
            // A loader that takes no bytes at a time cannot be written to.
            Fail(kZcpErrInvalidResponse, rl::kTextZeroBlockSize);
        } else {
            // The cap bounds the buffer and keeps offset plus data within the 16-bit packet size:
            // an answer of 4096 becomes 2048, so packets are at most 2052 bytes.
            blockSize = std::min(blockSize, rl::kMaxBlockSize);
            written = SendBlocks(*file, size, blockSize);
        }
        if (!written) {
            ReportStatusError(status_, error_.code, error_.text.c_str());
            return false;
        }
        if (status_) status_->SetProgress(size, size);
        return true;
    }
    return Fail(ErrorCode(ErrorId::TransferResponseTimeout),
                ErrorText(ErrorId::TransferResponseTimeout));
}

bool RadioLoaderClient::SendBlocks(IFileStream& file, uint32_t size, uint32_t blockSize) {
    if (!file.Seek(0)) return Fail(0, rl::kTextReadFailed);
    std::vector<uint8_t> packet(4 + blockSize);
    uint32_t offset = 0;
    while (offset < size) {
        // The last block is cut to what remains: 5000 bytes in blocks of 2048 go out as 2048, 2048
        // and 904.
        const uint32_t want = std::min(blockSize, size - offset);
        uint32_t got = 0;
        if (!file.Read(packet.data() + 4, want, &got) || got == 0)
            return Fail(0, rl::kTextReadFailed);
        PutU32(packet.data(), offset);
        ZcpPacket* reply = nullptr;
        // Resends repeat the same bytes with the same offset. Only a missing answer is retried; a
        // refusal ends the transfer below.
        for (uint32_t send = 0; send < rl::kBlockSends && !reply; ++send) {
            if (Request(rl::kBlock, packet.data(), uint16_t(4 + got))) reply = Wait();
            if (status_ && status_->IsAborted(0)) break;
        }
        if (!reply)
            return Fail(ErrorCode(ErrorId::TransferResponseTimeout),
                        ErrorText(ErrorId::TransferResponseTimeout));
        if (reply->Subtype() != rl::kAck) return Fail(0, rl::kTextBlockRefused);
        // Advancing by the bytes actually read keeps offsets right after a short read.
        offset += got;
        if (status_) status_->SetProgress(offset, size);
    }
    return true;
}

bool RadioLoaderClient::Verify(IFileStream* file) {
    if (!file) return Fail(rl::kErrNoFile, rl::kTextNoFile);
    const uint32_t size = uint32_t(file->GetSize());
    if (!file->Seek(0)) return Fail(0, rl::kTextReadFailed);
    // Set ahead of the loop so that leaving it for want of a proper reply already has its error; a
    // differing sum replaces it.
    error_.Set(ErrorCode(ErrorId::TransferResponseTimeout),
               ErrorText(ErrorId::TransferResponseTimeout));
    std::vector<uint8_t> chunk(rl::kVerifyChunk);
    uint32_t offset = 0;
    while (offset < size) {
        const uint32_t want = std::min(rl::kVerifyChunk, size - offset);
        uint32_t got = 0;
        if (!file->Read(chunk.data(), want, &got) || got == 0) break;
        const uint32_t sum = Adler32(chunk.data(), got);
        uint8_t request[6];
        PutU32(request, offset);
        // The length is little-endian too: a full chunk of 16384 is sent as 00 40.
        request[4] = uint8_t(got);
        request[5] = uint8_t(got >> 8);
        ZcpPacket* reply = Request(rl::kVerify, request, sizeof request) ? Wait() : nullptr;
        uint32_t theirs = 0;
        if (!reply || reply->Subtype() != rl::kAck || !ReplyU32(*reply, &theirs)) break;
        if (theirs != sum) {
            error_.Set(0, rl::kTextVerifyFailed);
            break;
        }
        offset += got;
        if (status_) status_->SetProgress(offset, size);
    }
    // Leaving the loop early keeps offset below size, which is how a failure is told from a
    // finished check.
    if (offset < size) return false;
    if (status_) status_->SetProgress(size, size);
    return true;
}

}  // namespace tessaro

// The simulated instrument's recorder: a small file system in memory that answers the
// file-system commands ("ZfsEnumFolders", "ZfsEnumFiles", "ZfsFormatVolume",
// "ZfsReadFile", "ZfsWriteFile"), the compact type-113 listing, and moves file contents
// with FileTransferServer (type 119).
//
// The service thread calls the handlers; tests fill the recorder before Start and read
// it back (and switch faults) from their own thread: everything they touch is under the
// service's lock. Transfer faults are per operation, beside the line's byte faults.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "platform/kernel/sync.h"
#include "sim/sim_instrument.h"
#include "zcp/zcp_transfer_server.h"

namespace tessaro {

namespace sim {

// The error the recorder answers for a name it does not hold.
inline constexpr uint32_t kSimErrNoSuchFile = 602;
inline constexpr char kSimTextNoSuchFile[] = "File not found.";
inline constexpr uint32_t kSimErrNoSuchFolder = 603;
inline constexpr char kSimTextNoSuchFolder[] = "Folder not found.";

struct SimFile {
    std::string name;
    int64_t time = 0;  // microseconds since 2000, whole seconds
    uint32_t attributes = 0;
    std::string bytes;
};

// What goes wrong with transfers, counted per operation.
struct SimTransferFaults {
    std::set<uint32_t> dropAcks;    // these acknowledgements (122) of a write are lost; 1 = the first
    uint32_t dropReplyEvery = 0;    // every n-th type-119 reply is lost
    uint32_t dropRequestEvery = 0;  // every n-th type-119 request is lost before it is handled
    uint32_t silentAfterRequests = 0;  // every type-119 request after the n-th is lost (0: none)
};

// Counts replies by subtype and drops what the faults say; the transfer server and the
// listing answer through it.
class SimFaultWriter final : public IZcpWriter {
public:
    void Bind(IZcpWriter* target) { target_ = target; }
    void SetFaults(const SimTransferFaults& faults);
    // Starts counting acknowledgements afresh (each write is its own operation).
    void NewOperation();
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override;
    void Flush() override;
    // True when this request is to be lost.
    bool DropRequest();
    uint32_t Sent(uint8_t subtype);

private:
    platform::CriticalSection lock_;
    IZcpWriter* target_ = nullptr;
    SimTransferFaults faults_;
    uint32_t replies_ = 0;
    uint32_t requests_ = 0;
    uint32_t acks_ = 0;
    uint32_t sent_[256] = {};
};

class SimFileService final : public SimService {
public:
    SimFileService();

    void AddFolder(const std::string& name);
    void PutFile(const SimFile& file);
    // The file's bytes; false when the recorder holds no such file.
    bool FileBytes(const std::string& name, std::string* out);
    std::vector<SimFile> Files();
    // Texts the compact listing carries before its files.
    void SetListingTexts(const std::vector<std::string>& texts);
    void SetVolumeValues(uint64_t valueA, uint64_t valueB);
    // The largest block a write may use ("ZfsWriteFile" answer), and the block size the
    // transfer server serves and takes.
    void SetLargestWriteBlock(uint16_t size);
    void SetServerBlockSize(uint16_t size);
    void SetCompression(bool allowed);
    void SetFaults(const SimTransferFaults& faults) { writer_.SetFaults(faults); }
    // A read of this listed file is answered "File not found." (a file that went away
    // between the listing and the download).
    void FailReadsOf(const std::string& name);

    uint32_t RepliesSent(uint8_t subtype) { return writer_.Sent(subtype); }
    // Payload sizes of the write blocks (101) taken, in order.
    std::vector<uint32_t> WriteBlockSizes();

    bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) override;
    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;

private:
    void Bind(SimInstrument& sim);
    void EnumFolders();
    void EnumFiles(ZcpPacket& packet);
    void FormatVolume();
    void ReadFile(ZcpPacket& packet);
    void WriteFile(ZcpPacket& packet);
    void FastEnum(ZcpPacket& packet);
    void StoreWrittenFile();
    void FinishWrite();

    platform::CriticalSection lock_;
    std::vector<std::string> folders_;
    std::vector<SimFile> files_;
    std::vector<std::string> texts_;
    uint64_t valueA_ = 0;
    uint64_t valueB_ = 0;
    uint16_t largestWriteBlock_ = 16384;
    uint16_t serverBlockSize_ = 49152;
    bool compression_ = true;
    std::vector<uint32_t> writeBlocks_;
    std::set<std::string> failReads_;

    SimFaultWriter writer_;
    ZcpClient answer_;      // the transfer server's link, through writer_
    ZcpResponder results_;  // the listing's and the commands' results, through writer_
    FileTransferServer server_;
    std::unique_ptr<MemoryFileStream> stream_;
    std::string writing_;  // the name a write goes to; empty while reading
};

}  // namespace sim

}  // namespace tessaro

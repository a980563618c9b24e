// The simulated instrument's firmware loader: answers the type-109 wake-up and loader
// requests, the "Fls..." commands, and keeps firmware images in memory, written and read
// through FileTransferServer (type 119).
//
// The service thread calls the handlers; tests set images and read what the loader was
// told from their own thread, under the service's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "platform/kernel/sync.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "zcp/zcp_transfer_server.h"

namespace tessaro {

namespace sim {

inline constexpr uint32_t kSimErrNoSuchImage = 604;
inline constexpr char kSimTextNoSuchImage[] = "Firmware image not found.";

class SimFlashService final : public SimService {
public:
    SimFlashService();

    void PutImage(const std::string& name, const std::string& bytes);
    bool ImageBytes(const std::string& name, std::string* out);
    // The block size the "FlsWriteFirmware" answer names (0: the answer carries none).
    void SetWriteBlockSize(uint16_t size);
    // "FlsReadFirmware" answers the size as 8 bytes (kind 10) rather than 4 (kind 8).
    void SetWideSize(bool on);
    void SetDevices(const std::vector<std::string>& names);

    // What the loader was told, for tests.
    std::vector<std::string> RunImages();
    std::string WriteOptions();
    std::vector<uint32_t> LoaderValues();
    uint32_t WakeUps();
    std::vector<uint32_t> WriteBlockSizes();

    bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) override;
    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;

private:
    void SendSystemPacket(SimInstrument& sim);
    void FinishWrite();

    platform::CriticalSection lock_;
    std::map<std::string, std::string> images_;
    uint16_t writeBlock_ = 8192;
    bool wideSize_ = false;
    std::vector<std::string> devices_;
    std::vector<std::string> runs_;
    std::string writeOptions_;
    std::vector<uint32_t> values_;
    std::vector<uint32_t> writeBlocks_;
    uint32_t wakeUps_ = 0;

    SimFaultWriter writer_;
    ZcpClient answer_;      // the transfer server's link, through writer_
    ZcpResponder results_;  // the commands' results, through writer_
    FileTransferServer server_;
    std::unique_ptr<MemoryFileStream> stream_;
    std::string writing_;
};

}  // namespace sim

}  // namespace tessaro

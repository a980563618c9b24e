/*
 * Plays the instrument's firmware loader: it keeps named images in memory, answers the "Fls"
 * commands and loader packets, and records what it was asked for the test to read. Reading or
 * writing an image opens server_ on a fresh stream_ before the command's result is sent;
 * file-transfer packets then go to server_ until it closes. writing_ holds the image name during a
 * write and is empty during a read. The images, settings and records are shared with the test
 * under lock_, while the transfer's own state is used without it.
 */
#include "sim/sim_flash.h"

#include "zcp/fls_client.h"
#include "zcp/zcp_file_transfer.h"

namespace tessaro {

namespace sim {

namespace {

// The loader serves verification blocks of 16 KiB in one answer.
constexpr uint16_t kServerBlock = 16384;

// Each call moves on to the packet's next string, so the calls must follow the order of the
// command's parameters. A string that cannot be read comes back empty.
std::string NextText(ZcpPacket& packet) {
    const char* t = packet.ReadStringInPlace();
    return t ? t : "";
}

}  // namespace

SimFlashService::SimFlashService() {
    answer_.Attach(nullptr, &writer_);
    results_.Attach(&writer_);
    // A written image is in place before its end is acknowledged, as on the instrument.
    server_.SetWriteEndHandler([this] {
        // During a read writing_ is empty, so the end of a transfer then changes no image.
        // PutImage takes lock_ itself.
        if (!writing_.empty() && stream_) PutImage(writing_, stream_->Bytes());
        return true;
    });
}

void SimFlashService::PutImage(const std::string& name, const std::string& bytes) {
    platform::CriticalSectionLock hold(lock_);
    images_[name] = bytes;
}

bool SimFlashService::ImageBytes(const std::string& name, std::string* out) {
    platform::CriticalSectionLock hold(lock_);
    auto it = images_.find(name);
    if (it == images_.end()) return false;
    *out = it->second;
    return true;
}

void SimFlashService::SetWriteBlockSize(uint16_t size) {
    platform::CriticalSectionLock hold(lock_);
    writeBlock_ = size;
}

void SimFlashService::SetWideSize(bool on) {
    platform::CriticalSectionLock hold(lock_);
    wideSize_ = on;
}

void SimFlashService::SetDevices(const std::vector<std::string>& names) {
    platform::CriticalSectionLock hold(lock_);
    devices_ = names;
}

std::vector<std::string> SimFlashService::RunImages() {
    platform::CriticalSectionLock hold(lock_);
    return runs_;
}

std::string SimFlashService::WriteOptions() {
    platform::CriticalSectionLock hold(lock_);
    return writeOptions_;
}

std::vector<uint32_t> SimFlashService::LoaderValues() {
    platform::CriticalSectionLock hold(lock_);
    return values_;
}

uint32_t SimFlashService::WakeUps() {
    platform::CriticalSectionLock hold(lock_);
    return wakeUps_;
}

std::vector<uint32_t> SimFlashService::WriteBlockSizes() {
    platform::CriticalSectionLock hold(lock_);
    return writeBlocks_;
}

// Goes out through the instrument's own sender and not through writer_, so it does not pass the
// writer that transfers and results use.
void SimFlashService::SendSystemPacket(SimInstrument& sim) {
    ZcpPacket out;
    out.Begin(kZcp_SystemPacket, kZcpSystem_ShortSystemInfo, 0);
    out.WriteString(sim.Config().texts[1].c_str());
    out.WriteUInt16(sim.Config().definitionVersion);
    out.WriteString(sim.Config().texts[4].c_str());
    out.WriteUInt32(sim.ListenRate());
    sim.Sender().SendPacket(out);
}

// Loader packets are always taken, even with an unknown subtype, which is ignored. File-transfer
// packets are taken only while a read or write is open.
bool SimFlashService::HandlePacket(ZcpPacket& packet, SimInstrument& sim) {
    writer_.Bind(&sim.Writer());
    if (packet.Type() == kZcp_LoaderPacket) {
        uint32_t value = 0;
        switch (packet.Subtype()) {
        case kLoader_Request:
        // Both subtypes are counted and answered alike. The braces end the lock before the system
        // packet is sent.
        case kLoader_WakeUp: {
            platform::CriticalSectionLock hold(lock_);
            ++wakeUps_;
        }
            SendSystemPacket(sim);
            break;
        case kLoader_Value:
            // A packet too short to hold the value is taken but leaves no entry.
            if (packet.ReadUInt32(&value)) {
                platform::CriticalSectionLock hold(lock_);
                values_.push_back(value);
            }
            break;
        default:
            break;
        }
        return true;
    }
    if (packet.Type() != kZcp_FileTransferPacket || !server_.IsOpen()) return false;
    if (packet.Subtype() == kTransfer_WriteData && packet.Length() >= 4) {
        platform::CriticalSectionLock hold(lock_);
        // Four bytes of the packet are not image data: a length of 4100 is recorded as 4096.
        writeBlocks_.push_back(packet.Length() - 4u);
    }
    const bool handled = server_.HandlePacket(packet);
    // Waits until server_ has returned, since the write-end handler still needs the name and the
    // stream.
    if (!server_.IsOpen()) FinishWrite();
    return handled;
}

void SimFlashService::FinishWrite() {
    writing_.clear();
    stream_.reset();
}

bool SimFlashService::HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) {
    writer_.Bind(&sim.Writer());
    if (name == "FlsRunFirmware") {
        const std::string image = NextText(packet);
        {
            platform::CriticalSectionLock hold(lock_);
            // The name is recorded as it came and is not looked up among the images, so running an
            // image that was never written also succeeds.
            runs_.push_back(image);
        }
        // Must be sent before the restart, so that the answer goes out before the line rate
        // changes.
        results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_OnePacket);
        // The started firmware comes up at its own rate.
        sim.RestartAtScriptRate();
    } else if (name == "FlsWriteFirmware") {
        const std::string image = NextText(packet);
        const std::string options = NextText(packet);
        uint16_t block = 0;
        {
            platform::CriticalSectionLock hold(lock_);
            writeOptions_ = options;
            block = writeBlock_;
            // Leaves only this write's blocks in the record.
            writeBlocks_.clear();
        }
        writing_ = image;
        stream_ = std::make_unique<MemoryFileStream>();
        server_.Begin(&answer_, stream_.get(), kServerBlock);
        // A block size of 0 stands for a loader that names none, and its result carries no value.
        // With 4096 set, the answer is a Word of 4096. server_ works with kServerBlock in either
        // case.
        if (block != 0) {
            results_.SendResult(nullptr, kZcpKind_Word, &block, 2, kZcpResult_OnePacket);
        } else {
            results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_OnePacket);
        }
    } else if (name == "FlsReadFirmware") {
        std::string bytes;
        if (!ImageBytes(NextText(packet), &bytes)) {
            results_.SendError(kSimErrNoSuchImage, kSimTextNoSuchImage);
            return true;
        }
        bool wide = false;
        {
            platform::CriticalSectionLock hold(lock_);
            wide = wideSize_;
        }
        writing_.clear();
        // The transfer works on a copy, so a later PutImage does not change what is being read.
        stream_ = std::make_unique<MemoryFileStream>(std::move(bytes));
        server_.Begin(&answer_, stream_.get(), kServerBlock);
        const uint64_t size = stream_->GetSize();
        // The same size goes out as 8 or 4 bytes, which lets a test try the client with both forms
        // of the answer.
        if (wide) {
            results_.SendResult(nullptr, kZcpKind_Qword, &size, 8, kZcpResult_OnePacket);
        } else {
            const uint32_t small = uint32_t(size);
            results_.SendResult(nullptr, kZcpKind_Dword, &small, 4, kZcpResult_OnePacket);
        }
    } else if (name == "FlsProgramDevice") {
        // The device is not checked against the names set with SetDevices, and no image is
        // touched; only the course of the answer is played.
        const std::string device = NextText(packet);
        results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_FirstFragment);
        const std::string text = "Programming " + device;
        // The length counts the closing zero: for a device "A" the text has 13 characters and the
        // bytes start 0E 00.
        std::vector<uint8_t> v = {uint8_t(text.size() + 1), uint8_t((text.size() + 1) >> 8)};
        v.insert(v.end(), text.begin(), text.end());
        v.push_back(0);
        results_.SendResult(nullptr, kZcpKind_String, v.data(), uint32_t(v.size()), 0);
        // Reports 512 of 1024, then 1024 of 1024, so the last step shows the work as complete.
        for (uint32_t step = 1; step <= 2; ++step) {
            const uint32_t progress[2] = {step * 512, 1024};
            results_.SendResult(nullptr, kZcpKind_Dword, progress, sizeof progress, 0);
        }
        results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_LastFragment);
    } else if (name == "FlsDeviceNames") {
        // The names stand one after another in a single result with no count, so a reader goes on
        // to the end of the data. "AB" adds 03 00 41 42 00, and with no devices the result is
        // empty.
        std::vector<uint8_t> v;
        {
            platform::CriticalSectionLock hold(lock_);
            for (const std::string& d : devices_) {
                v.push_back(uint8_t(d.size() + 1));
                v.push_back(uint8_t((d.size() + 1) >> 8));
                v.insert(v.end(), d.begin(), d.end());
                v.push_back(0);
            }
        }
        results_.SendResult(nullptr, kZcpKind_String, v.data(), uint32_t(v.size()), kZcpResult_OnePacket);
    } else {
        return false;
    }
    return true;
}

}  // namespace sim

}  // namespace tessaro

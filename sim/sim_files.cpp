/*
 * Answers the recorder's commands, its compact listing and its file transfers from lists held in
 * memory. A read or write command puts a fresh stream in stream_, opens server_ on it and then
 * sends its result; the type-119 packets that follow go to server_ until it closes, and only then
 * is the stream dropped. writing_ tells the two apart: it holds a name during a write and is empty
 * during a read. Replies pass through writer_, which loses the ones the faults select. Lists and
 * settings are guarded by lock_, while stream_, writing_ and server_ are used by the handlers
 * without it.
 */
#include "sim/sim_files.h"

#include <algorithm>
#include <cstring>

#include "base/time_base.h"
#include "zcp/zcp_file_transfer.h"

namespace tessaro {

namespace sim {

namespace {

constexpr uint8_t kListingPacket = 113;
constexpr uint8_t kListingRequest = 1;
constexpr uint8_t kListingData = 101;
constexpr uint8_t kListingError = 111;
// Listing records go out in packets of about this size; a record never straddles two.
constexpr size_t kListingPacketSize = 900;

// Appends the low bytes of x, lowest first, and drops the rest: Put(v, 0x1234, 2) adds 34 12.
void Put(std::vector<uint8_t>& v, uint64_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// The two-byte length counts the closing zero, so "ab" becomes 03 00 61 62 00.
void FilesPutString(std::vector<uint8_t>& v, const std::string& s) {
    Put(v, s.size() + 1, 2);
    v.insert(v.end(), s.begin(), s.end());
    v.push_back(0);
}

// The compact listing's records for the texts and files, the inverse of the host's
// decoder: names share their prefix (up to 31 characters) and their extension with the
// name before, times go relative when they fit an int16, sizes in the fewest bytes.
class ListingEncoder {
public:
    std::vector<std::vector<uint8_t>> packets;

    // The top two bits of a record's first byte tell its kind: 00 text, 01 file, 10 summary, 11
    // end. A text's length has the six bits below them, which is why it is cut at 63 characters.
    void Text(const std::string& text) {
        std::vector<uint8_t> r;
        const size_t n = std::min<size_t>(text.size(), 0x3F);
        r.push_back(uint8_t(n));
        r.insert(r.end(), text.begin(), text.begin() + long(n));
        Add(r);
    }

    // Each record is coded against the name and time of the file before, so files must be added in
    // the order they are sent. After "run_001.dat", the name "run_002.dat" shares the prefix
    // "run_00" (6) and the extension ".dat", which leaves only "2" to be written.
    void File(const SimFile& file) {
        const std::string& name = file.name;
        size_t prefix = 0;
        // The prefix length has five bits of d, 6 to 10, so 31 is the most it can hold without
        // running into the extension flag 0x0800.
        while (prefix < 31 && prefix < name.size() && prefix < running_.size() && name[prefix] == running_[prefix]) {
            ++prefix;
        }
        uint16_t d = uint16_t((prefix << 6) | (file.attributes & 0x3F));
        std::string part = name.substr(prefix);
        std::string ext;
        // The search starts behind the shared prefix: an extension the prefix already covers must
        // not be added a second time.
        const size_t dot = running_.find('.', prefix);
        if (dot != std::string::npos) {
            ext = running_.substr(dot);
            if (part.size() >= ext.size() && part.compare(part.size() - ext.size(), ext.size(), ext) == 0) {
                part.resize(part.size() - ext.size());
                d |= 0x0800;
            } else {
                ext.clear();
            }
        }
        if (part.size() > 0x3F) {  // too long for a relative name: spell it out (cut)
            prefix = 0;
            ext.clear();
            // Rebuilding d from the attributes also clears the prefix length and the extension
            // flag set above.
            d = uint16_t(file.attributes & 0x3F);
            part = name.substr(0, 0x3F);
        }
        const uint32_t seconds = uint32_t(file.time / 1000000);
        // The subtraction is done in 64 bits, so a file older than the one before gives a negative
        // delta instead of wrapping. base_ starts at 0, so the first file's time is normally
        // written in full.
        const int64_t delta = int64_t(seconds) - int64_t(base_);
        const bool relative = delta >= -32768 && delta <= 32767;
        if (relative) d |= 0x8000;
        const uint64_t size = file.bytes.size();
        // A size of 70000 is above 0xFFFF but fits three bytes, so it gets w = 3 and code 1. The
        // code goes to bits 13 and 14 of d and tells the decoder how many bytes to read.
        int w = 8, code = 3;
        if (size <= 0xFFFF) {
            w = 2, code = 0;
        } else if (size <= 0xFFFFFF) {
            w = 3, code = 1;
        } else if (size <= 0xFFFFFFFFu) {
            w = 4, code = 2;
        }
        d |= uint16_t(code << 13);
        std::vector<uint8_t> r(3 + part.size());
        r[0] = uint8_t(0x40 | part.size());
        r[1] = uint8_t(d);
        r[2] = uint8_t(d >> 8);
        std::copy(part.begin(), part.end(), r.begin() + 3);
        if (relative) {
            Put(r, uint16_t(int16_t(delta)), 2);
        } else {
            Put(r, seconds, 4);
        }
        Put(r, size, w);
        Add(r);
        // Keeps the name as the decoder rebuilds it, not as the file has it. For a name that was
        // cut the two differ, and the next prefix must count against the cut one.
        running_ = name.substr(0, prefix) + part + ext;
        base_ = seconds;
    }

    void Summary(uint32_t count, uint64_t a, uint64_t b) {
        std::vector<uint8_t> r;
        r.push_back(uint8_t(0x80 | 0x01 | (2 << 1)));  // 4-byte count, 8-byte values, both values
        Put(r, count, 4);
        Put(r, a, 8);
        Put(r, b, 8);
        r.insert(r.end(), 16, 0);  // no continuation
        Add(r);
    }

    void End() {
        std::vector<uint8_t> r;
        r.push_back(0xC1);
        // The end record counts itself: two files and a summary make three records, and the end
        // record says 4.
        Put(r, records_ + 1, 4);
        Add(r);
    }

private:
    // Starts a new packet when the record would take the current one past kListingPacketSize.
    // Records are far smaller than that (a file's is at most 78 bytes), so a packet's size also
    // fits the 16-bit length it is sent with.
    void Add(const std::vector<uint8_t>& record) {
        if (packets.empty() || packets.back().size() + record.size() > kListingPacketSize) packets.emplace_back();
        packets.back().insert(packets.back().end(), record.begin(), record.end());
        ++records_;
    }

    std::string running_;
    uint32_t base_ = 0;
    uint32_t records_ = 0;
};

}  // namespace

// ---- fault writer ---------------------------------------------------------------------

void SimFaultWriter::SetFaults(const SimTransferFaults& faults) {
    platform::CriticalSectionLock hold(lock_);
    faults_ = faults;
}

// Only the acknowledgement count starts again; replies_ and requests_ run on from one operation to
// the next.
void SimFaultWriter::NewOperation() {
    platform::CriticalSectionLock hold(lock_);
    acks_ = 0;
}

// A lost reply still returns true, so the sender believes it went out. A reply lost to
// dropReplyEvery returns before ++acks_ and so does not use up an acknowledgement number. sent_
// counts by subtype alone, over each packet type that passes here, and leaves out the lost ones.
bool SimFaultWriter::Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) {
    {
        platform::CriticalSectionLock hold(lock_);
        if (type == kZcp_FileTransferPacket) {
            ++replies_;
            if (faults_.dropReplyEvery != 0 && replies_ % faults_.dropReplyEvery == 0) return true;
            if (subtype == kTransfer_Ack && faults_.dropAcks.count(++acks_) != 0) return true;
        }
        ++sent_[subtype];
    }
    // The lock is released by now, so a slow target does not hold up a test that sets faults or
    // reads counts.
    return target_ != nullptr && target_->Send(type, subtype, data, length);
}

void SimFaultWriter::Flush() {
    if (target_) target_->Flush();
}

// Counts from 1 and includes the lost requests. With silentAfterRequests = 3, requests 1 to 3 pass
// and the fourth and later ones are lost; with dropRequestEvery = 4, it is the fourth, the eighth
// and so on.
bool SimFaultWriter::DropRequest() {
    platform::CriticalSectionLock hold(lock_);
    ++requests_;
    if (faults_.silentAfterRequests != 0 && requests_ > faults_.silentAfterRequests) return true;
    return faults_.dropRequestEvery != 0 && requests_ % faults_.dropRequestEvery == 0;
}

uint32_t SimFaultWriter::Sent(uint8_t subtype) {
    platform::CriticalSectionLock hold(lock_);
    return sent_[subtype];
}

// ---- recorder -------------------------------------------------------------------------

SimFileService::SimFileService() {
    answer_.Attach(nullptr, &writer_);
    results_.Attach(&writer_);
    // A written file is in place before its end is acknowledged, as on the instrument.
    server_.SetWriteEndHandler([this] {
        StoreWrittenFile();
        return true;
    });
}

void SimFileService::AddFolder(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    folders_.push_back(name);
}

// A file of the same name is replaced where it stands, so names stay unique and the listing order
// does not change.
void SimFileService::PutFile(const SimFile& file) {
    platform::CriticalSectionLock hold(lock_);
    for (SimFile& f : files_) {
        if (f.name == file.name) {
            f = file;
            return;
        }
    }
    files_.push_back(file);
}

bool SimFileService::FileBytes(const std::string& name, std::string* out) {
    platform::CriticalSectionLock hold(lock_);
    for (const SimFile& f : files_) {
        if (f.name == name) {
            *out = f.bytes;
            return true;
        }
    }
    return false;
}

std::vector<SimFile> SimFileService::Files() {
    platform::CriticalSectionLock hold(lock_);
    return files_;
}

void SimFileService::SetListingTexts(const std::vector<std::string>& texts) {
    platform::CriticalSectionLock hold(lock_);
    texts_ = texts;
}

void SimFileService::SetVolumeValues(uint64_t valueA, uint64_t valueB) {
    platform::CriticalSectionLock hold(lock_);
    valueA_ = valueA;
    valueB_ = valueB;
}

void SimFileService::SetLargestWriteBlock(uint16_t size) {
    platform::CriticalSectionLock hold(lock_);
    largestWriteBlock_ = size;
}

void SimFileService::SetServerBlockSize(uint16_t size) {
    platform::CriticalSectionLock hold(lock_);
    serverBlockSize_ = size;
}

void SimFileService::SetCompression(bool allowed) {
    platform::CriticalSectionLock hold(lock_);
    compression_ = allowed;
}

std::vector<uint32_t> SimFileService::WriteBlockSizes() {
    platform::CriticalSectionLock hold(lock_);
    return writeBlocks_;
}

// Must come before anything is sent: without a target, writer_ refuses the packet and returns
// false.
void SimFileService::Bind(SimInstrument& sim) { writer_.Bind(&sim.Writer()); }

// Listing packets are taken whatever their subtype and do not count as requests for the faults.
// Type-119 packets are taken only while a transfer is open; otherwise false leaves them unhandled.
bool SimFileService::HandlePacket(ZcpPacket& packet, SimInstrument& sim) {
    Bind(sim);
    if (packet.Type() == kListingPacket) {
        if (packet.Subtype() == kListingRequest) FastEnum(packet);
        return true;
    }
    if (packet.Type() != kZcp_FileTransferPacket || !server_.IsOpen()) return false;
    // Comes before the block is recorded, so WriteBlockSizes holds no block that was lost on the
    // way.
    if (writer_.DropRequest()) return true;
    if (packet.Subtype() == kTransfer_WriteData && packet.Length() >= 4) {
        // Four bytes of the packet are not block data, so a length of 1028 is recorded as 1024.
        // The length check keeps the subtraction from wrapping.
        platform::CriticalSectionLock hold(lock_);
        writeBlocks_.push_back(packet.Length() - 4u);
    }
    packet.Rewind();
    const bool handled = server_.HandlePacket(packet);
    // The stream may go only now. The write-end handler needs writing_ and stream_, and server_
    // works on the stream by pointer while it is open.
    if (!server_.IsOpen()) FinishWrite();
    return handled;
}

// Called by server_ when a write ends. PutFile takes lock_ itself, so it is not held here.
void SimFileService::StoreWrittenFile() {
    if (writing_.empty() || !stream_) return;
    SimFile file;
    file.name = writing_;
    // Cuts the time to whole seconds, as SimFile wants it: 12345678 becomes 12000000.
    file.time = GetTimeUs() / 1000000 * 1000000;
    file.bytes = stream_->Bytes();
    PutFile(file);
}

void SimFileService::FinishWrite() {
    writing_.clear();
    stream_.reset();
}

bool SimFileService::HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) {
    Bind(sim);
    if (name == "ZfsEnumFolders") {
        EnumFolders();
    } else if (name == "ZfsEnumFiles") {
        EnumFiles(packet);
    } else if (name == "ZfsFormatVolume") {
        FormatVolume();
    } else if (name == "ZfsReadFile") {
        ReadFile(packet);
    } else if (name == "ZfsWriteFile") {
        WriteFile(packet);
    } else {
        return false;
    }
    return true;
}

void SimFileService::EnumFolders() {
    std::vector<std::string> folders;
    {
        platform::CriticalSectionLock hold(lock_);
        // Sending from a copy keeps lock_ free while the results go out.
        folders = folders_;
    }
    results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_FirstFragment);
    for (const std::string& f : folders) {
        std::vector<uint8_t> v;
        FilesPutString(v, f);
        results_.SendResult(nullptr, kZcpKind_String, v.data(), uint32_t(v.size()), 0);
    }
    const uint32_t count = uint32_t(folders.size());
    results_.SendResult(nullptr, kZcpKind_Dword, &count, 4, kZcpResult_LastFragment);
}

void SimFileService::EnumFiles(ZcpPacket& packet) {
    const char* folder = packet.ReadStringInPlace();
    std::vector<SimFile> files;
    uint64_t a = 0, b = 0;
    {
        platform::CriticalSectionLock hold(lock_);
        // A missing or empty name means the recorder's own folder. A known subfolder is answered
        // without error, as a list of no files.
        const bool known = folder == nullptr || folder[0] == '\0' ||
                           std::find(folders_.begin(), folders_.end(), folder) != folders_.end();
        if (!known) {
            results_.SendError(kSimErrNoSuchFolder, kSimTextNoSuchFolder);
            return;
        }
        // Only the recorder's own folder holds files here.
        if (folder == nullptr || folder[0] == '\0') files = files_;
        a = valueA_;
        b = valueB_;
    }
    const uint32_t second = uint32_t(files.size());
    results_.SendResult(nullptr, kZcpKind_Dword, &second, 4, kZcpResult_FirstFragment);
    for (const SimFile& f : files) {
        std::vector<uint8_t> v;
        FilesPutString(v, f.name);
        Put(v, uint64_t(f.time), 8);
        Put(v, f.bytes.size(), 8);
        Put(v, f.attributes, 4);
        results_.SendResult(nullptr, kZcpKind_Custom, v.data(), uint32_t(v.size()), 0);
    }
    // The closing record has the second volume value ahead of the first, the reverse of the
    // compact listing's summary.
    std::vector<uint8_t> end;
    Put(end, files.size(), 4);
    Put(end, b, 8);
    Put(end, a, 8);
    results_.SendResult(nullptr, kZcpKind_Custom, end.data(), uint32_t(end.size()), kZcpResult_LastFragment);
}

void SimFileService::FormatVolume() {
    results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_FirstFragment);
    for (uint32_t step = 1; step <= 4; ++step) {
        const uint32_t progress[2] = {step * 25, 100};
        results_.SendResult(nullptr, kZcpKind_Dword, progress, sizeof progress, 0);
    }
    {
        platform::CriticalSectionLock hold(lock_);
        // Done before the last fragment, so a client that has seen the end finds the volume empty.
        // Folders and listing texts stay.
        files_.clear();
        // An empty volume has all its space free.
        valueA_ = valueB_;
    }
    results_.SendResult(nullptr, 0, nullptr, 0, kZcpResult_LastFragment);
}

void SimFileService::FailReadsOf(const std::string& name) {
    platform::CriticalSectionLock hold(lock_);
    failReads_.insert(name);
}

void SimFileService::ReadFile(ZcpPacket& packet) {
    const char* raw = packet.ReadStringInPlace();
    const std::string name = raw ? raw : "";
    std::string bytes;
    bool fail = false;
    {
        platform::CriticalSectionLock hold(lock_);
        // Read in a scope of its own, because FileBytes below takes lock_ again.
        fail = failReads_.count(name) != 0;
    }
    if (fail || !FileBytes(name, &bytes)) {
        results_.SendError(kSimErrNoSuchFile, kSimTextNoSuchFile);
        return;
    }
    uint16_t block = 0;
    bool compression = true;
    {
        platform::CriticalSectionLock hold(lock_);
        block = serverBlockSize_;
        compression = compression_;
    }
    // An empty name tells the write-end handler that there is nothing to store.
    writing_.clear();
    // The stream owns a copy of the bytes, so replacing the file or formatting the volume does not
    // disturb a running read.
    stream_ = std::make_unique<MemoryFileStream>(std::move(bytes));
    server_.Begin(&answer_, stream_.get(), block);
    server_.SetCompression(compression);
    writer_.NewOperation();
    const uint64_t size = stream_->GetSize();
    // Sent after Begin, so that server_ is already open when the client's first request comes in.
    results_.SendResult(nullptr, kZcpKind_Qword, &size, 8, kZcpResult_FirstFragment | kZcpResult_LastFragment);
}

void SimFileService::WriteFile(ZcpPacket& packet) {
    const char* raw = packet.ReadStringInPlace();
    if (!raw || raw[0] == '\0') {
        results_.SendError(kZcpErrInvalidParameter, kZcpTextInvalidParameter);
        return;
    }
    uint16_t largest = 0, block = 0;
    {
        platform::CriticalSectionLock hold(lock_);
        // The two sizes are independent: the client is told largestWriteBlock_, while server_
        // works with serverBlockSize_.
        largest = largestWriteBlock_;
        block = serverBlockSize_;
        // The recorded block sizes then belong to this write alone.
        writeBlocks_.clear();
    }
    writing_ = raw;
    stream_ = std::make_unique<MemoryFileStream>();
    server_.Begin(&answer_, stream_.get(), block);
    writer_.NewOperation();
    results_.SendResult(nullptr, kZcpKind_Word, &largest, 2, kZcpResult_FirstFragment | kZcpResult_LastFragment);
}

void SimFileService::FastEnum(ZcpPacket& packet) {
    uint8_t n = 0;
    std::string folder;
    // The request is a length byte, the folder name and 16 more bytes, which must be present but
    // are not used. A name of 5 characters therefore needs at least 21 bytes after the length.
    if (!packet.ReadUInt8(&n) || packet.Remaining() < uint32_t(n) + 16u) {
        std::vector<uint8_t> e;
        Put(e, kZcpErrInvalidParameter, 4);
        FilesPutString(e, kZcpTextInvalidParameter);
        writer_.Send(kListingPacket, kListingError, e.data(), uint16_t(e.size()));
        return;
    }
    folder.assign(reinterpret_cast<const char*>(packet.Cursor()), n);
    ListingEncoder encoder;
    {
        platform::CriticalSectionLock hold(lock_);
        const bool known = folder.empty() || std::find(folders_.begin(), folders_.end(), folder) != folders_.end();
        if (!known) {
            std::vector<uint8_t> e;
            Put(e, kSimErrNoSuchFolder, 4);
            FilesPutString(e, kSimTextNoSuchFolder);
            writer_.Send(kListingPacket, kListingError, e.data(), uint16_t(e.size()));
            return;
        }
        // Another known folder skips this and is answered with the end record only, whose count is
        // then 1.
        if (folder.empty()) {
            for (const std::string& t : texts_) encoder.Text(t);
            for (const SimFile& f : files_) encoder.File(f);
            encoder.Summary(uint32_t(files_.size()), valueA_, valueB_);
        }
    }
    encoder.End();
    // The packets are complete by now, so they are sent without holding lock_.
    for (const auto& p : encoder.packets) writer_.Send(kListingPacket, kListingData, p.data(), uint16_t(p.size()));
}

}  // namespace sim

}  // namespace tessaro

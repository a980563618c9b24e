/*
 * Runs the instrument's file-system commands over a ZcpClient. An operation flushes the reader,
 * sends its command and then reads the answer packets itself, so the answer to one command has to
 * be finished before the next is sent. FastEnum takes another path: it feeds type-113 packets to
 * ZfsFolderListing::Decode, whose state carries over from packet to packet until the end record
 * marks the listing complete. File contents go through a FileTransfer, started once the command's
 * result has given the file size or the largest block. Waits that fail and answers that do not
 * parse go through SetError, while an abort returns false without it.
 */
#include "zcp/zfs_client.h"

#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "base/time_base.h"
#include "platform/kernel/stopwatch.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

constexpr uint32_t kFirstFragmentWaitMs = 5000;
constexpr uint32_t kStrayExtensionMs = 10;  // each stray result before the first fragment
constexpr uint32_t kResultWaitMs = 5000;
constexpr uint32_t kFormatStepWaitMs = 10000;
constexpr uint32_t kTransferEndWaitMs = 5000;
constexpr char kFileNameTimeFormat[] = "[Y][M][D]_[H][m][s]";
// A result that carries both bits counts as a last fragment only, so an answer made of a single
// packet is not accepted as the start of a stream.
bool IsFirstFragment(const ZcpPacket& p) {
    return (p.Subtype() & kZcpResult_FirstFragment) && !(p.Subtype() & kZcpResult_LastFragment);
}
bool IsLastFragment(const ZcpPacket& p) { return (p.Subtype() & kZcpResult_LastFragment) != 0; }

// Little-endian, built from the top byte down: bytes 34 12 with n = 2 give 0x1234. The caller must
// have checked that n bytes are there, and n may not exceed 8.
uint64_t GetLE(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

TransferOptions DefaultOptions() { return TransferOptions{2048, 3, 60000}; }

bool WriteText(ByteWriter& w, const std::string& s) { return w.WriteString(s.c_str()); }

// The text that ReadString hands out has to be released with FreeText, so it is copied into out
// first. On failure out keeps its old value.
bool ReadListingText(ByteReader& r, std::string& out) {
    char* t = nullptr;
    if (!r.ReadString(t)) return false;
    out = TextOrEmpty(t);
    FreeText(t);
    return true;
}

}  // namespace

// ---- compact listing ------------------------------------------------------------------

ZfsFolderListing::DecodeResult ZfsFolderListing::Decode(const uint8_t* data, size_t length) {
    // Records lie back to back, each led by a flag byte whose top two bits choose the kind. The
    // running name, base time and record count continue from the packet before, so packets must be
    // decoded in order into the same object. A record may not straddle two packets: one cut short
    // is InvalidData. Records decoded before an error stay in the listing.
    size_t pos = 0;
    while (pos < length) {
        const uint8_t flag = data[pos++];
        const size_t left = length - pos;
        const uint8_t* p = data + pos;
        switch (flag >> 6) {
        case 0: {  // text
            const size_t n = flag & 0x3F;
            if (left < n) return DecodeResult::InvalidData;
            // The low six bits allow 0 to 63 bytes. strnlen ends the text at an embedded zero,
            // while pos still moves over all n bytes.
            texts.emplace_back(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
            pos += n;
            break;
        }
        case 1: {  // file
            const size_t n = flag & 0x3F;
            if (left < 2) return DecodeResult::InvalidData;
            // Bit 15 selects the short time, bits 14-13 the size width, bit 12 a time stamp in the
            // name, bit 11 the reused suffix, bits 10-6 the prefix length and bits 5-0 the
            // attributes. For example 0xA085 means short time, a 3-byte size, prefix 2 and
            // attributes 5.
            const uint16_t d = uint16_t(GetLE(p, 2));
            static constexpr int kSizeWidths[4] = {2, 3, 4, 8};
            const size_t timeWidth = (d & 0x8000) ? 2 : 4;
            const size_t sizeWidth = size_t(kSizeWidths[(d >> 13) & 3]);
            // Checks the whole record before its variable fields are read. With n = 4, a short
            // time and a 3-byte size it needs 2 + 4 + 2 + 3 = 11 bytes after the flag.
            if (left < 2 + n + timeWidth + sizeWidth) return DecodeResult::InvalidData;
            const uint8_t* q = p + 2 + n;
            uint32_t seconds = 0;
            if (d & 0x8000) {
                // The short form is a signed distance in seconds from the previous file's time:
                // bytes FE FF mean two seconds earlier. The sign extension to 32 bits makes the
                // unsigned addition step back correctly.
                seconds = baseTime + uint32_t(int32_t(int16_t(GetLE(q, 2))));
            } else {
                seconds = uint32_t(GetLE(q, 4));
            }
            const uint64_t size = GetLE(q + timeWidth, int(sizeWidth));
            const size_t prefix = (d >> 6) & 0x1F;
            // The prefix is copied from the previous file's name, so it cannot be longer than that
            // name. The first file of a listing must have prefix 0, because runningName starts
            // empty.
            if (runningName.size() < prefix) return DecodeResult::InvalidName;
            const int64_t time = int64_t(seconds) * 1000000;
            std::string name = runningName.substr(0, prefix);
            // A name that contains its file's time does not carry those characters: they are
            // formatted from the time field and placed between the prefix and the literal part.
            if (d & 0x1000) {
                char stamp[50];
                name += FormatTimeText(time, kFileNameTimeFormat, stamp, sizeof stamp);
            }
            name.append(reinterpret_cast<const char*>(p + 2), n);
            if (d & 0x0800) {
                // Reuses the end of the previous name from its first dot at or after the prefix.
                // After "ab1.tsd", prefix 2 and the literal "2" give "ab2.tsd". Without such a dot
                // nothing is added.
                const size_t dot = runningName.find('.', prefix);
                if (dot != std::string::npos) name += runningName.substr(dot);
            }
            // The next file record builds on this one, even when it arrives in a later packet, so
            // both values must be updated for each file.
            runningName = name;
            baseTime = seconds;
            files.push_back(ZfsFileEntry{name, time, size, uint32_t(d & 0x3F)});
            pos += 2 + n + timeWidth + sizeWidth;
            break;
        }
        case 2: {  // summary
            // Bit 0 widens the count from 1 to 4 bytes, bits 1-2 choose 4, 5 or 8 bytes for the
            // values, and bit 3 leaves value B out. Flag 0x8A therefore needs 1 + 5 = 6 bytes.
            const size_t c = (flag & 1) ? 4 : 1;
            const int vCode = (flag >> 1) & 3;
            const size_t v = vCode == 0 ? 4 : vCode == 1 ? 5 : 8;
            const bool onlyA = (flag & 0x08) != 0;
            const size_t need = c + v + (onlyA ? 0 : v);
            if (left < need) return DecodeResult::InvalidData;
            summaryCount = uint32_t(GetLE(p, int(c)));
            valueA = GetLE(p + c, int(v));
            valueB = onlyA ? 0 : GetLE(p + c + v, int(v));
            delta = onlyA;
            pos += need;
            token.fill(0);
            // The token has no flag of its own: it is taken when at least 16 bytes follow. An end
            // record is only 2 or 5 bytes long, so one that directly follows the summary is left
            // for the loop.
            if (length - pos >= 16) {
                std::memcpy(token.data(), data + pos, 16);
                pos += 16;
            }
            break;
        }
        default: {  // end
            const size_t c = (flag & 1) ? 4 : 1;
            if (left < c) return DecodeResult::InvalidData;
            // The end record counts itself, and recordCount does not include it yet: after three
            // records it must say 4. A packet lost on the way shows up here.
            if (GetLE(p, int(c)) != uint64_t(recordCount) + 1) return DecodeResult::InvalidData;
            completionTime = GetTimeUs();
            // Complete() takes 0 as unfinished, so a clock reading of 0 is stored as 1.
            if (completionTime == 0) completionTime = 1;
            pos += c;
            break;
        }
        }
        ++recordCount;
    }
    return DecodeResult::Ok;
}

// The field order has to match Read. The decoding state (completionTime, runningName, recordCount,
// baseTime) is not stored, so a listing filled by Read does not become Complete() through it.
bool ZfsFolderListing::Write(ByteWriter& w) const {
    if (!WriteText(w, folderName) || !w.WriteUInt32(uint32_t(texts.size()))) return false;
    for (const std::string& t : texts) {
        if (!WriteText(w, t)) return false;
    }
    if (!w.WriteUInt32(uint32_t(files.size()))) return false;
    for (const ZfsFileEntry& f : files) {
        if (!WriteText(w, f.name) || !w.WriteUInt64(uint64_t(f.time)) || !w.WriteUInt64(f.size) ||
            !w.WriteUInt32(f.attributes)) {
            return false;
        }
    }
    return w.WriteUInt32(summaryCount) && w.WriteUInt64(valueA) && w.WriteUInt64(valueB) &&
           w.WriteBytes(token.data(), token.size()) && w.WriteUInt32(delta ? 1 : 0);
}

// A false return can leave the object partly filled, with old and new fields mixed. A count larger
// than the data behind it ends in false once the reader runs out.
bool ZfsFolderListing::Read(ByteReader& r) {
    uint32_t n = 0;
    if (!ReadListingText(r, folderName) || !r.ReadUInt32(n)) return false;
    texts.clear();
    files.clear();
    for (uint32_t i = 0; i < n; ++i) {
        std::string t;
        if (!ReadListingText(r, t)) return false;
        texts.push_back(std::move(t));
    }
    if (!r.ReadUInt32(n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        ZfsFileEntry f;
        uint64_t time = 0;
        if (!ReadListingText(r, f.name) || !r.ReadUInt64(time) || !r.ReadUInt64(f.size) ||
            !r.ReadUInt32(f.attributes)) {
            return false;
        }
        f.time = int64_t(time);
        files.push_back(std::move(f));
    }
    uint32_t flag = 0;
    if (!r.ReadUInt32(summaryCount) || !r.ReadUInt64(valueA) || !r.ReadUInt64(valueB) ||
        !r.Read(token.data(), token.size()) || !r.ReadUInt32(flag)) {
        return false;
    }
    delta = flag != 0;
    return true;
}

// ---- client ---------------------------------------------------------------------------

bool ZfsClient::SetError(uint32_t code, const char* text) {
    // The result is always false, so a caller can report and leave in one return statement.
    ReportStatusError(status_, code, text);
    error_.Set(code, text);
    return false;
}

ZcpPacket* ZfsClient::WaitFirstFragment(bool files) {
    // Results other than a first fragment are skipped until the deadline has passed. The files
    // flag only chooses the error text.
    platform::Stopwatch watch;
    uint32_t deadline = kFirstFragmentWaitMs;
    for (;;) {
        const uint32_t used = watch.ElapsedMs();
        ErrorEntry e;
        // Once the deadline is used up the wait is 1 ms, not 0, so a result that is just arriving
        // can still be taken.
        ZcpPacket* p = client_->WaitForResult(0, used < deadline ? deadline - used : 1, status_, &e);
        if (!p) {
            // A failed wait that brought no code is reported as a timeout, so the stored error
            // does not end up with code 0.
            if (e.code == 0) e.Set(kZcpErrTimeout, "Response timeout.");
            SetWaitError(e);
            return nullptr;
        }
        if (IsFirstFragment(*p)) return p;
        // Three stray results move the deadline from 5000 to 5030 ms. The time is then checked
        // again before the next wait.
        deadline += kStrayExtensionMs;
        if (watch.ElapsedMs() > deadline) {
            if (!files) {
                SetError(kZcpErrInvalidResponse, "EnumFolders: invalid response.");
            } else {
                char text[96];
                std::snprintf(text, sizeof text, "EnumFiles: invalid response (t:%u, st:0x%X, size: %u",
                              unsigned(p->Type()), unsigned(p->Subtype()), unsigned(p->Length()));
                SetError(kZcpErrInvalidResponse, text);
            }
            return nullptr;
        }
    }
}

bool ZfsClient::EnumFolders(std::vector<std::string>& folders) {
    static const char kInvalid[] = "EnumFolders: invalid response.";
    folders.clear();
    // The flush has to come before the send: afterwards it could drop the start of the answer.
    client_->FlushReader();
    client_->SendCommand("ZfsEnumFolders", "");
    if (!WaitFirstFragment(false)) return false;
    for (;;) {
        if (AskAbort(status_, 0)) return false;
        ErrorEntry e;
        ZcpPacket* p = client_->WaitForResult(0, kResultWaitMs, status_, &e);
        if (!p) return SetWaitError(e);
        if (IsLastFragment(*p)) {
            uint32_t count = 0;
            // The last fragment carries the number of names sent. A difference means that names
            // were lost or added, and the call fails although folders keeps what arrived.
            if (!p->ReadUInt32(&count) || count != folders.size()) return SetError(kZcpErrInvalidResponse, kInvalid);
            return true;
        }
        const char* name = p->ReadStringInPlace();
        // A fragment without a readable name still adds an entry, an empty one, so that packets
        // and entries stay one to one for the count check.
        folders.emplace_back(name ? name : "");
    }
}

bool ZfsClient::EnumFiles(const char* folder, ZfsFileList& files, ZfsListingSummary& summary) {
    files.clear();
    summary = ZfsListingSummary{};
    client_->FlushReader();
    client_->SendCommand("ZfsEnumFiles", folder ? folder : "");
    ZcpPacket* first = WaitFirstFragment(true);
    if (!first) return false;
    uint32_t second = 0;
    // A first fragment of another kind, or one too short, is no error: secondCount then stays 0.
    if (ZcpResultKind(first->Subtype()) == kZcpKind_Dword && first->ReadUInt32(&second))
        summary.secondCount = second;
    uint32_t received = 0;
    for (;;) {
        if (AskAbort(status_, 0)) return false;
        ErrorEntry e;
        ZcpPacket* p = client_->WaitForResult(kZcpKind_Custom, kResultWaitMs, status_, &e);
        if (!p) return SetWaitError(e);
        if (IsLastFragment(*p)) {
            uint32_t count = 0;
            uint64_t b = 0, a = 0;
            // The end packet holds the count, then value B, then value A, in that order.
            if (!p->ReadUInt32(&count) || !p->Read64(&b) || !p->Read64(&a)) {
                return SetError(kZcpErrInvalidResponse, "EnumFiles failed: invalid 'file end' packet");
            }
            // The summary is filled only after the instrument's count agrees with the packets
            // received. On failure files keeps the entries read so far.
            if (count != received) return SetError(kZcpErrInvalidResponse, "EnumFiles failed: less files received.");
            if (count != files.size()) return SetError(kZcpErrInvalidResponse, "EnumFiles failed: file count mismatch");
            summary.fileCount = count;
            summary.valueB = b;
            summary.valueA = a;
            return true;
        }
        ZfsFileEntry f;
        const char* name = p->ReadStringInPlace();
        if (name) f.name = name;
        uint64_t time = 0;
        if (!p->Read64(&time) || !p->Read64(&f.size)) {
            return SetError(kZcpErrInvalidResponse, "EnumFiles failed: invalid 'file info' packet");
        }
        f.time = int64_t(time);
        // Attributes are optional: a packet that ends after the size leaves them at 0.
        if (p->Remaining() >= 4) p->ReadUInt32(&f.attributes);
        files.push_back(std::move(f));
        ++received;
    }
}

bool ZfsClient::FastEnum(const char* folder, std::vector<std::string>& texts, ZfsFileList& files,
                         ZfsListingSummary& summary) {
    const size_t n = folder ? std::strlen(folder) : 0;
    // The folder's length is sent in a single byte, hence the limit of 255.
    if (n > 255) return SetError(kZcpErrInvalidParameter, kZfsTextFolderTooLong);
    client_->FlushReader();
    std::vector<uint8_t> request;
    // The request is the length byte, the name without a terminator and 16 zero bytes: "ab" makes
    // 1 + 2 + 16 = 19 bytes. The longest is 272, well within the 16-bit length of Send.
    request.push_back(uint8_t(n));
    request.insert(request.end(), folder, folder + n);
    request.insert(request.end(), 16, 0);
    if (!client_->GetWriter() ||
        !client_->GetWriter()->Send(kZcp_FastEnumPacket, kFastEnum_Request, request.data(), uint16_t(request.size()))) {
        return SetError(kZcpErrSendFailed, "Send failed.");
    }
    ZfsFolderListing listing;
    listing.folderName.assign(folder ? folder : "");
    // The listing may span several packets. The 5000 ms apply to each wait, so a long listing can
    // take more than that in all.
    while (!listing.Complete()) {
        ZcpPacket* p = client_->WaitForPacket(kZcp_FastEnumPacket, kResultWaitMs, status_);
        if (!p) {
            // The abort is asked about first, so that a wait ended by the user is not reported as
            // a timeout.
            if (AskAbort(status_, 0)) return false;
            return SetError(kZcpErrTimeout, "Response timeout.");
        }
        if (p->Subtype() == kFastEnum_Error) {
            uint32_t code = 0;
            // An error packet holds a code and then a text. With fewer than 4 bytes the code stays
            // 0, and a missing text becomes empty.
            if (p->Remaining() >= 4) p->ReadUInt32(&code);
            const char* text = p->ReadStringInPlace();
            return SetError(code, text ? text : "");
        }
        if (p->Subtype() != kFastEnum_Data) continue;
        switch (listing.Decode(p->Data(), p->Length())) {
        case ZfsFolderListing::DecodeResult::Ok:
            break;
        case ZfsFolderListing::DecodeResult::InvalidData:
            return SetError(kZcpErrInvalidData, kZfsTextInvalidData);
        case ZfsFolderListing::DecodeResult::InvalidName:
            return SetError(kZcpErrInvalidData, kZfsTextInvalidName);
        }
    }
    // The caller's lists are touched only now, so a failure above leaves them as they were.
    // EnumFiles, in contrast, clears its list at the start.
    texts.clear();
    files.clear();
    summary = ZfsListingSummary{};
    if (listing.recordCount == 1) return true;  // the end record alone: an empty listing
    if (listing.delta) {
        // A delta listing can name a file more than once. The last entry wins but keeps the place
        // of the first, and case is ignored: "a", "b", "A" come out as "A", "b". Texts and value B
        // are not passed on for a delta.
        for (const ZfsFileEntry& f : listing.files) {
            bool replaced = false;
            for (ZfsFileEntry& g : files) {
                if (!TextDiffersNoCase(g.name.c_str(), f.name.c_str())) {
                    g = f;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) files.push_back(f);
        }
        summary.valueA = listing.valueA;
    } else {
        files = listing.files;
        texts = listing.texts;
        summary.valueA = listing.valueA;
        summary.valueB = listing.valueB;
    }
    // Both counts describe the lists handed out, not the count in the summary record: three delta
    // entries for two files give 2.
    summary.fileCount = uint32_t(files.size());
    summary.secondCount = uint32_t(texts.size());
    return true;
}

bool ZfsClient::FormatVolume() {
    client_->FlushReader();
    client_->SendCommand("ZfsFormatVolume", "");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(0, kResultWaitMs, status_, &e);
    if (!p) return SetWaitError(e);
    // Unlike the listings, formatting does not skip stray results: the first one must be the first
    // fragment.
    if (!IsFirstFragment(*p)) return SetError(kZcpErrInvalidResponse, "Invalid response for 'ZfsFormatVolume'.");
    for (;;) {
        // An abort only ends the waiting. This method sends nothing that would stop a format
        // already running.
        if (AskAbort(status_, 0)) return false;
        p = client_->WaitForResult(0, kFormatStepWaitMs, status_, &e);
        if (!p) return SetWaitError(e);
        if (IsLastFragment(*p)) return true;
        if (ZcpResultKind(p->Subtype()) != kZcpKind_Dword)
            return SetError(kZcpErrInvalidResponse, "Format failed: invalid 'file' packet");
        uint32_t position = 0, total = 0;
        // A packet that lacks one of the two numbers is passed over without a progress update, and
        // the loop goes on.
        if (p->ReadUInt32(&position) && p->ReadUInt32(&total)) ShowProgress(status_, position, total);
    }
}

bool ZfsClient::LinkGone() const { return client_ != nullptr && client_->LinkGone(); }

bool ZfsClient::ReadFile(const char* name, IBaseStream& destination, uint64_t offset,
                         const TransferOptions* options) {
    if (AskAbort(status_, 0)) return false;
    if (LinkGone()) return SetError(kTransferErrLinkGone, TransferLinkGoneText().c_str());
    const TransferOptions used = options ? *options : DefaultOptions();
    client_->FlushReader();
    client_->SendCommand("ZfsReadFile", name ? name : "");
    // Set up before the size is known, because the early exits below need it to send the close.
    FileTransfer transfer;
    transfer.Init(client_);
    transfer.SetClock(clock_);
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(kZcpKind_Qword, kResultWaitMs, status_, &e);
    if (!p) {
        // The service may have opened the file even though no usable result arrived, so the close
        // is sent on this path too.
        transfer.SendClose();
        return SetWaitError(e);
    }
    uint64_t size = 0;
    if (p->Remaining() < 8 || !p->Read64(&size)) {
        transfer.SendClose();
        return SetError(kZcpErrInvalidResponse, "Invalid response format.");
    }
    // Offset 500 in a file of 300 bytes reads all 300 again. An empty file always ends in the
    // branch below, since every offset becomes 0 and equals its size.
    if (offset > size) offset = 0;
    if (offset == size) {
        transfer.SendClose();
        // With nothing left to read, no data phase is started, but the end of the transfer is
        // still awaited and a missing one is an error.
        if (!transfer.WaitTransferEnd(kTransferEndWaitMs, status_)) {
            return SetError(kTransferErrCloseFailed, kTransferTextCloseFailed);
        }
        return true;
    }
    if (!transfer.ReadFile(name, destination, offset, size, used, status_)) {
        const ErrorEntry& t = transfer.GetLastError();
        if (t.code == 0) return false;  // aborted by the user
        return SetError(t.code, t.text.c_str());
    }
    return true;
}

bool ZfsClient::WriteFile(const char* name, IFileStream& source, TransferOptions* options) {
    TransferOptions local = DefaultOptions();
    // A reference, not a copy, so the cap below also reaches the caller's options.
    TransferOptions& used = options ? *options : local;
    client_->FlushReader();
    client_->SendCommand("ZfsWriteFile", name ? name : "");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(kZcpKind_Word, kResultWaitMs, status_, &e);
    if (!p) return SetWaitError(e);
    // Stands when the result names no largest block: a requested 32768 is then cut to 16384, while
    // 2048 stays as it is.
    uint16_t largest = 16384;
    if (p->Remaining() >= 2) p->ReadUInt16(&largest);
    if (used.blockSize > largest) used.blockSize = largest;
    FileTransfer transfer;
    transfer.Init(client_);
    transfer.SetClock(clock_);
    if (!transfer.WriteFile(source, UINT64_MAX, used, status_)) {
        const ErrorEntry& t = transfer.GetLastError();
        // Code 0 means that the transfer was aborted, so no error is set.
        if (t.code == 0) return false;
        return SetError(t.code, t.text.c_str());
    }
    return true;
}

}  // namespace tessaro

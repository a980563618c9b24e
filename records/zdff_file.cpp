/*
 * Writes and reads files that open with a fixed start section and go on with marked sections, most
 * of them a header, a payload and a two-byte checksum. The writer collects sections in one buffer
 * and hands it to the stream when room runs low. The reader must run in order: ReadStartSection
 * attaches the stream, ReadHeaderSections finds where the data begins, and ReadDataSections or
 * ForEachDataSection starts there. RunPass drives these passes through ReadNextSection, which lets
 * ReadSection verify a section and turns bytes that do not verify into entries with marker 0. The
 * passes share reader_, dataPosition_ and index_, and BufferedReader keeps a logical position
 * apart from that of its source.
 */
#include "records/zdff_file.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/error_codes.h"
#include "base/handlers.h"
#include "records/zdff_bytes.h"
#include "zcp/zcp_checksum.h"

namespace tessaro {

namespace {

// Copies a text into a fixed zero-filled field, keeping room for its NUL.
void PutText(uint8_t* field, size_t fieldSize, const char* text) {
    // Zeroing the whole field first gives the unused tail fixed bytes, which matters because the
    // tail is covered by the checksum. A longer text is cut: 30 characters in a 26-byte field keep
    // 25 and a NUL.
    std::memset(field, 0, fieldSize);
    if (text) std::memcpy(field, text, std::min(std::strlen(text), fieldSize - 1));
}

// Bytes that ReadNextSection searches for a marker before it has to refill.
constexpr uint32_t kScanWindow = 128;
constexpr uint64_t kProgressStep = 1024 * 1024;

}  // namespace

// Sizes include the two marker bytes, so a typed record's 8 are marker, 16-bit type and 32-bit
// length. A result of 0 means the marker is unknown, and ReadSection relies on that to refuse it.
// A new marker needs a case both here and in the length switch of ReadSection.
uint32_t ZdffHeaderSize(uint16_t marker) {
    switch (marker) {
        case kZdffHeaderItem: return 30;
        case kZdffShortRecord:
        case kZdffShortBlock:
        case kZdffHeaderBlock:
        case kZdffCompactRecord: return 6;
        case kZdffDataSectionStart:
        case kZdffDataSectionEnd: return 2;
        case kZdffTableStart:
        case kZdffTableEnd:
        case kZdffTextBlock: return 12;
        case kZdffLongBlock: return 18;
        case kZdffTypedRecord: return 8;
        default: return 0;
    }
}

// Writes 10 bytes, little-endian whatever the host. Load reads the same offsets, so the two must
// change together.
void TableHeader::Store(uint8_t* out) const {
    PutLe16(out, tableId);
    PutLe16(out + 2, parentId);
    PutLe32(out + 4, sampleNumber);
    PutLe16(out + 8, rowCount);
}

TableHeader TableHeader::Load(const uint8_t* in) {
    TableHeader h;
    h.tableId = GetLe16(in);
    h.parentId = GetLe16(in + 2);
    h.sampleNumber = GetLe32(in + 4);
    h.rowCount = GetLe16(in + 8);
    return h;
}

// Leaves position as it was; ReadNextSection sets it after each Clear. Marker 0 is what RunPass
// takes for unknown bytes, so a cleared entry counts as unknown until a marker is set.
void SectionEntry::Clear() {
    marker = 0;
    header.clear();
    headerSize = 0;
    payloadLength = 0;
    payload.clear();
    hasPayload = false;
}

// Both accepted headers hold the type at offset 2. Compact records are covered too, because
// ReadSection rewrites their header and marker to the typed form. Other sections give 0.
uint16_t SectionEntry::RecordType() const {
    if ((marker == kZdffTypedRecord || marker == kZdffShortRecord) && header.size() >= 4)
        return GetLe16(header.data() + 2);
    return 0;
}

std::string SectionEntry::HeaderItemName() const {
    if (marker != kZdffHeaderItem || header.size() < 28) return {};
    const char* name = reinterpret_cast<const char*>(header.data() + 2);
    // The length is bounded by the 26-byte field, so a name that fills it without a NUL is still
    // read correctly.
    return std::string(name, strnlen(name, 26));
}

// ---- Writer -----------------------------------------------------------------------

bool ZdffFileWriter::Attach(IFileStream* stream, uint32_t bufferSize, uint32_t flushThreshold,
                            uint16_t version) {
    // Bytes still buffered for an earlier stream are dropped here, so Close or Flush has to come
    // first when the writer is reused.
    stream_ = stream;
    buffer_.assign(bufferSize, 0);
    used_ = 0;
    threshold_ = flushThreshold;
    version_ = version;
    return stream != nullptr && bufferSize > 0;
}

// The buffer counts as empty afterwards even when the write fails, so those bytes are not offered
// to the stream again.
bool ZdffFileWriter::FlushBuffer() {
    if (used_ == 0) return true;
    if (!stream_) return false;
    bool ok = stream_->Write(buffer_.data(), used_);
    used_ = 0;
    return ok;
}

bool ZdffFileWriter::Flush() {
    // After Close (or before Attach) there is no stream to flush: nothing was written.
    return stream_ != nullptr && FlushBuffer() && stream_->Flush();
}

void ZdffFileWriter::Close() {
    if (stream_) {
        FlushBuffer();  // a failed write is ignored here: the stream is being closed anyway
        stream_->Close();
        stream_ = nullptr;
    }
    used_ = 0;
    // Swapping with an empty vector gives the memory back, and the empty buffer then makes the
    // section writers return false, since they test for it before writing.
    std::vector<uint8_t>().swap(buffer_);
}

// Data goes in as one run or not at all: if it does not fit, the buffer is flushed first, and data
// larger than the whole buffer is refused. Callers with larger payloads must split them or write
// to the stream directly, as WriteLongBlock and WriteRecordEx do.
bool ZdffFileWriter::Put(const void* data, uint32_t n) {
    if (n > Room()) {
        if (!FlushBuffer() || n > Room()) return false;
    }
    if (n) std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
    return true;
}

// Called before a section begins, so that a flush falls between sections rather than inside one
// where possible. With a 4096-byte buffer and a threshold of 1000, the flush happens once more
// than 3096 bytes are used.
bool ZdffFileWriter::FlushIfBelowThreshold() {
    if (buffer_.empty()) return false;
    return Room() >= threshold_ || FlushBuffer();
}

// The checksum runs over header and payload but not over the trailer that stores it, the same
// range ReadSection sums. The payload passes through a single Put, so it must fit in the buffer.
bool ZdffFileWriter::WriteBufferedSection(const uint8_t* header, uint32_t headerSize,
                                          const void* payload, uint32_t length) {
    if (!FlushIfBelowThreshold()) return false;
    uint16_t sum = ZcpChecksum(header, headerSize);
    ZcpChecksumAdd(payload, length, &sum);
    uint8_t trailer[2];
    PutLe16(trailer, sum);
    return Put(header, headerSize) && Put(payload, length) && Put(trailer, 2);
}

bool ZdffFileWriter::WriteStartSection(const char* text1, const char* text2,
                                       uint16_t definitionVersion, const char* text3,
                                       uint64_t timeUs) {
    // Value-initialised so that bytes no field assignment touches are zero and do not vary from
    // file to file.
    ZdffStartSection s{};
    std::memcpy(s.signature, "ZDFF", sizeof s.signature);
    s.version = kZdffVersion;
    PutText(reinterpret_cast<uint8_t*>(s.text1), sizeof s.text1, text1);
    PutText(reinterpret_cast<uint8_t*>(s.text2), sizeof s.text2, text2);
    s.definitionVersion = definitionVersion;
    PutText(reinterpret_cast<uint8_t*>(s.text3), sizeof s.text3, text3);
    s.timeUs = timeUs;
    // Must come after all other fields are set: it sums every byte in front of the checksum field,
    // just as ReadStartSection does when it checks the section.
    s.checksum = ZcpChecksum(&s, offsetof(ZdffStartSection, checksum));
    return FlushIfBelowThreshold() && Put(&s, sizeof s);
}

bool ZdffFileWriter::WriteHeaderItem(const char* name, const void* data, uint16_t length) {
    uint8_t h[30];
    PutLe16(h, kZdffHeaderItem);
    // The layout is marker at 0, name at 2 to 27 and length at 28, which is where HeaderItemName
    // and ReadSection look for them.
    PutText(h + 2, 26, name);
    PutLe16(h + 28, length);
    return WriteBufferedSection(h, 30, data, length);
}

// The section marks are two bare bytes with neither length nor checksum, which is why ReadSection
// returns early for them.
bool ZdffFileWriter::BeginDataSection() {
    uint8_t h[2];
    PutLe16(h, kZdffDataSectionStart);
    return FlushIfBelowThreshold() && Put(h, 2);
}

bool ZdffFileWriter::EndDataSection() {
    uint8_t h[2];
    PutLe16(h, kZdffDataSectionEnd);
    return FlushIfBelowThreshold() && Put(h, 2);
}

bool ZdffFileWriter::WriteRecord(uint16_t type, const void* data, uint32_t length) {
    return WriteRecordEx(type, nullptr, 0, data, length);
}

// Joins a small prefix and the data into one payload, so callers need not copy them together. The
// stored length counts both: a 2-byte prefix with 10 data bytes stores 12 and takes 8 + 12 + 2 =
// 22 bytes in the file. A reader sees the prefix simply as the start of the payload.
bool ZdffFileWriter::WriteRecordEx(uint16_t type, const void* prefix, uint32_t prefixLength,
                                   const void* data, uint32_t length) {
    // 12 is the room left in h behind the 8 header bytes; a longer prefix would overrun it.
    if (buffer_.empty() || prefixLength > 12) return false;
    uint8_t h[8 + 12];
    PutLe16(h, kZdffTypedRecord);
    PutLe16(h + 2, type);
    PutLe32(h + 4, prefixLength + length);
    if (prefixLength) std::memcpy(h + 8, prefix, prefixLength);
    uint16_t sum = ZcpChecksum(h, 8 + prefixLength);
    ZcpChecksumAdd(data, length, &sum);
    uint8_t trailer[2];
    PutLe16(trailer, sum);
    if (!Put(h, 8 + prefixLength)) return false;
    if (length + 2 > Room()) {
        // The flush has to precede any direct write, or the payload would reach the stream ahead
        // of its own header. Since the header has just been buffered, a successful flush also
        // shows that stream_ is set.
        if (!FlushBuffer()) return false;
        // A payload larger than the whole buffer goes straight to the stream.
        if (length + 2 > Room() && length > 0) {
            if (!stream_->Write(data, length)) return false;
            // The buffer is empty at this point, so the trailer follows the directly written
            // payload in file order. With a 4096-byte buffer, 4095 data bytes already take this
            // path, because 4095 + 2 does not fit.
            return Put(trailer, 2);
        }
    }
    return Put(data, length) && Put(trailer, 2);
}

bool ZdffFileWriter::WriteSampleStart(uint8_t tableId, const void* sampleHeader,
                                      uint32_t headerLength, uint8_t kind) {
    const uint8_t prefix[2] = {tableId, kind};
    return WriteRecordEx(kZdffRecordSampleStart, prefix, 2, sampleHeader, headerLength);
}

bool ZdffFileWriter::WriteSampleEnd(uint8_t tableId, uint8_t kind) {
    const uint8_t prefix[2] = {tableId, kind};
    return WriteRecordEx(kZdffRecordSampleEnd, prefix, 2, nullptr, 0);
}

// The table header travels as the record's prefix, so the payload is the header followed by
// rowCount x rowSize bytes, and rows must hold that many.
bool ZdffFileWriter::WriteTable(const TableHeader& header, const void* rows, uint32_t rowSize) {
    uint8_t prefix[TableHeader::kSize];
    header.Store(prefix);
    return WriteRecordEx(kZdffRecordTable, prefix, TableHeader::kSize, rows,
                         uint32_t(header.rowCount) * rowSize);
}

bool ZdffFileWriter::WriteMarkTable(uint16_t marker, const TableHeader& header) {
    uint8_t h[12];
    PutLe16(h, marker);
    header.Store(h + 2);
    return WriteBufferedSection(h, 12, nullptr, 0);
}

// From version 3 on a table mark is a typed record with the table header as payload; before that
// it is a 12-byte section of its own marker with no payload. The version is the one given to
// Attach.
bool ZdffFileWriter::WriteTableMark(uint16_t recordType, uint16_t marker,
                                    const TableHeader& header) {
    if (version_ >= 3) {
        uint8_t p[TableHeader::kSize];
        header.Store(p);
        return WriteRecordEx(recordType, nullptr, 0, p, TableHeader::kSize);
    }
    return WriteMarkTable(marker, header);
}

bool ZdffFileWriter::WriteTableStart(const TableHeader& header) {
    return WriteTableMark(kZdffRecordTableStart, kZdffTableStart, header);
}

bool ZdffFileWriter::WriteTableEnd(const TableHeader& header) {
    return WriteTableMark(kZdffRecordTableEnd, kZdffTableEnd, header);
}

bool ZdffFileWriter::WriteTypedRecord(uint16_t type, const void* data, uint32_t length) {
    if (buffer_.empty()) return false;
    if (version_ >= 3) return WriteRecordEx(type, nullptr, 0, data, length);
    // The short form stores its length in 16 bits, so before version 3 a record of 65536 bytes or
    // more is refused instead of being cut.
    if (length > 0xFFFF) return false;
    uint8_t h[6];
    PutLe16(h, kZdffShortRecord);
    PutLe16(h + 2, type);
    PutLe16(h + 4, uint16_t(length));
    return WriteBufferedSection(h, 6, data, length);
}

bool ZdffFileWriter::WriteTaggedBlock(uint16_t marker, uint16_t tag, const void* data,
                                      uint16_t length) {
    uint8_t h[6];
    PutLe16(h, marker);
    PutLe16(h + 2, tag);
    PutLe16(h + 4, length);
    return WriteBufferedSection(h, 6, data, length);
}

bool ZdffFileWriter::WriteShortBlock(uint16_t tag, const void* data, uint16_t length) {
    return WriteTaggedBlock(kZdffShortBlock, tag, data, length);
}

bool ZdffFileWriter::WriteHeaderBlock(uint16_t tag, const void* data, uint16_t length) {
    return WriteTaggedBlock(kZdffHeaderBlock, tag, data, length);
}

bool ZdffFileWriter::WriteTextBlock(uint32_t value1, uint32_t value2, const char* text) {
    // The stored length includes the NUL: "abc" stores 4, and a null text is written as an empty
    // one with length 1. The longest text that passes is therefore 65534 characters.
    const size_t n = (text ? std::strlen(text) : 0) + 1;
    if (n > 0xFFFF) return false;
    uint8_t h[12];
    PutLe16(h, kZdffTextBlock);
    PutLe32(h + 2, value1);
    PutLe32(h + 6, value2);
    PutLe16(h + 10, uint16_t(n));
    return WriteBufferedSection(h, 12, text ? text : "", uint32_t(n));
}

bool ZdffFileWriter::WriteLongBlock(uint16_t value1, uint32_t value2, uint32_t value3,
                                    const void* data, uint16_t value4, uint32_t length) {
    if (length > kZdffMaxLongPayload || !FlushIfBelowThreshold()) return false;
    uint8_t h[18];
    PutLe16(h, kZdffLongBlock);
    PutLe16(h + 2, value1);
    PutLe32(h + 4, value2);
    PutLe32(h + 8, value3);
    PutLe16(h + 12, value4);
    PutLe32(h + 14, length);
    // The sum is taken over the whole payload before the first piece is buffered, so data must not
    // change during the call.
    uint16_t sum = ZcpChecksum(h, 18);
    ZcpChecksumAdd(data, length, &sum);
    if (!Put(h, 18)) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    // Pieces of the threshold's size let a payload larger than the buffer pass through Put,
    // provided the threshold itself fits in the buffer. With a threshold of 1000, 2500 bytes go as
    // 1000, 1000 and 500. The minimum of 1 keeps the loop moving when the threshold is 0.
    const uint32_t piece = std::max<uint32_t>(threshold_, 1);
    for (uint32_t done = 0; done < length;) {
        uint32_t n = std::min(piece, length - done);
        if (!Put(p + done, n)) return false;
        done += n;
    }
    uint8_t trailer[2];
    PutLe16(trailer, sum);
    return Put(trailer, 2);
}

// ---- Buffered reader --------------------------------------------------------------

BufferedReader::~BufferedReader() { Close(); }

void BufferedReader::Attach(IFileStream* source) {
    // Closing first leaves an earlier source at its logical position before it is let go.
    Close();
    source_ = source;
    if (!source) return;
    // The size is taken once, so bytes added to the source later stay out of reach of Seek and of
    // the refill.
    size_ = source->GetSize();
    base_ = source->Tell();
    fill_ = 0;
    offset_ = 0;
}

void BufferedReader::Close() {
    // Read-ahead leaves the source further on than the caller has consumed, so it is moved back to
    // the logical position. This needs base_ and offset_ intact, hence the reset comes after. The
    // source itself stays open.
    if (source_) source_->Seek(Tell());
    source_ = nullptr;
    base_ = 0;
    fill_ = 0;
    offset_ = 0;
}

// Only the logical position moves; the source is repositioned by the next read the buffer cannot
// serve. With 500 bytes buffered from 1000, Seek(1200) gives offset 200 and keeps the buffer
// usable, while Seek(900) gives -100 and sends the next read to ReadSlow. The end of the file is a
// valid position.
bool BufferedReader::Seek(uint64_t position) {
    if (!source_ || position > size_) return false;
    offset_ = int64_t(position - base_);
    return true;
}

// Drops the buffer and takes the source's own position as the logical one, needed whenever the
// source was moved without filling the buffer.
void BufferedReader::Rebase() {
    base_ = source_->Tell();
    fill_ = 0;
    offset_ = 0;
}

// True with fewer than n bytes means the data ended; got tells how many arrived, also after a
// failure. Callers that need all n use ReadExact.
bool BufferedReader::Read(void* buffer, uint32_t n, uint32_t* got) {
    *got = 0;
    if (!source_) return false;
    if (offset_ >= 0 && uint64_t(offset_) + n <= fill_) {
        if (n) std::memcpy(buffer, buffer_.data() + offset_, n);
        offset_ += n;
        *got = n;
        return true;
    }
    return ReadSlow(static_cast<uint8_t*>(buffer), n, got);
}

bool BufferedReader::ReadSlow(uint8_t* out, uint32_t n, uint32_t* got) {
    uint32_t done = 0;
    // 1. What is still in the buffer.
    if (offset_ >= 0 && uint64_t(offset_) < fill_) {
        done = fill_ - uint32_t(offset_);
        std::memcpy(out, buffer_.data() + offset_, done);
        offset_ += done;
    }
    // Three quarters of the buffer size: with 65536 bytes, more than 49152 still missing are read
    // directly. The product is formed in 64 bits so that it cannot overflow. With a buffer size of
    // 0 the threshold is 0 and the refill below is never reached.
    const uint32_t threshold = uint32_t(uint64_t(requested_) * 3 / 4);
    // 2. Position the source at the logical position unless it already stands there.
    const uint64_t logical = Tell();
    if (source_->Tell() != logical) {
        if (!source_->Seek(logical)) {
            Rebase();
            *got = done;
            return false;
        }
    }
    // 3. Large reads go straight into the caller's buffer.
    while (n - done > threshold) {
        uint32_t r = 0;
        if (!source_->Read(out + done, n - done, &r)) {
            Rebase();
            *got = done;
            return false;
        }
        done += r;
        // A read of 0 bytes is the end of the data and counts as success with a short count.
        if (r == 0 || done == n) {
            Rebase();
            *got = done;
            return true;
        }
    }
    if (done == n) {
        Rebase();
        *got = done;
        return true;
    }
    // 4. Refill the buffer at the logical position and copy the wanted part.
    if (buffer_.size() != requested_) buffer_.assign(requested_, 0);
    const uint64_t pos = source_->Tell();
    const uint64_t left = size_ > pos ? size_ - pos : 0;
    const uint32_t want = uint32_t(std::min<uint64_t>(buffer_.size(), left));
    // Set before the read so that the logical position is right even if nothing is left to fetch.
    base_ = pos;
    fill_ = 0;
    offset_ = 0;
    if (want == 0) {
        *got = done;
        return true;
    }
    uint32_t r = 0;
    if (!source_->Read(buffer_.data(), want, &r)) {
        Rebase();
        *got = done;
        return false;
    }
    fill_ = r;
    const uint32_t take = std::min(r, n - done);
    std::memcpy(out + done, buffer_.data(), take);
    // The rest of the refill stays buffered for the next reads: if 100 bytes were wanted and 4096
    // came in, offset_ is 100 and 3996 remain.
    offset_ = take;
    *got = done + take;
    return true;
}

bool BufferedReader::ReadExact(void* buffer, uint32_t n) {
    uint32_t got = 0;
    return Read(buffer, n, &got) && got == n;
}

// ---- Reader -----------------------------------------------------------------------

ZdffFileReader::~ZdffFileReader() { Close(true); }

void ZdffFileReader::SetStatusHandler(IStatusHandler* handler, uint32_t readBufferSize) {
    status_ = handler;
    // 0 selects the default size. The value reaches the reader in ReadStartSection, so it has no
    // effect on a file that is already open.
    readBufferSize_ = readBufferSize ? readBufferSize : kZdffDefaultReadBufferSize;
}

// Only the latest code and text are kept; earlier ones reach the caller through the status handler
// alone.
void ZdffFileReader::Report(uint32_t code, const std::string& text) {
    lastCode_ = code;
    lastText_ = text;
    ReportStatusError(status_, code, text.c_str());
}

bool ZdffFileReader::Open(IFileStream* stream, bool keepPayloads, bool strict) {
    return ReadStartSection(stream, strict) && ReadHeaderSections(keepPayloads) &&
           ReadDataSections(keepPayloads);
}

bool ZdffFileReader::ReadStartSection(IFileStream* stream, bool strict) {
    // stream_ stays null until every check has passed, and Close only closes stream_. A stream
    // refused here is therefore still the caller's to close. index_ is not emptied here, so
    // entries of an earlier file remain unless Close(true) came first.
    stream_ = nullptr;
    reader_.SetBufferSize(readBufferSize_);
    reader_.Attach(stream);
    if (!stream || !reader_.Seek(0)) {
        reader_.Close();
        Report(kZdffErrStartSection, ErrorText(ErrorId::ZdffSeekStartFailed));
        return false;
    }
    if (!reader_.ReadExact(&start_, sizeof start_)) {
        reader_.Close();
        Report(kZdffErrStartSection, ErrorText(ErrorId::ZdffReadStartFailed));
        return false;
    }
    bool ok = true;
    // Returns strict, so that "check && fail(...)" leaves the function only in strict mode. In the
    // lenient mode the remaining checks still run: a wrong checksum together with a wrong
    // signature gives two reports and a true result.
    auto fail = [&](uint32_t code, const char* text) {
        reader_.Close();
        Report(code, text);
        ok = false;
        return strict;
    };
    if (ZcpChecksum(&start_, offsetof(ZdffStartSection, checksum)) != start_.checksum &&
        fail(kZdffErrStartSection, ErrorText(ErrorId::ZdffStartChecksum)))
        return false;
    if (std::memcmp(start_.signature, "ZDFF", sizeof start_.signature) != 0 &&
        fail(kZdffErrStartSection, ErrorText(ErrorId::ZdffSignature)))
        return false;
    if (start_.version > kZdffVersion && fail(kZdffErrVersion, ErrorText(ErrorId::ZdffVersion)))
        return false;
    // 0 stands for no data found yet, which is unambiguous because the start section occupies that
    // offset.
    dataPosition_ = 0;
    // After a failed check in the lenient mode the buffered reader is closed, so the
    // following passes find nothing attached.
    if (ok) stream_ = stream;
    return true;
}

// Expects entry.marker to be set by the caller and verifies that a whole section of that kind
// stands at position: header, plausible length, payload and checksum. On success the reader stands
// just behind the section, which is where the next ReadNextSection begins.
bool ZdffFileReader::ReadSection(SectionEntry& entry, uint64_t position) {
    const uint16_t marker = entry.marker;
    const uint32_t headerSize = ZdffHeaderSize(marker);
    if (headerSize == 0) {
        entry.Clear();
        return false;
    }
    if (!reader_.Seek(position)) return false;
    // The entry's own buffers are read into, so that a pass reusing one entry allocates
    // only when a section is larger than any before it. A section that does not read
    // back whole leaves them with undefined contents: every caller clears the entry then.
    std::vector<uint8_t>& header = entry.header;
    std::vector<uint8_t>& payload = entry.payload;
    header.resize(headerSize);
    if (!reader_.ReadExact(header.data(), headerSize)) return false;
    entry.position = position;
    if (marker == kZdffDataSectionStart || marker == kZdffDataSectionEnd) {
        // These marks have nothing to load, so the entry reports no header size and no payload
        // although two bytes were read.
        entry.headerSize = 0;
        entry.payloadLength = 0;
        entry.payload.clear();
        entry.hasPayload = false;
        return true;
    }
    const uint8_t* h = header.data();
    uint32_t length = 0;
    bool bad = false;
    switch (marker) {
        case kZdffHeaderItem: length = GetLe16(h + 28); break;
        case kZdffShortRecord:
        case kZdffShortBlock:
        case kZdffHeaderBlock:
        case kZdffCompactRecord: length = GetLe16(h + 4); break;
        case kZdffTableStart:
        case kZdffTableEnd: length = 0; break;
        case kZdffLongBlock:
            length = GetLe32(h + 14);
            bad = length > kZdffMaxLongPayload;
            break;
        case kZdffTextBlock: length = GetLe16(h + 10); break;
        case kZdffTypedRecord:
            // The scan tries any two bytes that look like a marker, so the type and length limits
            // discard most chance matches before anything is allocated.
            length = GetLe32(h + 4);
            bad = GetLe16(h + 2) > kZdffRecordTypeMax || length > kZdffMaxLongPayload;
            break;
        default: bad = true;
    }
    if (bad) {
        entry.Clear();
        return false;
    }
    // The length comes from the file: a section that would end past the end of the file
    // is cut off, and is treated as such before anything is allocated for it.
    const uint64_t end = position + headerSize + uint64_t(length) + 2;
    if (end > reader_.GetSize()) return false;
    payload.resize(length);
    const uint32_t piece = marker == kZdffLongBlock ? 65000u : 0xFFFFFFFFu;
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = std::min(piece, length - done);
        if (!reader_.ReadExact(payload.data() + done, n)) return false;
        done += n;
    }
    uint8_t trailer[2];
    if (!reader_.ReadExact(trailer, 2)) return false;
    uint16_t sum = ZcpChecksum(h, headerSize);
    ZcpChecksumAdd(payload.data(), payload.size(), &sum);
    if (sum != GetLe16(trailer)) {
        entry.Clear();
        return false;
    }
    if (marker == kZdffCompactRecord) {
        // Indexed as a TypedRecord with a 32-bit length; the stored header stays 6 bytes.
        const uint16_t type = GetLe16(h + 2);
        header.resize(8);
        PutLe16(header.data(), kZdffTypedRecord);
        PutLe16(header.data() + 2, type);
        PutLe32(header.data() + 4, length);
        entry.marker = kZdffTypedRecord;
    }
    // This is the size in the file, not header.size(): for a compact record it stays 6, so
    // LoadPayload finds the payload at position + 6 while header holds 8 bytes.
    entry.headerSize = headerSize;
    entry.payloadLength = length;
    entry.hasPayload = true;
    return true;
}

// Fetches a payload that a pass left out, so the reader must still be attached. The checksum was
// verified when the section was indexed and is not checked again. For unknown bytes headerSize is
// 0, so loading starts at the entry's position.
bool ZdffFileReader::LoadPayload(SectionEntry& entry) {
    if (entry.hasPayload) return true;
    std::vector<uint8_t> payload(entry.payloadLength);
    if (!reader_.Seek(entry.position + entry.headerSize)) {
        Report(kZdffErrRead, ErrorText(ErrorId::ZdffReadFailed));
        return false;
    }
    for (uint32_t done = 0; done < entry.payloadLength;) {
        const uint32_t left = entry.payloadLength - done;
        // Splits long payloads: 130000 bytes are read as 61440, 61440 and 7120.
        const uint32_t n = left < 65535 ? left : 61440;
        uint32_t got = 0;
        if (!reader_.Read(payload.data() + done, n, &got) || got == 0) {
            Report(kZdffErrRead, ErrorText(ErrorId::ZdffReadFailed));
            return false;
        }
        done += got;
    }
    // Stored only once complete, so a failed load leaves the entry as it was and it can be tried
    // again.
    entry.payload = std::move(payload);
    entry.hasPayload = true;
    return true;
}

// Gives the next section, or one entry with marker 0 for a whole run of bytes that are no section.
// False stands for the end of the file, a failed read or an abort; RunPass tells the abort apart
// by aborted_.
bool ZdffFileReader::ReadNextSection(SectionEntry& entry, bool keepPayload) {
    if (!reader_.Attached() || reader_.IsEof()) return false;
    const uint64_t start = reader_.Tell();
    const uint64_t size = reader_.GetSize();
    entry.Clear();
    entry.position = start;

    uint8_t window[kScanWindow];
    uint64_t windowBase = start;
    uint32_t windowFill = 0;
    if (!reader_.Read(window, kScanWindow, &windowFill) || windowFill == 0) {
        Report(kZdffErrRead, ErrorText(ErrorId::ZdffReadFailed));
        return false;
    }
    if (windowFill >= 2 && IsZdffMarker(GetLe16(window))) {
        entry.marker = GetLe16(window);
        if (ReadSection(entry, start)) {
            // The payload has to be read in any case to verify the checksum; without keepPayload
            // its memory is released again, and LoadPayload can fetch it later.
            if (!keepPayload) {
                entry.payload.clear();
                entry.payload.shrink_to_fit();
                entry.hasPayload = false;
            }
            return true;
        }
    }
    // Unrecognised bytes from start on: scan one byte at a time for the next section
    // that reads back whole with a good checksum.
    entry.Clear();
    entry.position = start;
    uint64_t nextMark = start + kProgressStep;
    SectionEntry scratch;
    // Stops where fewer than two bytes remain, since a marker needs two.
    for (uint64_t p = start + 1; p + 1 < size; ++p) {
        if (p >= nextMark) {
            nextMark += kProgressStep;
            if (!ProgressAndAbort(p)) return false;
        }
        // A window of 128 bytes from 500 serves p up to 626; at 627 only one byte is left, so the
        // window is refilled from there. The seek is required because trying a candidate moves the
        // reader.
        if (p + 2 > windowBase + windowFill) {
            // Refill, keeping the single leftover byte at the front.
            if (!reader_.Seek(p)) {
                Report(kZdffErrRead, ErrorText(ErrorId::ZdffReadFailed));
                return false;
            }
            windowBase = p;
            if (!reader_.Read(window, kScanWindow, &windowFill) || windowFill < 2) {
                if (windowFill < 2) break;
                Report(kZdffErrRead, ErrorText(ErrorId::ZdffReadFailed));
                return false;
            }
        }
        const uint16_t pair = GetLe16(window + (p - windowBase));
        if (!IsZdffMarker(pair)) continue;
        scratch.Clear();
        scratch.marker = pair;
        if (ReadSection(scratch, p)) {
            // The unknown run ends where the good section begins: from 500 to a section at 530 it
            // is 30 bytes long. That section is not returned now but read again by the next call.
            entry.payloadLength = uint32_t(p - start);
            if (keepPayload && !LoadPayload(entry)) return false;
            // Trying the section and loading the payload both moved the reader, so it is put back
            // to the section's first byte.
            reader_.Seek(p);
            return true;
        }
    }
    entry.payloadLength = uint32_t(size - start);
    if (keepPayload && !LoadPayload(entry)) return false;
    reader_.Seek(size);
    return true;
}

// Progress is given in units of 1024 bytes. The abort is remembered in aborted_ because
// ReadNextSection can only answer false.
bool ZdffFileReader::ProgressAndAbort(uint64_t position) {
    ShowProgress(status_, uint32_t(position / 1024), uint32_t(reader_.GetSize() / 1024));
    if (AskAbort(status_, 0)) aborted_ = true;
    return !aborted_;
}

bool ZdffFileReader::ReadHeaderSections(bool keepPayloads) {
    if (!stream_ || !reader_.Attached()) return false;
    if (!reader_.Seek(kZdffStartSectionSize)) return false;
    return RunPass(Pass::Header, keepPayloads, nullptr, nullptr);
}

bool ZdffFileReader::ReadDataSections(bool keepPayloads) {
    if (!stream_ || !reader_.Attached()) return false;
    if (dataPosition_ == 0) {
        Report(kZdffErrNoDataSection, ErrorText(ErrorId::ZdffNoDataSection));
        // A file without data is reported but still counts as read, so Open succeeds for it.
        return true;
    }
    if (!reader_.Seek(dataPosition_)) return false;
    ShowDetailText(status_, "Reading data section...");
    return RunPass(Pass::Data, keepPayloads, nullptr, nullptr);
}

bool ZdffFileReader::ForEachDataSection(void (*callback)(void*, const SectionEntry&), void* context,
                                        bool reportEachUnknown) {
    if (!stream_ || !reader_.Attached()) return false;
    if (dataPosition_ == 0) {
        // As the data pass: a file without data content is reported, not refused.
        Report(kZdffErrNoDataSection, ErrorText(ErrorId::ZdffNoDataSection));
        return true;
    }
    if (!reader_.Seek(dataPosition_)) return false;
    return RunPass(Pass::Callback, true, callback, context, reportEachUnknown);
}

// The common loop of the three passes. The header and data passes append entries to index_, while
// the callback pass lends its single entry to the callback for the duration of the call, so a
// callback that wants to keep it must copy it.
bool ZdffFileReader::RunPass(Pass pass, bool keepPayloads,
                             void (*callback)(void*, const SectionEntry&), void* context,
                             bool reportEachUnknown) {
    bool unknownReported = false;
    // An abort ends one pass only; a later pass starts afresh.
    aborted_ = false;
    uint64_t nextMark = kProgressStep;
    const uint64_t size = reader_.GetSize();
    SectionEntry entry;
    while (ReadNextSection(entry, keepPayloads)) {
        // A long section may cross several marks but leads to one progress call: after 5 MiB in
        // one piece, nextMark moves past all of them.
        if (entry.position + entry.payloadLength >= nextMark) {
            while (nextMark <= entry.position + entry.payloadLength) nextMark += kProgressStep;
            if (!ProgressAndAbort(reader_.Tell())) return false;
        }
        const uint16_t m = entry.marker;
        if (m == 0) {
            // In this mode each unknown run is only reported, with its place and size, and is not
            // handed on. Otherwise one report covers the whole pass and the entries go to the
            // index or the callback like any other.
            if (reportEachUnknown) {
                char text[80];
                std::snprintf(text, sizeof text, "Unknown section (pos=0x%08" PRIX64 " ,size=%u)",
                              entry.position, entry.payloadLength);
                Report(kZdffErrUnknownSections, text);
                continue;
            }
            if (!unknownReported) {
                unknownReported = true;
                Report(kZdffErrUnknownSections, ErrorText(ErrorId::ZdffUnknownSections));
            }
        } else if (pass == Pass::Header) {
            if (m == kZdffShortRecord || m == kZdffShortBlock || m == kZdffTableStart ||
                m == kZdffTableEnd || m == kZdffLongBlock) {
                // Data content before any DataSectionStart: the data pass starts here.
                Report(kZdffErrNoDataSection, ErrorText(ErrorId::ZdffNoDataSectionStart));
                // Points at this section itself, not behind it, and the entry is not indexed here,
                // so the data pass reads it again and indexes it once.
                dataPosition_ = entry.position;
                return true;
            }
        } else if (m == kZdffHeaderItem) {
            Report(kZdffErrHeaderInData, ErrorText(ErrorId::ZdffHeaderInData));
        }
        if (pass == Pass::Callback) {
            callback(context, entry);
            continue;
        }
        const bool dataStart = pass == Pass::Header && m == kZdffDataSectionStart;
        // Saved before the move below, after which entry is replaced by a fresh one.
        const uint64_t position = entry.position;
        index_.push_back(std::move(entry));
        entry = SectionEntry();
        if (dataStart) {
            // Skips the two-byte mark, which is already in the index, so that the data pass does
            // not add it a second time.
            dataPosition_ = position + 2;
            return true;
        }
    }
    // The loop also ends when the scan inside ReadNextSection was aborted, so the flag decides
    // between that and a finished pass.
    if (aborted_) return false;
    if (pass != Pass::Header) ShowProgress(status_, uint32_t(size / 1024), uint32_t(size / 1024));
    return true;
}

void ZdffFileReader::Close(bool freeIndex) {
    if (stream_) {
        // The reader goes first because its Close still seeks in the stream.
        reader_.Close();
        stream_->Close();
        stream_ = nullptr;
    }
    // With freeIndex false the entries and their loaded payloads stay usable after the stream is
    // gone, but payloads not loaded by then can no longer be fetched.
    if (freeIndex) index_.clear();
}

}  // namespace tessaro

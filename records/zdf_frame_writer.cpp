/*
 * Builds sample data frames and sampling replies in the single packet_ member and sends them
 * through SendBuilt, so one packet has to go out before the next is begun. WriteTable chooses
 * between one complete frame and a start, chunks and end sequence. The sample descriptions take
 * another way: they go out as results through the client's own result calls and do not use
 * packet_.
 */
#include "records/zdf_frame_writer.h"

#include <algorithm>

#include "platform/kernel/sync.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

constexpr char kWriterSampleInfoName[] = "SampleInfo";

}  // namespace

bool ZdfFrameWriter::SendBuilt() {
    // The client and its writer are tested here, after the packet is built, so the frame and reply
    // methods need no test of their own.
    return client_ != nullptr && client_->GetWriter() != nullptr && client_->SendPacket(packet_);
}

bool ZdfFrameWriter::SendFrame(uint8_t subtype, const void* bytes, uint32_t length) {
    // A frame body is limited to 65535 bytes. With length 0 nothing is written, so bytes may then
    // be null.
    if (length > 0xFFFF) return false;
    packet_.Begin(kZdfFramePacketType, subtype, length);
    if (length) packet_.Write(bytes, length);
    return SendBuilt();
}

bool ZdfFrameWriter::SendSampleMark(uint8_t subtype, uint8_t kind, const void* bytes, uint32_t length,
                                    uint8_t secondCode) {
    // The kind and second code bytes count towards the body, which leaves 65533 bytes for the
    // caller's data.
    if (length > 0xFFFF - 2) return false;
    packet_.Begin(kZdfFramePacketType, subtype, length + 2);
    packet_.WriteUInt8(kind);
    packet_.WriteUInt8(secondCode);
    if (length) packet_.Write(bytes, length);
    return SendBuilt();
}

bool ZdfFrameWriter::BeginSample(uint8_t kind, const void* bytes, uint32_t length, uint8_t secondCode) {
    return SendSampleMark(kZdfFrameSampleStart, kind, bytes, length, secondCode);
}

bool ZdfFrameWriter::EndSample(uint8_t kind, const void* bytes, uint32_t length, uint8_t secondCode) {
    return SendSampleMark(kZdfFrameSampleEnd, kind, bytes, length, secondCode);
}

bool ZdfFrameWriter::SendHeaderFrame(uint8_t subtype, const TableHeader& header) {
    uint8_t bytes[TableHeader::kSize];
    header.Store(bytes);
    return SendFrame(subtype, bytes, TableHeader::kSize);
}

bool ZdfFrameWriter::SendTableStart(const TableHeader& header) {
    return SendHeaderFrame(kZdfFrameTableStart, header);
}

bool ZdfFrameWriter::SendTableEnd(const TableHeader& header) { return SendHeaderFrame(kZdfFrameTableEnd, header); }

bool ZdfFrameWriter::WriteTable(const TableHeader& header, const void* rows, uint32_t rowSize, uint32_t budget,
                                platform::Event* stop) {
    // A row size of 0 (or one that is 0 in 16 bits) would divide by zero below.
    if (rowSize == 0 || rowSize > 0xFFFF) return false;
    // The budget covers row bytes only and is taken in 16 bits. A budget of 4096 with 100-byte
    // rows gives 40 rows per chunk; with 5000-byte rows the division gives 0 and is raised to 1,
    // since a chunk of no rows would never advance.
    const uint32_t perChunk = std::max<uint32_t>(uint16_t(budget) / rowSize, 1);
    const auto* bytes = static_cast<const uint8_t*>(rows);

    if (header.rowCount <= perChunk) {
        const uint32_t length = uint32_t(header.rowCount) * rowSize;
        // The table header is not part of the budget, so the sum needs its own test: 65530 rows of
        // 1 byte fit a budget of 65535 but make a body of 65540 bytes.
        if (TableHeader::kSize + length > 0xFFFF) return false;
        packet_.Begin(kZdfFramePacketType, kZdfFrameTable, TableHeader::kSize + length);
        uint8_t h[TableHeader::kSize];
        header.Store(h);
        packet_.Write(h, TableHeader::kSize);
        if (length) packet_.Write(bytes, length);
        return SendBuilt();
    }

    if (!SendTableStart(header)) return false;
    const uint8_t chunkSubtype = uint8_t(header.tableId & 0xFF);
    uint32_t done = 0;
    uint32_t failures = 0;
    while (done < header.rowCount) {
        if (stop && stop->IsSet()) return false;
        // The last chunk takes what is left: 250 rows at 40 per chunk go out as six chunks of 40
        // and one of 10.
        const uint32_t n = std::min<uint32_t>(perChunk, header.rowCount - done);
        // The position moves only after a successful send, so a retry repeats the same rows.
        // Success clears the failure count, which makes the limit apply to each chunk and not to
        // the table.
        if (SendFrame(chunkSubtype, bytes + size_t(done) * rowSize, n * rowSize)) {
            done += n;
            failures = 0;
        } else if (++failures >= kZdfChunkAttempts) {
            // The link does not take the chunk: give the table up rather than loop.
            return false;
        }
    }
    // A stop set during the last chunk also holds back the end frame.
    if (stop && stop->IsSet()) return false;
    return SendTableEnd(header);
}

bool ZdfFrameWriter::SendSampleInfoList(const SampleRecordInfo* const* descriptions, uint32_t count) {
    // This method does not pass through SendBuilt, so it tests the client itself. The count
    // travels as a 16-bit word, hence its limit.
    if (!client_ || !client_->GetWriter() || count > 0xFFFF) return false;
    // The descriptions go out as results, built as an instrument builds them.
    const uint16_t n = uint16_t(count);
    // Low byte first: a count of 258 is sent as 2, 1.
    const uint8_t countBytes[2] = {uint8_t(n), uint8_t(n >> 8)};
    if (!client_->SendFirstResult(nullptr, kZcpKind_Word, countBytes, 2)) return false;
    std::vector<uint8_t> block;
    for (uint32_t i = 0; i < count; ++i) {
        const SampleRecordInfo* d = descriptions[i];
        // A failure from here on ends the sequence after the count, without the last result.
        if (!d) return false;
        block.assign(d->SerializedSize(), 0);
        if (!d->Serialize(block.data(), uint32_t(block.size()))) return false;
        if (!client_->SendNextResult(kWriterSampleInfoName, kZcpKind_Custom, block.data(), uint32_t(block.size())))
            return false;
    }
    return client_->SendLastResult(nullptr, 0, nullptr, 0);
}

bool ZdfFrameWriter::SendSampleInfos(const SampleRecordInfo* d1, const SampleRecordInfo* d2,
                                     const SampleRecordInfo* d3, const SampleRecordInfo* d4,
                                     const SampleRecordInfo* d5, const SampleRecordInfo* d6) {
    // Counting stops at the first null: with d1 and d3 set but d2 null, only d1 is sent.
    const SampleRecordInfo* all[6] = {d1, d2, d3, d4, d5, d6};
    uint32_t count = 0;
    while (count < 6 && all[count]) ++count;
    return SendSampleInfoList(all, count);
}

bool ZdfFrameWriter::WriteSampleInfo(const SampleInfo& info) {
    // The list holds pointers into info, which must stay unchanged until the call returns.
    std::vector<const SampleRecordInfo*> list;
    list.reserve(1 + info.fixedRecords.size() + info.tables.size());
    list.push_back(&info.main);
    for (const SampleRecordInfo& d : info.fixedRecords) list.push_back(&d);
    for (const SampleRecordInfo& d : info.tables) list.push_back(&d);
    return SendSampleInfoList(list.data(), uint32_t(list.size()));
}

bool ZdfFrameWriter::SendCodeAndText(uint8_t subtype, uint32_t code, const char* text) {
    packet_.Begin(kSamplingPacketType, subtype, 0);
    packet_.WriteUInt32(code);
    // A null text is sent as an empty one, so the reply has both its parts.
    packet_.WriteString(text ? text : "");
    return SendBuilt();
}

bool ZdfFrameWriter::SendSamplingError(uint32_t code, const char* text) {
    return SendCodeAndText(kSamplingReplyError, code, text);
}

bool ZdfFrameWriter::SendSamplingErrorOf(const ErrorEntry& error) {
    return SendSamplingError(error.code, error.text.c_str());
}

bool ZdfFrameWriter::SendMessages(const std::vector<SamplingMessage>& messages) {
    for (size_t i = 0; i < messages.size(); ++i) {
        // The error subtype marks the end of the list: three messages go out as 103, 103, 101, and
        // a single one as 101 alone. An empty list sends nothing and counts as success.
        const bool last = i + 1 == messages.size();
        if (!SendCodeAndText(last ? kSamplingReplyError : kSamplingReplyMessage, messages[i].code,
                             messages[i].text.c_str())) {
            return false;
        }
    }
    return true;
}

}  // namespace tessaro

// Sample data frames (ZCP packet type 118), the "SampleInfo" result sequence that
// describes a sample stream, and the sampling service's error and message replies
// (type 117), all sent through a ZCP client's writer.
//
// An instrument (or the simulator) streams each sample as a sample-start frame, one
// frame per table (a table too large for one packet goes out as a start frame, chunks
// of whole rows and an end frame) and a sample-end frame; a recorder reassembles them.
//
// One thread per writer: the packet is reused by every frame. The client is not owned;
// without a writer on the client nothing is sent and every operation answers false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_entry.h"
#include "records/sample_record_info.h"
#include "records/zdff_file.h"
#include "zcp/sampling_client.h"
#include "zcp/zcp_packet.h"

namespace platform {
class Event;
}

namespace tessaro {

class ZcpClient;

// Subtypes of the sample data frames (type 118).
inline constexpr uint8_t kZdfFrameTable = 200;
inline constexpr uint8_t kZdfFrameTableStart = 201;
inline constexpr uint8_t kZdfFrameTableEnd = 202;
inline constexpr uint8_t kZdfFrameSampleStart = 203;
inline constexpr uint8_t kZdfFrameSampleEnd = 204;

// The sampling service's packets (type 117) and the reply subtypes sent here, as the
// sampling client names them.
inline constexpr uint8_t kSamplingPacketType = kZcp_SamplingPacket;
inline constexpr uint8_t kSamplingReplyError = kSampling_Error;
inline constexpr uint8_t kSamplingReplyMessage = kSampling_Message;

// Budget of one table frame that the measurement stream uses.
inline constexpr uint32_t kZdfFrameBudget = 4096;
// A chunk whose send fails is sent again this many times before the table is given up.
inline constexpr uint32_t kZdfChunkAttempts = 3;

// One message of a sampling reply list.
struct SamplingMessage {
    uint32_t code = 0;
    std::string text;
};

class ZdfFrameWriter {
public:
    explicit ZdfFrameWriter(ZcpClient* client = nullptr) : client_(client) {}
    ZdfFrameWriter(const ZdfFrameWriter&) = delete;
    ZdfFrameWriter& operator=(const ZdfFrameWriter&) = delete;

    void SetClient(ZcpClient* client) { client_ = client; }

    // Any type-118 frame as given.
    bool SendFrame(uint8_t subtype, const void* bytes, uint32_t length);
    // 203 / 204: the record kind byte, the second code byte, then the bytes.
    bool BeginSample(uint8_t kind, const void* bytes, uint32_t length, uint8_t secondCode);
    bool EndSample(uint8_t kind, const void* bytes, uint32_t length, uint8_t secondCode);
    // 201 / 202 with the 10-byte table header.
    bool SendTableStart(const TableHeader& header);
    bool SendTableEnd(const TableHeader& header);
    // One table of header.rowCount rows: a single 200 frame when the rows fit the byte
    // budget, else 201, chunks of as many whole rows as fit (at least one; subtype = low
    // byte of the table id) and 202. A chunk whose send fails is sent again, up to
    // kZdfChunkAttempts times in all. A stop event that is set ends the table before the
    // next chunk without an end frame (false). A row size of 0 is refused.
    bool WriteTable(const TableHeader& header, const void* rows, uint32_t rowSize, uint32_t budget,
                    platform::Event* stop = nullptr);

    // Count result (kind 6, first), one "SampleInfo" result of kind 15 per description,
    // empty last result. False when a description does not serialise or a send fails.
    bool SendSampleInfoList(const SampleRecordInfo* const* descriptions, uint32_t count);
    // The leading non-null ones of up to six descriptions.
    bool SendSampleInfos(const SampleRecordInfo* d1, const SampleRecordInfo* d2 = nullptr,
                         const SampleRecordInfo* d3 = nullptr, const SampleRecordInfo* d4 = nullptr,
                         const SampleRecordInfo* d5 = nullptr, const SampleRecordInfo* d6 = nullptr);
    // The main record, then the first list, then the second list.
    bool WriteSampleInfo(const SampleInfo& info);

    // 117/101: code and text.
    bool SendSamplingError(uint32_t code, const char* text);
    bool SendSamplingErrorOf(const ErrorEntry& error);
    // One 117/103 per message, the last one as 117/101; stops at the first failed send.
    bool SendMessages(const std::vector<SamplingMessage>& messages);

private:
    bool SendCodeAndText(uint8_t subtype, uint32_t code, const char* text);
    bool SendSampleMark(uint8_t subtype, uint8_t kind, const void* bytes, uint32_t length,
                        uint8_t secondCode);
    bool SendHeaderFrame(uint8_t subtype, const TableHeader& header);
    bool SendBuilt();

    ZcpClient* client_ = nullptr;
    ZcpPacket packet_;
};

}  // namespace tessaro

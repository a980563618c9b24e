// The description of a connected instrument (InstrumentInfo): system information,
// sampling status, sensor structures and sample streams with their timing and sample
// record descriptions; its binary cache record; and the description queries of the
// sampling client that return sample descriptions or ZTS definitions (free functions
// over a SamplingClient, so that the protocol library links without the records).
//
// A description belongs to one thread at a time. It owns everything it holds. A failed
// query leaves what was already appended in the caller's list and the reason in the
// sampling client's last error (reported to its status handler).
#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_io.h"
#include "records/sample_record_info.h"
#include "records/zts_types.h"
#include "zcp/sampling_client.h"
#include "zcp/zcp_client.h"

namespace tessaro {

// Record markers of the cache record.
inline constexpr uint16_t kInfoMarker_SystemInfo = 0xA900;
inline constexpr uint16_t kInfoMarker_Status = 0xA901;
inline constexpr uint16_t kInfoMarker_Structures = 0xA902;
inline constexpr uint16_t kInfoMarker_Structure = 0xA903;
inline constexpr uint16_t kInfoMarker_Streams = 0xA904;
inline constexpr uint16_t kInfoMarker_Stream = 0xA905;

// One sample stream of the instrument.
struct SampleStream {
    uint16_t index = 0;  // position in the instrument's list
    uint8_t kind = 0;    // the byte the instrument lists for it
    StreamTiming timing;
    SampleInfo info;
};

using SampleStreamList = std::vector<SampleStream>;

class InstrumentInfo {
public:
    InstrumentInfo() = default;
    InstrumentInfo(const InstrumentInfo&) = delete;
    InstrumentInfo& operator=(const InstrumentInfo&) = delete;

    // The cache record; false as soon as a marker, a length or the room does not fit
    // (the cursor covers at most 65535 bytes).
    bool Write(ByteWriter& writer) const;
    // Checks the record in order; on failure the description holds what was read so far.
    bool Read(ByteReader& reader);
    // Storage of every list down to its used size.
    void Compact();
    // Empties the structure and stream lists.
    void ClearLists();

    ZcpSystemInfo systemInfo;
    SamplingStatus status;
    SensorStructureList structures;
    SampleStreamList streams;
    StreamTiming timing;  // of stream 0
    // Set whenever the description was rebuilt; cleared only by its users.
    bool refreshed = false;
};

// The system name (second text) and the fifth text of a system information, "" when
// missing.
const char* SystemNameOf(const ZcpSystemInfo& info);
const char* FifthTextOf(const ZcpSystemInfo& info);

// ---- description queries ----------------------------------------------------------------

// "GetSampleInfo": every record description of the instrument into the list.
bool GetSampleInfo(SamplingClient& client, SampleRecordInfoArray& list);
// "GetSampleInfo" for one stream.
bool GetStreamSampleInfo(SamplingClient& client, uint16_t stream, SampleRecordInfoArray& list);
// Reads the "SampleInfo" result sequence that answers "GetSampleStreamInfo": the first
// block is the main record, later ones go to the first sub-record list when bit 7 of
// their flags is set, else to the second.
bool ReadStreamSampleInfo(SamplingClient& client, SampleInfo& info);
// The stream's description and its timing.
bool GetSampleStreamInfo(SamplingClient& client, uint16_t stream, SampleStream& entry);
// One stream by index (753 for an index beyond the instrument's streams).
bool GetSampleStream(SamplingClient& client, uint16_t index, SampleStream& entry);
// Every stream; the list is emptied first. The first failure ends the call.
bool GetSampleStreams(SamplingClient& client, SampleStreamList& list);
// The ZTS definition of every structure ('getInfo', 5000 ms each), appended to the
// definition list (emptied first). The first failure ends the call.
bool GetStructureDefinitions(SamplingClient& client, const SensorStructureList& structures,
                             ZtsDefinitionList& definitions);
// Like GetStructureDefinitions, but keeps the list and asks only for the structures it
// has no definition of yet. True when nothing had to be asked or every answer came.
bool CompleteStructureDefinitions(SamplingClient& client, const SensorStructureList& structures,
                                  ZtsDefinitionList& definitions);

// Refreshes the description when the instrument or its configuration changed; else
// copies only the sampling status. False when a query failed.
bool UpdateInstrumentInfo(SamplingClient& client, InstrumentInfo& info);

}  // namespace tessaro

/*
 * Queries a connected instrument for its sample streams, record descriptions and structure
 * definitions, and stores the collected description as a marked binary record.
 * UpdateInstrumentInfo ties this together: it fetches the system information, compares it with
 * what the description holds, and rebuilds streams, timing and structures only when something
 * differs. The sample description queries share one pattern, a command followed by
 * ReadSampleInfoResults, which hands each block of the answer to a parser. Write and Read must
 * stay in step, as the record gives a sample description no overall length and SampleInfoExtent
 * has to work it out.
 */
#include "records/instrument_info.h"

#include <cstring>
#include <functional>

#include "base/text.h"
#include "records/zcp_client_zts.h"

namespace tessaro {

namespace {

constexpr uint32_t kSystemInfoWaitMs = 3000;
constexpr uint32_t kShortInfoMaxAgeMs = 5000;
constexpr uint32_t kTypeInfoWaitMs = 5000;
// Bit 7 of a description's flags byte sends it to the first sub-record list.
constexpr uint8_t kFirstListFlag = 0x80;

constexpr char kSampleInfoName[] = "SampleInfo";
constexpr char kListBadResponse[] = "'GetSampleInfo' failed: Invalid response";
constexpr char kListBadFormat[] = "'GetSampleInfo' failed: Invalid format";
constexpr char kStreamBadResponse[] = "'GetSampleStreamInfo' failed: Invalid response";
constexpr char kStreamBadFormat[] = "'GetSampleStreamInfo' failed: Invalid format";
constexpr char kIncomplete[] = "'GetSampleInfo' failed: Incomplete response";
constexpr char kNoStreams[] = "'GetSampleStreams' failed: No sample streams";

// Built byte by byte, so neither the host's byte order nor the alignment of the address matters:
// 10 02 00 00 gives 0x210.
uint32_t Le32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool Named(const ZcpPacket& packet) { return (packet.Subtype() & kZcpResult_Named) != 0; }
// The subtype packs flag bits and the kind into one value, so the kind is masked out before it is
// shifted down.
uint8_t KindOf(const ZcpPacket& packet) {
    return uint8_t((packet.Subtype() & kZcpResult_KindMask) >> kZcpResult_KindShift);
}

// Reads a "SampleInfo" result sequence: a first kind-6 count, named "SampleInfo" blocks,
// an empty last result. Each block goes to take, which answers false for a block that
// does not parse.
bool ReadSampleInfoResults(SamplingClient& client, const char* badResponse, const char* badFormat,
                           const std::function<bool(const uint8_t*, uint32_t)>& take) {
    ZcpPacket* packet = client.WaitResult(0, SamplingClient::kResultWaitMs);
    if (!packet) return false;
    uint16_t count = 0;
    const uint8_t subtype = packet->Subtype();
    // The count must open a sequence of several results: a packet that is also the last one is
    // refused, even for a count of 0.
    if (KindOf(*packet) != kZcpKind_Word || !(subtype & kZcpResult_FirstFragment) ||
        (subtype & kZcpResult_LastFragment) || !packet->ReadUInt16(&count)) {
        client.SetError(kZcpErrInvalidResponse, badResponse);
        return false;
    }
    // Wider than count, so a sequence of more than 65535 blocks cannot wrap round and match it.
    uint32_t received = 0;
    for (;;) {
        packet = client.WaitResult(0, SamplingClient::kResultWaitMs);
        if (!packet) return false;
        // Tested before the name, because the last result only closes the sequence. With a count
        // of 3 and two blocks received it ends in kIncomplete.
        if (packet->Subtype() & kZcpResult_LastFragment) {
            if (received == count) return true;
            client.SetError(kZcpErrInvalidResponse, kIncomplete);
            return false;
        }
        // The name has to be read before take gets the cursor, as take is handed only the rest of
        // the packet.
        const char* name = Named(*packet) ? packet->ReadStringInPlace() : nullptr;
        if (!name || TextDiffersNoCase(name, kSampleInfoName)) {
            client.SetError(kZcpErrInvalidResponse, badResponse);
            return false;
        }
        if (!take(packet->Cursor(), packet->Remaining())) {
            client.SetError(kZcpErrInvalidData, badFormat);
            return false;
        }
        ++received;
    }
}

bool ReadSampleInfoList(SamplingClient& client, SampleRecordInfoArray& list, const char* badResponse,
                        const char* badFormat) {
    return ReadSampleInfoResults(client, badResponse, badFormat, [&list](const uint8_t* data, uint32_t n) {
        // The entry is appended before it is parsed, so a block that does not parse leaves its
        // entry at the end of the list.
        list.emplace_back();
        return list.back().Parse(data, n, true);
    });
}

bool SendStreamCommand(SamplingClient& client, const char* name, uint16_t stream) {
    // Low byte first: stream 258 goes out as 02 01.
    const uint8_t number[2] = {uint8_t(stream), uint8_t(stream >> 8)};
    ZcpClient* zcp = client.GetClient();
    if (!zcp || !zcp->SendDataCommand(name, kZcpKind_Word, number, sizeof number)) {
        client.SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    return true;
}

// The bytes a SampleInfo block takes at the reader's cursor (its own lengths and counts
// walked without reading the descriptions); 0 when it does not fit.
size_t SampleInfoExtent(const ByteReader& reader) {
    // A second reader over the same bytes leaves the caller's cursor where it is, so
    // InstrumentInfo::Read can hand the same position to the parser afterwards.
    ByteReader walk(reader.Position(), reader.Remaining());
    auto description = [&walk] {
        uint32_t n = 0;
        return walk.ReadUInt32(n) && walk.Skip(n);
    };
    auto list = [&] {
        uint32_t count = 0;
        if (!walk.ReadUInt32(count)) return false;
        // A huge count cannot keep the loop running: each round needs at least its four length
        // bytes, and the first one that does not fit ends it.
        for (uint32_t i = 0; i < count; ++i) {
            if (!description()) return false;
        }
        return true;
    };
    // The main description, then two counted lists. The smallest extent is 12 bytes, an empty
    // description and two zero counts, so 0 is free to mean failure.
    return description() && list() && list() ? walk.Offset() : 0;
}

bool WriteTiming(ByteWriter& writer, const StreamTiming& timing) {
    return writer.WriteBytes(timing.shortBlock, StreamTiming::kShortSize) &&
           writer.WriteBytes(timing.longBlock, StreamTiming::kLongSize);
}

bool ReadTiming(ByteReader& reader, StreamTiming& timing) {
    return reader.Read(timing.shortBlock, StreamTiming::kShortSize) &&
           reader.Read(timing.longBlock, StreamTiming::kLongSize);
}

bool ReadMarker(ByteReader& reader, uint16_t marker) {
    uint16_t v = 0;
    return reader.ReadUInt16(v) && v == marker;
}

void CopySystemInfo(ZcpSystemInfo& to, const ZcpSystemInfo& from) {
    for (int i = 0; i < 5; ++i) to.texts[i] = from.texts[i];
    to.definitionVersion = from.definitionVersion;
    to.serviceList.RemoveAll();
    if (to.serviceList.SetSize(from.serviceList.GetCount()) && from.serviceList.GetCount() > 0) {
        std::memcpy(to.serviceList.GetData(), from.serviceList.GetData(), size_t(from.serviceList.GetCount()));
    }
    to.informationTime = from.informationTime;
    to.numberB = from.numberB;
    std::memcpy(to.valueC, from.valueC, sizeof to.valueC);
    to.clockOffset = from.clockOffset;
}

const char* TextOf(const ZcpSystemInfo& info, int i) { return info.texts[i].c_str(); }

}  // namespace

const char* SystemNameOf(const ZcpSystemInfo& info) { return TextOf(info, 1); }
const char* FifthTextOf(const ZcpSystemInfo& info) { return TextOf(info, 4); }

// ---- the cache record -------------------------------------------------------------------

bool InstrumentInfo::Write(ByteWriter& writer) const {
    uint8_t statusBytes[SamplingStatus::kSize];
    status.Store(statusBytes);
    // Both counts are stored in 16 bits; a longer list is refused before the first byte goes out.
    if (structures.size() > 0xFFFF || streams.size() > 0xFFFF) return false;
    if (!writer.WriteUInt16(kInfoMarker_SystemInfo) || !systemInfo.Write(writer) ||
        !writer.WriteUInt16(kInfoMarker_Status) || !writer.WriteBytes(statusBytes, sizeof statusBytes) ||
        !writer.WriteUInt16(kInfoMarker_Structures) || !writer.WriteUInt16(uint16_t(structures.size()))) {
        return false;
    }
    for (const SensorStructure& s : structures) {
        if (!writer.WriteUInt16(kInfoMarker_Structure) || !writer.WriteString(s.name.c_str()) ||
            !writer.WriteUInt16(s.Size()) || !writer.WriteBytes(s.data.data(), s.data.size())) {
            return false;
        }
    }
    if (!writer.WriteUInt16(kInfoMarker_Streams) || !writer.WriteUInt16(uint16_t(streams.size()))) return false;
    std::vector<uint8_t> block;
    for (const SampleStream& s : streams) {
        // One vector serves all streams, so it is emptied for each. The block goes out without a
        // length of its own, which Read gets back from SampleInfoExtent.
        block.clear();
        s.info.Write(block);
        if (!writer.WriteUInt16(kInfoMarker_Stream) || !writer.WriteUInt16(s.index) || !writer.WriteUInt8(s.kind) ||
            !WriteTiming(writer, s.timing) || !writer.WriteBytes(block.data(), block.size())) {
            return false;
        }
    }
    return WriteTiming(writer, timing);
}

bool InstrumentInfo::Read(ByteReader& reader) {
    uint8_t statusBytes[SamplingStatus::kSize];
    uint16_t count = 0;
    // Nothing is changed until this marker has matched, so a record that starts differently leaves
    // the old description in place.
    if (!ReadMarker(reader, kInfoMarker_SystemInfo)) return false;
    systemInfo.Clear();
    if (!systemInfo.Read(reader) || !ReadMarker(reader, kInfoMarker_Status) ||
        !reader.Read(statusBytes, sizeof statusBytes)) {
        return false;
    }
    status.Load(statusBytes);
    if (!ReadMarker(reader, kInfoMarker_Structures) || !reader.ReadUInt16(count)) return false;
    // Each entry takes at least its marker, an empty name and a size: a count the rest
    // of the record cannot hold is refused before anything is made for it.
    if (count > reader.Remaining() / 7) return false;
    structures.resize(count);
    for (SensorStructure& s : structures) {
        char* name = nullptr;
        uint16_t size = 0;
        // The size is compared with Remaining() before SetSize runs, so no storage is made for
        // bytes the record does not have.
        const bool ok = ReadMarker(reader, kInfoMarker_Structure) && reader.ReadString(name) &&
                        reader.ReadUInt16(size) && reader.Remaining() >= size;
        s.name = name ? name : "";
        // Freed before ok is tested, so an entry that fails does not leak the name read for it.
        FreeText(name);
        if (!ok || !s.SetSize(size) || !reader.Read(s.data.data(), size)) return false;
    }
    if (!ReadMarker(reader, kInfoMarker_Streams) || !reader.ReadUInt16(count)) return false;
    // A lower bound once more: 5 bytes for marker, index and kind plus the two timing blocks. The
    // description behind them is not counted, so a count that passes here can still fail in the
    // loop.
    if (count > reader.Remaining() / (5 + StreamTiming::kShortSize + StreamTiming::kLongSize)) return false;
    streams.resize(count);
    for (SampleStream& s : streams) {
        if (!ReadMarker(reader, kInfoMarker_Stream) || !reader.ReadUInt16(s.index) || !reader.ReadUInt8(s.kind) ||
            !ReadTiming(reader, s.timing)) {
            return false;
        }
        // The parser is given a position and a length instead of the reader, so the extent has to
        // be known beforehand and the reader moved past it separately.
        const size_t extent = SampleInfoExtent(reader);
        if (extent == 0 || !s.info.Read(reader.Position(), uint32_t(extent)) || !reader.Skip(extent)) return false;
    }
    return ReadTiming(reader, timing);
}

void InstrumentInfo::Compact() {
    // Shrinking may move the elements, so the outer lists come before the loops that take
    // references into them.
    structures.shrink_to_fit();
    streams.shrink_to_fit();
    for (SampleStream& s : streams) {
        s.info.main.fields.shrink_to_fit();
        s.info.fixedRecords.shrink_to_fit();
        s.info.tables.shrink_to_fit();
        for (SampleRecordInfo& r : s.info.fixedRecords) r.fields.shrink_to_fit();
        for (SampleRecordInfo& r : s.info.tables) r.fields.shrink_to_fit();
    }
}

// clear() keeps the capacity; a Compact afterwards asks for its release.
void InstrumentInfo::ClearLists() {
    structures.clear();
    streams.clear();
}

// ---- description queries ----------------------------------------------------------------

bool GetSampleInfo(SamplingClient& client, SampleRecordInfoArray& list) {
    ZcpClient* zcp = client.GetClient();
    if (!zcp) {
        client.SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    zcp->FlushReader();
    if (!zcp->SendCommand("GetSampleInfo")) {
        client.SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    return ReadSampleInfoList(client, list, kListBadResponse, kListBadFormat);
}

bool GetStreamSampleInfo(SamplingClient& client, uint16_t stream, SampleRecordInfoArray& list) {
    // A missing client is only skipped here; SendStreamCommand reports it.
    if (client.GetClient()) client.GetClient()->FlushReader();
    return SendStreamCommand(client, "GetSampleInfo", stream) &&
           ReadSampleInfoList(client, list, kStreamBadResponse, kStreamBadFormat);
}

bool ReadStreamSampleInfo(SamplingClient& client, SampleInfo& info) {
    info.Clear();
    bool first = true;
    const bool ok = ReadSampleInfoResults(
        client, kStreamBadResponse, kListBadFormat, [&](const uint8_t* data, uint32_t n) {
            // Position decides for the first block and the flags for the others: three blocks with
            // 0x80, 0x80 and 0x01 at byte 8 end up in main, fixedRecords and tables.
            if (first) {
                first = false;
                return info.main.Parse(data, n, true);
            }
            // A block of 8 bytes or fewer has no flags byte to look at, so it goes to tables and
            // Parse judges it there.
            const bool toFirstList = n > 8 && (data[8] & kFirstListFlag) != 0;
            SampleRecordInfoArray& list = toFirstList ? info.fixedRecords : info.tables;
            list.emplace_back();
            return list.back().Parse(data, n, true);
        });
    // The size is brought up to date only after a complete sequence; after a failure info may hold
    // some of the blocks.
    if (ok) info.UpdateSize();
    return ok;
}

bool GetSampleStreamInfo(SamplingClient& client, uint16_t stream, SampleStream& entry) {
    if (client.GetClient()) client.GetClient()->FlushReader();
    // The && chain fixes the order of the exchange: the descriptions are read to their last result
    // before the timing is asked for. A failure on the way leaves entry partly filled.
    return SendStreamCommand(client, "GetSampleStreamInfo", stream) && ReadStreamSampleInfo(client, entry.info) &&
           client.GetStreamTiming(stream, entry.timing);
}

bool GetSampleStream(SamplingClient& client, uint16_t index, SampleStream& entry) {
    std::vector<uint8_t> kinds;
    if (!client.GetSampleStreamKinds(kinds)) return false;
    // With two streams only 0 and 1 pass. The check comes before entry is touched.
    if (index >= kinds.size()) {
        client.SetError(kSamplingErrInvalidStream, kSamplingTextInvalidStream);
        return false;
    }
    entry.index = index;
    entry.kind = kinds[index];
    return GetSampleStreamInfo(client, index, entry);
}

bool GetSampleStreams(SamplingClient& client, SampleStreamList& list) {
    std::vector<uint8_t> kinds;
    // The list is emptied only once the kinds have arrived, so a failure here keeps its old
    // entries.
    if (!client.GetSampleStreamKinds(kinds)) return false;
    list.clear();
    // The bound on i keeps the casts to uint16_t from wrapping to an index already used.
    for (size_t i = 0; i < kinds.size() && i <= 0xFFFF; ++i) {
        list.emplace_back();
        list.back().index = uint16_t(i);
        list.back().kind = kinds[i];
        if (!GetSampleStreamInfo(client, uint16_t(i), list.back())) return false;
    }
    return true;
}

bool CompleteStructureDefinitions(SamplingClient& client, const SensorStructureList& structures,
                                  ZtsDefinitionList& definitions) {
    for (const SensorStructure& s : structures) {
        // Definitions added before a failure stay in the list, so a repeated call goes on with
        // those still missing.
        if (definitions.FindByName(s.name.c_str())) continue;
        ZcpClient* zcp = client.GetClient();
        if (!zcp) {
            client.SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
            return false;
        }
        ErrorEntry error;
        std::unique_ptr<ZtsStructureDef> def =
            ZcpGetTypeInfo(*zcp, s.name.c_str(), kTypeInfoWaitMs, client.GetStatusHandler(), &error);
        if (!def) {
            client.SetError(error.code, error.text.c_str());
            return false;
        }
        if (!definitions.Add(std::move(def))) {
            client.SetError(kSamplingErrNoMemory, "");
            return false;
        }
    }
    return true;
}

bool GetStructureDefinitions(SamplingClient& client, const SensorStructureList& structures,
                             ZtsDefinitionList& definitions) {
    // Without this, a definition already held under the same name would be kept instead of fetched
    // anew.
    definitions.DeleteAll();
    return CompleteStructureDefinitions(client, structures, definitions);
}

// ---- the update -------------------------------------------------------------------------

bool UpdateInstrumentInfo(SamplingClient& client, InstrumentInfo& info) {
    ZcpClient* zcp = client.GetClient();
    if (!zcp) {
        client.SetError(kZcpErrSendFailed, kSamplingTextSendFailed);
        return false;
    }
    ZcpSystemInfo fresh;
    ErrorEntry error;
    if (!zcp->GetSystemInfo(fresh, kSystemInfoWaitMs, client.GetStatusHandler(), &error, kShortInfoMaxAgeMs)) {
        // A failure that left no code is reported as a timeout, so the client is not given error
        // code 0.
        if (error.code == 0) error.Set(kZcpErrTimeout, "ZcpSystemInfo response timeout.");
        client.SetError(error.code, error.text.c_str());
        return false;
    }
    SamplingStatus status;
    // The system information already carries the state and, in the first eight bytes of valueC,
    // both stamps, which saves a status query unless the test below asks for one.
    status.state = fresh.numberB;
    status.firstStamp = Le32(fresh.valueC);
    status.secondStamp = Le32(fresh.valueC + 4);
    // The comparison is negated, so the branch is taken for the system name CTD in upper or lower
    // case, and for any system while it is sampling. GetStatus is then given the derived status to
    // fill.
    if (status.state == kSamplingState_Sampling || !TextDiffersNoCase(SystemNameOf(fresh), "CTD")) {
        zcp->FlushReader();
        if (!client.GetStatus(&status)) return false;
    }

    // All conditions have to hold. Two zero stamps never count as unchanged, even when the stored
    // ones are zero too, while 7 and 0 on both sides do. An empty stream list passes only in the
    // not prepared state, where the rebuild below leaves it empty as well.
    const bool unchanged = fresh.definitionVersion == info.systemInfo.definitionVersion &&
                           status.firstStamp == info.status.firstStamp &&
                           status.secondStamp == info.status.secondStamp &&
                           (status.firstStamp != 0 || status.secondStamp != 0) &&
                           std::strcmp(FifthTextOf(fresh), FifthTextOf(info.systemInfo)) == 0 &&
                           (!info.streams.empty() || status.state == kSamplingState_NotPrepared);
    if (unchanged) {
        // The rest of fresh is dropped, so the stored system information keeps its earlier time
        // and clock offset.
        info.status = status;
        return true;
    }

    // Set before the queries, so it is true after a failed rebuild as well.
    info.refreshed = true;
    info.streams.clear();
    CopySystemInfo(info.systemInfo, fresh);
    info.status = status;
    if (status.state != kSamplingState_NotPrepared) {
        if (!GetSampleStreams(client, info.streams)) return false;
        if (info.streams.empty()) {
            client.SetError(kZcpErrInvalidResponse, kNoStreams);
            return false;
        }
        // The list is known not to be empty here, so the first stream's timing serves without a
        // further query. In the not prepared state no streams are read, and the timing of stream 0
        // is asked for on its own.
        info.timing = info.streams[0].timing;
    } else if (!client.GetStreamTiming(0, info.timing)) {
        return false;
    }
    return client.ReadSensorStructures(info.structures);
}

}  // namespace tessaro

/*
 * Runs a mini-ping session with the instrument and stores its ping sets. Sending a start puts the
 * receiver in its running state; the information packet that follows sizes the buffers, and later
 * pieces are gathered in a byte buffer until the last one completes a set, which is then unpacked
 * into 16-bit values per beam. The writer reads those values through the receiver's accessors and
 * turns them from beam order into sample order for the file. Both sides depend on the same ping
 * information, so the writer needs a Create with the receiver's current information before it
 * accepts a set.
 */
#include "records/raw_ping.h"

#include <cstring>

#include "base/time_base.h"
#include "records/measurement_file.h"
#include "records/sample_record_info.h"
#include "records/zts_binary.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

constexpr uint16_t kPingsTable = 1;
constexpr uint16_t kRawDataTable = 101;
// Carried by the start and end records; it matches the single table written between them.
constexpr uint8_t kPingKind = 1;
constexpr uint32_t kRouterQueue = 32768;

// Counted in 16-bit values, not bytes. With sine and cosine a beam holds three runs of
// samplesPerPing values in the order cosine, sine, amplitude; otherwise just the amplitudes.
size_t BeamStride(const MiniPingInfo& info) { return size_t(info.samplesPerPing) * (info.hasSineCosine ? 3 : 1); }

}  // namespace

// Members must keep the order and widths of the packed struct, because Create writes the struct's
// raw bytes as a header item and this definition is what describes them.
std::unique_ptr<ZtsStructureDef> MakeMiniPingConfigDef() {
    auto d = std::make_unique<ZtsStructureDef>();
    d->Begin("MiniPingConfig");
    d->AddMember("beamSetId", kZtsByte);
    d->AddMember("flushTxBeforePing", kZtsByte);
    d->AddMember("f0divider", kZtsWord);
    d->AddMember("use16bitData", kZtsByte);
    d->AddMember("useSineCosine", kZtsByte);
    d->AddMember("receiverAttenuation", kZtsByte);
    d->AddMember("ampFormat", kZtsByte);
    d->AddMember("PulseLengthInCm", kZtsFloat);
    d->AddMember("BlankLengthInCm", kZtsFloat);
    d->AddMember("RangeInCm", kZtsFloat);
    d->AddArray("spare", kZtsByte, 4);
    d->UpdateSize();
    return d;
}

std::unique_ptr<ZtsStructureDef> MakeMiniPingInfoDef() {
    auto d = std::make_unique<ZtsStructureDef>();
    d->Begin("MiniPingInfo");
    d->AddMember("sig0x23", kZtsByte);
    d->AddMember("version", kZtsByte);
    d->AddMember("beamCount", kZtsByte);
    d->AddMember("uses16bitData", kZtsByte);
    d->AddMember("samplesPerPing", kZtsWord);
    d->AddMember("hasSineCosine", kZtsByte);
    d->AddMember("viewRange", kZtsByte);
    d->AddMember("RangeOffsetM", kZtsFloat);
    d->AddMember("RangeScaleM", kZtsFloat);
    d->AddMember("frequencyInKhz", kZtsWord);
    d->AddMember("dataScale", kZtsWord);
    d->AddMember("avgBeamAngle", kZtsFloat);
    d->AddMember("ampMaxVal", kZtsShort);
    d->AddMember("csMaxVal", kZtsShort);
    d->AddMember("beamSetId", kZtsByte);
    d->AddMember("flushTxBeforePing", kZtsByte);
    d->AddMember("receiverAttenuation", kZtsByte);
    d->AddMember("ampFormat", kZtsByte);
    d->AddMember("f0divider", kZtsWord);
    // These two bytes at offset 34 bring PulseLengthInCm to offset 36, as in the packed struct.
    d->AddArray("spare1", kZtsWord, 1);
    d->AddMember("PulseLengthInCm", kZtsFloat);
    d->AddMember("BlankLengthInCm", kZtsFloat);
    d->AddMember("RangeInCm", kZtsFloat);
    d->AddArray("spare", kZtsByte, 12);
    d->UpdateSize();
    return d;
}

// The 4 extra bytes are the leading ping number. For example 100 samples, 16-bit data, sine and
// cosine and 4 beams give 100 * 2 * 3 * 4 + 4 = 2404. A result of 0 makes the receiver keep empty
// buffers and drop the run's sets.
size_t PingSetSize(const MiniPingInfo& info) {
    const size_t size = size_t(info.samplesPerPing) * (info.uses16bitData ? 2 : 1) * (info.hasSineCosine ? 3 : 1) *
                            info.beamCount + 4;
    return size > kMaxPingSetBytes ? 0 : size;
}

// ---- receiver ---------------------------------------------------------------------------

bool MiniPingReceiver::Attach(ZcpClient* client, uint32_t queueSize) {
    // The old channel must be closed through the old client's router, so this comes before client_
    // is replaced. The destructor relies on this path by attaching null.
    if (channel_ && client_ && client_->GetRouter()) client_->GetRouter()->CloseChannel(channel_);
    channel_ = nullptr;
    client_ = client;
    raw_.clear();
    beams_.clear();
    expected_ = cursor_ = 0;
    active_ = false;
    if (!client) return true;
    if (!client->EnableRouter(kRouterQueue)) return false;
    channel_ = client->GetRouter()->OpenChannel(kRawPingPacketType, true, queueSize);
    return channel_ != nullptr;
}

bool MiniPingReceiver::Start(const MiniPingConfig& config) {
    if (!client_) return false;
    ZcpPacket p;
    p.Begin(kRawPingPacketType, kRawPingStart, sizeof config);
    p.Write(&config, sizeof config);
    if (!client_->SendPacket(p)) return false;
    // Set only once the packet is sent; Poll accepts ping information in this state alone.
    state_ = kRunning;
    return true;
}

bool MiniPingReceiver::Stop() {
    if (!client_) return false;
    ZcpPacket p;
    p.Begin(kRawPingPacketType, kRawPingStop, 0);
    if (!client_->SendPacket(p)) return false;
    // active_ stays true here; Poll clears it when the next information packet arrives.
    state_ = kStopping;
    return true;
}

bool MiniPingReceiver::SendControl(uint32_t value) {
    if (!client_) return false;
    ZcpPacket p;
    p.Begin(kRawPingPacketType, kRawPingControl, 4);
    p.WriteUInt32(value);
    return client_->SendPacket(p);
}

// Needs info_ to be filled in already. Whatever part of a set had been gathered is discarded, and
// the beam values read as zero until the first complete set.
void MiniPingReceiver::Size() {
    expected_ = PingSetSize(info_);
    raw_.assign(expected_, 0);
    cursor_ = 0;
    beams_.assign(expected_ ? BeamStride(info_) * info_.beamCount : 0, 0);
}

// Call only with a complete set in raw_: the sizes are not checked again here.
void MiniPingReceiver::Unpack() {
    std::memcpy(&pingNumber_, raw_.data(), 4);
    const uint8_t* data = raw_.data() + 4;
    if (info_.uses16bitData) {
        // 16-bit data already has the layout of beams_, so one copy does: in the 2404-byte
        // example, 1200 values or 2400 bytes after the ping number.
        std::memcpy(beams_.data(), data, beams_.size() * 2);
        return;
    }
    const size_t n = info_.samplesPerPing;
    const int scale = info_.dataScale;
    size_t at = 0;
    for (size_t b = 0; b < info_.beamCount; ++b) {
        int16_t* beam = beams_.data() + b * BeamStride(info_);
        size_t k = 0;
        if (info_.hasSineCosine) {
            // Covers the cosine and the sine run in one go. These bytes are signed while
            // amplitudes are unsigned: with scale 100, byte 0xF6 becomes -1000 here, but 24600 as
            // an amplitude.
            for (; k < 2 * n; ++k) beam[k] = int16_t(int8_t(data[at++]) * scale);
        }
        for (size_t i = 0; i < n; ++i, ++k) beam[k] = int16_t(data[at++] * scale);
    }
}

void MiniPingReceiver::Poll(bool* changed, bool* pingSetReady) {
    *changed = false;
    *pingSetReady = false;
    if (!channel_) return;
    while (ZcpPacket* p = channel_->GetPacket()) {
        switch (p->Subtype()) {
        case kRawPingInfo:
            status_.clear();
            if (p->Remaining() > 0 && state_ == kRunning) {
                info_ = MiniPingInfo();
                // A shorter packet leaves the remaining fields at zero, and bytes beyond the
                // struct are ignored.
                std::memcpy(&info_, p->Cursor(), std::min<size_t>(p->Remaining(), sizeof info_));
                Size();
                *changed = true;
                active_ = true;
                // Returns at once so the caller sees the new layout before any set that uses it.
                return;
            }
            if (state_ == kStopping) active_ = false;
            break;
        case kRawPingPiece:
        case kRawPingLast: {
            const size_t n = p->Remaining();
            // A piece that would overrun the buffer is skipped whole and the cursor stays where it
            // was.
            if (cursor_ + n <= raw_.size()) {
                std::memcpy(raw_.data() + cursor_, p->Cursor(), n);
                cursor_ += n;
            }
            if (p->Subtype() == kRawPingLast) {
                const bool complete = expected_ != 0 && cursor_ == expected_;
                // Reset for incomplete sets too, so the next set starts at the front of the
                // buffer.
                cursor_ = 0;
                if (complete) {
                    Unpack();
                    *pingSetReady = true;
                    return;
                }
            }
            break;
        }
        case kRawPingError: {
            uint16_t length = 0;
            p->Skip(4);
            if (p->ReadUInt16(&length) && p->Remaining() >= length) {
                const char* text = reinterpret_cast<const char*>(p->Cursor());
                // The text ends at its first zero byte or at the stated length, whichever comes
                // first.
                status_.assign(text, strnlen(text, length));
                *changed = true;
            }
            break;
        }
        default:
            break;
        }
    }
}

// The pointer refers to the receiver's own buffer: the next complete set overwrites the values,
// and a new run or Attach may invalidate it.
const int16_t* MiniPingReceiver::Amplitude(int beam) const {
    if (beams_.empty() || beam < 0 || beam >= info_.beamCount) return nullptr;
    return beams_.data() + size_t(beam) * BeamStride(info_) + (info_.hasSineCosine ? 2u * info_.samplesPerPing : 0);
}

const int16_t* MiniPingReceiver::Cosine(int beam) const {
    if (beams_.empty() || !info_.hasSineCosine || beam < 0 || beam >= info_.beamCount) return nullptr;
    return beams_.data() + size_t(beam) * BeamStride(info_);
}

const int16_t* MiniPingReceiver::Sine(int beam) const {
    const int16_t* cosine = Cosine(beam);
    return cosine ? cosine + info_.samplesPerPing : nullptr;
}

// ---- file writer ------------------------------------------------------------------------

RawPingFileWriter::RawPingFileWriter() : configDef_(MakeMiniPingConfigDef()), infoDef_(MakeMiniPingInfoDef()) {}

bool RawPingFileWriter::Create(const std::string& path, const InstrumentInfo& instrument,
                               const ZtsDefinitionList& definitions, const MiniPingConfig& config,
                               const MiniPingInfo& info) {
    info_ = info;
    if (!file_.Open(path.c_str(), 1, 0)) return false;
    zdff_.Attach(&file_, 16384, 4096, 3);
    const ZcpSystemInfo& s = instrument.systemInfo;
    if (!zdff_.WriteStartSection(s.texts[0].c_str(), s.texts[1].c_str(), s.definitionVersion, s.texts[4].c_str(), uint64_t(GetTimeUs())))
        return false;
    // The file's definitions are gathered in a separate list of clones, leaving the caller's list
    // and the writer's own two definitions as they are.
    ZtsDefinitionList all;
    for (int32_t i = 0; i < definitions.GetCount(); ++i) all.Add(definitions.At(i)->Clone());
    all.Add(configDef_->Clone());
    all.Add(infoDef_->Clone());
    ZtsDefBuffer block;
    if (!WriteZtsDefinitions(block, all) ||
        !zdff_.WriteHeaderItem(kZtsDefinitionsItemName, block.Data(), block.Capacity()))
        return false;
    for (const SensorStructure& st : instrument.structures) {
        if (!zdff_.WriteHeaderItem(st.name.c_str(), st.data.data(), st.Size())) return false;
    }
    if (!zdff_.WriteHeaderItem("MiniPingConfig", &config, sizeof config) ||
        !zdff_.WriteHeaderItem("MiniPingInfo", &info_, sizeof info_))
        return false;
    SampleRecordInfo pings, raw;
    pings.Begin(kPingsTable, "Pings", "Samples", 0, 0);
    pings.AddField("SampleNumber", "", kZtsDword, 1);
    pings.AddField("SampleTime", "", kZtsTime64, 1);
    pings.UpdateSizes();
    raw.Begin(kRawDataTable, "RawData", "Profile", kPingsTable, 0);
    // The field order here must match the order in which WritePingSet fills a row. With 4 beams
    // and sine and cosine, a row is 12 two-byte values.
    if (info.hasSineCosine) {
        raw.AddField("Cosine", "", kZtsShort, info.beamCount);
        raw.AddField("Sine", "", kZtsShort, info.beamCount);
    }
    raw.AddField("Amp", "", kZtsWord, info.beamCount);
    raw.UpdateSizes();
    for (const SampleRecordInfo* d : {&pings, &raw}) {
        std::vector<uint8_t> bytes(d->SerializedSize());
        // The item length is passed as 16 bits, so a longer description is refused rather than
        // cut.
        if (bytes.size() > 0xFFFF || !d->Serialize(bytes.data(), uint32_t(bytes.size())) ||
            !zdff_.WriteHeaderItem(kSampleInfoItemName, bytes.data(), uint16_t(bytes.size())))
            return false;
    }
    if (!zdff_.BeginDataSection()) return false;
    sampleNumber_ = 1;
    rowSize_ = raw.totalSize;
    rows_.assign(BeamStride(info) * info.beamCount, 0);
    // Template for each set's table: one row per sample along the beam, with the sample number
    // filled in by WritePingSet.
    table_ = TableHeader{kRawDataTable, kPingsTable, 0, info.samplesPerPing};
    return true;
}

bool RawPingFileWriter::WritePingSet(const MiniPingReceiver& receiver) {
    const uint32_t number = sampleNumber_++;
    const MiniPingInfo& info = info_;
    const size_t beams = info.beamCount, n = info.samplesPerPing;
    // The receiver may have started a run with another layout since Create; such a set would not
    // fit the described rows. rows_ is empty before Create and after Close, which refuses the set
    // as well.
    if (receiver.Info().beamCount != beams || receiver.Info().samplesPerPing != n ||
        receiver.Info().hasSineCosine != info.hasSineCosine || !receiver.Amplitude(0) || rows_.empty())
        return false;
    // The bytes follow the "Pings" fields: a 4-byte number, then an 8-byte time. The number is the
    // writer's own count, not the instrument's ping number, and the time is that of this call.
    uint8_t header[12];
    const uint64_t time = uint64_t(GetTimeUs());
    std::memcpy(header, &number, 4);
    std::memcpy(header + 4, &time, 8);
    bool ok = zdff_.WriteSampleStart(uint8_t(kPingsTable), header, sizeof header, kPingKind);
    // Row i: the cosines of every beam, the sines of every beam, then the amplitudes.
    size_t at = 0;
    // Turns per-beam runs into per-sample rows. With 2 beams and sine and cosine, row 0 is cos0,
    // cos1, sin0, sin1, amp0, amp1, and row 1 starts at index 6.
    for (size_t i = 0; i < n; ++i) {
        if (info.hasSineCosine) {
            for (size_t b = 0; b < beams; ++b) rows_[at++] = receiver.Cosine(int(b))[i];
            for (size_t b = 0; b < beams; ++b) rows_[at++] = receiver.Sine(int(b))[i];
        }
        for (size_t b = 0; b < beams; ++b) rows_[at++] = receiver.Amplitude(int(b))[i];
    }
    TableHeader table = table_;
    table.sampleNumber = number;
    // The write stands before "&& ok" so that it is still attempted after an earlier failure; the
    // result is true only if all three records succeed.
    ok = zdff_.WriteTable(table, rows_.data(), rowSize_) && ok;
    ok = zdff_.WriteSampleEnd(uint8_t(kPingsTable), kPingKind) && ok;
    return ok;
}

bool RawPingFileWriter::Close() {
    // Flushing has to come before the closes, while the file can still take the buffered bytes.
    // Its result is returned, but the file is closed either way.
    const bool ok = zdff_.Flush();
    zdff_.Close();
    file_.Close();
    rows_.clear();
    return ok;
}

}  // namespace tessaro

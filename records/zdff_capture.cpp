/*
 * Takes sample data frames arriving from an instrument and passes each one to an assembler that
 * fills a data set and, while a recording is open, to a file. A capture needs SetTarget first,
 * then Start, then repeated calls of Poll, which does all the receiving, until Stop or the sample
 * limit ends it. A non-null channel_ means that a capture is running. The recorder keeps its own
 * order: the whole header is written by CreateRecording before any record can follow.
 */
#include "records/zdff_capture.h"

#include <algorithm>
#include <vector>

#include "base/time_base.h"
#include "records/instrument_info.h"
#include "records/measurement_file.h"
#include "records/zts_binary.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_packet.h"
#include "zcp/zcp_router.h"

namespace tessaro {

// ---- ZdffRecorder -------------------------------------------------------------------------

bool ZdffRecorder::CreateRecording(const std::string& path, const InstrumentInfo& identity,
                                   const ZtsDefinitionList& definitions, uint32_t bufferSize) {
    // A recording still open is finished first, even if the new file then cannot be opened.
    CloseRecording();
    if (!file_.Open(path.c_str(), 1, 0)) return false;
    // The writer cannot write a header item larger than its buffer: the buffer holds at
    // least the largest item of this header (a description of many fields, the
    // definitions block) besides the 1024 bytes asked for at the least.
    ZtsDefBuffer block;
    const bool haveBlock = WriteZtsDefinitions(block, definitions);
    uint32_t largest = haveBlock ? block.Capacity() : 0;
    for (const SensorStructure& s : identity.structures) largest = std::max<uint32_t>(largest, s.Size());
    for (const SampleStream& stream : identity.streams) {
        largest = std::max(largest, stream.info.main.SerializedSize());
        for (const SampleRecordInfo& d : stream.info.fixedRecords) largest = std::max(largest, d.SerializedSize());
        for (const SampleRecordInfo& d : stream.info.tables) largest = std::max(largest, d.SerializedSize());
    }
    // A largest item of 9000 bytes raises a requested 4096 to 9064; one of 200 bytes leaves 4096
    // as it is.
    const uint32_t size = std::max<uint32_t>({bufferSize, 1024, largest + 64});
    const ZcpSystemInfo& info = identity.systemInfo;
    // Each step runs only when those before it succeeded, and their order is the layout of the
    // file: start section, definitions, sensor structures, sample descriptions, data section.
    bool ok = haveBlock && writer_.Attach(&file_, size, size / 4, kZdffVersion) &&
              writer_.WriteStartSection(info.texts[0].c_str(), info.texts[1].c_str(), info.definitionVersion,
                                        info.texts[4].c_str(), uint64_t(GetTimeUs()));
    ok = ok && writer_.WriteHeaderItem(kZtsDefinitionsItemName, block.Data(), block.Capacity());
    for (const SensorStructure& s : identity.structures) {
        if (!ok) break;
        // The size is tested before the write because a header item's length has 16 bits.
        ok = s.data.size() <= 0xFFFF && writer_.WriteHeaderItem(s.name.c_str(), s.data.data(), s.Size());
    }
    // The flush pushes the header out now, so a write failure shows here and not at the first
    // record.
    ok = ok && WriteSampleInfos(identity) && writer_.BeginDataSection() && writer_.FlushBuffer();
    if (!ok) {
        writer_.Close();
        file_.Close();
        fileName_.clear();
        return false;
    }
    fileName_ = path;
    // The flush interval of WriteRecordTimed counts from here.
    lastFlushUs_ = GetTimeUs();
    return true;
}

bool ZdffRecorder::WriteSampleInfos(const InstrumentInfo& identity) {
    // Main record, fixed records, then tables, stream by stream: the same order in which
    // ZdfFrameWriter::WriteSampleInfo sends a description.
    for (const SampleStream& stream : identity.streams) {
        if (!WriteSampleRecordInfo(stream.info.main)) return false;
        for (const SampleRecordInfo& d : stream.info.fixedRecords)
            if (!WriteSampleRecordInfo(d)) return false;
        for (const SampleRecordInfo& d : stream.info.tables)
            if (!WriteSampleRecordInfo(d)) return false;
    }
    return true;
}

bool ZdffRecorder::WriteSampleRecordInfo(const SampleRecordInfo& description) {
    std::vector<uint8_t> bytes(description.SerializedSize());
    return bytes.size() <= 0xFFFF && description.Serialize(bytes.data(), uint32_t(bytes.size())) &&
           writer_.WriteHeaderItem(kSampleInfoItemName, bytes.data(), uint16_t(bytes.size()));
}

bool ZdffRecorder::WriteRecordTimed(uint16_t type, const void* data, uint32_t length) {
    if (!IsRecording() || !writer_.WriteRecord(type, data, length)) return false;
    const int64_t now = GetTimeUs();
    const int64_t since = now - lastFlushUs_;
    // The buffer is flushed when a record arrives more than 0.4 s after the last flush: with that
    // at 1000000 us, a record at 1300000 returns here and one at 1450000 flushes. A negative
    // difference means the clock went back; it flushes too and restarts the interval. No timer
    // runs, so without new records the buffer waits for CloseRecording.
    if (since >= 0 && since <= 400000) return true;
    if (!writer_.FlushBuffer()) return false;
    lastFlushUs_ = now;
    return true;
}

void ZdffRecorder::CloseRecording() {
    // Without an open file only the name is cleared, so repeated calls do no harm. The data
    // section is ended and flushed while the writer still has its file.
    if (file_.IsOpen()) {
        writer_.EndDataSection();
        writer_.Flush();
        writer_.Close();
        file_.Close();
    }
    fileName_.clear();
}

// ---- ZdffCapture --------------------------------------------------------------------------

ZdffCapture::~ZdffCapture() {
    if (channel_) {
        // Packets already waiting are taken before the capture ends. Poll may itself stop at the
        // sample limit; Stop then finds no channel and returns.
        Poll();
        Stop();
    }
}

void ZdffCapture::SetTarget(SamplingClient* sampling, ZdffDataSet* dataSet) {
    if (!sampling && channel_) CloseChannel();
    sampling_ = sampling;
    dataSet_ = dataSet;
}

bool ZdffCapture::InitSampling(IErrorHandler* messages) {
    return sampling_ && sampling_->InitSampling(&status_, messages);
}

bool ZdffCapture::RebuildStreams() {
    if (dataSet_) dataSet_->BuildStreams();
    return true;
}

void ZdffCapture::CloseChannel() {
    // The assembler lets go of the data set first. The channel is closed through the router that
    // opened it, and the pointer is cleared in any case so that it is not used again.
    assembler_.Attach(nullptr, true, nullptr);
    if (channel_ && client_ && client_->GetRouter()) client_->GetRouter()->CloseChannel(channel_);
    channel_ = nullptr;
}

bool ZdffCapture::PrepareInstrument(bool stopIfSampling, IErrorHandler* messages) {
    if (!sampling_ || !dataSet_) return false;
    if (channel_) CloseChannel();
    if (!sampling_->GetStatus(&status_)) return false;
    // State 2 is handled as sampling in progress and state 0 as not yet initialised. The stop call
    // is given status_, so the test for 0 that follows works on the status after the stop.
    if (status_.state == 2 && stopIfSampling && !sampling_->StopSampling(&status_)) return false;
    if (status_.state == 0 && !sampling_->InitSampling(&status_, messages)) return false;
    return UpdateInstrumentInfo(*sampling_, dataSet_->Identity());
}

bool ZdffCapture::BeginCapture(ZcpClient& client, uint32_t sampleLimit) {
    if (!dataSet_) return false;
    if (channel_) CloseChannel();
    // The limit is kept in the recorder even when nothing is recorded; Poll reads it from there.
    recorder_.sampleLimit = sampleLimit;
    client_ = &client;
    if (!client.EnableRouter(kZdffCaptureRingSize) || !client.GetRouter()) return false;
    channel_ = client.GetRouter()->OpenChannel(kZdfFramePacketType, true, kZdffCaptureRingSize);
    if (!channel_) return false;
    assembler_.Attach(dataSet_, false, this);
    dataSet_->SetState(ZdffDataSet::kCapturing);
    return true;
}

bool ZdffCapture::Start(uint32_t sampleLimit, uint32_t flags, IErrorHandler* messages) {
    if (!PrepareInstrument((flags & kZdffCaptureKeepSampling) == 0, messages)) return false;
    // The streams are built from the identity that PrepareInstrument has just updated, and before
    // the channel opens, so that they are in place when the first frame is assembled.
    dataSet_->BuildStreams();
    ZcpClient* client = sampling_->GetClient();
    // The channel is opened before the start command is sent; otherwise the first frames could
    // arrive with nobody to take them.
    if (!client || !BeginCapture(*client, sampleLimit)) {
        CloseChannel();
        return false;
    }
    InstrumentInfo& identity = dataSet_->Identity();
    uint32_t value = 0;
    // No command is sent when the instrument was left sampling or the caller asked for none; the
    // status value then stays 0.
    if (status_.state != 2 && (flags & kZdffCaptureNoStartCommand) == 0) {
        SamplingStatus stream;
        if (!sampling_->StartSamplingEx(0, sampleLimit, identity.timing.shortBlock, false, &stream)) {
            CloseChannel();
            return false;
        }
        value = stream.value;  // a stream status keeps it at offset 4
    }
    identity.status.state = 2;
    identity.status.value = value;
    return true;
}

bool ZdffCapture::Poll() {
    if (!channel_ || !channel_->Poll()) return false;
    bool completed = false;
    while (channel_->Poll()) {
        ZcpPacket* packet = channel_->GetPacket();
        if (!packet) break;
        // A result of 1 marks a completed sample, and this is what Poll reports. The packet
        // subtype serves as the record type both here and in the recording.
        if (assembler_.HandleRecord(packet->Subtype(), packet->Data(), packet->Length(), 0) == 1) completed = true;
        if (recorder_.IsRecording()) recorder_.WriteRecordTimed(packet->Subtype(), packet->Data(), packet->Length());
    }
    // The limit is tested after all waiting packets are taken, and on the first stream only, so
    // the count can pass it: with a limit of 10 and 9 samples held, three more in one call end the
    // capture at 12.
    if (completed && recorder_.sampleLimit != kZdffNoSampleLimit && dataSet_->GetStream(0) &&
        dataSet_->GetStream(0)->GetSampleCount() >= recorder_.sampleLimit)
        Stop();
    return completed;
}

void ZdffCapture::Stop() {
    if (!channel_) return;
    // The channel goes first so that no record arrives while the recording is closed. The
    // instrument is not told; StopSampling does that.
    CloseChannel();
    recorder_.CloseRecording();
    if (dataSet_) dataSet_->SetState(ZdffDataSet::kComplete);
}

bool ZdffCapture::StopSampling() {
    // The local capture is drained and ended before the command goes out, so frames sent after
    // this poll are not taken.
    if (channel_) {
        Poll();
        Stop();
    }
    return sampling_ && sampling_->StopSampling(&status_);
}

}  // namespace tessaro

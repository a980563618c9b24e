// Live capture of an instrument's sample data frames (ZCP packet type 118) into a data
// set (ZdffCapture), and the recorder that writes every captured frame into a ZDFF file
// at the same time (ZdffRecorder). The capture prepares the instrument's sampling
// service, rebuilds the data set's streams from the instrument's sample descriptions,
// opens an exclusive channel for type 118 and feeds each frame to a sample assembler in
// buffered mode, so that only complete samples reach the data set.
//
// The capture runs on the thread that calls Poll; the router's pump thread fills the
// channel meanwhile, and the data set's locks let another thread read the samples while
// Poll appends. Nothing here is owned but the recorder's file; the sampling client, its
// ZCP client and the data set belong to the caller and must outlive the capture.
#pragma once

#include <cstdint>
#include <string>

#include "base/file.h"
#include "records/zdff_data_set.h"
#include "records/zdff_file.h"
#include "records/zdff_loader.h"
#include "zcp/sampling_client.h"
#include "zcp/zcp_packet.h"

namespace tessaro {

class IErrorHandler;
class IZcpReader;
class ZcpClient;
class ZtsDefinitionList;

inline constexpr uint32_t kZdffCaptureRingSize = 0x40000;
inline constexpr uint32_t kZdffNoSampleLimit = 0xFFFFFFFFu;
// Start flags: keep a running sampling session; send no start command.
inline constexpr uint32_t kZdffCaptureKeepSampling = 1;
inline constexpr uint32_t kZdffCaptureNoStartCommand = 2;

class ZdffRecorder {
public:
    ZdffRecorder() = default;
    ~ZdffRecorder() { CloseRecording(); }
    ZdffRecorder(const ZdffRecorder&) = delete;
    ZdffRecorder& operator=(const ZdffRecorder&) = delete;

    // Header (start section, definitions, sensor structures, descriptions) and the data
    // section start, written through to the file. The buffer is at least 1024 bytes,
    // flushed at a quarter of it. False (nothing left open) on any failure.
    bool CreateRecording(const std::string& path, const InstrumentInfo& identity,
                         const ZtsDefinitionList& definitions, uint32_t bufferSize);
    // The record; the buffer also goes to the file when 400 ms passed since the last time.
    bool WriteRecordTimed(uint16_t type, const void* data, uint32_t length);
    void CloseRecording();
    bool IsRecording() const { return file_.IsOpen(); }
    const std::string& FileName() const { return fileName_; }
    bool WriteSampleInfos(const InstrumentInfo& identity);
    bool WriteSampleRecordInfo(const SampleRecordInfo& description);

    uint32_t sampleLimit = kZdffNoSampleLimit;

private:
    ZdffFileWriter writer_;
    File file_;
    std::string fileName_;
    int64_t lastFlushUs_ = 0;
};

class ZdffCapture {
public:
    ZdffCapture() = default;
    // Polls once more and stops when still capturing.
    ~ZdffCapture();
    ZdffCapture(const ZdffCapture&) = delete;
    ZdffCapture& operator=(const ZdffCapture&) = delete;

    void SetTarget(SamplingClient* sampling, ZdffDataSet* dataSet);
    bool InitSampling(IErrorHandler* messages);
    bool RebuildStreams();
    // Status, stop (when asked) or prepare, then the instrument's description into the
    // data set's identity.
    bool PrepareInstrument(bool stopIfSampling, IErrorHandler* messages);
    // Prepares the instrument, rebuilds the streams, opens the channel and (unless told
    // otherwise by the flags) sends the start command.
    bool Start(uint32_t sampleLimit, uint32_t flags, IErrorHandler* messages);
    // Opens the channel on the client and attaches the assembler to the data set's
    // current streams, without any sampling command: for a caller whose identity already
    // describes the streams (and for Start). Data set state 4.
    bool BeginCapture(ZcpClient& client, uint32_t sampleLimit);
    // True when at least one sample was completed in this call.
    bool Poll();
    void Stop();
    bool StopSampling();
    void CloseChannel();
    bool IsCapturing() const { return channel_ != nullptr; }

    ZdffRecorder& Recorder() { return recorder_; }
    const SamplingStatus& Status() const { return status_; }

private:
    SamplingClient* sampling_ = nullptr;
    ZdffDataSet* dataSet_ = nullptr;
    SamplingStatus status_;
    ZcpClient* client_ = nullptr;
    IZcpReader* channel_ = nullptr;
    ZdffSampleAssembler assembler_;
    ZdffRecorder recorder_;
};

}  // namespace tessaro

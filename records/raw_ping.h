// Raw "mini-ping" data for the beam check: the instrument sends, per beam and per sample
// along the beam, an amplitude and optionally the cosine and sine parts of the signal.
// MiniPingReceiver drives this over ZCP packet type 107 (start, control, stop; the ping
// information that opens a run; pieces of each ping set) and unpacks every complete set
// into per-beam 16-bit arrays. RawPingFileWriter records ping sets into a ZDFF file whose
// header describes the configuration and the record layout.
//
// Threads: the router's pump thread fills the receiver's channel; Poll runs on the
// caller's thread and is the only reader of the channel and writer of the buffers. A
// writer is used by one thread. Incomplete or oversized ping sets are dropped silently;
// an error packet's text is kept as the status text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file.h"
#include "records/instrument_info.h"
#include "records/zdff_file.h"
#include "records/zts_types.h"

namespace tessaro {

class ZcpClient;
class IZcpReader;

inline constexpr uint8_t kRawPingPacketType = 107;
inline constexpr uint8_t kRawPingStart = 1;      // to the instrument: MiniPingConfig
inline constexpr uint8_t kRawPingControl = 2;    // to the instrument: uint32 argument
inline constexpr uint8_t kRawPingStop = 3;       // to the instrument: no data
inline constexpr uint8_t kRawPingInfo = 100;     // 'd': the ping information of a run
inline constexpr uint8_t kRawPingError = 101;    // 'e': 4 bytes, uint16 length, text
inline constexpr uint8_t kRawPingPiece = 111;    // 'o': a piece of a ping set
inline constexpr uint8_t kRawPingLast = 112;     // 'p': the last piece

#pragma pack(push, 1)
struct MiniPingConfig {
    uint8_t beamSetId = 0;
    uint8_t flushTxBeforePing = 0;
    uint16_t f0divider = 0;
    uint8_t use16bitData = 0;
    uint8_t useSineCosine = 0;
    uint8_t receiverAttenuation = 0;
    uint8_t ampFormat = 0;
    float PulseLengthInCm = 0;
    float BlankLengthInCm = 0;
    float RangeInCm = 0;
    uint8_t spare[4] = {};
};

struct MiniPingInfo {
    uint8_t sig0x23 = 0;
    uint8_t version = 0;
    uint8_t beamCount = 0;
    uint8_t uses16bitData = 0;
    uint16_t samplesPerPing = 0;
    uint8_t hasSineCosine = 0;
    uint8_t viewRange = 0;
    float RangeOffsetM = 0;
    float RangeScaleM = 0;
    uint16_t frequencyInKhz = 0;
    uint16_t dataScale = 0;
    float avgBeamAngle = 0;
    int16_t ampMaxVal = 0;
    int16_t csMaxVal = 0;
    uint8_t beamSetId = 0;
    uint8_t flushTxBeforePing = 0;
    uint8_t receiverAttenuation = 0;
    uint8_t ampFormat = 0;
    uint16_t f0divider = 0;
    uint16_t spare1[1] = {};
    float PulseLengthInCm = 0;
    float BlankLengthInCm = 0;
    float RangeInCm = 0;
    uint8_t spare[12] = {};
};
#pragma pack(pop)
static_assert(sizeof(MiniPingConfig) == 24);
static_assert(sizeof(MiniPingInfo) == 60);
static_assert(offsetof(MiniPingInfo, samplesPerPing) == 4);
static_assert(offsetof(MiniPingInfo, dataScale) == 18);
static_assert(offsetof(MiniPingInfo, f0divider) == 32);
static_assert(offsetof(MiniPingInfo, PulseLengthInCm) == 36);
static_assert(offsetof(MiniPingInfo, spare) == 48);

// The two ZTS structures "MiniPingConfig" (24 bytes) and "MiniPingInfo" (60 bytes).
std::unique_ptr<ZtsStructureDef> MakeMiniPingConfigDef();
std::unique_ptr<ZtsStructureDef> MakeMiniPingInfoDef();
// The expected size of a ping set: the ping number and every beam's values; 0 when the
// information describes more than a ping set may hold (kMaxPingSetBytes).
inline constexpr size_t kMaxPingSetBytes = 16u << 20;
size_t PingSetSize(const MiniPingInfo& info);

class MiniPingReceiver {
public:
    MiniPingReceiver() = default;
    ~MiniPingReceiver() { Attach(nullptr, 0); }
    MiniPingReceiver(const MiniPingReceiver&) = delete;
    MiniPingReceiver& operator=(const MiniPingReceiver&) = delete;

    // Closes the previous channel; with a client, starts its router (32768-byte default
    // queue) and opens an exclusive type-107 channel of queueSize bytes. False when the
    // router or the channel cannot be had.
    bool Attach(ZcpClient* client, uint32_t queueSize);
    // False without a client or when the send fails (the state is then unchanged).
    bool Start(const MiniPingConfig& config);
    bool Stop();
    bool SendControl(uint32_t value);
    // Handles queued packets: returns after an information packet that opened a run
    // (changed) or a completed ping set (pingSetReady), or when the channel is empty.
    void Poll(bool* changed, bool* pingSetReady);

    bool Active() const { return active_; }
    bool Running() const { return state_ == kRunning; }
    uint32_t PingNumber() const { return pingNumber_; }
    const MiniPingInfo& Info() const { return info_; }
    const std::string& StatusText() const { return status_; }
    // Per beam: samplesPerPing values (null for cosine and sine without them).
    const int16_t* Amplitude(int beam) const;
    const int16_t* Cosine(int beam) const;
    const int16_t* Sine(int beam) const;

private:
    static constexpr int kRunning = 1;
    static constexpr int kStopping = 3;

    void Size();
    void Unpack();

    ZcpClient* client_ = nullptr;
    IZcpReader* channel_ = nullptr;
    int state_ = 0;
    bool active_ = false;
    std::vector<uint8_t> raw_;
    size_t expected_ = 0;
    size_t cursor_ = 0;
    uint32_t pingNumber_ = 0;
    std::vector<int16_t> beams_;
    MiniPingInfo info_;
    std::string status_;
};

class RawPingFileWriter {
public:
    RawPingFileWriter();

    // Creates the file (replacing one of the same name) and writes the header: start
    // section from the instrument's system information, "ZTS_DEFS_RESOURCE" with the
    // definitions plus the two ping structures, one item per sensor structure,
    // "MiniPingConfig", "MiniPingInfo" and the two "SampleInfo" descriptions.
    bool Create(const std::string& path, const InstrumentInfo& instrument, const ZtsDefinitionList& definitions,
                const MiniPingConfig& config, const MiniPingInfo& info);
    // One sample: start record, the RawData table, end record. The sample number
    // advances either way.
    bool WritePingSet(const MiniPingReceiver& receiver);
    bool Close();

    uint32_t SampleNumber() const { return sampleNumber_; }

private:
    File file_;
    ZdffFileWriter zdff_;
    uint32_t sampleNumber_ = 1;
    std::vector<int16_t> rows_;
    TableHeader table_;
    uint32_t rowSize_ = 0;
    MiniPingInfo info_;
    std::unique_ptr<ZtsStructureDef> configDef_, infoDef_;
};

}  // namespace tessaro

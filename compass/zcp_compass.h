// The newer compass module, which speaks ZCP itself: it runs its own ZCP reader, writer
// and client over a stream (the instrument's "compass" gate port), checks that the far
// end is a compass, reads its "Setup" and "Info" records through their ZTS type
// definitions, configures its output and collects the magnetometer and tilt samples the
// module streams in packets of type 118, subtype 1.
//
// One thread (the user-interface thread) calls the module; it has no pump thread: its
// reader frames packets from the stream while the client waits. The stream is not
// owned; the definitions and the queue are. Every operation answers false on failure
// and reports nothing itself; the reason of the last failed request is kept
// (LastError). A far end that is not a compass loses the cached system information; a
// sample packet whose size is not a whole number of records is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "base/error_entry.h"
#include "link/communication_stream.h"
#include "records/zts_types.h"
#include "zcp/sampling_client.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {

class ZtsRecord;

inline constexpr uint8_t kZcp_SamplePacket = 118;
inline constexpr uint8_t kZcpCompass_SampleSubtype = 1;
// Modules up to this version send 9-byte sample records, later ones 12-byte records.
inline constexpr uint16_t kZcpCompass_LastShortRecordVersion = 317;

// One sample: the magnetometer reading (first three) and the accelerometer (tilt)
// reading (last three).
struct ZcpCompassSample {
    int16_t values[6] = {};
};
static_assert(sizeof(ZcpCompassSample) == 12, "a compass module sample is 12 bytes");

// The wire records of the samples.
#pragma pack(push, 1)
struct ZcpCompassRecordShort {  // module version 317 or lower
    int16_t mag[3];
    int8_t acc[3];
};
struct ZcpCompassRecordLong {  // later versions
    int16_t values[6];
};
#pragma pack(pop)
static_assert(sizeof(ZcpCompassRecordShort) == 9 && offsetof(ZcpCompassRecordShort, acc) == 6,
              "a short record is three words and three bytes");
static_assert(sizeof(ZcpCompassRecordLong) == 12, "a long record is six words");

// A factory or temperature calibration block of the "Info" record.
struct ZcpCompassCalBlock {
    int64_t calTime = 0;            // in the member's own units
    float accErrorInDegrees = 0;    // NaN when the member is missing
    float magErrorInDegrees = 0;
};

// Splits the data of a sample packet into samples by module version: false (nothing
// added) when the length is not a whole number, at least 1, of records.
bool SplitCompassSamples(const uint8_t* data, uint32_t size, uint16_t version,
                         std::deque<ZcpCompassSample>& out);

class ZcpCompass {
public:
    static constexpr uint32_t kReceiveBufferSize = 16399;

    ZcpCompass();
    ~ZcpCompass();
    ZcpCompass(const ZcpCompass&) = delete;
    ZcpCompass& operator=(const ZcpCompass&) = delete;

    // Binds reader, writer, client and sampling client to the stream (not owned; null
    // detaches) and clears the cached system information.
    void Attach(ICommunicationStream* stream);
    // True when the far end's name is "Compass" (letter case ignored).
    bool IsCompass();
    // A compass whose "Setup" definition was loaded anew; version gets the module's
    // version (0 on failure).
    bool Prepare(uint16_t* version);
    // Stops sampling, then writes the set-up: 220 Hz, no extra data, data and output
    // format 2 with the flag and 1 without.
    bool Configure(bool format);
    // Reads the "Info" record: the serial number as text and, when wanted, the factory
    // ("fcal") and temperature ("tempcal") blocks.
    bool GetInfo(std::string& serial, ZcpCompassCalBlock* factory, ZcpCompassCalBlock* temperature);
    bool StartSampling();
    bool StopSampling();
    // The next sample: from the queue, else from the next sample packet within timeoutMs.
    bool GetSample(ZcpCompassSample& out, uint32_t timeoutMs);
    // The first 28 bytes of the next sample packet that holds at least 28.
    bool WaitRawPacket(uint8_t out[28], uint32_t timeoutMs);

    const ZcpShortSystemInfo& CachedInfo() const { return info_; }
    const ErrorEntry& LastError() const { return lastError_; }
    size_t QueuedSamples() const { return queue_.size(); }
    // The sampling client, for its status waits (tests shorten them).
    SamplingClient& Sampling() { return sampling_; }

private:
    uint16_t Version() const { return info_.definitionVersion; }
    void ReadCalBlock(const ZtsRecord& info, const char* name, ZcpCompassCalBlock& block);

    ICommunicationStream* stream_ = nullptr;
    ZcpReader reader_;
    ZcpWriter writer_;
    ZcpClient client_;
    SamplingClient sampling_;
    std::unique_ptr<ZtsStructureDef> setupDef_;
    std::unique_ptr<ZtsStructureDef> infoDef_;
    ZcpShortSystemInfo info_{};
    std::deque<ZcpCompassSample> queue_;
    ErrorEntry lastError_;
};

}  // namespace tessaro

/*
 * Talks to the compass module as a ZCP client over a stream it does not own and turns its sample
 * packets into a queue of samples. The usual order is Attach, Prepare, Configure, StartSampling
 * and then repeated GetSample calls. IsCompass, which Prepare calls, fills info_; the version in
 * it decides how GetSample cuts packets into records, so it has to succeed before samples are
 * read. Setup and Info travel as records shaped by definitions fetched from the module.
 */
#include "compass/zcp_compass.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/text.h"
#include "platform/kernel/stopwatch.h"
#include "records/zcp_client_zts.h"
#include "records/zts_record.h"

namespace tessaro {

namespace {

constexpr uint32_t kShortInfoWaitMs = 500;
constexpr uint32_t kShortInfoMaxAgeMs = 5000;
constexpr uint32_t kTypeInfoWaitMs = 3000;
constexpr uint32_t kValueWaitMs = 2000;
constexpr float kSamplingRateHz = 220.0f;

}  // namespace

bool SplitCompassSamples(const uint8_t* data, uint32_t size, uint16_t version,
                         std::deque<ZcpCompassSample>& out) {
    const bool shortRecords = version <= kZcpCompass_LastShortRecordVersion;
    const uint32_t recordSize =
        shortRecords ? uint32_t(sizeof(ZcpCompassRecordShort)) : uint32_t(sizeof(ZcpCompassRecordLong));
    // The length is checked before anything is added, so a bad packet leaves out as it was: 18
    // bytes are two short records but no whole number of long ones.
    if (size == 0 || size % recordSize != 0) return false;
    for (uint32_t at = 0; at < size; at += recordSize) {
        ZcpCompassSample sample;
        if (shortRecords) {
            ZcpCompassRecordShort r;
            std::memcpy(&r, data + at, sizeof r);
            for (int k = 0; k < 3; ++k) {
                sample.values[k] = r.mag[k];
                sample.values[3 + k] = r.acc[k];  // sign-extended
            }
        } else {
            std::memcpy(sample.values, data + at, sizeof sample.values);
        }
        out.push_back(sample);
    }
    return true;
}

ZcpCompass::ZcpCompass() { sampling_.SetClient(&client_); }

ZcpCompass::~ZcpCompass() { client_.Attach(nullptr, nullptr); }

void ZcpCompass::Attach(ICommunicationStream* stream) {
    stream_ = stream;
    reader_.Attach(stream, kReceiveBufferSize);
    writer_.Attach(stream);
    if (stream) {
        client_.Attach(&reader_, &writer_);
    } else {
        client_.Attach(nullptr, nullptr);
    }
    sampling_.SetClient(&client_);
    // The version belonged to the previous far end, so it is forgotten until IsCompass reads it
    // again.
    info_ = ZcpShortSystemInfo{};
}

bool ZcpCompass::IsCompass() {
    if (!stream_) return false;
    ZcpShortSystemInfo info{};
    if (client_.GetShortSystemInfo(&info, kShortInfoWaitMs, nullptr, kShortInfoMaxAgeMs)) {
        // A name filling the whole array may lack its terminator and would be read past the end.
        info.systemName[sizeof info.systemName - 1] = '\0';
        if (!TextDiffersNoCase(info.systemName, "Compass")) {
            info_ = info;
            return true;
        }
        lastError_.Set(kZcpErrInvalidResponse, "The far end is not a compass.");
    } else {
        lastError_.Set(kZcpErrTimeout, "No system information from the compass.");
    }
    info_ = ZcpShortSystemInfo{};
    return false;
}

bool ZcpCompass::Prepare(uint16_t* version) {
    if (version) *version = 0;
    if (!IsCompass()) return false;
    // Set before the definition is requested, so the caller has the version even when loading
    // "Setup" fails.
    if (version) *version = Version();
    // Both definitions may come from another module. "Setup" is fetched here, "Info" at the next
    // GetInfo.
    setupDef_.reset();
    infoDef_.reset();
    setupDef_ = ZcpGetTypeInfo(client_, "Setup", kTypeInfoWaitMs, nullptr, &lastError_);
    return setupDef_ != nullptr;
}

bool ZcpCompass::Configure(bool format) {
    if (!stream_ || !StopSampling()) return false;
    if (!setupDef_) {
        lastError_.Set(kZcpErrInvalidData, "No set-up definition of the compass.");
        return false;
    }
    // Reads the current set-up, changes four members and writes the whole record back, so the
    // module's other settings keep their values.
    ZtsRecord setup(setupDef_.get());
    if (!ZcpGetValue(client_, "Setup", setup, kValueWaitMs, nullptr, &lastError_)) return false;
    // A member the module does not have is left out.
    setup.SetFieldFloat("userSetup.SamplingRate", "Hz", kSamplingRateHz);
    setup.SetFieldLong("userSetup.outputExtraData", nullptr, 0);
    setup.SetFieldLong("userSetup.dataFormat", nullptr, format ? 2 : 1);
    setup.SetFieldLong("userSetup.outputFormat", nullptr, format ? 2 : 1);
    return ZcpSetValue(client_, "Setup", setup, kValueWaitMs, nullptr, &lastError_);
}

// The defaults go in first, so a missing or empty member leaves time 0 or a NaN error. NaN
// compares unequal even to itself, so callers need std::isnan.
void ZcpCompass::ReadCalBlock(const ZtsRecord& info, const char* name, ZcpCompassCalBlock& block) {
    block.calTime = 0;
    block.accErrorInDegrees = std::numeric_limits<float>::quiet_NaN();
    block.magErrorInDegrees = std::numeric_limits<float>::quiet_NaN();
    const std::string prefix = std::string(name) + ".";
    ZtsValue value;
    if (info.GetField((prefix + "calTime").c_str(), nullptr, value) && !value.IsNoData()) {
        block.calTime = value.ToInt64();
    }
    if (info.GetField((prefix + "accErrorInDegrees").c_str(), "deg", value) && !value.IsNoData()) {
        block.accErrorInDegrees = value.ToFloat();
    }
    if (info.GetField((prefix + "magErrorInDegrees").c_str(), "deg", value) && !value.IsNoData()) {
        block.magErrorInDegrees = value.ToFloat();
    }
}

bool ZcpCompass::GetInfo(std::string& serial, ZcpCompassCalBlock* factory,
                         ZcpCompassCalBlock* temperature) {
    if (!stream_) return false;
    if (!infoDef_) {
        infoDef_ = ZcpGetTypeInfo(client_, "Info", kTypeInfoWaitMs, nullptr, &lastError_);
        if (!infoDef_) return false;
    }
    ZtsRecord info(infoDef_.get());
    if (!ZcpGetValue(client_, "Info", info, kValueWaitMs, nullptr, &lastError_)) return false;
    // Outputs are touched only from here on, so a failed request leaves the caller's values alone.
    serial.clear();
    ZtsValue value;
    if (info.GetField("serialNumber", nullptr, value) && !value.IsNoData()) serial = value.ToString();
    if (factory) ReadCalBlock(info, "fcal", *factory);
    if (temperature) ReadCalBlock(info, "tempcal", *temperature);
    return true;
}

bool ZcpCompass::StartSampling() {
    queue_.clear();
    if (!stream_) return false;
    SamplingStatus status;
    const bool ok = sampling_.StartSampling(false, &status);
    if (!ok) lastError_ = sampling_.GetLastError();
    return ok;
}

bool ZcpCompass::StopSampling() {
    queue_.clear();
    if (!stream_) return false;
    SamplingStatus status;
    const bool ok = sampling_.StopSampling(&status);
    if (!ok) lastError_ = sampling_.GetLastError();
    return ok;
}

// A packet can hold several samples: 36 bytes from version 317 give four, of which one is returned
// and three wait in queue_ for later calls. A true result of the split means at least one was
// added, so front() is valid.
bool ZcpCompass::GetSample(ZcpCompassSample& out, uint32_t timeoutMs) {
    if (queue_.empty()) {
        if (!stream_) return false;
        ZcpPacket* packet = client_.WaitForPacket(kZcp_SamplePacket, timeoutMs, nullptr);
        if (!packet || packet->Subtype() != kZcpCompass_SampleSubtype) return false;
        if (!SplitCompassSamples(packet->Data(), packet->Length(), Version(), queue_)) return false;
    }
    out = queue_.front();
    queue_.pop_front();
    return true;
}

// Goes to the packets directly and leaves queue_ alone. Unsuitable packets are passed over within
// the same time limit: 300 ms used of 1000 leaves 700. The comparison keeps the unsigned
// difference from wrapping, and even a timeout of 0 makes one attempt.
bool ZcpCompass::WaitRawPacket(uint8_t out[28], uint32_t timeoutMs) {
    if (!stream_) return false;
    platform::Stopwatch watch;
    do {
        const uint32_t used = watch.ElapsedMs();
        ZcpPacket* packet =
            client_.WaitForPacket(kZcp_SamplePacket, used < timeoutMs ? timeoutMs - used : 0, nullptr);
        if (packet && packet->Subtype() == kZcpCompass_SampleSubtype && packet->Length() >= 28) {
            std::memcpy(out, packet->Data(), 28);
            return true;
        }
    } while (watch.ElapsedMs() < timeoutMs);
    return false;
}

}  // namespace tessaro

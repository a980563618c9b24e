// Feeds arbitrary bytes to the text compass's output path: the line framing of the
// driver (from a stream that hands the bytes out a few at a time), the sample-line parser, the
// sample finishing and statistics, and the score-line parser in its three forms.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "compass/compass_driver.h"

using namespace tessaro;

namespace {

// The input as a serial stream: reads give at most chunk bytes at a time.
class InputStream final : public ICommunicationStreamRS232 {
public:
    InputStream(const uint8_t* data, size_t size, uint32_t chunk) : data_(data), size_(size), chunk_(chunk) {}
    bool Write(const void*, uint32_t) override { return true; }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        *got = std::min<uint32_t>(n, BytesAvailable());
        std::memcpy(buffer, data_ + at_, *got);
        at_ += *got;
        return true;
    }
    uint32_t BytesAvailable() override { return uint32_t(std::min<size_t>(size_ - at_, chunk_)); }
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override {}
    void DrainOutput() override {}
    bool WaitForBytes(uint32_t n, uint32_t) override { return BytesAvailable() >= n; }
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        uint32_t got = 0;
        Read(buffer, max, &got);
        return got;
    }
    void SetBreak(bool) override {}
    void SetBaudRate(uint32_t) override {}
    uint32_t GetBaudRate() override { return 9600; }
    bool SetLineFormat(uint8_t, uint8_t, uint8_t) override { return true; }
    bool Done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    uint32_t chunk_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte sets the read size and the receive buffer size.
    const uint32_t chunk = 1 + data[0] % 64;
    const size_t bufferSize = 16 + (data[0] >> 2) * 8;
    InputStream stream(data + 1, size - 1, chunk);
    BravikCompassDriver driver;
    driver.Attach(&stream, bufferSize);
    for (int round = 0; round < 4096 && !stream.Done(); ++round) {
        driver.Pump();
        CompassSample sample;
        if (driver.TakeSample(sample)) {
            if ((sample.flags & CompassSample::kFlagMatrix) == 0) abort();
            if (!std::isfinite(sample.heading) || !std::isfinite(sample.pitch) || !std::isfinite(sample.roll)) {
                abort();
            }
        }
    }
    driver.Pump();
    driver.FinishStatistics();

    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CompassSample sample;
    ParseCompassSampleLine(text, sample);
    for (float version : {0.1f, 0.5f, 1.009f}) {
        CompassCalScore score;
        if (ParseCompassScoreLine(text, version, score)) {
            if (score.h < 0 || score.h > 9 || score.v < 0 || score.v > 9 || score.q < 0 || score.q > 9) abort();
        }
    }
    return 0;
}

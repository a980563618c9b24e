// Feeds arbitrary bytes to the frame reader, in reads of varying size, and checks
// that every packet it hands out lies inside its receive buffer and is well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/zcp_framing.h"
#include "base/zcp_router.h"

namespace {

// Serves the input in reads whose sizes come from the input's first byte.
class InputStream final : public ICommunicationStream {
public:
    InputStream(const uint8_t* data, size_t size, uint8_t step) : data_(data), size_(size), step_(step ? step : 1) {}
    bool Write(const void*, uint32_t) override { return true; }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        *got = static_cast<uint32_t>(n < size_ - pos_ ? n : size_ - pos_);
        if (*got) std::memcpy(buffer, data_ + pos_, *got);
        pos_ += *got;
        return true;
    }
    // Announces at most `step` bytes at a time, so frames straddle polls.
    uint32_t BytesAvailable() override {
        const size_t left = size_ - pos_;
        return static_cast<uint32_t>(left < step_ ? left : step_);
    }
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override {}
    void DrainOutput() override {}
    bool WaitForBytes(uint32_t n, uint32_t) override { return BytesAvailable() >= n; }
    uint32_t ReservedA(uint32_t, uint32_t, uint32_t) override { return 0; }
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        uint32_t got = 0;
        Read(buffer, max, &got);
        return got;
    }
    void ReservedB() override {}
    bool Done() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    size_t step_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t step = data[0];
    const uint32_t bufferSize = 16u + (data[1] % 4) * 200u;  // small buffers reach the overflow paths
    InputStream stream(data + 2, size - 2, step);
    ZcpReader reader;
    reader.Attach(&stream, bufferSize);
    ZcpPacketQueue queue(300);
    for (int polls = 0; polls < 100000; ++polls) {
        const bool ready = reader.Poll();
        if (!ready && stream.Done()) break;
        if (!ready) continue;
        ZcpPacket* p = reader.GetPacket();
        if (!p) abort();
        if (p->Type() == kZcp_AsciiPacket) {
            // A text line: the collected bytes and the zero that replaced the CR.
            if (p->Length() == 0 || p->Length() > bufferSize + 1u || p->Data()[p->Length() - 1] != 0) abort();
        } else if (p->Length() + 6u > bufferSize) {
            abort();  // a frame's header, payload and checksum fit the buffer
        }
        // Read the payload the way services do.
        while (p->ReadStringInPlace()) {
        }
        uint32_t v;
        p->ReadUInt32(&v);
        queue.Push(p->ReceiveTime(), p->Type(), p->Subtype(), p->Data(), p->Length());
    }
    ZcpPacket out;
    while (queue.Pop(out)) {
        char text[16];
        out.ReadStringInto(text, sizeof text);
    }
    return 0;
}

// The reset request of the utilities' command layer against the simulated instrument:
// the bytes it writes, the packet it sends and how long it waits for the restart.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "measurement/system_connection.h"
#include "sim/sim_flash.h"
#include "tests/sim/sim_fixture.h"

namespace tessaro {
namespace {

// The serial port as the connection sees it, keeping every byte written.
class RecordingPort final : public ICommunicationStreamRS232 {
public:
    explicit RecordingPort(ComPortDriver& port) : port_(port) {}
    bool Write(const void* data, uint32_t n) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            const auto* b = static_cast<const uint8_t*>(data);
            written_.insert(written_.end(), b, b + n);
        }
        return port_.Write(data, n);
    }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        return port_.Read(buffer, n, got);
    }
    uint32_t BytesAvailable() override { return port_.BytesAvailable(); }
    uint32_t BytesPendingOut() override { return port_.BytesPendingOut(); }
    void DiscardInput() override { port_.DiscardInput(); }
    void DrainOutput() override { port_.DrainOutput(); }
    bool WaitForBytes(uint32_t n, uint32_t ms) override { return port_.WaitForBytes(n, ms); }
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        return port_.ReadAvailable(buffer, max);
    }
    void SetBreak(bool on) override { port_.SetBreak(on); }
    void SetBaudRate(uint32_t baud) override { port_.SetBaudRate(baud); }
    uint32_t GetBaudRate() override { return port_.GetBaudRate(); }
    bool SetLineFormat(uint8_t p, uint8_t d, uint8_t s) override {
        return port_.SetLineFormat(p, d, s);
    }
    std::vector<uint8_t> Written() {
        std::lock_guard<std::mutex> hold(lock_);
        return written_;
    }

private:
    ComPortDriver& port_;
    std::mutex lock_;
    std::vector<uint8_t> written_;
};

// Reads 0, then 5008 ms, then 5009 ms and one more each read after that: a wait of
// exactly 5009 ms ends at the third reading.
class BoundaryClock final : public IWaitClock {
public:
    uint64_t NowMs() override {
        ++reads;
        if (reads == 1) return 0;
        if (reads == 2) return 5008;
        return 5009 + (reads - 3);
    }
    void SleepMs(uint32_t) override {}
    int reads = 0;
};

class ResetRequestTest : public SimLinkTest {};

TEST_F(ResetRequestTest, TheRequestWritesTheResetBytesSends109Slash1AndWaits5009Ms) {
    auto flash = std::make_shared<sim::SimFlashService>();
    services.push_back(flash);
    ASSERT_NO_FATAL_FAILURE(Connect("rate 57600\ntext 2 Before\nversion 300\n", 115200));
    RecordingPort recording(port);
    reader.Attach(&recording, 16399);
    writer.Attach(&recording);
    ZcpSystemInfo info;
    SystemConnection connection(client, info);

    ASSERT_TRUE(connection.SendResetRequest(&recording, nullptr));
    EXPECT_EQ(port.GetBaudRate(), 57600u);
    EXPECT_EQ(flash->WakeUps(), 1u);
    // The answer refreshes the name and the firmware number.
    EXPECT_EQ(info.texts[1], "Before");
    EXPECT_EQ(info.definitionVersion, 300);
    const std::vector<uint8_t> written = recording.Written();
    const std::vector<uint8_t> expected = {0xFF, 0xEF, 0xEF, 0xEF, 0xEF, 0xFF,
                                           // the loader packet 109/1 without payload
                                           0xFC, 0x6D, 0x01, 0x00, 0x00, 0x04, 0xA6, 0xFD};
    EXPECT_EQ(written, expected);

    // Without an answer the wait ends at 5009 ms, not before.
    instrument->SetSilent(true);
    BoundaryClock clock;
    client.SetClock(&clock);
    EXPECT_FALSE(connection.SendResetRequest(&recording, nullptr));
    EXPECT_EQ(clock.reads, 3);
    client.SetClock(nullptr);
    reader.Attach(&port, 16399);
    writer.Attach(&port);
}

}  // namespace
}  // namespace tessaro

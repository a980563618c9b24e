// The radio boot-loader client against the simulated radio loader over a pseudo-terminal:
// the frames of the worked example byte for byte, the block and check layouts, a lossy
// loader, an unanswered block on an injected clock, refused blocks and wrong checksums.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "link/com_port_driver.h"
#include "sim/sim_instrument.h"
#include "sim/sim_radio_loader.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/zcp_test_streams.h"
#include "utilities/radio_loader_client.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

namespace tessaro {
namespace {

namespace rl = radio_loader;

// Passes everything to the port and keeps a copy of every byte written.
class TeeStream final : public ICommunicationStream {
public:
    // Holds only a reference, so the inner stream must outlive this one. The fixture keeps to that
    // by declaring port before tee.
    explicit TeeStream(ICommunicationStream& inner) : inner_(inner) {}
    bool Write(const void* data, uint32_t n) override {
        const auto* p = static_cast<const uint8_t*>(data);
        // The copy is made before the inner write, so bytes the port then fails to send are in the
        // record too. A test that compares it sees what the client tried to send, repeats
        // included.
        written.insert(written.end(), p, p + n);
        return inner_.Write(data, n);
    }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        return inner_.Read(buffer, n, got);
    }
    uint32_t BytesAvailable() override { return inner_.BytesAvailable(); }
    uint32_t BytesPendingOut() override { return inner_.BytesPendingOut(); }
    void DiscardInput() override { inner_.DiscardInput(); }
    void DrainOutput() override { inner_.DrainOutput(); }
    bool WaitForBytes(uint32_t n, uint32_t ms) override { return inner_.WaitForBytes(n, ms); }
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        return inner_.ReadAvailable(buffer, max);
    }
    // Grows for the whole test and is not cleared between transfers, so its beginning belongs to
    // the first thing the client sent.
    std::vector<uint8_t> written;

private:
    ICommunicationStream& inner_;
};

// Notes progress and errors.
class NotingStatus final : public IStatusHandler, public IErrorHandler {
public:
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    // Keeps just the latest pair, which after a finished transfer should read total of total.
    void SetProgress(uint32_t position, uint32_t total) override {
        lastPosition = position;
        lastTotal = total;
    }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    // Returning this object is what brings the client's reported errors into the list below. The
    // fixture attaches no separate error handler.
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}
    void ReportError(uint32_t code, const char* text) override { errors.push_back({code, text}); }

    uint32_t lastPosition = 0, lastTotal = 0;
    std::vector<ErrorEntry> errors;
};

// Gives repeatable bytes: the same n yields the same image, so a test can call it again for the
// expected value instead of keeping a copy. A shorter image is a prefix of a longer one.
std::string LoaderImage(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 7;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The shift leaves nine bits and the cast keeps the low eight. From x = 7 the first step
        // wraps to 3429651764, which shifted by 23 gives 408, stored as 0x98.
        s[i] = char(x >> 23);
    }
    return s;
}

// Reads two digits at a time and skips spaces between pairs, so string literals joined without a
// space, as in "FD" "FC", still split correctly. The digits must come in complete pairs, because p
// moves on by two each time.
std::vector<uint8_t> Hex(const char* text) {
    std::vector<uint8_t> out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

class RadioLoaderTest : public ::testing::Test {
protected:
    // An ASSERT in here ends only this helper, not the test that called it. That is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE: without it a test would go on with a port that was not
    // opened.
    void Start(sim::SimRadioLoaderFaults faults = {}) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript("rate 115200\ntext 1 SBOOT\n", &reason)) << reason;
        loader = std::make_shared<sim::SimRadioLoader>(faults, "RTK");
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(loader);
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(port.OpenByPath(instrument->DevicePath().c_str()));
        port.SetBaudRate(115200);
        // Reader and writer both go through the tee instead of the port itself. If the writer were
        // attached to port, the frame comparisons would find nothing recorded.
        reader.Attach(&tee, 16399);
        writer.Attach(&tee);
        client.Attach(&reader, &writer);
        radio.Attach(&client, &status);
    }
    // Also runs after a Start that failed half way, when instrument can still be null. The client
    // lets go of the reader and writer before the port under them is closed.
    void TearDown() override {
        client.Attach(nullptr, nullptr);
        if (instrument) instrument->Stop();
        port.Close();
    }

    sim::SimConfig config;
    std::shared_ptr<sim::SimRadioLoader> loader;
    std::unique_ptr<sim::SimInstrument> instrument;
    ComPortDriver port;
    TeeStream tee{port};
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    NotingStatus status;
    RadioLoaderClient radio;
};

// Enter sends command 00, Write sends 01 with the size and 02 with the data, Verify sends 03 and
// Run sends 04. The whole record is compared, so one repeated or extra frame fails the test. The
// length of 02 is 9, four offset bytes and five of data; that of 03 is 6, four offset bytes and a
// two-byte count.
TEST_F(RadioLoaderTest, TheWorkedExampleGoesOutByteForByte) {
    sim::SimRadioLoaderFaults faults;
    faults.blockSize.reset();  // an announce ack without a size: 64-byte blocks
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    MemoryFileStream file(std::string("\x01\x02\x03\x04\x05", 5));
    ASSERT_TRUE(radio.Enter()) << radio.LastError().text;
    ASSERT_TRUE(radio.Write(&file)) << radio.LastError().text;
    // The test does not rewind the file between Write and Verify, so the client has to find its
    // own place in the stream for the second pass.
    ASSERT_TRUE(radio.Verify(&file)) << radio.LastError().text;
    ASSERT_TRUE(radio.Run()) << radio.LastError().text;
    EXPECT_EQ(tee.written, Hex("FC 6C 00 00 00 02 A6 FD"
                               "FC 6C 01 04 00 05 00 00 00 0C A6 FD"
                               "FC 6C 02 09 00 00 00 00 00 01 02 03 04 05 1C A6 FD"
                               "FC 6C 03 06 00 00 00 00 00 05 00 10 A6 FD"
                               "FC 6C 04 00 00 06 A6 FD"));
    EXPECT_TRUE(loader->Image() == std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_TRUE(loader->Started());
    EXPECT_EQ(status.lastPosition, 5u);
    EXPECT_EQ(status.lastTotal, 5u);
}

TEST(RadioLoaderFrames, TheLoaderRepliesOfTheWorkedExample) {
    // The simulated loader frames its replies as the loader does.
    RecordingStream out;
    ZcpWriter w;
    w.Attach(&out);
    const uint8_t size4096[] = {0x00, 0x10, 0x00, 0x00};
    // The Adler-32 of the bytes 1 to 5, low byte first. The first sum starts at 1 and runs 2, 4,
    // 7, 11, 16, which is 0x10; the second adds those up to 40, which is 0x28. Together they make
    // 0x00280010.
    const uint8_t adler[] = {0x10, 0x00, 0x28, 0x00};
    ASSERT_TRUE(w.Send(rl::kPacketType, rl::kAck, nullptr, 0));
    ASSERT_TRUE(w.Send(rl::kPacketType, rl::kAck, size4096, 4));
    ASSERT_TRUE(w.Send(rl::kPacketType, rl::kAck, adler, 4));
    EXPECT_EQ(out.All(), Hex("FC 6C 64 00 00 66 A6 FD"
                             "FC 6C 64 04 00 00 10 00 00 7A A6 FD"
                             "FC 6C 64 04 00 10 00 28 00 A2 A6 FD"));
}

TEST_F(RadioLoaderTest, BlocksOf2048AfterAnAckOf4096AndChecksOf16384) {
    ASSERT_NO_FATAL_FAILURE(Start());  // the loader names 4096
    MemoryFileStream small(LoaderImage(5000));
    ASSERT_TRUE(radio.Write(&small)) << radio.LastError().text;
    // The client stays at 2048 although the loader offers 4096. The 5000 bytes split into 2048,
    // 2048 and a last block of 904.
    EXPECT_EQ(loader->BlockOffsets(), (std::vector<uint32_t>{0, 2048, 4096}));
    // 5000 is 0x1388, sent low byte first as 88 13 00 00. Enter is not called in this test, so the
    // size frame is the first thing in the record.
    const std::vector<uint8_t> sizeFrame = Hex("FC 6C 01 04 00 88 13 00 00 A2 A6 FD");
    EXPECT_TRUE(std::equal(sizeFrame.begin(), sizeFrame.end(), tee.written.begin()));

    MemoryFileStream large(LoaderImage(40000));
    ASSERT_TRUE(radio.Write(&large)) << radio.LastError().text;
    ASSERT_TRUE(radio.Verify(&large)) << radio.LastError().text;
    using Check = std::pair<uint32_t, uint16_t>;
    // Only the large file is verified, so the list holds its checks alone. 40000 bytes make two
    // checks of 16384 and one of the remaining 7232, starting at 32768.
    EXPECT_EQ(loader->Checks(), (std::vector<Check>{{0, 16384}, {16384, 16384}, {32768, 7232}}));
    // Offset 32768 is 00 80 00 00 and count 7232, or 0x1C40, is 40 1C. The frame is given without
    // its closing bytes and searched for, since the blocks and earlier checks come before it.
    const std::vector<uint8_t> lastCheck = Hex("FC 6C 03 06 00 00 80 00 00 40 1C");
    EXPECT_NE(
        std::search(tee.written.begin(), tee.written.end(), lastCheck.begin(), lastCheck.end()),
        tee.written.end());
    EXPECT_TRUE(loader->Image() == LoaderImage(40000));
}

TEST_F(RadioLoaderTest, ALossyLoaderStillGetsTheWholeImage) {
    sim::SimRadioLoaderFaults faults;
    faults.dropEvery = 10;  // one block reply in ten is lost
    faults.progress = 3;    // and the loader reports its preparation first
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    SteppingWaitClock clock(20);  // a lost reply costs 3000 ms of this clock, not of the test's
    client.SetClock(&clock);
    MemoryFileStream file(LoaderImage(60000));
    ASSERT_TRUE(radio.Write(&file)) << radio.LastError().text;
    ASSERT_TRUE(radio.Verify(&file)) << radio.LastError().text;
    EXPECT_TRUE(loader->Image() == LoaderImage(60000));
    // 30 blocks, at least three of them sent twice.
    EXPECT_GE(loader->BlockOffsets().size(), 33u);
}

TEST_F(RadioLoaderTest, AnUnansweredBlockIsSentTenTimesThenTimesOut) {
    sim::SimRadioLoaderFaults faults;
    faults.silentBlock = 0;
    ASSERT_NO_FATAL_FAILURE(Start(faults));
    // Moves in steps of 20 ms, so a wait of 3000 ms is over after about 150 of them and the ten
    // waits take little real time.
    SteppingWaitClock clock(20);
    client.SetClock(&clock);
    MemoryFileStream file(LoaderImage(3000));
    const uint64_t before = clock.NowMs();
    EXPECT_FALSE(radio.Write(&file));
    const uint64_t elapsed = clock.NowMs() - before;
    EXPECT_EQ(radio.LastError().code, kZcpErrTimeout);
    // The parentheses matter: this is ten elements of value 0, while braces would make the two
    // elements 10 and 0. Ten zeros also show that the second block, at 2048, was not tried after
    // the first went unanswered.
    EXPECT_EQ(loader->BlockOffsets(), std::vector<uint32_t>(10, 0));
    // Ten waits of 3000 ms, after the announce's reply.
    EXPECT_GE(elapsed, 30000u);
    // Leaves up to 4000 ms beyond the ten waits for the announce and for the clock's steps.
    EXPECT_LT(elapsed, 34000u);
    // The ten tries lead to one report, not ten. ASSERT is used because the next line indexes the
    // list.
    ASSERT_EQ(status.errors.size(), 1u);
    EXPECT_EQ(status.errors[0].code, kZcpErrTimeout);
}

TEST_F(RadioLoaderTest, RefusalsAndWrongChecksumsFailWithTheirTexts) {
    // The writes field says whether Write should succeed; code and text are what LastError should
    // hold after the last call made, which is Verify when the write went through and Write when it
    // did not.
    struct Case {
        const char* what;
        sim::SimRadioLoaderFaults faults;
        bool writes;
        uint32_t code;
        const char* text;
    };
    sim::SimRadioLoaderFaults refused, wrongSum, zero;
    // The file of 5000 bytes makes three blocks, so there is a block 1 to refuse.
    refused.failBlock = 1;
    wrongSum.wrongSum = true;
    zero.blockSize = 0;
    // Two of these failures carry code 0, so a caller has to go by the returned bool and the text.
    // A code of 0 does not mean success here.
    const Case cases[] = {
        {"a block answered with 102", refused, false, 0, rl::kTextBlockRefused},
        {"a checksum one off", wrongSum, true, 0, rl::kTextVerifyFailed},
        {"a block size of 0", zero, false, kZcpErrInvalidResponse, rl::kTextZeroBlockSize},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    MemoryFileStream file(LoaderImage(5000));
    for (const Case& c : cases) {
        // The faults change on a loader that keeps running, with no new Enter or connection
        // between cases. A failed transfer must therefore leave the client able to start the next
        // one.
        loader->SetFaults(c.faults);
        status.errors.clear();
        const bool written = radio.Write(&file);
        EXPECT_EQ(written, c.writes) << c.what;
        // Verify runs only after a successful write. After a failed one it would replace the error
        // that is about to be checked.
        if (written) {
            EXPECT_FALSE(radio.Verify(&file)) << c.what;
        }
        EXPECT_EQ(radio.LastError().code, c.code) << c.what;
        EXPECT_EQ(radio.LastError().text, c.text) << c.what;
        // A failed write is told to the error handler; a failed check is only kept.
        EXPECT_EQ(status.errors.size(), written ? 0u : 1u) << c.what;
    }
    // The last case left a different code behind, so finding kErrNoFile shows that this call set
    // its own error.
    EXPECT_FALSE(radio.Verify(nullptr));
    EXPECT_EQ(radio.LastError().code, rl::kErrNoFile);
    EXPECT_EQ(radio.LastError().text, "Invalid file stream");
}

}  // namespace
}  // namespace tessaro

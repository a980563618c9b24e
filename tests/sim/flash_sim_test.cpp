// The flash service against the simulated loader over a pseudo-terminal: finding the
// loader, then writing, verifying, reading back and running a firmware image, and the
// loader's smaller commands.
#include "base/memory_stream.h"
#include "sim/sim_flash.h"
#include "sim_fixture.h"
#include "zcp/fls_client.h"

namespace tessaro {

namespace {

// Runs FlsClient against a SimFlashService that holds firmware images by name. Start registers the
// loader, connects at the chosen host rate, enlarges the reader's buffer and attaches the client
// to both the link and the port, which it needs for changing the baud rate in a search. Tests then
// compare the client's answers with the images, wake-ups, run requests and values that the loader
// recorded.
const char kLoader[] =
    "rate 57600\n"
    "text 2 Rio-Loader\n"
    "var FlsAutoRun 4 00\n"
    "text-var FlsFirmwareName K4 2.31\n";

std::string Image(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 5;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // In each run of 64 bytes the first 40 are letters from A to M and the other 24 come from
        // the generator. Index 39 still gives a letter, 39 % 13 = 0 and so A; index 40 is the
        // first generated byte.
        s[i] = (i % 64 < 40) ? char('A' + i % 13) : char(x >> 24);  // partly compressible
    }
    return s;
}

class FlashSimTest : public SimLinkTest {
protected:
    void Start(uint32_t hostRate = 57600) {
        loader = std::make_shared<sim::SimFlashService>();
        services.push_back(loader);
        ASSERT_NO_FATAL_FAILURE(Connect(kLoader, hostRate));
        reader.Attach(&port, 65541);
        fls.Attach(&client, &port);
        fls.SetStatusHandler(&status);
    }

    std::shared_ptr<sim::SimFlashService> loader;
    FlsClient fls;
};

TEST_F(FlashSimTest, TheLoaderIsFoundAtItsOwnRate) {
    ASSERT_NO_FATAL_FAILURE(Start(115200));
    // Not at the host's rate, and without a search that is the end of it.
    EXPECT_FALSE(fls.FindTarget(false));
    EXPECT_EQ(fls.GetLastError().code, kZcpErrTimeout);
    // The search tries the loader's rates in order; the first is the loader's own.
    ASSERT_TRUE(fls.FindTarget(true)) << fls.GetLastError().text;
    EXPECT_EQ(port.GetBaudRate(), 57600u);
    // Exactly one attempt is reported, so the search stopped at the first rate that answered.
    EXPECT_EQ(status.Details(), std::vector<std::string>{"Attempting at 57600"});
    EXPECT_EQ(loader->WakeUps(), 1u);
}

TEST_F(FlashSimTest, WriteVerifyReadAndRunAFirmwareImage) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(fls.FindTarget(false)) << fls.GetLastError().text;
    const std::string image = Image(150000);

    MemoryFileStream source(image);
    ASSERT_TRUE(fls.WriteFirmware("", source, "main.img")) << fls.GetLastError().text;
    std::string stored;
    ASSERT_TRUE(loader->ImageBytes("main.img", &stored));
    EXPECT_TRUE(stored == image);
    // The loader offered 8192-byte blocks; firmware goes in 4096 at most.
    EXPECT_EQ(loader->WriteBlockSizes().front(), 4096u);
    EXPECT_EQ(loader->WriteOptions(), "");

    MemoryFileStream same(image);
    EXPECT_TRUE(fls.VerifyFirmware(same, "main.img")) << fls.GetLastError().text;
    std::string changed = image;
    // Verification works in blocks of 16384 here, not the 4096 used for writing. 100000 / 16384 is
    // 6, so the error names 6 * 16384 = 98304 up to 114688.
    changed[100000] ^= 0x40;
    MemoryFileStream other(changed);
    EXPECT_FALSE(fls.VerifyFirmware(other, "main.img"));
    EXPECT_EQ(fls.GetLastError().code, kTransferErrInconsistency);
    EXPECT_EQ(fls.GetLastError().text, "Inconsistency found at (pos 98304-114688).");

    MemoryFileStream back;
    ASSERT_TRUE(fls.ReadFirmware(back, "main.img")) << fls.GetLastError().text;
    EXPECT_TRUE(back.Bytes() == image);

    ASSERT_TRUE(fls.SetAutoRun(1));
    // Starts at 0 so that the 1 expected below must come from the loader.
    uint8_t autoRun = 0;
    ASSERT_TRUE(fls.GetAutoRun(&autoRun)) << fls.GetLastError().text;
    EXPECT_EQ(autoRun, 1);
    ASSERT_TRUE(fls.RunFirmware("main.img"));
    EXPECT_EQ(loader->RunImages(), std::vector<std::string>{"main.img"});
}

TEST_F(FlashSimTest, AnEightByteSizeVerifiesAndAMissingImageFails) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string image = Image(20000);
    loader->PutImage("boot.img", image);
    // Stays on for the rest of the test, so the verification and the read below get the same wide
    // size and differ only in whether they accept it.
    loader->SetWideSize(true);
    MemoryFileStream same(image);
    EXPECT_TRUE(fls.VerifyFirmware(same, "boot.img")) << fls.GetLastError().text;
    // Reading wants the 4-byte size: the 8-byte answer does not do.
    MemoryFileStream back;
    EXPECT_FALSE(fls.ReadFirmware(back, "boot.img"));
    EXPECT_EQ(fls.GetLastError().code, kZcpErrInvalidResponse);

    MemoryFileStream none;
    EXPECT_FALSE(fls.ReadFirmware(none, "none.img"));
    EXPECT_EQ(fls.GetLastError().code, sim::kSimErrNoSuchImage);
}

TEST_F(FlashSimTest, NamesDevicesAndProgramming) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string name;
    ASSERT_TRUE(fls.GetFirmwareName(name)) << fls.GetLastError().text;
    EXPECT_EQ(name, "K4 2.31");

    std::vector<std::string> devices;
    ASSERT_TRUE(fls.FlsDeviceNames(devices));
    // Having no devices is a successful answer with an empty list, not an error.
    EXPECT_TRUE(devices.empty());
    loader->SetDevices({"DSP", "FPGA"});
    ASSERT_TRUE(fls.FlsDeviceNames(devices));
    EXPECT_EQ(devices, (std::vector<std::string>{"DSP", "FPGA"}));

    ASSERT_TRUE(fls.FlsProgramDevice("FPGA")) << fls.GetLastError().text;
    EXPECT_EQ(status.Details(), std::vector<std::string>{"Programming FPGA"});

    ASSERT_TRUE(fls.RequestLoader()) << fls.GetLastError().text;
    // Four different bytes, so a wrong byte order would show in the value received.
    ASSERT_TRUE(fls.SendLoaderValue(0xA1B2C3D4));
    // Success above means the value was sent, not that the loader has taken it. The loop looks up
    // to 200 times, 2 ms apart, about 400 ms in all; if nothing arrives, the check below fails.
    for (int i = 0; i < 200 && loader->LoaderValues().empty(); ++i) platform::SleepMs(2);
    EXPECT_EQ(loader->LoaderValues(), std::vector<uint32_t>{0xA1B2C3D4});
}

}  // namespace

}  // namespace tessaro

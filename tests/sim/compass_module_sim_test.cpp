// The compass module over ZCP against the simulated module on a pseudo-terminal:
// identification, the Setup and Info records, sampling and the sample records by version.
#include <gtest/gtest.h>

#include <cmath>

#include "compass/zcp_compass.h"
#include "link/com_port_driver.h"
#include "records/zts_record.h"
#include "sim/sim_compass_module.h"
#include "sim/sim_sampling.h"

namespace tessaro {
namespace {

// Exercises the compass client over a pseudo-terminal, from identification through configuration
// and info to sampling. Start builds a simulated module with a sampling service and a sample
// service on top of it, opens the port and attaches the client. Prepare has to succeed before
// Configure, and the sampling tests also call it before StartSampling; GetInfo is called without
// it. The fixture shares ownership of the services with the device, so a test can queue samples
// while the module runs.
class CompassModuleTest : public ::testing::Test {
protected:
    void Start(const sim::SimCompassModuleOptions& options) {
        version = options.version;
        sampling = std::make_shared<sim::SimSamplingService>(sim::SimSamplingConfig{});
        samples = std::make_shared<sim::SimCompassSampleService>(sampling);
        device = std::make_unique<sim::SimInstrument>(sim::SimCompassModuleConfig(options));
        device->AddService(sampling);
        device->AddService(samples);
        ASSERT_TRUE(device->Start());
        ASSERT_TRUE(port.OpenByPath(device->DevicePath().c_str()));
        port.SetBaudRate(115200);
        compass.Attach(&port);
        compass.Sampling().SetStatusWaits(1000, 1000);
    }
    // The name test also calls this by hand after each case, so it runs again on an already
    // stopped device and a closed port; every step must allow that.
    void TearDown() override {
        compass.Attach(nullptr);
        if (device) device->Stop();
        port.Close();
    }

    uint16_t version = 0;
    std::shared_ptr<sim::SimSamplingService> sampling;
    std::shared_ptr<sim::SimCompassSampleService> samples;
    std::unique_ptr<sim::SimInstrument> device;
    ComPortDriver port;
    ZcpCompass compass;
};

TEST_F(CompassModuleTest, Version317SplitsA27BytePacketIntoThreeSamples) {
    Start({317});
    uint16_t v = 0;
    ASSERT_TRUE(compass.Prepare(&v)) << compass.LastError().text;
    EXPECT_EQ(v, 317);
    ASSERT_TRUE(compass.StartSampling()) << compass.LastError().text;
    // A version 317 sample takes 9 bytes, three 16-bit values followed by three 8-bit ones, so
    // three samples fill the 27-byte packet.
    samples->QueueSamples({{{100, -200, 300, 4, -5, 6}}, {{-1, 2, -3, -128, 127, 0}}, {{7, 8, 9, 10, 11, 12}}},
                          317);
    ZcpCompassSample s;
    // Only this call has to wait for the packet. It returns the first sample and queues the other
    // two, so the later calls can use a time-out of 0.
    ASSERT_TRUE(compass.GetSample(s, 2000));
    EXPECT_EQ(s.values[0], 100);
    EXPECT_EQ(s.values[1], -200);
    EXPECT_EQ(s.values[4], -5);  // the 8-bit values are sign-extended
    EXPECT_EQ(compass.QueuedSamples(), 2u);
    ASSERT_TRUE(compass.GetSample(s, 0));
    // -128 and 127 are the ends of the signed 8-bit range.
    EXPECT_EQ(s.values[3], -128);
    EXPECT_EQ(s.values[4], 127);
    ASSERT_TRUE(compass.GetSample(s, 0));
    EXPECT_EQ(s.values[5], 12);
    // Nothing queued or pending: a time-out of 0 answers at once.
    EXPECT_FALSE(compass.GetSample(s, 0));
    EXPECT_TRUE(compass.StopSampling());
}

TEST_F(CompassModuleTest, Version318TakesTwelveByteRecordsAndDropsOtherSizes) {
    Start({318});
    ASSERT_TRUE(compass.Prepare(nullptr));
    ASSERT_TRUE(compass.StartSampling());
    samples->QueuePacket(std::vector<uint8_t>(27, 1));  // not a multiple of 12: dropped
    // Version 318 sends all six values as 16 bits, 12 bytes a sample, so these two make one packet
    // of 24 bytes. The 27 bytes before them would leave 3 over.
    samples->QueueSamples({{{1, 2, 3, 1000, -2000, 3000}}, {{4, 5, 6, 7, 8, 9}}}, 318);
    ZcpCompassSample s;
    // The dropped packet ends this call with false; it does not read on to the good packet, which
    // the next call takes.
    EXPECT_FALSE(compass.GetSample(s, 2000));
    ASSERT_TRUE(compass.GetSample(s, 2000));
    // -2000 does not fit in 8 bits, so this shows that the later three values are read at full
    // width.
    EXPECT_EQ(s.values[4], -2000);
    ASSERT_TRUE(compass.GetSample(s, 0));
    EXPECT_EQ(s.values[5], 9);
}

TEST_F(CompassModuleTest, ConfigureWritesRateAndFormats) {
    Start({318});
    EXPECT_FALSE(compass.Configure(true));  // no "Setup" definition before Prepare
    ASSERT_TRUE(compass.Prepare(nullptr));
    ASSERT_TRUE(compass.Configure(true)) << compass.LastError().text;
    // Read from the simulated device itself, so the checks see what was really written and not the
    // client's own copy.
    const std::vector<uint8_t> bytes = device->VariableBytes("Setup");
    const auto def = sim::SimCompassSetupDefinition();
    ASSERT_EQ(bytes.size(), def->size);
    std::vector<uint8_t> copy = bytes;
    // The record works on the bytes and definition it is pointed to, so both stay in scope while
    // fields are read.
    ZtsRecord setup(def.get(), copy.data(), uint16_t(copy.size()));
    ZtsValue value;
    ASSERT_TRUE(setup.GetField("userSetup.SamplingRate", "Hz", value));
    EXPECT_FLOAT_EQ(value.ToFloat(), 220.0f);
    ASSERT_TRUE(setup.GetField("userSetup.dataFormat", nullptr, value));
    // Configure(true) gives data format 2, and Configure(false) further down gives 1.
    EXPECT_EQ(value.ToInt32(), 2);
    ASSERT_TRUE(setup.GetField("userSetup.outputFormat", nullptr, value));
    EXPECT_EQ(value.ToInt32(), 2);
    ASSERT_TRUE(setup.GetField("deviceId", nullptr, value));
    EXPECT_EQ(value.ToInt32(), 7);  // the rest of the record is written back unchanged
    ASSERT_TRUE(compass.Configure(false));
    // The earlier bytes are a snapshot from before the second Configure, so the variable is
    // fetched again.
    std::vector<uint8_t> second = device->VariableBytes("Setup");
    ZtsRecord again(def.get(), second.data(), uint16_t(second.size()));
    ASSERT_TRUE(again.GetField("userSetup.dataFormat", nullptr, value));
    EXPECT_EQ(value.ToInt32(), 1);
}

TEST_F(CompassModuleTest, InfoGivesSerialAndCalibrationBlocks) {
    Start({318});
    std::string serial;
    ZcpCompassCalBlock factory, temperature;
    ASSERT_TRUE(compass.GetInfo(serial, &factory, &temperature)) << compass.LastError().text;
    EXPECT_EQ(serial, "CM-0042");
    EXPECT_EQ(factory.calTime, 1000);
    EXPECT_FLOAT_EQ(factory.accErrorInDegrees, 0.5f);
    EXPECT_FLOAT_EQ(factory.magErrorInDegrees, 0.25f);
    EXPECT_EQ(temperature.calTime, 2000);
    EXPECT_FLOAT_EQ(temperature.magErrorInDegrees, 1.5f);
}

TEST_F(CompassModuleTest, InfoWithoutTemperatureBlockStillSucceeds) {
    sim::SimCompassModuleOptions options;
    options.withTempCal = false;
    Start(options);
    std::string serial;
    ZcpCompassCalBlock factory, temperature;
    // The preset 99 makes the zero below meaningful: GetInfo must reset a block that the module
    // does not have, not leave the caller's old value.
    temperature.calTime = 99;
    ASSERT_TRUE(compass.GetInfo(serial, &factory, &temperature));
    EXPECT_EQ(factory.calTime, 1000);
    EXPECT_EQ(temperature.calTime, 0);
    // NaN marks an error figure as absent, where 0 would read as a perfect calibration. It
    // compares unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(temperature.accErrorInDegrees));
    EXPECT_TRUE(std::isnan(temperature.magErrorInDegrees));
}

TEST_F(CompassModuleTest, NameMustBeCompassInAnyLetterCase) {
    struct Case {
        const char* name;
        bool compass;
    };
    for (const Case c : {Case{"COMPASS", true}, Case{"compass", true}, Case{"CompassX", false}, Case{"TQ-K4", false}}) {
        sim::SimCompassModuleOptions options;
        options.name = c.name;
        Start(options);
        // Starting from 1 shows that a refused name sets the version to 0 and does not merely
        // leave it alone.
        uint16_t v = 1;
        EXPECT_EQ(compass.Prepare(&v), c.compass) << c.name;
        EXPECT_EQ(v, c.compass ? 318 : 0) << c.name;
        if (!c.compass) {
            // A refused device must not leave its name behind in the cached info.
            EXPECT_EQ(compass.CachedInfo().systemName[0], 0) << c.name;
        }
        // The next case starts a new device on the same port and client, so this one is detached
        // and closed first.
        TearDown();
    }
}

}  // namespace
}  // namespace tessaro
